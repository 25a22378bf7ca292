// Tests of the installer program itself, started as the launcher starts it: AUTO, and no display at all.
#include "installer/ChecksumList.h"
#include "tests/installer/InstallerTestKit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include "platform/ini/IniFile.h"
#include "platform/secrets/SecretStore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QThread>

#include <csignal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using zym::test::folderSnapshot;
using zym::test::InstallerTestKit;
using zym::test::str;
using zym::test::TempFolder;

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString errorOutput;
};

class InstallerProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(kit.start(&error)) << str(error);
        // The program reads "Installer.ini" beside itself, so it runs from a folder of the test's.
        program = kit.local().filePath(QStringLiteral("installer"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_INSTALLER_PROGRAM), program));
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    }

    // The install folder without the office key that the program makes there when it seals the
    // password.
    QMap<QString, QByteArray> installFolder() const
    {
        QMap<QString, QByteArray> files = folderSnapshot(kit.installFolder());
        files.remove(QStringLiteral("office.key"));
        return files;
    }

    QProcessEnvironment environmentOf(const QString &account) const
    {
        // No display of any kind: a program that made a QApplication would fail here.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        // The secrets key goes into the test's own folders, not the user's; each account has its own.
        environment.insert(QStringLiteral("HOME"), home.filePath(account));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(account + QStringLiteral("/config")));
        return environment;
    }

    ProgramRun run(const QStringList &arguments, const QString &account = QStringLiteral("user"),
                   qint64 fileSizeLimit = 0)
    {
        const QProcessEnvironment environment = environmentOf(account);
        QProcess process;
        if (fileSizeLimit > 0) {
            // No file may grow past the limit, as on a disk that is full; the write fails instead
            // of the signal ending the program.
            process.setChildProcessModifier([fileSizeLimit] {
                const struct rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ::signal(SIGXFSZ, SIG_IGN);
            });
        }
        process.setProcessEnvironment(environment);
        process.setProgram(program);
        process.setArguments(arguments);
        process.setStandardInputFile(QProcess::nullDevice());
        process.start();
        ProgramRun result;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            result.errorOutput = QStringLiteral("did not end");
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.errorOutput = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

    InstallerTestKit kit;
    TempFolder home;
    QString program;
};

TEST_F(InstallerProgramTest, AutoFetchesTheVersionFileWithoutADisplay)
{
    kit.writeIni();
    QFile::copy(kit.iniPath(), kit.local().filePath(QStringLiteral("Installer.ini")));
    kit.publish(QStringLiteral("VersionNo.txt"), "4.2\r\n");
    kit.publishChecksums({QStringLiteral("VersionNo.txt")});

    const ProgramRun result = run({QStringLiteral("AUTO_GETVERSIONFILE")});
    EXPECT_EQ(result.exitCode, 0) << str(result.errorOutput);
    EXPECT_EQ(kit.installed(QStringLiteral("VersionNo_FTP.txt")), QByteArray("4.2\r\n")) << str(result.errorOutput);
    EXPECT_TRUE(result.errorOutput.isEmpty()) << str(result.errorOutput);
}

TEST_F(InstallerProgramTest, AutoReportsOnTheErrorOutputAndNeverThePassword)
{
    kit.writeIni({QStringLiteral("App.bin")});
    kit.setIni(QStringLiteral("Params"), QStringLiteral("FTPUserName"), QStringLiteral("stranger"));
    const auto before = installFolder();

    // A refused log-on installs nothing, and the launcher must be able to tell.
    const ProgramRun result = run({QStringLiteral("AUTO_DOWNLOAD"), QStringLiteral("DEBUG")});
    EXPECT_EQ(result.exitCode, 1) << str(result.errorOutput);
    EXPECT_TRUE(result.errorOutput.contains(QStringLiteral("DEBUG MODE!"))) << str(result.errorOutput);
    EXPECT_TRUE(result.errorOutput.contains(QStringLiteral("Connection Failed: 530"))) << str(result.errorOutput);
    EXPECT_FALSE(result.errorOutput.contains(kit.server().options().password));
    EXPECT_EQ(installFolder(), before);

    const ProgramRun nothing = run({QStringLiteral("AUTO")});
    EXPECT_EQ(nothing.exitCode, 0);
    EXPECT_TRUE(nothing.errorOutput.contains(QStringLiteral("Nothing to do!!"))) << str(nothing.errorOutput);
}

TEST_F(InstallerProgramTest, AFullInstallFolderInstallsNothingAndEndsWithAFailure)
{
    kit.writeIni({QStringLiteral("App.bin")});
    QFile::copy(kit.iniPath(), kit.local().filePath(QStringLiteral("Installer.ini")));
    kit.publish(QStringLiteral("App.bin"), zym::test::binaryContent(800, 0x21));  // about 200 KB
    kit.publishChecksums({QStringLiteral("App.bin")});
    kit.install(QStringLiteral("App.bin"), "old program");

    const ProgramRun full = run({QStringLiteral("AUTO_DOWNLOAD")}, QStringLiteral("user"), 64 * 1024);
    EXPECT_EQ(full.exitCode, 1) << str(full.errorOutput);
    EXPECT_TRUE(full.errorOutput.contains(QStringLiteral("Nothing was installed: release/App.bin could not be fetched")))
        << str(full.errorOutput);
    EXPECT_EQ(kit.installed(QStringLiteral("App.bin")), QByteArray("old program"));

    const ProgramRun room = run({QStringLiteral("AUTO_DOWNLOAD")});
    EXPECT_EQ(room.exitCode, 0) << str(room.errorOutput);
    EXPECT_EQ(kit.installed(QStringLiteral("App.bin")), zym::test::binaryContent(800, 0x21));
}

// A validly signed release older than the installed one goes back over it only on a person's Yes:
// unattended, it is refused and said so, and the install folder stays as it was.
TEST_F(InstallerProgramTest, AnOlderReleaseIsRefusedUnattended)
{
    kit.writeIni({QStringLiteral("App.bin"), QStringLiteral("VersionNo.txt")});
    QFile::copy(kit.iniPath(), kit.local().filePath(QStringLiteral("Installer.ini")));
    kit.publish(QStringLiteral("App.bin"), "program 2.1");
    kit.publish(QStringLiteral("VersionNo.txt"), "2.1\r\n");
    kit.publishChecksums({QStringLiteral("App.bin"), QStringLiteral("VersionNo.txt")});
    kit.install(QStringLiteral("App.bin"), "program 2.4");
    kit.install(QStringLiteral("VersionNo.txt"), "2.4\r\n");
    const auto before = installFolder();

    const ProgramRun older = run({QStringLiteral("AUTO_DOWNLOAD")});
    EXPECT_EQ(older.exitCode, 1) << str(older.errorOutput);
    EXPECT_TRUE(older.errorOutput.contains(QStringLiteral("version 2.1, is older than the installed version 2.4")))
        << str(older.errorOutput);
    EXPECT_EQ(installFolder(), before);

    // A newer one is installed as ever.
    kit.publish(QStringLiteral("App.bin"), "program 2.5");
    kit.publish(QStringLiteral("VersionNo.txt"), "2.5\r\n");
    kit.publishChecksums({QStringLiteral("App.bin"), QStringLiteral("VersionNo.txt")});
    const ProgramRun newer = run({QStringLiteral("AUTO_DOWNLOAD")});
    EXPECT_EQ(newer.exitCode, 0) << str(newer.errorOutput);
    EXPECT_EQ(kit.installed(QStringLiteral("App.bin")), QByteArray("program 2.5"));
}

QByteArray utf16(const QString &text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// The installed and the offered version file are read as their makers write them, whichever side
// holds which form; one that still gives no version number is named, and the release is neither
// taken as newer nor as older: nothing is installed and the exit status says so.
TEST_F(InstallerProgramTest, VersionTextsOnBothSidesAreReadOrTheReleaseIsRefused)
{
    enum Outcome { Installed, Older, Unreadable };
    const QString installedFile = kit.installFolder() + QStringLiteral("VersionNo.txt");
    const QString offeredFile = QStringLiteral("release/VersionNo.txt on the server");
    const struct {
        const char *name;
        QByteArray installed;  // null: no version file installed
        QByteArray offered;
        Outcome outcome;
        QString named;  // the file an unreadable case names
    } cases[] = {
        {"installed Version, older offered", "Version 2.4\r\n", "2.1\r\n", Older, {}},
        {"installed v, older offered", "v2.4", "2.1", Older, {}},
        {"installed after a blank line, older offered", "\r\n2.4\r\n", "2.1", Older, {}},
        {"installed UTF-16, older offered", utf16(QStringLiteral("2.4\r\n"), QStringConverter::Utf16LE), "2.1", Older, {}},
        {"offered after a blank line, older", "2.4\n", "\n2.1\n", Older, {}},
        {"offered v, newer", "2.4\n", "v2.5\n", Installed, {}},
        {"offered Version, newer", "2.4\n", "Version 2.5", Installed, {}},
        {"offered UTF-16 BE, newer", "2.4\n", utf16(QStringLiteral("2.5"), QStringConverter::Utf16BE), Installed, {}},
        {"offered with UTF-8 mark, newer", "\xEF\xBB\xBFv2.4", "\xEF\xBB\xBF" "2.10\r\n", Installed, {}},
        {"installed a word", "next\n", "2.5\n", Unreadable, installedFile},
        {"installed empty", "", "2.5\n", Unreadable, installedFile},
        {"offered a word", "2.4\n", "two point five\n", Unreadable, offeredFile},
        {"offered blank lines only", "2.4\n", "\r\n\r\n", Unreadable, offeredFile},
        {"first install, offered a word", QByteArray(), "next\n", Unreadable, offeredFile},
        {"first install, offered v", QByteArray(), "v2.5\n", Installed, {}},
    };
    kit.writeIni({QStringLiteral("App.bin"), QStringLiteral("VersionNo.txt")});
    QFile::copy(kit.iniPath(), kit.local().filePath(QStringLiteral("Installer.ini")));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kit.install(QStringLiteral("App.bin"), "program installed");
        QFile::remove(installedFile);
        if (!c.installed.isNull())
            kit.install(QStringLiteral("VersionNo.txt"), c.installed);
        const QByteArray offeredProgram = QByteArray("program offered: ") + c.name;
        kit.publish(QStringLiteral("App.bin"), offeredProgram);
        kit.publish(QStringLiteral("VersionNo.txt"), c.offered);
        kit.publishChecksums({QStringLiteral("App.bin"), QStringLiteral("VersionNo.txt")});
        const auto before = installFolder();

        const ProgramRun result = run({QStringLiteral("AUTO_DOWNLOAD")});
        if (c.outcome == Installed) {
            EXPECT_EQ(result.exitCode, 0) << str(result.errorOutput);
            EXPECT_EQ(kit.installed(QStringLiteral("App.bin")), offeredProgram);
            EXPECT_EQ(kit.installed(QStringLiteral("VersionNo.txt")), c.offered);
            continue;
        }
        EXPECT_EQ(result.exitCode, 1) << str(result.errorOutput);
        EXPECT_EQ(installFolder(), before) << str(result.errorOutput);
        EXPECT_TRUE(result.errorOutput.contains(QStringLiteral("Nothing was installed: "))) << str(result.errorOutput);
        if (c.outcome == Older) {
            EXPECT_TRUE(result.errorOutput.contains(QStringLiteral("is older than the installed version 2.4")))
                << str(result.errorOutput);
        } else {
            EXPECT_TRUE(result.errorOutput.contains(QStringLiteral("the version file ") + c.named))
                << str(result.errorOutput);
            EXPECT_FALSE(result.errorOutput.contains(QStringLiteral("older"))) << str(result.errorOutput);
        }
    }
}

// An installer killed while it fetches (the PC switched off, the launcher's user ending it) leaves its
// staging folder with what it had fetched; the next download takes it away, and leaves alone the one
// an installer still running works in.
TEST_F(InstallerProgramTest, AStagingFolderLeftByAKilledInstallerGoesWithTheNextDownload)
{
    kit.writeIni({QStringLiteral("App.bin")});
    kit.publish(QStringLiteral("App.bin"), "new program");
    kit.publishChecksums({QStringLiteral("App.bin")});
    kit.install(QStringLiteral("App.bin"), "old program");
    const QString ini = kit.local().filePath(QStringLiteral("Installer.ini"));
    QFile::copy(kit.iniPath(), ini);
    const QString site = zym::IniFile(ini).read(QStringLiteral("Params"), QStringLiteral("FTPSite"));

    // A server that takes the connection and never answers holds the installer inside its fetch.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr *>(&address), length), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr *>(&address), &length), 0);
    ASSERT_TRUE(zym::IniFile(ini).write(QStringLiteral("Params"), QStringLiteral("FTPSite"),
                                        QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port)))
                    .ok());

    const auto stagingFolders = [&] {
        return QDir(kit.installFolder())
            .entryList({QStringLiteral(".installer-staging-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    // Started, the installer is held once its staging folder is there; that folder's name.
    const auto startHeld = [&](QProcess &process) {
        process.setProcessEnvironment(environmentOf(QStringLiteral("user")));
        process.setStandardInputFile(QProcess::nullDevice());
        const QStringList before = stagingFolders();
        process.start(program, {QStringLiteral("AUTO_DOWNLOAD")});
        QString made;
        QDeadlineTimer deadline(180000);
        while (made.isEmpty() && !deadline.hasExpired() && process.waitForStarted(60000) &&
               process.state() == QProcess::Running) {
            for (const QString &name : stagingFolders()) {
                if (!before.contains(name))
                    made = name;
            }
            QThread::msleep(10);
        }
        QThread::msleep(300);
        return made;
    };
    QProcess killed;
    const QString left = startHeld(killed);
    ASSERT_FALSE(left.isEmpty());
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(10000));
    ASSERT_EQ(stagingFolders(), QStringList{left});
    QProcess running;
    const QString working = startHeld(running);
    ASSERT_FALSE(working.isEmpty());
    ASSERT_EQ(running.state(), QProcess::Running);

    ASSERT_TRUE(zym::IniFile(ini).write(QStringLiteral("Params"), QStringLiteral("FTPSite"), site).ok());
    const ProgramRun next = run({QStringLiteral("AUTO_DOWNLOAD")});
    EXPECT_EQ(next.exitCode, 0) << str(next.errorOutput);
    EXPECT_EQ(kit.installed(QStringLiteral("App.bin")), QByteArray("new program"));
    EXPECT_EQ(stagingFolders(), QStringList{working});
    EXPECT_EQ(running.state(), QProcess::Running);
    running.kill();
    running.waitForFinished(10000);
    ::close(silent);
}

// An installer killed at any rename of an update leaves either the old version number, so that the
// next start takes the update again, or every file of the release in place; the version file is
// listed first here, as an office may list it.
TEST_F(InstallerProgramTest, AnInstallKilledPartWayNeverShowsTheNewVersionOverOldFiles)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is needed to kill the installer at a chosen rename";
    const QStringList names{QStringLiteral("VersionNo.txt"), QStringLiteral("App.bin"), QStringLiteral("Data.bin")};
    kit.writeIni(names);
    // Each file's bytes of the old and the new release; the version file holds a version number.
    const auto content = [](const QString &name, bool newer) {
        if (name == QLatin1String("VersionNo.txt"))
            return QByteArray(newer ? "2.5\n" : "2.4\n");
        return (newer ? "new " : "old ") + name.toUtf8();
    };
    for (const QString &name : names)
        kit.publish(name, content(name, true));
    kit.publishChecksums(names);

    int partWay = 0;
    bool ended = false;
    for (int rename = 1; rename <= 10 && !ended; ++rename) {
        SCOPED_TRACE(rename);
        // Each run starts from the same folder: backups and staging folders of the runs before it
        // would change how many renames come before the release's own.
        QDir install(kit.installFolder());
        for (const QFileInfo &entry : install.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (names.contains(entry.fileName()) || entry.fileName() == QLatin1String("office.key"))
                continue;
            if (entry.isDir())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
        for (const QString &name : names)
            kit.install(name, content(name, false));
        QProcess process;
        process.setProcessEnvironment(environmentOf(QStringLiteral("user")));
        process.setStandardInputFile(QProcess::nullDevice());
        const QString calls = QStringLiteral("rename,renameat,renameat2");
        QStringList arguments{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                              QStringLiteral("-e"), QStringLiteral("trace=") + calls, QStringLiteral("-e"),
                              QStringLiteral("inject=%1:signal=KILL:when=%2").arg(calls).arg(rename)};
        arguments << program << QStringLiteral("AUTO_DOWNLOAD");
        process.start(strace, arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        ended = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        int replaced = 0;
        for (const QString &name : names)
            replaced += kit.installed(name) == content(name, true) ? 1 : 0;
        if (kit.installed(QStringLiteral("VersionNo.txt")) == content(QStringLiteral("VersionNo.txt"), true)) {
            EXPECT_EQ(replaced, names.size()) << "the new version number over old files";
        }
        if (replaced > 0 && replaced < names.size())
            ++partWay;
    }
    EXPECT_TRUE(ended) << "the installer never came to its end";
    EXPECT_GT(partWay, 0) << "no kill fell between two files of the release";
}

// 2.4 installed, 2.5 over it, then 2.5 again: the copy of 2.4 is still there, and nothing else was
// added or replaced.
TEST_F(InstallerProgramTest, TheSameReleaseInstalledTwiceKeepsTheBackupOfTheOneBefore)
{
    kit.writeIni({QStringLiteral("App.bin"), QStringLiteral("VersionNo.txt")});
    QFile::copy(kit.iniPath(), kit.local().filePath(QStringLiteral("Installer.ini")));
    kit.install(QStringLiteral("App.bin"), "program 2.4");
    kit.install(QStringLiteral("VersionNo.txt"), "2.4\r\n");
    kit.publish(QStringLiteral("App.bin"), "program 2.5");
    kit.publish(QStringLiteral("VersionNo.txt"), "2.5\r\n");
    kit.publishChecksums({QStringLiteral("App.bin"), QStringLiteral("VersionNo.txt")});

    const ProgramRun first = run({QStringLiteral("AUTO_DOWNLOAD")});
    ASSERT_EQ(first.exitCode, 0) << str(first.errorOutput);
    const auto once = installFolder();
    const auto backupsOf = [&once](const QString &base) {
        QList<QByteArray> held;
        for (auto entry = once.begin(); entry != once.end(); ++entry) {
            if (entry.key().startsWith(base + QLatin1Char('_')))
                held << entry.value();
        }
        return held;
    };
    ASSERT_EQ(backupsOf(QStringLiteral("App")), QList<QByteArray>{"program 2.4"});
    ASSERT_EQ(backupsOf(QStringLiteral("VersionNo")), QList<QByteArray>{"2.4\r\n"});

    const ProgramRun again = run({QStringLiteral("AUTO_DOWNLOAD")});
    EXPECT_EQ(again.exitCode, 0) << str(again.errorOutput);
    EXPECT_EQ(installFolder(), once);
}

// The launcher of each account, and root through pkexec, run the same installer with the same
// "Installer.ini": a password one of them sealed must serve the others.
TEST_F(InstallerProgramTest, APasswordSealedByOneAccountServesTheNext)
{
    kit.writeIni({QStringLiteral("App.bin")});
    kit.publish(QStringLiteral("VersionNo.txt"), "2.1\n");
    kit.publish(QStringLiteral("App.bin"), "new program");
    kit.publishChecksums({QStringLiteral("VersionNo.txt"), QStringLiteral("App.bin")});

    const ProgramRun first = run({QStringLiteral("AUTO_GETVERSIONFILE")}, QStringLiteral("root"));
    ASSERT_EQ(first.exitCode, 0) << str(first.errorOutput);
    const QString stored = zym::IniFile(kit.iniPath()).read(QStringLiteral("Params"), QStringLiteral("FTPPassword"));
    ASSERT_TRUE(zym::SecretStore::isEncrypted(stored));
    const QString officeKey = kit.installFolder() + QStringLiteral("office.key");
    EXPECT_EQ(QFileInfo(officeKey).permissions() & (QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFileDevice::Permissions());

    const ProgramRun second = run({QStringLiteral("AUTO_DOWNLOAD")}, QStringLiteral("alex"));
    EXPECT_EQ(second.exitCode, 0) << str(second.errorOutput);
    EXPECT_EQ(kit.installed(QStringLiteral("App.bin")), QByteArray("new program"));
}

TEST_F(InstallerProgramTest, APasswordNoKeyHereOpensIsReportedWithTheKeysAndNothingIsTried)
{
    kit.writeIni({QStringLiteral("App.bin")});
    kit.publish(QStringLiteral("App.bin"), "new program");
    kit.publishChecksums({QStringLiteral("App.bin")});
    // Sealed under the own key of an account that is not this one.
    const QString elsewhere = home.filePath(QStringLiteral("root/config/zym/secret.key"));
    kit.setIni(QStringLiteral("Params"), QStringLiteral("FTPPassword"),
               zym::SecretStore(elsewhere).encrypt(kit.server().options().password).value());

    const ProgramRun result = run({QStringLiteral("AUTO_DOWNLOAD")}, QStringLiteral("alex"));
    EXPECT_EQ(result.exitCode, 1) << str(result.errorOutput);
    EXPECT_TRUE(result.errorOutput.contains(QStringLiteral("Nothing was installed: The FTP password in ")))
        << str(result.errorOutput);
    EXPECT_TRUE(result.errorOutput.contains(kit.installFolder() + QStringLiteral("office.key"))) << str(result.errorOutput);
    EXPECT_TRUE(result.errorOutput.contains(home.filePath(QStringLiteral("alex/config/zym/secret.key"))))
        << str(result.errorOutput);
    EXPECT_FALSE(result.errorOutput.contains(QStringLiteral("Connection Failed"))) << str(result.errorOutput);
    EXPECT_FALSE(QFile::exists(kit.installFolder() + QStringLiteral("App.bin")));
}

} // namespace
