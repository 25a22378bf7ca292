// The on-line update end to end: the real launcher, the real installer and a real FTP server on 127.0.0.1.
#include "tests/startup/LauncherTestSupport.h"
#include "tests/support/ftp/FtpTestServer.h"

#include "platform/ini/IniFile.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <filesystem>

namespace zym {
namespace {

using test::FtpTestServer;
using test::LauncherFixture;

// An office PC without a share: its launcher updates the agent through the installer, which
// fetches the maker's signed release from the FTP folder into the launcher's server folder.
class OnLineRoadTest : public LauncherFixture {
protected:
    void SetUp() override
    {
        LauncherFixture::SetUp();
        QString error;
        ASSERT_TRUE(m_ftp.start(&error)) << error.toStdString();
        ASSERT_TRUE(QDir().mkpath(releaseFolder()));
        m_echo = root() + QStringLiteral("echo.txt");

        // The launcher: the agent runs from the server folder, which the installer keeps.
        const QString launcherCopied = test::copyProgram(test::startupProgram(), launcherFolder() + QStringLiteral("startup"));
        ASSERT_TRUE(launcherCopied.isEmpty()) << launcherCopied.toStdString();
        setStartUp(QStringLiteral("Paths"), QStringLiteral("ServerSystemPath"), serverFolder());
        setStartUp(QStringLiteral("Paths"), QStringLiteral("LocalPath"), serverFolder());
        setStartUp(QStringLiteral("Params"), QStringLiteral("Codefile"), QStringLiteral("ZymAgent"));
        setStartUp(QStringLiteral("Params"), QStringLiteral("fUseAccessExeYN"), QStringLiteral("NO"));
        setStartUp(QStringLiteral("Params"), QStringLiteral("Tempfile"), QStringLiteral("ZymTemp.db"));

        // The installer beside it, set up for the FTP folder, with the maker's public key.
        ASSERT_TRUE(QDir().mkpath(installFolder()));
        const QString installerCopied = test::copyProgram(QStringLiteral(ZYM_INSTALLER_PROGRAM), installFolder() + QStringLiteral("installer"));
        ASSERT_TRUE(installerCopied.isEmpty()) << installerCopied.toStdString();
        const QString publicKey = signingTool({QStringLiteral("keygen"), root() + QStringLiteral("maker.key")}).trimmed();
        ASSERT_FALSE(publicKey.isEmpty());
        const QString ini = installFolder() + QStringLiteral("Installer.ini");
        const std::pair<const char *, QString> settings[] = {
            {"FTPSite", m_ftp.host() + QLatin1Char(':') + QString::number(m_ftp.port())},
            {"FTPUserName", m_ftp.options().user},
            {"FTPPassword", m_ftp.options().password},
            {"InstallPath", serverFolder()},
            {"SourcePath", QStringLiteral("release/")},
            {"ReleasePublicKey", publicKey},
        };
        for (const auto &[key, value] : settings)
            ASSERT_TRUE(IniFile(ini).write(QStringLiteral("Params"), QLatin1String(key), value).ok());
        const QStringList release{QStringLiteral("ZymAgent"), QStringLiteral("ZymTemp.db"), QStringLiteral("VersionNo.txt")};
        for (int n = 0; n < release.size(); ++n)
            ASSERT_TRUE(IniFile(ini).write(QStringLiteral("FileList"), QStringLiteral("File%1").arg(n + 1), release.at(n)).ok());

        // Version 2.0 is installed: a program only its owner and group may run.
        test::writeVersionedApp(serverFolder() + QStringLiteral("ZymAgent"), QStringLiteral("2.0.0.0"));
        std::filesystem::permissions(QFile::encodeName(serverFolder() + QStringLiteral("ZymAgent")).toStdString(),
                                     std::filesystem::perms(0750), std::filesystem::perm_options::replace);
        test::writeText(serverFolder() + QStringLiteral("ZymTemp.db"), "work 2.0");
        test::writeText(serverFolder() + QStringLiteral("VersionNo.txt"), "2.0\n");
    }

    QString installFolder() const { return serverFolder() + QStringLiteral("Install/"); }
    QString releaseFolder() const { return m_ftp.home().filePath(QStringLiteral("release")) + QLatin1Char('/'); }

    // The maker's tool; its standard output.
    QString signingTool(const QStringList &arguments) const
    {
        return test::runSigningTool(QStringLiteral(ZYM_RELEASE_SIGN_PROGRAM), releaseFolder(), arguments);
    }

    // Publishes a release as the maker does: the files, their checksum list, and its signature.
    void publish(const QString &version)
    {
        test::writeVersionedApp(releaseFolder() + QStringLiteral("ZymAgent"), version + QStringLiteral(".0.0"));
        test::writeText(releaseFolder() + QStringLiteral("ZymTemp.db"), "work " + version.toUtf8());
        test::writeText(releaseFolder() + QStringLiteral("VersionNo.txt"), version.toUtf8() + "\n");
        QByteArray sums;
        for (const char *name : {"ZymAgent", "ZymTemp.db", "VersionNo.txt"}) {
            QFile file(releaseFolder() + QLatin1String(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            sums += QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex() + "  " + name + "\n";
        }
        test::writeText(releaseFolder() + QStringLiteral("SHA256SUMS"), sums);
        signingTool({QStringLiteral("sign"), root() + QStringLiteral("maker.key")});
    }

    // The launcher as the scheduled task starts it: no display, and waited for.
    QProcessEnvironment launcherEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("ZYM_TEST_ECHO_FILE"), m_echo);
        environment.insert(QStringLiteral("HOME"), root() + QStringLiteral("home"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root() + QStringLiteral("home/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root() + QStringLiteral("home/cache"));
        return environment;
    }
    int runLauncher()
    {
        QFile::remove(m_echo);
        QProcess launcher;
        launcher.setProcessEnvironment(launcherEnvironment());
        launcher.start(launcherFolder() + QStringLiteral("startup"), {QStringLiteral("AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=1")});
        if (!launcher.waitForFinished(180000))
            return -1;
        return launcher.exitStatus() == QProcess::NormalExit ? launcher.exitCode() : -2;
    }
    QString log() const { return QString::fromUtf8(test::readAll(launcherFolder() + QStringLiteral("Log/StartUp.txt"))); }
    unsigned modeOf(const QString &path) const
    {
        return static_cast<unsigned>(std::filesystem::status(QFile::encodeName(path).toStdString()).permissions() &
                                     std::filesystem::perms::all);
    }

    FtpTestServer m_ftp;
    QString m_echo;
};

TEST_F(OnLineRoadTest, ANewerReleaseIsInstalledAndTheNewProgramStarts)
{
    publish(QStringLiteral("2.1"));
    ASSERT_EQ(runLauncher(), 0) << log().toStdString();

    const auto started = test::awaitAppRecord(m_echo);
    ASSERT_TRUE(started.has_value()) << log().toStdString() << m_ftp.log().toStdString();
    EXPECT_EQ(started->version, QStringLiteral("2.1.0.0"));
    EXPECT_EQ(started->arguments.mid(1), QStringList{QStringLiteral("AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=1")});
    EXPECT_EQ(started->windowStyle, QStringLiteral("hidden"));
    // The new program took the mode of the one it replaced, which the launcher had moved aside.
    EXPECT_EQ(modeOf(serverFolder() + QStringLiteral("ZymAgent")), 0750u);
    EXPECT_TRUE(test::readAll(serverFolder() + QStringLiteral("ZymAgent_BAK")).contains("ZYM-VERSION:2.0.0.0"));
    EXPECT_EQ(test::readAll(serverFolder() + QStringLiteral("VersionNo.txt")), QByteArray("2.1\n"));
    EXPECT_EQ(test::readAll(serverFolder() + QStringLiteral("ZymTemp.db")), QByteArray("work 2.1"));
    EXPECT_EQ(startUpValue(QStringLiteral("CopyDown"), QStringLiteral("OnLineYN")), QStringLiteral("YES"));

    // Later starts find the versions equal and start the same program again.
    ASSERT_EQ(runLauncher(), 0) << log().toStdString();
    const auto again = test::awaitAppRecord(m_echo);
    ASSERT_TRUE(again.has_value()) << log().toStdString();
    EXPECT_EQ(again->version, QStringLiteral("2.1.0.0"));
}

TEST_F(OnLineRoadTest, AReleaseWhoseListIsNotSignedByTheMakerInstallsNothing)
{
    publish(QStringLiteral("2.1"));
    // Someone with the server's password but not the maker's key changes the release.
    test::writeVersionedApp(releaseFolder() + QStringLiteral("ZymAgent"), QStringLiteral("6.6.6.6"));
    QFile list(releaseFolder() + QStringLiteral("SHA256SUMS"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const char *name : {"ZymAgent", "ZymTemp.db", "VersionNo.txt"}) {
        QFile file(releaseFolder() + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        list.write(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex() + "  " + name + "\n");
    }
    list.close();

    ASSERT_EQ(runLauncher(), 0) << log().toStdString();
    const auto started = test::awaitAppRecord(m_echo);
    ASSERT_TRUE(started.has_value()) << log().toStdString();
    EXPECT_EQ(started->version, QStringLiteral("2.0.0.0"));
    EXPECT_EQ(modeOf(serverFolder() + QStringLiteral("ZymAgent")), 0750u);
    EXPECT_EQ(test::readAll(serverFolder() + QStringLiteral("VersionNo.txt")), QByteArray("2.0\n"));
    // Not even the version file of such a release is taken, so no download is started.
    EXPECT_FALSE(QFile::exists(serverFolder() + QStringLiteral("VersionNo_FTP.txt")));
    EXPECT_FALSE(QFile::exists(serverFolder() + QStringLiteral("ZymAgent_BAK")));
}

TEST_F(OnLineRoadTest, AReleaseWhoseFileDoesNotMatchItsListIsNotInstalledAndTheLauncherSaysWhy)
{
    publish(QStringLiteral("2.1"));
    // The list is the maker's, but a file of the release was changed after it was signed.
    test::writeText(releaseFolder() + QStringLiteral("ZymTemp.db"), "work 2.1, changed");

    ASSERT_EQ(runLauncher(), 0) << log().toStdString();
    const auto started = test::awaitAppRecord(m_echo);
    ASSERT_TRUE(started.has_value()) << log().toStdString();
    EXPECT_EQ(started->version, QStringLiteral("2.0.0.0"));
    EXPECT_EQ(test::readAll(serverFolder() + QStringLiteral("ZymTemp.db")), QByteArray("work 2.0"));
    // The warning that the update did not arrive carries the installer's reason.
    const QString said = log();
    EXPECT_TRUE(said.contains(QStringLiteral("The update did not arrive"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("ZymTemp.db does not match its checksum"))) << said.toStdString();
}

TEST_F(OnLineRoadTest, AProgramLeftAsideByALauncherKilledDuringAnUpdateIsPutBackOnTheNextStart)
{
    publish(QStringLiteral("2.1"));
    // A release the installer refuses, so that only the launcher could put the program back.
    test::writeText(releaseFolder() + QStringLiteral("ZymTemp.db"), "work 2.1, changed");
    const QString program = serverFolder() + QStringLiteral("ZymAgent");
    const QString aside = serverFolder() + QStringLiteral("ZymAgent_BAK");

    // The launcher is killed (the PC switched off) while the installer works, the program aside.
    QProcess killed;
    killed.setProcessEnvironment(launcherEnvironment());
    killed.start(launcherFolder() + QStringLiteral("startup"), {QStringLiteral("AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=1")});
    ASSERT_TRUE(killed.waitForStarted(10000));
    QDeadlineTimer deadline(60000);
    while (!QFile::exists(aside) && !deadline.hasExpired() && killed.state() == QProcess::Running)
        QThread::msleep(5);
    ASSERT_TRUE(QFile::exists(aside)) << log().toStdString();
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(10000));
    ASSERT_FALSE(QFile::exists(program));
    // The installer started by that launcher ends on its own once it has refused the release.
    QThread::sleep(3);

    // The next start finds the program again and starts it, after the same refused update.
    ASSERT_EQ(runLauncher(), 0) << log().toStdString();
    const auto started = test::awaitAppRecord(m_echo);
    ASSERT_TRUE(started.has_value()) << log().toStdString();
    EXPECT_EQ(started->version, QStringLiteral("2.0.0.0"));
    EXPECT_EQ(modeOf(program), 0750u);
}

} // namespace
} // namespace zym
