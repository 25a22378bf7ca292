// The fast table of a folder's messages.
#include "platform/mail/ItemTable.h"

#include <utility>

namespace zym::mail {

ItemTable::ItemTable(QList<Message> messages, QList<MessageColumn> columns)
    : m_messages(std::move(messages)), m_columns(std::move(columns))
{
}

std::optional<QVariantList> ItemTable::getRow()
{
    if (m_next >= m_messages.size())
        return std::nullopt;
    return m_messages.at(m_next++).tableRow(m_columns);
}

} // namespace zym::mail
