// MailStoreChecks: link tests, the filing-folder set-up and the default profile's settings over the mail-store layer.
#include "filer/mailstore/MailStoreChecks.h"

#include "filer/mailstore/MailStoreAccess.h"
#include "filer/mailstore/MailStoreSettings.h"

#include "filer/core/Globals.h"

#include "common/Messages.h"

#include "platform/mail/Session.h"
#include "platform/mail/Store.h"
#include "platform/mail/StoreKind.h"

zym::Status emTest_SessionObject()
{
    // Making the object needs nothing outside the program; only a log-on can fail.
    zym::mail::Session session;
    return {};
}

// Nothing here holds on to the session, so one made by a fresh log-on is released as soon as the
// test is done.
bool emTest_MailboxLink(qint32 mailboxId) { return emGetf_Session2(mailboxId) != nullptr; }

bool emTest_RDOSession(qint32 mailboxId) { return emTest_SessionObject().ok() && emTest_MailboxLink(mailboxId); }

void emTest_OutlookLink()
{
    // A success is told as good news, not with the error display.
    if (emTest_MailboxLink(gnMailboxID))
        ShowInformation(QStringLiteral("*** Outlink Link Test for mailbox Successful! ***"));
    else
        ShowErr(QStringLiteral("Outlook failed to start for Mailbox ID ") + QString::number(gnMailboxID) +
                QStringLiteral("!"));
}

bool emGetf_OutlookSettings(zym::OutlookSettings &settings)
{
    zym::mail::Session session;
    // A failed log-on does not end the function; the reads below still run.
    if (!session.logon())
        ShowErr(QStringLiteral("RDO Session Logon Failed!"));
    settings.mailboxName = session.currentUser();
    // The walk ends at the primary mailbox, so pstFile comes from the last personal-folder store
    // listed before it. A field whose kind of store is not met keeps the value the caller passed
    // in.
    for (const zym::mail::Store &store : session.stores()) {
        if (store.kind() == zym::mail::StoreKind::PersonalFolders) {
            settings.pstFile = store.path();
        } else if (store.kind() == zym::mail::StoreKind::PrimaryMailbox) {
            settings.storeName = store.name();
            settings.exchangeServerName = session.exchangeMailboxServerName();
            break;
        }
    }
    return true;
}

// Reads the folder names first, then sends four requests over one session, which each request may
// replace for the next. True says only that the requests were made, not that the folders now
// exist.
bool emMessages_ImportFolders_Create(qint32 mailboxId)
{
    zym::SessionRef session = emGetf_Session2(mailboxId);
    if (!session)
        return false;
    const QString storeName = Getf_EmailStoreName(mailboxId);
    // Each getter returns the folder's name and fills in the name of its subfolder through the
    // argument.
    QString junkSub;
    const QString junk = prmGetf_Folder_InboxJunk(junkSub);
    QString inboxPersonalSub;
    const QString inboxPersonal = prmGetf_Folder_InboxPersonal(inboxPersonalSub);
    QString sentPersonalSub;
    const QString sentPersonal = prmGetf_Folder_SentItemsPersonal(sentPersonalSub);

    // The three names are levels from the top down. The two roots leave the first and third empty.
    emMessages_ImportFolder_One_Folder_Create(session, storeName, QString(), prmGetf_Folder_Inbox(), QString(), mailboxId);
    emMessages_ImportFolder_One_Folder_Create(session, storeName, QString(), prmGetf_Folder_SentItems(), QString(),
                                              mailboxId);
    // All three levels are used here: with names A, B and C for junk, inboxPersonal and
    // inboxPersonalSub, the request is for C in B in A.
    emMessages_ImportFolder_One_Folder_Create(session, storeName, junk, inboxPersonal, inboxPersonalSub, mailboxId);
    emMessages_ImportFolder_One_Folder_Create(session, storeName, junk, sentPersonal, sentPersonalSub, mailboxId);
    return true;
}
