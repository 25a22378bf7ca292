// The demo office: data files, settings, document folders and a Maildir that later programs can work on.
#include "demo/MailMessage.h"
#include "demo/OfficeBuilder.h"
#include "platform/db/Database.h"
#include "platform/ini/IniFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace zym;
using namespace zym::demo;

namespace {

// Builds a complete demo office in a temporary directory and checks it from outside, by opening
// its databases, settings files, folders and mail as a later program would. Each fixture test gets
// its own new office, so one may delete or change files without disturbing the next. Many checks
// follow a value from one place to another, such as a user's number from the main database to the
// mailbox table, or a program name from one settings file to the launcher's. The last tests work
// without the fixture, on a repeated build and on the encoding of mail headers.
QStringList maildirFiles(const QString &folder)
{
    QStringList files;
    for (const char *sub : {"new", "cur"}) {
        for (const QString &name : QDir(folder + QLatin1Char('/') + QLatin1String(sub)).entryList(QDir::Files))
            files << folder + QLatin1Char('/') + QLatin1String(sub) + QLatin1Char('/') + name;
    }
    return files;
}

// The table name is joined into the SQL because a name cannot be bound as a parameter; callers
// pass fixed literals only.
qint64 count(Database &db, const QString &table)
{
    return db.queryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).value().toLongLong();
}

} // namespace

class DemoOffice : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = temp.filePath(QStringLiteral("office"));
        // A fixed time gives each run the same input, whatever the day it runs on.
        now = QDateTime(QDate(2026, 12, 14), QTime(9, 0));
        const Status built = buildDemoOffice(root, QStringLiteral("amorgan"), now);
        // A failed assertion here ends the set-up, and the test body is then skipped, so no test
        // runs on a half-built office or an unset layout.
        ASSERT_TRUE(built.ok()) << built.errorText().toStdString();
        layout = OfficeLayout::under(root);
    }

    test::TempFolder temp;
    QString root;
    QDateTime now;
    OfficeLayout layout;
};

TEST_F(DemoOffice, DataFilesHoldTheFirmsRecordsAndTheUsersMailbox)
{
    Result<Database> main = Database::open(layout.mainFile());
    ASSERT_TRUE(main.ok());
    EXPECT_EQ(count(main.value(), QStringLiteral("Company")), 4);
    EXPECT_EQ(count(main.value(), QStringLiteral("CompanyContact")), 5);
    EXPECT_EQ(count(main.value(), QStringLiteral("Job")), 3);
    // The address is given partly in capitals, and the plain "=" must still find exactly one
    // contact. The match therefore rests on how the column compares text, not on the query.
    EXPECT_EQ(main.value().queryValue(QStringLiteral("SELECT COUNT(*) FROM CompanyContact WHERE Email = ?"),
                                      {QStringLiteral("SARAH.OKAFOR@northgate-dev.example")}).value().toInt(), 1)
        << "addresses compare without case";

    // The user is looked up by the same log-on name that was given to the build. The number found
    // here must then appear in the mailbox table, which is in another database, where no foreign
    // key could hold the two together.
    const QVariant userId = main.value().queryValue(
        QStringLiteral("SELECT UserIDNo FROM zmtUser WHERE WindowsUserID = ?"), {QStringLiteral("amorgan")}).value();
    ASSERT_FALSE(userId.isNull());

    Result<Database> email = Database::open(layout.emailFile());
    ASSERT_TRUE(email.ok());
    Result<QList<QVariantMap>> boxes = email.value().query(QStringLiteral("SELECT * FROM zmtMailbox"));
    ASSERT_TRUE(boxes.ok());
    ASSERT_EQ(boxes.value().size(), 1);
    EXPECT_EQ(boxes.value().front().value(QStringLiteral("UserIDNo")), userId);
    // The personal-folder setting names a directory, a Maildir store, so it is tested with QDir
    // and not as a file.
    EXPECT_TRUE(QDir(boxes.value().front().value(QStringLiteral("OutlookPSTFile")).toString()).exists());

    EXPECT_TRUE(QFile::exists(layout.actionFile()));
    EXPECT_TRUE(QFile::exists(layout.filerFolder + QStringLiteral("TEMPZymTemp.db")));
    EXPECT_TRUE(QFile::exists(layout.serverFolder + QStringLiteral("ZymTemp.db")));
}

// A data file is made under a building name and then renamed: nothing of the building stays.
TEST_F(DemoOffice, NothingIsLeftOfTheMakingOfTheDataFiles)
{
    for (const QString &folder : {layout.dataFolder, layout.serverFolder, layout.filerFolder}) {
        // The pattern has a star on both sides, so it also catches companions of an unfinished
        // file, such as "x.db.new-journal". Hidden files are listed too, since a leftover could
        // otherwise go unseen.
        const QStringList leftOver = QDir(folder).entryList({QStringLiteral("*.new*")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(leftOver.isEmpty()) << folder.toStdString() << ": " << leftOver.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(DemoOffice, SettingsPointEachProgramAtTheOffice)
{
    for (const QString &folder : {layout.filerFolder, layout.agentFolder}) {
        IniFile ini(folder + QStringLiteral("ZymAgent.Ini"));
        // Path and file name are simply joined, as no separator is added here. The stored path
        // must therefore end with its own slash, or the result would differ from the layout's full
        // name.
        const QString dataFile = ini.read(QStringLiteral("DataLink"), QStringLiteral("DataFilePath"))
                                 + ini.read(QStringLiteral("DataLink"), QStringLiteral("DataFileName"));
        EXPECT_EQ(dataFile, layout.mainFile());
        const QString emailFile = ini.read(QStringLiteral("DataLink"), QStringLiteral("ZymDataPath"))
                                  + ini.read(QStringLiteral("DataLink"), QStringLiteral("ZymDataFileName"));
        EXPECT_EQ(emailFile, layout.emailFile());
        EXPECT_EQ(ini.read(QStringLiteral("Params"), QStringLiteral("ZymAgentSystemPath")), layout.agentFolder);
    }
}

// The filer's File-It goes through the launcher in the agent's StartUp folder: it must start the
// agent beside it as a plain program, without a runner, copy-down or on-line update.
TEST_F(DemoOffice, TheLauncherStartsTheAgentBesideItAndTheInstallerWritesIntoTheServerFolder)
{
    IniFile filer(layout.filerFolder + QStringLiteral("ZymAgent.Ini"));
    EXPECT_EQ(filer.read(QStringLiteral("Params"), QStringLiteral("ZymAgentSystemStartPath")), layout.startupFolder);
    IniFile launcher(layout.startupFolder + QStringLiteral("StartUp.Ini"));
    // The launcher's path and code file, joined, must equal the agent folder plus the program name
    // held in the filer's settings. The two files name the same program separately, so a change to
    // one without the other fails here.
    EXPECT_EQ(launcher.read(QStringLiteral("Paths"), QStringLiteral("LocalPath")) +
                  launcher.read(QStringLiteral("Params"), QStringLiteral("Codefile")),
              layout.agentFolder + filer.read(QStringLiteral("Params"), QStringLiteral("ZymAgent_ExeFileName")));
    EXPECT_EQ(launcher.read(QStringLiteral("Params"), QStringLiteral("fUseAccessExeYN")), QStringLiteral("NO"));
    EXPECT_EQ(launcher.read(QStringLiteral("CopyDown"), QStringLiteral("OnLineYN")), QStringLiteral("NO"));
    EXPECT_EQ(launcher.read(QStringLiteral("CopyDown"), QStringLiteral("ActivateCopyDown")), QStringLiteral("NO"));
    // The launcher's server path and the installer's target must be the same folder, or what is
    // installed would not be where the launcher looks.
    EXPECT_EQ(launcher.read(QStringLiteral("Paths"), QStringLiteral("ServerSystemPath")), layout.serverFolder);
    EXPECT_EQ(IniFile(layout.installerFolder + QStringLiteral("Installer.ini")).read(QStringLiteral("Params"), QStringLiteral("InstallPath")),
              layout.serverFolder);
    EXPECT_TRUE(QDir(layout.filerInstallFolder).exists());

    // An office made before these files existed gets them; settings of the office's own stay.
    ASSERT_TRUE(QFile::remove(layout.installerFolder + QStringLiteral("Installer.ini")));
    // This changes a setting that the build wrote, so the next call meets one file that is missing
    // and one that has been edited.
    ASSERT_TRUE(launcher.write(QStringLiteral("Params"), QStringLiteral("DebugModeYN"), QStringLiteral("YES")).ok());
    // Only the settings step is run again, because a full build refuses an existing office. It
    // must restore the missing file and leave the edited value at YES.
    ASSERT_TRUE(OfficeBuilder(root).writeProgramSettings().ok());
    EXPECT_TRUE(QFile::exists(layout.installerFolder + QStringLiteral("Installer.ini")));
    EXPECT_EQ(launcher.read(QStringLiteral("Params"), QStringLiteral("DebugModeYN")), QStringLiteral("YES"));
}

TEST_F(DemoOffice, MailboxHoldsInboundAndSentMailWithAttachmentsAndEncodedSubjects)
{
    // The store folder carries the mailbox owner's name, not the log-on name "amorgan" that was
    // given to the build.
    const QString store = layout.mailFolder + QStringLiteral("alex.morgan/");
    const QStringList inbox = maildirFiles(store + QStringLiteral("Inbox"));
    const QStringList sent = maildirFiles(store + QStringLiteral("Sent Items"));
    EXPECT_EQ(inbox.size(), 10);
    EXPECT_EQ(sent.size(), 2);

    int withAttachments = 0;
    int encodedSubjects = 0;
    for (const QString &path : inbox + sent) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // The leading line break ties the match to the start of a header line, and shows that the
        // files use CRLF line ends. It also means that this header cannot be the first line of the
        // message.
        EXPECT_TRUE(text.contains("\r\nMessage-ID: <")) << path.toStdString();
        // Messages are counted, not attachments: one with several still adds one. Both totals
        // below run over the twelve files of the two folders together.
        if (text.contains("Content-Disposition: attachment"))
            ++withAttachments;
        if (text.contains("Subject: =?UTF-8?B?"))
            ++encodedSubjects;
    }
    EXPECT_EQ(withAttachments, 2);
    EXPECT_EQ(encodedSubjects, 1);
}

TEST_F(DemoOffice, DocumentFoldersExistForEveryCompanyAndJob)
{
    // Company folders go by the full name, spaces included, and job folders by the job's code.
    EXPECT_TRUE(QDir(layout.documentsFolder + QStringLiteral("Companies/Northgate Developments")).exists());
    EXPECT_TRUE(QDir(layout.documentsFolder + QStringLiteral("Jobs/J1002")).exists());
}

TEST(DemoOfficeBuild, RefusesToBuildOverAnExistingOffice)
{
    test::TempFolder temp;
    const QString root = temp.filePath(QStringLiteral("office"));
    ASSERT_TRUE(buildDemoOffice(root, QStringLiteral("amorgan"), QDateTime::currentDateTime()).ok());
    // The bytes are kept before the second build, so the test can tell a clean refusal from one
    // that fails only after it has touched the data.
    const QByteArray before = temp.read(QStringLiteral("office/data/CrmData.db"));
    EXPECT_FALSE(buildDemoOffice(root, QStringLiteral("amorgan"), QDateTime::currentDateTime()).ok());
    EXPECT_EQ(temp.read(QStringLiteral("office/data/CrmData.db")), before);
}

TEST(MailMessageTest, EncodesNonAsciiHeadersAndKeepsAsciiOnesPlain)
{
    EXPECT_EQ(encodeHeaderText(QStringLiteral("Invoice INV-1")), QByteArray("Invoice INV-1"));
    // The accents and the long dash force encoding, and the text is long enough to need more than
    // one encoded piece.
    const QByteArray encoded = encodeHeaderText(QStringLiteral("Réunion de chantier – façade nord, deuxième étage"));
    EXPECT_TRUE(encoded.startsWith("=?UTF-8?B?"));
    // RFC 2047 allows an encoded word at most 75 characters. Trimming removes the carriage return
    // left by the split and the space that begins a folded line, so only the word itself is
    // measured.
    for (const QByteArray &line : encoded.split('\n'))
        EXPECT_LE(line.trimmed().size(), 75);
}
