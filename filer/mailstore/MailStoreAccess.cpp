// MailStoreAccess: the filer's log-on messages, its store rule, the kept Inbox and Sent Items, and the table lookup.
#include "filer/mailstore/MailStoreAccess.h"

#include "filer/mailstore/MailStoreSettings.h"

#include "filer/core/FilerSettings.h"
#include "filer/core/Globals.h"
#include "filer/core/MailboxUserGets.h"
#include "filer/core/FilerDataSource.h"

#include "common/Log.h"
#include "common/Messages.h"
#include "common/ValueHelpers.h"
#include "common/mail/MailFolderPath.h"
#include "common/mail/MailLogon.h"
#include "common/mail/MessageTableScan.h"

#include "platform/secrets/SecretStore.h"

namespace {

using zym::mail::Folder;
using zym::mail::Store;

// The HostedExchangePassword setting as the log-on must send it; a sealed one is opened with the
// user's key, one kept in clear text from before is taken as it stands.
QString hostedExchangePassword()
{
    // A setting that is missing comes through as an empty string, which the test below hands back
    // as no password at all.
    const QString stored =
        zym::valueText(Nz(zym::FilerDataSource::current().param(QStringLiteral("HostedExchangePassword")), QString()));
    if (stored.isEmpty() || !zym::SecretStore::isEncrypted(stored))
        return stored;
    // When the stored value cannot be opened, the error is shown here and an empty password is
    // returned, so rdoLogon still makes its attempt, only without a password.
    const zym::Result<QString> plain = zym::SecretStore().decrypt(stored);
    if (!plain) {
        ShowErr(QStringLiteral("The HostedExchangePassword setting cannot be read: ") + plain.errorText());
        return QString();
    }
    return plain.value();
}

// The status line closes on every way out of a log-on.
struct StatusLineCloser {
    // As a destructor this runs after the return value is worked out, so rdoLogon needs no closing
    // call before each of its returns.
    ~StatusLineCloser() { ShowMessage(false); }
};

} // namespace

// An empty result is meaningful to callers: emGetf_Session2 takes it as a mailbox that has nothing
// to log on to.
QString emGetf_EmailStore(qint32 mailboxId)
{
    return zym::valueText(Nz(prmGetf_Mailbox_FieldValue2(mailboxId, QStringLiteral("EmailStore")), QString()));
}

QString Getf_EmailStoreName(qint32 mailboxId) { return emGetf_EmailStore(mailboxId); }

// Gives -1 for success and 0 for failure, and callers compare with -1. The flags and names are
// packed into one request, logonMailSession does the work on the caller's session, and the
// session's own state has the last word. When both flags are set, the hosted branch picks the
// status text and fills in the credentials.
int rdoLogon(bool fExchangeServer, zym::mail::Session &session, const QString &mailboxName,
             const QString &exchangeServerName, const QString &pstFile, bool fHostedExchange)
{
    const StatusLineCloser closer;
    zym::MailLogonRequest request;
    request.exchangeServer = fExchangeServer;
    request.hostedExchange = fHostedExchange;
    request.mailboxName = mailboxName;
    request.exchangeServerName = exchangeServerName;
    request.pstFile = pstFile;
    if (fHostedExchange) {
        request.hostedUser = mailboxName; // the filer has no user-name setting of its own
        // The mailbox's own password comes first; the shared HostedExchangePassword setting is
        // read only when that one is empty. The password is looked up for gnMailboxID, the current
        // mailbox.
        request.hostedPassword = prmGetf_MailboxPassword(gnMailboxID);
        if (request.hostedPassword.isEmpty())
            request.hostedPassword = hostedExchangePassword();
        ShowMessage(true, QStringLiteral("Logging on for ") + mailboxName);
    } else if (fExchangeServer) {
        ShowMessage(true, QStringLiteral("Logging on to Exchange Server ") + exchangeServerName + QStringLiteral("  for ") +
                              mailboxName);
    }

    const zym::MailLogonOutcome outcome = zym::logonMailSession(session, request);
    // A false outcome.raised means the log-on raised an error. In Exchange mode it is shown and
    // control goes on to the loggedOn test, so a session that is logged on all the same still
    // gives -1; in the other modes the error ends the log-on with 0.
    if (!outcome.raised) {
        if (outcome.mode == zym::MailLogonMode::Exchange) {
            // The Exchange attempt is caught in place and the log-on test below still runs.
            ShowErr(outcome.raised.errorText());
            ShowErr(QStringLiteral("Failed at LogonExchangeMailbox: ") + mailboxName +
                    QStringLiteral(" Exchange Server: ") + exchangeServerName);
            ShowErr(QStringLiteral("Try turning off Exchange Server and Hosted Exchange in Admin Options"));
        } else {
            ShowErr(QStringLiteral("Fn: rdoLogon() ") + QStringLiteral("Mailbox: ") + mailboxName + QStringLiteral("  ") +
                    outcome.raised.errorText());
            if (!outcome.details.isEmpty())
                ShowErr(QStringLiteral("Details: ") + outcome.details);
            return 0;
        }
    }
    // Reached with or without a raised error, so the text is chosen to match: pendingError when
    // nothing was raised, otherwise the text of the Exchange error already shown above.
    if (!session.loggedOn()) {
        ShowErr(zym::sessionLogonFailedText(request, outcome.raised ? outcome.pendingError : outcome.raised.errorText()));
        return 0;
    }
    return -1;
}

// Returns the kept session whatever mailboxId is. Otherwise it logs on with the mailbox's settings
// and returns the new session without storing it in g_rdoSession; keeping it is up to the caller,
// as emGetf_FolderInbox does. Null means no store name, which is silent here, or a failed log-on,
// which is reported.
zym::SessionRef emGetf_Session2(qint32 mailboxId)
{
    if (g_rdoSession)
        return g_rdoSession;
    const QString exchangeServerName = prmGetf_ExchangeServerName();
    const bool exchangeServer = prmGetf_ExchangeServerYN();
    const bool hostedExchange = prmGetf_HostedExchangeYN();
    if (emGetf_EmailStore(mailboxId).isEmpty())
        return nullptr; // a mailbox without a store name has nothing to log on to
    const QString pstFile = prmGetf_OutlookPSTFile(mailboxId);
    const QString mailboxName = prmGetf_MailboxName(mailboxId);
    auto session = std::make_shared<zym::mail::Session>();
    if (rdoLogon(exchangeServer, *session, mailboxName, exchangeServerName, pstFile, hostedExchange) != -1) {
        ShowErr(QStringLiteral("Login Failed! Mailbox ID: ") + QString::number(mailboxId));
        return nullptr;
    }
    return session;
}

// The session is an in-out argument: one that is not logged on is replaced by what emGetf_Session2
// gives, and that may be null, so callers must test it again afterwards. A session that is null on
// entry is reported as an error and starts no log-on.
Store emGetf_FolderStore_2(zym::SessionRef &session, qint32 mailboxId)
{
    QString storeName;
    // storeName is captured by reference, so the message shows its value at the time of the call:
    // still empty for a missing session, filled in once the store lookup has been tried.
    auto fail = [&storeName](const QString &error) {
        ShowErr(QStringLiteral("Fn: emGetf_FolderStore_2() for Folder Store: ") + storeName + QStringLiteral("  Error: ") +
                error);
        return Store();
    };
    if (!session)
        return fail(QStringLiteral("There is no mail session"));
    if (!session->loggedOn()) {
        session = emGetf_Session2(mailboxId);
        if (!session)
            return Store();
    }
    storeName = emGetf_EmailStore(mailboxId);
    const zym::Result<Store> store = session->stores().item(storeName);
    if (!store)
        return fail(store.errorText());
    return store.value();
}

// Logs on for the current mailbox when no session is kept yet, and keeps both the session and the
// folder. Only a folder that was found is kept, so after a failure the next call tries again.
Folder emGetf_FolderInbox()
{
    if (!g_rdoFolderInbox.isNull())
        return g_rdoFolderInbox;
    if (!g_rdoSession)
        g_rdoSession = emGetf_Session2(gnMailboxID);
    if (!g_rdoSession)
        return Folder();
    const Store store = emGetf_FolderStore_2(g_rdoSession, gnMailboxID);
    if (store.isNull())
        return Folder();
    const zym::Result<Folder> folder = store.ipmRootFolder().folder(Getx_FolderName_Inbox());
    if (!folder) {
        ShowErr(folder.errorText());
        return Folder();
    }
    g_rdoFolderInbox = folder.value();
    return g_rdoFolderInbox;
}

// Works on the kept session and starts no log-on of its own: while g_rdoSession is unset,
// emGetf_FolderStore_2 reports the missing session and a null folder comes back.
Folder emGetf_FolderSentItems()
{
    if (!g_rdoFolderSentItems.isNull())
        return g_rdoFolderSentItems;
    const Store store = emGetf_FolderStore_2(g_rdoSession, gnMailboxID);
    if (store.isNull())
        return Folder();
    const zym::Result<Folder> folder = store.ipmRootFolder().folder(Getx_FolderName_SentItems());
    if (!folder) {
        ShowErr(folder.errorText());
        return Folder();
    }
    g_rdoFolderSentItems = folder.value();
    return g_rdoFolderSentItems;
}

// Only the two kept folders can be asked for, in any letter case; another name gives a null folder
// without a message.
Folder emGetf_Folder(const QString &folderName)
{
    if (folderName.compare(Getx_FolderName_Inbox(), Qt::CaseInsensitive) == 0)
        return emGetf_FolderInbox();
    if (folderName.compare(Getx_FolderName_SentItems(), Qt::CaseInsensitive) == 0)
        return emGetf_FolderSentItems();
    return Folder();
}

zym::mail::Message emGetf_Message_4(zym::SessionRef &session, const QString &folderName, const QString &uniqueId,
                                    bool /*inbound*/, qint32 mailboxId)
{
    prmGetf_RowNoMax(); // writes the setting's default when it is missing; the scan has no limit
    // Called for its effect on session, not for the store it returns: it may swap in a logged-on
    // session or leave null, so it has to come before the scan and the null test below.
    emGetf_FolderStore_2(session, mailboxId);
    const Folder folder = emGetf_Folder(folderName);
    zym::Result<zym::mail::Message> found =
        session ? zym::findMessageInTable(*session, folder, uniqueId)
                : zym::Result<zym::mail::Message>(zym::makeError(QStringLiteral("There is no mail session")));
    // A message that is not found goes to the log rather than to an error box, and the caller
    // receives an empty message.
    if (!found)
        LogIt(QStringLiteral("Error Text:") + QStringLiteral("Fn: emGetf_Message_4()  ") + found.errorText());
    ShowMessage(false);
    return found ? found.value() : zym::mail::Message();
}

bool emGetf_FolderExistsYN(const zym::mail::Store &store, const QString &level1, const QString &level2,
                           const QString &level3)
{
    return zym::mailFolderExists(store, level1, level2, level3);
}

void emMessages_ImportFolder_One_Folder_Add(const zym::mail::Store &store, const QString &level1,
                                            const QString &level2, const QString &level3)
{
    // Callers learn the outcome by using the folder.
    [[maybe_unused]] const zym::Status added = zym::addMailFolder(store, level1, level2, level3);
}

// The session is passed on by reference, so a replacement made during one request is already in
// place for the caller's next one.
void emMessages_ImportFolder_One_Folder_Create(zym::SessionRef &session, const QString & /*storeName*/,
                                               const QString &level1, const QString &level2, const QString &level3,
                                               qint32 mailboxId)
{
    const Store store = emGetf_FolderStore_2(session, mailboxId);
    emMessages_ImportFolder_One_Folder_Add(store, level1, level2, level3);
}

namespace zym {

void clearFilerMailObjects()
{
    // The folders must go together with the session: their getters return a kept folder without
    // looking at g_rdoSession, so clearing the session alone would leave folders of the old one in
    // use.
    g_rdoFolderInbox = mail::Folder();
    g_rdoFolderSentItems = mail::Folder();
    g_rdoSession.reset();
}

} // namespace zym
