// ServerConnection: QODBC connections by name, bound queries, and the masking of the password in connection strings and errors.
#include "filer/core/ServerConnection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace zym {

namespace {

// Keeps one named QtSql connection per object and runs statements with bound values on it. open()
// registers a fresh name and stores it only on success; query() and execute() look the connection
// up by that name and refuse when it isn't open; close() unregisters it. A small parser splits
// connection strings into entries with their positions, and masking, password lookup and the
// cleaning of open() errors all rest on it.
const QString kDriver = QStringLiteral("QODBC");
const QString kMask = QStringLiteral("****");

// QtSql keeps connections in a process-wide table and replaces an entry whose name is added again.
// The counter gives "zym-server-1", "zym-server-2" and so on, so objects never take over each
// other's connection.
QString nextConnectionName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("zym-server-%1").arg(++counter);
}

// One "key=value" entry of a connection string; the value's place in the string is kept so that
// it can be masked where it stands.
struct Entry {
    QString key;
    // The decoded text, without braces and with "}}" reduced to "}", so its size can differ from
    // valueLength. "PWD={a}}b}" gives the value "a}b" with valueStart 4 and valueLength 6.
    QString value;
    qsizetype valueStart = 0;
    qsizetype valueLength = 0;
};

// The entries of a connection string as ODBC reads them: separated by ";", a value in braces
// running to its closing brace (with "}}" standing for "}") and so able to hold ";".
QList<Entry> entriesOf(const QString &text)
{
    QList<Entry> entries;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (text.at(i) == QLatin1Char(';')) {
            ++i;
            continue;
        }
        const qsizetype equals = text.indexOf(QLatin1Char('='), i);
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i);
        // A piece without "=" is skipped up to its semicolon. In "abc;UID=sa" the semicolon at 3
        // comes before the "=" at 7, so reading resumes at 4.
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            i = semicolon < 0 ? n : semicolon + 1;
            continue;
        }
        Entry entry;
        entry.key = text.mid(i, equals - i).trimmed();
        entry.valueStart = equals + 1;
        qsizetype p = entry.valueStart;
        // Blanks are passed over only to look for an opening brace. valueStart stays put, so an
        // unbraced value keeps its leading blanks.
        while (p < n && text.at(p) == QLatin1Char(' '))
            ++p;
        if (p < n && text.at(p) == QLatin1Char('{')) {
            qsizetype q = p + 1;
            while (q < n) {
                if (text.at(q) == QLatin1Char('}')) {
                    if (q + 1 < n && text.at(q + 1) == QLatin1Char('}')) {
                        entry.value += QLatin1Char('}');
                        q += 2;
                        continue;
                    }
                    break;
                }
                entry.value += text.at(q);
                ++q;
            }
            // A brace that is never closed takes the rest of the string as its value. Otherwise,
            // text between the closing brace and the next semicolon is ignored.
            const qsizetype end = q < n ? q + 1 : n;
            entry.valueLength = end - entry.valueStart;
            const qsizetype next = text.indexOf(QLatin1Char(';'), end);
            i = next < 0 ? n : next + 1;
        } else {
            const qsizetype end = semicolon < 0 ? n : semicolon;
            entry.value = text.mid(entry.valueStart, end - entry.valueStart);
            entry.valueLength = end - entry.valueStart;
            i = end + 1;
        }
        entries << entry;
    }
    return entries;
}

bool isPasswordKey(const QString &key)
{
    return key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0
        || key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}

// A driver's message with the connection string and every password it carries masked.
QString scrubbed(QString text, const QString &connectionString)
{
    // The whole string goes first: once a password inside it were masked, it would no longer be
    // found as one piece.
    if (!connectionString.isEmpty())
        text.replace(connectionString, ServerConnection::maskedConnectionString(connectionString));
    for (const Entry &entry : entriesOf(connectionString)) {
        // The empty test matters, because QString::replace with an empty search text would insert
        // the mask around every character.
        if (isPasswordKey(entry.key) && !entry.value.isEmpty())
            text.replace(entry.value, kMask);
    }
    return text;
}

// Never returns an empty text, since open() takes an empty failure text to mean success.
QString errorText(const QSqlError &error)
{
    QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("Unknown database error") : text;
}

} // namespace

ServerConnection::~ServerConnection() { close(); }

Status ServerConnection::open(const QString &connectionString, int loginTimeoutSeconds)
{
    close();
    if (!QSqlDatabase::isDriverAvailable(kDriver))
        return makeError(QStringLiteral("The ODBC driver of QtSql (QODBC) is not installed"));
    const QString name = nextConnectionName();
    QString failure;
    {
        // The handle lives in its own block because removeDatabase() must not run while a
        // QSqlDatabase copy still refers to the connection. The error text is taken inside for the
        // same reason.
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, name);
        db.setDatabaseName(connectionString);
        // At least 1, because ODBC takes a login timeout of 0 as waiting without limit.
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(qMax(1, loginTimeoutSeconds)));
        if (!db.open())
            failure = scrubbed(errorText(db.lastError()), connectionString);
    }
    if (!failure.isEmpty()) {
        QSqlDatabase::removeDatabase(name);
        return makeError(failure);
    }
    m_connectionName = name;
    return {};
}

void ServerConnection::close()
{
    if (m_connectionName.isEmpty())
        return;
    {
        // The false stops QtSql from opening the connection again during the lookup. The block
        // ends the handle's life before the name is removed.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

bool ServerConnection::isOpen() const
{
    return !m_connectionName.isEmpty() && QSqlDatabase::database(m_connectionName, false).isOpen();
}

Result<QList<QVariantMap>> ServerConnection::query(const QString &sql, const QVariantList &binds)
{
    if (!isOpen())
        return makeError(QStringLiteral("The server database is not connected"));
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return makeError(errorText(q.lastError()));
    // Binding is by position, so the values must come in the order of the "?" marks.
    for (const QVariant &value : binds)
        q.addBindValue(value);
    if (!q.exec())
        return makeError(errorText(q.lastError()));
    QList<QVariantMap> rows;
    while (q.next()) {
        const QSqlRecord record = q.record();
        QVariantMap row;
        // A repeated column name overwrites the earlier value; a join returning two ID columns
        // needs aliases to keep both.
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), record.value(i));
        rows << row;
    }
    // next() returns false at the end of the rows and also on a fetch error. Without this check, a
    // result cut short would pass for a complete one.
    if (q.lastError().isValid())
        return makeError(errorText(q.lastError()));
    return rows;
}

Result<qint64> ServerConnection::execute(const QString &sql, const QVariantList &binds)
{
    if (!isOpen())
        return makeError(QStringLiteral("The server database is not connected"));
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    if (!q.prepare(sql))
        return makeError(errorText(q.lastError()));
    for (const QVariant &value : binds)
        q.addBindValue(value);
    if (!q.exec())
        return makeError(errorText(q.lastError()));
    return static_cast<qint64>(q.numRowsAffected());
}

QString ServerConnection::maskedConnectionString(const QString &connectionString)
{
    QString masked = connectionString;
    const QList<Entry> entries = entriesOf(connectionString);
    // From the last entry back, so that the places of the earlier ones stay right.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        // Braces and inner semicolons go with the value: "PWD={a;b};UID=sa" becomes
        // "PWD=****;UID=sa". An empty password gets the mask too.
        if (isPasswordKey(it->key))
            masked.replace(it->valueStart, it->valueLength, kMask);
    }
    return masked;
}

// The first password entry decides even when it is empty: "PWD=;Password=x" gives an empty text,
// the same as a string without such an entry.
QString ServerConnection::passwordOf(const QString &connectionString)
{
    // ODBC takes the first of repeated keys.
    for (const Entry &entry : entriesOf(connectionString)) {
        if (isPasswordKey(entry.key))
            return entry.value;
    }
    return QString();
}

// Counterpart of the brace reading in entriesOf: "a;b" becomes "{a;b}" and "p}q" becomes "{p}}q}",
// while "abc" stays as it is. Pass the raw value, since quoting twice adds a second pair of
// braces.
QString ServerConnection::quotedValue(const QString &value)
{
    const bool needsBraces = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{'))
        || value.contains(QLatin1Char('}')) || value.startsWith(QLatin1Char(' ')) || value.endsWith(QLatin1Char(' '));
    if (!needsBraces)
        return value;
    QString inner = value;
    inner.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + inner + QLatin1Char('}');
}

} // namespace zym
