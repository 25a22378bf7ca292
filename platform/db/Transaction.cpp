// Transaction: a guard that holds a database transaction open and rolls it back unless committed.
#include "platform/db/Transaction.h"

#include "platform/db/Database.h"

namespace zym {

Transaction::Transaction(Database &database) : m_database(&database)
{
    Result<quint64> begun = database.beginTransaction();
    if (begun)
        m_id = begun.value();
    else
        m_started = begun.error();
}

Transaction::~Transaction()
{
    if (isActive())
        (void)m_database->rollbackTransaction(m_id);
}

bool Transaction::isActive() const
{
    return m_database->isTransactionActive(m_id);
}

Status Transaction::commit()
{
    if (!m_started)
        return m_started;
    return m_database->commitTransaction(m_id);
}

Status Transaction::rollback()
{
    if (!m_started)
        return m_started;
    return m_database->rollbackTransaction(m_id);
}

} // namespace zym
