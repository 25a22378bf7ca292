// WriteScope: a savepoint around one piece of writing that locks only the file being written.
#include "common/WriteScope.h"

#include "common/SqlNames.h"

namespace zym {

namespace {

QString nextSavepointName()
{
    // Only the window thread writes, but nested scopes need names of their own.
    static quint64 counter = 0;
    return QStringLiteral("zym_scope_%1").arg(++counter);
}

} // namespace

WriteScope::WriteScope(Database &database, const QString &lockTable) : m_database(database)
{
    // Outermost, the scope is a deferred transaction, so that a commit that fails (readers held
    // the file past the busy timeout) can still be rolled back whole. BEGIN fails inside a
    // transaction of the caller; the scope is a savepoint in it then.
    if (m_database.execute(QStringLiteral("BEGIN DEFERRED"))) {
        m_outermost = true;
    } else {
        m_name = nextSavepointName();
        if (Result<qint64> begun = m_database.execute(QStringLiteral("SAVEPOINT ") + m_name); !begun) {
            m_started = begun.error();
            return;
        }
    }
    m_open = true;
    if (lockTable.isEmpty())
        return;
    const Result<QString> table = quotedTableName(lockTable);
    if (!table) {
        m_started = table.error();
        return;
    }
    // A write that changes nothing still takes the file's write lock, through the busy handler.
    if (Result<qint64> locked = m_database.execute(QStringLiteral("DELETE FROM %1 WHERE 0").arg(table.value()));
        !locked)
        m_started = locked.error();
}

WriteScope::~WriteScope()
{
    if (!m_open)
        return;
    // After some failures SQLite has already rolled the whole transaction back and the savepoint
    // is gone; the errors of these statements then say only that.
    if (m_outermost) {
        (void)m_database.execute(QStringLiteral("ROLLBACK"));
        return;
    }
    (void)m_database.execute(QStringLiteral("ROLLBACK TO ") + m_name);
    (void)m_database.execute(QStringLiteral("RELEASE ") + m_name);
}

Status WriteScope::commit()
{
    if (!m_started)
        return m_started;
    if (!m_open)
        return makeError(QStringLiteral("The changes have already been saved"));
    const QString statement = m_outermost ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + m_name;
    if (Result<qint64> released = m_database.execute(statement); !released)
        return released.error();
    m_open = false;
    return {};
}

Result<qint64> executeWhole(Database &database, const QString &sql, const QVariantList &binds)
{
    WriteScope scope(database);
    if (!scope.started())
        return scope.started().error();
    Result<qint64> changed = database.execute(sql, binds);
    if (!changed)
        return changed;
    if (Status saved = scope.commit(); !saved)
        return saved.error();
    return changed;
}

} // namespace zym
