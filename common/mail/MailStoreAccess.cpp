// MailStoreAccess: the log-on modes with the program's messages, the store rule, the kept Inbox and Sent Items, the table lookup and folder requests.
#include "common/mail/MailStoreAccess.h"

#include "common/Log.h"
#include "common/MailboxSettings.h"
#include "common/Messages.h"
#include "common/ParamSwitches.h"
#include "common/ProgramRules.h"
#include "common/ProgramState.h"
#include "common/SettingsGetters.h"
#include "common/SettingsSource.h"
#include "common/ValueHelpers.h"
#include "common/mail/MailFolderPath.h"
#include "common/mail/MailLogon.h"
#include "common/mail/MessageTableScan.h"

#include "platform/secrets/SecretStore.h"

#include <optional>

namespace {

using zym::mail::Folder;
using zym::mail::Store;

// Supplies the mail session, the store, the standard folders and single messages, and reports most
// failures on the way. A folder request is answered from the kept folder if there is one;
// otherwise it needs a store, which in turn needs a session, and emGetf_Session2 builds that from
// the settings through rdoLogon. The standard folders and, under one program rule, the session are
// kept here for later calls, while a looked-up store is handed out without being kept. Failures
// mostly come back as null objects, so callers test for those.
QString paramText(const QString &name) { return zym::valueText(Nz(zym::SettingsSource::current().param(name), QString())); }

// The HostedExchangePassword setting as the log-on must send it. A value kept in clear text from
// before is taken as it stands; a sealed one is opened with the user's key.
QString hostedExchangePassword()
{
    const QString stored = paramText(QStringLiteral("HostedExchangePassword"));
    // An empty setting leaves here before any key is needed, so having no password causes no
    // message.
    if (stored.isEmpty() || !zym::SecretStore::isEncrypted(stored))
        return stored;
    const zym::Result<QString> plain = zym::SecretStore().decrypt(stored);
    if (!plain) {
        // The error names the key file and why it failed, never the stored value.
        ShowErr(QStringLiteral("The HostedExchangePassword setting cannot be read: ") + plain.errorText());
        return QString();
    }
    return plain.value();
}

// True is written as -1, the same number rdoLogon returns for success.
QString flagNumber(bool flag) { return flag ? QStringLiteral("-1") : QStringLiteral("0"); }

// The status line closes on every way out of a log-on that showed one.
struct StatusLineCloser {
    ~StatusLineCloser() { ShowMessage(false); }
};

void progressLine(const QString &text, int mode)
{
    // The rule is optional; a program that sets none shows no progress.
    if (const auto &progress = zym::programRules().progressLine)
        progress(text, mode);
}

Store storeFailure(const QString &storeName, const QString &error)
{
    // The rule that allows the default store also picks the wording. Its text tells whether
    // Exchange is on and leaves out the error itself; the other text carries the error.
    if (zym::programRules().storeFallsBackToDefault)
        ShowErr(QStringLiteral("Failed at emGetf_FolderStore_2() for Folder Store: ") + storeName +
                QStringLiteral("   Exchange Server - ") +
                (prmGetf_ExchangeServerYN() ? QStringLiteral("YES") : QStringLiteral("NO")));
    else
        ShowErr(QStringLiteral("Fn: emGetf_FolderStore_2() for Folder Store: ") + storeName + QStringLiteral("  Error: ") +
                error);
    return Store();
}

// A standard folder of the kept (or else the looked-up) store, fetched on first use and kept.
Folder standardFolder(Folder &kept, const QString &name, bool reportClosedStore)
{
    if (!kept.isNull())
        return kept;
    Store store = g_rdoFolderStore;
    // The store found here stays in the local variable, so until the kept store is filled each
    // standard folder looks it up again on its first use.
    if (store.isNull())
        store = emGetf_FolderStore_2(g_rdoSession, gnMailboxID);
    if (store.isNull()) {
        // emGetf_FolderStore_2 may have shown its own message by now; this one adds which folder
        // was wanted.
        if (reportClosedStore)
            ShowErr(QStringLiteral("The mail store of mailbox %1 is not open, so its folder \"%2\" cannot be reached")
                        .arg(gnMailboxID)
                        .arg(name));
        return Folder();
    }
    zym::Result<Folder> folder = store.ipmRootFolder().folder(name);
    if (!folder) {
        ShowErr(folder.errorText());
        // Nothing is kept after a failure, so the next call tries again.
        return Folder();
    }
    // kept refers to the program-wide folder, so this assignment is what later calls return. From
    // then on the folder is given out without another look at gnMailboxID, until clearMailObjects
    // resets it.
    kept = folder.value();
    return kept;
}

} // namespace

namespace zym {

Result<Store> mailboxFolderStore(SessionRef &session, qint32 mailboxId, QString *storeName)
{
    if (!session)
        return makeError(QStringLiteral("There is no mail session"));
    if (!session->loggedOn()) {
        // session is the caller's own variable: it receives the replacement, or becomes null when
        // there is none.
        session = emGetf_Session2(mailboxId);
        // This is a successful result holding a null store, so callers must test isNull() as well
        // as the result.
        if (!session)
            return Store();
    }
    // The test comes after the session checks, so a missing session is an error even when a store
    // is kept. It comes before the name is read, so storeName is then left as it was.
    if (!g_rdoFolderStore.isNull())
        return g_rdoFolderStore;

    const QString name = emGetf_EmailStore(mailboxId);
    // Handed out before the lookup, so that a report of its failure can name the store.
    if (storeName)
        *storeName = name;
    Result<Store> named = session->stores().item(name);
    if (named)
        return named.value();
    // Falling back needs both the program rule and Exchange switched off; in any other case the
    // error of the named lookup goes back.
    if (!programRules().storeFallsBackToDefault || prmGetf_ExchangeServerYN())
        return named.error();
    Result<Store> fallback = session->stores().defaultStore();
    // From here the default store's error replaces that of the named lookup.
    if (!fallback)
        return fallback.error();
    return fallback.value();
}

HostedExchangeLogon hostedExchangeLogon(const QString &mailboxName)
{
    HostedExchangeLogon logon;
    if (programRules().hostedUserFromSetting)
        logon.user = paramText(QStringLiteral("HostedExchangeUserID"));
    // Reached with an empty user both when the rule is off and when the setting is blank.
    if (logon.user.isEmpty())
        logon.user = mailboxName;
    // The password is looked up by the current mailbox's id, not by the mailboxName passed in.
    logon.password = prmGetf_MailboxPassword(gnMailboxID);
    // The shared setting is opened only when the mailbox has no password of its own, so a key that
    // cannot be read is not reported for a mailbox that does not need it.
    if (logon.password.isEmpty())
        logon.password = hostedExchangePassword();
    return logon;
}

} // namespace zym

int rdoLogon(bool fExchangeServer, zym::mail::Session &session, const QString &mailboxName,
             const QString &exchangeServerName, const QString &pstFile, bool fHostedExchange)
{
    const zym::ProgramRules &rules = zym::programRules();
    // Declared ahead of every return, so its destructor hides the status window after any error
    // boxes have been shown. It stays empty, and hides nothing, when the rule shows no status
    // lines.
    std::optional<StatusLineCloser> closer;
    if (rules.logonStatusLines)
        closer.emplace();
    zym::MailLogonRequest request;
    request.exchangeServer = fExchangeServer;
    request.hostedExchange = fHostedExchange;
    request.mailboxName = mailboxName;
    request.exchangeServerName = exchangeServerName;
    request.pstFile = pstFile;
    if (fHostedExchange || fExchangeServer) {
        // Read only for a server log-on: opening a sealed password may report a missing key.
        const zym::HostedExchangeLogon logon = zym::hostedExchangeLogon(mailboxName);
        request.hostedUser = logon.user;
        request.password = logon.password;
    }
    // Hosted Exchange is tested first, in the same order as mailLogonMode, so the status line
    // names the mode that will run.
    if (fHostedExchange) {
        if (rules.logonStatusLines)
            ShowMessage(true, QStringLiteral("Logging on for ") + mailboxName);
    } else if (fExchangeServer && rules.logonStatusLines) {
        ShowMessage(true, QStringLiteral("Logging on to Exchange Server ") + exchangeServerName + QStringLiteral("  for ") +
                              mailboxName);
    }

    const zym::MailLogonOutcome outcome = zym::logonMailSession(session, request);
    // A failed personal-folder log-on does not enter this block, because its raised stays ok; it
    // is caught by the loggedOn() test further down.
    if (!outcome.raised) {
        if (rules.exchangeFailureCaughtInPlace && outcome.mode == zym::MailLogonMode::Exchange) {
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
    if (!session.loggedOn()) {
        // raised is still failed here only after an Exchange failure caught in place, and then its
        // text is used. Otherwise pendingError is used, which is empty outside the personal-folder
        // mode.
        ShowErr(zym::sessionLogonFailedText(request, outcome.raised ? outcome.pendingError : outcome.raised.errorText()));
        return 0;
    }
    return -1;
}

zym::SessionRef emGetf_Session2(qint32 mailboxId)
{
    // mailboxId plays no part once a session is kept.
    if (g_rdoSession)
        return g_rdoSession;

    const QString exchangeServerName = prmGetf_ExchangeServerName();
    const bool exchangeServer = prmGetf_ExchangeServerYN();
    const bool hostedExchange = prmGetf_HostedExchangeYN();
    if (Getf_EmailStoreName(mailboxId).isEmpty())
        return nullptr; // a mailbox without a mail store has nothing to log on to

    const QString pstFile = prmGetf_OutlookPSTFile(mailboxId);
    const QString mailboxName = prmGetf_MailboxName(mailboxId);
    // The new session is not stored in g_rdoSession; a caller that wants it kept assigns it, as
    // emGetf_FolderInbox does.
    auto session = std::make_shared<zym::mail::Session>();

    if (zym::programRules().sessionDebugLine && gfDebugModeYN)
        ShowErr(QStringLiteral("Outlook Log On: ") + QStringLiteral("     sMailboxID_To: ") + mailboxName +
                QStringLiteral("     fHostedExchangeYN%:") + flagNumber(hostedExchange) +
                QStringLiteral("     fExchangeServerYN%: ") + flagNumber(exchangeServer) +
                QStringLiteral("     sExchangeServerName$: ") + exchangeServerName + QStringLiteral("     sPSTFile$: ") +
                pstFile);

    // The result must be compared with -1, the success value. rdoLogon has already said why it
    // failed, so the message here adds the mailbox id, and the unused session is released on
    // return.
    if (rdoLogon(exchangeServer, *session, mailboxName, exchangeServerName, pstFile, hostedExchange) != -1) {
        ShowErr(QStringLiteral("Login Failed! Mailbox ID: ") + QString::number(mailboxId));
        return nullptr;
    }
    return session;
}

Store emGetf_FolderStore_2(zym::SessionRef &session, qint32 mailboxId)
{
    // Stays empty when the failure comes before the store name is read, for instance with no
    // session, and the report then shows no name.
    QString storeName;
    zym::Result<Store> store = zym::mailboxFolderStore(session, mailboxId, &storeName);
    return store ? store.value() : storeFailure(storeName, store.errorText());
}

Store emGetf_PublicFolderStore(const zym::SessionRef &session)
{
    // Any of these conditions gives a null store without a message; only a failed search is
    // reported.
    if (!session || !session->loggedOn() || !prmGetf_ExchangeServerYN())
        return Store();
    zym::Result<Store> store = session->stores().findExchangePublicFoldersStore();
    if (!store) {
        ShowErr(store.errorText());
        return Store();
    }
    return store.value();
}

Folder emGetf_FolderInbox()
{
    if (!g_rdoFolderInbox.isNull())
        return g_rdoFolderInbox;
    // The log-on has to come first, because standardFolder passes g_rdoSession on and a null one
    // would be reported as a missing session.
    if (zym::programRules().inboxLogsOnAndKeepsSession) {
        if (!g_rdoSession)
            g_rdoSession = emGetf_Session2(gnMailboxID);
        // emGetf_Session2 has reported a failed log-on by now, so leaving here avoids a second
        // message about the store.
        if (!g_rdoSession)
            return Folder();
    }
    return standardFolder(g_rdoFolderInbox, Getx_FolderName_Inbox(), false);
}

Folder emGetf_FolderSentItems()
{
    // Unlike the Inbox getter this never logs on: it needs a kept folder, a kept store or a
    // session already in g_rdoSession.
    return standardFolder(g_rdoFolderSentItems, Getx_FolderName_SentItems(),
                          zym::programRules().sentItemsReportsClosedStore);
}

Folder emGetf_Folder(const QString &folderName)
{
    if (folderName.compare(Getx_FolderName_Inbox(), Qt::CaseInsensitive) == 0)
        return emGetf_FolderInbox();
    if (folderName.compare(Getx_FolderName_SentItems(), Qt::CaseInsensitive) == 0)
        return emGetf_FolderSentItems();
    // The hold folder lies directly below the store's top; inbound mail is looked for there.
    const QString hold = Getx_FolderName_InboxHold();
    // The hold folder is looked up anew on each call and is not kept.
    if (folderName.compare(hold, Qt::CaseInsensitive) == 0) {
        Store store = g_rdoFolderStore;
        if (store.isNull())
            store = emGetf_FolderStore_2(g_rdoSession, gnMailboxID);
        if (store.isNull())
            return Folder();
        zym::Result<Folder> folder = store.ipmRootFolder().folder(hold);
        // A failed lookup is silent here, whereas standardFolder shows its error.
        return folder ? folder.value() : Folder();
    }
    return Folder();
}

zym::mail::Message emGetf_Message_4(zym::SessionRef &session, const QString &folderName, const QString &uniqueId,
                                    bool inbound, qint32 mailboxId)
{
    if (zym::programRules().messageLookupReadsRowNoMax)
        prmGetf_RowNoMax(); // writes the setting's default when it is missing; the scan has no limit
    progressLine(QStringLiteral("Getting Folder Store..."), 1);
    // The returned store is not used. The call matters for its effects: it can replace a
    // logged-off session in the caller's variable before the scan needs it, and it reports a store
    // that cannot be reached.
    emGetf_FolderStore_2(session, mailboxId);
    progressLine(QStringLiteral("Getting Sub-Folder Store (") + folderName + QStringLiteral(")..."), 1);
    // emGetf_Folder works from the kept objects and gnMailboxID, not from the session and
    // mailboxId given to this method.
    const Folder folder = emGetf_Folder(folderName);
    progressLine(QStringLiteral("Scan 1 on Messages for ") +
                     (inbound ? QStringLiteral("Received Items") : QStringLiteral("Sent Items")) + QStringLiteral("..."),
                 3);

    // Gathers a missing session, a null folder and a failed scan into one result, so that a single
    // place below logs them.
    auto scan = [&]() -> zym::Result<zym::mail::Message> {
        if (!session)
            return zym::Err(QStringLiteral("There is no mail session to open the message with"));
        if (folder.isNull())
            return zym::Err(QStringLiteral("The mail folder \"%1\" is not open for a message search").arg(folderName));
        return zym::findMessageInTable(*session, folder, uniqueId);
    };
    zym::Result<zym::mail::Message> found = scan();
    // An id that no row has is not a failure: the scan then succeeds with a null message and
    // nothing is logged.
    if (!found)
        LogIt(QStringLiteral("Error Text:") + QStringLiteral("Fn: emGetf_Message_4()  ") + found.errorText());
    // There is no earlier return, so the window is hidden whether the message was found, absent or
    // failed to open.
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
    // Callers learn the outcome by using the folder, so why it could not be made is dropped.
    [[maybe_unused]] const zym::Status added = zym::addMailFolder(store, level1, level2, level3);
}

void emMessages_ImportFolder_One_Folder_Create(zym::SessionRef &session, const QString & /*storeName*/,
                                               const QString &level1, const QString &level2, const QString &level3,
                                               qint32 mailboxId)
{
    // A null store needs no test here: addMailFolder turns it into an error, which the call below
    // drops, so no folder is made.
    const Store store = emGetf_FolderStore_2(session, mailboxId);
    emMessages_ImportFolder_One_Folder_Add(store, level1, level2, level3);
}

void emMailStore_Notices_Log(const zym::SessionRef &session)
{
    if (!session)
        return;
    // The list is fetched once, before the first pass, and then logged in its own order.
    for (const QString &notice : session->takeNotices())
        LogIt(notice);
}
