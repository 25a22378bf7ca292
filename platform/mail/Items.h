// Items: the messages of a folder as listed, by position from 1, in a loop, or as a fast table.
#pragma once

#include "platform/base/Result.h"
#include "platform/mail/Folder.h"
#include "platform/mail/ItemTable.h"
#include "platform/mail/Message.h"
#include "platform/mail/MessageColumn.h"

#include <QList>

namespace zym::mail {

// The list is taken when Folder::items() is called and does not change after, so messages
// can be moved out of the folder while a loop walks it. Positions run from 1 (the oldest
// delivery) to count() (the newest).
class Items {
public:
    Items() = default;
    Items(Folder folder, QList<Message> messages);

    const Folder &folder() const { return m_folder; }
    qsizetype count() const { return m_messages.size(); }
    // OutOfRange outside 1..count().
    Result<Message> item(qsizetype position) const;

    QList<Message>::const_iterator begin() const { return m_messages.cbegin(); }
    QList<Message>::const_iterator end() const { return m_messages.cend(); }

    // A table of the chosen columns, one row per item in the same order; it reads only the
    // messages' header blocks, and only when a column needs them.
    ItemTable table(const QList<MessageColumn> &columns) const;

private:
    Folder m_folder;
    QList<Message> m_messages;
};

} // namespace zym::mail
