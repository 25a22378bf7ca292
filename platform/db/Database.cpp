// Database: one open SQLite file on its own SQLite connection, with bound statements, ATTACH and SQL functions.
#include "platform/db/Database.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QTime>
#include <QUrl>

#include "platform/db/SqliteRows.h"
#include "platform/files/Descriptor.h"
#include "platform/files/Sharing.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <numeric>
#include <optional>

namespace zym {

namespace {

// SQLite gives every page cache (one per file of a connection, attached ones too) a block of
// twenty pages up front, which is written through once to link its slots. A run opens a dozen
// such files to read a few pages of each, so the blocks cost more than the reads: pages are taken
// one by one as they are needed instead. Set once, before the first connection; where SQLite was
// started already the setting is refused and its default stands.
void takeCachePagesOnDemand()
{
    static std::once_flag once;
    std::call_once(once, [] { (void)sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0); });
}

// SQLite reads "file:" names as URIs once the connection allows them; the mode parameter is what
// keeps a missing file from being created, and it is checked by SQLite at the moment of opening.
QString fileUri(const QString &absolutePath, OpenMode mode)
{
    const QByteArray encoded = QUrl::toPercentEncoding(absolutePath, QByteArrayLiteral("/"));
    return QStringLiteral("file:") + QString::fromLatin1(encoded)
        + (mode == OpenMode::MustExist ? QStringLiteral("?mode=rw") : QStringLiteral("?mode=rwc"));
}

// How many statements a connection keeps prepared.
constexpr qsizetype kKeptStatements = 128;

// Dates are stored as ISO text with a space, as every program of the system writes them; Qt would
// bind a QDateTime with a "T" and milliseconds, which sorts and compares differently. A date alone
// is stored in the same form at midnight, so that every stored date compares and joins with the
// others.
QVariant storable(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        return dateTime.isValid() ? QVariant(dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                  : QVariant(QMetaType::fromType<QString>());
    }
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        return date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd 00:00:00")))
                              : QVariant(QMetaType::fromType<QString>());
    }
    case QMetaType::QTime: {
        const QTime time = value.toTime();
        return time.isValid() ? QVariant(time.toString(QStringLiteral("HH:mm:ss")))
                              : QVariant(QMetaType::fromType<QString>());
    }
    case QMetaType::Bool:
        return QVariant(value.toBool() ? 1 : 0);
    default:
        return value;
    }
}

QVariant fromSqliteValue(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(value));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        return QVariant(QString::fromUtf8(text, sqlite3_value_bytes(value)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_value_blob(value));
        return QVariant(QByteArray(data, sqlite3_value_bytes(value)));
    }
    default:
        return QVariant();
    }
}

void setSqliteResult(sqlite3_context *context, const QVariant &result)
{
    const QVariant value = storable(result);
    if (!value.isValid() || value.isNull()) {
        sqlite3_result_null(context);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        sqlite3_result_int64(context, value.toLongLong());
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        sqlite3_result_int64(context, static_cast<sqlite3_int64>(value.toULongLong()));
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_result_double(context, value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        if (bytes.isNull())
            sqlite3_result_null(context);
        else
            sqlite3_result_blob64(context, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                  SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QString text = value.toString();
        if (text.isNull()) {
            sqlite3_result_null(context);
            return;
        }
        const QByteArray utf8 = text.toUtf8();
        sqlite3_result_text64(context, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                              SQLITE_TRANSIENT, SQLITE_UTF8);
        return;
    }
    }
}

void callSqlFunction(sqlite3_context *context, int argumentCount, sqlite3_value **arguments)
{
    const auto *function = static_cast<const SqlFunction *>(sqlite3_user_data(context));
    QVariantList values;
    values.reserve(argumentCount);
    for (int i = 0; i < argumentCount; ++i)
        values << fromSqliteValue(arguments[i]);
    // An exception must not cross SQLite's C frames; it becomes the statement's error instead.
    try {
        setSqliteResult(context, (*function)(values));
    } catch (const std::exception &error) {
        sqlite3_result_error(context, error.what(), -1);
    } catch (...) {
        sqlite3_result_error(context, "SQL function failed", -1);
    }
}

void destroySqlFunction(void *function)
{
    delete static_cast<SqlFunction *>(function);
}

QString savepointName(qsizetype level)
{
    return QStringLiteral("zym_savepoint_%1").arg(level);
}

// Whether a value is stored as NULL: an invalid or null variant, a null text or byte array.
bool isNullBind(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(value.constData())->isNull();
    default:
        return false;
    }
}

// Binds one value: dates as text (storable), bool as 1/0, a null or invalid value as NULL, text
// as UTF-8.
int bindSqliteValue(sqlite3_stmt *statement, int index, const QVariant &given)
{
    const QVariant value = storable(given);
    if (isNullBind(value))
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(statement, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, index, value.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    default: {
        // Handed over in the file's own encoding, which SQLite would otherwise convert to itself.
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text64(statement, index, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

// Whether a statement begins a transaction that takes the write lock of every file of the
// connection at once: BEGIN IMMEDIATE or BEGIN EXCLUSIVE.
bool locksEveryFileAtBegin(const QString &sql)
{
    QStringView rest = QStringView(sql).trimmed();
    if (!rest.startsWith(QLatin1String("BEGIN"), Qt::CaseInsensitive))
        return false;
    rest = rest.mid(5).trimmed();
    return rest.startsWith(QLatin1String("IMMEDIATE"), Qt::CaseInsensitive)
        || rest.startsWith(QLatin1String("EXCLUSIVE"), Qt::CaseInsensitive);
}

// The schema name a failed statement's message says is missing: the file part of "no such table:
// email.Email" or "unknown database email", an empty text for a table named plainly; nullopt
// when the message is about something else.
std::optional<QString> missingSchema(const QString &message)
{
    const QLatin1String noTable("no such table: ");
    const QLatin1String noDatabase("unknown database ");
    if (message.startsWith(noTable)) {
        const QStringView name = QStringView(message).mid(noTable.size());
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        return dot < 0 ? QString() : name.left(dot).toString();
    }
    if (message.startsWith(noDatabase))
        return message.mid(noDatabase.size()).trimmed();
    return std::nullopt;
}

} // namespace

struct Database::Impl {
    QString path;
    sqlite3 *handle = nullptr;
    int busyTimeoutMs = 0;
    // Ids of the open Transaction guards, outermost first; a guard is live while its id is here.
    QList<quint64> transactionIds;
    quint64 nextTransactionId = 0;
    // The statements run (queries, row changes, transaction control), kept prepared under their
    // text (readRows): a run that reads and writes thousands of rows with a few statements parses
    // each of them once. Each is reset once run, so that none holds a lock in between; running
    // counts the runs under way.
    struct KeptStatement {
        sqlite3_stmt *statement = nullptr;
        // The names of its columns, as its rows are keyed, and the order of the columns by name;
        // read again once SQLite has prepared the statement anew (a table it reads has changed).
        int prepared = -1;
        QStringList names;
        QList<int> byName;
    };
    // Each kept where it stays while the table grows: a statement's own run can add others (an SQL
    // function that runs a statement).
    QHash<QString, std::shared_ptr<KeptStatement>> readStatements;
    int running = 0;
    // Attaches the files the statements need (setAttachOnDemand); attaching is set while it runs,
    // as it runs statements of its own.
    AttachHook attachOnDemand;
    bool attaching = false;

    void dropReadStatements()
    {
        for (const std::shared_ptr<KeptStatement> &kept : std::as_const(readStatements))
            sqlite3_finalize(kept->statement);
        readStatements.clear();
    }

    ~Impl()
    {
        // Statements of the connection go first; an open cursor's keeps the connection until it
        // is finalized.
        dropReadStatements();
        sqlite3_close_v2(handle);
    }
};

Database::Database(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Database::Database(Database &&other) noexcept = default;
Database &Database::operator=(Database &&other) noexcept = default;
Database::~Database() = default;

Result<Database> Database::open(const QString &path, const DatabaseOptions &options)
{
    if (path.trimmed().isEmpty())
        return makeDbError(DbErrorKind::CannotOpen, QStringLiteral("No database file name given"));

    const QFileInfo info(path);
    const QString absolutePath = info.absoluteFilePath();
    if (info.isDir())
        return makeDbError(DbErrorKind::CannotOpen, QStringLiteral("%1 is a folder, not a database file").arg(absolutePath));
    if (options.mode == OpenMode::MustExist && !info.exists())
        return makeDbError(DbErrorKind::CannotOpen, QStringLiteral("Could not find file %1").arg(absolutePath));

    takeCachePagesOnDemand();
    auto impl = std::make_unique<Impl>();
    impl->path = absolutePath;
    impl->busyTimeoutMs = qMax(0, options.busyTimeoutMs);
    // The URI's mode parameter says whether a missing file is made; the connection is used on one
    // thread (no mutex of its own) and shares no page cache with others.
    const QByteArray uri = fileUri(absolutePath, options.mode).toUtf8();
    const int opened = sqlite3_open_v2(uri.constData(), &impl->handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX |
                                           SQLITE_OPEN_PRIVATECACHE,
                                       nullptr);
    if (opened != SQLITE_OK) {
        const QString text = impl->handle ? QString::fromUtf8(sqlite3_errmsg(impl->handle))
                                          : QString::fromUtf8(sqlite3_errstr(opened));
        const Error error = sqliteError(impl->handle, opened, text);
        return makeDbError(dbErrorKind(error), QStringLiteral("Cannot open %1: %2").arg(absolutePath, error.text));
    }
    sqlite3_extended_result_codes(impl->handle, 1);
    sqlite3_busy_timeout(impl->handle, impl->busyTimeoutMs);

    Database database(std::move(impl));

    // SQLite reads the file lazily; reading its header now turns "not a database" or a file
    // locked by another program into an error of the open, where the callers look for it. The
    // header and the journal mode are read in one read transaction: one round of the file's
    // locks instead of two. A failure ends the transaction with the connection.
    const bool oneRead = database.runPlain(QStringLiteral("BEGIN")).ok();
    if (auto version = database.queryValue(QStringLiteral("PRAGMA schema_version")); !version) {
        return makeDbError(dbErrorKind(version.error()),
                           QStringLiteral("Cannot open %1: %2").arg(absolutePath, version.errorText()));
    }
    if (sqlite3_db_readonly(database.m_impl->handle, "main") == 1)
        return makeDbError(DbErrorKind::CannotOpen, QStringLiteral("Cannot open %1 for writing: the file is read-only").arg(absolutePath));
    database.keepJournalFile(QStringLiteral("main"));
    if (oneRead) {
        if (Status ended = database.runPlain(QStringLiteral("COMMIT")); !ended)
            return makeDbError(dbErrorKind(ended.error()), QStringLiteral("Cannot open %1: %2").arg(absolutePath, ended.errorText()));
    }
    if (options.foreignKeys) {
        if (Status on = database.runPlain(QStringLiteral("PRAGMA foreign_keys = ON")); !on)
            return on.error();
    }
    return database;
}

bool Database::isOpen() const
{
    return m_impl != nullptr;
}

void Database::close()
{
    m_impl.reset();
}

QString Database::path() const
{
    return m_impl ? m_impl->path : QString();
}

int Database::busyTimeout() const
{
    return m_impl ? m_impl->busyTimeoutMs : 0;
}

void Database::setBusyTimeout(int milliseconds)
{
    if (!m_impl)
        return;
    m_impl->busyTimeoutMs = qMax(0, milliseconds);
    sqlite3_busy_timeout(m_impl->handle, m_impl->busyTimeoutMs);
}

Status Database::notOpen() const
{
    return makeDbError(DbErrorKind::Other, QStringLiteral("The database is not open"));
}

Status Database::runPlain(const QString &sql)
{
    Result<QList<QVariantMap>> ran = readRows(sql, nullptr, nullptr);
    if (!ran)
        return ran.error();
    return {};
}

Result<qint64> Database::runCounted(const QString &sql, const QVariantList *positional, const QVariantMap *named)
{
    if (!m_impl)
        return notOpen().error();
    // SQLite's count of changed rows is left over from the last INSERT, UPDATE or DELETE, so a
    // CREATE or a SELECT would report the rows of an earlier statement; the running total tells
    // whether this statement changed any rows at all.
    const sqlite3_int64 totalBefore = sqlite3_total_changes64(m_impl->handle);
    if (Result<QList<QVariantMap>> ran = readRows(sql, positional, named); !ran)
        return ran.error();
    if (sqlite3_total_changes64(m_impl->handle) == totalBefore)
        return qint64(0);
    return static_cast<qint64>(sqlite3_changes64(m_impl->handle));
}

Result<qint64> Database::execute(const QString &sql, const QVariantList &binds)
{
    return runCounted(sql, &binds, nullptr);
}

Result<qint64> Database::execute(const QString &sql, const QVariantMap &binds)
{
    return runCounted(sql, nullptr, &binds);
}

Result<sqlite3_stmt *> Database::prepareStatement(const QString &sql, unsigned int flags)
{
    sqlite3 *handle = m_impl->handle;
    sqlite3_stmt *statement = nullptr;
    const void *tail = nullptr;
    const auto prepare = [&] {
        return sqlite3_prepare16_v3(handle, sql.utf16(), static_cast<int>(sql.size() * sizeof(QChar)), flags, &statement,
                                    &tail);
    };
    int prepared = prepare();
    while (prepared != SQLITE_OK && attachMissing(QString::fromUtf8(sqlite3_errmsg(handle))))
        prepared = prepare();
    if (prepared != SQLITE_OK)
        return sqliteError(handle, prepared, QString::fromUtf8(sqlite3_errmsg(handle)));
    const qsizetype used = (static_cast<const QChar *>(tail) - sql.constData());
    if (!QStringView(sql).mid(used).trimmed().isEmpty()) {
        sqlite3_finalize(statement);
        return makeDbError(DbErrorKind::Other, QStringLiteral("Unable to execute multiple statements at a time"));
    }
    return statement;
}

Status Database::bindStatement(sqlite3_stmt *statement, const QVariantList *positional, const QVariantMap *named)
{
    const auto failed = [this](int code) {
        return sqliteError(m_impl->handle, code, QString::fromUtf8(sqlite3_errmsg(m_impl->handle)));
    };
    const int count = sqlite3_bind_parameter_count(statement);
    if (positional && !positional->isEmpty()) {
        if (positional->size() != count)
            return makeDbError(DbErrorKind::Other, QStringLiteral("Parameter count mismatch"));
        for (int i = 0; i < count; ++i) {
            if (const int bound = bindSqliteValue(statement, i + 1, positional->at(i)); bound != SQLITE_OK)
                return failed(bound);
        }
    }
    if (named) {
        // Each ":name" takes the value given under its name, with or without the colon; one not
        // given is NULL.
        for (int index = 1; index <= count; ++index) {
            QVariant value;
            if (const char *name = sqlite3_bind_parameter_name(statement, index)) {
                const QString key = QString::fromUtf8(name);
                auto given = named->constFind(key);
                if (given == named->cend())
                    given = named->constFind(key.mid(1));
                if (given != named->cend())
                    value = given.value();
            }
            if (const int bound = bindSqliteValue(statement, index, value); bound != SQLITE_OK)
                return failed(bound);
        }
    }
    return {};
}

Result<QList<QVariantMap>> Database::readRows(const QString &sql, const QVariantList *positional, const QVariantMap *named,
                                              QVariant *firstValue)
{
    if (!m_impl)
        return notOpen().error();
    sqlite3 *handle = m_impl->handle;
    attachBeforeTransaction(sql);
    std::shared_ptr<Impl::KeptStatement> kept = m_impl->readStatements.value(sql);
    sqlite3_stmt *statement = kept ? kept->statement : nullptr;
    if (!statement) {
        // Not while a statement runs: an SQL function that runs a statement of its own is inside one.
        if (m_impl->readStatements.size() >= kKeptStatements && m_impl->running == 0)
            m_impl->dropReadStatements();
        Result<sqlite3_stmt *> prepared = prepareStatement(sql, SQLITE_PREPARE_PERSISTENT);
        if (!prepared)
            return prepared.error();
        statement = prepared.value();
        if (!statement)
            return QList<QVariantMap>();
        kept = std::make_shared<Impl::KeptStatement>();
        kept->statement = statement;
        m_impl->readStatements.insert(sql, kept);
    }
    // Reset however the run ends, so that the statement holds no lock until its next run.
    ++m_impl->running;
    const auto reset = qScopeGuard([this, statement] {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        --m_impl->running;
    });
    if (Status bound = bindStatement(statement, positional, named); !bound)
        return bound.error();
    QList<QVariantMap> rows;
    bool namesRead = false;
    int code = SQLITE_OK;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        if (firstValue) {
            *firstValue = sqlite3_column_count(statement) > 0 ? sqliteColumnValue(statement, 0) : QVariant();
            return rows;
        }
        // The columns are read after the first step: a step that finds the table changed prepares
        // the statement again, with the columns the table has now.
        Impl::KeptStatement &columns = *kept;
        if (!namesRead) {
            const int prepared = sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_REPREPARE, 0);
            if (prepared != columns.prepared || columns.names.size() != sqlite3_column_count(statement)) {
                columns.names = sqliteColumnNames(statement);
                columns.byName.resize(columns.names.size());
                std::iota(columns.byName.begin(), columns.byName.end(), 0);
                // Stable, so that of two columns of one name the later one is put in last and stays.
                std::stable_sort(columns.byName.begin(), columns.byName.end(),
                                 [&](int a, int b) { return columns.names.at(a) < columns.names.at(b); });
                columns.prepared = prepared;
            }
            namesRead = true;
        }
        // Put in by name, each after the one before.
        QVariantMap row;
        for (const int column : std::as_const(columns.byName))
            row.insert(row.cend(), columns.names.at(column), sqliteColumnValue(statement, column));
        rows << row;
    }
    if (code != SQLITE_DONE)
        return sqliteError(handle, code, QString::fromUtf8(sqlite3_errmsg(handle)), statement);
    return rows;
}

Result<QList<QVariantMap>> Database::query(const QString &sql, const QVariantList &binds)
{
    return readRows(sql, &binds, nullptr);
}

Result<QList<QVariantMap>> Database::query(const QString &sql, const QVariantMap &binds)
{
    return readRows(sql, nullptr, &binds);
}

Result<QVariant> Database::queryValue(const QString &sql, const QVariantList &binds)
{
    QVariant value;
    if (Result<QList<QVariantMap>> read = readRows(sql, &binds, nullptr, &value); !read)
        return read.error();
    return value;
}

Result<QVariant> Database::queryValue(const QString &sql, const QVariantMap &binds)
{
    QVariant value;
    if (Result<QList<QVariantMap>> read = readRows(sql, nullptr, &binds, &value); !read)
        return read.error();
    return value;
}

Result<Cursor> Database::openCursor(const QString &sql, const QVariantList *positional, const QVariantMap *named)
{
    if (!m_impl)
        return notOpen().error();
    attachBeforeTransaction(sql);
    // A statement of its own, finalized by the cursor: it may still be read while the kept ones run.
    Result<sqlite3_stmt *> prepared = prepareStatement(sql, 0);
    if (!prepared)
        return prepared.error();
    Cursor cursor(prepared.value());
    if (!prepared.value())
        return cursor;
    if (Status bound = bindStatement(prepared.value(), positional, named); !bound)
        return bound.error();
    // The first step is taken here, so that a statement that cannot run fails here, as one that
    // cannot be prepared does.
    const int code = sqlite3_step(prepared.value());
    if (code != SQLITE_ROW && code != SQLITE_DONE)
        return sqliteError(m_impl->handle, code, QString::fromUtf8(sqlite3_errmsg(m_impl->handle)), prepared.value());
    cursor.m_pending = code == SQLITE_ROW;
    if (code == SQLITE_DONE)
        cursor.finish();
    return cursor;
}

Result<Cursor> Database::cursor(const QString &sql, const QVariantList &binds)
{
    return openCursor(sql, &binds, nullptr);
}

Result<Cursor> Database::cursor(const QString &sql, const QVariantMap &binds)
{
    return openCursor(sql, nullptr, &binds);
}

qint64 Database::lastInsertId() const
{
    return m_impl ? static_cast<qint64>(sqlite3_last_insert_rowid(m_impl->handle)) : 0;
}

bool Database::inTransaction() const
{
    return m_impl && !sqlite3_get_autocommit(m_impl->handle);
}

bool Database::hasColumn(const QString &schemaName, const QString &table, const QString &column) const
{
    if (!m_impl)
        return false;
    // Read from the schema the connection holds, without a statement to prepare.
    return sqlite3_table_column_metadata(m_impl->handle, schemaName.toUtf8().constData(), table.toUtf8().constData(),
                                         column.toUtf8().constData(), nullptr, nullptr, nullptr, nullptr, nullptr)
        == SQLITE_OK;
}

qint64 Database::changeCount() const
{
    return m_impl ? static_cast<qint64>(sqlite3_total_changes64(m_impl->handle)) : 0;
}

Status Database::executeScript(const QString &sql)
{
    if (!m_impl)
        return notOpen();
    // A script cannot be run again from a failing statement: every file it may name comes first.
    (void)attachNeeded(QString());
    const QByteArray utf8 = sql.toUtf8();
    char *message = nullptr;
    const int code = sqlite3_exec(m_impl->handle, utf8.constData(), nullptr, nullptr, &message);
    if (code == SQLITE_OK)
        return {};
    const QString text = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(code));
    sqlite3_free(message);
    return sqliteError(m_impl->handle, code, text);
}

Status Database::attach(const QString &schemaName, const QString &path)
{
    if (!m_impl)
        return notOpen();
    if (!isValidSqlName(schemaName))
        return makeDbError(DbErrorKind::Other, QStringLiteral("Invalid schema name for ATTACH: %1").arg(schemaName));
    if (path.trimmed().isEmpty())
        return makeDbError(DbErrorKind::CannotOpen, QStringLiteral("No database file name given to attach as %1").arg(schemaName));
    const QFileInfo info(path);
    if (!info.isFile())
        return makeDbError(DbErrorKind::CannotOpen, QStringLiteral("Could not find file %1").arg(info.absoluteFilePath()));
    Result<qint64> ran = execute(QStringLiteral("ATTACH DATABASE ? AS %1").arg(schemaName),
                                 QVariantList{fileUri(info.absoluteFilePath(), OpenMode::MustExist)});
    if (!ran)
        return makeDbError(dbErrorKind(ran.error()),
                           QStringLiteral("Cannot attach %1: %2").arg(info.absoluteFilePath(), ran.errorText()));
    keepJournalFile(schemaName);
    return {};
}

void Database::keepJournalFile(const QString &schemaName)
{
    // The rollback journal stays (never WAL, see above); ending a transaction empties its file
    // instead of deleting it, which spares the folder's entry and its sync on every commit. Every
    // program still finds a journal left by a crash, and an empty one is never taken for one.
    // Where the mode cannot be set (the file locked at this moment), the default one stands.
    (void)queryValue(QStringLiteral("PRAGMA %1.journal_mode = TRUNCATE").arg(schemaName));
    const char *file = sqlite3_db_filename(m_impl->handle, schemaName.toUtf8().constData());
    if (file && *file)
        shareJournal(QString::fromUtf8(file));
}

void Database::shareJournal(const QString &databasePath)
{
    // A journal that stays is written by every program of every account that writes the file: it
    // is made now, empty, shared as a new file of its folder is (files::shareAsNew), where SQLite
    // would make it at the first write as this account's alone. One this account made before
    // (empty: no transaction is under way in it) is shared the same way.
    const QByteArray journal = QFile::encodeName(databasePath) + "-journal";
    const QByteArray folder = QFile::encodeName(QFileInfo(databasePath).absolutePath());
    struct stat database {};
    struct stat shared {};
    struct stat there {};
    if (::stat(QFile::encodeName(databasePath).constData(), &database) != 0 || ::stat(folder.constData(), &shared) != 0)
        return;
    if (::lstat(journal.constData(), &there) != 0) {
        const files::Descriptor made(
            ::open(journal.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, database.st_mode & 0666));
        if (made.get() >= 0)
            files::shareAsNew(made.get(), shared);
        return;
    }
    // Opened only when something is to be given to it: the journal is otherwise first opened by
    // the first transaction that writes.
    if (S_ISREG(there.st_mode) && there.st_size == 0 && there.st_uid == ::geteuid() && !files::sharedAsNew(there, shared)) {
        const files::Descriptor own(::open(journal.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (own.get() >= 0)
            files::shareAsNew(own.get(), shared);
    }
}

Status Database::detach(const QString &schemaName)
{
    if (!m_impl)
        return notOpen();
    if (!isValidSqlName(schemaName))
        return makeDbError(DbErrorKind::Other, QStringLiteral("Invalid schema name for DETACH: %1").arg(schemaName));
    return runPlain(QStringLiteral("DETACH DATABASE %1").arg(schemaName));
}

Status Database::vacuumInto(const QString &targetPath)
{
    if (!m_impl)
        return notOpen();
    if (targetPath.trimmed().isEmpty())
        return makeDbError(DbErrorKind::CannotOpen, QStringLiteral("No target file name given for the compacted copy"));
    const QFileInfo info(targetPath);
    // A URI names the target, as for every other file of this connection, so that a path with
    // "?" or "#" in it is taken literally.
    Result<qint64> ran = execute(QStringLiteral("VACUUM main INTO ?"),
                                 QVariantList{fileUri(info.absoluteFilePath(), OpenMode::CreateIfMissing)});
    if (!ran)
        return makeDbError(dbErrorKind(ran.error()),
                           QStringLiteral("Cannot compact %1 into %2: %3").arg(m_impl->path, info.absoluteFilePath(), ran.errorText()));
    return {};
}

Status Database::registerFunction(const QString &name, int argumentCount, SqlFunction function)
{
    if (!m_impl)
        return notOpen();
    if (!isValidSqlName(name))
        return makeDbError(DbErrorKind::Other, QStringLiteral("Invalid SQL function name: %1").arg(name));
    if (!function)
        return makeDbError(DbErrorKind::Other, QStringLiteral("No function given for %1").arg(name));
    // SQLite owns the copy from here on and frees it through destroySqlFunction, also when the
    // name is registered again or the connection closes.
    auto *owned = new SqlFunction(std::move(function));
    const int code = sqlite3_create_function_v2(m_impl->handle, name.toUtf8().constData(), argumentCount,
                                                SQLITE_UTF8, owned, &callSqlFunction, nullptr, nullptr,
                                                &destroySqlFunction);
    if (code != SQLITE_OK) {
        // On failure SQLite has already called the destructor on the user data.
        return makeDbError(DbErrorKind::Other, QStringLiteral("Cannot register SQL function %1: %2")
                                                   .arg(name, QString::fromUtf8(sqlite3_errmsg(m_impl->handle))));
    }
    return {};
}

Result<quint64> Database::beginTransaction()
{
    if (!m_impl)
        return notOpen().error();
    auto &ids = m_impl->transactionIds;
    // SQLite may have ended the transaction on its own (some errors roll it back); the guards
    // of that transaction are dead then, and this one starts afresh.
    if (!ids.isEmpty() && sqlite3_get_autocommit(m_impl->handle))
        ids.clear();
    const Status begun = ids.isEmpty() ? runPlain(QStringLiteral("BEGIN IMMEDIATE"))
                                       : runPlain(QStringLiteral("SAVEPOINT ") + savepointName(ids.size() + 1));
    if (!begun)
        return begun.error();
    const quint64 id = ++m_impl->nextTransactionId;
    ids << id;
    return id;
}

bool Database::isTransactionActive(quint64 id) const
{
    return id != 0 && m_impl && m_impl->transactionIds.contains(id);
}

Status Database::commitTransaction(quint64 id)
{
    if (!isTransactionActive(id))
        return makeDbError(DbErrorKind::Other, QStringLiteral("The transaction has already ended"));
    auto &ids = m_impl->transactionIds;
    if (ids.last() != id)
        return makeDbError(DbErrorKind::Other,
                           QStringLiteral("Cannot commit a transaction while a transaction inside it is still open"));
    if (sqlite3_get_autocommit(m_impl->handle)) {
        ids.clear();
        return makeDbError(DbErrorKind::Other, QStringLiteral("The transaction was rolled back by the database after an error"));
    }
    const qsizetype level = ids.size();
    const Status done = level == 1 ? runPlain(QStringLiteral("COMMIT"))
                                   : runPlain(QStringLiteral("RELEASE ") + savepointName(level));
    if (!done)
        return done;
    ids.removeLast();
    return {};
}

Status Database::rollbackTransaction(quint64 id)
{
    if (!isTransactionActive(id))
        return makeDbError(DbErrorKind::Other, QStringLiteral("The transaction has already ended"));
    auto &ids = m_impl->transactionIds;
    const qsizetype level = ids.indexOf(id) + 1;
    // Whatever happens below, this guard and the ones inside it are over.
    ids.resize(level - 1);
    if (sqlite3_get_autocommit(m_impl->handle)) {
        ids.clear();
        return {};
    }
    if (level == 1)
        return runPlain(QStringLiteral("ROLLBACK"));
    const QString name = savepointName(level);
    const Status undone = runPlain(QStringLiteral("ROLLBACK TO ") + name);
    const Status released = runPlain(QStringLiteral("RELEASE ") + name);
    return !undone ? undone : released;
}

void Database::setAttachOnDemand(AttachHook hook)
{
    if (m_impl)
        m_impl->attachOnDemand = std::move(hook);
}

void Database::attachBeforeTransaction(const QString &sql)
{
    if (m_impl->attachOnDemand && sqlite3_get_autocommit(m_impl->handle) && locksEveryFileAtBegin(sql))
        (void)attachNeeded(QString());
}

bool Database::attachMissing(const QString &message) const
{
    const std::optional<QString> schema = m_impl->attachOnDemand ? missingSchema(message) : std::nullopt;
    return schema && attachNeeded(*schema);
}

bool Database::attachNeeded(const QString &schemaName) const
{
    if (!m_impl->attachOnDemand || m_impl->attaching)
        return false;
    m_impl->attaching = true;
    const auto done = qScopeGuard([this] { m_impl->attaching = false; });
    return m_impl->attachOnDemand(schemaName);
}

QVariant sqliteColumnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default: {
        // Read in the file's own encoding: SQLite's conversion goes a character at a time.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    }
}

QStringList sqliteColumnNames(sqlite3_stmt *statement)
{
    QStringList names;
    for (int column = 0; column < sqlite3_column_count(statement); ++column)
        names << QString::fromUtf16(static_cast<const char16_t *>(sqlite3_column_name16(statement, column)))
                     .remove(QLatin1Char('"'));
    return names;
}

namespace {

// The files of the connection (by their schema names' order) that a statement refused for a lock
// was waiting for. A connection of several files does not say which one another program held:
// the statement's own program does, each file it opens a transaction on with whether it writes
// it. Those it writes and this connection does not hold for writing yet come first; else those it
// reads and holds nothing of; a statement that opens none (a COMMIT) waited for the files this
// connection has written. Empty when nothing tells.
QStringList filesWaitedFor(sqlite3 *handle, sqlite3_stmt *statement)
{
    QList<int> writes;
    QList<int> reads;
    if (statement) {
        const char *sql = sqlite3_sql(statement);
        sqlite3_stmt *program = nullptr;
        if (sql && sqlite3_prepare_v2(handle, QByteArray("EXPLAIN ").append(sql).constData(), -1, &program, nullptr) == SQLITE_OK &&
            program) {
            // The columns of EXPLAIN: addr, opcode, p1 (the file's index), p2 (non-zero: a write), ...
            while (sqlite3_step(program) == SQLITE_ROW) {
                if (qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(program, 1)), "Transaction") != 0)
                    continue;
                (sqlite3_column_int(program, 3) != 0 ? writes : reads) << sqlite3_column_int(program, 2);
            }
        }
        sqlite3_finalize(program);
    }
    const auto state = [handle](int index) {
        const char *name = sqlite3_db_name(handle, index);
        return name ? sqlite3_txn_state(handle, name) : -1;
    };
    const auto those = [&state](const QList<int> &indexes, const auto &waitedFor) {
        QList<int> found;
        for (const int index : indexes) {
            if (waitedFor(state(index)) && !found.contains(index))
                found << index;
        }
        return found;
    };
    QList<int> waited = those(writes, [](int txn) { return txn == SQLITE_TXN_NONE || txn == SQLITE_TXN_READ; });
    if (waited.isEmpty())
        waited = those(reads, [](int txn) { return txn == SQLITE_TXN_NONE; });
    if (waited.isEmpty() && writes.isEmpty() && reads.isEmpty()) {
        QList<int> every;
        for (int index = 0; sqlite3_db_name(handle, index); ++index)
            every << index;
        waited = those(every, [](int txn) { return txn == SQLITE_TXN_WRITE; });
    }
    QStringList files;
    for (const int index : std::as_const(waited)) {
        const char *file = sqlite3_db_filename(handle, sqlite3_db_name(handle, index));
        if (file && *file)
            files << QString::fromUtf8(file);
    }
    return files;
}

} // namespace

// The kind from the connection's extended code, else from the call's own.
Error sqliteError(sqlite3 *handle, int code, const QString &text, sqlite3_stmt *statement)
{
    DbErrorKind kind = handle ? dbErrorKindFromSqlite(sqlite3_extended_errcode(handle)) : DbErrorKind::None;
    if (kind == DbErrorKind::None)
        kind = dbErrorKindFromSqlite(code);
    // SQLite's own words ("database is locked") say nothing to the user at a screen: say instead who
    // holds the file and what to do.
    if (handle && kind == DbErrorKind::FileLocked) {
        QStringList files = filesWaitedFor(handle, statement);
        if (files.isEmpty())
            files << QString::fromUtf8(sqlite3_db_filename(handle, "main"));
        return makeDbError(kind, QStringLiteral("Another user or program (a filer, the agent) kept %1 in use for longer "
                                                "than this program waits for it, so this step was not done. Please try "
                                                "again in a moment.")
                                     .arg(files.join(QStringLiteral(" or "))));
    }
    return makeDbError(kind == DbErrorKind::None ? DbErrorKind::Other : kind, text);
}

// Looked at character by character: names are checked on every lookup.
bool isValidSqlName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        if (!letter && (i == 0 || c < u'0' || c > u'9'))
            return false;
    }
    return true;
}

} // namespace zym
