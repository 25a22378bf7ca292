// Start benchmark: what the launcher's check of the local program costs at a start with nothing to
// copy, on a local folder that keeps links and on one that keeps none, beside a start with the
// copy-down off.
//
//     bench_startcheck [--runs K] [--size MB] [--startup PATH]
//
// Lays out a launcher, a server folder and a local folder in a temporary folder. The application
// is the agent as built, grown after its end to MB megabytes (57 unless given: its size as
// shipped), the same on the server and locally, so that the version check finds it up to date and
// checks it in place. Each start is the launcher as cron starts it ("AUTO_..."), waited for, and
// it waits for the agent, which finds no office beside it and ends at once. Seven ways, K starts
// each (15 unless given), taking turns, and the median and the range of each:
//
//   off                 the copy-down off;
//   on                  the copy-down on, the local program up to date;
//   on, copy placed     the same, from a second server folder into a second local folder whose
//                       program the launcher placed itself at a start before (and noted where it
//                       came from), as at an office;
//   on, share changed   the same, the server's program changed (its times set) just before the
//                       start: a start that copies nothing does not wait for a file of the share
//                       to stand unchanged (the launcher's settle age, 5 s as shipped);
//   on, placed, changed the same, from and into a third pair of folders, the server's program
//                       changed (its times set) just before the start: the launcher copies it
//                       again, watching it first for the settle age, so this start copies;
//   off, no links       the copy-down off, the local folder on a file system that keeps no links;
//   on, no links        the copy-down on, the local program up to date, the same folder.
//
// --startup measures the launcher at PATH (another build of it) instead of the one built beside.
//
// A folder without links is simulated by the file-system fault library of the launcher's tests,
// preloaded into the launcher: link(), linkat(), symlink() and symlinkat() to a new name in the
// local folder fail with EPERM, as on FAT.
#include "platform/ini/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace zym;

struct Way {
    const char *name;
    bool copyDown;
    bool noLinks;
    bool shareChanged;
    QString serverFolder;
    QString localFolder;
    std::vector<double> times;
};

bool writeSetting(const QString &file, const char *section, const char *key, const QString &value)
{
    return IniFile(file).write(QLatin1String(section), QLatin1String(key), value).ok();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    int runs = 15;
    qint64 megabytes = 57;
    QString startupProgram = QStringLiteral(ZYM_BENCH_STARTUP);
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments.at(i) == QLatin1String("--runs"))
            runs = std::max(1, arguments.at(i + 1).toInt());
        else if (arguments.at(i) == QLatin1String("--size"))
            megabytes = std::max<qint64>(1, arguments.at(i + 1).toLongLong());
        else if (arguments.at(i) == QLatin1String("--startup"))
            startupProgram = arguments.at(i + 1);
    }

    QTemporaryDir root;
    const QString launcher = root.filePath(QStringLiteral("launcher/"));
    const QString server = root.filePath(QStringLiteral("server/"));
    const QString local = root.filePath(QStringLiteral("local/"));
    const QString placed = root.filePath(QStringLiteral("placed/"));
    const QString placedServer = root.filePath(QStringLiteral("server-placed/"));
    const QString changed = root.filePath(QStringLiteral("changed/"));
    const QString changedServer = root.filePath(QStringLiteral("server-changed/"));
    for (const QString &folder : {launcher, server, local, placed, placedServer, changed, changedServer})
        QDir().mkpath(folder);
    QFile::copy(startupProgram, launcher + QStringLiteral("startup"));
    QFile::setPermissions(launcher + QStringLiteral("startup"), QFile::permissions(startupProgram));

    QFile agent(QStringLiteral(ZYM_BENCH_AGENT));
    if (!agent.open(QIODevice::ReadOnly))
        return 1;
    QByteArray program = agent.readAll();
    program += QByteArray(std::max<qint64>(0, megabytes * 1024 * 1024 - program.size()), '\0');
    for (const QString &path : {server + QStringLiteral("ZymAgent"), local + QStringLiteral("ZymAgent"),
                                placedServer + QStringLiteral("ZymAgent"), changedServer + QStringLiteral("ZymAgent")}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(program) != program.size())
            return 1;
        file.close();
        file.setPermissions(QFile::permissions(QStringLiteral(ZYM_BENCH_AGENT)));
    }

    const QString startUp = launcher + QStringLiteral("StartUp.Ini");
    const bool written = writeSetting(startUp, "Paths", "ServerSystemPath", server) &&
                         writeSetting(startUp, "Paths", "LocalPath", local) &&
                         writeSetting(startUp, "Params", "Codefile", QStringLiteral("ZymAgent")) &&
                         writeSetting(startUp, "Params", "fUseAccessExeYN", QStringLiteral("NO")) &&
                         writeSetting(startUp, "CopyDown", "OnLineYN", QStringLiteral("NO")) &&
                         writeSetting(startUp, "CopyDown", "CopyDownMethod", QStringLiteral("2")) &&
                         writeSetting(startUp, "CopyDown", "IsUpToDateMethod", QStringLiteral("2")) &&
                         writeSetting(startUp, "CopyDown", "DisplayCopyDownMsgYN", QStringLiteral("NO")) &&
                         writeSetting(launcher + QStringLiteral("CopyDown.Ini"), "FileList", "File1", QStringLiteral("ZymAgent"));
    if (!written)
        return 1;

    std::vector<Way> ways{{"off", false, false, false, server, local, {}},
                          {"on", true, false, false, server, local, {}},
                          {"on, copy placed", true, false, false, placedServer, placed, {}},
                          {"on, share changed", true, false, true, server, local, {}},
                          {"on, placed, changed", true, false, true, changedServer, changed, {}},
                          {"off, no links", false, true, false, server, local, {}},
                          {"on, no links", true, true, false, server, local, {}}};
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        base.remove(QLatin1String(name));
    base.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    // The programs of the folders for copies placed are placed by the launcher, from share files
    // taken as settled; then the settle age is the office's own again.
    for (const auto &[from, into] : {std::pair{placedServer, placed}, std::pair{changedServer, changed}}) {
        QProcess start;
        start.setProcessEnvironment(base);
        if (!writeSetting(startUp, "Paths", "ServerSystemPath", from) || !writeSetting(startUp, "Paths", "LocalPath", into) ||
            !writeSetting(startUp, "Copydown", "ActivateCopyDown", QStringLiteral("YES")) ||
            !writeSetting(startUp, "CopyDown", "SettleSecs", QStringLiteral("0")))
            return 1;
        start.start(launcher + QStringLiteral("startup"), {QStringLiteral("AUTO_BENCH")});
        start.waitForFinished(600000);
        if (!QFile::exists(into + QStringLiteral("ZymAgent")) || !writeSetting(startUp, "CopyDown", "SettleSecs", QString())) {
            std::fprintf(stderr, "the launcher did not place the program: %s\n", start.readAllStandardError().constData());
            return 1;
        }
    }
    // One start of each way first, unmeasured: the files are read into the page cache.
    for (int run = -1; run < runs; ++run) {
        for (Way &way : ways) {
            if (!writeSetting(startUp, "Copydown", "ActivateCopyDown", way.copyDown ? QStringLiteral("YES") : QStringLiteral("NO")) ||
                !writeSetting(startUp, "Paths", "ServerSystemPath", way.serverFolder) ||
                !writeSetting(startUp, "Paths", "LocalPath", way.localFolder))
                return 1;
            QProcessEnvironment environment = base;
            if (way.noLinks) {
                environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZYM_BENCH_FSFAULTS));
                environment.insert(QStringLiteral("ZYM_TEST_NO_HARD_LINKS_IN"), local);
            }
            const QByteArray serverProgram = QFile::encodeName(way.serverFolder + QStringLiteral("ZymAgent"));
            if (way.shareChanged && ::utimensat(AT_FDCWD, serverProgram.constData(), nullptr, 0) != 0)
                return 1;
            QProcess start;
            start.setProcessEnvironment(environment);
            QElapsedTimer timer;
            timer.start();
            start.start(launcher + QStringLiteral("startup"), {QStringLiteral("AUTO_BENCH")});
            start.waitForFinished(600000);
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            if (start.exitStatus() != QProcess::NormalExit) {
                std::fprintf(stderr, "%s: the start failed: %s\n", way.name, start.readAllStandardError().constData());
                return 1;
            }
            if (run >= 0)
                way.times.push_back(ms);
        }
    }

    const auto median = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    std::printf("A start with nothing to copy, a program of %lld MB, %d starts each (median; range), ms\n",
                static_cast<long long>(megabytes), runs);
    for (const Way &way : ways) {
        const auto [low, high] = std::minmax_element(way.times.begin(), way.times.end());
        std::printf("  %-20s %8.1f  (%.1f-%.1f)\n", way.name, median(way.times), *low, *high);
    }
    std::printf("  on / off:                     %.2f\n", median(ways[1].times) / median(ways[0].times));
    std::printf("  on, copy placed / on:         %.2f\n", median(ways[2].times) / median(ways[1].times));
    std::printf("  on, share changed / on:       %.2f\n", median(ways[3].times) / median(ways[1].times));
    std::printf("  on, placed, changed / on:     %.2f\n", median(ways[4].times) / median(ways[1].times));
    std::printf("  on, no links / off, no links: %.2f\n", median(ways[6].times) / median(ways[5].times));
    std::printf("  on, no links / off:           %.2f\n", median(ways[6].times) / median(ways[0].times));
    return 0;
}
