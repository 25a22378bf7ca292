// MailStoreAccess: mail-store sessions and log-on, the mailbox's store and standard folders, the table lookup of a message, and folder requests.
#pragma once

#include "common/mail/MailObjects.h"

#include "platform/mail/Message.h"

#include <QString>
#include <QtGlobal>

// One implementation serves the filer and the agent; where they part, the program's rules decide
// (common/ProgramRules.h). Reports go through ShowErr unless said otherwise.

// Logs a fresh session on, in the first mode that applies: hosted Exchange, Exchange, the
// personal-folder path pstFile (then the same path without its extension, then the default
// profile), or the default profile. Both server modes reach the mail server exchangeServerName.
// The hosted-Exchange user is the mailbox name (in the agent the HostedExchangeUserID setting when
// set), the Exchange user the mailbox name; the password of both is that of the current mailbox
// (gnMailboxID), else the HostedExchangePassword setting; it goes to the mail layer only, never
// into a message. The filer shows what it logs on to in the status window, hides it
// on every way out, and reports a failed Exchange log-on in three boxes before the log-on test.
// Returns the log-on's outcome as a number, as callers have always tested it:
//   -1  the session is logged on afterwards
//    0  it is not, after reporting why ("Fn: rdoLogon() Mailbox: ...", then "Details: ..." when the
//       log-on named what it sent; or "Session Logon failed for - ..." with the pending error)
int rdoLogon(bool fExchangeServer, zym::mail::Session &session, const QString &mailboxName,
             const QString &exchangeServerName, const QString &pstFile, bool fHostedExchange);

// The kept session whenever it is set (logged on or not, whatever the mailbox); otherwise a new
// session logged on for the mailbox from its settings, which the caller then owns. Nothing when
// the mailbox has no mail store (silently) or the log-on failed ("Login Failed! Mailbox ID: n").
// In debug mode the agent first shows the log-on's settings (never a password).
zym::SessionRef emGetf_Session2(qint32 mailboxId);

// Logs (LogIt) what the session's stores did on their own since they were last asked: messages a
// mail server kept marked deleted where it could not expunge them alone, say.
void emMailStore_Notices_Log(const zym::SessionRef &session);

// The mailbox's store. A session that is not logged on is first replaced, in the caller's
// variable, by emGetf_Session2's (nothing then gives nothing). The kept store is returned whenever
// it is set. Otherwise the store named by the mailbox's EmailStore; in the agent, with
// ExchangeServerYN off, a name the session does not know falls back to its default store without
// a message. A missing session or store is reported (the agent: "Failed at emGetf_FolderStore_2()
// for Folder Store: <name>   Exchange Server - YES/NO"; the filer: "Fn: emGetf_FolderStore_2() for
// Folder Store: <name>  Error: <error>") and gives a null store. The result is never kept here.
zym::mail::Store emGetf_FolderStore_2(zym::SessionRef &session, qint32 mailboxId);

// The public-folders store of a logged-on session when ExchangeServerYN is on; otherwise, and
// after reporting a failure, a null store.
zym::mail::Store emGetf_PublicFolderStore(const zym::SessionRef &session);

// The top-level "Inbox" and "Sent Items" folders of the kept (or else the looked-up) store,
// fetched once and kept in g_rdoFolderInbox and g_rdoFolderSentItems; a null folder when they
// cannot be reached. The filer's Inbox getter first logs the current mailbox on when no session
// is kept, and keeps that session. Without a store the Inbox getter stays silent (the store getter
// has said why); the agent's Sent Items getter reports it as well.
zym::mail::Folder emGetf_FolderInbox();
zym::mail::Folder emGetf_FolderSentItems();
// "Inbox" and "Sent Items" in any letter case give the kept folders, the hold folder's name
// (Getx_FolderName_InboxHold) that folder below the store's top; any other name a null folder.
zym::mail::Folder emGetf_Folder(const QString &folderName);

// The message of that unique id found by a scan of the folder's fast item table, without a row
// limit; the message is then opened by id through the session. Ids are compared exactly, letter
// case included. folderName names the folder as emGetf_Folder does; inbound picks the words of the
// progress footer. A null message when not found; a failure is only logged ("Error Text:Fn:
// emGetf_Message_4()  ..."). The agent shows its progress lines; the filer reads RowNoMax first
// (which writes its default when missing). The status window is hidden at the end.
zym::mail::Message emGetf_Message_4(zym::SessionRef &session, const QString &folderName, const QString &uniqueId,
                                    bool inbound, qint32 mailboxId);

// Three-level folder paths (common/mail/MailFolderPath.h): true when the named folder can be
// reached; every failure, a null store included, is false.
bool emGetf_FolderExistsYN(const zym::mail::Store &store, const QString &level1, const QString &level2,
                           const QString &level3);
// Creates the named folder when it is missing, one level at most; failures of the creation (a
// parent missing, an empty name) are dropped silently: callers learn the outcome by using the folder.
void emMessages_ImportFolder_One_Folder_Add(const zym::mail::Store &store, const QString &level1,
                                            const QString &level2, const QString &level3);
// The same in the mailbox's store (emGetf_FolderStore_2, which may replace the session in the
// caller's variable). storeName is accepted for the callers' sake; the store comes from the mailbox.
void emMessages_ImportFolder_One_Folder_Create(zym::SessionRef &session, const QString &storeName,
                                               const QString &level1, const QString &level2, const QString &level3,
                                               qint32 mailboxId);

namespace zym {

// What a hosted-Exchange log-on sends: the user name serves as the address as well.
struct HostedExchangeLogon {
    QString user;
    QString password;
};

// emGetf_FolderStore_2 without its report: a missing session or store is the error, with the store
// name (when it was read) in storeName; a session that could not be logged on again gives a null
// store (emGetf_Session2 has said why).
Result<mail::Store> mailboxFolderStore(SessionRef &session, qint32 mailboxId, QString *storeName = nullptr);

// The user (in the agent the HostedExchangeUserID setting, else the mailbox name) and the password
// as rdoLogon takes them. A password stored sealed is opened here; one that cannot be opened is
// reported without its value and counts as empty.
HostedExchangeLogon hostedExchangeLogon(const QString &mailboxName);

} // namespace zym
