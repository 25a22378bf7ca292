// MailStoreAccess: the filer's mail-store session, log-on variants, store, Inbox and Sent Items, message lookup and filing-folder requests.
#pragma once

#include "platform/mail/Folder.h"
#include "platform/mail/Message.h"
#include "platform/mail/Session.h"
#include "platform/mail/Store.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace zym {

// A mail session is shared: the filer keeps one, and a routine that logs on a session of its own
// keeps it only as long as it holds the pointer.
using SessionRef = std::shared_ptr<mail::Session>;

} // namespace zym

// The filer's kept mail objects. The session is kept by emGetf_FolderInbox the first time it
// runs; both folders on first use. Nothing releases them before the program ends.
inline zym::SessionRef g_rdoSession;
inline zym::mail::Folder g_rdoFolderInbox;
inline zym::mail::Folder g_rdoFolderSentItems;

// The store name of a mailbox: its zmtMailbox.EmailStore, empty when none.
QString emGetf_EmailStore(qint32 mailboxId);
QString Getf_EmailStoreName(qint32 mailboxId);

// Logs a fresh session on (hosted Exchange with the mailbox name as address and user, Exchange,
// the personal-folder path with its two fall-backs, or the default profile), with the status line
// saying what it does. -1 when the session is logged on afterwards, else 0 after reporting why.
int rdoLogon(bool fExchangeServer, zym::mail::Session &session, const QString &mailboxName,
             const QString &exchangeServerName, const QString &pstFile, bool fHostedExchange);

// The kept session whenever it is set; otherwise a new one logged on for the mailbox, which the
// caller owns. Nothing when the mailbox has no store name (silently) or the log-on failed
// ("Login Failed! Mailbox ID: n").
zym::SessionRef emGetf_Session2(qint32 mailboxId);

// The mailbox's store in the session, by its store name (no fall-back to the default store). A
// session that is not logged on is first replaced, in the caller's variable, by emGetf_Session2's.
// Failures are reported ("Fn: emGetf_FolderStore_2() for Folder Store: ...") and give a null store.
zym::mail::Store emGetf_FolderStore_2(zym::SessionRef &session, qint32 mailboxId);

// The store's top-level "Inbox", kept; the first call logs the current mailbox (gnMailboxID) on and
// keeps that session. A null folder when it cannot be reached.
zym::mail::Folder emGetf_FolderInbox();
// The store's top-level "Sent Items", kept; it uses the kept session as it is.
zym::mail::Folder emGetf_FolderSentItems();
// "Inbox" and "Sent Items" in any letter case; any other name a null folder.
zym::mail::Folder emGetf_Folder(const QString &folderName);

// The message of that unique id found by a scan of the folder's item table (no row limit); a null
// message when not found. Failures go to the log only.
zym::mail::Message emGetf_Message_4(zym::SessionRef &session, const QString &folderName, const QString &uniqueId,
                                    bool inbound, qint32 mailboxId);

// Three-level folder paths (see common/mail/MailFolderPath.h).
bool emGetf_FolderExistsYN(const zym::mail::Store &store, const QString &level1, const QString &level2,
                           const QString &level3);
// Creates the folder when missing; failures of the creation are dropped silently.
void emMessages_ImportFolder_One_Folder_Add(const zym::mail::Store &store, const QString &level1,
                                            const QString &level2, const QString &level3);
// The same in the mailbox's store; storeName is accepted for the callers' sake.
void emMessages_ImportFolder_One_Folder_Create(zym::SessionRef &session, const QString &storeName,
                                               const QString &level1, const QString &level2, const QString &level3,
                                               qint32 mailboxId);

namespace zym {

// Releases the kept session and folders (tests start each case from the program-start state).
void clearFilerMailObjects();

} // namespace zym
