// Tests of the installer's downloads against a real FTP server on 127.0.0.1.
#include "installer/Downloader.h"

#include "installer/InstallerSettings.h"
#include "installer/MessageList.h"
#include "platform/ini/IniFile.h"
#include "platform/secrets/ReleaseSignature.h"
#include "platform/secrets/SecretStore.h"
#include "tests/installer/InstallerTestKit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <filesystem>

using zym::installer::Downloader;
using zym::installer::InstallerSettings;
using zym::installer::MessageList;
using zym::test::binaryContent;
using zym::test::folderSnapshot;
using zym::test::FtpTestServer;
using zym::test::InstallerTestKit;
using zym::test::ScopedScriptedUi;
using zym::test::str;

namespace {

// This time gives the stamp 050324_1407 in backup names: day, month, year, then hour and minute.
// The 33 seconds do not show in it, so two downloads at this clock compete for the same backup
// name.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 33));

// Each test gets a new server, new folders and a new list of boxes, because gtest builds a fixture
// object per test. The downloader is made on demand, so a test prepares the ini and the server
// first and runs commands afterwards.
class DownloaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(kit.start(&error)) << str(error);
    }

    // Built on the first call and returned again on later ones. The file counter, debug mode, size
    // bound and clock therefore carry over between the commands of one test.
    Downloader &downloader()
    {
        if (!m_downloader) {
            // The settings are kept in a member because the downloader is built on a reference to
            // them and they have to live as long as it does.
            m_settings = kit.settings();
            m_downloader = std::make_unique<Downloader>(*m_settings, messages);
            m_downloader->setClock([] { return kNow; });
        }
        return *m_downloader;
    }

    // A release of four files, two of which replace installed ones.
    void publishRelease()
    {
        // Two blank slots stand before Readme.txt, and File30 below is far behind the rest. A
        // reader that stopped at the first blank would miss both files.
        kit.writeIni({QStringLiteral("App.bin"), QStringLiteral("Data.db"), QString(), QString(),
                      QStringLiteral("Readme.txt")});
        kit.setIni(QStringLiteral("FileList"), QStringLiteral("File30"), QStringLiteral("Last.cfg"));
        // Never read: a release lists thirty files at most.
        kit.setIni(QStringLiteral("FileList"), QStringLiteral("File31"), QStringLiteral("NotPublished.txt"));
        // This makes 40 times 256 bytes, 10240 in all. The installed copy below has 3 blocks with
        // another fill value, so the old and new program differ in size and content.
        kit.publish(QStringLiteral("App.bin"), binaryContent(40, 0x5a));
        kit.publish(QStringLiteral("Data.db"), QByteArray("new data\r\n"));
        // CRLF and a bare LF are mixed on purpose for the comparison: a transfer that translated
        // line ends would change these bytes and fail it.
        kit.publish(QStringLiteral("Readme.txt"), QByteArray("line one\r\nline two\n"));
        kit.publish(QStringLiteral("Last.cfg"), QByteArray("[x]\nlast=1\n"));
        // NotPublished.txt is neither on the server nor in this list, so reading File31 would make
        // the whole release fail.
        kit.publishChecksums({QStringLiteral("App.bin"), QStringLiteral("Data.db"), QStringLiteral("Readme.txt"),
                              QStringLiteral("Last.cfg")});
        kit.install(QStringLiteral("App.bin"), binaryContent(3, 0x11));
        kit.install(QStringLiteral("Data.db"), QByteArray("old data"));
        // No slot names this file. It has to come through each install without a change and
        // without a backup.
        kit.install(QStringLiteral("Other.txt"), QByteArray("not part of the release"));
    }

    InstallerTestKit kit;
    ScopedScriptedUi boxes;
    MessageList messages;
    std::unique_ptr<InstallerSettings> m_settings;
    // Members are destroyed in reverse order, so the downloader goes before the settings and the
    // message list it was built on. Keep it declared after them.
    std::unique_ptr<Downloader> m_downloader;
};

TEST_F(DownloaderTest, ReleaseReplacesEveryFileAndKeepsABackupOfEachReplacedOne)
{
    publishRelease();
    EXPECT_TRUE(downloader().Download_Install());

    // App.bin and Data.db were installed before, so they get backups. Readme.txt and Last.cfg are
    // new to the folder and have nothing to back up.
    QMap<QString, QByteArray> expected{
        {QStringLiteral("App.bin"), binaryContent(40, 0x5a)},
        {QStringLiteral("App_050324_1407.bin"), binaryContent(3, 0x11)},
        {QStringLiteral("Data.db"), QByteArray("new data\r\n")},
        {QStringLiteral("Data_050324_1407.db"), QByteArray("old data")},
        {QStringLiteral("Readme.txt"), QByteArray("line one\r\nline two\n")},
        {QStringLiteral("Last.cfg"), QByteArray("[x]\nlast=1\n")},
        {QStringLiteral("Other.txt"), QByteArray("not part of the release")},
    };
    // Byte for byte, and nothing else left behind: no staging folder, no temporary file.
    EXPECT_EQ(folderSnapshot(kit.installFolder()), expected) << str(boxes.everything());
    EXPECT_TRUE(boxes.messages().isEmpty()) << str(boxes.everything());
    // The counter takes in the four files of the release. The checksum list and its signature are
    // fetched as well but are not counted.
    EXPECT_EQ(downloader().fileCounter(), 4);
    EXPECT_FALSE(messages.isOpen());
}

TEST_F(DownloaderTest, MessageListShowsTheDownloaderAndCountsFilesOverTheWholeRun)
{
    publishRelease();
    downloader().Download_NamedFile(QStringLiteral("Readme.txt"), QStringLiteral("Readme.txt"));
    // Left open after a named file, as the program ends right after.
    EXPECT_TRUE(messages.isOpen());
    EXPECT_EQ(messages.header(), QStringLiteral("Velto Downloader"));
    EXPECT_EQ(messages.footer(), QStringLiteral("Downloading... File 1"));
    EXPECT_EQ(messages.lines(), QStringLiteral("\r\nDownloading Readme.txt..."));

    downloader().Download_Install();
    // One named file and four files of the release make five.
    EXPECT_EQ(downloader().fileCounter(), 5);
    downloader().Download_Install();
    // The second install brings four more, 5 + 4 = 9, although none of them differs from what is
    // installed. Files are counted as they are fetched, not as they are replaced.
    EXPECT_EQ(downloader().fileCounter(), 9);
}

TEST_F(DownloaderTest, DebugModeTellsEachStep)
{
    publishRelease();
    // The steps are told in message boxes, which the scripted UI records. Without debug mode a
    // successful install shows none, as the first test demands.
    downloader().setDebugMode(true);
    downloader().Download_Install();
    const QStringList shown = boxes.messages();
    const QString install = kit.installFolder();
    // The file name is added straight to the folder, which works because installFolder() ends with
    // a slash.
    EXPECT_TRUE(shown.contains(QStringLiteral("Original file backed up to ") + install + "App_050324_1407.bin"))
        << str(shown.join('\n'));
    EXPECT_TRUE(shown.contains(QStringLiteral("Original file backed up to ") + install + "Data_050324_1407.db"));
    int gets = 0;
    int renames = 0;
    for (const QString &text : shown) {
        gets += text.startsWith(QStringLiteral("Get Successful! from release/")) ? 1 : 0;
        // The target must lie in the install folder, so this counts the renames that put a new
        // file in its place.
        renames += text.startsWith(QStringLiteral("New file renamed from ")) && text.contains(" to " + install) ? 1 : 0;
    }
    EXPECT_EQ(gets, 6);  // the checksum list, its signature and four files
    // Four renames go with only two backups, since Readme.txt and Last.cfg replace nothing.
    EXPECT_EQ(renames, 4);
}

// A second download within the same minute gives its backup a name of its own: it never writes
// over the first one's (which then goes as the older backup). Files the second release does not
// change keep the backup of the first. A third one takes the first free name again, and the second
// one's numbered backup goes as an older backup like any other: only the backup of the release
// before stays.
TEST_F(DownloaderTest, TwoDownloadsInOneMinuteNeverWriteOverABackup)
{
    publishRelease();
    ASSERT_TRUE(downloader().Download_Install()) << str(boxes.everything());
    kit.publish(QStringLiteral("Data.db"), QByteArray("newer data"));
    // The list has to be made again after each change to a published file, or Data.db would be
    // refused for not matching its checksum.
    kit.publishChecksums({QStringLiteral("App.bin"), QStringLiteral("Data.db"), QStringLiteral("Readme.txt"),
                          QStringLiteral("Last.cfg")});
    ASSERT_TRUE(downloader().Download_Install()) << str(boxes.everything());

    // The first run saves "old data" as Data_050324_1407.db. The second finds that name taken,
    // saves "new data" with the suffix _2 and then removes the older backup. App.bin did not
    // change, so its backup from the first run stays.
    const QMap<QString, QByteArray> expected{
        {QStringLiteral("App.bin"), binaryContent(40, 0x5a)},
        {QStringLiteral("App_050324_1407.bin"), binaryContent(3, 0x11)},
        {QStringLiteral("Data.db"), QByteArray("newer data")},
        {QStringLiteral("Data_050324_1407_2.db"), QByteArray("new data\r\n")},
        {QStringLiteral("Readme.txt"), QByteArray("line one\r\nline two\n")},
        {QStringLiteral("Last.cfg"), QByteArray("[x]\nlast=1\n")},
        {QStringLiteral("Other.txt"), QByteArray("not part of the release")},
    };
    EXPECT_EQ(folderSnapshot(kit.installFolder()), expected) << str(boxes.everything());

    kit.publish(QStringLiteral("Data.db"), QByteArray("newest data"));
    kit.publishChecksums({QStringLiteral("App.bin"), QStringLiteral("Data.db"), QStringLiteral("Readme.txt"),
                          QStringLiteral("Last.cfg")});
    ASSERT_TRUE(downloader().Download_Install()) << str(boxes.everything());
    // The plain name became free when the second run removed its file, so "newer data" goes there
    // and the backup ending in _2 is the one removed. The other entries are the same as after the
    // second run.
    QMap<QString, QByteArray> third = expected;
    third.remove(QStringLiteral("Data_050324_1407_2.db"));
    third.insert(QStringLiteral("Data.db"), QByteArray("newest data"));
    third.insert(QStringLiteral("Data_050324_1407.db"), QByteArray("newer data"));
    EXPECT_EQ(folderSnapshot(kit.installFolder()), third) << str(boxes.everything());
}

// The same release installed again, within the minute or later, changes nothing: no file is
// replaced or backed up, so the backup of the release before it stays.
TEST_F(DownloaderTest, TheSameReleaseInstalledAgainKeepsTheBackupOfTheOneBefore)
{
    // The first clock would produce the same backup name again, the other two the new stamps
    // 050324_1408 and 060324_1407. A needless replacement would therefore show up as an extra,
    // renamed or lost backup.
    for (const QDateTime &again : {kNow, kNow.addSecs(60), kNow.addDays(1)}) {
        SCOPED_TRACE(again.toString(Qt::ISODate).toStdString());
        for (const QFileInfo &entry : QDir(kit.installFolder()).entryInfoList(QDir::Files | QDir::Hidden)) {
            // The files left by the round before are cleared so that its backups cannot satisfy
            // this round's checks. The key file is spared by its name.
            if (entry.fileName() != QLatin1String("office.key"))
                QFile::remove(entry.filePath());
        }
        kit.writeIni({QStringLiteral("App.bin"), QStringLiteral("VersionNo.txt")});
        kit.install(QStringLiteral("App.bin"), QByteArray("program 2.4"));
        kit.install(QStringLiteral("VersionNo.txt"), QByteArray("2.4\n"));
        kit.publish(QStringLiteral("App.bin"), QByteArray("program 2.5"));
        kit.publish(QStringLiteral("VersionNo.txt"), QByteArray("2.5\n"));
        kit.publishChecksums({QStringLiteral("App.bin"), QStringLiteral("VersionNo.txt")});
        ASSERT_TRUE(downloader().Download_Install()) << str(boxes.everything());
        const auto once = folderSnapshot(kit.installFolder());
        // This confirms that the first install did replace version 2.4 and back it up. Without
        // that, an install that did nothing at all would pass the comparison below.
        ASSERT_EQ(once.value(QStringLiteral("App_050324_1407.bin")), QByteArray("program 2.4"));
        ASSERT_EQ(once.value(QStringLiteral("VersionNo_050324_1407.txt")), QByteArray("2.4\n"));
        const QFileInfo program(kit.installFolder() + QStringLiteral("App.bin"));
        // The time of the file is noted because the snapshot compares contents: a rewrite with the
        // same bytes would go unseen there.
        const QDateTime placed = program.lastModified();

        // Only the repeated install runs at the other time. The first one has to run at kNow, as
        // its backups are looked up under 050324_1407.
        downloader().setClock([again] { return again; });
        ASSERT_TRUE(downloader().Download_Install()) << str(boxes.everything());
        EXPECT_EQ(folderSnapshot(kit.installFolder()), once);
        // A new QFileInfo is needed here, since the one above may answer with the time it has
        // cached.
        EXPECT_EQ(QFileInfo(program.filePath()).lastModified(), placed);
        // The downloader lives on into the next round, so its clock is set back for that round's
        // first install.
        downloader().setClock([] { return kNow; });
    }
}

// Downloads on different days each keep the backup of what they replaced: only the newest stays,
// named plainly, and files that only lie beside them are left alone.
TEST_F(DownloaderTest, EachReplacedFileKeepsOnlyItsNewestBackup)
{
    // ZymAgent has no extension, so its backups end in the stamp itself. That form needs its own
    // matching when old backups are looked for.
    kit.writeIni({QStringLiteral("App.bin"), QStringLiteral("Data.db"), QStringLiteral("ZymAgent")});
    kit.publish(QStringLiteral("App.bin"), binaryContent(40, 0x5a));
    kit.publish(QStringLiteral("Data.db"), QByteArray("new data\r\n"));
    kit.publish(QStringLiteral("ZymAgent"), QByteArray("agent 2"));
    kit.publishChecksums({QStringLiteral("App.bin"), QStringLiteral("Data.db"), QStringLiteral("ZymAgent")});
    kit.install(QStringLiteral("App.bin"), binaryContent(3, 0x11));
    kit.install(QStringLiteral("Data.db"), QByteArray("old data"));
    kit.install(QStringLiteral("Other.txt"), QByteArray("not part of the release"));
    kit.install(QStringLiteral("ZymAgent"), QByteArray("agent 1"));
    // Left by earlier downloads, the older one under the name with a closing dot.
    kit.install(QStringLiteral("ZymAgent_010324_0900."), QByteArray("agent 0"));
    kit.install(QStringLiteral("ZymAgent_020324_0900"), QByteArray("agent 0.5"));
    // A plain backup and a numbered one of the same minute. Both have to go once "old data" is
    // saved as Data_050324_1407.db.
    kit.install(QStringLiteral("Data_010324_0900.db"), QByteArray("data 0"));
    kit.install(QStringLiteral("Data_010324_0900_2.db"), QByteArray("data 0.2"));
    // A number of two digits after the stamp marks a backup just as _2 does, so this file has to
    // go too.
    kit.install(QStringLiteral("ZymAgent_020324_0900_12"), QByteArray("agent 0.7"));
    // Not backups of these files.
    kit.install(QStringLiteral("ZymAgent_notes.txt"), QByteArray("notes"));
    // This begins like a backup of Data.db but goes on after the extension, so the whole name has
    // to match and not just its start.
    kit.install(QStringLiteral("Data_010324_0900.db.keep"), QByteArray("kept by hand"));
    // Four digits alone are not a stamp. A backup name has six digits for the day and four for the
    // time, joined by an underscore.
    kit.install(QStringLiteral("App_2024.bin"), QByteArray("other"));

    ASSERT_TRUE(downloader().Download_Install()) << str(boxes.everything());
    // One backup per replaced file is left, the one made in this run. The three look-alikes and
    // Other.txt are still there with their contents.
    QMap<QString, QByteArray> expected{
        {QStringLiteral("App.bin"), binaryContent(40, 0x5a)},
        {QStringLiteral("App_050324_1407.bin"), binaryContent(3, 0x11)},
        {QStringLiteral("App_2024.bin"), QByteArray("other")},
        {QStringLiteral("Data.db"), QByteArray("new data\r\n")},
        {QStringLiteral("Data_050324_1407.db"), QByteArray("old data")},
        {QStringLiteral("Data_010324_0900.db.keep"), QByteArray("kept by hand")},
        {QStringLiteral("ZymAgent"), QByteArray("agent 2")},
        {QStringLiteral("ZymAgent_050324_1407"), QByteArray("agent 1")},
        {QStringLiteral("ZymAgent_notes.txt"), QByteArray("notes")},
        {QStringLiteral("Other.txt"), QByteArray("not part of the release")},
    };
    EXPECT_EQ(folderSnapshot(kit.installFolder()), expected) << str(boxes.everything());
}

// In the installer's window the user is asked before an older release goes over a newer one; No
// leaves everything as it was, Yes installs it.
TEST_F(DownloaderTest, AnOlderReleaseIsInstalledOnlyOnTheUsersYes)
{
    // VersionNo.txt is part of the release here, so the offered 2.1 can be compared with the
    // installed 2.4 before anything is replaced.
    kit.writeIni({QStringLiteral("App.bin"), QStringLiteral("VersionNo.txt")});
    kit.publish(QStringLiteral("App.bin"), QByteArray("program 2.1"));
    kit.publish(QStringLiteral("VersionNo.txt"), QByteArray("2.1\n"));
    kit.publishChecksums({QStringLiteral("App.bin"), QStringLiteral("VersionNo.txt")});
    kit.install(QStringLiteral("App.bin"), QByteArray("program 2.4"));
    kit.install(QStringLiteral("VersionNo.txt"), QByteArray("2.4\n"));
    const auto before = folderSnapshot(kit.installFolder());

    // The answer is queued before the command runs, because the question is asked and answered
    // inside Download_Install().
    boxes.ui().queueConfirm(false);
    // A No makes the command return false, the same as a failed install.
    EXPECT_FALSE(downloader().Download_Install());
    EXPECT_EQ(folderSnapshot(kit.installFolder()), before);
    const auto asked = boxes.ui().callsOf(zym::UiCallKind::Confirm);
    // The count is asserted before front() is used, which must not be called on an empty list.
    ASSERT_EQ(asked.size(), 1u) << str(boxes.everything());
    EXPECT_TRUE(asked.front().text.contains(QStringLiteral("version 2.1, older than the installed version 2.4")))
        << str(asked.front().text);

    boxes.ui().queueConfirm(true);
    EXPECT_TRUE(downloader().Download_Install()) << str(boxes.everything());
    EXPECT_EQ(kit.installed(QStringLiteral("App.bin")), QByteArray("program 2.1"));
    EXPECT_EQ(kit.installed(QStringLiteral("VersionNo.txt")), QByteArray("2.1\n"));
}

// In the window too, a version file as its maker writes it is read, so the question still comes;
// one that gives no version number is named and refused, without a question to wave it through.
TEST_F(DownloaderTest, TheQuestionComesForAnyFormOfAnOlderVersionAndNoneForAnUnreadableOne)
{
    // A leading blank line, the word Version and a plain v are all read past, so "Version 2.4"
    // against "v2.1" still compares 2.4 with 2.1. Blank lines alone and a comma in place of the
    // dot give no version. The last two rows show that an unreadable file on either side stops the
    // install.
    const struct {
        QByteArray installed;
        QByteArray offered;
        bool asked;
        const char *said;  // part of the question, or of the refusal
    } cases[] = {
        {"2.4\n", "\n2.1\n", true, "version 2.1, older than the installed version 2.4"},
        {"Version 2.4\r\n", "v2.1", true, "version 2.1, older than the installed version 2.4"},
        {"2.4\n", "\n\n", false, "release/VersionNo.txt on the server gives no version number: it holds no text"},
        {"2,4\n", "2.1\n", false, "VersionNo.txt gives no version number: \"2,4\" is not a version number"},
    };
    kit.writeIni({QStringLiteral("App.bin"), QStringLiteral("VersionNo.txt")});
    kit.publish(QStringLiteral("App.bin"), QByteArray("program offered"));
    kit.install(QStringLiteral("App.bin"), QByteArray("program installed"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said);
        // The calls of the case before are dropped here, so the count of questions and the first
        // message below belong to this case alone.
        boxes.ui().reset();
        kit.publish(QStringLiteral("VersionNo.txt"), c.offered);
        kit.publishChecksums({QStringLiteral("App.bin"), QStringLiteral("VersionNo.txt")});
        kit.install(QStringLiteral("VersionNo.txt"), c.installed);
        const auto before = folderSnapshot(kit.installFolder());

        // A No is queued for each case, also where no question is expected. Nothing may be
        // installed in any of them, so the snapshot check holds for all four rows.
        boxes.ui().queueConfirm(false);
        EXPECT_FALSE(downloader().Download_Install());
        EXPECT_EQ(folderSnapshot(kit.installFolder()), before);
        const auto asked = boxes.ui().callsOf(zym::UiCallKind::Confirm);
        ASSERT_EQ(asked.size(), c.asked ? 1u : 0u) << str(boxes.everything());
        // value(0) gives an empty string when no box was shown, so the check below fails with a
        // readable message and does not read past the end of the list.
        const QString said = c.asked ? asked.front().text : boxes.messages().value(0);
        EXPECT_TRUE(said.contains(QLatin1String(c.said))) << str(said);
    }
}

// Each way a release can fail; the install folder must stay byte for byte as it was.
struct BrokenRelease {
    // This becomes the last part of the gtest name, so it may hold only letters, digits and
    // underscores and must differ from case to case.
    const char *name;
    // Runs after publishRelease() and before the snapshot. A case may therefore change the install
    // folder itself, and its change counts as part of the state to be kept.
    std::function<void(InstallerTestKit &)> breakIt;
    const char *reason;  // part of the last box
};

// gtest finds this function through the namespace of the struct and uses it to print the
// parameter. Without it a failure would show the raw bytes of the struct.
void PrintTo(const BrokenRelease &release, std::ostream *os)
{
    *os << release.name;
}

class BrokenReleaseTest : public DownloaderTest, public ::testing::WithParamInterface<BrokenRelease> {};

// The good release is published first and then broken in one place, so the reason given can be
// traced to that change. Only the last box is checked for the reason, as boxes about single steps
// can come before it.
TEST_P(BrokenReleaseTest, LeavesTheInstallFolderAsItWas)
{
    publishRelease();
    GetParam().breakIt(kit);
    const auto before = folderSnapshot(kit.installFolder());
    EXPECT_FALSE(downloader().Download_Install());
    EXPECT_EQ(folderSnapshot(kit.installFolder()), before) << str(boxes.everything());
    const QStringList shown = boxes.messages();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().startsWith(QStringLiteral("Nothing was installed: "))) << str(shown.last());
    EXPECT_TRUE(shown.last().contains(QLatin1String(GetParam().reason))) << str(shown.last());
    EXPECT_FALSE(messages.isOpen());
}

// A new case needs a unique name, one change to the good release, and a piece of text from the
// last box that tells its failure from the others. The cases cover the server's files, the list
// and its signature, the installed files, a bad name and the log-on.
INSTANTIATE_TEST_SUITE_P(
    Downloader, BrokenReleaseTest,
    ::testing::Values(
        BrokenRelease{"MissingFileOnServer",
                      [](InstallerTestKit &kit) {
                          // The list still names Readme.txt and is still signed, so the install
                          // gets past both checks and fails at the file itself.
                          QFile::remove(kit.server().home().filePath(QStringLiteral("release/Readme.txt")));
                      },
                      "release/Readme.txt could not be fetched"},
        BrokenRelease{"FileDoesNotMatchItsChecksum",
                      [](InstallerTestKit &kit) { kit.publish(QStringLiteral("Last.cfg"), "[x]\nlast=2\n"); },
                      "Last.cfg does not match its checksum"},
        BrokenRelease{"NoChecksumList",
                      [](InstallerTestKit &kit) {
                          QFile::remove(kit.server().home().filePath(QStringLiteral("release/SHA256SUMS")));
                      },
                      "the checksum list release/SHA256SUMS could not be fetched"},
        BrokenRelease{"UnsignedList",
                      [](InstallerTestKit &kit) {
                          // Only the signature goes and the list stays as it was. A correct list
                          // without its signature must not be enough.
                          QFile::remove(kit.server().home().filePath(QStringLiteral("release/SHA256SUMS.sig")));
                      },
                      "the checksum list is not signed: its signature release/SHA256SUMS.sig could not be fetched"},
        BrokenRelease{"ListChangedAfterItWasSigned",
                      [](InstallerTestKit &kit) {
                          // The file is appended to directly and not published again, so the
                          // signature still belongs to the shorter text. No entry changes, yet the
                          // added line has to be refused because the signature covers the whole
                          // list.
                          QFile list(kit.server().home().filePath(QStringLiteral("release/SHA256SUMS")));
                          ASSERT_TRUE(list.open(QIODevice::Append));
                          list.write("# one more line\n");
                      },
                      "the checksum list is not signed by the maker: The signature does not match"},
        BrokenRelease{"ListSignedByAnotherKey",
                      [](InstallerTestKit &kit) {
                          const QByteArray list = kit.server().home().read(QStringLiteral("release/SHA256SUMS"));
                          // A fresh key pair signs the unchanged list. The signature is well
                          // formed and fits the text, so the key is the one thing that is wrong.
                          const QString stranger = zym::release_signature::generateKeyPair().value().secretKey;
                          kit.publish(QStringLiteral("SHA256SUMS.sig"), kit.signatureOf(list, stranger));
                      },
                      "the checksum list is not signed by the maker: The signature does not match"},
        BrokenRelease{"SignatureThatIsNoSignature",
                      [](InstallerTestKit &kit) { kit.publish(QStringLiteral("SHA256SUMS.sig"), "trust me\n"); },
                      "The signature is not an Ed25519 signature"},
        BrokenRelease{"NoPublicKeyOfTheMaker",
                      [](InstallerTestKit &kit) {
                          // The server's side is left intact here. With no key to check against,
                          // the install has to stop and not go on without the check.
                          kit.setIni(QStringLiteral("Params"), QStringLiteral("ReleasePublicKey"), QString());
                      },
                      "no public key of the maker is set (ReleasePublicKey)"},
        BrokenRelease{"ChecksumListLargerThanAnyList",
                      [](InstallerTestKit &kit) {
                          // One byte more than the bound. The list is refused while it is being
                          // fetched, which is why the reason speaks of the fetch and not of the
                          // signature or the contents.
                          kit.publishChecksumList(QByteArray(Downloader::kMaxListBytes + 1, '#'));
                      },
                      "the checksum list release/SHA256SUMS could not be fetched"},
        BrokenRelease{"FileMissingFromTheList",
                      [](InstallerTestKit &kit) {
                          // Readme.txt stays on the server and in the file list of the ini, but
                          // the signed list leaves it out. A file without a checksum stops the
                          // whole release, not just itself.
                          kit.publishChecksums({QStringLiteral("App.bin"), QStringLiteral("Data.db"),
                                                QStringLiteral("Last.cfg")});
                      },
                      "Readme.txt is not in the checksum list"},
        BrokenRelease{"ListThatIsNotAChecksumList",
                      [](InstallerTestKit &kit) { kit.publishChecksumList("<html>Not found</html>\n"); },
                      "Line 1 of the checksum list"},
        BrokenRelease{"ReadOnlyInstalledFile",
                      [](InstallerTestKit &kit) {
                          // On a POSIX system a rename can replace a read-only file if its folder
                          // is writable. The refusal therefore has to come from a check of the
                          // file's own permissions.
                          QFile::setPermissions(kit.installFolder() + "Data.db",
                                                QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
                      },
                      "Data.db is read-only"},
        BrokenRelease{"FolderWhereAFileGoes",
                      [](InstallerTestKit &kit) { QDir().mkpath(kit.installFolder() + "Readme.txt"); },
                      "a folder stands at"},
        BrokenRelease{"NameLeadingOutOfTheInstallFolder",
                      [](InstallerTestKit &kit) {
                          // This fills one of the slots that publishRelease() leaves blank. The
                          // four good files are still in the release, and one bad name has to keep
                          // them out as well.
                          kit.setIni(QStringLiteral("FileList"), QStringLiteral("File4"), QStringLiteral("../x.txt"));
                      },
                      "\"../x.txt\" is not the name of a file in the install folder"},
        BrokenRelease{"WrongPassword",
                      [](InstallerTestKit &kit) {
                          // The checksum list is the first thing the install asks for, so a
                          // refused log-on comes out as a failure to get that list.
                          kit.setIni(QStringLiteral("Params"), QStringLiteral("FTPPassword"),
                                     QStringLiteral("not-the-password"));
                      },
                      "the checksum list"}),
    [](const ::testing::TestParamInfo<BrokenRelease> &param) { return std::string(param.param.name); });

TEST_F(DownloaderTest, MissingFileIsReportedWithTheServersReplyNumber)
{
    publishRelease();
    // Data.db stays in the list and in the ini. App.bin, which stands before it, arrives without a
    // box, so the first box is already about Data.db.
    QFile::remove(kit.server().home().filePath(QStringLiteral("release/Data.db")));
    downloader().Download_Install();
    const QStringList shown = boxes.messages();
    // At least three boxes are expected: the failed get, the failed copy, and the final one that
    // says nothing was installed.
    ASSERT_GE(shown.size(), 3) << str(shown.join('\n'));
    // 550 is the FTP reply for a file that is not available. It has to reach the user as the
    // server gave it.
    EXPECT_TRUE(shown.at(0).startsWith(QStringLiteral("Get Failed on release/Data.db: 550"))) << str(shown.at(0));
    EXPECT_TRUE(shown.at(1).startsWith(QStringLiteral("Copy failed: Source - release/Data.db  Destination: ")));
}

TEST_F(DownloaderTest, EmptyFtpSiteIsAConnectionFailure)
{
    publishRelease();
    kit.setIni(QStringLiteral("Params"), QStringLiteral("FTPSite"), QString());
    const auto before = folderSnapshot(kit.installFolder());
    downloader().Download_Install();
    ASSERT_FALSE(boxes.messages().isEmpty());
    // No server has answered here, so -1 stands where a refused log-on carries the server's reply
    // number.
    EXPECT_EQ(boxes.messages().first(), QStringLiteral("Connection Failed: -1: Server name required."));
    EXPECT_EQ(folderSnapshot(kit.installFolder()), before);
}

TEST_F(DownloaderTest, PasswordIsSealedInTheSettingsAndNeverShown)
{
    publishRelease();
    const QString password = kit.server().options().password;
    downloader().Download_Install();
    // The download has to succeed first, since the checks below mean something only once the
    // password has been used to log on.
    ASSERT_EQ(kit.installed(QStringLiteral("Data.db")), QByteArray("new data\r\n")) << str(boxes.everything());

    QFile ini(kit.iniPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The raw bytes of the file are searched and not just the one setting, so a plain copy of the
    // password under any other key would be found as well.
    const QByteArray iniText = ini.readAll();
    EXPECT_FALSE(iniText.contains(password.toUtf8())) << iniText.constData();
    const QString stored = zym::IniFile(kit.iniPath()).read(QStringLiteral("Params"), QStringLiteral("FTPPassword"));
    EXPECT_TRUE(zym::SecretStore::isEncrypted(stored));

    // The sealed form serves the next run; a refused log-on shows no password either.
    kit.publish(QStringLiteral("Data.db"), QByteArray("second"));
    // Data.db is given new contents so that the second run has something to replace. An unchanged
    // release would leave the folder alone and would not prove that the log-on with the sealed
    // password worked.
    kit.publishChecksums({QStringLiteral("App.bin"), QStringLiteral("Data.db"), QStringLiteral("Readme.txt"),
                          QStringLiteral("Last.cfg")});
    downloader().Download_Install();
    EXPECT_EQ(kit.installed(QStringLiteral("Data.db")), QByteArray("second")) << str(boxes.everything());
    // The downloader already exists at this point, and the next command still has to use the new
    // user name. A change to the ini therefore takes effect between two commands.
    kit.setIni(QStringLiteral("Params"), QStringLiteral("FTPUserName"), QStringLiteral("nobody"));
    downloader().Download_Install();
    // 530 is the FTP reply for a log-on that was refused.
    EXPECT_TRUE(boxes.everything().contains(QStringLiteral("Connection Failed: 530"))) << str(boxes.everything());
    EXPECT_FALSE(boxes.everything().contains(password));
}

TEST_F(DownloaderTest, SealedPasswordThatCannotBeOpenedFailsTheCommandAndNamesTheKey)
{
    publishRelease();
    // The value is sealed properly but with the key of another file, so it looks like a sealed
    // password and cannot be opened with the kit's key.
    const QString sealedElsewhere =
        zym::SecretStore(kit.local().filePath(QStringLiteral("other/secret.key"))).encrypt(QStringLiteral("x")).value();
    kit.setIni(QStringLiteral("Params"), QStringLiteral("FTPPassword"), sealedElsewhere);
    // Logging on without the password would only be refused by the server and pass for a
    // download that found nothing new: the command fails before it connects.
    EXPECT_FALSE(downloader().Download_Install());
    EXPECT_FALSE(downloader().Wend_Download_VersionFile());
    const QStringList shown = boxes.messages();
    // Two commands give one box each: the failure is told once and no further step adds a box of
    // its own.
    ASSERT_EQ(shown.size(), 2) << str(boxes.everything());
    for (const QString &text : shown) {
        EXPECT_TRUE(text.startsWith(QStringLiteral("Nothing was installed: The FTP password in ") + kit.iniPath()))
            << str(text);
        // The box names the key file as well as the ini, so the user learns which two files do not
        // belong together.
        EXPECT_TRUE(text.contains(kit.keyFilePath())) << str(text);
    }
    // The sealed text is kept out of the boxes too, not just the password inside it.
    EXPECT_FALSE(boxes.everything().contains(sealedElsewhere));
    EXPECT_FALSE(boxes.everything().contains(QStringLiteral("Connection Failed")));
    EXPECT_EQ(kit.installed(QStringLiteral("Data.db")), QByteArray("old data"));
    // Nothing was fetched, so the counter has not moved. Together with the missing connection
    // message this shows that the command stopped before the server was asked.
    EXPECT_EQ(downloader().fileCounter(), 0);
}

TEST_F(DownloaderTest, EmptyInstallPathDownloadsNothing)
{
    publishRelease();
    kit.setIni(QStringLiteral("Params"), QStringLiteral("InstallPath"), QString());
    downloader().Download_Install();
    downloader().Wend_Download_VersionFile();
    const QStringList shown = boxes.messages();
    // The install and the version file command each give one box. Without a folder to write to,
    // neither goes on to fetch anything.
    ASSERT_EQ(shown.size(), 2) << str(shown.join('\n'));
    EXPECT_TRUE(shown.at(0).startsWith(QStringLiteral("InstallPath is not set in ")));
    EXPECT_EQ(downloader().fileCounter(), 0);
}

TEST_F(DownloaderTest, VersionFileIsFetchedWhenTheReleaseIsNotHeld)
{
    // No release files are listed here, as this command does not need any: it works on the version
    // file and the hold flag.
    kit.writeIni();
    kit.publish(QStringLiteral("VersionNo.txt"), QByteArray("2.15\r\nnotes\r\n"));
    kit.publishChecksums({QStringLiteral("VersionNo.txt")});
    // The server has no such file, so this copy is out of date and has to go. Left in place it
    // would still mark the release as held.
    kit.install(QStringLiteral("HoldReleaseYN.txt"), QByteArray("from an earlier hold"));
    kit.install(QStringLiteral("VersionNo_FTP.txt"), QByteArray("1.0"));

    downloader().Wend_Download_VersionFile();
    // The old VersionNo_FTP.txt with 1.0 is replaced without a backup, unlike a file of a release.
    // One entry is all that may be left.
    QMap<QString, QByteArray> expected{{QStringLiteral("VersionNo_FTP.txt"), QByteArray("2.15\r\nnotes\r\n")}};
    EXPECT_EQ(folderSnapshot(kit.installFolder()), expected) << str(boxes.everything());
    EXPECT_TRUE(boxes.messages().isEmpty()) << str(boxes.everything());
}

TEST_F(DownloaderTest, HeldReleaseFetchesTheHoldFlagAndNoVersionFile)
{
    kit.writeIni();
    kit.publish(QStringLiteral("VersionNo.txt"), QByteArray("2.15"));
    kit.publishChecksums({QStringLiteral("VersionNo.txt")});
    // The flag being on the server is what holds the release here. The version file is published
    // and listed just as in the test before, so the flag makes the difference.
    kit.publish(QStringLiteral("HoldReleaseYN.txt"), QByteArray("held"));
    kit.install(QStringLiteral("VersionNo_FTP.txt"), QByteArray("1.0"));

    downloader().Wend_Download_VersionFile();
    EXPECT_EQ(kit.installed(QStringLiteral("HoldReleaseYN.txt")), QByteArray("held"));
    // The older version file keeps its 1.0: a held release neither updates nor removes it.
    EXPECT_EQ(kit.installed(QStringLiteral("VersionNo_FTP.txt")), QByteArray("1.0"));
    EXPECT_TRUE(boxes.messages().isEmpty()) << str(boxes.everything());
}

TEST_F(DownloaderTest, VersionFileThatDoesNotMatchItsChecksumLeavesNeitherFile)
{
    kit.writeIni();
    kit.publish(QStringLiteral("VersionNo.txt"), QByteArray("2.15"));
    kit.publishChecksums({QStringLiteral("VersionNo.txt")});
    // Published again after the list was made, so the list still has the checksum of "2.15" while
    // the server delivers "9.99".
    kit.publish(QStringLiteral("VersionNo.txt"), QByteArray("9.99"));
    kit.install(QStringLiteral("VersionNo_FTP.txt"), QByteArray("1.0"));

    downloader().Wend_Download_VersionFile();
    // The old copy with 1.0 is gone as well as the refused one, so no outdated version number is
    // left to be read as the server's.
    EXPECT_TRUE(folderSnapshot(kit.installFolder()).isEmpty());
    ASSERT_FALSE(boxes.messages().isEmpty());
    EXPECT_TRUE(boxes.messages().last().contains(QStringLiteral("VersionNo.txt does not match its checksum")));
}

TEST_F(DownloaderTest, NamedFileReplacesItsOldCopyOnlyWhenTheNewOneArrived)
{
    kit.writeIni();
    kit.install(QStringLiteral("WendDataAnalysis.xls"), QByteArray("old sheet"));
    kit.publish(QStringLiteral("WendDataAnalysis.xls"), binaryContent(8, 0x33));
    // 64 hex digits are the length of a SHA-256 sum, so the line is a proper entry. The download
    // then fails at the comparison and not at reading the list.
    kit.publishChecksumList(QByteArray(64, '0') + "  WendDataAnalysis.xls\n");

    downloader().Download_NamedFile(QStringLiteral("WendDataAnalysis.xls"), QStringLiteral("WendDataAnalysis.xls"));
    EXPECT_EQ(kit.installed(QStringLiteral("WendDataAnalysis.xls")), QByteArray("old sheet"));

    kit.publishChecksums({QStringLiteral("WendDataAnalysis.xls")});
    // Debug mode is needed for the box that reports success at the end. Without it a download that
    // works stays silent.
    downloader().setDebugMode(true);
    downloader().Download_NamedFile(QStringLiteral("WendDataAnalysis.xls"), QStringLiteral("WendDataAnalysis.xls"));
    EXPECT_EQ(kit.installed(QStringLiteral("WendDataAnalysis.xls")), binaryContent(8, 0x33));
    // A named file keeps its old copy under the same kind of stamped name as a file of a release.
    EXPECT_EQ(kit.installed(QStringLiteral("WendDataAnalysis_050324_1407.xls")), QByteArray("old sheet"));
    EXPECT_EQ(boxes.messages().last(),
              QStringLiteral("File ") + kit.installFolder() + QStringLiteral("WendDataAnalysis.xls downloaded!"));
}

TEST_F(DownloaderTest, FilesKeepTheModeOfWhatTheyReplaceSoAnUpdatedProgramStillStarts)
{
    namespace fs = std::filesystem;
    const QString agent = QStringLiteral("ZymAgent");
    // Sales.app itself is not installed, only Sales_BAK.app further down. The new file therefore
    // replaces nothing under its own name and has to get its mode from there.
    const QString moved = QStringLiteral("Sales.app");
    const QStringList release{agent, moved, QStringLiteral("Private.cfg"), QStringLiteral("Readme.txt"),
                              QStringLiteral("Tool"), QStringLiteral("helper.so")};
    kit.writeIni(release);
    kit.publish(agent, QByteArray("#!/bin/sh\necho new agent\n"));
    kit.publish(moved, QByteArray("#!/bin/sh\necho new sales\n"));
    kit.publish(QStringLiteral("Private.cfg"), QByteArray("secret=2\n"));
    kit.publish(QStringLiteral("Readme.txt"), QByteArray("read me\n"));
    kit.publish(QStringLiteral("Tool"), QByteArray("#!/bin/sh\necho new tool\n"));
    // The literal is split after \x7f because the E that follows is a hex digit and would be read
    // as part of the escape. The length is given as 7: the byte 7f, the letters ELF and three more
    // bytes.
    kit.publish(QStringLiteral("helper.so"), QByteArray("\x7f" "ELF\x02\x01\x01", 7) + binaryContent(2, 0x01));
    kit.publishChecksums(release);

    // encodeName() turns the name into the bytes the file system uses, which is what
    // std::filesystem expects in a narrow string here.
    const auto pathOf = [this](const QString &name) {
        return fs::path(QFile::encodeName(kit.installFolder() + name).toStdString());
    };
    kit.install(agent, QByteArray("#!/bin/sh\necho old agent\n"));
    kit.install(QStringLiteral("Private.cfg"), QByteArray("secret=1\n"));
    // The launcher moves its code file aside before it has the installer fetch the new one.
    kit.install(QStringLiteral("Sales_BAK.app"), QByteArray("#!/bin/sh\necho old sales\n"));
    // The modes are replaced and not added to, so what is compared later does not depend on the
    // umask under which the files were made.
    fs::permissions(pathOf(agent), fs::perms(0755), fs::perm_options::replace);
    fs::permissions(pathOf(QStringLiteral("Private.cfg")), fs::perms(0600), fs::perm_options::replace);
    fs::permissions(pathOf(QStringLiteral("Sales_BAK.app")), fs::perms(0750), fs::perm_options::replace);

    ASSERT_TRUE(downloader().Download_Install()) << str(boxes.everything());
    // The new content has to be in place first. The old file with its old mode would otherwise
    // pass the check on modes.
    ASSERT_EQ(kit.installed(agent), QByteArray("#!/bin/sh\necho new agent\n"));

    const struct {
        const char *name;
        unsigned mode;
    } cases[] = {
        {"ZymAgent", 0755},    // the mode of the file it replaced
        {"Private.cfg", 0600}, // a private file stays private
        {"Sales.app", 0750},   // the mode of the code file the launcher moved aside
        {"Tool", 0755},        // new to the folder: a script is a program
        {"helper.so", 0755},   // and so is an ELF file
        {"Readme.txt", 0644},  // anything else new is readable by all and runnable by none
    };
    for (const auto &c : cases) {
        // The type of the file is not part of this value, and the mask keeps just the permission
        // bits, so the number can be compared with the octal mode in the table.
        const fs::perms mode = fs::status(pathOf(QString::fromLatin1(c.name))).permissions() & fs::perms::all;
        EXPECT_EQ(static_cast<unsigned>(mode), c.mode) << c.name;
    }

    // The programs are really started, one for each way an old mode is carried over. Both new
    // scripts print a line beginning with "new ", which the old ones would not.
    for (const char *program : {"ZymAgent", "Sales.app"}) {
        QProcess started;
        started.start(kit.installFolder() + QLatin1String(program), {});
        // waitForFinished() is also false when the program could not be started, so a missing
        // execute bit ends up here with its error text.
        ASSERT_TRUE(started.waitForFinished(30000)) << program << ": " << str(started.errorString());
        EXPECT_TRUE(started.readAllStandardOutput().startsWith("new ")) << program;
    }
}

TEST_F(DownloaderTest, AFileLargerThanTheBoundIsNotFetched)
{
    publishRelease();
    const auto before = folderSnapshot(kit.installFolder());
    downloader().setMaxFileBytes(1000);  // App.bin holds 40 times 256 bytes
    // App.bin has 10240 bytes against a bound of 1000. One file over the bound fails the release,
    // and the smaller files stay out too.
    EXPECT_FALSE(downloader().Download_Install());
    EXPECT_EQ(folderSnapshot(kit.installFolder()), before) << str(boxes.everything());
    EXPECT_TRUE(boxes.everything().contains(QStringLiteral("larger than the 1000 bytes a download may bring")))
        << str(boxes.everything());

    // The same downloader and the same release work once the bound is back at its default, so the
    // bound alone caused the refusal.
    downloader().setMaxFileBytes(Downloader::kMaxFileBytes);
    EXPECT_TRUE(downloader().Download_Install()) << str(boxes.everything());
}

// Shows nothing, as the scripted services do, and lets the test act when a box says something.
class WatchingUi : public zym::ScriptedUiServices {
public:
    // May be left empty. The box is then just recorded.
    std::function<void(const QString &)> onMessage;

protected:
    void showBox(zym::UiCallKind kind, const QString &text, const QString &title) override
    {
        // The base class records the box before the test acts on it, so the call is on the list
        // whatever the callback does.
        ScriptedUiServices::showBox(kind, text, title);
        if (onMessage)
            onMessage(text);
    }
};

TEST_F(DownloaderTest, AFailedRenamePutsBackTheFilesAlreadyReplaced)
{
    publishRelease();
    const auto before = folderSnapshot(kit.installFolder());
    WatchingUi watching;
    // The watching services take the place of those set by the fixture. The former ones have to be
    // put back before this local object is destroyed, or the current pointer would be left
    // pointing at it.
    zym::UiServices *previous = zym::UiServices::setCurrent(&watching);
    // Once the first file has taken its place, the next one's staged copy vanishes (as when the
    // disk fails), so that its rename fails after App.bin was replaced.
    const QString renamed = QStringLiteral("New file renamed from ");
    watching.onMessage = [&](const QString &text) {
        // Boxes come for several steps, and only the one that tells of App.bin's rename is wanted.
        // At that moment App.bin is replaced and Data.db, next in the list, is still staged.
        if (!text.startsWith(renamed) || !text.contains(QStringLiteral("/App.bin to ")))
            return;
        // The prefix is cut off and the text before the first " to " is kept: "New file renamed
        // from S/App.bin to D/App.bin" gives S/App.bin. This needs a staging path that has no " to
        // " in it.
        const QString staged = text.mid(renamed.size()).section(QStringLiteral(" to "), 0, 0);
        EXPECT_TRUE(QFile::remove(QFileInfo(staged).dir().filePath(QStringLiteral("Data.db"))));
    };
    // The callback hangs on a box that is shown in debug mode only. Without this line nothing
    // would be removed and the install would succeed.
    downloader().setDebugMode(true);
    const bool installed = downloader().Download_Install();
    zym::UiServices::setCurrent(previous);

    EXPECT_FALSE(installed);
    // App.bin has its old contents again, and neither its backup nor the staging folder is left in
    // the install folder.
    EXPECT_EQ(folderSnapshot(kit.installFolder()), before);
    QStringList shown;
    for (const zym::UiCall &call : watching.callsOf(zym::UiCallKind::Message))
        shown << call.text;
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().contains(QStringLiteral("the files replaced before it were put back"))) << str(shown.last());

    // Put back within the minute of an install before it, that install's backups stay as they were.
    ASSERT_TRUE(downloader().Download_Install()) << str(boxes.everything());
    // Both files change, so App.bin is replaced first and sets off the callback again, and Data.db
    // then has to fail once more.
    kit.publish(QStringLiteral("App.bin"), binaryContent(41, 0x5b));
    kit.publish(QStringLiteral("Data.db"), QByteArray("newer data"));
    kit.publishChecksums({QStringLiteral("App.bin"), QStringLiteral("Data.db"), QStringLiteral("Readme.txt"),
                          QStringLiteral("Last.cfg")});
    const auto installedOnce = folderSnapshot(kit.installFolder());
    // This backup already uses the stamp of the fixed clock. The failed run below has to back up
    // App.bin under another name and, when putting it back, must leave this one alone.
    ASSERT_EQ(installedOnce.value(QStringLiteral("App_050324_1407.bin")), binaryContent(3, 0x11));
    previous = zym::UiServices::setCurrent(&watching);
    EXPECT_FALSE(downloader().Download_Install());
    zym::UiServices::setCurrent(previous);
    EXPECT_EQ(folderSnapshot(kit.installFolder()), installedOnce);
}

TEST_F(DownloaderTest, InstallFolderIsMadeWhenMissing)
{
    publishRelease();
    // Two levels are missing, new and install inside it, so creating just the last folder would
    // not be enough.
    const QString deeper = kit.local().filePath(QStringLiteral("new/install"));
    kit.setIni(QStringLiteral("Params"), QStringLiteral("InstallPath"), deeper);
    downloader().Download_Install();
    // Four files and no backups, since nothing was installed in this folder before.
    EXPECT_EQ(folderSnapshot(deeper).size(), 4) << str(boxes.everything());
}

TEST_F(DownloaderTest, ServerOfferingTlsIsNotTalkedToInTheClearWhenItsCertificateFails)
{
    FtpTestServer::Options options;
    options.tls = FtpTestServer::Tls::Offer;
    // A kit of its own is needed because the fixture's server was already started in SetUp without
    // these options.
    InstallerTestKit tlsKit;
    QString error;
    if (!tlsKit.start(&error, options)) {
        // The test is skipped only when the server reports that it cannot do TLS on this machine.
        // Any other failure to start fails the test.
        if (tlsKit.server().tlsUnavailable())
            GTEST_SKIP() << "the FTP test server cannot offer TLS here: " << str(error);
        FAIL() << str(error);
    }
    tlsKit.writeIni({QStringLiteral("A.txt")});
    tlsKit.publish(QStringLiteral("A.txt"), "a");
    tlsKit.publishChecksums({QStringLiteral("A.txt")});
    auto settings = tlsKit.settings();
    // Built directly and without the fixed clock, since nothing is installed here and no backup
    // name is checked. The fixture's boxes still record what it shows.
    Downloader tlsDownloader(*settings, messages);
    tlsDownloader.Download_Install();
    // The server's certificate is its own, trusted by nobody: the session is refused rather
    // than carried on without encryption.
    EXPECT_TRUE(folderSnapshot(tlsKit.installFolder()).isEmpty());
    ASSERT_FALSE(boxes.messages().isEmpty());
    // The first box is already the refused connection, so no attempt to get a file came before it.
    EXPECT_TRUE(boxes.messages().first().startsWith(QStringLiteral("Connection Failed: 12060")))
        << str(boxes.messages().first());
}

TEST(DownloaderNames, BackupNameKeepsEverythingAfterTheFirstDot)
{
    // The stamp goes in before the first dot, not the last, so "Data.backup.mdb" keeps both of its
    // endings. A name without a dot gets the stamp at its end and no closing dot. In ".hidden"
    // nothing stands before the dot, so the result begins with the underscore.
    const struct {
        const char *local;
        const char *backup;
    } cases[] = {
        {"App.exe", "App_050324_1407.exe"},
        {"NoDot", "NoDot_050324_1407"},
        {"Data.backup.mdb", "Data_050324_1407.backup.mdb"},
        {".hidden", "_050324_1407.hidden"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Downloader::backupName(QString::fromLatin1(c.local), kNow), QString::fromLatin1(c.backup)) << c.local;
}

} // namespace
