// Filing benchmark: the agent filing 1,000 ready e-mails of one mailbox with emFileIt_All, with peak memory.
//
//     bench_fileall [count] [folder]
//
// Builds an office (in a temporary folder unless one is given) whose mailbox holds count messages
// (1,000 unless given), each with its Email row allocated to the company, ready to file, and its
// holding files where the holding folder says, as the import leaves them. Then opens the mailbox,
// files them all in one emFileIt_All (inside one run, as the agent runs FILEALL) and prints
// e-mails filed per second and the process's peak resident memory before and after. Of the
// messages, one in eight carries a 60 KB drawing and one in twenty-five an 8 KB letter (one in two
// hundred both); one in six was sent rather than received; one in four is allocated to a job as
// well; one in three has been read.
#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentRunContext.h"
#include "agent/core/AgentServices.h"
#include "agent/core/DocumentFolders.h"
#include "agent/core/MailboxOpen.h"
#include "agent/engine/EngineEntryPoints.h"
#include "common/CurrentUser.h"
#include "common/FileHelpers.h"
#include "demo/MailMessage.h"
#include "demo/OfficeBuilder.h"
#include "platform/db/Database.h"
#include "platform/mail/MailProfile.h"
#include "platform/process/LoginName.h"
#include "platform/secrets/SecretStore.h"
#include "platform/ui/ScriptedUiServices.h"
#include "tests/agent/engine/filing/FilingOffice.h"
#include "tests/agent/engine/filing/ReadyEmail.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>
#include <optional>
#include <vector>

#include <sys/resource.h>

namespace {

using namespace zym;

double peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

int fail(const QString &what, const QString &why)
{
    std::fprintf(stderr, "bench_fileall: %s: %s\n", qPrintable(what), qPrintable(why));
    return 1;
}

struct Office {
    qint32 mailbox = 0;
    qint64 user = 0;
    test::FilingOffice records;
};

// Delivers the messages and writes what the import leaves beside each; returns how many were made.
Result<int> deliverReadyMail(demo::OfficeBuilder &office, Database &emailDb, const Office &o, int count)
{
    const QByteArray drawing(60 * 1024, 'd');
    const QByteArray letter(8 * 1024, 'l');
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    const QString holdIn = emGetf_HoldingFolder(true, o.mailbox);
    const QString holdOut = emGetf_HoldingFolder(false, o.mailbox);
    for (int i = 0; i < count; ++i) {
        const bool inbound = i % 6 != 0;
        const QDateTime when = start.addSecs(60 * i);
        test::ReadyEmail e;
        e.mailboxId = o.mailbox;
        e.userId = o.user;
        e.subject = QStringLiteral("Site report %1 for the bridge").arg(i);
        e.sent = when.toLocalTime();
        e.inbound = inbound;
        e.holdingFolder = inbound ? holdIn : holdOut;
        e.company = o.records.company;
        e.contact = o.records.contact;
        e.job = i % 4 == 0 ? o.records.job : 0;

        demo::MailMessage message;
        if (inbound)
            message.from(QStringLiteral("John Smith"), QStringLiteral("john@alpha.example"))
                .to(QStringLiteral("Pat Lee"), QStringLiteral("pat@example.com"));
        else
            message.from(QStringLiteral("Pat Lee"), QStringLiteral("pat@example.com"))
                .to(QStringLiteral("John Smith"), QStringLiteral("john@alpha.example"));
        message.subject(e.subject)
            .date(when)
            .messageId(QStringLiteral("bench-fileall-%1@example.com").arg(i))
            .body(QStringLiteral("Dear John,\n\nplease find the report %1.\n\nRegards\nPat\n").arg(i).repeated(10));
        if (i % 8 == 0) {
            const QString name = QStringLiteral("drawing-%1.pdf").arg(i);
            message.attach(name, QStringLiteral("application/pdf"), drawing);
            e.attachments << name;
        }
        if (i % 25 == 0) {
            const QString name = QStringLiteral("letter-%1.doc").arg(i);
            message.attach(name, QStringLiteral("application/msword"), letter);
            e.attachments << name;
        }
        const QString folder = inbound ? QStringLiteral("Inbox") : QStringLiteral("Sent Items");
        const Result<QString> id = office.deliver(QStringLiteral("pat"), folder, message, i % 3 == 0);
        if (!id)
            return id.error();
        e.uniqueId = id.value();
        if (Result<qint32> added = e.add(emailDb); !added)
            return added.error();
    }
    return count;
}

int runBench(const QString &root, int count, const ScriptedUiServices &ui)
{
    demo::OfficeBuilder office(root);
    const demo::OfficeLayout &layout = office.layout();
    if (Status s = office.createDataFiles(); !s)
        return fail(QStringLiteral("data files"), s.errorText());
    if (Status s = office.writeSettings(); !s)
        return fail(QStringLiteral("settings"), s.errorText());
    setAppPathOverride(layout.agentFolder);
    setAgentWorkTemplatePause(0);
    // The office's own profile and key file, so that the bench never reads the account's.
    mail::MailProfile::setDefaultPath(root + QStringLiteral("/config/MailProfile.ini"));
    SecretStore::setDefaultKeyFilePath(root + QStringLiteral("/keys/secret.key"));
    installAgentServices();

    const Result<QString> login = processLoginName();
    if (!login)
        return fail(QStringLiteral("login name"), login.errorText());
    Office o;
    const Result<qint64> user = office.addUser(login.value(), QStringLiteral("Pat"), QStringLiteral("Lee"),
                                               QStringLiteral("pat@example.com"), false);
    if (!user)
        return fail(QStringLiteral("user"), user.errorText());
    o.user = user.value();
    const Result<qint64> mailbox =
        office.addMailbox(o.user, QStringLiteral("Pat Lee"), QStringLiteral("pat@example.com"), QStringLiteral("pat"));
    if (!mailbox)
        return fail(QStringLiteral("mailbox"), mailbox.errorText());
    o.mailbox = static_cast<qint32>(mailbox.value());

    Result<Database> mainDb = Database::open(layout.mainFile());
    Result<Database> emailDb = Database::open(layout.emailFile());
    if (!mainDb || !emailDb)
        return fail(QStringLiteral("data files"), mainDb ? emailDb.errorText() : mainDb.errorText());
    const Result<test::FilingOffice> records =
        test::FilingOffice::prepare(office, mainDb.value(), emailDb.value(), o.mailbox, root + QStringLiteral("/docs/"),
                                    office.mailboxStore(QStringLiteral("pat")),
                                    layout.agentFolder + QStringLiteral("ZymAgent.Ini"));
    if (!records)
        return fail(QStringLiteral("filing settings"), records.errorText());
    o.records = records.value();

    QElapsedTimer timer;
    timer.start();
    const Result<int> made = deliverReadyMail(office, emailDb.value(), o, count);
    if (!made)
        return fail(QStringLiteral("ready e-mails"), made.errorText());
    std::printf("set-up: %d ready e-mails delivered and recorded in %.2f s, peak %.1f MB\n", made.value(),
                double(timer.nsecsElapsed()) / 1e9, peakMegabytes());

    // As the agent runs it: one run whose settings are read once, in the name of the mailbox's user.
    AgentRunContext run{AgentCommandLine(QStringLiteral("FILEALL_MAILBOXID=%1").arg(o.mailbox))};
    zUser_Load(static_cast<qint32>(o.user));
    TempDB();
    timer.restart();
    Mailbox_Open(o.mailbox);
    const qint64 openNs = timer.nsecsElapsed();
    timer.restart();
    emFileIt_All(o.mailbox);
    const qint64 fileNs = timer.nsecsElapsed();
    const double seconds = double(fileNs) / 1e9;

    const Result<QVariant> filed =
        emailDb.value().queryValue(QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 2 AND MailboxID = ?"),
                                   {o.mailbox});
    const qint64 filedCount = filed ? filed.value().toLongLong() : -1;
    const std::vector<UiCall> errors = ui.callsOf(UiCallKind::Error);
    std::printf("Mailbox_Open: %.3f s\n", double(openNs) / 1e9);
    std::printf("emFileIt_All: %lld of %d filed in %.2f s, %.1f e-mails/s, peak %.1f MB, %d error boxes\n",
                static_cast<long long>(filedCount), count, seconds, seconds > 0 ? double(filedCount) / seconds : 0.0,
                peakMegabytes(), static_cast<int>(errors.size()));
    if (!errors.empty())
        std::printf("first error: %s\n", qPrintable(errors.front().text));
    std::fflush(stdout);

    Mailbox_Close();
    closeAgentDataFiles();
    uninstallAgentServices();
    setAppPathOverride(QString());
    return filedCount == count ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ZymAgent"));
    const QStringList args = QCoreApplication::arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 1000;
    if (count <= 0)
        return fail(QStringLiteral("count"), QStringLiteral("not a positive number: ") + args.at(1));

    std::optional<QTemporaryDir> temporary;
    QString root;
    if (args.size() > 2) {
        root = args.at(2);
    } else {
        temporary.emplace();
        if (!temporary->isValid())
            return fail(QStringLiteral("temporary folder"), temporary->errorString());
        root = temporary->path();
    }
    zym::ScriptedUiServices ui;
    zym::UiServices *previous = zym::UiServices::setCurrent(&ui);
    const int result = runBench(root, count, ui);
    zym::UiServices::setCurrent(previous);
    return result;
}
