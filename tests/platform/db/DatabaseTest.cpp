// Tests of Database on real SQLite files: opening, bound values, row counts, queries, scripts, functions, compaction.
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "tests/platform/db/DbTestFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QDir>

#include <sqlite3.h>

#include <stdexcept>

using namespace zym;
using zym::test::makeContactsFile;
using zym::test::openExisting;
using zym::test::TempFolder;

namespace {

// Turns a QString into UTF-8 bytes, so that error texts and paths can be streamed into a failure
// message.
std::string text(const QString &value)
{
    return value.toStdString();
}

// How many of this program's open files are the file at path: one for each connection on it.
int openDescriptors(const QString &path)
{
    // The links under /proc show resolved paths, so the path is resolved in the same way before
    // comparing; otherwise a temporary folder reached through a symbolic link would count as zero.
    // The file must exist, as canonicalFilePath() is empty for a missing one.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    // This works on Linux, where each open descriptor of the process appears as a symbolic link to
    // its file. A journal has another path and is not counted.
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        count += fd.symLinkTarget() == target ? 1 : 0;
    return count;
}

// The folder is declared before the path that is built from it. The path is just a name at first:
// no file stands there until a test creates one, which lets the tests choose between creating and
// opening. GoogleTest builds a new fixture for each test, so no file is shared between them.
class DatabaseTest : public ::testing::Test {
protected:
    TempFolder folder;
    QString mainPath = folder.filePath(QStringLiteral("Data.db"));
};

TEST_F(DatabaseTest, OpeningAMissingFileThatMustExistFailsAndCreatesNothing)
{
    const QString missing = folder.filePath(QStringLiteral("Missing.db"));
    // Without options the file must already exist. SQLite's plain open call would create it
    // instead, which is why the checks below look for a leftover file as well as for the error.
    Result<Database> opened = Database::open(missing);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(dbErrorKind(opened.error()), DbErrorKind::CannotOpen);
    EXPECT_TRUE(opened.errorText().contains(missing)) << text(opened.errorText());
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(QFileInfo::exists(missing + QStringLiteral("-journal")));
}

TEST_F(DatabaseTest, CreateIfMissingMakesANewFileThatOpensAgainAsExisting)
{
    DatabaseOptions create;
    create.mode = OpenMode::CreateIfMissing;
    {
        // The inner block ends the first connection before the file is opened again, so the second
        // open depends on what was written to disk and not on anything the first object still
        // held.
        Result<Database> made = Database::open(mainPath, create);
        ASSERT_TRUE(made.ok()) << text(made.errorText());
        ASSERT_TRUE(made.value().executeScript(QStringLiteral("CREATE TABLE T (A INTEGER);")).ok());
    }
    EXPECT_TRUE(QFileInfo(mainPath).isFile());
    Result<Database> again = Database::open(mainPath);
    ASSERT_TRUE(again.ok()) << text(again.errorText());
    // path() reports the absolute path, whatever form the caller passed in.
    EXPECT_EQ(again.value().path(), QFileInfo(mainPath).absoluteFilePath());
    EXPECT_EQ(again.value().queryValue(QStringLiteral("SELECT count(*) FROM T")).value().toInt(), 0);
}

TEST_F(DatabaseTest, OpeningSomethingThatIsNotADatabaseFailsAndLeavesItAlone)
{
    const QByteArray content("This is a letter, not a database file.\n");
    const QString letter = folder.write(QStringLiteral("Letter.db"), content);
    // SQLite opens files lazily and would notice the wrong content only when a statement first
    // reads it. A failure at this point therefore shows that open() itself reads the file, so
    // callers learn of a wrong file here and not at their first query.
    Result<Database> opened = Database::open(letter);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(folder.read(QStringLiteral("Letter.db")), content);

    Result<Database> onFolder = Database::open(folder.path());
    ASSERT_FALSE(onFolder.ok());
    EXPECT_EQ(dbErrorKind(onFolder.error()), DbErrorKind::CannotOpen);

    EXPECT_FALSE(Database::open(QString()).ok());
    // A failed open leaves no connection behind.
    EXPECT_EQ(openDescriptors(letter), 0);
}

// The open reads the file's header and sets its journal mode, and then leaves the file: no
// transaction stays open and another program can write at once.
TEST_F(DatabaseTest, AnOpenedFileIsLeftUnlockedWithItsJournalKept)
{
    {
        // makeContactsFile() returns an open connection. The block closes it, so that the
        // connection examined below is the only one on the file.
        Database made = makeContactsFile(mainPath);
    }
    Database database = openExisting(mainPath);
    EXPECT_FALSE(database.inTransaction());
    // A truncating journal is a setting of the connection and is not remembered in the file, and
    // it is not SQLite's default either. Seeing it on a newly opened connection means that opening
    // has set it again.
    EXPECT_EQ(database.queryValue(QStringLiteral("PRAGMA main.journal_mode")).value().toString(), QStringLiteral("truncate"));

    DatabaseOptions noWait;
    // With no waiting time a lock left behind by the first connection makes the write below fail
    // at once, instead of being hidden by a wait.
    noWait.busyTimeoutMs = 0;
    Result<Database> other = Database::open(mainPath, noWait);
    ASSERT_TRUE(other.ok()) << text(other.errorText());
    // BEGIN IMMEDIATE asks for the write lock straight away, and the commit then needs the file
    // free of readers, so both kinds of leftover lock would be noticed.
    ASSERT_TRUE(other.value().executeScript(QStringLiteral("BEGIN IMMEDIATE; INSERT INTO Contact (Name) VALUES ('y'); COMMIT;")).ok());
    EXPECT_EQ(database.queryValue(QStringLiteral("SELECT count(*) FROM Contact WHERE Name = 'y'")).value().toInt(), 1);
}

TEST_F(DatabaseTest, PathsWithUriCharactersAreTakenLiterally)
{
    // "?" and "#" would start a query or fragment if the path were spliced into a URI unescaped.
    const QString odd = folder.filePath(QStringLiteral("O'Brien #1?mode=ro%20.db"));
    {
        Database made = makeContactsFile(odd);
        // A write is used on purpose: if the "?mode=ro" in the name were taken as an option, the
        // connection would be read-only and the insert would be refused.
        ASSERT_TRUE(made.execute(QStringLiteral("INSERT INTO Contact (Name) VALUES ('x')")).ok());
    }
    // The file must stand under the full literal name. A name cut off at "#" or "?", or with %20
    // turned into a space, would leave nothing here.
    EXPECT_TRUE(QFileInfo(odd).isFile());
    Database again = openExisting(odd);
    EXPECT_EQ(again.queryValue(QStringLiteral("SELECT count(*) FROM Contact")).value().toInt(), 1);
}

TEST_F(DatabaseTest, BoundValuesAreStoredVerbatim)
{
    Database db = makeContactsFile(mainPath);
    const QStringList values = {
        QStringLiteral("O'Brien & Sons"),
        QStringLiteral("x'); DROP TABLE Contact; --"),
        QStringLiteral("\"; DELETE FROM Contact WHERE 1=1; SELECT \""),
        QStringLiteral(":Name ? @p $q"),
        QStringLiteral("Müller, Zoë – Ørsted ✓"),
        QStringLiteral(""),
    };
    for (const QString &value : values) {
        Result<qint64> inserted = db.execute(QStringLiteral("INSERT INTO Contact (Name) VALUES (?)"), {value});
        ASSERT_TRUE(inserted.ok()) << text(inserted.errorText());
        EXPECT_EQ(inserted.value(), 1);
        // The row is read back by the id of the insert just made, so this has to follow it on the
        // same connection, before another insert changes lastInsertId().
        Result<QVariant> back = db.queryValue(QStringLiteral("SELECT Name FROM Contact WHERE ContactID = ?"),
                                              {db.lastInsertId()});
        ASSERT_TRUE(back.ok()) << text(back.errorText());
        EXPECT_EQ(back.value().toString(), value);
        // toString() gives an empty string for NULL as well, so the comparison above cannot tell
        // empty text from NULL; this check can.
        EXPECT_FALSE(back.value().isNull());
    }
    // A row count equal to the number of values also shows that none of the texts ran as SQL: a
    // DROP or DELETE that took effect would leave the table missing or short.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM Contact")).value().toInt(), values.size());
}

TEST_F(DatabaseTest, NamedBindsAcceptKeysWithOrWithoutColonAndRepeatedPlaceholders)
{
    Database db = makeContactsFile(mainPath);
    // One key is given without the colon and one with it. Both must reach their placeholders,
    // :name and :email.
    Result<qint64> inserted = db.execute(QStringLiteral("INSERT INTO Contact (Name, Email) VALUES (:name, :email)"),
                                         QVariantMap{{QStringLiteral("name"), QStringLiteral("Ann's")},
                                                     {QStringLiteral(":email"), QStringLiteral("ann@example.com")}});
    ASSERT_TRUE(inserted.ok()) << text(inserted.errorText());
    // One entry fills both places where :who stands. The row matches through Name alone, so its
    // address shows that the right row came back.
    Result<QList<QVariantMap>> rows =
        db.query(QStringLiteral("SELECT Name, Email FROM Contact WHERE Name = :who OR Email = :who"),
                 QVariantMap{{QStringLiteral("who"), QStringLiteral("Ann's")}});
    ASSERT_TRUE(rows.ok()) << text(rows.errorText());
    ASSERT_EQ(rows.value().size(), 1);
    EXPECT_EQ(rows.value().first().value(QStringLiteral("Email")).toString(), QStringLiteral("ann@example.com"));
}

TEST_F(DatabaseTest, NullEmptyDatesAndBooleansAreBoundAsTheSystemStoresThem)
{
    Database db = makeContactsFile(mainPath);
    // X is declared without a type, so SQLite applies no conversion and typeof() reports what was
    // really bound. A TEXT column would turn the integers into text and hide a wrong binding.
    ASSERT_TRUE(db.executeScript(QStringLiteral("CREATE TABLE V (K INTEGER PRIMARY KEY, X);")).ok());
    struct Case {
        QVariant bound;
        const char *type;
        QVariant stored;
    };
    // A null QString is stored as NULL, a non-null one as text. Times lose their milliseconds
    // (07:05:03.250 becomes 07:05:03), a plain date gains midnight, and booleans become 1 and 0.
    // The value 1 << 40 does not fit in 32 bits and so shows a narrowing on the way in or out. The
    // blob holds a zero byte, which would cut it short if it were handled as a C string.
    const QList<Case> cases = {
        {QVariant(), "null", QVariant()},
        {QVariant(QString()), "null", QVariant()},
        {QVariant(QStringLiteral("")), "text", QVariant(QStringLiteral(""))},
        {QVariant(QDateTime(QDate(2024, 3, 9), QTime(7, 5, 3, 250))), "text", QVariant(QStringLiteral("2024-03-09 07:05:03"))},
        {QVariant(QDate(2024, 12, 31)), "text", QVariant(QStringLiteral("2024-12-31 00:00:00"))},
        {QVariant(QTime(23, 59, 1)), "text", QVariant(QStringLiteral("23:59:01"))},
        {QVariant(true), "integer", QVariant(1)},
        {QVariant(false), "integer", QVariant(0)},
        {QVariant(qlonglong(1) << 40), "integer", QVariant(qlonglong(1) << 40)},
        {QVariant(2.5), "real", QVariant(2.5)},
        {QVariant(QByteArray("\x00\x01\xff", 3)), "blob", QVariant(QByteArray("\x00\x01\xff", 3))},
    };
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        // The loop index is the key of the row, so the query that follows reads exactly the value
        // bound here.
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO V (K, X) VALUES (?, ?)"), {i, c.bound}).ok()) << i;
        Result<QList<QVariantMap>> row = db.query(QStringLiteral("SELECT typeof(X) AS T, X FROM V WHERE K = ?"), {i});
        ASSERT_TRUE(row.ok() && row.value().size() == 1) << i;
        EXPECT_EQ(row.value().first().value(QStringLiteral("T")).toString(), QString::fromLatin1(c.type)) << i;
        const QVariant x = row.value().first().value(QStringLiteral("X"));
        // An invalid QVariant in the stored column of the table means that NULL is expected.
        if (c.stored.isValid()) {
            EXPECT_EQ(x.toString(), c.stored.toString()) << i;
            // Blobs are compared as bytes too, because toString() decodes them as text, and a byte
            // such as 0xff that is not valid there is replaced, so different blobs could look
            // equal.
            if (c.stored.typeId() == QMetaType::QByteArray) {
                EXPECT_EQ(x.toByteArray(), c.stored.toByteArray()) << i;
            }
        } else {
            EXPECT_TRUE(x.isNull()) << i;
        }
    }
}

TEST_F(DatabaseTest, ExecuteReportsTheRowsEachStatementChanged)
{
    Database db = makeContactsFile(mainPath);
    for (const char *name : {"Ann", "Bob", "Bea", "Cid"})
        ASSERT_EQ(db.execute(QStringLiteral("INSERT INTO Contact (Name) VALUES (?)"), {QString::fromLatin1(name)}).value(), 1);
    // The ids of a new table count up from 1, so the fourth insert has id 4.
    EXPECT_EQ(db.lastInsertId(), 4);

    struct Case {
        QString sql;
        QVariantList binds;
        qint64 changed;
    };
    // The cases run in order on the same table and build on each other. Four names go in; the
    // first update finds Bob and Bea, 2 rows. The insert copies Ann, Bob and Bea with a "2" added,
    // 3 rows, making 7. The delete removes those 3 again, which leaves 4 for the last delete.
    // Moving a case changes the numbers of those after it.
    const QList<Case> cases = {
        {QStringLiteral("UPDATE Contact SET Email = Name || '@x' WHERE Name LIKE ?"), {QStringLiteral("B%")}, 2},
        {QStringLiteral("UPDATE Contact SET Email = NULL WHERE Name = ?"), {QStringLiteral("Nobody")}, 0},
        {QStringLiteral("INSERT INTO Contact (Name) SELECT Name || '2' FROM Contact WHERE Name <> ?"), {QStringLiteral("Cid")}, 3},
        {QStringLiteral("DELETE FROM Contact WHERE Name LIKE ?"), {QStringLiteral("%2")}, 3},
        // Statements that change no rows report 0, not the count of the statement before them.
        {QStringLiteral("SELECT count(*) FROM Contact"), {}, 0},
        {QStringLiteral("CREATE INDEX ixName ON Contact (Name)"), {}, 0},
        {QStringLiteral("DELETE FROM Contact"), {}, 4},
    };
    for (const Case &c : cases) {
        Result<qint64> changed = db.execute(c.sql, c.binds);
        ASSERT_TRUE(changed.ok()) << text(c.sql) << ": " << text(changed.errorText());
        EXPECT_EQ(changed.value(), c.changed) << text(c.sql);
    }
}

TEST_F(DatabaseTest, OnlyOneStatementRunsPerExecute)
{
    Database db = makeContactsFile(mainPath);
    // SQLite prepares the first statement of a text and hands back the rest unread. The rest must
    // cause a refusal here, or a caller would believe that both statements ran; executeScript() is
    // the call for several.
    Result<qint64> two = db.execute(QStringLiteral("INSERT INTO Contact (Name) VALUES ('a'); DROP TABLE Contact"));
    EXPECT_FALSE(two.ok());
    Result<QVariant> rows = db.queryValue(QStringLiteral("SELECT count(*) FROM Contact"));
    ASSERT_TRUE(rows.ok()) << text(rows.errorText());
    // Zero rows, not one: the refusal comes before the first statement has run, so nothing is half
    // done.
    EXPECT_EQ(rows.value().toInt(), 0);
}

TEST_F(DatabaseTest, QueryHelpersGiveRowsValuesAndNullForNoRow)
{
    Database db = makeContactsFile(mainPath);
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Contact (Name, Email) VALUES ('Ann', 'a@x'), ('Bob', NULL)")).ok());

    Result<QList<QVariantMap>> rows = db.query(QStringLiteral("SELECT ContactID, Name, Email FROM Contact ORDER BY Name"));
    ASSERT_TRUE(rows.ok()) << text(rows.errorText());
    ASSERT_EQ(rows.value().size(), 2);
    EXPECT_EQ(rows.value().at(0).value(QStringLiteral("Name")).toString(), QStringLiteral("Ann"));
    EXPECT_EQ(rows.value().at(0).value(QStringLiteral("ContactID")).toLongLong(), 1);
    EXPECT_TRUE(rows.value().at(1).value(QStringLiteral("Email")).isNull());
    // A NULL column still has its key in the row, with a null value, so contains() tells whether
    // the query returned the column and isNull() whether it was empty.
    EXPECT_TRUE(rows.value().at(1).contains(QStringLiteral("Email")));

    Result<QVariant> none = db.queryValue(QStringLiteral("SELECT Name FROM Contact WHERE Name = ?"), {QStringLiteral("Zed")});
    // Finding no row is not an error. The value is null in that case, just as for a row that holds
    // NULL, so a caller who must tell the two apart needs query() instead.
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value().isNull());

    Result<QList<QVariantMap>> empty = db.query(QStringLiteral("SELECT * FROM Contact WHERE 0"));
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value().isEmpty());
}

// A query run again with the same text reuses its prepared statement: each run sees the rows as
// they are then, and no run, whether it reads every row or only the first, keeps another
// connection from committing afterwards.
TEST_F(DatabaseTest, QueriesRunAgainSeeTheFileAsItIsAndLetItGo)
{
    Database db = makeContactsFile(mainPath, 50);
    Database other = openExisting(mainPath, 50);
    const QString all = QStringLiteral("SELECT ContactID, Name FROM Contact ORDER BY ContactID");
    const QString count = QStringLiteral("SELECT COUNT(*) FROM Contact WHERE Name <> ?");
    // The query texts stay the same through the rounds, so rounds two and three meet statements
    // that have already run. In round 2, for example, two rows are expected with r2 last, and one
    // name other than r1.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        // The row comes from the other connection, so a result kept from the round before would be
        // noticed. From round two on, this insert also needs the reads of the previous round to
        // have ended.
        ASSERT_TRUE(other.execute(QStringLiteral("INSERT INTO Contact (Name) VALUES (?)"), {QStringLiteral("r%1").arg(round)}).ok());
        Result<QList<QVariantMap>> rows = db.query(all);
        ASSERT_TRUE(rows.ok()) << text(rows.errorText());
        EXPECT_EQ(rows.value().size(), round);
        EXPECT_EQ(rows.value().last().value(QStringLiteral("Name")).toString(), QStringLiteral("r%1").arg(round));
        // The same text as above, but only the first row is read. From round two on there are
        // further rows, so the statement has to be reset after that row, or its read would stay
        // open and hold up the other connection.
        Result<QVariant> first = db.queryValue(all);
        ASSERT_TRUE(first.ok()) << text(first.errorText());
        Result<QVariant> others = db.queryValue(count, {QStringLiteral("r1")});
        ASSERT_TRUE(others.ok()) << text(others.errorText());
        EXPECT_EQ(others.value().toInt(), round - 1);
        // Neither run holds the file: the other connection commits at once.
        Result<qint64> deleted = other.execute(QStringLiteral("DELETE FROM Contact WHERE Name = 'gone'"));
        // No contact is called 'gone', so the delete leaves the row counts of the following rounds
        // unchanged.
        EXPECT_TRUE(deleted.ok()) << text(deleted.errorText());
    }
    // This delete really changes pages, so its commit needs every reader to have let go of the
    // file.
    Result<qint64> written = other.execute(QStringLiteral("DELETE FROM Contact"));
    EXPECT_TRUE(written.ok()) << text(written.errorText());
}

// Queries are run again while another program adds columns to their table: a query whose rows take
// the table's columns gives the new ones, one whose outer list names its columns the same ones, and
// the first value is the first column's.
TEST_F(DatabaseTest, QueriesRunAgainAfterAnotherProgramAddsAColumnGiveTheRowsAsTheTableNowStands)
{
    Database db = makeContactsFile(mainPath);
    Database other = openExisting(mainPath);
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Contact (Name, Email) VALUES ('Ann', 'a@x')")).ok());
    struct Case {
        const char *sql;
        bool takesNewColumns;
    };
    // A star in the outer list is expanded when the statement is prepared, so it must be expanded
    // anew once the table has changed. In the third query the star is inside the subquery, and the
    // outer list still gives one column.
    const Case cases[] = {
        {"SELECT * FROM Contact", true},
        {"SELECT c.* FROM Contact AS c WHERE c.Name = 'Ann'", true},
        {"SELECT s.Name FROM (SELECT * FROM Contact) AS s", false},
        {"SELECT COUNT(*) AS n FROM Contact", false},
    };
    // Column AddedN is added at the end of round N with the default N, which the existing row then
    // shows. Round 3 therefore expects Added1 = 1 and Added2 = 2, and no Added3 yet.
    for (int round = 1; round <= 3; ++round) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.sql) + " in round " + std::to_string(round));
            Result<QList<QVariantMap>> rows = db.query(QString::fromLatin1(c.sql));
            ASSERT_TRUE(rows.ok()) << text(rows.errorText());
            ASSERT_EQ(rows.value().size(), 1);
            const QVariantMap &row = rows.value().first();
            if (c.takesNewColumns) {
                EXPECT_EQ(row.value(QStringLiteral("Name")).toString(), QStringLiteral("Ann"));
                for (int added = 1; added < round; ++added)
                    EXPECT_EQ(row.value(QStringLiteral("Added%1").arg(added)).toInt(), added);
                EXPECT_FALSE(row.contains(QStringLiteral("Added%1").arg(round)));
            } else {
                EXPECT_EQ(row.size(), 1);
            }
        }
        // Name occurs twice in this result, once by itself and once from the star. The value must
        // be taken by position, from the first column, however many columns the table has gained.
        Result<QVariant> first = db.queryValue(QStringLiteral("SELECT Name, * FROM Contact"));
        ASSERT_TRUE(first.ok()) << text(first.errorText());
        EXPECT_EQ(first.value().toString(), QStringLiteral("Ann"));
        // The other connection changes the table after the queries of this round have run, so the
        // next round meets statements prepared for the old columns.
        ASSERT_TRUE(other.execute(QStringLiteral("ALTER TABLE Contact ADD COLUMN Added%1 INTEGER DEFAULT %1").arg(round)).ok());
    }
}

// A kept statement keys its rows by the names its columns have now: after another program renames
// a column, and where two columns share a name (the later one's value stands, as it always did).
TEST_F(DatabaseTest, RowsAreKeyedByTheColumnNamesAsTheyStandNow)
{
    Database db = makeContactsFile(mainPath);
    Database other = openExisting(mainPath);
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Contact (Name, Email) VALUES ('Ann', 'a@x')")).ok());
    // The same text is used before and after the rename, so the last run meets a statement first
    // prepared while the column was still called Email.
    const QString sql = QStringLiteral("SELECT * FROM Contact WHERE ContactID = ?");
    for (int round = 0; round < 2; ++round) {
        Result<QList<QVariantMap>> rows = db.query(sql, {1});
        ASSERT_TRUE(rows.ok()) << text(rows.errorText());
        ASSERT_EQ(rows.value().size(), 1);
        // A QVariantMap keeps its keys sorted, so this list is in alphabetical order and says
        // nothing about the order of the columns in the table.
        EXPECT_EQ(rows.value().first().keys(), (QStringList{QStringLiteral("ContactID"), QStringLiteral("Email"),
                                                            QStringLiteral("Name")}));
    }
    ASSERT_TRUE(other.execute(QStringLiteral("ALTER TABLE Contact RENAME COLUMN Email TO Mail")).ok());
    Result<QList<QVariantMap>> renamed = db.query(sql, {1});
    ASSERT_TRUE(renamed.ok()) << text(renamed.errorText());
    ASSERT_EQ(renamed.value().size(), 1);
    // Comparing the whole map also shows that the old key Email is gone, and not merely that Mail
    // was added beside it.
    EXPECT_EQ(renamed.value().first(), (QVariantMap{{QStringLiteral("ContactID"), 1LL},
                                                    {QStringLiteral("Mail"), QStringLiteral("a@x")},
                                                    {QStringLiteral("Name"), QStringLiteral("Ann")}}));
    // Both Name and ContactID are called b, and the later one wins, so b is 1 and not "Ann". The
    // second round repeats this with a statement that has already run.
    for (int round = 0; round < 2; ++round) {
        Result<QList<QVariantMap>> twice = db.query(QStringLiteral("SELECT Name AS b, Mail AS a, ContactID AS b FROM Contact "
                                                                   "WHERE ContactID = ?"),
                                                    {1});
        ASSERT_TRUE(twice.ok()) << text(twice.errorText());
        EXPECT_EQ(twice.value().first(), (QVariantMap{{QStringLiteral("a"), QStringLiteral("a@x")}, {QStringLiteral("b"), 1LL}}));
    }
}

TEST_F(DatabaseTest, HasColumnAnswersFromTheSchemaOfEachFileAsTheConnectionLastReadIt)
{
    const QString workPath = folder.filePath(QStringLiteral("Work.db"));
    {
        Database work = makeContactsFile(workPath);
        ASSERT_TRUE(work.executeScript(QStringLiteral("CREATE TABLE yyList (ContactID INTEGER, Note TEXT);")).ok());
    }
    Database db = makeContactsFile(mainPath);
    ASSERT_TRUE(db.attach(QStringLiteral("work"), workPath).ok());
    struct Case {
        const char *schema;
        const char *table;
        const char *column;
        bool has;
    };
    // Names are matched without regard to case. A table is looked for in the named file alone:
    // yyList exists in work, so asking main for it gives false and does not fall through to the
    // attached file. An unknown table or schema also answers false, as there is no error to
    // return.
    const Case cases[] = {
        {"main", "Contact", "Email", true},   {"main", "contact", "email", true}, {"main", "Contact", "Note", false},
        {"main", "yyList", "Note", false},    {"work", "yyList", "Note", true},   {"work", "Contact", "Name", true},
        {"main", "NoSuchTable", "Name", false}, {"nowhere", "Contact", "Name", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.schema) + "." + c.table + "." + c.column);
        EXPECT_EQ(db.hasColumn(QLatin1String(c.schema), QLatin1String(c.table), QLatin1String(c.column)), c.has);
    }
    // A change made through this connection is visible at once, without another query in between.
    ASSERT_TRUE(db.execute(QStringLiteral("ALTER TABLE Contact ADD COLUMN Note TEXT")).ok());
    EXPECT_TRUE(db.hasColumn(QStringLiteral("main"), QStringLiteral("Contact"), QStringLiteral("Note")));
    // Another program's change is seen once a statement of this connection has read the file.
    Database other = openExisting(mainPath);
    ASSERT_TRUE(other.execute(QStringLiteral("ALTER TABLE Contact ADD COLUMN Added INTEGER")).ok());
    ASSERT_TRUE(db.query(QStringLiteral("SELECT * FROM Contact")).ok());
    EXPECT_TRUE(db.hasColumn(QStringLiteral("main"), QStringLiteral("Contact"), QStringLiteral("Added")));
}

TEST_F(DatabaseTest, InTransactionFollowsBeginsSavepointsAndTheirEnds)
{
    Database db = makeContactsFile(mainPath);
    EXPECT_FALSE(db.inTransaction());
    ASSERT_TRUE(db.execute(QStringLiteral("BEGIN DEFERRED")).ok());
    EXPECT_TRUE(db.inTransaction());
    // SQLite does not nest BEGIN. The refused one leaves the open transaction as it was, which is
    // why the inner steps below use a savepoint.
    EXPECT_FALSE(db.execute(QStringLiteral("BEGIN DEFERRED")).ok());
    ASSERT_TRUE(db.execute(QStringLiteral("SAVEPOINT inner_1")).ok());
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Contact (Name) VALUES ('Ann')")).ok());
    // ROLLBACK TO undoes the insert of Ann but leaves both the savepoint and the transaction open.
    // The RELEASE after it removes the savepoint, and still the transaction goes on.
    ASSERT_TRUE(db.execute(QStringLiteral("ROLLBACK TO inner_1")).ok());
    ASSERT_TRUE(db.execute(QStringLiteral("RELEASE inner_1")).ok());
    EXPECT_TRUE(db.inTransaction());
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Contact (Name) VALUES ('Bob')")).ok());
    ASSERT_TRUE(db.execute(QStringLiteral("COMMIT")).ok());
    EXPECT_FALSE(db.inTransaction());
    // A savepoint outside a transaction begins one, and its release ends it.
    ASSERT_TRUE(db.execute(QStringLiteral("SAVEPOINT outer_1")).ok());
    EXPECT_TRUE(db.inTransaction());
    ASSERT_TRUE(db.execute(QStringLiteral("RELEASE outer_1")).ok());
    EXPECT_FALSE(db.inTransaction());
    Database other = openExisting(mainPath);
    // Read through another connection, so only committed rows count. Had the rollback to the
    // savepoint not worked, the joined names would contain Ann as well.
    EXPECT_EQ(other.queryValue(QStringLiteral("SELECT group_concat(Name) FROM Contact")).value().toString(),
              QStringLiteral("Bob"));
}

// A query that cannot run (here: another connection holds the file) fails where the cursor is
// asked for, as one that cannot be prepared does, and not at its first row; a moved-from cursor is
// plainly empty.
TEST_F(DatabaseTest, ACursorWhoseQueryCannotRunFailsWhenItIsMade)
{
    Database db = makeContactsFile(mainPath, 0);
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Contact (Name) VALUES ('a'), ('b')")).ok());
    Database other = openExisting(mainPath, 0);
    // In this journal mode an exclusive transaction keeps other connections from reading too, so
    // the SELECT below cannot start.
    ASSERT_TRUE(other.execute(QStringLiteral("BEGIN EXCLUSIVE")).ok());
    Result<Cursor> refused = db.cursor(QStringLiteral("SELECT Name FROM Contact ORDER BY Name"), QVariantList{});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(dbErrorKind(refused.error()), DbErrorKind::FileLocked) << text(refused.errorText());
    ASSERT_TRUE(other.execute(QStringLiteral("COMMIT")).ok());

    Result<Cursor> opened = db.cursor(QStringLiteral("SELECT Name FROM Contact WHERE Name > ? ORDER BY Name"), QVariantList{QStringLiteral("")});
    ASSERT_TRUE(opened.ok()) << text(opened.errorText());
    Cursor cursor = std::move(opened).value();
    Cursor moved = std::move(cursor);
    // The source of a move is used here on purpose. Its next() returns false like a finished
    // cursor, but its status is an error, whereas a cursor that reached its end reports ok. A loop
    // over next() therefore needs the status check afterwards to tell the two apart.
    EXPECT_FALSE(cursor.next());
    EXPECT_FALSE(cursor.status().ok());
    // Running the query early, when the cursor is made, must not cost a row: the first next()
    // still gives "a".
    ASSERT_TRUE(moved.next());
    EXPECT_EQ(moved.value(0).toString(), QStringLiteral("a"));
    ASSERT_TRUE(moved.next());
    // Columns are found by name without regard to case: "name" reads the column Name.
    EXPECT_EQ(moved.value(QStringLiteral("name")).toString(), QStringLiteral("b"));
    EXPECT_FALSE(moved.next());
    EXPECT_TRUE(moved.status().ok());
}

// A connection of two files: another connection holds the second one (for writing, or as a reader
// that a commit must wait for) past the wait, and the refusal names the file that was held, not the
// connection's main file, whichever step met it; a write or read there comes after main was written.
TEST_F(DatabaseTest, AFileHeldPastTheWaitIsNamedInTheRefusal)
{
    const QString otherPath = folder.filePath(QStringLiteral("Other.db"));
    (void)makeContactsFile(otherPath, 0);
    struct Case {
        const char *name;
        const char *holdsOther;   // what the other connection has done on the second file
        const char *statement;    // the step that meets it
    };
    // The holder blocks in three ways. BEGIN IMMEDIATE takes the write lock, so a second writer is
    // refused. BEGIN EXCLUSIVE keeps out readers too. An open transaction that has read the file
    // lets another connection write, but not commit, because a commit has to wait for readers to
    // leave.
    const Case cases[] = {
        {"a write to the held file", "BEGIN IMMEDIATE", "INSERT INTO other.Contact (Name) VALUES ('Ann')"},
        {"a read of a file held for its commit", "BEGIN EXCLUSIVE", "SELECT COUNT(*) FROM other.Contact"},
        {"the commit of a file another reads", "BEGIN; SELECT COUNT(*) FROM Contact", "COMMIT"},
    };
    int made = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new main file, so nothing from an earlier case is left in it, while the
        // second file is shared and must be released at the end of the round.
        const QString ownPath = folder.filePath(QStringLiteral("Main%1.db").arg(++made));
        Database db = makeContactsFile(ownPath, 0);
        ASSERT_TRUE(db.attach(QStringLiteral("other"), otherPath).ok());
        Database holder = openExisting(otherPath, 0);
        ASSERT_TRUE(holder.executeScript(QString::fromLatin1(c.holdsOther)).ok());
        // The transaction is opened explicitly so that the first write stays uncommitted, and the
        // statement under test meets the held file as a later step of the same transaction.
        ASSERT_TRUE(db.execute(QStringLiteral("BEGIN")).ok());
        // A commit waits for every file written, so there only the held one is.
        const QString firstWrite = QByteArray(c.statement) == "COMMIT" ? QStringLiteral("INSERT INTO other.Contact (Name) VALUES ('Cy')")
                                                                        : QStringLiteral("INSERT INTO Contact (Name) VALUES ('Bob')");
        ASSERT_TRUE(db.execute(firstWrite).ok());

        const Result<qint64> refused = db.execute(QString::fromLatin1(c.statement));
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(dbErrorKind(refused.error()), DbErrorKind::FileLocked) << text(refused.errorText());
        EXPECT_TRUE(refused.errorText().contains(QStringLiteral(" kept %1 in use ").arg(QFileInfo(otherPath).absoluteFilePath())))
            << text(refused.errorText());
        // Checks that the connection's own file is not blamed, even though it was written first in
        // two of the three cases.
        EXPECT_FALSE(refused.errorText().contains(ownPath)) << text(refused.errorText());
        ASSERT_TRUE(holder.executeScript(QStringLiteral("ROLLBACK")).ok());
        // A statement or commit refused because of a lock leaves the transaction open, so it still
        // has to be rolled back here. The holder was released just before, which frees the shared
        // file for the next case.
        ASSERT_TRUE(db.execute(QStringLiteral("ROLLBACK")).ok());
    }
}

TEST_F(DatabaseTest, CursorWalksAllRowsInOrderAndLetsTheFileGoAtTheEnd)
{
    Database db = makeContactsFile(mainPath, 50);
    {
        // One transaction around the 500 inserts means one commit instead of 500, and it must be
        // committed before the other connection can work on the file.
        Transaction fill(db);
        for (int i = 0; i < 500; ++i)
            ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Contact (Name) VALUES (?)"), {QStringLiteral("n%1").arg(i)}).ok());
        ASSERT_TRUE(fill.commit().ok());
    }
    Result<Cursor> opened = db.cursor(QStringLiteral("SELECT ContactID, Name FROM Contact WHERE ContactID > :from ORDER BY ContactID"),
                                      QVariantMap{{QStringLiteral("from"), 100}});
    ASSERT_TRUE(opened.ok()) << text(opened.errorText());
    Cursor cursor = std::move(opened).value();
    EXPECT_EQ(cursor.columnNames(), (QStringList{QStringLiteral("ContactID"), QStringLiteral("Name")}));
    // The ids start at 1 and the names at n0, so id 101 is called n100, which is why the name is
    // checked against expected - 1.
    qint64 expected = 101;
    while (cursor.next()) {
        EXPECT_EQ(cursor.value(0).toLongLong(), expected);
        EXPECT_EQ(cursor.value(QStringLiteral("Name")).toString(), QStringLiteral("n%1").arg(expected - 1));
        // The value is read by position, by name and as a whole row, and all three must describe
        // the row on which the cursor stands.
        EXPECT_EQ(cursor.row().value(QStringLiteral("ContactID")).toLongLong(), expected);
        ++expected;
    }
    // The rows 101 to 500 leave the counter at 501. This catches a walk that stops early, which
    // the checks inside the loop would not notice.
    EXPECT_EQ(expected, 501);
    EXPECT_TRUE(cursor.status().ok());

    // Having reached the end, the cursor no longer keeps another connection from committing.
    Database other = openExisting(mainPath, 50);
    // The cursor object still exists here, so the file was released by reaching the last row and
    // not by destroying the cursor.
    Result<qint64> written = other.execute(QStringLiteral("DELETE FROM Contact"));
    EXPECT_TRUE(written.ok()) << text(written.errorText());
}

TEST_F(DatabaseTest, ErrorsCarryTheDatabaseTextAndKind)
{
    Database db = makeContactsFile(mainPath);
    ASSERT_TRUE(db.executeScript(QStringLiteral(
        "CREATE TABLE Pair (A TEXT NOT NULL, B TEXT NOT NULL, PRIMARY KEY (A, B));"
        "CREATE TABLE Checked (N INTEGER CHECK (N > 0));"
        "INSERT INTO Contact (ContactID, Name, Email) VALUES (1, 'Ann', 'ann@x');"
        "INSERT INTO Pair VALUES ('a', 'b');")).ok());

    struct Case {
        QString sql;
        DbErrorKind kind;
        QString textPart;
    };
    // A repeated id, a UNIQUE column and a two-column key all count as duplicate keys. NOT NULL
    // and CHECK failures are constraint errors in SQLite as well, but must come out as Other, so
    // the general constraint code is not enough to decide the kind. The last two cases fail while
    // being prepared, the others while running, and both ways must carry SQLite's text.
    const QList<Case> cases = {
        {QStringLiteral("INSERT INTO Contact (ContactID, Name) VALUES (1, 'Again')"), DbErrorKind::DuplicateKey, QStringLiteral("UNIQUE")},
        {QStringLiteral("INSERT INTO Contact (Name, Email) VALUES ('Twin', 'ann@x')"), DbErrorKind::DuplicateKey, QStringLiteral("Contact.Email")},
        {QStringLiteral("INSERT INTO Pair VALUES ('a', 'b')"), DbErrorKind::DuplicateKey, QStringLiteral("Pair.A")},
        {QStringLiteral("INSERT INTO Pair (A) VALUES ('z')"), DbErrorKind::Other, QStringLiteral("NOT NULL")},
        {QStringLiteral("INSERT INTO Checked VALUES (0)"), DbErrorKind::Other, QStringLiteral("CHECK")},
        {QStringLiteral("UPDATE NoSuchTable SET X = 1"), DbErrorKind::Other, QStringLiteral("no such table")},
        {QStringLiteral("SELEC 1"), DbErrorKind::Other, QStringLiteral("syntax error")},
    };
    for (const Case &c : cases) {
        Result<qint64> ran = db.execute(c.sql);
        ASSERT_FALSE(ran.ok()) << text(c.sql);
        EXPECT_EQ(dbErrorKind(ran.error()), c.kind) << text(c.sql) << ": " << text(ran.errorText());
        EXPECT_TRUE(ran.errorText().contains(c.textPart)) << text(c.sql) << ": " << text(ran.errorText());
    }
    // A failed statement leaves the data as it was.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM Contact")).value().toInt(), 1);
}

TEST_F(DatabaseTest, AttachJoinsAcrossFilesAndWritesIntoTheAttachedOne)
{
    // The apostrophe, space and "#" in the name show that the path reaches ATTACH as it stands,
    // neither ending an SQL string nor being read as a URI.
    const QString workPath = folder.filePath(QStringLiteral("it's work #2.db"));
    {
        Database work = makeContactsFile(workPath);
        ASSERT_TRUE(work.executeScript(QStringLiteral("CREATE TABLE yyList (ContactID INTEGER, Note TEXT);"
                                                      "INSERT INTO yyList VALUES (2, 'second');")).ok());
    }
    Database db = makeContactsFile(mainPath);
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Contact (Name) VALUES ('Ann'), ('Bob'), ('Cid')")).ok());

    Status attached = db.attach(QStringLiteral("work"), workPath);
    ASSERT_TRUE(attached.ok()) << text(attached.errorText());

    // The contacts have the ids 1 to 3, and the single row in the attached list has id 2, so the
    // join must give Bob alone.
    Result<QList<QVariantMap>> joined = db.query(QStringLiteral(
        "SELECT c.Name, w.Note FROM Contact c INNER JOIN work.yyList w ON w.ContactID = c.ContactID"));
    ASSERT_TRUE(joined.ok()) << text(joined.errorText());
    ASSERT_EQ(joined.value().size(), 1);
    EXPECT_EQ(joined.value().first().value(QStringLiteral("Name")).toString(), QStringLiteral("Bob"));

    Result<qint64> copied = db.execute(QStringLiteral(
        "INSERT INTO work.yyList (ContactID, Note) SELECT ContactID, Name FROM main.Contact WHERE Name <> ?"),
        {QStringLiteral("Bob")});
    ASSERT_TRUE(copied.ok()) << text(copied.errorText());
    // Ann and Cid are copied. With the row that was there from the start, the attached file then
    // holds the 3 rows counted below.
    EXPECT_EQ(copied.value(), 2);

    ASSERT_TRUE(db.detach(QStringLiteral("work")).ok());
    // Once detached, the schema name is unknown again, so the same table can no longer be reached
    // through this connection.
    EXPECT_FALSE(db.query(QStringLiteral("SELECT * FROM work.yyList")).ok());

    // The attached file is opened by itself, so the count shows that the rows were written to that
    // file and not to the main one.
    Database work = openExisting(workPath);
    EXPECT_EQ(work.queryValue(QStringLiteral("SELECT count(*) FROM yyList")).value().toInt(), 3);
    // The main file got no table of the attached one.
    EXPECT_FALSE(db.query(QStringLiteral("SELECT * FROM yyList")).ok());
}

// A run opens a dozen small files to read a few pages of each: an attached file's cache takes
// memory for the pages read, not a block of pages up front.
TEST_F(DatabaseTest, AnAttachedFileTakesCacheMemoryOnlyForThePagesItReads)
{
    const QStringList names{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
    // The connections returned here are temporaries that close at once, so these files take no
    // memory by the time it is measured.
    for (const QString &name : names)
        makeContactsFile(folder.filePath(name + QStringLiteral(".db")));
    Database db = makeContactsFile(mainPath);
    // The main file is read before the measurement starts, so that the memory for its schema and
    // pages is already in the starting figure and is not charged to the attached files.
    ASSERT_TRUE(db.queryValue(QStringLiteral("SELECT count(*) FROM Contact")).ok());

    const sqlite3_int64 before = sqlite3_memory_used();
    for (const QString &name : names) {
        ASSERT_TRUE(db.attach(name, folder.filePath(name + QStringLiteral(".db"))).ok());
        // Attaching alone may leave the file unread. The query makes SQLite load the schema and
        // the pages of the table, so the figure covers a file in use.
        ASSERT_TRUE(db.queryValue(QStringLiteral("SELECT count(*) FROM %1.Contact").arg(name)).ok());
    }
    // sqlite3_memory_used() counts what SQLite has allocated in the whole process, so the
    // difference is right only while no other connection opens or closes in between. It is divided
    // by the 3 files to give an average.
    const sqlite3_int64 perFile = (sqlite3_memory_used() - before) / names.size();
    // A file of two pages; twenty pages up front would be over 80 KB.
    EXPECT_LT(perFile, 40 * 1024) << perFile;
}

TEST_F(DatabaseTest, AttachRefusesAMissingFileAndUnsafeSchemaNames)
{
    Database db = makeContactsFile(mainPath);
    const QString missing = folder.filePath(QStringLiteral("Gone.db"));
    // ATTACH in SQLite would normally create a missing file, so the refusal has to come with a
    // check that none was made.
    Status gone = db.attach(QStringLiteral("gone"), missing);
    EXPECT_FALSE(gone.ok());
    EXPECT_EQ(dbErrorKind(gone.error()), DbErrorKind::CannotOpen);
    EXPECT_FALSE(QFileInfo::exists(missing));

    const QString other = folder.filePath(QStringLiteral("Other.db"));
    (void)makeContactsFile(other);
    // A schema name must be a plain identifier of ASCII letters, digits and underscores that does
    // not begin with a digit. "name\n" catches a pattern whose end mark also matches before a
    // final line break, and "Z9é" catches a check that looks only at the first characters.
    for (const QString &name : {QStringLiteral(""), QStringLiteral("1abc"), QStringLiteral("a b"),
                                QStringLiteral("x; DROP TABLE Contact"), QStringLiteral("w\"x"), QStringLiteral("é"),
                                QStringLiteral("a-b"), QStringLiteral("name\n"), QStringLiteral("Z9é")}) {
        Status refused = db.attach(name, other);
        EXPECT_FALSE(refused.ok()) << text(name);
        // detach() applies the same rule to the name as attach(), so it fails for these too.
        EXPECT_FALSE(db.detach(name).ok()) << text(name);
    }
    // The table is still there, so the name containing DROP TABLE was refused as a name and never
    // ran as a statement.
    EXPECT_TRUE(db.queryValue(QStringLiteral("SELECT count(*) FROM Contact")).ok());
    // These are the accepted borders of the rule: a leading underscore, a single letter, and
    // digits after the first character.
    for (const QString &name : {QStringLiteral("_Other_2"), QStringLiteral("z"), QStringLiteral("A9_b")}) {
        EXPECT_TRUE(db.attach(name, other).ok()) << text(name);
        EXPECT_TRUE(db.detach(name).ok()) << text(name);
    }
}

TEST_F(DatabaseTest, ScriptsRunTriggersAndViewsAndStopAtTheFirstError)
{
    Database db = makeContactsFile(mainPath);
    Status loaded = db.executeScript(QStringLiteral(R"(
        -- a schema file as shipped: comments, a trigger body with its own semicolons, a view
        CREATE TABLE Audit (ContactID INTEGER, Action TEXT);
        CREATE TRIGGER trContactDeleted AFTER DELETE ON Contact
        BEGIN
            INSERT INTO Audit VALUES (old.ContactID, 'deleted; gone');
            UPDATE Audit SET Action = Action || '!' WHERE ContactID = old.ContactID;
        END;
        CREATE VIEW qaNamed AS SELECT Name FROM Contact WHERE Name IS NOT NULL;
        INSERT INTO Contact (Name) VALUES ('Ann');
    )"));
    ASSERT_TRUE(loaded.ok()) << text(loaded.errorText());
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM qaNamed")).value().toInt(), 1);
    // The count is 1 for the deleted contact. The rows the trigger inserts and updates in Audit
    // are not included.
    ASSERT_EQ(db.execute(QStringLiteral("DELETE FROM Contact")).value(), 1);
    // The insert in the trigger writes "deleted; gone" and its update appends "!", so the full
    // text shows that both statements of the body ran and that the semicolon inside the string
    // split nothing.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT Action FROM Audit")).value().toString(), QStringLiteral("deleted; gone!"));

    Status failed = db.executeScript(QStringLiteral("INSERT INTO Audit VALUES (9, 'kept'); INSERT INTO Nowhere VALUES (1); "
                                                    "INSERT INTO Audit VALUES (10, 'never');"));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(dbErrorKind(failed.error()), DbErrorKind::Other);
    EXPECT_TRUE(failed.errorText().contains(QStringLiteral("Nowhere"))) << text(failed.errorText());
    // A script is not wrapped in a transaction: the row written before the failing statement
    // stays, and the one after it is not reached. A caller who needs all or nothing has to begin a
    // transaction around the script.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM Audit WHERE ContactID = 9")).value().toInt(), 1);
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM Audit WHERE ContactID = 10")).value().toInt(), 0);

    Status duplicate = db.executeScript(QStringLiteral("INSERT INTO Contact (ContactID) VALUES (5); INSERT INTO Contact (ContactID) VALUES (5);"));
    // The kind of the error is also carried through a script, so a caller can recognise a
    // duplicate key there just as with execute().
    EXPECT_EQ(dbErrorKind(duplicate.error()), DbErrorKind::DuplicateKey);
}

TEST_F(DatabaseTest, RegisteredFunctionsWorkInQueriesAndStatements)
{
    Database db = makeContactsFile(mainPath);
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Contact (Name, Email) VALUES ('Ann', 'A@X'), ('Bob', NULL)")).ok());

    // Nz(value, fallback): the fallback when value is NULL.
    QList<QVariantList> seen;
    // The function captures seen by reference and records the arguments of each call, so the test
    // can check how often it ran and which types it was given.
    ASSERT_TRUE(db.registerFunction(QStringLiteral("Nz"), 2, [&seen](const QVariantList &args) {
        seen << args;
        return args.at(0).isNull() ? args.at(1) : args.at(0);
    }).ok());
    Result<QList<QVariantMap>> rows = db.query(QStringLiteral("SELECT Name, Nz(Email, ?) AS Mail FROM Contact ORDER BY Name"),
                                               {QStringLiteral("(none)")});
    ASSERT_TRUE(rows.ok()) << text(rows.errorText());
    ASSERT_EQ(rows.value().size(), 2);
    EXPECT_EQ(rows.value().at(0).value(QStringLiteral("Mail")).toString(), QStringLiteral("A@X"));
    EXPECT_EQ(rows.value().at(1).value(QStringLiteral("Mail")).toString(), QStringLiteral("(none)"));
    // Two calls, one for each row, with the bound "(none)" as the second argument both times.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen.at(0).at(0).typeId(), QMetaType::QString);

    // Argument and result types travel as SQLite's own.
    ASSERT_TRUE(db.registerFunction(QStringLiteral("kinds"), -1, [](const QVariantList &args) {
        QStringList names;
        for (const QVariant &arg : args)
            names << (arg.isNull() ? QStringLiteral("null") : QString::fromLatin1(arg.metaType().name()));
        return QVariant(names.join(QLatin1Char(',')));
    }).ok());
    // Registering with -1 allows any number of arguments, five here. Integers arrive as qlonglong,
    // reals as double, text as QString and blobs as QByteArray; NULL is a null value and has to be
    // tested before the type name is asked for.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT kinds(1, 2.5, 'x', x'00', NULL)")).value().toString(),
              QStringLiteral("qlonglong,double,QString,QByteArray,null"));

    ASSERT_TRUE(db.registerFunction(QStringLiteral("Stamp"), 0, [](const QVariantList &) {
        return QVariant(QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5)));
    }).ok());
    // Only Bob has no address, so one row changes. The returned QDateTime is stored in the same
    // text form as a bound one, which the next check reads back.
    EXPECT_EQ(db.execute(QStringLiteral("UPDATE Contact SET Email = Stamp() WHERE Email IS NULL")).value(), 1);
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT Email FROM Contact WHERE Name = 'Bob'")).value().toString(),
              QStringLiteral("2023-01-02 03:04:05"));

    // A function that throws fails its statement without touching the data.
    ASSERT_TRUE(db.registerFunction(QStringLiteral("Boom"), 1, [](const QVariantList &) -> QVariant {
        // A C++ exception must not travel through SQLite's C code, so it has to be caught around
        // the call and handed on as an error of the statement, with its text kept.
        throw std::runtime_error("no such company");
    }).ok());
    Result<qint64> boom = db.execute(QStringLiteral("UPDATE Contact SET Name = Boom(Name)"));
    ASSERT_FALSE(boom.ok());
    EXPECT_TRUE(boom.errorText().contains(QStringLiteral("no such company"))) << text(boom.errorText());
    // Both names are still there, so the failed update left no row half changed.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT count(*) FROM Contact WHERE Name IN ('Ann', 'Bob')")).value().toInt(), 2);

    // Registering the name again replaces the function.
    ASSERT_TRUE(db.registerFunction(QStringLiteral("Boom"), 1, [](const QVariantList &args) {
        return QVariant(args.at(0).toString().toUpper());
    }).ok());
    // The new function returns its argument in capitals, so getting ANN instead of an error shows
    // that the throwing one is no longer called.
    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT Boom('ann')")).value().toString(), QStringLiteral("ANN"));

    // Function names follow the same rule as schema names, and a null name is refused as well.
    for (const QString &name : {QStringLiteral("bad name"), QStringLiteral("1abc"), QStringLiteral("name\n"),
                                QStringLiteral("a-b"), QStringLiteral("é"), QString()})
        EXPECT_FALSE(db.registerFunction(name, 1, [](const QVariantList &) { return QVariant(); }).ok()) << text(name);
    EXPECT_TRUE(db.registerFunction(QStringLiteral("_Nz2"), 1, [](const QVariantList &) { return QVariant(); }).ok());
}

TEST_F(DatabaseTest, VacuumIntoWritesAValidCompactedCopy)
{
    Database db = makeContactsFile(mainPath);
    {
        // The 2000 names of 200 characters make about 400,000 bytes, enough to fill many pages, so
        // that there is something to compact afterwards.
        Transaction fill(db);
        for (int i = 0; i < 2000; ++i)
            ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Contact (Name) VALUES (?)"), {QString(200, QLatin1Char('x'))}).ok());
        ASSERT_TRUE(fill.commit().ok());
    }
    // Ten rows remain. Deleting does not by itself shrink an SQLite file: the emptied pages stay
    // in it for later use, which is what makes the copy smaller than the original.
    ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM Contact WHERE ContactID > 10")).ok());

    // The space, "?" and "#" check that this path, too, is taken literally when the copy is
    // written.
    const QString copyPath = folder.filePath(QStringLiteral("TEMP work?#1.db"));
    Status compacted = db.vacuumInto(copyPath);
    ASSERT_TRUE(compacted.ok()) << text(compacted.errorText());
    ASSERT_TRUE(QFileInfo(copyPath).isFile());
    EXPECT_LT(QFileInfo(copyPath).size(), QFileInfo(mainPath).size());

    Database copy = openExisting(copyPath);
    // The copy is opened as a database of its own and checked by SQLite, since a smaller size
    // alone would also fit a damaged or cut-off file.
    EXPECT_EQ(copy.queryValue(QStringLiteral("PRAGMA integrity_check")).value().toString(), QStringLiteral("ok"));
    EXPECT_EQ(copy.queryValue(QStringLiteral("SELECT count(*) FROM Contact")).value().toInt(), 10);

    // An existing file is never overwritten.
    const QByteArray keep("an existing file");
    const QString occupied = folder.write(QStringLiteral("Occupied.db"), keep);
    EXPECT_FALSE(db.vacuumInto(occupied).ok());
    EXPECT_EQ(folder.read(QStringLiteral("Occupied.db")), keep);
    // Folders missing from the path are not created; the call fails instead.
    EXPECT_FALSE(db.vacuumInto(folder.filePath(QStringLiteral("no/such/folder/x.db"))).ok());
}

TEST_F(DatabaseTest, EachObjectOwnsItsConnectionAndRemovesItWhenDestroyed)
{
    {
        Database first = makeContactsFile(mainPath);
        Database second = openExisting(mainPath);
        // One descriptor for each connection: opening the same file twice does not share one
        // behind the scenes.
        EXPECT_EQ(openDescriptors(mainPath), 2);
        // What lives on a connection alone (a temporary table) is the first one's only.
        ASSERT_TRUE(first.execute(QStringLiteral("CREATE TEMP TABLE Mine (A INTEGER)")).ok());
        EXPECT_FALSE(second.queryValue(QStringLiteral("SELECT count(*) FROM Mine")).ok());

        // A move hands the connection over; the moved-from object fails cleanly.
        Database moved = std::move(first);
        // The temporary table is still found, so the move carried over the connection itself and
        // did not open a new one, which would have lost it. The descriptor count staying at 2 says
        // the same.
        EXPECT_TRUE(moved.queryValue(QStringLiteral("SELECT count(*) FROM Mine")).ok());
        EXPECT_EQ(openDescriptors(mainPath), 2);
        EXPECT_TRUE(moved.execute(QStringLiteral("INSERT INTO Contact (Name) VALUES ('m')")).ok());
        // The moved-from object is used here on purpose: it must report itself closed and answer a
        // statement with an error instead of reaching for a connection it no longer has.
        EXPECT_FALSE(first.isOpen());
        EXPECT_FALSE(first.execute(QStringLiteral("SELECT 1")).ok());
        EXPECT_EQ(second.queryValue(QStringLiteral("SELECT count(*) FROM Contact")).value().toInt(), 1);

        second.close();
        EXPECT_FALSE(second.isOpen());
        EXPECT_EQ(openDescriptors(mainPath), 1);
    }
    // One connection was closed by hand and the other by its destructor at the end of the block,
    // so none may be left.
    EXPECT_EQ(openDescriptors(mainPath), 0);
}

TEST_F(DatabaseTest, ForeignKeysAreEnforcedOnlyWhenAsked)
{
    {
        Database db = makeContactsFile(mainPath);
        ASSERT_TRUE(db.executeScript(QStringLiteral(
            "CREATE TABLE Phone (ContactID INTEGER REFERENCES Contact (ContactID), Number TEXT);")).ok());
        // No contact has the id 99, yet the row is accepted, because SQLite does not enforce the
        // reference unless the connection asks for it.
        EXPECT_TRUE(db.execute(QStringLiteral("INSERT INTO Phone VALUES (99, '1')")).ok());
    }
    DatabaseOptions options;
    // The setting belongs to the connection and is not stored in the file, so each open that wants
    // it has to ask again.
    options.foreignKeys = true;
    Result<Database> strict = Database::open(mainPath, options);
    ASSERT_TRUE(strict.ok()) << text(strict.errorText());
    // The same kind of row is now refused. The row with 99 that is already in the file did not
    // stop the open: enforcement applies to changes made from now on and does not check older
    // rows.
    EXPECT_FALSE(strict.value().execute(QStringLiteral("INSERT INTO Phone VALUES (98, '2')")).ok());
}

} // namespace
