// MessageTableScan: the id column of a folder's item table, compared row by row.
#include "common/mail/MessageTableScan.h"

#include "platform/mail/ItemTable.h"
#include "platform/mail/Items.h"

#include <optional>

namespace zym {

Result<mail::Message> findMessageInTable(const mail::Session &session, const mail::Folder &folder,
                                         const QString &uniqueId)
{
    if (folder.isNull())
        return makeError(QStringLiteral("No mail folder is open for the message search"));
    // A folder that cannot hold the message is not listed to look for it.
    if (!folder.mayList(uniqueId))
        return mail::Message();
    Result<mail::Items> items = folder.items();
    if (!items)
        return items.error();
    mail::ItemTable table = items.value().table({mail::MessageColumn::EntryId});
    table.goToFirst();
    while (std::optional<QVariantList> row = table.getRow()) {
        const QString key = row->at(0).toString();
        if (key == uniqueId)
            return session.messageFromId(key);
    }
    return mail::Message();
}

} // namespace zym
