// ItemTable: chosen columns of a folder's messages, row by row, read from the header blocks only.
#pragma once

#include "platform/mail/Message.h"
#include "platform/mail/MessageColumn.h"

#include <QList>
#include <QVariantList>

#include <optional>

namespace zym::mail {

// A row holds the column values in column order. Rows are read as they are asked for and not
// kept, so a table of a large folder costs the memory of one row.
class ItemTable {
public:
    ItemTable(QList<Message> messages, QList<MessageColumn> columns);

    const QList<MessageColumn> &columns() const { return m_columns; }
    qsizetype rowCount() const { return m_messages.size(); }
    void goToFirst() { m_next = 0; }
    // The next row; nothing after the last one.
    std::optional<QVariantList> getRow();

private:
    QList<Message> m_messages;
    QList<MessageColumn> m_columns;
    qsizetype m_next = 0;
};

} // namespace zym::mail
