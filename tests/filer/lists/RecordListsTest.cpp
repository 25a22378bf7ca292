// Tests of the record lists: each list's columns, rows, joins and conditions, sort and search, the loader's failures and the sort-field chooser.
#include "filer/lists/RecordLists.h"

#include "filer/core/Globals.h"
#include "tests/filer/lists/ListsFixture.h"

#include "common/SystemHelpers.h"

namespace zym::test {
namespace {

// Loads every kind of record list from a small set of rows and compares captions, lines, sort
// order and record count. SetUp fills the main and e-mail files with rows that should be listed
// and rows that a join or condition should leave out. load passes the sort field and direction
// through globals and the search text through the form, then calls the loader; lines reads the
// result back and line builds the expected text in the same shape.
class RecordLists : public ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        const QString main = layout().mainFile();
        const QString email = layout().emailFile();
        // The two groups cover the values a yes/no column can hold: 1 and -1 are both shown as
        // YES, 0 as NO, and NULL as an empty text.
        m_client = insert(main, "INSERT INTO zmtGroup (GroupName, SystemYN, FileToOutlookYN, Outlook_FileToGroupLevelYN) "
                                "VALUES ('Client', 1, 1, 0)");
        m_supplier = insert(main, "INSERT INTO zmtGroup (GroupName, SystemYN, FileToOutlookYN, Outlook_FileToGroupLevelYN) "
                                  "VALUES ('Supplier', 1, NULL, -1)");
        // SystemYN is 0, so this group should be missing from the group list, and from the
        // mailbox's groups although a row below links it to the mailbox.
        const qint64 hidden = insert(main, "INSERT INTO zmtGroup (GroupName, SystemYN) VALUES ('Hidden', 0)");
        // The small first letter shows that sorting ignores case: compared by character code,
        // "acme Ltd" would come after "Zeta" and not before "Beta & Co".
        m_acme = insert(main, "INSERT INTO Company (CompanyName, CompanyFolderName) VALUES ('acme Ltd', 'Acme')");
        m_beta = insert(main, "INSERT INTO Company (CompanyName, CompanyFolderName) VALUES ('Beta & Co', 'O''Neil Files')");
        m_zeta = insert(main, "INSERT INTO Company (CompanyName) VALUES ('Zeta')");
        m_ann = insert(main, QStringLiteral("INSERT INTO CompanyContact (CompanyID, Email) VALUES (%1, 'ann@acme.test')").arg(m_acme));
        m_bob = insert(main, QStringLiteral("INSERT INTO CompanyContact (CompanyID, Email) VALUES (%1, 'bob@beta.test')").arg(m_beta));
        // A contact without an address, and below it one whose company 999 does not exist; the
        // contact list should show neither.
        insert(main, QStringLiteral("INSERT INTO CompanyContact (CompanyID, Email) VALUES (%1, NULL)").arg(m_acme));
        insert(main, "INSERT INTO CompanyContact (CompanyID, Email) VALUES (999, 'orphan@x.test')");
        m_j100 = insert(main, QStringLiteral("INSERT INTO Job (JobNo, JobName, CompanyID, JobDocFolder) "
                                             "VALUES ('J100', 'New Wing', %1, 'Folder Alpha')").arg(m_acme));
        m_j200 = insert(main, QStringLiteral("INSERT INTO Job (JobNo, JobName, CompanyID) VALUES ('J200', 'Roof', %1)").arg(m_beta));
        // This job's company does not exist, so the job list should leave it out.
        insert(main, "INSERT INTO Job (JobNo, JobName, CompanyID) VALUES ('J300', 'Ghost', 999)");
        m_zed = insert(main, "INSERT INTO zmtUser (UserID, WindowsUserID, FirstName, UserLevelID, DeactivatedYN) "
                             "VALUES ('zed', 'zed', 'Zed', 3, 1)");
        // amy, with user level 9, is expected to be missing from the user list, which holds zed
        // and the logged-on user.
        insert(main, "INSERT INTO zmtUser (UserID, WindowsUserID, FirstName, UserLevelID) VALUES ('amy', 'amy', 'Amy', 9)");
        m_structural = insert(main, "INSERT INTO zmtStaffGroup (StaffGroupName, StaffGroupCode) VALUES ('Structural', 'ST')");
        m_mechanical = insert(main, "INSERT INTO zmtStaffGroup (StaffGroupName, StaffGroupCode) VALUES ('Mechanical', 'ME')");

        m_alpha = insert(email, QStringLiteral("INSERT INTO zmtMailbox (MailboxName, EmailStore, UserIDNo, SynchActiveYN) "
                                               "VALUES ('Alpha box', 'alpha', %1, 1)").arg(m_zed));
        // No user has number 999, so this mailbox should not be listed.
        insert(email, "INSERT INTO zmtMailbox (MailboxName, EmailStore, UserIDNo) VALUES ('Orphan box', 'orphan', 999)");
        m_groupClient = insert(email, QStringLiteral("INSERT INTO zmtMailboxGroup (MailboxID, GroupID, FileToOutlookYN, "
                                                     "FileToGroupLevelYN) VALUES (%1, %2, 1, 0)").arg(m_mailbox).arg(m_client));
        m_groupSupplier = insert(email, QStringLiteral("INSERT INTO zmtMailboxGroup (MailboxID, GroupID, FileToOutlookYN, "
                                                       "FileToGroupLevelYN) VALUES (%1, %2, NULL, 1)").arg(m_mailbox).arg(m_supplier));
        insert(email, QStringLiteral("INSERT INTO zmtMailboxGroup (MailboxID, GroupID) VALUES (%1, %2)").arg(m_mailbox).arg(hidden));
        // This row belongs to the other mailbox. The list of mailbox groups shows those of the
        // logged-on mailbox alone, so Client must appear there once and not twice.
        insert(email, QStringLiteral("INSERT INTO zmtMailboxGroup (MailboxID, GroupID) VALUES (%1, %2)").arg(m_alpha).arg(m_client));
        // One folder with a job and one without, whose job number is shown as an empty text; the
        // third names a contact that does not exist and should be left out.
        m_folderAnn = insert(email, QStringLiteral("INSERT INTO EmailFolder (CompanyContactID, CompanyName, JobNo) "
                                                   "VALUES (%1, 'acme Ltd', 'J100')").arg(m_ann));
        m_folderBob = insert(email, QStringLiteral("INSERT INTO EmailFolder (CompanyContactID, CompanyName) "
                                                   "VALUES (%1, 'Beta & Co')").arg(m_bob));
        insert(email, "INSERT INTO EmailFolder (CompanyContactID, CompanyName) VALUES (999, 'Lost')");
    }

    qint64 insert(const QString &file, const QString &sql)
    {
        // Each call opens its own connection and closes it on return, so none is held open while a
        // list loads. The new id has to be read from the connection that did the insert.
        Result<Database> db = Database::open(file);
        EXPECT_TRUE(db) << db.errorText().toStdString();
        Result<qint64> ran = db.value().execute(sql);
        EXPECT_TRUE(ran) << ran.errorText().toStdString() << " " << sql.toStdString();
        return db.value().lastInsertId();
    }
    qint64 insert(const QString &file, const char *sql) { return insert(file, QLatin1String(sql)); }

    // Every line as its key and the texts of its visible columns after the id.
    QStringList lines() const
    {
        QStringList all;
        for (int row = 0; row < m_form.list.rowCount(); ++row) {
            QStringList texts{m_form.list.model().key(row)};
            for (int column = 1; column < m_form.list.model().columnCount(); ++column)
                texts << m_form.list.model().text(row, column);
            all << texts.join(QLatin1Char('|'));
        }
        return all;
    }

    void load(qint32 listType, const char *sortField, bool ascending = false, const QString &search = QString())
    {
        // The loader takes its order from these two globals, and they keep their values after the
        // call. A test can therefore change one of them and load again, as a click on a column
        // header does.
        gsSortField = QLatin1String(sortField);
        gfSortAscYN = ascending;
        m_form.search = search;
        Filer_ListView1_Load_List(listType, m_form);
    }

    static QString line(qint64 id, const QStringList &texts)
    {
        // Empty texts keep their bars: for id 3, "Zeta" and an empty folder the line is
        // "mta3|Zeta|".
        return (QStringList{QStringLiteral("mta%1").arg(id)} + texts).join(QLatin1Char('|'));
    }

    qint64 m_client = 0, m_supplier = 0, m_acme = 0, m_beta = 0, m_zeta = 0, m_ann = 0, m_bob = 0, m_j100 = 0,
           m_j200 = 0, m_zed = 0, m_structural = 0, m_mechanical = 0, m_alpha = 0, m_groupClient = 0,
           m_groupSupplier = 0, m_folderAnn = 0, m_folderBob = 0;
};

TEST_F(RecordLists, EachListShowsItsColumnsAndRowsInTheMenusOrderDescending)
{
    // The logged-on user is stored under the Windows user name, which differs from machine to
    // machine and so has to be asked for.
    const QString me = Get_WindowsUserName();
    struct Case {
        qint32 listType;
        const char *sortField;
        QStringList captions;
        QStringList expected;
    };
    // Two of the sort texts name two fields and give the first its own direction: ASC puts the
    // inactive mailbox before the active one, and DESC the deactivated user before the other.
    const QList<Case> cases{
        {2, "GroupName", {"ID", "Group Name", "File to Company Folder in Outlook", "File to Group Folder in Outlook"},
         {line(m_groupSupplier, {"Supplier", "", "YES"}), line(m_groupClient, {"Client", "YES", "NO"})}},
        {3, "Email", {"ID", "Email", "Company Name", "Job No"},
         {line(m_folderBob, {"bob@beta.test", "Beta & Co", ""}), line(m_folderAnn, {"ann@acme.test", "acme Ltd", "J100"})}},
        {4, "CompanyName", {"ID", "Company Name", "Company Filing Folder"},
         {line(m_zeta, {"Zeta", ""}), line(m_beta, {"Beta & Co", "O'Neil Files"}), line(m_acme, {"acme Ltd", "Acme"})}},
        {5, "Email", {"ID", "Email", "Company"},
         {line(m_bob, {"bob@beta.test", "Beta & Co"}), line(m_ann, {"ann@acme.test", "acme Ltd"})}},
        {6, "SynchActiveYN ASC, MailboxName", {"ID", "Mailbox Name", "Email Store", "Active", "User-ID"},
         {line(m_mailbox, {"Pat's box", "pat", "NO", me}), line(m_alpha, {"Alpha box", "alpha", "YES", "zed"})}},
        {7, "GroupName", {"ID", "Group Name", "File to Company Folder in Outlook", "File to Group Folder in Outlook"},
         {line(m_supplier, {"Supplier", "", "YES"}), line(m_client, {"Client", "YES", "NO"})}},
        {8, "JobNo", {"ID", "Job No", "Job Name", "Company", "Job Filing Folder"},
         {line(m_j200, {"J200", "Roof", "Beta & Co", ""}), line(m_j100, {"J100", "New Wing", "acme Ltd", "Folder Alpha"})}},
        {9, "DeactivatedYN DESC, UserID", {"ID", "User ID", "User Level", "First Name", "Deactivated", "Windows User ID"},
         {line(m_zed, {"zed", "3", "Zed", "YES", "zed"}), line(m_user, {me, "1", "Pat", "NO", me})}},
        {11, "StaffGroupName", {"ID", "Staff Group Name"},
         {line(m_structural, {"Structural"}), line(m_mechanical, {"Mechanical"})}},
    };
    for (const Case &c : cases) {
        // All the lists load into the same form, so each load also has to replace the columns and
        // lines of the one before.
        load(c.listType, c.sortField);
        EXPECT_EQ(captions(), c.captions) << c.listType;
        EXPECT_EQ(lines(), c.expected) << c.listType;
        EXPECT_EQ(m_form.recordCount, c.expected.size()) << c.listType;
        // After a load the first line is the selected one, and it alone.
        EXPECT_EQ(m_form.list.selectedRow(), 0) << c.listType;
        EXPECT_EQ(m_form.list.selection().selectedRows().size(), 1) << c.listType;
        EXPECT_EQ(gsSortOrder, QStringLiteral("DESC"));
    }
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

TEST_F(RecordLists, TheContactListCanBeNarrowedToOneCompany)
{
    // A company id other than 0 narrows the contact list. Bob belongs to the other company, and
    // acme's second contact has no address, which leaves Ann.
    gnCurCompanyID = static_cast<qint32>(m_acme);
    load(5, "Email");
    EXPECT_EQ(lines(), QStringList{line(m_ann, {"ann@acme.test", "acme Ltd"})});
}

TEST_F(RecordLists, TheSearchLooksInTheFirstThreeVisibleColumnsAndTakesTheTextAsItIs)
{
    struct Case {
        qint32 listType;
        const char *sortField;
        const char *search;
        QList<qint64> expected;
    };
    // The mailbox search for "zed" finds nothing because the user id is that list's fourth visible
    // column, although Alpha box shows it. The last two contact searches tell text from syntax:
    // pasted into the SQL, the one with OR 1=1 could match every contact, and a percent sign taken
    // as a wildcard would do the same.
    const QList<Case> cases{
        {4, "CompanyName", "o'neil", {m_beta}},           // the filing folder, an apostrophe, any case
        {4, "CompanyName", "ACME", {m_acme}},
        {8, "JobNo", "acme", {m_j100}},                   // the company, the job list's third column
        {8, "JobNo", "roof", {m_j200}},
        {8, "JobNo", "Folder Alpha", {}},                  // the fourth column is not searched
        {6, "MailboxName", "zed", {}},
        {6, "MailboxName", "ALPHA", {m_alpha}},
        {11, "StaffGroupName", "struct", {m_structural}},
        {5, "Email", "x') OR 1=1 --", {}},
        {5, "Email", "%", {}},
        {3, "Email", "beta", {m_folderBob}},
    };
    for (const Case &c : cases) {
        load(c.listType, c.sortField, false, QLatin1String(c.search));
        QStringList expected;
        for (qint64 id : c.expected)
            expected << QStringLiteral("mta%1").arg(id);
        EXPECT_EQ(keys(), expected) << c.listType << " " << c.search;
    }
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

TEST_F(RecordLists, AColumnClickSortsByThatColumnAndOnlyTheListsOwnFieldsSort)
{
    load(4, "CompanyName");
    ASSERT_EQ(column(1), (QStringList{"Zeta", "Beta & Co", "acme Ltd"}));

    // One click on "Company Filing Folder": the direction flips, the field is that column's.
    gfSortAscYN = !gfSortAscYN;
    // Columns are counted from 1 with the id column included, so 3 is the company list's second
    // visible column.
    gsSortField = Filer_ListView1_SortField(3, 4);
    EXPECT_EQ(gsSortField, QStringLiteral("CompanyFolderName"));
    Filer_ListView1_Load_List(4, m_form);
    // Ascending, the company without a filing folder comes first, as its text is empty.
    EXPECT_EQ(column(2), (QStringList{"", "Acme", "O'Neil Files"}));
    EXPECT_EQ(gsSortOrder, QStringLiteral("ASC"));

    // Anything else sorts by the first visible column.
    for (const char *other : {"", "Bogus", "CompanyName DESC", "CompanyName; DELETE FROM Company", "JobNo"}) {
        // The texts are an empty one, an unknown name, a real field with a direction added, a
        // field followed by a second statement, and a field of another list. None is accepted as a
        // sort field, and so "CompanyName DESC" does not turn the order round: the ascending flag
        // still decides.
        load(4, other, true);
        EXPECT_EQ(column(1), (QStringList{"acme Ltd", "Beta & Co", "Zeta"})) << other;
    }
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

TEST_F(RecordLists, TheSortFieldOfAClickedColumn)
{
    load(9, "UserID");
    // In list 1 the columns 1, 5, 7 and 11 all lead to the sent date. The user list has six
    // columns, so 7 and 11 give an empty field there, without an error.
    const struct {
        int column;
        qint32 listType;
        const char *field;
    } cases[] = {
        {1, 1, "EmailSentDateTime"}, {2, 1, "InOutName1"}, {3, 1, "ContactEmailAddress"}, {4, 1, "EmailSubject"},
        {5, 1, "EmailSentDateTime"}, {6, 1, "CompanyContactID"}, {7, 1, "EmailSentDateTime"}, {11, 1, "EmailSentDateTime"},
        {1, 9, "UserIDNo"}, {3, 9, "UserLevelNo"}, {6, 9, "WindowsUserID"}, {7, 9, ""}, {11, 9, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Filer_ListView1_SortField(c.column, c.listType), QLatin1String(c.field)) << c.column << " " << c.listType;
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());

    // Columns 12 and 0 lie outside the accepted range of 1 to 11: both give an empty field, and
    // each shows an error.
    EXPECT_EQ(Filer_ListView1_SortField(12, 9), QString());
    EXPECT_EQ(Filer_ListView1_SortField(0, 9), QString());
    EXPECT_EQ(shown(UiCallKind::Error).size(), 2);
}

TEST_F(RecordLists, ListTypesWithoutRecordListChangeOnlyTheColumnTableAndTheDirection)
{
    load(4, "CompanyName");
    const QStringList before = lines();
    for (qint32 other : {1, 10}) {
        // The direction starts as descending and flips in each round, so type 1 is checked with
        // ASC and type 10 with DESC.
        gfSortAscYN = !gfSortAscYN;
        Filer_ListView1_Load_List(other, m_form);
        EXPECT_EQ(lines(), before);
        EXPECT_EQ(gsSortOrder, gfSortAscYN ? QStringLiteral("ASC") : QStringLiteral("DESC"));
        // Every entry of the column table is blanked, so no field of the company list stays behind
        // in it, although that list's lines are still on the screen.
        for (const RecordListColumn &entry : recordListColumnTable())
            EXPECT_TRUE(entry.field.isEmpty() && entry.caption.isEmpty() && entry.table.isEmpty());
    }
}

TEST_F(RecordLists, AQueryThatCannotRunIsReportedAndTheListStaysAsItWas)
{
    load(4, "CompanyName");
    const QStringList before = lines();
    // A number that the three companies could not produce, so an unchanged 77 shows that the
    // failed load did not set the count.
    m_form.recordCount = 77;

    EXPECT_EQ(Filer_ListView1_Load_Records({QStringLiteral("SELECT * FROM NoSuchTable"), {}}, m_form), 0);

    EXPECT_EQ(lines(), before);
    EXPECT_EQ(m_form.recordCount, 77);
    const QStringList errors = shown(UiCallKind::Error);
    // One failure gives two messages: the database's own, which names the table, and one for the
    // field, whose name is empty because no record was read.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors.at(0).contains(QStringLiteral("NoSuchTable"))) << errors.at(0).toStdString();
    EXPECT_EQ(errors.at(1), QStringLiteral("Field: "));
}

TEST_F(RecordLists, AnEmptyListShowsItsHeadersAndACountOfNone)
{
    load(11, "StaffGroupName", false, QStringLiteral("nothing like it"));
    EXPECT_EQ(captions(), (QStringList{"ID", "Staff Group Name"}));
    EXPECT_EQ(m_form.list.rowCount(), 0);
    // The form starts with -1 for a count never set, so 0 shows that the loader did report the
    // empty result.
    EXPECT_EQ(m_form.recordCount, 0);
    // With no line to select, the selected row is -1 and not the usual first line, 0.
    EXPECT_EQ(m_form.list.selectedRow(), -1);
}

} // namespace
} // namespace zym::test
