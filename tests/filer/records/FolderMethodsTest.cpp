// Tests of the folder listing in yyFile, the existing folder of a job number, and the folder picker.
#include "filer/records/FolderMethods.h"

#include "tests/filer/records/RecordsFixture.h"

#include <QDir>
#include <QFile>

namespace zym::test {
namespace {

// Lists a real folder tree into the work table yyFile and looks up the folder of a job number
// through that listing. SetUp builds the folders and names them in the DocPathJob setting, which
// is used when a call gives no path. A new listing replaces the rows of the one before, so the
// order of calls within a test matters: later checks read what the last call left in yyFile.
class FolderListing : public RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        m_jobs = documents() + QStringLiteral("Jobs/");
        // Two folders share the number 1234 to show which one is taken, Archive has no blank to
        // split at, and the name with a leading dot must never turn up in a listing.
        for (const QString &name : {QStringLiteral("0999 - Old Barn"), QStringLiteral("1234 - Harbour Wall"),
                                    QStringLiteral("1234 - Second"), QStringLiteral("Archive"), QStringLiteral(".hidden x")})
            ASSERT_TRUE(QDir().mkpath(m_jobs + name));
        // Opening the file for writing creates it. It is a plain file whose name looks like a job
        // folder's.
        QFile file(m_jobs + QStringLiteral("2000 notes.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        setParam(QStringLiteral("DocPathJob"), m_jobs);
    }
    // Returns the rows of yyFile in the order they were written, so a comparison also checks the
    // sort order. Null parts are spelt out as "null" to keep them apart from empty ones.
    QStringList listed() const
    {
        QStringList rows;
        Result<Database> work = Database::open(workFile());
        const auto found = work.value().query(
            QStringLiteral("SELECT FolderName, FolderName_Part1, FolderName_Part2, UserIDNo FROM yyFile ORDER BY rowid"));
        for (const QVariantMap &row : found.value())
            rows << QStringLiteral("%1|%2|%3|%4")
                        .arg(row.value(QStringLiteral("FolderName")).toString(),
                             row.value(QStringLiteral("FolderName_Part1")).isNull() ? QStringLiteral("null")
                                                                                    : row.value(QStringLiteral("FolderName_Part1")).toString(),
                             row.value(QStringLiteral("FolderName_Part2")).isNull() ? QStringLiteral("null")
                                                                                    : row.value(QStringLiteral("FolderName_Part2")).toString())
                        .arg(row.value(QStringLiteral("UserIDNo")).toLongLong());
        return rows;
    }

    QString m_jobs;
};

TEST_F(FolderListing, TheListingStopsAtTheSoughtNumber)
{
    // The blanks around the number are ignored. Entries are written in name order up to and
    // including the first match: 0999 is passed and listed, "1234 - Harbour Wall" ends the run,
    // and "1234 - Second" is not reached.
    Folder_List_ToYYFile(m_jobs, QStringLiteral(" 1234 "));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("0999 - Old Barn|0999|- Old Barn|%1").arg(m_user),
                                     QStringLiteral("1234 - Harbour Wall|1234|- Harbour Wall|%1").arg(m_user)}));

    // Nothing sought: every entry, plain files too; names without a blank have no parts.
    Folder_List_ToYYFile(QString(), QString());
    // Names are split at the first blank, so "0999 - Old Barn" gives "0999" and "- Old Barn". Five
    // rows, not seven, show that the earlier two were cleared first.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("0999 - Old Barn|0999|- Old Barn|%1").arg(m_user),
                                     QStringLiteral("1234 - Harbour Wall|1234|- Harbour Wall|%1").arg(m_user),
                                     QStringLiteral("1234 - Second|1234|- Second|%1").arg(m_user),
                                     QStringLiteral("2000 notes.txt|2000|notes.txt|%1").arg(m_user),
                                     QStringLiteral("Archive|null|null|%1").arg(m_user)}));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(FolderListing, AJobsExistingFolder)
{
    // The first function returns what follows the number, the second the whole name. A plain file
    // counts as a match too, while "archive" finds nothing, because a name without a blank has no
    // number part.
    const struct {
        QString jobNo;
        QString rest;
        QString whole;
    } cases[] = {
        {QStringLiteral("1234"), QStringLiteral("- Harbour Wall"), QStringLiteral("1234 - Harbour Wall")},
        {QStringLiteral(" 0999 "), QStringLiteral("- Old Barn"), QStringLiteral("0999 - Old Barn")},
        {QStringLiteral("2000"), QStringLiteral("notes.txt"), QStringLiteral("2000 notes.txt")},
        {QStringLiteral("5555"), QString(), QString()},
        {QStringLiteral("archive"), QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.jobNo.toStdString());
        EXPECT_EQ(Getf_JobFolder_Existing(c.jobNo), c.rest);
        EXPECT_EQ(Getf_JobFolder_ListedName(c.jobNo), c.whole);
    }
    // An empty number lists nothing: the last listing stays.
    EXPECT_EQ(Getf_JobFolder_Existing(QString()), QString());
    // The last number sought, "archive", had no match, so its listing ran through all five
    // entries; these are the rows still there.
    EXPECT_EQ(listed().size(), 5);
}

TEST_F(FolderListing, NoFolderStandsInForAnUnsetOrMissingOne)
{
    // Fills the table first, so that the empty listing below proves that the old rows were
    // removed.
    Folder_List_ToYYFile(m_jobs, QString());
    setParam(QStringLiteral("DocPathJob"), QString());
    // Not the root of the disk: nothing is listed and nothing said.
    Folder_List_ToYYFile(QString(), QStringLiteral("1234"));
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(Getf_JobFolder_Existing(QStringLiteral("1234")), QString());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());

    Folder_List_ToYYFile(documents() + QStringLiteral("Missing"), QString());
    EXPECT_TRUE(listed().isEmpty());
    // The path was passed without a slash at its end; the message shows it with the slash added.
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("Path not found: ") + documents() + QStringLiteral("Missing/")});
}

TEST_F(FolderListing, TheFolderPicker)
{
    // The answers are used up in this order: the first call gets the folder, the second a cancel,
    // which comes back as an empty path.
    m_ui.queueFolder(m_jobs);
    m_ui.queueFolderCancel();
    EXPECT_EQ(Folder_Select(), m_jobs);
    EXPECT_EQ(Folder_Select(), QString());
    const std::vector<UiCall> asked = m_ui.callsOf(UiCallKind::SelectFolder);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Select Folder"));
    // Zero means that both answers came from the queue and the picker was not asked more often
    // than expected.
    EXPECT_EQ(m_ui.defaultedAnswers(), 0);
}

} // namespace
} // namespace zym::test
