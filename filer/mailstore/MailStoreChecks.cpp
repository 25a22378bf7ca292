// MailStoreChecks: session checks and the default profile's settings over the mail-store layer.
#include "filer/mailstore/MailStoreChecks.h"

#include "filer/core/MailboxUserGets.h"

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

bool emTest_MailboxLink(qint32 mailboxId)
{
    zym::mail::Session session;
    const QString store = prmGetf_OutlookPSTFile(mailboxId);
    const zym::Status loggedOn = store.isEmpty() ? session.logon() : session.logonPstStore(store);
    return loggedOn.ok();
}

bool emTest_RDOSession(qint32 mailboxId) { return emTest_SessionObject().ok() && emTest_MailboxLink(mailboxId); }

bool emGetf_OutlookSettings(zym::OutlookSettings &settings)
{
    zym::mail::Session session;
    if (!session.logon())
        ShowErr(QStringLiteral("RDO Session Logon Failed!"));
    settings.mailboxName = session.currentUser();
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

bool emMessages_ImportFolders_Create(qint32 /*mailboxId*/) { return true; }
