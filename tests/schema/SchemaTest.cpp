// Tests of the shipped schema: each script builds a working database with the tables, keys, lookup
// rows, collations and unique indexes that the programs rely on.
#include "schema/Schema.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace {

using zym::DatabaseKind;

// Supplies the label that SCOPED_TRACE adds to a failure inside a loop over kinds, so the message
// says which database was being checked.
const char *kindName(DatabaseKind kind)
{
    // The switch has no default label, so a compiler that checks enum switches can point out an
    // enumerator without a case.
    switch (kind) {
    case DatabaseKind::Main:
        return "main";
    case DatabaseKind::Email:
        return "email";
    case DatabaseKind::Action:
        return "action";
    case DatabaseKind::Work:
        return "work";
    }
    // Reached only for a value that matches none of the four enumerators; it keeps the function
    // returning a printable string rather than running off its end.
    return "?";
}

// Tests that must cover every kind loop over this list. It is kept by hand: a new kind has to be
// added here, and the arrays of four connections and the expected count of four file names below
// must grow with it.
const DatabaseKind kAllKinds[] = {DatabaseKind::Main, DatabaseKind::Email, DatabaseKind::Action,
                                  DatabaseKind::Work};

// Splits a script into statements: comment lines are dropped and a statement ends at a line that
// ends with ";". The schema scripts hold no trigger, so no statement has an inner line ending so.
QStringList splitStatements(const QString &script)
{
    // The split is needed because Qt's SQLite driver prepares one statement at a time and rejects
    // a string that holds several. Each returned entry can therefore go straight to
    // Connection::exec.
    QStringList statements;
    QString current;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        // The test uses the trimmed line, so an indented comment is dropped too. A comment that
        // follows SQL on the same line is not recognised here and stays in the statement, where
        // SQLite skips it.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--")))
            continue;
        // The line break is put back because a trailing "--" comment runs to the end of its line;
        // without it the comment would swallow the next line of the statement.
        current += line + QLatin1Char('\n');
        // Only the last visible character of the line counts. In a script, ";" must therefore be
        // the last thing on its line: text after it would join this statement to the next one.
        if (trimmed.endsWith(QLatin1Char(';'))) {
            statements.append(current.trimmed());
            current.clear();
        }
    }
    // A last statement without ";" is still returned, so it gets run and checked like the others.
    if (!current.trimmed().isEmpty())
        statements.append(current.trimmed());
    return statements;
}

// One QtSql connection on an SQLite file (or memory), removed again when the test ends.
class Connection {
public:
    // Qt keeps connections in a registry by name, and adding a name that is already there replaces
    // the old connection. The random part of the name lets several Connection objects be open at
    // once, as the tests with two database files need.
    explicit Connection(const QString &path)
        : m_name(QStringLiteral("schema-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // SQLite creates a missing file on opening, so failure here means something like an
        // unusable path. A constructor cannot use the ASSERT macros, so it throws, and GoogleTest
        // reports the exception as a failure of the running test.
        if (!db.open())
            throw std::runtime_error("cannot open " + path.toStdString() + ": "
                                     + db.lastError().text().toStdString());
    }
    // A QSqlQuery made from this connection must be gone before this runs. The tests get that by
    // declaring the query after the connection, since locals are destroyed in reverse order.
    ~Connection()
    {
        {
            // The inner block ends the life of this handle before removeDatabase is called. Qt
            // warns that the connection is still in use if a handle to it exists at that point.
            // The argument false looks the connection up without opening it.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    // A copy would carry the same registry name, and the first of the two to be destroyed would
    // close the connection under the other.
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Looks the connection up by name on each call instead of keeping a QSqlDatabase member, which
    // would still be alive when the destructor removes the connection.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // Runs one statement; returns the error text, empty on success.
    QString exec(const QString &sql, const QVariantList &binds = {}) const
    {
        // Used directly where a test expects an error or wants to go on after one. The SQL is
        // appended to the message, which also means that a failure gives a non-empty text even if
        // the driver supplies none.
        QSqlQuery query(db());
        // Syntax errors and unknown tables or columns show up at this step, while broken
        // constraints such as NOT NULL or a unique index show up when the statement is executed.
        // Both end in the same kind of return value.
        if (!query.prepare(sql))
            return query.lastError().text() + QStringLiteral(" in: ") + sql;
        // Values are bound by position: the first list entry goes to the first "?", and so on.
        for (const QVariant &value : binds)
            query.addBindValue(value);
        if (!query.exec())
            return query.lastError().text() + QStringLiteral(" in: ") + sql;
        // This is a null QString, and Qt treats null and empty strings as equal, so callers may
        // compare with QString() or ask isEmpty().
        return {};
    }

    // For preparation steps whose failure would make the later checks meaningless: the exception
    // ends the test at once, with the SQL in its message.
    void mustExec(const QString &sql, const QVariantList &binds = {}) const
    {
        const QString error = exec(sql, binds);
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
    }

    // The first column of every row of a query.
    QVariantList column(const QString &sql, const QVariantList &binds = {}) const
    {
        // Errors throw instead of giving an empty result, so an empty list means that the query
        // ran and found no rows.
        QSqlQuery query(db());
        if (!query.prepare(sql))
            throw std::runtime_error((query.lastError().text() + QStringLiteral(" in: ") + sql).toStdString());
        for (const QVariant &value : binds)
            query.addBindValue(value);
        if (!query.exec())
            throw std::runtime_error((query.lastError().text() + QStringLiteral(" in: ") + sql).toStdString());
        QVariantList values;
        while (query.next())
            values.append(query.value(0));
        return values;
    }

    // With no row the result is an invalid QVariant, which reads as 0 through toInt() and as an
    // empty string through toString(). A caller that must tell "no row" from such a value has to
    // check for it.
    QVariant scalar(const QString &sql, const QVariantList &binds = {}) const
    {
        const QVariantList values = column(sql, binds);
        return values.isEmpty() ? QVariant() : values.first();
    }

    // Loads a schema script statement by statement, failing on the first statement that fails.
    void load(DatabaseKind kind) const
    {
        // Statements run in script order, because later ones may depend on tables made by earlier
        // ones. They are not wrapped in a transaction here, so a failure leaves the earlier
        // statements applied.
        for (const QString &statement : splitStatements(zym::schemaSql(kind)))
            mustExec(statement);
    }

    // The user tables of the file (the engine's own sqlite_sequence left out).
    QSet<QString> tables() const
    {
        // Entries of type 'table' only are read, so views and indexes do not appear in the set.
        // Names keep the spelling of the script, and the set compares them with case.
        QSet<QString> names;
        for (const QVariant &name : column(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")))
            names.insert(name.toString());
        return names;
    }

    // The default values describe a column that was not found, which is what columnInfo returns
    // when its loop ends without a match.
    struct ColumnInfo {
        bool exists = false;
        QString type;
        bool notNull = false;
        // The default as SQL text, just as SQLite reports it, so a default of zero arrives as "0".
        // It is null when the column has no default.
        QVariant defaultValue;
        bool primaryKey = false;
    };

    ColumnInfo columnInfo(const QString &table, const QString &field) const
    {
        QSqlQuery query(db());
        if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            throw std::runtime_error(query.lastError().text().toStdString());
        while (query.next()) {
            // SQLite ignores case in column names, so the lookup does too; a test may write EMail
            // in one place and Email in another and mean the same column.
            if (query.value(1).toString().compare(field, Qt::CaseInsensitive) != 0)
                continue;
            ColumnInfo info;
            info.exists = true;
            // Capitals make the comparison independent of how the script spells the type. Expected
            // types in the tests must therefore be written in capitals.
            info.type = query.value(2).toString().toUpper();
            info.notNull = query.value(3).toInt() != 0;
            info.defaultValue = query.value(4);
            // SQLite gives 0 for a column outside the primary key and otherwise its place in the
            // key, counted from 1, so any non-zero value means it belongs to the key.
            info.primaryKey = query.value(5).toInt() != 0;
            return info;
        }
        return {};
    }

    // Returns the names in table order and in the script's spelling. Tests loop over them so that
    // a column added to the table later is checked without being listed by hand.
    QStringList columnNames(const QString &table) const
    {
        QStringList names;
        QSqlQuery query(db());
        if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            throw std::runtime_error(query.lastError().text().toStdString());
        while (query.next())
            names.append(query.value(1).toString());
        return names;
    }

private:
    // The object's only state. The connection itself lives in Qt's registry under this name, which
    // is why the query methods can all be const.
    QString m_name;
};

// A fresh in-memory database of one kind, loaded from the shipped script.
std::unique_ptr<Connection> freshDatabase(DatabaseKind kind)
{
    // Each connection to ":memory:" has a private database that vanishes when it closes, so tests
    // cannot see each other's rows. The result is a pointer because Connection cannot be copied or
    // moved, and it must be kept for as long as the data is needed.
    auto connection = std::make_unique<Connection>(QStringLiteral(":memory:"));
    connection->load(kind);
    return connection;
}

// ---------------------------------------------------------------------------------------------

TEST(SchemaScripts, EveryScriptRunsStatementByStatementOnAFreshDatabase)
{
    for (DatabaseKind kind : kAllKinds) {
        SCOPED_TRACE(kindName(kind));
        // Splits the script itself rather than calling load, which stops at the first error; with
        // exec and EXPECT_EQ each failing statement is reported.
        const QStringList statements = splitStatements(zym::schemaSql(kind));
        // Guards the loop below, which would pass without checking anything if the script came
        // back empty.
        EXPECT_GT(statements.size(), 2);
        Connection connection(QStringLiteral(":memory:"));
        for (const QString &statement : statements)
            EXPECT_EQ(connection.exec(statement), QString());
    }
}

TEST(SchemaScripts, EmbeddedTextIsTheSqlFileAsItStands)
{
    // Structured bindings below unpack each pair; the file names are relative to ZYM_SCHEMA_DIR, a
    // string literal macro that the build must define, since it is joined to "/" at compile time.
    const std::pair<DatabaseKind, const char *> files[] = {
        {DatabaseKind::Main, "main.sql"},
        {DatabaseKind::Email, "email.sql"},
        {DatabaseKind::Action, "action.sql"},
        {DatabaseKind::Work, "work.sql"},
    };
    for (const auto &[kind, fileName] : files) {
        SCOPED_TRACE(fileName);
        QFile file(QStringLiteral(ZYM_SCHEMA_DIR "/") + QString::fromLatin1(fileName));
        // Opened without the Text flag, so line endings are not translated and a difference in
        // them alone makes the comparison fail.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(zym::schemaSql(kind), QString::fromUtf8(file.readAll()));
    }
}

TEST(SchemaScripts, EachFileHoldsExactlyItsTablesAndTableNamesListsThem)
{
    // Adding, renaming or removing a table in a script means changing this list and what
    // zym::tableNames returns, because the checks below compare all three for equality and not
    // just for presence.
    const std::pair<DatabaseKind, QStringList> expected[] = {
        {DatabaseKind::Main,
         {"Param", "zmtUser", "zmtUserLevel", "zmtGroup", "zmtStaffGroup", "zmtJobStatus", "Company",
          "CompanyContact", "CompanyGroup", "CompanyStaffGroup", "Job", "JobTask", "JobCompanyContact",
          "Batch"}},
        {DatabaseKind::Email,
         {"Email", "EmailFile", "EmailCompanyContact", "EmailFolder", "zmtMailbox", "zmtMailboxGroup", "OfficeFolder"}},
        {DatabaseKind::Action, {"Action", "ActionCompanyContact", "ActionFile"}},
        {DatabaseKind::Work,
         {"yyEmail_List", "yyEmailFolder", "yyEmailFolderEmail", "yyFile", "yyCoGroup", "yyEmail",
          "yyEmail2", "yyEmail2CoCo", "yyEmail2File", "yxInOut", "yxFiledStatus"}},
    };
    for (const auto &[kind, tables] : expected) {
        SCOPED_TRACE(kindName(kind));
        const auto connection = freshDatabase(kind);
        // Compared as sets since the order of tables does not matter. QSet compares with case, so
        // the spelling must match the script exactly even though SQLite itself would accept
        // another.
        const QSet<QString> wanted(tables.begin(), tables.end());
        EXPECT_EQ(connection->tables(), wanted);
        const QStringList listed = zym::tableNames(kind);
        EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()), wanted);
        // A set hides repeats: a list with ActionFile twice would still equal the Action set of
        // three names. Comparing the sizes, 4 against 3 in that case, catches it.
        EXPECT_EQ(listed.size(), tables.size());
    }
}

TEST(SchemaScripts, AgentNameOfTheWorkListReachesTheSameTable)
{
    const auto work = freshDatabase(DatabaseKind::Work);
    // The spelling with a capital M in yyEMail_List is deliberate input here. SQLite ignores case
    // in table names, so the row must land in yyEmail_List, where the count below finds it.
    work->mustExec(QStringLiteral("INSERT INTO yyEMail_List (EmailID) VALUES (7)"));
    EXPECT_EQ(work->scalar(QStringLiteral("SELECT count(*) FROM yyEmail_List")).toInt(), 1);
}

// ---------------------------------------------------------------------------------------------

struct FieldCase {
    // Selects which of the lazily built databases the row is checked against.
    DatabaseKind kind;
    const char *table;
    const char *field;
    const char *type;
    // Mirrors the declared NOT NULL flag only. EmailID has false although it is a generated key,
    // because SQLite reports an integer primary key as nullable unless NOT NULL is written out.
    bool notNull;
    const char *defaultValue; // nullptr: no default
};

TEST(SchemaFields, KeyFieldsHaveTheirTypeNullsAndDefaults)
{
    // One row for each checked column. In these rows the columns declared NOT NULL have the
    // default 0, with one exception: ActionCompanyContact.ActionID has no default, so an insert
    // has to supply it.
    const FieldCase cases[] = {
        // main
        {DatabaseKind::Main, "Param", "ParamID", "INTEGER", false, nullptr},
        {DatabaseKind::Main, "Param", "ParamName", "TEXT", false, nullptr},
        {DatabaseKind::Main, "Param", "ParamValue", "TEXT", false, nullptr},
        {DatabaseKind::Main, "Param", "ParamValueMemo", "TEXT", false, nullptr},
        {DatabaseKind::Main, "Param", "ParamDataTypeID", "INTEGER", false, nullptr},
        {DatabaseKind::Main, "Param", "ParamDataTypePrecision", "INTEGER", false, nullptr},
        {DatabaseKind::Main, "Param", "OwnCompanyID", "INTEGER", false, "0"},
        {DatabaseKind::Main, "Param", "CreatedTS", "TEXT", false, nullptr},
        {DatabaseKind::Main, "zmtUser", "UserIDNo", "INTEGER", false, nullptr},
        {DatabaseKind::Main, "zmtUser", "WindowsUserID", "TEXT", false, nullptr},
        {DatabaseKind::Main, "zmtUser", "UserLevelID", "INTEGER", false, nullptr},
        {DatabaseKind::Main, "zmtUser", "AutoLogonYN", "INTEGER", true, "0"},
        {DatabaseKind::Main, "zmtUser", "DeactivatedYN", "INTEGER", true, "0"},
        {DatabaseKind::Main, "zmtUser", "UserPassword", "TEXT", false, nullptr},
        {DatabaseKind::Main, "zmtUser", "Email", "TEXT", false, nullptr},
        {DatabaseKind::Main, "zmtUserLevel", "UserLevelNo", "INTEGER", false, nullptr},
        {DatabaseKind::Main, "zmtGroup", "GroupName", "TEXT", false, nullptr},
        {DatabaseKind::Main, "zmtGroup", "SystemYN", "INTEGER", true, "0"},
        {DatabaseKind::Main, "zmtGroup", "RankingNoForPrimaryGroup", "INTEGER", false, nullptr},
        {DatabaseKind::Main, "zmtGroup", "FileToCRMYN", "INTEGER", false, nullptr},
        {DatabaseKind::Main, "zmtGroup", "FileToExploreYN", "INTEGER", false, nullptr},
        {DatabaseKind::Main, "zmtGroup", "FileToOutlookYN", "INTEGER", false, nullptr},
        {DatabaseKind::Main, "zmtGroup", "Outlook_FileToGroupLevelYN", "INTEGER", false, nullptr},
        {DatabaseKind::Main, "zmtGroup", "FileToJobYN", "INTEGER", true, "0"},
        {DatabaseKind::Main, "zmtGroup", "Outlook_CommonFolderYN", "INTEGER", true, "0"},
        {DatabaseKind::Main, "zmtGroup", "PathForCompanyDocs", "TEXT", false, nullptr},
        {DatabaseKind::Main, "zmtStaffGroup", "StaffGroupCode", "TEXT", false, nullptr},
        {DatabaseKind::Main, "zmtJobStatus", "JobStatusName", "TEXT", false, nullptr},
        {DatabaseKind::Main, "Company", "CompanyName", "TEXT", false, nullptr},
        {DatabaseKind::Main, "Company", "CompanyFolderName", "TEXT", false, nullptr},
        {DatabaseKind::Main, "Company", "DocBasePath", "TEXT", false, nullptr},
        {DatabaseKind::Main, "Company", "CompanyParentPath", "TEXT", false, nullptr},
        {DatabaseKind::Main, "Company", "GroupID_Primary", "INTEGER", false, nullptr},
        {DatabaseKind::Main, "Company", "DeactivatedYN", "INTEGER", true, "0"},
        {DatabaseKind::Main, "CompanyContact", "CompanyID", "INTEGER", false, nullptr},
        {DatabaseKind::Main, "CompanyContact", "EMail", "TEXT", false, nullptr},
        {DatabaseKind::Main, "CompanyContact", "DeactivatedYN", "INTEGER", true, "0"},
        {DatabaseKind::Main, "CompanyGroup", "GroupID", "INTEGER", false, nullptr},
        {DatabaseKind::Main, "CompanyStaffGroup", "StaffGroupID", "INTEGER", false, nullptr},
        {DatabaseKind::Main, "Job", "JobNo", "TEXT", false, nullptr},
        {DatabaseKind::Main, "Job", "JobStatusID", "INTEGER", false, nullptr},
        {DatabaseKind::Main, "Job", "StartDate", "TEXT", false, nullptr},
        {DatabaseKind::Main, "Job", "JobDocFolder", "TEXT", false, nullptr},
        {DatabaseKind::Main, "JobTask", "JobID", "INTEGER", false, nullptr},
        {DatabaseKind::Main, "JobCompanyContact", "CompanyContactID", "INTEGER", false, nullptr},
        {DatabaseKind::Main, "Batch", "BatchNo", "INTEGER", false, nullptr},
        {DatabaseKind::Main, "Batch", "BatchTypeID", "INTEGER", false, nullptr},
        {DatabaseKind::Main, "Batch", "BatchDate", "TEXT", false, nullptr},
        // e-mail
        {DatabaseKind::Email, "Email", "EmailID", "INTEGER", false, nullptr},
        {DatabaseKind::Email, "Email", "OutlookMsgUniqueID", "TEXT", false, nullptr},
        {DatabaseKind::Email, "Email", "EntryID_OOM", "TEXT", false, nullptr},
        {DatabaseKind::Email, "Email", "CompanyContactID", "INTEGER", false, nullptr},
        {DatabaseKind::Email, "Email", "CompanyID_TEMP", "INTEGER", false, nullptr},
        {DatabaseKind::Email, "Email", "JobID", "INTEGER", false, nullptr},
        {DatabaseKind::Email, "Email", "ActionID", "INTEGER", false, nullptr},
        {DatabaseKind::Email, "Email", "FiledStatusID", "INTEGER", false, nullptr},
        {DatabaseKind::Email, "Email", "ReadyToFileYN", "INTEGER", true, "0"},
        {DatabaseKind::Email, "Email", "DiscardYN", "INTEGER", true, "0"},
        {DatabaseKind::Email, "Email", "InternalYN", "INTEGER", true, "0"},
        {DatabaseKind::Email, "Email", "MandatoryFieldsDoneYN", "INTEGER", true, "0"},
        {DatabaseKind::Email, "Email", "OriginatedInActionLogYN", "INTEGER", true, "0"},
        {DatabaseKind::Email, "Email", "EmailSentDateTime", "TEXT", false, nullptr},
        {DatabaseKind::Email, "Email", "ReceivedTime", "TEXT", false, nullptr},
        {DatabaseKind::Email, "Email", "BodyText", "TEXT", false, nullptr},
        {DatabaseKind::Email, "Email", "BatchID", "INTEGER", false, nullptr},
        {DatabaseKind::Email, "Email", "yyEmailID_Source", "INTEGER", false, nullptr},
        {DatabaseKind::Email, "Email", "LastUpdatedBYUserID", "INTEGER", false, nullptr},
        {DatabaseKind::Email, "Email", "FilingNote", "TEXT", false, nullptr},
        {DatabaseKind::Email, "EmailFile", "FileName", "TEXT", false, nullptr},
        {DatabaseKind::Email, "EmailCompanyContact", "AddresseeTypeID", "INTEGER", false, nullptr},
        {DatabaseKind::Email, "EmailFolder", "JobID", "INTEGER", false, nullptr},
        {DatabaseKind::Email, "EmailFolder", "JobNo", "TEXT", false, nullptr},
        {DatabaseKind::Email, "zmtMailbox", "MailboxNo", "INTEGER", false, nullptr},
        {DatabaseKind::Email, "zmtMailbox", "SynchActiveYN", "INTEGER", true, "0"},
        {DatabaseKind::Email, "zmtMailbox", "HostedExchangeYN", "INTEGER", true, "0"},
        {DatabaseKind::Email, "zmtMailbox", "EmailActionLink_StartDate", "TEXT", false, nullptr},
        {DatabaseKind::Email, "zmtMailbox", "EmailListAgeDays", "INTEGER", false, nullptr},
        {DatabaseKind::Email, "zmtMailbox", "EmailListRefreshIntervalMinutes", "INTEGER", false, nullptr},
        {DatabaseKind::Email, "zmtMailbox", "LastImportedMsgEntryID_Inbox", "TEXT", false, nullptr},
        {DatabaseKind::Email, "zmtMailbox", "LastImported_MsgDateTime_SentItems", "TEXT", false, nullptr},
        {DatabaseKind::Email, "zmtMailbox", "ImportDateTime_LastCheck", "TEXT", false, nullptr},
        {DatabaseKind::Email, "zmtMailbox", "MailboxPassword", "TEXT", false, nullptr},
        {DatabaseKind::Email, "zmtMailboxGroup", "FileToOutlookYN", "INTEGER", false, nullptr},
        {DatabaseKind::Email, "zmtMailboxGroup", "FileToGroupLevelYN", "INTEGER", false, nullptr},
        // action
        {DatabaseKind::Action, "Action", "ActionID", "INTEGER", false, nullptr},
        {DatabaseKind::Action, "Action", "ActionTypeID", "INTEGER", false, nullptr},
        {DatabaseKind::Action, "Action", "DoneDate", "TEXT", false, nullptr},
        {DatabaseKind::Action, "Action", "DoneTime", "REAL", false, nullptr},
        {DatabaseKind::Action, "Action", "DueTime", "REAL", false, nullptr},
        {DatabaseKind::Action, "Action", "ReceivedTime", "TEXT", false, nullptr},
        {DatabaseKind::Action, "Action", "ActionResult", "TEXT", false, nullptr},
        {DatabaseKind::Action, "Action", "FileRef", "TEXT", false, nullptr},
        {DatabaseKind::Action, "ActionCompanyContact", "ActionID", "INTEGER", true, nullptr},
        {DatabaseKind::Action, "ActionFile", "FilePath", "TEXT", false, nullptr},
        // work
        {DatabaseKind::Work, "yyEmail_List", "EmailID", "INTEGER", false, nullptr},
        {DatabaseKind::Work, "yyEmail_List", "InOutName1", "TEXT", false, nullptr},
        {DatabaseKind::Work, "yyEmail_List", "JobNoCode", "TEXT", false, nullptr},
        {DatabaseKind::Work, "yyEmail_List", "fUpdatedYN", "INTEGER", true, "0"},
        {DatabaseKind::Work, "yyEmail_List", "LastUpdatedTS", "TEXT", false, nullptr},
        {DatabaseKind::Work, "yyEmailFolder", "EmailFolderID", "INTEGER", false, nullptr},
        {DatabaseKind::Work, "yyEmailFolder", "fAppendedYN", "INTEGER", true, "0"},
        {DatabaseKind::Work, "yyEmailFolder", "JobStatusID", "INTEGER", false, nullptr},
        {DatabaseKind::Work, "yyFile", "FolderName_Part2", "TEXT", false, nullptr},
        {DatabaseKind::Work, "yyCoGroup", "RankingNoForPrimaryGroup", "INTEGER", false, nullptr},
        {DatabaseKind::Work, "yyEmail", "GroupID", "INTEGER", false, nullptr},
        {DatabaseKind::Work, "yyEmail2", "Email2ID", "INTEGER", false, nullptr},
        {DatabaseKind::Work, "yyEmail2", "JunkYN", "INTEGER", true, "0"},
        {DatabaseKind::Work, "yyEmail2", "ReceivedTime", "TEXT", false, nullptr},
        {DatabaseKind::Work, "yyEmail2CoCo", "RecipientType", "INTEGER", false, nullptr},
        {DatabaseKind::Work, "yyEmail2File", "FileName", "TEXT", false, nullptr},
        {DatabaseKind::Work, "yxInOut", "InOutName", "TEXT", false, nullptr},
        {DatabaseKind::Work, "yxFiledStatus", "FiledStatusName", "TEXT", false, nullptr},
    };
    // Indexed by the numeric value of DatabaseKind, so the enumerators must have the values 0 to
    // 3. Slots start empty and are filled on first use, so each script is loaded once rather than
    // once per row.
    std::unique_ptr<Connection> connections[4];
    for (const FieldCase &c : cases) {
        auto &connection = connections[static_cast<int>(c.kind)];
        if (!connection)
            connection = freshDatabase(c.kind);
        SCOPED_TRACE(std::string(c.table) + "." + c.field);
        const Connection::ColumnInfo info =
            connection->columnInfo(QString::fromLatin1(c.table), QString::fromLatin1(c.field));
        // A missing column ends the whole test here, since the checks that follow would only
        // compare default values of ColumnInfo.
        ASSERT_TRUE(info.exists);
        EXPECT_EQ(info.type, QString::fromLatin1(c.type));
        EXPECT_EQ(info.notNull, c.notNull);
        // A null pointer means that no default may be declared, which is not the same as a
        // declared default of zero: the first is checked with isNull, the second by comparing with
        // the text "0".
        if (c.defaultValue) {
            EXPECT_EQ(info.defaultValue.toString(), QString::fromLatin1(c.defaultValue));
        } else {
            EXPECT_TRUE(info.defaultValue.isNull()) << info.defaultValue.toString().toStdString();
        }
    }
}

TEST(SchemaFields, TablesOfTheSharedFilesCarryTheAuditFields)
{
    // Work is left out on purpose: its tables are not expected to carry all four of these fields.
    for (DatabaseKind kind : {DatabaseKind::Main, DatabaseKind::Email, DatabaseKind::Action}) {
        const auto connection = freshDatabase(kind);
        for (const QString &table : zym::tableNames(kind)) {
            SCOPED_TRACE(table.toStdString());
            // A missing column comes back with an empty type, so this comparison fails for an
            // absent field as well as for one of the wrong type.
            EXPECT_EQ(connection->columnInfo(table, QStringLiteral("CreatedTS")).type, QStringLiteral("TEXT"));
            EXPECT_EQ(connection->columnInfo(table, QStringLiteral("CreatedByUserID")).type, QStringLiteral("INTEGER"));
            EXPECT_EQ(connection->columnInfo(table, QStringLiteral("LastUpdatedTS")).type, QStringLiteral("TEXT"));
            EXPECT_EQ(connection->columnInfo(table, QStringLiteral("LastUpdatedBYUserID")).type,
                      QStringLiteral("INTEGER"));
        }
    }
}

TEST(SchemaFields, NewEmailRowHasFalseFlagsAndEmptyIds)
{
    const auto email = freshDatabase(DatabaseKind::Email);
    // Sets a single column, so every other value in the row comes from the schema: a declared
    // default, a generated key or null.
    email->mustExec(QStringLiteral("INSERT INTO Email (OutlookMsgUniqueID) VALUES ('m1')"));
    QSqlQuery row(email->db());
    ASSERT_TRUE(row.exec(QStringLiteral("SELECT * FROM Email")));
    ASSERT_TRUE(row.next());
    const QSqlRecord record = row.record();
    // Rules are applied by name ending rather than by a list, so a new column ending in YN or ID
    // is covered at once. The endings are matched with case and at the very end: CompanyID_TEMP
    // and yyEmailID_Source fall under neither rule.
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i);
        SCOPED_TRACE(name.toStdString());
        if (name.endsWith(QLatin1String("YN"))) {
            EXPECT_EQ(row.value(i).toInt(), 0);
            // Needed beside the check for 0, because a null also reads as 0 through toInt().
            EXPECT_FALSE(row.value(i).isNull());
        } else if (name.endsWith(QLatin1String("ID")) && name != QLatin1String("EmailID")
                   && name != QLatin1String("OutlookMsgUniqueID")) {
            // Two columns ending in ID are excluded above because they do hold values: EmailID is
            // generated and OutlookMsgUniqueID was set by the insert. An id such as JobID must be
            // null, not 0, when nothing is linked.
            EXPECT_TRUE(row.value(i).isNull());
        }
    }
}

// Columns that the work list copies from Email keep Email's type, so the cross-file load and the
// save back move values without conversion.
TEST(SchemaFields, WorkListAndStagingColumnsMatchTheEmailColumnsTheyCopy)
{
    // Declared before the connections so that it outlives them and their files are closed before
    // the folder object is destroyed.
    zym::test::TempFolder folder;
    Connection work(folder.filePath(QStringLiteral("work.db")));
    work.load(DatabaseKind::Work);
    {
        // Real files are used here because a separate ":memory:" database could not be attached.
        // The block closes this connection before the file is attached to the other one.
        Connection email(folder.filePath(QStringLiteral("email.db")));
        email.load(DatabaseKind::Email);
    }
    work.mustExec(QStringLiteral("ATTACH DATABASE ? AS em"), {folder.filePath(QStringLiteral("email.db"))});

    // Columns with no counterpart to compare in Email; InOutName1, for instance, comes from the
    // join with yxInOut. A new column of yyEmail_List must either exist in Email with the same
    // type or be added here.
    const QSet<QString> ownColumns = {"CompanyID", "CompanyName", "JobNo", "JobNoCode", "InOutName1", "fUpdatedYN"};
    for (const QString &column : work.columnNames(QStringLiteral("yyEmail_List"))) {
        if (ownColumns.contains(column))
            continue;
        SCOPED_TRACE(column.toStdString());
        const Connection::ColumnInfo listed = work.columnInfo(QStringLiteral("yyEmail_List"), column);
        const QString type = work.scalar(QStringLiteral("SELECT type FROM pragma_table_info('Email', 'em') "
                                                        "WHERE name = ?"),
                                         {column})
                                 .toString();
        EXPECT_EQ(listed.type, type);
    }

    // The same kind of exception list for yyEmail2: these columns exist only while mail is staged
    // in the work database and are skipped rather than compared.
    const QSet<QString> stagingOnly = {"Email2ID", "SendeeName", "SenderName", "JunkYN"};
    for (const QString &column : work.columnNames(QStringLiteral("yyEmail2"))) {
        if (stagingOnly.contains(column))
            continue;
        SCOPED_TRACE(column.toStdString());
        const QString type = work.scalar(QStringLiteral("SELECT type FROM pragma_table_info('Email', 'em') "
                                                        "WHERE name = ?"),
                                         {column})
                                 .toString();
        EXPECT_EQ(work.columnInfo(QStringLiteral("yyEmail2"), column).type, type);
    }
}

// ---------------------------------------------------------------------------------------------

struct CaseBlindCase {
    // Tells which script declares the column under test.
    DatabaseKind kind;
    const char *table;
    const char *field;
};

TEST(SchemaCollation, NamesAddressesAndCodesCompareWithoutCase)
{
    // A column belongs here if the programs look rows up by it with text typed or received in any
    // case. Message ids are absent, because they must be compared with case.
    const CaseBlindCase cases[] = {
        {DatabaseKind::Main, "Param", "ParamName"},
        {DatabaseKind::Main, "zmtUser", "UserID"},
        {DatabaseKind::Main, "zmtUser", "WindowsUserID"},
        {DatabaseKind::Main, "zmtUser", "Email"},
        {DatabaseKind::Main, "zmtGroup", "GroupName"},
        {DatabaseKind::Main, "zmtStaffGroup", "StaffGroupCode"},
        {DatabaseKind::Main, "Company", "CompanyName"},
        {DatabaseKind::Main, "CompanyContact", "Email"},
        {DatabaseKind::Main, "Job", "JobNo"},
        {DatabaseKind::Email, "Email", "ContactEmailAddress"},
        {DatabaseKind::Email, "EmailCompanyContact", "ContactEmailAddress"},
        {DatabaseKind::Email, "zmtMailbox", "MailboxEmail"},
        {DatabaseKind::Email, "zmtMailbox", "MailboxName"},
        {DatabaseKind::Work, "yyEmail_List", "ContactEmailAddress"},
        {DatabaseKind::Work, "yyEmail2", "ContactEmailAddress"},
        {DatabaseKind::Work, "yyEmail2CoCo", "ContactEmailAddress"},
        {DatabaseKind::Work, "yyFile", "FolderName_Part1"},
    };
    // The databases are shared between cases of one kind, so rows pile up. Counts still come out
    // as 1, because each case fills a different column and leaves the others of its table null.
    std::unique_ptr<Connection> connections[4];
    for (const CaseBlindCase &c : cases) {
        auto &connection = connections[static_cast<int>(c.kind)];
        if (!connection)
            connection = freshDatabase(c.kind);
        SCOPED_TRACE(std::string(c.table) + "." + c.field);
        const QString table = QString::fromLatin1(c.table);
        const QString field = QString::fromLatin1(c.field);
        // Inserts one column only, so it also requires every other column of the table to be
        // nullable, generated or defaulted. Table and column names cannot be bound and are put in
        // with arg(); the value is bound.
        connection->mustExec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, field),
                             {QStringLiteral("Ann.Lee@Example.COM")});
        // A bound value has no collation of its own, so the one declared for the column decides
        // whether the two spellings match. With SQLite's default binary comparison the count would
        // be 0.
        EXPECT_EQ(connection->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(table, field),
                                     {QStringLiteral("ann.lee@example.com")})
                      .toInt(),
                  1);
    }
}

TEST(SchemaCollation, ParamNameFindsTheSettingWhateverItsCase)
{
    const auto main = freshDatabase(DatabaseKind::Main);
    main->mustExec(QStringLiteral("INSERT INTO Param (ParamName, ParamValue) VALUES ('FileUnReadYN', '-1')"));
    // The stored name has a capital R in UnRead and the searched one does not; the setting must
    // still be found.
    EXPECT_EQ(main->scalar(QStringLiteral("SELECT ParamValue FROM Param WHERE ParamName = ?"),
                           {QStringLiteral("FileUnreadYN")}),
              QVariant(QStringLiteral("-1")));
    // The update of a setting finds the row by name the same way, so no second row appears.
    main->mustExec(QStringLiteral("UPDATE Param SET ParamValue = ? WHERE ParamName = ?"),
                   {QStringLiteral("0"), QStringLiteral("FILEUNREADYN")});
    // An UPDATE that matches no row is not an error in SQLite, so mustExec alone would not show a
    // missed name. The changed value read back on the next line proves that the row was hit.
    EXPECT_EQ(main->scalar(QStringLiteral("SELECT count(*) FROM Param")).toInt(), 1);
    EXPECT_EQ(main->scalar(QStringLiteral("SELECT ParamValue FROM Param")), QVariant(QStringLiteral("0")));
}

TEST(SchemaCollation, ContactMatchAcrossFilesIgnoresCase)
{
    zym::test::TempFolder folder;
    {
        // Prepared and closed in its own block, so the row is written to the file before the
        // second connection attaches it.
        Connection crm(folder.filePath(QStringLiteral("crm.db")));
        crm.load(DatabaseKind::Main);
        crm.mustExec(QStringLiteral("INSERT INTO CompanyContact (CompanyID, Email) VALUES (5, 'Bob@Firm.example')"));
    }
    Connection email(folder.filePath(QStringLiteral("email.db")));
    email.load(DatabaseKind::Email);
    email.mustExec(QStringLiteral("ATTACH DATABASE ? AS crm"), {folder.filePath(QStringLiteral("crm.db"))});
    email.mustExec(QStringLiteral("INSERT INTO Email (OutlookMsgUniqueID, ContactEmailAddress) VALUES ('m1', 'bob@FIRM.example')"));
    email.mustExec(QStringLiteral("UPDATE Email SET CompanyContactID = cc.CompanyContactID, CompanyID_TEMP = cc.CompanyID "
                                  "FROM crm.CompanyContact AS cc WHERE Email.ContactEmailAddress = cc.Email"));
    // Without a match the column stays null and reads as 0, so 5 can only come from the contact
    // row.
    EXPECT_EQ(email.scalar(QStringLiteral("SELECT CompanyID_TEMP FROM Email")).toInt(), 5);
}

// ---------------------------------------------------------------------------------------------

TEST(SchemaIndexes, AMessageIdIsStoredOnceAndComparedWithCase)
{
    const auto email = freshDatabase(DatabaseKind::Email);
    email->mustExec(QStringLiteral("INSERT INTO Email (OutlookMsgUniqueID) VALUES ('1700000000.M1P2.host')"));
    // Expects an error: the unique index must refuse the same id a second time, which is what
    // stops a message from being stored twice.
    EXPECT_NE(email->exec(QStringLiteral("INSERT INTO Email (OutlookMsgUniqueID) VALUES ('1700000000.M1P2.host')")),
              QString());
    // Mail-store unique names differ by case alone and are still two messages.
    EXPECT_EQ(email->exec(QStringLiteral("INSERT INTO Email (OutlookMsgUniqueID) VALUES ('1700000000.m1p2.HOST')")),
              QString());
    EXPECT_EQ(email->scalar(QStringLiteral("SELECT count(*) FROM Email")).toInt(), 2);
    // Looks at plain comparison apart from uniqueness: a case-blind column would find both rows
    // here and give 2.
    EXPECT_EQ(email->scalar(QStringLiteral("SELECT count(*) FROM Email WHERE OutlookMsgUniqueID = ?"),
                            {QStringLiteral("1700000000.m1p2.HOST")})
                  .toInt(),
              1);
    // Pins the name of the index, not just its effect, so renaming it in the script breaks this
    // test.
    EXPECT_EQ(email->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' "
                                           "AND name = 'OutlookMsgUniqueID' AND tbl_name = 'Email'"))
                  .toInt(),
              1);
}

TEST(SchemaIndexes, MailboxGroupPairsAreUniqueSoSeedingTwiceAddsOnlyMissingPairs)
{
    zym::test::TempFolder folder;
    {
        Connection crm(folder.filePath(QStringLiteral("crm.db")));
        crm.load(DatabaseKind::Main);
        // The fresh table gives these three groups the ids 1 to 3, which the pairs at the end of
        // the test rely on.
        crm.mustExec(QStringLiteral("INSERT INTO zmtGroup (GroupName) VALUES ('Client'), ('Prospect'), ('Supplier')"));
    }
    Connection email(folder.filePath(QStringLiteral("email.db")));
    email.load(DatabaseKind::Email);
    email.mustExec(QStringLiteral("ATTACH DATABASE ? AS crm"), {folder.filePath(QStringLiteral("crm.db"))});
    email.mustExec(QStringLiteral("INSERT INTO zmtMailbox (MailboxName) VALUES ('a'), ('b')"));

    // The FROM clause has no join condition, so it pairs every mailbox with every group. OR IGNORE
    // skips a row that would break the unique index instead of failing the statement, which makes
    // the seeding repeatable.
    const QString seed = QStringLiteral(
        "INSERT OR IGNORE INTO zmtMailboxGroup (MailboxID, GroupID, FileToOutlookYN, FileToGroupLevelYN) "
        "SELECT zmtMailbox.MailboxID, g.GroupID, 1, 1 FROM zmtMailbox, crm.zmtGroup AS g");
    email.mustExec(seed);
    // Two mailboxes times three groups give 6 pairs; the second run finds all 6 present and adds
    // none. Without the unique index it would reach 12.
    EXPECT_EQ(email.scalar(QStringLiteral("SELECT count(*) FROM zmtMailboxGroup")).toInt(), 6);
    email.mustExec(seed);
    EXPECT_EQ(email.scalar(QStringLiteral("SELECT count(*) FROM zmtMailboxGroup")).toInt(), 6);
    // A plain INSERT of a seeded pair must fail, which shows that the index and not the wording of
    // the seed statement prevents repeats.
    EXPECT_NE(email.exec(QStringLiteral("INSERT INTO zmtMailboxGroup (MailboxID, GroupID) VALUES (1, 1)")), QString());
    // Mailbox 1 with group 4 is a new pair and is accepted although only groups 1 to 3 exist: the
    // groups live in another file, and this insert is not checked against them.
    EXPECT_EQ(email.exec(QStringLiteral("INSERT INTO zmtMailboxGroup (MailboxID, GroupID) VALUES (1, 4)")), QString());
}

// Names a generated key together with one other column of the table, which gives the test
// something to insert while the key is left for SQLite to assign.
struct KeyCase {
    DatabaseKind kind;
    const char *table;
    const char *key;
    const char *otherField;
};

// Rows in other files keep these ids, so an id freed by deleting the newest row must not come back.
TEST(SchemaIndexes, KeysReferencedFromOtherFilesAreNeverReused)
{
    const KeyCase cases[] = {
        {DatabaseKind::Main, "zmtUser", "UserIDNo", "UserID"},
        {DatabaseKind::Main, "zmtGroup", "GroupID", "GroupName"},
        {DatabaseKind::Main, "zmtStaffGroup", "StaffGroupID", "StaffGroupName"},
        {DatabaseKind::Main, "Company", "CompanyID", "CompanyName"},
        {DatabaseKind::Main, "CompanyContact", "CompanyContactID", "Email"},
        {DatabaseKind::Main, "Job", "JobID", "JobNo"},
        {DatabaseKind::Main, "Batch", "BatchID", "BatchNo"},
        {DatabaseKind::Email, "Email", "EmailID", "OutlookMsgUniqueID"},
        {DatabaseKind::Email, "zmtMailbox", "MailboxID", "MailboxName"},
        {DatabaseKind::Action, "Action", "ActionID", "SubjectText"},
        {DatabaseKind::Work, "yyEmail2", "Email2ID", "OutlookMsgUniqueID"},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.table);
        // A new database for each case keeps the ids predictable and the rows of the Main tables
        // apart.
        const auto connection = freshDatabase(c.kind);
        const QString table = QString::fromLatin1(c.table);
        const QString key = QString::fromLatin1(c.key);
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, QString::fromLatin1(c.otherField));
        // The text also goes into BatchNo, an INTEGER column. SQLite's flexible typing stores text
        // that is not a number as it is, so one insert statement works for all cases.
        connection->mustExec(insert, {QStringLiteral("first")});
        connection->mustExec(insert, {QStringLiteral("second")});
        // In a fresh table the two rows get the ids 1 and 2, so this is 2.
        const int newest = connection->scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(key, table)).toInt();
        connection->mustExec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, key), {newest});
        connection->mustExec(insert, {QStringLiteral("third")});
        // A plain integer key takes the highest present id plus one, so after deleting 2 the third
        // row would get 2 again. AUTOINCREMENT remembers the highest id ever used and gives 3, and
        // 3 > 2 passes.
        EXPECT_GT(connection->scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(key, table)).toInt(), newest);
    }
}

TEST(SchemaIndexes, ActionAddresseesAndFilesAlwaysBelongToAnAction)
{
    const auto action = freshDatabase(DatabaseKind::Action);
    // ActionID is left out, and being NOT NULL without a default it makes the insert fail. The
    // same is expected of ActionFile on the next line.
    EXPECT_NE(action->exec(QStringLiteral("INSERT INTO ActionCompanyContact (CompanyContactID) VALUES (3)")), QString());
    EXPECT_NE(action->exec(QStringLiteral("INSERT INTO ActionFile (FileName) VALUES ('a.pdf')")), QString());
    // Succeeds although the Action table is empty: the check is that an action id is given, not
    // that an action with this id exists.
    EXPECT_EQ(action->exec(QStringLiteral("INSERT INTO ActionCompanyContact (ActionID, CompanyContactID) VALUES (1, 3)")),
              QString());
}

// ---------------------------------------------------------------------------------------------

TEST(SchemaLookups, LookupTablesComeWithTheirRows)
{
    const auto work = freshDatabase(DatabaseKind::Work);
    // Joining id and name into one text lets the single-column helper compare both at once. If the
    // name were null the whole text would be null, so a missing name fails too.
    EXPECT_EQ(work->column(QStringLiteral("SELECT InOutID || '=' || InOutName FROM yxInOut ORDER BY InOutID")),
              (QVariantList{QStringLiteral("1=In"), QStringLiteral("2=Out")}));
    EXPECT_EQ(work->column(QStringLiteral("SELECT FiledStatusID || '=' || FiledStatusName FROM yxFiledStatus "
                                          "ORDER BY FiledStatusID")),
              (QVariantList{QStringLiteral("1=Ready To File"), QStringLiteral("2=Filed"),
                            QStringLiteral("3=Not Allocated")}));

    const auto main = freshDatabase(DatabaseKind::Main);
    EXPECT_EQ(main->column(QStringLiteral("SELECT UserLevelID || '=' || UserLevelNo FROM zmtUserLevel ORDER BY UserLevelID")),
              (QVariantList{QStringLiteral("1=1"), QStringLiteral("2=2"), QStringLiteral("3=3"), QStringLiteral("4=4")}));
    // Only the ids of named statuses are compared, not their wording. The integers in the expected
    // list match the 64-bit values from the driver, because QVariant compares numbers by value.
    EXPECT_EQ(main->column(QStringLiteral("SELECT JobStatusID FROM zmtJobStatus WHERE JobStatusName <> '' "
                                          "ORDER BY JobStatusID")),
              (QVariantList{2, 3, 4}));
    // Nothing else is filled in: settings, users and CRM data come from the set-up, not the schema.
    for (const QString &table : zym::tableNames(DatabaseKind::Main)) {
        // These two tables ship with rows and are skipped; every other table of the main database
        // must be empty after loading. A new lookup table with shipped rows has to be added to
        // this condition.
        if (table == QLatin1String("zmtUserLevel") || table == QLatin1String("zmtJobStatus"))
            continue;
        EXPECT_EQ(main->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt(), 0) << table.toStdString();
    }
}

TEST(SchemaLookups, WorkListLoadJoinsTheDirectionName)
{
    const auto work = freshDatabase(DatabaseKind::Work);
    // A temporary table gives the load statement an Email table inside the work connection, with
    // just the two columns it reads, so no second file has to be attached.
    work->mustExec(QStringLiteral("CREATE TEMP TABLE Email (EmailID INTEGER, InOutID INTEGER)"));
    work->mustExec(QStringLiteral("INSERT INTO Email VALUES (10, 1), (11, 2), (12, NULL)"));
    // The LEFT JOIN keeps a message without a direction: row 12 has a null InOutID, matches
    // nothing in yxInOut and must still be listed. An inner join would drop it.
    work->mustExec(QStringLiteral("INSERT INTO yyEmail_List (EmailID, InOutID, InOutName1) "
                                  "SELECT Email.EmailID, Email.InOutID, xInOut.InOutName "
                                  "FROM Email LEFT JOIN yxInOut AS xInOut ON Email.InOutID = xInOut.InOutID"));
    // A null name is turned into '-' so that row 12 shows up as a visible value: 10 gives In, 11
    // gives Out and 12 gives the dash.
    EXPECT_EQ(work->column(QStringLiteral("SELECT coalesce(InOutName1, '-') FROM yyEmail_List ORDER BY EmailID")),
              (QVariantList{QStringLiteral("In"), QStringLiteral("Out"), QStringLiteral("-")}));
}

// ---------------------------------------------------------------------------------------------

struct ViewCase {
    // QVariant is used for all four fields because a null name and an empty one are different
    // inputs, and a null result differs from an empty text.
    QVariant firstName;
    QVariant lastName;
    QVariant fullName;
    QVariant initials;
};

TEST(SchemaView, ContactViewGivesFullNameAndInitials)
{
    // The full name joins both trimmed names with no space between, so " Ann" and "Lee " give
    // "AnnLee". The initials take the first character untrimmed, hence " L" for the same row. One
    // null name is simply left out; with both null, the full name is still text while the initials
    // are null.
    const ViewCase cases[] = {
        {QStringLiteral("John"), QStringLiteral("Smith"), QStringLiteral("JohnSmith"), QStringLiteral("JS")},
        {QVariant(), QStringLiteral("Doe"), QStringLiteral("Doe"), QStringLiteral("D")},
        {QStringLiteral("Ann"), QVariant(), QStringLiteral("Ann"), QStringLiteral("A")},
        {QStringLiteral(" Ann"), QStringLiteral("Lee "), QStringLiteral("AnnLee"), QStringLiteral(" L")},
        {QVariant(), QVariant(), QStringLiteral(""), QVariant()},
    };
    const auto main = freshDatabase(DatabaseKind::Main);
    for (const ViewCase &c : cases) {
        SCOPED_TRACE(c.fullName.toString().toStdString());
        // Leaves one contact at a time, so the view must return exactly one row for each case.
        main->mustExec(QStringLiteral("DELETE FROM CompanyContact"));
        main->mustExec(QStringLiteral("INSERT INTO CompanyContact (FirstName, LastName) VALUES (?, ?)"),
                       {c.firstName, c.lastName});
        QSqlQuery row(main->db());
        ASSERT_TRUE(row.exec(QStringLiteral("SELECT CompanyContactID, FullName, FirstName, LastName, CoCoInit "
                                            "FROM qaCompanyContact")));
        ASSERT_TRUE(row.next());
        // The id is read from the table rather than assumed, since deleted contact ids are not
        // reused and the value grows with each case.
        EXPECT_EQ(row.value(0).toInt(),
                  main->scalar(QStringLiteral("SELECT CompanyContactID FROM CompanyContact")).toInt());
        // Null is checked apart from the text because toString() gives an empty string for a null,
        // which would hide the difference that the last case is about.
        EXPECT_EQ(row.value(1).isNull(), c.fullName.isNull());
        EXPECT_EQ(row.value(1).toString(), c.fullName.toString());
        EXPECT_EQ(row.value(4).isNull(), c.initials.isNull());
        EXPECT_EQ(row.value(4).toString(), c.initials.toString());
        // A second row would mean that the view repeats a contact, for example through a join.
        EXPECT_FALSE(row.next());
    }
}

// ---------------------------------------------------------------------------------------------

TEST(SchemaFileNames, EachKindHasItsOwnDatabaseFileName)
{
    QSet<QString> names;
    for (DatabaseKind kind : kAllKinds) {
        const QString name = zym::defaultFileName(kind);
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(name.endsWith(QLatin1String(".db")));
        // The name must be a bare file name, leaving the choice of folder to the caller.
        EXPECT_FALSE(name.contains(QLatin1Char('/')));
        // Lower case is stored so that two names differing by case alone count as equal, as they
        // would be the same file on a file system that ignores case.
        names.insert(name.toLower());
    }
    // One distinct name for each of the four kinds; a clash would shrink the set and two databases
    // would share a file.
    EXPECT_EQ(names.size(), 4);
    // Of the four names, this one alone is fixed to an exact spelling here; the others only have
    // to meet the general rules above.
    EXPECT_EQ(zym::defaultFileName(DatabaseKind::Action), QStringLiteral("Data_Action.db"));
}

} // namespace
