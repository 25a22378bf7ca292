// Tests of the on-line update: the launcher and a stand-in installer meeting through files.
#include "tests/startup/LauncherTestSupport.h"

#include "platform/process/RecordingDesktopOpener.h"
#include "startup/OnLineUpdate.h"

#include <QDir>
#include <QFile>

namespace zym {
namespace {

using test::LauncherFixture;

class OnLineUpdateTest : public LauncherFixture {
protected:
    void SetUp() override
    {
        LauncherFixture::SetUp();
        setStartUp(QStringLiteral("Paths"), QStringLiteral("ServerSystemPath"), serverFolder());
        setStartUp(QStringLiteral("Params"), QStringLiteral("Codefile"), QStringLiteral("Sales.db"));
        QDir().mkpath(serverFolder() + QStringLiteral("Install"));
        ASSERT_TRUE(QFile::copy(test::fakeInstallerProgram(), installer()));
        test::writeText(serverFolder() + QStringLiteral("Sales.db"), "old code");
        test::writeText(releaseFolder() + QStringLiteral("Sales.db"), "new code");
        test::writeText(releaseFolder() + QStringLiteral("WendTemp.db"), "work");
    }
    QString installer() const { return serverFolder() + QStringLiteral("Install/installer"); }
    QString releaseFolder() const { return root() + QStringLiteral("release/"); }
    void script(const QByteArray &lines)
    {
        test::writeText(serverFolder() + QStringLiteral("Install/fake-installer.ini"),
                        lines + "release=" + releaseFolder().toUtf8() + "\n");
    }
    void installed(const QByteArray &version) { test::writeText(serverFolder() + QStringLiteral("VersionNo.txt"), version); }
    QStringList calls() const
    {
        return QString::fromUtf8(test::readAll(serverFolder() + QStringLiteral("Install/calls.txt")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QByteArray code() const { return test::readAll(serverFolder() + QStringLiteral("Sales.db")); }
};

TEST_F(OnLineUpdateTest, NewerReleaseIsDownloadedWithoutAQuestion)
{
    installed("1.05\n");
    script("version=1.2\n");
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("PromptForOnLineUpdateYN"), QStringLiteral("YES"));
    OnLineUpdate(context()).OnLine_UpdateCheck();
    EXPECT_EQ(calls(), (QStringList{QStringLiteral("AUTO_GETVERSIONFILE"), QStringLiteral("AUTO_DOWNLOAD")}));
    EXPECT_EQ(code(), QByteArray("new code"));
    EXPECT_EQ(test::readAll(serverFolder() + QStringLiteral("Sales_BAK.db")), QByteArray("old code"));
    EXPECT_TRUE(m_ui.callsOf(UiCallKind::Confirm).empty());
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_EQ(m_waiter.plainWaits, QList<int>{OnLineUpdate::kSettleSeconds});
}

TEST_F(OnLineUpdateTest, SmallUpdateAsksAndNoLeavesEverything)
{
    installed("1.05\n");
    script("version=1.055\n");
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("PromptForOnLineUpdateYN"), QStringLiteral("YES"));
    OnLineUpdate(context()).OnLine_UpdateCheck();
    const auto questions = m_ui.callsOf(UiCallKind::Confirm);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions.front().text, QStringLiteral("An Update is available. Update your system"));
    EXPECT_EQ(calls(), QStringList{QStringLiteral("AUTO_GETVERSIONFILE")});
    EXPECT_EQ(code(), QByteArray("old code"));
    EXPECT_FALSE(QFile::exists(serverFolder() + QStringLiteral("Sales_BAK.db")));
}

TEST_F(OnLineUpdateTest, SmallUpdateWithYesDownloads)
{
    installed("1.05\n");
    script("version=1.055\n");
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("PromptForOnLineUpdateYN"), QStringLiteral("YES"));
    m_ui.queueConfirm(true);
    OnLineUpdate(context()).OnLine_UpdateCheck();
    EXPECT_EQ(code(), QByteArray("new code"));
}

TEST_F(OnLineUpdateTest, VersionsAreComparedAsDecimals)
{
    struct Case {
        QByteArray installed; // empty: no VersionNo.txt
        QByteArray ftp;
        bool downloads;
    };
    const QList<Case> cases{
        {"1.2\n", "1.10", false},
        {"1.05\n", "1.06", true},
        {"2.0\n", "2.0", false},
        {QByteArray(), "0.5", true},
    };
    for (const Case &c : cases) {
        QFile::remove(serverFolder() + QStringLiteral("VersionNo.txt"));
        QFile::remove(serverFolder() + QStringLiteral("Install/calls.txt"));
        test::writeText(serverFolder() + QStringLiteral("Sales.db"), "old code");
        if (!c.installed.isEmpty())
            installed(c.installed);
        script("version=" + c.ftp + "\n");
        OnLineUpdate(context()).OnLine_UpdateCheck();
        EXPECT_EQ(code() == "new code", c.downloads) << c.installed.constData() << " vs " << c.ftp.constData();
        EXPECT_EQ(calls().size(), c.downloads ? 2 : 1);
    }
}

TEST_F(OnLineUpdateTest, VersionTextsAreReadAsWrittenAndOneWithoutANumberStopsTheCheckByName)
{
    struct Case {
        QByteArray installed; // empty: no VersionNo.txt
        QByteArray ftp;
        bool downloads;
        const char *named; // the file a refusal names; nullptr: no box
    };
    const QByteArray utf16Le("\xFF\xFE" "2\0.\0" "4\0\r\0\n\0", 12);
    const QList<Case> cases{
        {"Version 2.4\n", "v2.5", true, nullptr},
        {"v2.4\n", "Version 2.3", false, nullptr},
        {"\n2.4\r\n", " 2.5 ", true, nullptr},
        {utf16Le, "2.41", true, nullptr},
        {utf16Le, "2.4", false, nullptr},
        {"1.0\n", "", false, "VersionNo_FTP.txt"},
        {"1.0\n", "release two", false, "VersionNo_FTP.txt"},
        {"current\n", "9.0", false, "VersionNo.txt"},
        {"\n\n", "9.0", false, "VersionNo.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromLatin1(c.installed.toHex(' ') + " / " + c.ftp).toStdString());
        QFile::remove(serverFolder() + QStringLiteral("VersionNo.txt"));
        QFile::remove(serverFolder() + QStringLiteral("Install/calls.txt"));
        test::writeText(serverFolder() + QStringLiteral("Sales.db"), "old code");
        m_ui.reset();
        if (!c.installed.isEmpty())
            installed(c.installed);
        script("version=" + c.ftp + "\n");
        OnLineUpdate(context()).OnLine_UpdateCheck();
        EXPECT_EQ(code() == "new code", c.downloads);
        EXPECT_EQ(calls().size(), c.downloads ? 2 : 1);
        const QStringList boxes = boxTexts();
        if (!c.named) {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
            continue;
        }
        ASSERT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
        EXPECT_TRUE(boxes.front().contains(serverFolder() + QLatin1String(c.named))) << boxes.front().toStdString();
        EXPECT_TRUE(boxes.front().contains(QStringLiteral("gives no version number"))) << boxes.front().toStdString();
    }
}

TEST_F(OnLineUpdateTest, HeldReleaseEndsTheWaitWithoutUpdate)
{
    installed("1.0\n");
    script("hold=1\nversion=9.0\n");
    // A hold flag from an earlier fetch says nothing about this one: the installer replaces it.
    test::writeText(serverFolder() + QStringLiteral("HoldReleaseYN.txt"), "");
    OnLineUpdate update(context());
    EXPECT_EQ(update.Installer_GetVersionFile(), QString());
    EXPECT_EQ(calls(), QStringList{QStringLiteral("AUTO_GETVERSIONFILE")});
    EXPECT_TRUE(QFile::exists(serverFolder() + QStringLiteral("HoldReleaseYN.txt")));
    update.OnLine_UpdateCheck();
    EXPECT_EQ(code(), QByteArray("old code"));
    EXPECT_TRUE(boxTexts().isEmpty());
}

// On a PC whose server folder is the office's share the hold flag is the administrator's release
// hold: only an installer that ran touches it.
TEST_F(OnLineUpdateTest, TheLauncherNeverRemovesTheHoldFlagItself)
{
    const QString hold = serverFolder() + QStringLiteral("HoldReleaseYN.txt");
    test::writeText(hold, "held by the administrator");
    script("exit=1\n");
    QFile::remove(installer());
    EXPECT_EQ(OnLineUpdate(context()).Installer_GetVersionFile(), QString());
    EXPECT_EQ(test::readAll(hold), QByteArray("held by the administrator"));

    // An installer that runs but never gets to the hold flag leaves it too.
    ASSERT_TRUE(QFile::copy(test::fakeInstallerProgram(), installer()));
    script("stay=1\n");
    test::writeText(serverFolder() + QStringLiteral("Install/release-me"), "");
    EXPECT_EQ(OnLineUpdate(context()).Installer_GetVersionFile(), QString());
    EXPECT_EQ(test::readAll(hold), QByteArray("held by the administrator"));
}

TEST_F(OnLineUpdateTest, OldVersionFileIsDeletedBeforeTheFetch)
{
    test::writeText(serverFolder() + QStringLiteral("VersionNo_FTP.txt"), "5.0\n");
    script("exit=1\n");
    EXPECT_EQ(OnLineUpdate(context()).Installer_GetVersionFile(), QString());
    EXPECT_FALSE(QFile::exists(serverFolder() + QStringLiteral("VersionNo_FTP.txt")));
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(OnLineUpdateTest, DebugModeDownloadsWithDebugWord)
{
    installed("1.0\n");
    script("version=2.0\n");
    context().messages().setDebugMode(true);
    OnLineUpdate(context()).OnLine_UpdateCheck();
    EXPECT_EQ(calls(), (QStringList{QStringLiteral("AUTO_GETVERSIONFILE"), QStringLiteral("AUTO_DOWNLOAD_DEBUG")}));
}

TEST_F(OnLineUpdateTest, DownloadThatBringsNoCodeFilePutsTheOldOneBack)
{
    QDir(releaseFolder()).removeRecursively();
    QDir().mkpath(releaseFolder());
    script("");
    test::writeText(serverFolder() + QStringLiteral("Sales_BAK.db"), "older backup");
    OnLineUpdate(context()).Installer_Download();
    EXPECT_EQ(code(), QByteArray("old code"));
    EXPECT_FALSE(QFile::exists(serverFolder() + QStringLiteral("Sales_BAK.db")));
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().front().startsWith(QStringLiteral("The update did not arrive")));
}

TEST_F(OnLineUpdateTest, WaitsAreBoundedWhileTheInstallerHangs)
{
    script("stay=1\n");
    m_waiter.mode = test::TestWaiter::Mode::Instant;
    OnLineUpdate update(context());
    EXPECT_EQ(update.Installer_GetVersionFile(), QString());
    EXPECT_EQ(m_waiter.conditionalWaits, QList<int>{OnLineUpdate::kVersionFileWaitSeconds});
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().front().contains(QStringLiteral("VersionNo_FTP.txt")));

    m_waiter.conditionalWaits.clear();
    update.Installer_Download();
    QList<int> expected;
    for (int i = 0; i < OnLineUpdate::kCodeFileTries; ++i)
        expected << OnLineUpdate::kCodeFileTrySeconds;
    for (int i = 0; i < OnLineUpdate::kWorkFileTries; ++i)
        expected << OnLineUpdate::kWorkFileTrySeconds;
    EXPECT_EQ(m_waiter.conditionalWaits, expected);
    EXPECT_EQ(code(), QByteArray("old code"));
    test::writeText(serverFolder() + QStringLiteral("Install/release-me"), "");
}

TEST_F(OnLineUpdateTest, MissingInstallerIsReportedWithoutWaiting)
{
    QFile::remove(installer());
    installed("1.0\n");
    test::writeText(serverFolder() + QStringLiteral("VersionNo_FTP.txt"), "2.0\n");
    OnLineUpdate update(context());
    EXPECT_EQ(update.Installer_GetVersionFile(), QString());
    EXPECT_TRUE(m_waiter.conditionalWaits.isEmpty());
    EXPECT_EQ(boxTexts().size(), 1);
    update.Installer_Download();
    EXPECT_TRUE(m_waiter.conditionalWaits.isEmpty());
    EXPECT_EQ(code(), QByteArray("old code"));
}

TEST_F(OnLineUpdateTest, OnLineMeansALocalDiskWithTheInstallerThere)
{
    EXPECT_TRUE(OnLineUpdate(context()).IsOnLine());
    // A local folder kept up to date by other means: there is nothing to update it on-line with.
    QFile::remove(installer());
    EXPECT_FALSE(OnLineUpdate(context()).IsOnLine());
    for (const char *network : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "CIFS"})
        EXPECT_TRUE(OnLineUpdate::isNetworkFileSystem(network)) << network;
    for (const char *local : {"ext4", "xfs", "btrfs", "tmpfs", "overlay", "zfs"})
        EXPECT_FALSE(OnLineUpdate::isNetworkFileSystem(local)) << local;
}

TEST_F(OnLineUpdateTest, BackupNames)
{
    EXPECT_EQ(OnLineUpdate::backupName(QStringLiteral("/apps/Sales.db")), QStringLiteral("/apps/Sales_BAK.db"));
    EXPECT_EQ(OnLineUpdate::backupName(QStringLiteral("/apps.v2/Sales.old.db")), QStringLiteral("/apps.v2/Sales_BAK.old.db"));
    EXPECT_EQ(OnLineUpdate::backupName(QStringLiteral("/apps/ZymAgent")), QStringLiteral("/apps/ZymAgent_BAK"));
}

TEST_F(OnLineUpdateTest, RuntimePageIsOpenedAndItsAddressKept)
{
    RecordingDesktopOpener opener;
    DesktopOpener *previous = DesktopOpener::setCurrent(&opener);
    OnLineUpdate(context()).Open_AccessRTURL();
    DesktopOpener::setCurrent(previous);
    EXPECT_EQ(opener.opened(), QStringList{QString::fromLatin1(StartUpSettings::kDefaultAccessRTURL)});
    EXPECT_EQ(startUpValue(QStringLiteral("Params"), QStringLiteral("AccessRTURL")),
              QString::fromLatin1(StartUpSettings::kDefaultAccessRTURL));
}

} // namespace
} // namespace zym
