// The listed messages of a folder.
#include "platform/mail/Items.h"

#include "platform/mail/MailError.h"

#include <utility>

namespace zym::mail {

// Holds a folder together with a fixed list of its messages and hands them out singly or as a
// table. Both ways read the same stored list, so table rows follow the item positions.
Items::Items(Folder folder, QList<Message> messages) : m_folder(std::move(folder)), m_messages(std::move(messages)) {}

Result<Message> Items::item(qsizetype position) const
{
    // Checked before the shift to the list's 0-based index; an empty list refuses every position.
    if (position < 1 || position > m_messages.size())
        return makeMailError(MailError::OutOfRange, QStringLiteral("The folder \"%1\" has no item %2 (it holds %3)")
                                                        .arg(m_folder.name())
                                                        .arg(position)
                                                        .arg(m_messages.size()));
    return m_messages.at(position - 1);
}

ItemTable Items::table(const QList<MessageColumn> &columns) const
{
    return ItemTable(m_messages, columns);
}

} // namespace zym::mail
