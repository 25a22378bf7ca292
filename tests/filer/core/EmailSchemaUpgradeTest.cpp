// Tests of the e-mail database upgrade: an older file brought to the shipped schema, its rows kept, duplicate ids renumbered, failed steps undone.
#include "filer/core/EmailSchemaUpgrade.h"

#include "filer/core/DataFiles.h"
#include "filer/core/Globals.h"

#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "schema/DatabaseFile.h"
#include "tests/filer/core/FilerFixture.h"

#include <QFile>
#include <QRegularExpression>

#include <optional>
#include <vector>

namespace zym::test {
namespace {

// Gives the SQL text that builds the older database, or an empty string when the file cannot be
// opened, which olderFile() checks for. ZYM_UPGRADE_FIXTURES has to be a string literal itself,
// because the path is joined to it by the compiler and not at run time.
QString fixtureScript()
{
    QFile file(QStringLiteral(ZYM_UPGRADE_FIXTURES "/email-before-upgrade.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// A list of everything that makes up a file's schema, one line per table, column and index, sorted:
// columns with their type, NOT NULL, default, key and collation, indexes with their table,
// uniqueness and fields in order. Column order is left out: SQLite adds a new column at the end.
QStringList schemaShape(Database &db)
{
    QStringList shape;
    // Tables whose names begin with sqlite_ belong to SQLite itself, such as its sequence table,
    // and would make two equal schemas look different.
    const auto tables = db.query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    // A failed query ends in an empty list, which would equal another empty list, so the failure
    // is recorded here and not left to the caller's comparison.
    EXPECT_TRUE(tables.ok()) << tables.errorText().toStdString();
    if (!tables)
        return shape;
    for (const QVariantMap &table : tables.value()) {
        const QString name = table.value(QStringLiteral("name")).toString();
        shape << QStringLiteral("table %1").arg(name);
        const auto columns = db.query(QStringLiteral("SELECT * FROM pragma_table_info(?)"), {name});
        EXPECT_TRUE(columns.ok());
        for (const QVariantMap &column : columns.valueOr({})) {
            const QString field = column.value(QStringLiteral("name")).toString();
            const QString type = column.value(QStringLiteral("type")).toString();
            QString collation;
            // Columns declared with another type than TEXT are not tried and end their line with
            // an empty collation.
            if (type.compare(QLatin1String("TEXT"), Qt::CaseInsensitive) == 0) {
                // SQLite reports no column collation, so it is tried: a row that holds "Ab" and is
                // found by "aB" compares without case. The row goes again with the rollback.
                Transaction probe(db);
                // Just the tried column gets a value, so the other columns of the table must
                // accept NULL or have a default; otherwise the insert fails and the test with it.
                EXPECT_TRUE(db.execute(QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES ('Ab')").arg(name, field)).ok());
                // The search is held to the row just inserted, so that stored rows with the same
                // letters cannot affect the count. One row found means NOCASE, none means BINARY.
                const auto found = db.queryValue(
                    QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE rowid = last_insert_rowid() AND \"%2\" = 'aB'")
                        .arg(name, field));
                collation = found.ok() && found.value().toInt() == 1 ? QStringLiteral("NOCASE") : QStringLiteral("BINARY");
                EXPECT_TRUE(probe.rollback().ok());
            }
            // The values go in with one arg() call, which fills the places together, so a percent
            // sign inside a default is not taken for another place. A switch field added as
            // INTEGER NOT NULL DEFAULT 0 to Email gives "column Email.InternalYN INTEGER notnull=1
            // default=0 pk=0 ".
            shape << QStringLiteral("column %1.%2 %3 notnull=%4 default=%5 pk=%6 %7")
                         .arg(name, field, type, column.value(QStringLiteral("notnull")).toString(),
                              column.value(QStringLiteral("dflt_value")).toString(),
                              column.value(QStringLiteral("pk")).toString(), collation);
        }
        // A list that cannot be read counts as no indexes, which shows up as missing lines once
        // the shape is compared with another.
        const auto indexes = db.query(QStringLiteral("SELECT * FROM pragma_index_list(?)"), {name});
        for (const QVariantMap &index : indexes.valueOr({})) {
            const QString indexName = index.value(QStringLiteral("name")).toString();
            QStringList fields;
            // The sequence number decides the order here, since an index on (a,b) is not the same
            // as one on (b,a); the later sort moves whole lines and leaves this order alone.
            const auto info = db.query(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {indexName});
            for (const QVariantMap &f : info.valueOr({}))
                fields << f.value(QStringLiteral("name")).toString();
            shape << QStringLiteral("index %1 on %2 unique=%3 origin=%4 (%5)")
                         .arg(indexName, name, index.value(QStringLiteral("unique")).toString(),
                              index.value(QStringLiteral("origin")).toString(), fields.join(QLatin1Char(',')));
        }
    }
    // Views and triggers are compared by their number alone; their names and text do not enter the
    // shape.
    const auto others = db.queryValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('view', 'trigger')"));
    shape << QStringLiteral("views and triggers %1").arg(others.valueOr(QVariant()).toInt());
    // Tables and columns can come in another order in an upgraded file than in a shipped one.
    // Sorting the lines lets two lists be compared directly.
    shape.sort();
    return shape;
}

// Every row of every table, with the columns the older file has, in key order.
QStringList rowsOf(Database &db, const QStringList &tables, const QMap<QString, QStringList> &columns)
{
    QStringList rows;
    for (const QString &table : tables) {
        // The caller names the columns, so that fields added later do not change the lines and a
        // list made before an upgrade can be compared with one made after it.
        const QStringList fields = columns.value(table);
        const auto all = db.query(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(fields.join(QLatin1Char(',')), table));
        EXPECT_TRUE(all.ok()) << all.errorText().toStdString();
        for (const QVariantMap &row : all.valueOr({})) {
            QStringList values;
            for (const QString &field : fields) {
                const QVariant v = row.value(field);
                // A null is written as a mark of its own, so that a NULL which turned into an
                // empty string would be noticed.
                values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            rows << table + QLatin1String(": ") + values.join(QLatin1Char('|'));
        }
    }
    return rows;
}

QStringList columnNames(Database &db, const QString &table)
{
    QStringList names;
    const auto columns = db.query(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table});
    for (const QVariantMap &column : columns.valueOr({}))
        names << column.value(QStringLiteral("name")).toString();
    return names;
}

// The name is matched with its case, and a failed query counts as no index.
bool hasIndex(Database &db, const QString &name)
{
    return db.queryValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?"), {name})
               .valueOr(QVariant())
               .toInt()
        == 1;
}

// Fixture with a main file that holds three groups and room for one open e-mail file. The e-mail
// file is not made in SetUp(): a test picks olderFile() or shippedFileWithoutMessageIdIndex(), or
// leaves it out to see what happens without one.
class EmailSchemaUpgrade : public FilerFixture {
protected:
    void SetUp() override
    {
        FilerFixture::SetUp();
        m_emailFile = m_tmp.filePath(QStringLiteral("ZymData.db"));
        m_mainFile = m_tmp.filePath(QStringLiteral("CrmData.db"));
        ASSERT_TRUE(createDatabaseFile(DatabaseKind::Main, m_mainFile).ok());
        Result<Database> main = Database::open(m_mainFile);
        ASSERT_TRUE(main.ok());
        // The tests expect these groups to carry the GroupID 1, 2 and 3 in this order, so a change
        // to the list changes the pairs they compare with.
        for (const QString &group : {QStringLiteral("Client"), QStringLiteral("Supplier"), QStringLiteral("Prospect")})
            ASSERT_TRUE(main.value().execute(QStringLiteral("INSERT INTO zmtGroup (GroupName) VALUES (?)"), {group}).ok());
    }

    void TearDown() override
    {
        // The filer's data files and the fixture's own handle are closed before the base class
        // tears down, so neither is still in use on the temporary folder at that point.
        closeFilerDataFiles();
        m_email.reset();
        FilerFixture::TearDown();
    }

    // The filer's settings naming the main and e-mail files of the fixture.
    void pointSettingsAtFiles(const QString &emailFileName)
    {
        const QByteArray folder = m_tmp.path().toUtf8() + '/';
        writeIni("[DataLink]\nDataFilePath=" + folder + "\nDataFileName=CrmData.db\nZymDataPath=" + folder
                 + "\nZymDataFileName=" + emailFileName.toUtf8() + "\n");
    }

    // An e-mail file made with the older schema, with two mailboxes and a few e-mails.
    Database &olderFile(const QStringList &messageIds = {QStringLiteral("id-1"), QStringLiteral("id-2"),
                                                         QStringLiteral("id-3")})
    {
        const QString script = fixtureScript();
        EXPECT_FALSE(script.isEmpty()) << "fixture email-before-upgrade.sql not found";
        Result<Database> opened = Database::open(m_emailFile, {OpenMode::CreateIfMissing});
        EXPECT_TRUE(opened.ok());
        m_email.emplace(std::move(opened).value());
        Database &db = *m_email;
        EXPECT_TRUE(db.executeScript(script).ok());
        // Ben's interval is NULL on purpose of the row comparison: the rows then hold both a set
        // and an unset value that the upgrade has to keep.
        EXPECT_TRUE(db.execute(QStringLiteral("INSERT INTO zmtMailbox (MailboxNo, MailboxName, EmailStore, UserIDNo, "
                                              "ZymTimerIntervalMinutes) VALUES (1, 'Anna', 'anna', 1, 15), "
                                              "(2, 'Ben', 'ben', 2, NULL)"))
                        .ok());
        // Counts along with the EmailID that a new, empty table hands out, so the rows in
        // EmailFile and EmailCompanyContact below can refer to their e-mail by n.
        qint64 n = 0;
        for (const QString &id : messageIds) {
            ++n;
            // The remainders vary the values from row to row. For n = 1 they give mailbox 2,
            // status 2, ready 1 and 2024-03-02; for n = 2 mailbox 1, status 3, ready 0 and
            // 2024-03-03. The day stays between 1 and 9, which the fixed zero before it needs.
            EXPECT_TRUE(db.execute(QStringLiteral("INSERT INTO Email (MailboxID, OutlookMsgUniqueID, EmailSubject, "
                                                  "FiledStatusID, ReadyToFileYN, CreatedTS) VALUES (?, ?, ?, ?, ?, ?)"),
                                   {n % 2 + 1, id.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(id),
                                    QStringLiteral("Subject %1").arg(n), n % 3 + 1, n % 2,
                                    QStringLiteral("2024-03-0%1 10:00:00").arg(n % 9 + 1)})
                            .ok());
            EXPECT_TRUE(db.execute(QStringLiteral("INSERT INTO EmailFile (EmailID, FileName) VALUES (?, ?)"),
                                   {n, QStringLiteral("file%1.pdf").arg(n)})
                            .ok());
            EXPECT_TRUE(db.execute(QStringLiteral("INSERT INTO EmailCompanyContact (EmailID, ContactEmailAddress, "
                                                  "AddresseeTypeID) VALUES (?, ?, 1)"),
                                   {n, QStringLiteral("c%1@example.org").arg(n)})
                            .ok());
        }
        return db;
    }

    // A file of the shipped schema whose message-id index is missing, with e-mails of these ids.
    Database &shippedFileWithoutMessageIdIndex(const std::vector<std::optional<QString>> &ids)
    {
        EXPECT_TRUE(createDatabaseFile(DatabaseKind::Email, m_emailFile).ok());
        Result<Database> opened = Database::open(m_emailFile);
        EXPECT_TRUE(opened.ok());
        m_email.emplace(std::move(opened).value());
        Database &db = *m_email;
        // The index is unique, so it has to go before the inserts, or the second of two equal ids
        // would be refused.
        EXPECT_TRUE(db.execute(QStringLiteral("DROP INDEX OutlookMsgUniqueID")).ok());
        for (const std::optional<QString> &id : ids) {
            EXPECT_TRUE(db.execute(QStringLiteral("INSERT INTO Email (OutlookMsgUniqueID) VALUES (?)"),
                                   {id ? QVariant(*id) : QVariant(QMetaType::fromType<QString>())})
                            .ok());
        }
        return db;
    }

    // Tables, fields and indexes, each step on its own.
    void upgradeWithoutSeeding(Database &db)
    {
        EXPECT_TRUE(zDBStructure_CreateTable(db, QStringLiteral("EmailFolder")));
        EXPECT_TRUE(zDBStructure_CreateTable(db, QStringLiteral("zmtMailboxGroup")));
        zDBStructure_AddFields(db, false);
        zDBStructure_AddIndexes(db, false, false);
        EXPECT_EQ(errors(), QStringList());
    }

    // Makes a file with the schema as shipped under a name of its own, so it can be open next to
    // the upgraded file and be compared with it.
    Database shippedReference()
    {
        const QString path = m_tmp.filePath(QStringLiteral("reference.db"));
        EXPECT_TRUE(createDatabaseFile(DatabaseKind::Email, path).ok());
        return std::move(Database::open(path)).value();
    }

    // Ordered by EmailID, so the list lines up with the ids handed to olderFile() or
    // shippedFileWithoutMessageIdIndex() and shows which row was renumbered.
    QStringList messageIds(Database &db)
    {
        QStringList ids;
        for (const QVariantMap &row :
             db.query(QStringLiteral("SELECT OutlookMsgUniqueID FROM Email ORDER BY EmailID")).valueOr({})) {
            const QVariant id = row.value(QStringLiteral("OutlookMsgUniqueID"));
            ids << (id.isNull() ? QStringLiteral("<null>") : id.toString());
        }
        return ids;
    }

    // Writes a row as mailbox/group followed by the two switches without a gap: "2/1 01" is
    // mailbox 2 with group 1, FileToOutlookYN off and FileToGroupLevelYN on. A query that fails
    // gives an empty list.
    QStringList mailboxGroups(Database &db)
    {
        QStringList pairs;
        for (const QVariantMap &row :
             db.query(QStringLiteral("SELECT MailboxID, GroupID, FileToOutlookYN, FileToGroupLevelYN FROM zmtMailboxGroup "
                                     "ORDER BY MailboxID, GroupID"))
                 .valueOr({})) {
            pairs << QStringLiteral("%1/%2 %3%4")
                         .arg(row.value(QStringLiteral("MailboxID")).toString(), row.value(QStringLiteral("GroupID")).toString(),
                              row.value(QStringLiteral("FileToOutlookYN")).toString(),
                              row.value(QStringLiteral("FileToGroupLevelYN")).toString());
        }
        return pairs;
    }

    // The raw content of the database file, for proving that a call wrote nothing at all. Call it
    // outside any transaction on the file: on POSIX systems, closing a second descriptor of a file
    // drops the locks that SQLite holds on it in the same process.
    QByteArray fileBytes() const
    {
        QFile file(m_emailFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The error messages since the test began or since the last m_ui.reset(). Results that are no
    // failure can come this way too, such as the number of duplicates found.
    QStringList errors() const { return shown(UiCallKind::Error); }

    QString m_emailFile;
    QString m_mainFile;
    // Optional so that a test can close the file, delete it and open a new one; references handed
    // out earlier are invalid after that.
    std::optional<Database> m_email;
};

// The tables that olderFile() puts rows into, and thus the ones whose rows are compared before and
// after an upgrade.
const QStringList kOlderTables = {QStringLiteral("Email"), QStringLiteral("EmailFile"),
                                  QStringLiteral("EmailCompanyContact"), QStringLiteral("zmtMailbox")};

TEST_F(EmailSchemaUpgrade, OlderFileEndsWithTheShippedSchemaAndKeepsItsRows)
{
    Database &db = olderFile();
    // The column names are noted before the upgrade, since afterwards the tables also have the
    // newer fields and the two row lists could not be equal.
    QMap<QString, QStringList> olderColumns;
    for (const QString &table : kOlderTables)
        olderColumns.insert(table, columnNames(db, table));
    const QStringList rowsBefore = rowsOf(db, kOlderTables, olderColumns);
    // Three e-mails with a row in each of three tables, and two mailboxes: 11 rows. This guards
    // the comparison below, which two empty lists would pass.
    ASSERT_EQ(rowsBefore.size(), 3 * 3 + 2);

    zDBStructure_Upgrade(db, m_mainFile, false);

    EXPECT_EQ(errors(), QStringList());
    Database reference = shippedReference();
    EXPECT_EQ(schemaShape(db), schemaShape(reference));
    EXPECT_EQ(rowsOf(db, kOlderTables, olderColumns), rowsBefore);

    // The newer fields of the rows that were there: switches off, the rest empty.
    const auto email = db.query(QStringLiteral("SELECT InternalYN, MandatoryFieldsDoneYN, StaffGroupID FROM Email"));
    // Stops the test when the query failed, because value() is read right after it.
    ASSERT_EQ(email.valueOr({}).size(), 3);
    for (const QVariantMap &row : email.value()) {
        EXPECT_EQ(row.value(QStringLiteral("InternalYN")).toInt(), 0);
        EXPECT_EQ(row.value(QStringLiteral("MandatoryFieldsDoneYN")).toInt(), 0);
        EXPECT_TRUE(row.value(QStringLiteral("StaffGroupID")).isNull());
    }
    const auto mailbox = db.query(QStringLiteral("SELECT HostedExchangeYN, OutlookPSTYN, MailboxEmail, EmailListAgeDays "
                                                 "FROM zmtMailbox"));
    for (const QVariantMap &row : mailbox.valueOr({})) {
        EXPECT_EQ(row.value(QStringLiteral("HostedExchangeYN")).toInt(), 0);
        EXPECT_EQ(row.value(QStringLiteral("OutlookPSTYN")).toInt(), 0);
        EXPECT_TRUE(row.value(QStringLiteral("MailboxEmail")).isNull());
        EXPECT_TRUE(row.value(QStringLiteral("EmailListAgeDays")).isNull());
    }

    // Two mailboxes and three groups: six pairs, both switches on.
    EXPECT_EQ(mailboxGroups(db), (QStringList{QStringLiteral("1/1 11"), QStringLiteral("1/2 11"), QStringLiteral("1/3 11"),
                                              QStringLiteral("2/1 11"), QStringLiteral("2/2 11"), QStringLiteral("2/3 11")}));
    // The main file was reached for the call only.
    EXPECT_EQ(db.query(QStringLiteral("PRAGMA database_list")).valueOr({}).size(), 1);
}

TEST_F(EmailSchemaUpgrade, SecondRunChangesNothing)
{
    Database &db = olderFile();
    zDBStructure_Upgrade(db, m_mainFile, false);
    // Comparing bytes is stricter than comparing schema and rows: with a rollback journal, a
    // committed write also moves the change counter in the file header. The probe inserts of
    // schemaShape() on the next line fall between the two readings and are rolled back, so they
    // must leave no trace either.
    const QByteArray once = fileBytes();
    const QStringList shape = schemaShape(db);

    zDBStructure_Upgrade(db, m_mainFile, false);

    EXPECT_EQ(errors(), QStringList());
    EXPECT_EQ(fileBytes(), once);
    EXPECT_EQ(schemaShape(db), shape);
    EXPECT_EQ(mailboxGroups(db).size(), 6);
}

TEST_F(EmailSchemaUpgrade, SeedingAddsOnlyThePairsThatAreMissing)
{
    Database &db = olderFile();
    upgradeWithoutSeeding(db);

    // The last two arguments narrow the seeding to one mailbox and one group, and 0 stands for no
    // limit. Mailbox 2 with every group gives three pairs.
    zSetUp_MailboxGroups(db, m_mainFile, 2, 0);
    EXPECT_EQ(mailboxGroups(db), (QStringList{QStringLiteral("2/1 11"), QStringLiteral("2/2 11"), QStringLiteral("2/3 11")}));
    // Group 3 for both mailboxes means 1/3 and 2/3. The second is there already, so the count goes
    // from 3 to 4 and not to 5.
    zSetUp_MailboxGroups(db, m_mainFile, 0, 3);
    EXPECT_EQ(mailboxGroups(db).size(), 4);

    // A pair set by hand keeps its switches; a group added later gets its pairs.
    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE zmtMailboxGroup SET FileToOutlookYN = 0 WHERE MailboxID = 2 AND GroupID = 1")).ok());
    Result<Database> main = Database::open(m_mainFile);
    ASSERT_TRUE(main.ok());
    ASSERT_TRUE(main.value().execute(QStringLiteral("INSERT INTO zmtGroup (GroupName) VALUES ('Staff')")).ok());
    // Two mailboxes and now four groups make eight pairs, four of them new. The pair 2/1 was there
    // and must still have the switch that was turned off above.
    zSetUp_MailboxGroups(db, m_mainFile, 0, 0);
    EXPECT_EQ(mailboxGroups(db),
              (QStringList{QStringLiteral("1/1 11"), QStringLiteral("1/2 11"), QStringLiteral("1/3 11"), QStringLiteral("1/4 11"),
                           QStringLiteral("2/1 01"), QStringLiteral("2/2 11"), QStringLiteral("2/3 11"), QStringLiteral("2/4 11")}));
    EXPECT_EQ(errors(), QStringList());
}

TEST_F(EmailSchemaUpgrade, SeedingUsesTheMainFileWhereTheHandleHasItAttached)
{
    Database &db = olderFile();
    zDBStructure_Upgrade(db, m_mainFile, false);
    // The upgrade has seeded the pairs already, so they are removed to give the next call
    // something to do.
    ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM zmtMailboxGroup")).ok());
    ASSERT_TRUE(db.attach(QStringLiteral("crm"), m_mainFile).ok());

    zSetUp_MailboxGroups(db, m_mainFile, 0, 0);

    EXPECT_EQ(mailboxGroups(db).size(), 6);
    const auto schemas = db.query(QStringLiteral("SELECT name FROM pragma_database_list ORDER BY seq"));
    // The handle's own database comes first and the attached one second. Two entries show that the
    // call neither attached the main file again nor detached what the caller had attached.
    ASSERT_EQ(schemas.valueOr({}).size(), 2);
    EXPECT_EQ(schemas.value().at(1).value(QStringLiteral("name")).toString(), QStringLiteral("crm"));
}

TEST_F(EmailSchemaUpgrade, SeedingWithoutTheMainFileIsReportedAndLogged)
{
    // The lines read from Log2.txt below are written only with logging on, so this comes before
    // the call.
    gfLoggingYN = true;
    Database &db = olderFile();
    upgradeWithoutSeeding(db);
    // The folder is missing as well, and SQLite creates no folders, so the file cannot come into
    // being by being opened.
    const QString missing = m_tmp.filePath(QStringLiteral("gone/CrmData.db"));

    zSetUp_MailboxGroups(db, missing, 0, 0);

    const QString expected = QStringLiteral("zSetUp: Could not find the main data file ") + missing;
    EXPECT_EQ(errors(), QStringList{expected});
    QFile log(appFolder() + QStringLiteral("Log/Log2.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One failure leaves two lines, first the message alone and then the same message marked as an
    // error. The start of a line varies, so only its end from the separator on is compared.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" | ") + expected)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" | Error: ") + expected)) << lines[1].toStdString();
    EXPECT_EQ(mailboxGroups(db), QStringList());
}

// A table to create and the key column expected in it: the table name without a leading zmt, with
// ID added.
struct NewTableCase {
    const char *table;
    const char *key;
};

TEST_F(EmailSchemaUpgrade, ANewTableHoldsItsKeyNamedAfterItLessZmt)
{
    Database &db = olderFile();
    for (const NewTableCase &c : {NewTableCase{"EmailFolder", "EmailFolderID"},
                                  NewTableCase{"zmtMailboxGroup", "MailboxGroupID"}, NewTableCase{"zmtStaffNote", "StaffNoteID"}}) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table);
        EXPECT_TRUE(zDBStructure_CreateTable(db, table));
        EXPECT_EQ(columnNames(db, table), QStringList{QString::fromLatin1(c.key)});
        // The new table has a single column, so this one value tells whether that column is the
        // primary key.
        EXPECT_EQ(db.queryValue(QStringLiteral("SELECT pk FROM pragma_table_info(?)"), {table}).valueOr(QVariant()).toInt(), 1);
        // A second time the table is there: false, no message, nothing changed.
        const QByteArray before = fileBytes();
        EXPECT_FALSE(zDBStructure_CreateTable(db, table));
        EXPECT_EQ(fileBytes(), before);
    }
    EXPECT_EQ(errors(), QStringList());
}

TEST_F(EmailSchemaUpgrade, AFieldStepThatFailsAddsNoField)
{
    Database &db = olderFile();
    // EmailFolder is there and zmtMailboxGroup is not: the fields of EmailFolder and zmtMailbox
    // come before the first field of zmtMailboxGroup fails.
    ASSERT_TRUE(zDBStructure_CreateTable(db, QStringLiteral("EmailFolder")));
    // Taken after EmailFolder was created, so the table belongs to the starting state and the
    // comparison covers the field step alone.
    const QByteArray before = fileBytes();
    const QStringList shape = schemaShape(db);

    zDBStructure_AddFields(db, false);

    EXPECT_EQ(errors(), QStringList{QStringLiteral("zmtMailboxGroup:FileToOutlookYN : no such table: zmtMailboxGroup\n"
                                                   "None of the new fields was added.")});
    EXPECT_EQ(schemaShape(db), shape);
    EXPECT_EQ(fileBytes(), before);
    // The fields of EmailFolder had been added by the time zmtMailboxGroup failed. That just the
    // key is left shows that they were undone with the rest.
    EXPECT_EQ(columnNames(db, QStringLiteral("EmailFolder")), QStringList{QStringLiteral("EmailFolderID")});
}

TEST_F(EmailSchemaUpgrade, OneFieldIsAddedOncePassedOverAfterwardsAndAMissingTableReported)
{
    Database &db = olderFile();
    EXPECT_TRUE(zDBStructure_CreateField(db, QStringLiteral("Email"), QStringLiteral("InternalYN"),
                                         QStringLiteral("INTEGER NOT NULL DEFAULT 0")));
    EXPECT_EQ(columnNames(db, QStringLiteral("Email")).count(QStringLiteral("InternalYN")), 1);
    // SQLite compares column names without case, so the other spelling means the field that is
    // there. The call must return true without trying to add it, which SQLite would refuse as a
    // duplicate column.
    EXPECT_TRUE(zDBStructure_CreateField(db, QStringLiteral("Email"), QStringLiteral("internalyn"),
                                         QStringLiteral("INTEGER NOT NULL DEFAULT 0")));
    EXPECT_EQ(columnNames(db, QStringLiteral("Email")).filter(QStringLiteral("InternalYN"), Qt::CaseInsensitive).size(), 1);
    EXPECT_EQ(errors(), QStringList());

    // Called on its own, the step reports the field and the reason without the closing sentence
    // about the other fields that zDBStructure_AddFields() adds.
    EXPECT_FALSE(zDBStructure_CreateField(db, QStringLiteral("EmailFolder"), QStringLiteral("JobNo"), QStringLiteral("TEXT")));
    EXPECT_EQ(errors(), QStringList{QStringLiteral("EmailFolder:JobNo : no such table: EmailFolder")});
}

TEST_F(EmailSchemaUpgrade, AnsweringNoChangesNothing)
{
    Database &db = olderFile();
    const QByteArray before = fileBytes();
    // An answer is queued before each call, as each of the three asks one question when its
    // confirm argument is true.
    m_ui.queueConfirm(false);
    zDBStructure_Upgrade(db, m_mainFile, true);
    m_ui.queueConfirm(false);
    zDBStructure_AddFields(db, true);
    m_ui.queueConfirm(false);
    // The last argument asks for the report on the message-id index. After a No that report does
    // not appear either, which the empty error list below checks.
    zDBStructure_AddIndexes(db, true, true);

    EXPECT_EQ(shown(UiCallKind::Confirm),
              (QStringList{QStringLiteral("Confirm Addition of new tables (NB: Ensure no other users are logged on"),
                           QStringLiteral("Confirm Addition of new fields"),
                           QStringLiteral("Confirm Addition of new indexs (NB: Ensure no other users are logged on")}));
    EXPECT_EQ(errors(), QStringList());
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(EmailSchemaUpgrade, AnsweringYesRunsTheUpgrade)
{
    Database &db = olderFile();
    m_ui.queueConfirm(true);
    zDBStructure_Upgrade(db, m_mainFile, true);
    Database reference = shippedReference();
    EXPECT_EQ(schemaShape(db), schemaShape(reference));
    // The steps inside the upgrade ask nothing more.
    EXPECT_EQ(shown(UiCallKind::Confirm).size(), 1);
}

TEST_F(EmailSchemaUpgrade, DuplicateIdsKeepTheUpgradeFromMakingEitherIndexUntilTheyAreRenumbered)
{
    Database &db = olderFile({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")});
    zDBStructure_Upgrade(db, m_mainFile, false);

    const QStringList reported = errors();
    ASSERT_EQ(reported.size(), 1);
    // Only the beginning and the end of the message are fixed; what stands between them is left
    // open.
    EXPECT_TRUE(reported[0].startsWith(QStringLiteral("Index OutlookMsgUniqueID on Email could not be added: two or more "
                                                      "rows of Email hold the same OutlookMsgUniqueID")))
        << reported[0].toStdString();
    EXPECT_TRUE(reported[0].endsWith(QStringLiteral("\nNone of the new indexes was added.")));
    EXPECT_FALSE(hasIndex(db, QStringLiteral("Unique1")));
    EXPECT_FALSE(hasIndex(db, QStringLiteral("OutlookMsgUniqueID")));
    // The other steps went on: the tables, the fields and the seeded pairs are there.
    EXPECT_EQ(mailboxGroups(db).size(), 6);
    // Running the upgrade again while the duplicates are still there must not seed the pairs
    // twice. It can report the index again, so the messages are cleared before the next check.
    zDBStructure_Upgrade(db, m_mainFile, false);
    EXPECT_EQ(mailboxGroups(db).size(), 6);

    m_ui.reset();
    zEmail_FixDuplicates(db);

    // The first A keeps its id and the later one gets the number 2, as the second row with that
    // id.
    EXPECT_EQ(messageIds(db), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A_2")}));
    EXPECT_EQ(errors(), (QStringList{QStringLiteral("Duplicates found: 1"),
                                     QStringLiteral("Index for OutlookMsgUniqueID HAS been added")}));
    Database reference = shippedReference();
    // The whole shape is compared, so the indexes that the upgrade left out must be there now, not
    // just the one that the message names.
    EXPECT_EQ(schemaShape(db), schemaShape(reference));
}

// One run of zEmail_FixDuplicates(): the ids put in, the ids expected afterwards in the same
// order, and the number it has to report.
struct DuplicateCase {
    const char *name;
    std::vector<std::optional<QString>> ids; // in EmailID order
    QStringList renumbered;
    // Counts the renumbered rows, not the ids that occur more than once: three X and two Y give 2
    // + 1 = 3.
    int duplicates;
};

TEST_F(EmailSchemaUpgrade, DuplicateIdsAreRenumberedInTheOrderOfTheIds)
{
    // In the first case rows 3, 4 and 5 are changed, with a separate count for X and for Y. Rows
    // with NULL may stay as they are, because a unique index in SQLite lets NULL occur any number
    // of times.
    const DuplicateCase cases[] = {
        {"three X and two Y",
         {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("X")},
         {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("X_2"), QStringLiteral("Y_2"), QStringLiteral("X_3")},
         3},
        // The name X_2 is taken already, so the second X takes the next free one.
        {"a renumbered name that exists",
         {QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("X_2")},
         {QStringLiteral("X"), QStringLiteral("X_3"), QStringLiteral("X_2")},
         1},
        // Ids compare with case; rows without an id are left as they are.
        {"case and empty ids",
         {QStringLiteral("x"), std::nullopt, QStringLiteral("X"), std::nullopt, QStringLiteral("")},
         {QStringLiteral("x"), QStringLiteral("<null>"), QStringLiteral("X"), QStringLiteral("<null>"), QStringLiteral("")},
         0},
        {"empty ids repeated",
         {QStringLiteral(""), QStringLiteral("")},
         {QStringLiteral(""), QStringLiteral("_2")},
         1},
    };
    for (const DuplicateCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The handle is closed before its file is deleted, as some systems refuse to delete an
        // open file and the next case needs a new one. The messages are cleared too, since they
        // are compared as a whole.
        m_email.reset();
        QFile::remove(m_emailFile);
        m_ui.reset();
        Database &db = shippedFileWithoutMessageIdIndex(c.ids);

        zEmail_FixDuplicates(db);

        EXPECT_EQ(messageIds(db), c.renumbered);
        EXPECT_EQ(errors(), (QStringList{QStringLiteral("Duplicates found: %1").arg(c.duplicates),
                                         QStringLiteral("Index for OutlookMsgUniqueID HAS been added")}));
        EXPECT_TRUE(hasIndex(db, QStringLiteral("OutlookMsgUniqueID")));
        const std::vector<UiCall> &calls = m_ui.calls();
        // front() must not be called on an empty list, so the test stops here if nothing was
        // shown.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front().kind, UiCallKind::StatusShow);
        EXPECT_EQ(calls.front().text, QStringLiteral("Scanning Email table for Duplicates.."));
        const QStringList status = shown(UiCallKind::StatusShow);
        // One status text at the start and one for each record: five ids give six texts.
        EXPECT_EQ(status.size(), static_cast<qsizetype>(c.ids.size()) + 1);
        // The record number counts from 0, so the last text for five ids is "Scanning - Record 4
        // of 5".
        EXPECT_EQ(status.last(), QStringLiteral("Scanning - Record %1 of %2").arg(c.ids.size() - 1).arg(c.ids.size()));
        EXPECT_FALSE(m_ui.statusVisible());
    }
}

TEST_F(EmailSchemaUpgrade, TheIndexReportTellsWhetherTheMessageIdIndexIsThere)
{
    // The ids in the table, whether the index is made by hand beforehand, and the last message
    // expected from the index step.
    struct Case {
        const char *name;
        QStringList ids;
        bool indexBefore;
        QString report;
    };
    const Case cases[] = {
        {"duplicates left", {QStringLiteral("A"), QStringLiteral("A")}, false,
         QStringLiteral("Index for OutlookMsgUniqueID  HAS NOT been added")},
        {"no duplicates", {QStringLiteral("A"), QStringLiteral("B")}, false,
         QStringLiteral("Index for OutlookMsgUniqueID HAS been added")},
        {"index there before", {QStringLiteral("A"), QStringLiteral("B")}, true,
         QStringLiteral("Index for OutlookMsgUniqueID HAS been added")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_email.reset();
        QFile::remove(m_emailFile);
        m_ui.reset();
        // The helper takes optional ids so that it can store NULL; here each id has a value.
        std::vector<std::optional<QString>> ids(c.ids.cbegin(), c.ids.cend());
        Database &db = shippedFileWithoutMessageIdIndex(ids);
        if (c.indexBefore) {
            // Made after the rows are in, so this works only for a case whose ids differ. It has
            // the name that zDBStructure_AddIndexes() looks for.
            ASSERT_TRUE(db.execute(QStringLiteral("CREATE UNIQUE INDEX OutlookMsgUniqueID ON Email (OutlookMsgUniqueID)")).ok());
        }

        zDBStructure_AddIndexes(db, false, true);

        const QStringList reported = errors();
        ASSERT_FALSE(reported.isEmpty());
        // Only the last message is compared, because duplicates can first bring the message that
        // the index could not be added.
        EXPECT_EQ(reported.last(), c.report);
    }
}

TEST_F(EmailSchemaUpgrade, ALockedFileIsLeftAsItWasWithAMessagePerStep)
{
    // Two equal ids give zEmail_FixDuplicates() something to change, so unchanged ids at the end
    // show that the lock stopped it.
    Database &db = olderFile({QStringLiteral("A"), QStringLiteral("A")});
    // Each refused step first waits for the lock, so a short limit keeps the test quick.
    db.setBusyTimeout(50);
    const QStringList shape = schemaShape(db);
    const QByteArray before = fileBytes();

    // A second handle on the same file plays the part of another user.
    Result<Database> other = Database::open(m_emailFile);
    ASSERT_TRUE(other.ok());
    {
        // Holds the file for as long as this block lasts. Nothing is written or committed through
        // it, so the file comparison below sees only what the two calls did.
        Transaction lock(other.value());
        ASSERT_TRUE(lock.isActive());

        zDBStructure_Upgrade(db, m_mainFile, false);
        zEmail_FixDuplicates(db);
    }

    const QStringList reported = errors();
    // Tables, fields, indexes and seeding each report once: a step that fails does not keep the
    // next from being tried.
    ASSERT_EQ(reported.size(), 4) << reported.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(reported[0].startsWith(QStringLiteral("The new tables could not be added to the e-mail database: ")));
    EXPECT_TRUE(reported[1].startsWith(QStringLiteral("The new fields could not be added to the e-mail database: ")));
    EXPECT_TRUE(reported[2].startsWith(QStringLiteral("The new indexes could not be added to the e-mail database: ")));
    EXPECT_TRUE(reported[3].startsWith(QStringLiteral("zSetUp: ")));
    for (const QString &text : reported)
        EXPECT_TRUE(text.contains(QStringLiteral(" in use for longer than"))) << text.toStdString();
    // The duplicate scan says so in a plain box and neither counts nor makes the index.
    EXPECT_EQ(shown(UiCallKind::Message).size(), 1);
    // value(0) gives an empty string for an empty list, so the check fails without a crash if no
    // box was shown.
    EXPECT_TRUE(shown(UiCallKind::Message).value(0).startsWith(
        QStringLiteral("The e-mails could not be scanned for duplicates; nothing was changed: ")));
    EXPECT_FALSE(m_ui.statusVisible());

    // Read after the block has ended, so that opening the file here cannot disturb the lock that
    // the test relies on.
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(schemaShape(db), shape);
    EXPECT_EQ(messageIds(db), (QStringList{QStringLiteral("A"), QStringLiteral("A")}));
}

TEST_F(EmailSchemaUpgrade, TheMenuFormsWorkOnTheFilersDataFiles)
{
    Database &db = olderFile({QStringLiteral("A"), QStringLiteral("A")});
    // The menu forms take no handle and find their files through the settings, so these are
    // written before the first of them is called. The handle db stays open on the same file and is
    // used to look at the result.
    pointSettingsAtFiles(QStringLiteral("ZymData.db"));

    m_ui.queueConfirm(true);
    zDBStructure_Upgrade(true);
    ASSERT_EQ(errors().size(), 1); // the duplicate ids keep the indexes out
    m_ui.reset();
    zEmail_FixDuplicates();

    EXPECT_EQ(errors(), (QStringList{QStringLiteral("Duplicates found: 1"),
                                     QStringLiteral("Index for OutlookMsgUniqueID HAS been added")}));
    Database reference = shippedReference();
    EXPECT_EQ(schemaShape(db), schemaShape(reference));
    EXPECT_EQ(mailboxGroups(db).size(), 6);
    // The same steps once more, through the forms without a handle. The pairs stay at six and the
    // error list at the two messages from above, so the three calls added nothing to either.
    zSetUp_MailboxGroups(0, 0);
    zDBStructure_AddFields(false);
    zDBStructure_AddIndexes(false, false);
    EXPECT_EQ(mailboxGroups(db).size(), 6);
    EXPECT_EQ(errors().size(), 2);

    // On the main file, by its flag.
    EXPECT_TRUE(zDBStructure_CreateTable(QStringLiteral("zmtStaffNote"), false));
    Result<Database> main = Database::open(m_mainFile);
    ASSERT_TRUE(main.ok());
    EXPECT_EQ(columnNames(main.value(), QStringLiteral("zmtStaffNote")), QStringList{QStringLiteral("StaffNoteID")});
}

TEST_F(EmailSchemaUpgrade, WithoutTheEmailFileTheMenuFormsDoNothing)
{
    pointSettingsAtFiles(QStringLiteral("Missing.db"));
    m_ui.queueConfirm(true);
    zDBStructure_Upgrade(true);
    zEmail_FixDuplicates();

    EXPECT_EQ(errors(), QStringList());
    const QStringList boxes = shown(UiCallKind::Message);
    // One box from each of the two calls; the first has to name EmailDB() at its end.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].endsWith(QStringLiteral(" EmailDB()"))) << boxes[0].toStdString();
    // SQLite can create a file when it opens one, so this checks that looking for the missing file
    // did not leave an empty one behind.
    EXPECT_FALSE(QFile::exists(m_tmp.filePath(QStringLiteral("Missing.db"))));
}

TEST_F(EmailSchemaUpgrade, IndexesOnlyOnPlainNames)
{
    Database &db = olderFile();
    // Names of tables, indexes and fields cannot be bound as parameters in SQL, so they become
    // part of the statement text. A name with other characters must be refused before it gets
    // there.
    EXPECT_FALSE(zDBStructure_CreateIndex(db, QStringLiteral("Email"), QStringLiteral("Bad; DROP TABLE Email"),
                                          QStringLiteral("OutlookMsgUniqueID"), true));
    EXPECT_FALSE(zDBStructure_CreateIndex(db, QStringLiteral("Email"), QStringLiteral("Subjects"),
                                          QStringLiteral("EmailSubject) ; DROP TABLE Email; --"), false));
    EXPECT_EQ(errors().size(), 2);
    // The columns can still be read, so the table exists and neither of the two DROP TABLE parts
    // was run.
    EXPECT_TRUE(columnNames(db, QStringLiteral("Email")).contains(QStringLiteral("EmailSubject")));

    // Empty parts are skipped; the first eight parts are taken.
    EXPECT_TRUE(zDBStructure_CreateIndex(db, QStringLiteral("Email"), QStringLiteral("BySender"),
                                         QStringLiteral(";MailboxID;;ContactEmailAddress;"), false));
    const auto fields = db.query(QStringLiteral("SELECT name FROM pragma_index_info('BySender') ORDER BY seqno"));
    ASSERT_EQ(fields.valueOr({}).size(), 2);
    EXPECT_EQ(fields.value().at(1).value(QStringLiteral("name")).toString(), QStringLiteral("ContactEmailAddress"));
}

} // namespace
} // namespace zym::test
