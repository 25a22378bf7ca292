// Import benchmark: the agent program importing a generated Maildir of the demo office, with peak memory, beside `mu index` of the same Maildir.
//
//     bench_import [count] [folder] [--imap]
//
// Makes the demo office (in a temporary folder unless one is given), delivers count messages
// (10,000 unless given) into its mailbox's Inbox after a first run has taken the demo's own mail: a mix of short notes, long threads and one
// message in ten with a PDF attachment of 20 to 400 KB. Then runs the agent program
// ("AUTO_IMPORT_ImportNeeded_MAILBOXID=1") and prints messages per second and the agent's peak
// resident memory; then, when `mu` (maildir-utils) is on PATH, times `mu init` + `mu index` of
// the same Maildir in a home folder of its own and prints both results side by side.
//
// With --imap the mailbox is reached through the Exchange log-on mode instead: Dovecot (from
// Debian's dovecot-imapd) serves the same Maildir on 127.0.0.1 with the configuration the README
// gives, and the agent imports over IMAP. The peak memory is the agent's; the server's processes
// are not its children and are not counted.
#include "bench/BenchMail.h"
#include "bench/BenchServer.h"
#include "demo/MailMessage.h"
#include "demo/MaildirWriter.h"
#include "demo/OfficeBuilder.h"
#include "platform/db/Database.h"
#include "platform/process/LoginName.h"
#include "tests/support/imap/DovecotTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <sys/resource.h>

namespace {

using namespace zym;

long childPeakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

void report(const char *step, qsizetype messages, qint64 nanoseconds, bool withPeak)
{
    const double seconds = double(nanoseconds) / 1e9;
    std::printf("%-36s %7lld msgs %9.3f s %10.0f msgs/s", step, static_cast<long long>(messages), seconds,
                seconds > 0 ? double(messages) / seconds : 0.0);
    if (withPeak)
        std::printf("   peak (largest child so far) %7.1f MB", double(childPeakKilobytes()) / 1024.0);
    std::printf("\n");
    std::fflush(stdout);
}

bool fill(const QString &inbox, int count)
{
    const QDateTime start = QDateTime::currentDateTime().addDays(-10);
    const qint64 span = 9LL * 24 * 3600;
    for (int i = 0; i < count; ++i) {
        const QDateTime when = start.addSecs(span * i / count);
        const demo::MailMessage message = bench::generatedMessage(i, when, 20);
        if (!demo::MaildirWriter::deliver(inbox, message.toBytes(), i % 3 == 0, when).ok())
            return false;
    }
    return true;
}

// The peak the kernel keeps for waited-for children is the largest child's, so in this process
// it would still hold the agent's runs. `mu` is therefore run by a copy of this program started
// for that alone, whose children are only `mu init` and `mu index`; it prints one line:
// "<nanoseconds> <peak kilobytes>".
const char *const kMeasureMu = "--measure-mu";

bool runQuietly(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ran = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ran)
        std::fprintf(stderr, "%s %s failed: %s%s\n", qPrintable(program), qPrintable(arguments.value(0)),
                     qPrintable(process.errorString()), process.readAll().constData());
    return ran;
}

int measureMu(const QString &mu, const QString &muHome, const QString &maildir)
{
    QElapsedTimer timer;
    timer.start();
    if (!runQuietly(mu, {QStringLiteral("init"), QStringLiteral("--maildir=") + maildir, QStringLiteral("--muhome=") + muHome})
        || !runQuietly(mu, {QStringLiteral("index"), QStringLiteral("--muhome=") + muHome}))
        return 1;
    const qint64 nanoseconds = timer.nsecsElapsed();
    std::printf("%lld %ld\n", static_cast<long long>(nanoseconds), childPeakKilobytes());
    return 0;
}

// mu indexes every message under the root it is given, the demo's own mail and the hold folder
// included, so its rate is counted over the files it finds there.
qsizetype maildirMessages(const QString &root)
{
    qsizetype messages = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString parent = it.nextFileInfo().dir().dirName();
        if (parent == QLatin1String("cur") || parent == QLatin1String("new"))
            ++messages;
    }
    return messages;
}

struct Figures {
    const char *label = "";
    qsizetype messages = 0;
    qint64 nanoseconds = 0;
    long peakKilobytes = 0;
};

void printSideBySide(const Figures &agent, const Figures &mu)
{
    const auto rate = [](const Figures &f) {
        const double seconds = double(f.nanoseconds) / 1e9;
        return seconds > 0 ? double(f.messages) / seconds : 0.0;
    };
    std::printf("\n%-16s %18s %20s\n", "", agent.label, "mu init + mu index");
    std::printf("%-16s %18lld %20lld\n", "messages", static_cast<long long>(agent.messages), static_cast<long long>(mu.messages));
    std::printf("%-16s %18.3f %20.3f\n", "seconds", double(agent.nanoseconds) / 1e9, double(mu.nanoseconds) / 1e9);
    std::printf("%-16s %18.0f %20.0f\n", "msgs/s", rate(agent), rate(mu));
    std::printf("%-16s %18.1f %20.1f\n", "peak MB", double(agent.peakKilobytes) / 1024.0, double(mu.peakKilobytes) / 1024.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String(kMeasureMu))
        return measureMu(args.at(2), args.at(3), args.at(4));
    const bool imap = args.removeAll(QStringLiteral("--imap")) > 0;
    const int count = args.size() > 1 ? args.at(1).toInt() : 10000;
    QTemporaryDir temporary;
    const QString root = args.value(2).isEmpty() ? temporary.path() + QStringLiteral("/office") : args.at(2);
    const Result<QString> login = processLoginName();
    if (count <= 0 || !login) {
        std::fprintf(stderr, "usage: bench_import [count] [folder] [--imap]\n");
        return 2;
    }
    if (Status built = demo::buildDemoOffice(root, login.value(), QDateTime::currentDateTime()); !built) {
        std::fprintf(stderr, "%s\n", qPrintable(built.errorText()));
        return 1;
    }
    const demo::OfficeLayout layout = demo::OfficeLayout::under(root);
    const QString inbox = bench::mailboxInbox(layout.mailFolder);
    const QString agent = layout.agentFolder + QStringLiteral("ZymAgent");
    QFile::copy(QStringLiteral(ZYM_BENCH_AGENT), agent);
    // The mailbox on a mail server: Dovecot serving its Maildir, the Exchange log-on mode with the
    // mailbox's sealed password; the agent's key file and folder states are in the office.
    std::unique_ptr<test::DovecotTestServer> server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (imap) {
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        server = bench::serveMailbox(root, layout, inbox);
        if (!server)
            return 1;
    }
    const auto runAgent = [&](QProcess &process) {
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(layout.agentFolder);
        process.start(agent, {QStringLiteral("AUTO_IMPORT_ImportNeeded_MAILBOXID=1")});
        return process.waitForFinished(-1) && process.exitCode() == 0;
    };
    // A first run imports the demo's own messages and makes the work database from its template
    // (with the settling pause that follows the copy), so the timed run measures the import alone.
    {
        QProcess warmUp;
        if (!runAgent(warmUp)) {
            std::fprintf(stderr, "the agent failed: %s\n", warmUp.readAll().constData());
            return 1;
        }
    }
    // The generated mail is dated before the demo's newest message, so the mark the first run left
    // would end the walk at once: the mailbox is made one that was never imported.
    {
        Result<Database> email = Database::open(layout.emailFile());
        if (!email || !email.value().execute(QStringLiteral("UPDATE zmtMailbox SET LastImportedMsgEntryID_Inbox = NULL"))) {
            std::fprintf(stderr, "cannot clear the import marks\n");
            return 1;
        }
    }
    QElapsedTimer timer;
    timer.start();
    if (inbox.isEmpty() || !fill(inbox, count)) {
        std::fprintf(stderr, "cannot deliver into the demo mailbox\n");
        return 1;
    }
    if (server)
        server->handOver();
    report("deliver (set-up)", count, timer.nsecsElapsed(), false);

    QProcess process;
    timer.restart();
    if (!runAgent(process)) {
        std::fprintf(stderr, "the agent failed: %s\n", process.readAll().constData());
        return 1;
    }
    const Figures agentFigures {imap ? "import over IMAP" : "ZymAgent import", count, timer.nsecsElapsed(), childPeakKilobytes()};
    report(imap ? "ZymAgent import over IMAP" : "ZymAgent import", count, agentFigures.nanoseconds, true);
    std::printf("  %s", process.readAllStandardOutput().constData());

    const QString mu = QStandardPaths::findExecutable(QStringLiteral("mu"));
    if (mu.isEmpty()) {
        std::printf("mu (maildir-utils) is not on PATH: the comparison with `mu index` was skipped\n");
        return 0;
    }
    const QString muHome = temporary.path() + QStringLiteral("/mu-home");
    const QString store = QFileInfo(inbox).path();
    QProcess measurer;
    measurer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    measurer.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kMeasureMu), mu, muHome, store});
    const bool measured = measurer.waitForFinished(-1) && measurer.exitStatus() == QProcess::NormalExit && measurer.exitCode() == 0;
    const QList<QByteArray> fields = measurer.readAllStandardOutput().simplified().split(' ');
    if (!measured || fields.size() != 2) {
        std::fprintf(stderr, "the `mu index` comparison failed\n");
        return 1;
    }
    const Figures muFigures {"", maildirMessages(store), fields.at(0).toLongLong(), fields.at(1).toLong()};
    const double muSeconds = double(muFigures.nanoseconds) / 1e9;
    std::printf("%-36s %7lld msgs %9.3f s %10.0f msgs/s   peak (mu alone) %7.1f MB\n", "mu init + mu index",
                static_cast<long long>(muFigures.messages), muSeconds,
                muSeconds > 0 ? double(muFigures.messages) / muSeconds : 0.0, double(muFigures.peakKilobytes) / 1024.0);
    printSideBySide(agentFigures, muFigures);
    return 0;
}
