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

// The message of that id in any store the session has open; every failure gives nothing, silently.
zym::mail::Message emGetf_MessageFromID(const zym::SessionRef &session, const QString &uniqueId);

// The scan of the folder's fast item table, emGetf_Message_4, is the shared one
// (common/mail/MailStoreAccess.h).

// A scan of the folder's items from the oldest, stopping after RowNoMax of them; a failure is
// reported ("Fn: emGetf_Message()  ...").
zym::mail::Message emGetf_Message(zym::SessionRef &session, const QString &folderName, const QString &uniqueId,
                                  bool inbound, qint32 mailboxId);

// The three in that order: the first that finds the message gives it.
zym::mail::Message emGetf_Message_Find(zym::SessionRef &session, const QString &folderName, const QString &uniqueId,
                                       bool inbound, qint32 mailboxId);

// The item scan the discard, personal and internal moves use: the folder's items in their order,
// at most RowNoMax of them; a failure is reported with its text alone.
zym::mail::Message emGetf_Message_Scan1(zym::SessionRef &session, const QString &folderName, const QString &uniqueId,
                                        bool inbound, qint32 mailboxId);

// Whether the mailbox's store can be read at all (its folder there, its server answering): a
// message the lookup did not find in a store that cannot be read may still be there.
bool mailStoreReachable(zym::SessionRef &session, qint32 mailboxId);
