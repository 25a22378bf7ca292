// Tests of the filer's record and lookup routines: audit fields from the logged-on user, lookups and their reports.
#include "filer/core/RecordHelpers.h"

#include "filer/core/DataFiles.h"
#include "tests/filer/core/FilerDataFixture.h"

#include "common/ValueHelpers.h"

#include <QFile>

namespace zym::test {
namespace {

// Checks the routines that add, change, delete, count and look up rows, on the main data file and
// on the e-mail file. Each test starts with four companies and one contact, whose names hold
// quotes, outer spaces or a leading number, because such texts are easily mistaken in a lookup.
// Results are read back over a separate connection, and the reports in m_ui are compared as well,
// since many of these routines differ mainly in what they say on failure. Routines ending in _DB
// take the handle as their first argument; the others are used here on the main file.
class FilerRecordHelpers : public FilerDataFixture {
protected:
    void SetUp() override
    {
        FilerDataFixture::SetUp();
        // The folder names are short codes by which a test knows the row it got. Company 3 is
        // stored with a space on each side, which the trimming test relies on.
        runIn(layout().mainFile(), QStringLiteral(
            "INSERT INTO Company (CompanyID, CompanyName, CompanyFolderName) VALUES "
            "(1, 'Acme', 'ACME'), (2, 'O''Brien \"Bros\"', 'OB'), (3, ' Spaced ', 'SP'), (4, '12 High Street', 'HS')"));
        // Contact 7 is the only one; the contact query turns it into "AnnLee" and "AL".
        runIn(layout().mainFile(), QStringLiteral(
            "INSERT INTO CompanyContact (CompanyContactID, CompanyID, FirstName, LastName) VALUES (7, 1, 'Ann', 'Lee')"));
    }
    QVariantMap row(const QString &file, const QString &sql, const QVariantList &binds = {})
    {
        Result<Database> own = Database::open(file);
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns nothing.
        EXPECT_TRUE(own);
        Result<QList<QVariantMap>> rows = own.value().query(sql, binds);
        EXPECT_TRUE(rows) << rows.errorText().toStdString();
        // An empty map stands for a failed query as well as for no row, so every field then reads
        // as an invalid value.
        return rows && !rows.value().isEmpty() ? rows.value().first() : QVariantMap();
    }
};

TEST_F(FilerRecordHelpers, AnAddedRowIsStampedWithTheLoggedOnUser)
{
    const qint64 user = addLoggedOnUser();
    // After the table, the key field and the flag for an auto-numbered key come pairs of field and
    // value. The new key is returned, and 0 means that no row was added.
    const qint64 id = rstRecord_Append(QStringLiteral("Job"), QStringLiteral("JobID"), true, QStringLiteral("JobNo"),
                                       QStringLiteral("J-'7'"), QStringLiteral("CompanyID"), 2);
    ASSERT_GT(id, 0);
    const QVariantMap r = row(layout().mainFile(), QStringLiteral("SELECT * FROM Job WHERE JobID = ?"), {id});
    EXPECT_EQ(r.value("JobNo"), QVariant(QStringLiteral("J-'7'")));
    EXPECT_EQ(r.value("CompanyID").toLongLong(), 2);
    EXPECT_EQ(r.value("CreatedByUserID").toLongLong(), user);
    EXPECT_EQ(r.value("LastUpdatedBYUserID").toLongLong(), user);
    // Nineteen characters is the length of a date and time down to the second, such as "2024-07-01
    // 12:30:00".
    EXPECT_EQ(r.value("CreatedTS").toString().size(), 19);
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(FilerRecordHelpers, WithoutALoggedOnUserANewRowHasNoUserAndAChangedRowGetsZero)
{
    // No user is added in this test, so the routines have no number to stamp. The row goes into
    // the e-mail file through its own handle.
    const qint64 id = rstRecord_Append_DB(EmailDB(), QStringLiteral("zmtMailbox"), QStringLiteral("MailboxID"), true,
                                          QStringLiteral("MailboxName"), QStringLiteral("Front desk"));
    ASSERT_GT(id, 0);
    QVariantMap r = row(layout().emailFile(), QStringLiteral("SELECT * FROM zmtMailbox WHERE MailboxID = ?"), {id});
    EXPECT_TRUE(r.value("CreatedByUserID").isNull());
    EXPECT_TRUE(r.value("LastUpdatedBYUserID").isNull());
    // The time of creation does not depend on a user and is set in any case.
    EXPECT_FALSE(r.value("CreatedTS").isNull());

    EXPECT_TRUE(rstRecord_Update_DB(EmailDB(), QStringLiteral("zmtMailbox"), QStringLiteral("MailboxID"), id,
                                    QStringLiteral("EmailStore"), QStringLiteral("Front")));
    r = row(layout().emailFile(), QStringLiteral("SELECT * FROM zmtMailbox WHERE MailboxID = ?"), {id});
    EXPECT_EQ(r.value("EmailStore"), QVariant(QStringLiteral("Front")));
    EXPECT_EQ(r.value("LastUpdatedBYUserID").toLongLong(), 0);
}

TEST_F(FilerRecordHelpers, AKeyThatIsNotAutoNumberedIsTheNextNumberOnAnEmptyTableOne)
{
    // With the flag false the routine works out the key itself: the table is empty, so the first
    // key is 1.
    EXPECT_EQ(rstRecord_Append(QStringLiteral("JobTask"), QStringLiteral("JobTaskID"), false, QString(), QString(),
                               QStringLiteral("JobID"), 3),
              1);
    EXPECT_EQ(rstRecord_Append(QStringLiteral("JobTask"), QStringLiteral("JobTaskID"), false), 2);
    // Keys 1 and 2 are in use now, so the next is 3. Asking for it adds no row.
    EXPECT_EQ(Getf_NextID(QStringLiteral("JobTask"), QStringLiteral("JobTaskID")), 3);
    // This variant also takes a SELECT as its source and numbers within it. Only the first row has
    // JobID 3, its key is 1, and so the next number is 2 although the table already holds a 2.
    EXPECT_EQ(Getf_NextID_DB(CurrentDB(), QStringLiteral("SELECT * FROM JobTask WHERE JobID = 3"), QStringLiteral("JobTaskID")), 2);
}

TEST_F(FilerRecordHelpers, FailuresAreReportedInTheirOwnWordsAndGiveTheNeutralValue)
{
    EXPECT_EQ(rstRecord_Append(QStringLiteral("NoSuchTable"), QStringLiteral("ID"), true), 0);
    EXPECT_FALSE(rstRecord_Update(QStringLiteral("NoSuchTable"), QStringLiteral("ID"), 1, QStringLiteral("x"), 1));
    EXPECT_FALSE(rstRecord_Delete(QStringLiteral("NoSuchTable"), QStringLiteral("ID"), 1));
    // Getf_NextID accepts only a table name and turns a SELECT away with a report, where the _DB
    // variant takes one.
    EXPECT_EQ(Getf_NextID(QStringLiteral("select * from Job"), QStringLiteral("JobID")), 0);
    EXPECT_EQ(Getf_RecordCount_DB(CurrentDB(), QStringLiteral("NoSuchTable")), 0);
    // Five failing calls give four reports. The comparison is exact, so it also fixes which
    // routine stays silent.
    EXPECT_EQ(shown(UiCallKind::Error),
              (QStringList{QStringLiteral("Table: NoSuchTable.  no such table: NoSuchTable"),
                           // rstRecord_Update reports nothing
                           QStringLiteral("no such table: NoSuchTable"),
                           QStringLiteral("\"select * from Job\" is not a valid table name"),
                           QStringLiteral("no such table: NoSuchTable")}));
}

TEST_F(FilerRecordHelpers, UpdatingOrDeletingAnUnknownKeyChangesNothingAndSaysNothing)
{
    // An unknown key gives the same false as a failure. The difference is that nothing is
    // reported.
    EXPECT_FALSE(rstRecord_Update(QStringLiteral("Company"), QStringLiteral("CompanyID"), 99, QStringLiteral("CompanyName"),
                                  QStringLiteral("x")));
    EXPECT_FALSE(rstRecord_Delete(QStringLiteral("Company"), QStringLiteral("CompanyID"), 99));
    EXPECT_TRUE(rstRecord_Delete(QStringLiteral("Company"), QStringLiteral("CompanyID"), 4));
    // Of the four companies only number 4 was deleted, which leaves three; the calls with key 99
    // took none away.
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT COUNT(*) FROM Company")).toLongLong(), 3);
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(FilerRecordHelpers, TableExistsIgnoresCase)
{
    EXPECT_TRUE(Getf_TableExistsYN(EmailDB(), QStringLiteral("zmtmailboxgroup")));
    // Under its bare name the table is not found through the e-mail handle, because it belongs to
    // the work file.
    EXPECT_FALSE(Getf_TableExistsYN(EmailDB(), QStringLiteral("yyEmail_List")));
    // The work file is attached once it exists, that is once the work handle has made it.
    ASSERT_NE(TempDB(), nullptr);
    // The prefix "work." directs the check to the attached file.
    EXPECT_TRUE(Getf_TableExistsYN(EmailDB(), QStringLiteral("work.yyEmail_List")));
}

TEST_F(FilerRecordHelpers, GetfFindFindsTextsWithQuotesNumbersAndTextsStartingWithANumber)
{
    // The key 2 is tried as a number and as text, and both must find company 2. "12 High Street"
    // has to be compared whole: cut down to the number 12 it would find nothing.
    const std::pair<QVariant, const char *> cases[] = {
        {2, "OB"},
        {QStringLiteral("2"), "OB"},
        {QStringLiteral("O'Brien \"Bros\""), "OB"},
        {QStringLiteral("12 High Street"), "HS"},
    };
    for (const auto &[key, folder] : cases) {
        // Picks the field the key belongs to: the number 2 and the text "2" go to CompanyID, the
        // other texts to CompanyName.
        const QString keyField = key.typeId() == QMetaType::Int || key.toString() == QLatin1String("2")
            ? QStringLiteral("CompanyID") : QStringLiteral("CompanyName");
        EXPECT_EQ(Getf_Find(QStringLiteral("Company"), QStringLiteral("CompanyFolderName"), key, keyField),
                  QVariant(QString::fromLatin1(folder)));
        EXPECT_EQ(Getf_Find_DB(CurrentDB(), QStringLiteral("Company"), QStringLiteral("CompanyFolderName"), key, keyField),
                  QVariant(QString::fromLatin1(folder)));
    }
    // Neither 0 nor null finds a company, and neither is an error, as the silent m_ui shows.
    EXPECT_TRUE(isEmptyValue(Getf_Find(QStringLiteral("Company"), QStringLiteral("CompanyName"), 0, QStringLiteral("CompanyID"))));
    EXPECT_TRUE(isEmptyValue(Getf_Find(QStringLiteral("Company"), QStringLiteral("CompanyName"), nullValue(),
                                       QStringLiteral("CompanyID"))));
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(FilerRecordHelpers, ASourceNamingTheContactQueryIsTheFixedQueryWhateverElseItSays)
{
    // The query joins the first and last name without a space, hence "AnnLee".
    EXPECT_EQ(Getf_Find(QStringLiteral("qaCompanyContact"), QStringLiteral("FullName"), 7, QStringLiteral("CompanyContactID")),
              QVariant(QStringLiteral("AnnLee")));
    // Taken literally, the condition for contact 5 would shut out contact 7. It is found, so the
    // text serves only to recognise the query and its own condition is dropped.
    EXPECT_EQ(Getf_Find_DB(CurrentDB(), QStringLiteral("SELECT * FROM qaCompanyContact WHERE CompanyContactID = 5"),
                           QStringLiteral("CoCoInit"), 7, QStringLiteral("CompanyContactID")),
              QVariant(QStringLiteral("AL")));
    // The saved query need not exist.
    runIn(layout().mainFile(), QStringLiteral("DROP VIEW qaCompanyContact"));
    EXPECT_EQ(Getf_Find(QStringLiteral("qaCompanyContact"), QStringLiteral("CoCoInit"), 7, QStringLiteral("CompanyContactID")),
              QVariant(QStringLiteral("AL")));
}

TEST_F(FilerRecordHelpers, GetfFindReportsAMissingSourceOrResultFieldInItsOwnWords)
{
    // The source opens and company 1 exists; only the result field is missing.
    EXPECT_TRUE(isEmptyValue(Getf_Find(QStringLiteral("Company"), QStringLiteral("Nope"), 1, QStringLiteral("CompanyID"))));
    EXPECT_TRUE(isEmptyValue(Getf_Find_DB(CurrentDB(), QStringLiteral("Missing"), QStringLiteral("Nope"), nullValue(),
                                          QStringLiteral("ID"))));
    // Two calls make three reports. Getf_Find gives one; Getf_Find_DB gives the database's error
    // first and then its own, in which the null key leaves nothing after "ID:ID=".
    EXPECT_EQ(shown(UiCallKind::Error),
              (QStringList{QStringLiteral("Getf_Find():- Problem with table/query  - Company-Nope   "
                                          "Item not found in this collection: no field Nope"),
                           QStringLiteral("Getf_Find_DB():- no such table: Missing"),
                           QStringLiteral("Getf_Find_DB():- Problem with table/query  - Missing-Nope  ID:ID=")}));
}

TEST_F(FilerRecordHelpers, GetfFindValueTrimsTheKeyWhereGetfFindValueDbLooksForItAsGiven)
{
    EXPECT_TRUE(isEmptyValue(Getf_FindValue(QStringLiteral("Company"), QStringLiteral("CompanyFolderName"), QString(),
                                            QStringLiteral("CompanyName"))));
    // The key is trimmed to "acme" and matched without regard to case, so it finds "Acme".
    EXPECT_EQ(Getf_FindValue(QStringLiteral("Company"), QStringLiteral("CompanyFolderName"), QStringLiteral("  acme  "),
                             QStringLiteral("CompanyName")),
              QVariant(QStringLiteral("ACME")));
    // The same key with its spaces kept matches no row.
    EXPECT_TRUE(isEmptyValue(Getf_FindValue_DB(CurrentDB(), QStringLiteral("Company"), QStringLiteral("CompanyFolderName"),
                                               QStringLiteral("  acme  "), QStringLiteral("CompanyName"))));
    // Because nothing is trimmed here, the name stored with its outer spaces is found.
    EXPECT_EQ(Getf_FindValue_DB(CurrentDB(), QStringLiteral("Company"), QStringLiteral("CompanyFolderName"),
                                QStringLiteral(" Spaced "), QStringLiteral("CompanyName")),
              QVariant(QStringLiteral("SP")));
    // A result field the table lacks gives Empty without a report; a source that cannot be opened is reported.
    EXPECT_TRUE(isEmptyValue(Getf_FindValue(QStringLiteral("Company"), QStringLiteral("Nope"), QStringLiteral("Acme"),
                                            QStringLiteral("CompanyName"))));
    // This has to stand before the next call, which does make a report.
    EXPECT_TRUE(m_ui.calls().empty());
    EXPECT_TRUE(isEmptyValue(Getf_FindValue(QStringLiteral("Missing"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"))));
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("no such table: Missing")});
}

TEST_F(FilerRecordHelpers, AHandleThatFailedToOpenIsAReportedFailure)
{
    // A null handle stands for a file that could not be opened. The routines must check it before
    // use and give their neutral values.
    EXPECT_EQ(rstRecord_Append_DB(nullptr, QStringLiteral("Company"), QStringLiteral("CompanyID"), true), 0);
    EXPECT_FALSE(rstRecord_Update_DB(nullptr, QStringLiteral("Company"), QStringLiteral("CompanyID"), 1,
                                     QStringLiteral("CompanyName"), 1));
    EXPECT_EQ(Getf_RecordCount_DB(nullptr, QStringLiteral("Company")), 0);
    // Three calls, two reports: the update says nothing, just as it does for a missing table.
    EXPECT_EQ(shown(UiCallKind::Error), (QStringList{QStringLiteral("Table: Company.  The data file is not open"),
                                                    QStringLiteral("The data file is not open")}));
}

} // namespace
} // namespace zym::test
