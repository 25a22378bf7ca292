// Large-message benchmark: the agent program's peak memory importing one large message, from the Maildir store and over IMAP.
//
//     bench_imap_memory [megabytes]
//
// For each way of reaching the mailbox (the personal-folder log-on on its Maildir, and the Exchange
// log-on to Dovecot from Debian's dovecot-imapd serving the same Maildir on 127.0.0.1) it makes the
// demo office in a temporary folder, lets a first run import the demo's own mail, delivers one
// message of about the given size (79 MB unless given: a short text and an attachment of random bytes)
// into the Inbox, and runs the agent program's import ("AUTO_IMPORT_ImportNeeded_MAILBOXID=1").
// It prints that run's own peak resident memory (from wait4) and its wall time. The server's
// processes are not the agent's children and are not counted. A child starts with its parent's
// peak, so each run is started by a small copy of this program that does nothing else.
#include "bench/BenchServer.h"
#include "demo/OfficeBuilder.h"
#include "platform/process/LoginName.h"
#include "tests/support/imap/DovecotTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace zym;

struct Outcome {
    bool ran = false;
    int exitCode = -1;
    long peakKilobytes = 0;
    double seconds = 0;
};

const char *const kMeasure = "--measure";

// Starts the program with those arguments and environment and waits for it: its exit status and its
// own peak (from wait4), the status -1 when it did not end by itself.
std::pair<int, long> spawnAndWait(char *const argv[], char *const envp[])
{
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, envp) != 0)
        return {-1, 0};
    int status = 0;
    rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return {-1, 0};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

// The agent in its folder, started by a small copy of this program, which prints "<exit> <peak KB>".
Outcome runMeasured(const QString &program, const QString &folder, const QStringList &arguments,
                    const QProcessEnvironment &environment)
{
    std::vector<QByteArray> argStore{QFile::encodeName(QCoreApplication::applicationFilePath()), kMeasure,
                                     QFile::encodeName(folder), QFile::encodeName(program)};
    for (const QString &argument : arguments)
        argStore.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envStore;
    for (const QString &entry : environment.toStringList())
        envStore.push_back(entry.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    Outcome outcome;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return outcome;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    QByteArray report;
    char buffer[256];
    for (ssize_t n; spawned == 0 && (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid)
        return outcome;
    outcome.seconds = double(timer.nsecsElapsed()) / 1e9;
    const QList<QByteArray> fields = report.trimmed().split('\n').last().split(' ');
    outcome.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0 && fields.size() == 2;
    outcome.exitCode = outcome.ran ? fields.at(0).toInt() : -1;
    outcome.peakKilobytes = outcome.ran ? fields.at(1).toLong() : 0;
    return outcome;
}

// Writes a message of about that many megabytes into the Maildir folder, a line at a time (a
// child starts with its parent's peak, so this process stays small): a short text and an
// attachment of random bytes. The size of the message, 0 when it could not be written.
qint64 deliverLargeMessage(const QString &folder, int megabytes)
{
    QFile file(folder + QStringLiteral("/cur/%1.M1P%2.bench:2,S").arg(QDateTime::currentSecsSinceEpoch()).arg(::getpid()));
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write("From: Pat Lee <pat@example.com>\nTo: Alex Morgan <alex.morgan@harbourvale.example>\n"
               "Subject: Survey scans\nMessage-ID: <scans-1@example.com>\nDate: " +
               QDateTime::currentDateTimeUtc().toString(Qt::RFC2822Date).toLatin1() +
               "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b1\"\n\n--b1\nContent-Type: text/plain\n\n"
               "The scans are attached.\n--b1\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n"
               "Content-Disposition: attachment; filename=\"scans.bin\"\n\n");
    QRandomGenerator random(79);
    QByteArray raw(57 * 1000, Qt::Uninitialized);
    const qint64 blocks = qint64(megabytes) * 1000 * 1000 / (76 * 1000 + 1000);
    for (qint64 block = 0; block < blocks; ++block) {
        random.fillRange(reinterpret_cast<quint32 *>(raw.data()), raw.size() / 4);
        const QByteArray encoded = raw.toBase64();
        for (qsizetype at = 0; at < encoded.size(); at += 76)
            file.write(encoded.mid(at, 76) + '\n');
    }
    file.write("--b1--\n");
    return file.error() == QFileDevice::NoError ? file.size() : 0;
}

// One office, one way of reaching its mailbox: the measured import of the large message.
bool measure(bool imap, int megabytes, const QString &root)
{
    const Result<QString> login = processLoginName();
    if (!login || !demo::buildDemoOffice(root, login.value(), QDateTime::currentDateTime()).ok()) {
        std::fprintf(stderr, "cannot make the demo office\n");
        return false;
    }
    const demo::OfficeLayout layout = demo::OfficeLayout::under(root);
    const QString inbox = bench::mailboxInbox(layout.mailFolder);
    const QString agent = layout.agentFolder + QStringLiteral("ZymAgent");
    QFile::copy(QStringLiteral(ZYM_BENCH_AGENT), agent);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));

    std::unique_ptr<test::DovecotTestServer> server;
    if (imap) {
        server = bench::serveMailbox(root, layout, inbox);
        if (!server)
            return false;
    }
    const QStringList line{QStringLiteral("AUTO_IMPORT_ImportNeeded_MAILBOXID=1")};
    const Outcome first = runMeasured(agent, layout.agentFolder, line, environment);
    if (!first.ran || first.exitCode != 0) {
        std::fprintf(stderr, "the first run failed (exit %d)\n", first.exitCode);
        return false;
    }
    const qint64 size = deliverLargeMessage(inbox, megabytes);
    if (size == 0) {
        std::fprintf(stderr, "cannot deliver into the demo mailbox\n");
        return false;
    }
    if (server)
        server->handOver();
    const Outcome large = runMeasured(agent, layout.agentFolder, line, environment);
    const char *name = imap ? "import over IMAP" : "import from the Maildir store";
    std::printf("%-30s first run (demo mail): peak %6.1f MB   run with one message of %.1f MB: exit %d, %6.2f s, peak %6.1f MB\n",
                name, double(first.peakKilobytes) / 1024.0, double(size) / 1e6, large.exitCode, large.seconds,
                double(large.peakKilobytes) / 1024.0);
    std::fflush(stdout);
    return large.ran && large.exitCode == 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The measurer: into the folder, start the program, report; its own agent's output goes to the
    // standard error output, the report alone to the standard output.
    if (argc >= 4 && std::strcmp(argv[1], kMeasure) == 0) {
        if (::chdir(argv[2]) != 0)
            return 1;
        const int report = ::dup(STDOUT_FILENO);
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        const auto [exitCode, peak] = spawnAndWait(argv + 3, environ);
        const QByteArray line = QByteArray::number(exitCode) + ' ' + QByteArray::number(qint64(peak)) + '\n';
        return ::write(report, line.constData(), line.size()) == line.size() ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    const int megabytes = app.arguments().size() > 1 ? app.arguments().at(1).toInt() : 79;
    if (megabytes <= 0) {
        std::fprintf(stderr, "usage: bench_imap_memory [megabytes]\n");
        return 2;
    }
    QTemporaryDir temporary;
    bool ok = measure(false, megabytes, temporary.path() + QStringLiteral("/maildir"));
    ok = measure(true, megabytes, temporary.path() + QStringLiteral("/imap")) && ok;
    return ok ? 0 : 1;
}
