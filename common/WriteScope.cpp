// WriteScope: a savepoint around one piece of writing that locks only the file being written.
#include "common/WriteScope.h"

#include "common/SqlNames.h"

namespace zym {

namespace {

// The scopes open now, on any connection. Only the window thread writes.
int g_openScopes = 0;

// A savepoint is named by how many scopes are open around it, so that the same few names (and
// the statements kept prepared for them) serve every scope. Scopes end in the reverse order of
// their beginning, and ROLLBACK TO and RELEASE act on the latest savepoint of a name, so a name
// that stands twice on one connection still reaches the scope's own savepoint.
QString savepointName(int depth) { return QStringLiteral("zym_scope_%1").arg(depth); }

} // namespace

WriteScope::WriteScope(Database &database, const QString &lockTable) : m_database(database)
{
    ++g_openScopes;
    // Outermost, the scope is a deferred transaction, so that a commit that fails (readers held
    // the file past the busy timeout) can still be rolled back whole. Inside a transaction of the
    // caller (or where BEGIN fails) the scope is a savepoint.
    if (!m_database.inTransaction() && m_database.execute(QStringLiteral("BEGIN DEFERRED"))) {
        m_outermost = true;
    } else {
        m_name = savepointName(g_openScopes);
        if (Result<qint64> begun = m_database.execute(QStringLiteral("SAVEPOINT ") + m_name); !begun) {
            m_started = begun.error();
            return;
        }
    }
    m_open = true;
    if (!lockTable.isEmpty())
        m_started = lockFileOf(lockTable);
}

Status WriteScope::lockFileOf(const QString &table)
{
    const Result<QString> quoted = quotedTableName(table);
    if (!quoted)
        return quoted.error();
    // A write that changes nothing still takes the file's write lock, through the busy handler.
    if (Result<qint64> locked = m_database.execute(QStringLiteral("DELETE FROM %1 WHERE 0").arg(quoted.value()));
        !locked)
        return locked.error();
    return {};
}

WriteScope::~WriteScope()
{
    --g_openScopes;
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
