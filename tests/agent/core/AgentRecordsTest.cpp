// Tests of the agent's record helpers: batch numbers, routing by table name, audit users, lookups and the last value of a source.
#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentRecords.h"

#include "common/ValueHelpers.h"
#include "tests/agent/core/AgentFixture.h"

#include <QDate>

namespace zym::test {
namespace {

// Checks the record helpers by calling them on the fixture's database files and then reading the
// stored rows back with plain SQL, so that a return value is not the only evidence. The fixture's
// mainExec prepares rows behind the helpers' backs, and in the memo tests it plays the other
// program whose changes a memo must not notice. The tests work on the main, action and email
// files, on the global user number, and on the recorded user interface calls. Where a test ends by
// expecting no such calls, it also proves that the helpers raised no message on the way.
class AgentRecords : public AgentFixture {
protected:
    // Writes the row with a key and number of the test's choosing, so that key order and number
    // order can be made to disagree.
    void addBatch(qint64 id, qint64 no, const QVariant &type)
    {
        mainExec(QStringLiteral("INSERT INTO Batch (BatchID, BatchNo, BatchTypeID) VALUES (?, ?, ?)"), {id, no, type});
    }
    // Gives an empty map for a missing row as well as for a failed query, and only the failed
    // query is reported here. Fields of an empty map read as 0 or Null, so callers first assert
    // that the id they pass is not 0.
    QVariantMap batch(qint64 id)
    {
        Result<QList<QVariantMap>> rows = mainDb().query(QStringLiteral("SELECT * FROM Batch WHERE BatchID = ?"), {id});
        EXPECT_TRUE(rows.ok());
        return rows.ok() && !rows.value().isEmpty() ? rows.value().first() : QVariantMap();
    }
};

TEST_F(AgentRecords, FirstBatchOfATypeIsNumberOne)
{
    // Has to be set before the append, which takes both audit columns from it.
    gnUserIDNo = 5;
    const qint64 id = Batch_Append(1);
    ASSERT_NE(id, 0);
    const QVariantMap row = batch(id);
    EXPECT_EQ(row.value(QStringLiteral("BatchNo")).toInt(), 1);
    EXPECT_EQ(row.value(QStringLiteral("BatchTypeID")).toInt(), 1);
    // The date in the form of every stored date, at midnight.
    EXPECT_EQ(row.value(QStringLiteral("BatchDate")).toString(),
              QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
    EXPECT_EQ(row.value(QStringLiteral("CreatedByUserID")).toInt(), 5);
    EXPECT_EQ(row.value(QStringLiteral("LastUpdatedBYUserID")).toInt(), 5);
    EXPECT_FALSE(row.value(QStringLiteral("CreatedTS")).isNull());
    EXPECT_EQ(uiCallCount(), 0);
}

TEST_F(AgentRecords, BatchNumbersTable)
{
    struct Case {
        const char *name;
        qint64 type;
        qint64 expectedNo;
    };
    // The last type-1 batch is 41; a later type-2 batch is 7; a type-3 batch numbered 90 was
    // added after one numbered 12 but has the lower key, so 12 is the last of that type.
    addBatch(1, 40, 1);
    addBatch(2, 41, 1);
    addBatch(3, 7, 2);
    addBatch(20, 12, 3);
    addBatch(10, 90, 3);
    // The cases share one table and each call adds a batch to it, so their order matters. Type 4
    // must stay last: its new batch then has the highest key, and the type 0 check after the loop
    // counts on from its number, 1 + 1 = 2.
    const Case cases[] = {
        {"type 1 numbers on from its own last batch", 1, 42},
        {"type 2", 2, 8},
        {"type 3: the last is the highest key", 3, 13},
        {"a type without batches starts at 1", 4, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = Batch_Append(c.type);
        ASSERT_NE(id, 0);
        EXPECT_EQ(batch(id).value(QStringLiteral("BatchNo")).toLongLong(), c.expectedNo);
    }
    // Type 0 numbers on from the batch with the highest key of any type (the type-4 batch just
    // added, number 1) and leaves the type unset.
    const qint64 any = Batch_Append(0);
    ASSERT_NE(any, 0);
    EXPECT_EQ(batch(any).value(QStringLiteral("BatchNo")).toLongLong(), 2);
    EXPECT_TRUE(batch(any).value(QStringLiteral("BatchTypeID")).isNull());
}

TEST_F(AgentRecords, AFailedBatchLeavesNothingBehind)
{
    // The trigger fires on an update of BatchDate and lets an insert pass. The append therefore
    // fails when its row already exists, and the count of 0 below shows that this row was taken
    // back, not that it was never made.
    mainExec(QStringLiteral("CREATE TRIGGER no_dates BEFORE UPDATE OF BatchDate ON Batch BEGIN SELECT RAISE(ABORT, 'dates refused'); END"));
    EXPECT_EQ(Batch_Append(1), 0);
    EXPECT_EQ(mainValue(QStringLiteral("SELECT COUNT(*) FROM Batch")).toInt(), 0);
    // An assertion that ends the test, because front() on the next line needs a list that is not
    // empty.
    ASSERT_EQ(shown(UiCallKind::Error).size(), 1);
    EXPECT_TRUE(shown(UiCallKind::Error).front().contains(QStringLiteral("dates refused")));
}

TEST_F(AgentRecords, UpdateGoesToTheFileThatHoldsTheTable)
{
    // The rows go in through the handle of the file that holds each table. The helper under test
    // is given only a table name and has to find the same file by itself.
    Result<qint64> action = actionDb().execute(QStringLiteral("INSERT INTO Action (ActionID, SubjectText) VALUES (3, 'old')"));
    ASSERT_TRUE(action.ok()) << action.errorText().toStdString();
    ASSERT_TRUE(actionDb().execute(QStringLiteral("INSERT INTO ActionFile (ActionFileID, ActionID, FileName) VALUES (4, 3, 'a')")).ok());
    addBatch(6, 1, 1);
    mainExec(QStringLiteral("INSERT INTO Company (CompanyID, CompanyName) VALUES (8, 'Acme')"));

    struct Case {
        const char *table;
        const char *key;
        qint64 id;
        const char *field;
        Database *file;
    };
    const Case cases[] = {
        {"Action", "ActionID", 3, "SubjectText", &actionDb()},
        {"ActionFile", "ActionFileID", 4, "FileName", &actionDb()},
        {"Batch", "BatchID", 6, "BatchDate", &mainDb()},
        {"Company", "CompanyID", 8, "CompanyName", &mainDb()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_TRUE(rstRecord_Update(QString::fromLatin1(c.table), QString::fromLatin1(c.key), c.id,
                                     QString::fromLatin1(c.field), QStringLiteral("new")));
        // Reads through the file named in the case, so an update that went to another file would
        // show up here. Table and field names are put into the text because a bound parameter can
        // stand only for a value.
        Result<QVariant> value = c.file->queryValue(QStringLiteral("SELECT [%1] FROM [%2] WHERE [%3] = ?")
                                                        .arg(QString::fromLatin1(c.field), QString::fromLatin1(c.table),
                                                             QString::fromLatin1(c.key)),
                                                    {c.id});
        ASSERT_TRUE(value.ok());
        EXPECT_EQ(value.value().toString(), QStringLiteral("new"));
    }
    // No company has key 99: the update answers false, and the count below shows that a missing
    // row raises no message.
    EXPECT_FALSE(rstRecord_Update(QStringLiteral("Company"), QStringLiteral("CompanyID"), 99, QStringLiteral("CompanyName"), 1));
    EXPECT_EQ(uiCallCount(), 0);
}

TEST_F(AgentRecords, AuditUserZeroIsWrittenOnAddingOnly)
{
    gnUserIDNo = 0;
    // Nobody is loaded and the login name names no user: the number is 0.
    const qint64 id = rstRecord_Append(QStringLiteral("Company"), QStringLiteral("CompanyID"), true,
                                       QStringLiteral("CompanyName"), QStringLiteral("Acme"));
    ASSERT_NE(id, 0);
    // Compared as a value and not through toInt(), which would turn a Null into 0 as well and hide
    // that nothing was written.
    EXPECT_EQ(mainValue(QStringLiteral("SELECT CreatedByUserID FROM Company WHERE CompanyID = ?"), {id}), QVariant(0));
    EXPECT_EQ(mainValue(QStringLiteral("SELECT LastUpdatedBYUserID FROM Company WHERE CompanyID = ?"), {id}), QVariant(0));

    // Plants a user number that differs from 0, so that an update writing the current user 0 would
    // be noticed: the 9 has to survive the change of Email.
    mainExec(QStringLiteral("UPDATE Company SET LastUpdatedBYUserID = 9 WHERE CompanyID = ?"), {id});
    EXPECT_TRUE(rstRecord_Update(QStringLiteral("Company"), QStringLiteral("CompanyID"), id, QStringLiteral("Email"),
                                 QStringLiteral("a@b.c")));
    EXPECT_EQ(mainValue(QStringLiteral("SELECT LastUpdatedBYUserID FROM Company WHERE CompanyID = ?"), {id}), QVariant(9));

    // An unknown table gives the id 0 and exactly one message, which begins with the table's name.
    EXPECT_EQ(rstRecord_Append(QStringLiteral("NoSuchTable"), QStringLiteral("ID"), true), 0);
    ASSERT_EQ(shown(UiCallKind::Error).size(), 1);
    EXPECT_TRUE(shown(UiCallKind::Error).front().startsWith(QStringLiteral("Table: NoSuchTable.  ")));
}

TEST_F(AgentRecords, DeleteWithoutAHandleUsesTheMainFile)
{
    mainExec(QStringLiteral("INSERT INTO Company (CompanyID, CompanyName) VALUES (8, 'Acme')"));
    // The helper takes the handle by reference and fills in an empty one, so after the first call
    // the variable holds the main file's handle and the second call goes through it.
    Database *handle = nullptr;
    EXPECT_TRUE(rstRecord_Delete_DB(handle, QStringLiteral("Company"), QStringLiteral("CompanyID"), 8));
    EXPECT_EQ(handle, CurrentDB());
    // The row went with the first call; deleting a key that is not there answers false.
    EXPECT_FALSE(rstRecord_Delete_DB(handle, QStringLiteral("Company"), QStringLiteral("CompanyID"), 8));
    EXPECT_EQ(mainValue(QStringLiteral("SELECT COUNT(*) FROM Company")).toInt(), 0);
}

TEST_F(AgentRecords, LookupsTable)
{
    mainExec(QStringLiteral("INSERT INTO CompanyContact (CompanyContactID, CompanyID, FirstName, LastName) VALUES (5, 1, 'Jane', 'Doe')"));
    // The doubled quote is SQL's way of writing one, so the stored name is O'Neill & Co. Looking
    // it up by name fails unless the helper copes with the quote in its criterion.
    mainExec(QStringLiteral("INSERT INTO Company (CompanyID, CompanyName, Email) VALUES (1, 'O''Neill & Co', NULL)"));
    struct Case {
        const char *name;
        // Held as a function so that the lookup runs inside the loop, under the trace that names
        // its case.
        std::function<QVariant()> call;
        QVariant expected; // invalid: Empty
        // Keeps two outcomes apart: a row was found but its field is Null, or no row was found and
        // the answer is Empty.
        bool nullExpected;
    };
    const QString company = QStringLiteral("Company");
    const QString name = QStringLiteral("CompanyName");
    const QString id = QStringLiteral("CompanyID");
    const QString oNeill = QStringLiteral("O'Neill & Co");
    const Case cases[] = {
        {"Getf_Find by number", [&] { return Getf_Find(company, name, 1, id); }, oNeill, false},
        {"Getf_Find of 0 finds nothing", [&] { return Getf_Find(company, name, 0, id); }, QVariant(), false},
        {"Getf_Find of a Null field", [&] { return Getf_Find(company, QStringLiteral("Email"), 1, id); }, QVariant(), true},
        {"Getf_Find2 of the contact query",
         [] {
             // The source may be a whole SELECT with its own condition, and the key is still
             // passed beside it. The initials JD come from Jane Doe.
             return Getf_Find2(QStringLiteral("SELECT * FROM qaCompanyContact WHERE CompanyContactID = 5"),
                               QStringLiteral("CoCoInit"), 5, QStringLiteral("CompanyContactID"));
         },
         QStringLiteral("JD"), false},
        {"Getf_FindValue with a quote", [&] { return Getf_FindValue(company, id, oNeill, name); }, QVariant(1), false},
        {"Getf_FindValue keeps the blanks", [&] { return Getf_FindValue(company, id, QLatin1Char(' ') + oNeill, name); },
         QVariant(), false},
        {"Getf_RecordCount", [] { return QVariant(Getf_RecordCount(QStringLiteral("SELECT * FROM Company"))); }, QVariant(1),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant value = c.call();
        // Must be asked first: the Null case also has an invalid expected value and would
        // otherwise be checked as Empty.
        if (c.nullExpected) {
            EXPECT_TRUE(isNullValue(value));
        } else if (!c.expected.isValid()) {
            EXPECT_TRUE(isEmptyValue(value));
        } else {
            // Compared as text, so the integer type in which a number comes back does not matter.
            EXPECT_EQ(valueText(value), valueText(c.expected));
        }
    }
    EXPECT_EQ(uiCallCount(), 0);
}

// While a memo is open, a lookup in a table of the main file is read once: another program's change
// is seen after the memo, the main handle's own writes at once; a memo opened inside it ends nothing.
// The tables of the attached files are read each time, as the program writes them through their
// own handles.
TEST_F(AgentRecords, AMemoRemembersMainFileLookupsUntilTheMainHandleWritesOrItCloses)
{
    mainExec(QStringLiteral("INSERT INTO Company (CompanyID, CompanyName, CompanyFolderName) VALUES (1, 'Acme', 'ACME')"));
    ASSERT_TRUE(emailDb().execute(QStringLiteral("INSERT INTO zmtMailbox (MailboxID, MailboxName) VALUES (41, 'Front')")).ok());
    const QString company = QStringLiteral("Company");
    const QString companyId = QStringLiteral("CompanyID");
    const auto name = [&] { return valueText(Getf_Find(company, QStringLiteral("CompanyName"), 1, companyId)); };
    const auto mailbox = [] {
        return valueText(Getf_Find2(QStringLiteral("zmtMailbox"), QStringLiteral("MailboxName"), 41, QStringLiteral("MailboxID")));
    };
    mainExec(QStringLiteral("INSERT INTO CompanyContact (CompanyContactID, CompanyID, FirstName, LastName) VALUES (5, 1, 'Jo', 'Smith')"));
    const auto initials = [] {
        return valueText(Getf_Find2(QStringLiteral("qaCompanyContact"), QStringLiteral("CoCoInit"), 5, QStringLiteral("CompanyContactID")));
    };
    {
        MainLookupMemo memo;
        EXPECT_EQ(name(), QStringLiteral("Acme"));
        EXPECT_EQ(mailbox(), QStringLiteral("Front"));
        EXPECT_EQ(initials(), QStringLiteral("JS"));
        // Stands for another program, since it does not count as a write of the main handle: the
        // remembered answers stay as they were.
        mainExec(QStringLiteral("UPDATE Company SET CompanyName = 'Renamed'"));
        mainExec(QStringLiteral("UPDATE CompanyContact SET FirstName = 'Kim'"));
        ASSERT_TRUE(emailDb().execute(QStringLiteral("UPDATE zmtMailbox SET MailboxName = 'Back'")).ok());
        EXPECT_EQ(name(), QStringLiteral("Acme"));
        // The contacts' query reads the main file's own table: remembered as well.
        EXPECT_EQ(initials(), QStringLiteral("JS"));
        EXPECT_EQ(mailbox(), QStringLiteral("Back"));
        // Writes a field other than the one looked up, which is still enough to drop the
        // remembered name. The next lookup reads the file and finds the earlier change, Renamed.
        EXPECT_TRUE(rstRecord_Update(company, companyId, 1, QStringLiteral("CompanyFolderName"), QStringLiteral("AC")));
        EXPECT_EQ(name(), QStringLiteral("Renamed"));
        {
            // Opened and closed at once. Had its end cleared what the outer memo keeps, the lookup
            // below would give Again instead of Renamed.
            MainLookupMemo inner;
        }
        mainExec(QStringLiteral("UPDATE Company SET CompanyName = 'Again'"));
        EXPECT_EQ(name(), QStringLiteral("Renamed"));
    }
    EXPECT_EQ(name(), QStringLiteral("Again"));
    EXPECT_EQ(initials(), QStringLiteral("KS"));
    // With no memo open, the change is seen by the very next lookup.
    mainExec(QStringLiteral("UPDATE Company SET CompanyName = 'Last'"));
    EXPECT_EQ(name(), QStringLiteral("Last"));
    EXPECT_EQ(uiCallCount(), 0);
}

// Inside a memo the users' addresses are read once and compared as the column compares them (ASCII
// letters without case, blanks kept as the agent's lookup keeps them): the answers are the lookup's own.
TEST_F(AgentRecords, AUserAddressIsFoundInsideAMemoAsTheLookupFindsIt)
{
    mainExec(QStringLiteral("INSERT INTO zmtUser (UserIDNo, Email) VALUES (11, 'Pat.Lee@Example.com'), (12, 'ärger@example.com'), "
                            "(13, NULL)"));
    const QStringList addresses{QStringLiteral("pat.lee@example.com"), QStringLiteral("PAT.LEE@EXAMPLE.COM"),
                                QStringLiteral("  Pat.Lee@Example.com "), QStringLiteral("ärger@example.com"),
                                QStringLiteral("Ärger@example.com"), QStringLiteral("sam@example.com"),
                                QStringLiteral("pat.lee@example.co"), QStringLiteral(" ")};
    // Collected before the memo opens, so these are the plain lookup's answers, against which the
    // remembered ones are measured.
    QList<bool> outside;
    for (const QString &address : addresses)
        outside << isUserAddress(address);
    // In the order of the list: the first two differ from the stored address only in the case of
    // ASCII letters, the third has blanks around it, and the fourth matches exactly. Ä is not
    // matched to ä, sam is not stored yet, a shortened address is no match, and a single blank
    // does not match the Null of user 13.
    EXPECT_EQ(outside, (QList<bool>{true, true, false, true, false, false, false, false}));
    MainLookupMemo memo;
    QList<bool> inside;
    for (const QString &address : addresses)
        inside << isUserAddress(address);
    EXPECT_EQ(inside, outside);
    // The main handle's own change is seen at once.
    mainExec(QStringLiteral("UPDATE zmtUser SET Email = 'sam@example.com' WHERE UserIDNo = 13"));
    // This write, made through the main handle to user 12, drops the remembered addresses.
    // Afterwards sam is found and the address that user 12 had before is gone.
    EXPECT_TRUE(rstRecord_Update(QStringLiteral("zmtUser"), QStringLiteral("UserIDNo"), 12, QStringLiteral("Email"),
                                 QStringLiteral("Sam@Example.com")));
    EXPECT_TRUE(isUserAddress(QStringLiteral("sam@example.com")));
    EXPECT_FALSE(isUserAddress(QStringLiteral("ärger@example.com")));
    EXPECT_EQ(uiCallCount(), 0);
}

TEST_F(AgentRecords, LookupFailuresAreReported)
{
    EXPECT_TRUE(isEmptyValue(Getf_Find(QStringLiteral("Nowhere"), QStringLiteral("X"), 1, QStringLiteral("ID"))));
    // One failed lookup leaves two messages, and the one worded by the lookup itself is the
    // second, at index 1.
    ASSERT_EQ(shown(UiCallKind::Error).size(), 2);
    EXPECT_EQ(shown(UiCallKind::Error).at(1),
              QStringLiteral("Getf_Find():- Problem with table/query:Nowhere  Field:X   FieldID:ID   ID:1"));
    EXPECT_TRUE(isEmptyValue(Getf_Find2(QStringLiteral("Nowhere"), QStringLiteral("X"), 1, QStringLiteral("ID"))));
    // This message also begins with Getf_Find(), although Getf_Find2 was called; the wording after
    // it tells the two apart.
    EXPECT_TRUE(shown(UiCallKind::Error).at(2).startsWith(QStringLiteral("Getf_Find():- Problem with table/query  - Nowhere   ")));
}

TEST_F(AgentRecords, LastValueIsTheRowWithTheHighestKey)
{
    Database *email = EmailDB();
    ASSERT_NE(email, nullptr);
    // A source without rows gives the number 0, not Empty.
    EXPECT_EQ(Getf_LastValue_DB(email, QStringLiteral("EmailSentDateTime"), QStringLiteral("SELECT * FROM Email")), QVariant(0));

    // Key 7 has the earlier date and key 3 the later one, so the row with the highest key and the
    // row with the latest date give different answers.
    Result<qint64> added = emailDb().execute(QStringLiteral(
        "INSERT INTO Email (EmailID, EmailSentDateTime) VALUES (7, '2026-12-01 09:00:00'), (3, '2026-12-09 09:00:00')"));
    ASSERT_TRUE(added.ok()) << added.errorText().toStdString();
    EXPECT_EQ(Getf_LastValue_DB(email, QStringLiteral("EmailSentDateTime"), QStringLiteral("SELECT * FROM Email")).toString(),
              QStringLiteral("2026-12-01 09:00:00"));
    EXPECT_EQ(Getf_LastValue_DB(email, QStringLiteral("EmailSentDateTime"), QStringLiteral("Email")).toString(),
              QStringLiteral("2026-12-01 09:00:00"));
    // A source with its own ORDER BY keeps that order: its last row is the one with the latest
    // date, key 3.
    EXPECT_EQ(Getf_LastValue_DB(email, QStringLiteral("EmailSentDateTime"),
                                QStringLiteral("SELECT * FROM Email ORDER BY EmailSentDateTime")).toString(),
              QStringLiteral("2026-12-09 09:00:00"));

    // Key 9 is now the highest and its date is Null. The answer is an empty text, which differs
    // from the 0 of a source without rows, and the older dates are not used in its place.
    ASSERT_TRUE(emailDb().execute(QStringLiteral("INSERT INTO Email (EmailID) VALUES (9)")).ok());
    EXPECT_EQ(Getf_LastValue_DB(email, QStringLiteral("EmailSentDateTime"), QStringLiteral("Email")), QVariant(QStringLiteral("")));
    EXPECT_EQ(uiCallCount(), 0);
}

} // namespace
} // namespace zym::test
