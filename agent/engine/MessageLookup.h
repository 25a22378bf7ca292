// MessageLookup: finding an imported message again by its unique id: by id, by a table scan, by an item scan.
#pragma once

#include "agent/core/MailboxOpen.h"
#include "common/mail/MailStoreAccess.h"

#include "platform/mail/Message.h"

#include <QString>
#include <QtGlobal>

// folderName is the folder the message was imported from; "Inbox", "Sent Items" and the hold
// folder (any letter case) name a folder the scans can search (emGetf_Folder). inbound picks the words of the
// progress footer. A found message is returned; nothing found gives a null message. Ids are
// compared exactly, letter case included. The scans that take the session may replace it in the
// caller's variable when it is not logged on (emGetf_FolderStore_2).

// The message of that id in any store the session has open; every failure gives nothing, silently,
// except an id that could name several messages (a mail server's id whose message was moved or
// saved anew since): that is reported, and ambiguous (when given) is set.
zym::mail::Message emGetf_MessageFromID(const zym::SessionRef &session, const QString &uniqueId,
                                        bool *ambiguous = nullptr);

// The scan of the folder's fast item table, emGetf_Message_4, is the shared one
// (common/mail/MailStoreAccess.h).

// A scan of the folder's items from the oldest, stopping after RowNoMax of them; a failure is
// reported ("Fn: emGetf_Message()  ...").
zym::mail::Message emGetf_Message(zym::SessionRef &session, const QString &folderName, const QString &uniqueId,
                                  bool inbound, qint32 mailboxId);

// The three in that order: the first that finds the message gives it. An ambiguous id (see
// emGetf_MessageFromID) gives nothing at once, with ambiguous set: such a message is never used.
zym::mail::Message emGetf_Message_Find(zym::SessionRef &session, const QString &folderName, const QString &uniqueId,
                                       bool inbound, qint32 mailboxId, bool *ambiguous = nullptr);

// Keeps on the e-mail's row the entry id that the message has now, where the mail store has
// given it a new one (a mail server's move or saved change, or an id of the earlier form found
// again), and in uniqueId. False, reported, where another e-mail's row holds that id: the message
// is then not this e-mail's to use.
bool emEmail_EntryId_Follow(qint32 emailId, QString &uniqueId, const zym::mail::Message &message);

// The item scan the discard, personal and internal moves use: the folder's items in their order,
// at most RowNoMax of them; a failure is reported with its text alone.
zym::mail::Message emGetf_Message_Scan1(zym::SessionRef &session, const QString &folderName, const QString &uniqueId,
                                        bool inbound, qint32 mailboxId);

// Whether the mailbox's store can be read at all (its folder there, its server answering): a
// message the lookup did not find in a store that cannot be read may still be there.
bool mailStoreReachable(zym::SessionRef &session, qint32 mailboxId);
