// Database: one open SQLite file on its own SQLite connection, with bound statements, ATTACH and SQL functions.
#pragma once

#include "platform/base/Result.h"
#include "platform/db/Cursor.h"
#include "platform/db/DbError.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

struct sqlite3_stmt;

namespace zym {

class Transaction;

// Whether opening a file that is not there makes a new, empty database. The programs test
// whether their data files exist, so the default is to fail and create nothing.
enum class OpenMode {
    MustExist,
    CreateIfMissing,
};

struct DatabaseOptions {
    OpenMode mode = OpenMode::MustExist;
    // How long a statement waits for another connection or program to let go of the file
    // before it fails with DbErrorKind::FileLocked.
    int busyTimeoutMs = 5000;
    // Enforce REFERENCES clauses; off unless asked for, as in SQLite itself.
    bool foreignKeys = false;
};

// A function callable from SQL. Arguments arrive as qlonglong, double, QString, QByteArray or a
// null QVariant; the result is stored the same way (a null or invalid QVariant gives NULL,
// a QDateTime gives "YYYY-MM-DD HH:MM:SS"). A thrown std::exception fails the statement.
using SqlFunction = std::function<QVariant(const QVariantList &arguments)>;

// A name that may stand in SQL text as it is: [A-Za-z_][A-Za-z0-9_]*, ASCII letters, digits and
// "_", not starting with a digit.
bool isValidSqlName(const QString &name);

// An SQLite file opened shared and read-write, the way the filer and the agent use the same file
// at once: every statement waits up to the busy timeout for the other's lock and then fails with
// DbErrorKind::FileLocked. The file keeps SQLite's rollback journal (no WAL): the data files may
// lie on a network share, where WAL's shared memory does not work. The journal file stays beside
// the data file between transactions, emptied at each commit (journal mode TRUNCATE).
//
// Every value from outside travels as a bound parameter: positional "?" with a QVariantList, or
// named ":name" with a QVariantMap (keys with or without the colon). QDateTime, QDate and QTime
// are bound as ISO text ("YYYY-MM-DD HH:MM:SS", a date alone at midnight "YYYY-MM-DD 00:00:00",
// "HH:MM:SS"), bool as 1/0, and a
// null QString as NULL. One statement per call; executeScript() runs several.
//
// Each object owns its connection and closes it when destroyed (once the cursors on it are gone).
// Use it on the thread that opened it. Cursors and Transactions refer to it: they must not
// outlive it, and it must not be moved while a Transaction on it is open.
class Database {
public:
    // Opens the file at path. An empty path, a folder, a missing file with OpenMode::MustExist
    // (nothing is created), a file that is not a database, or one that opens only read-only fails.
    static Result<Database> open(const QString &path, const DatabaseOptions &options = {});

    Database(Database &&other) noexcept;
    Database &operator=(Database &&other) noexcept;
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;
    ~Database();

    bool isOpen() const;
    // Closes the connection at once (an open transaction is rolled back); the object stays empty.
    void close();
    // The absolute path of the file.
    QString path() const;

    int busyTimeout() const;
    void setBusyTimeout(int milliseconds);

    // Runs one statement and returns how many rows it changed itself (rows changed by triggers are
    // not counted; 0 for statements that change none, such as CREATE or SELECT).
    Result<qint64> execute(const QString &sql, const QVariantList &binds = {});
    Result<qint64> execute(const QString &sql, const QVariantMap &binds);

    // Runs one query and returns all its rows, each a map from column name to value.
    // For results of real size use cursor().
    Result<QList<QVariantMap>> query(const QString &sql, const QVariantList &binds = {});
    Result<QList<QVariantMap>> query(const QString &sql, const QVariantMap &binds);

    // The first column of the first row; a null QVariant when the query gives no row.
    Result<QVariant> queryValue(const QString &sql, const QVariantList &binds = {});
    Result<QVariant> queryValue(const QString &sql, const QVariantMap &binds);

    // Runs one query and hands back a forward cursor over its rows. An open cursor holds a read
    // lock on the file that keeps other programs from committing, so read it and let it go.
    Result<Cursor> cursor(const QString &sql, const QVariantList &binds = {});
    Result<Cursor> cursor(const QString &sql, const QVariantMap &binds);

    // The rowid of the last row inserted on this connection.
    qint64 lastInsertId() const;
    // Whether a transaction is open on the connection (begun by a Transaction, a WriteScope or a
    // BEGIN or SAVEPOINT statement).
    bool inTransaction() const;
    // Whether the table of the attached file schemaName ("main" for the file itself) has the
    // column, as the connection's schema has it; false where the table is missing.
    bool hasColumn(const QString &schemaName, const QString &table, const QString &column) const;

    // How many rows this connection has inserted, changed or deleted since it opened, in any file
    // it reaches: two equal counts mean it wrote no row in between.
    qint64 changeCount() const;

    // Runs several statements separated by ";" (a schema file with tables, triggers and views).
    // Takes no parameters, so only for our own SQL. Statements before a failing one stay done
    // unless the call runs inside a Transaction.
    Status executeScript(const QString &sql);

    // Makes the tables of the file at path reachable as schemaName.Table. The file must exist:
    // a wrong path is an error, not a new empty file. schemaName must match [A-Za-z_][A-Za-z0-9_]*.
    Status attach(const QString &schemaName, const QString &path);
    Status detach(const QString &schemaName);

    // Writes a compacted copy of the main file to targetPath, which must not exist yet (or be an
    // empty file). Not inside a transaction.
    Status vacuumInto(const QString &targetPath);

    // Makes name(...) callable from SQL on this connection; argumentCount -1 takes any number.
    // Registering a name and argument count again replaces the function.
    Status registerFunction(const QString &name, int argumentCount, SqlFunction function);

    // Lets the connection reach other files only once its statements need them. The hook is
    // called with the schema name of a file that a statement names but the connection lacks
    // ("email" for "no such table: email.Email" or "unknown database email"), and with an empty
    // name where a statement names a table that no file of the connection holds, or a BEGIN
    // IMMEDIATE or EXCLUSIVE is about to take the write lock of every file it has. It attaches
    // what it can (also inside a transaction, which the file then joins as its tables are used)
    // and says whether it attached anything; the statement is then prepared once more.
    using AttachHook = std::function<bool(const QString &schemaName)>;
    void setAttachOnDemand(AttachHook hook);

private:
    friend class Transaction;
    struct Impl;

    // Commits empty the schema's journal file rather than delete it.
    void keepJournalFile(const QString &schemaName);
    // Makes the database file's journal beside it, shared with the other accounts of its folder.
    static void shareJournal(const QString &databasePath);

    explicit Database(std::unique_ptr<Impl> impl);

    Result<qint64> runCounted(const QString &sql, const QVariantList *positional, const QVariantMap *named);
    // Runs a statement with values by position or by name on a statement kept prepared for its
    // text and gives its rows; with firstValue, stops at the first row and gives its first column.
    Result<QList<QVariantMap>> readRows(const QString &sql, const QVariantList *positional, const QVariantMap *named,
                                        QVariant *firstValue = nullptr);
    // Prepares one statement (SQLite's prepare flags), attaching what the hook can for each file
    // the statement lacks; a text with no statement gives none.
    Result<sqlite3_stmt *> prepareStatement(const QString &sql, unsigned int flags);
    Status bindStatement(sqlite3_stmt *statement, const QVariantList *positional, const QVariantMap *named);
    Result<Cursor> openCursor(const QString &sql, const QVariantList *positional, const QVariantMap *named);
    Status runPlain(const QString &sql);
    Status notOpen() const;
    // The attach hook's part in running a statement: before one that locks every file as it
    // begins a transaction, and after a prepare that failed with message (true: prepare again).
    void attachBeforeTransaction(const QString &sql);
    bool attachMissing(const QString &message) const;
    // Calls the hook (an empty name: every file it can attach); false without one.
    bool attachNeeded(const QString &schemaName) const;

    // The bookkeeping behind Transaction guards, each known by the id its begin handed out.
    Result<quint64> beginTransaction();
    Status commitTransaction(quint64 id);
    Status rollbackTransaction(quint64 id);
    bool isTransactionActive(quint64 id) const;

    std::unique_ptr<Impl> m_impl;
};

} // namespace zym
