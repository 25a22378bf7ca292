// Tests of the installer program itself, started as the launcher starts it: AUTO, and no display at all.
#include "installer/ChecksumList.h"
#include "tests/installer/InstallerTestKit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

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

    ProgramRun run(const QStringList &arguments)
    {
        // No display of any kind: a program that made a QApplication would fail here.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        // The secrets key goes into the test's own folders, not the user's.
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        QProcess process;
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
    const auto before = folderSnapshot(kit.installFolder());

    const ProgramRun result = run({QStringLiteral("AUTO_DOWNLOAD"), QStringLiteral("DEBUG")});
    EXPECT_EQ(result.exitCode, 0) << str(result.errorOutput);
    EXPECT_TRUE(result.errorOutput.contains(QStringLiteral("DEBUG MODE!"))) << str(result.errorOutput);
    EXPECT_TRUE(result.errorOutput.contains(QStringLiteral("Connection Failed: 530"))) << str(result.errorOutput);
    EXPECT_FALSE(result.errorOutput.contains(kit.server().options().password));
    EXPECT_EQ(folderSnapshot(kit.installFolder()), before);

    const ProgramRun nothing = run({QStringLiteral("AUTO")});
    EXPECT_EQ(nothing.exitCode, 0);
    EXPECT_TRUE(nothing.errorOutput.contains(QStringLiteral("Nothing to do!!"))) << str(nothing.errorOutput);
}

} // namespace
