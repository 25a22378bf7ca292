// MessageTableScan: finding a message of a folder by its unique id through the folder's fast item table.
#pragma once

#include "platform/base/Result.h"
#include "platform/mail/Folder.h"
#include "platform/mail/Message.h"
#include "platform/mail/Session.h"

#include <QString>

namespace zym {

// Reads only the ids of the folder's items (no message is parsed), without a row limit; the
// message with exactly that id (letter case included) is then opened through the session. A null
// message when no item has the id; an error when the folder or the session cannot be read.
Result<mail::Message> findMessageInTable(const mail::Session &session, const mail::Folder &folder,
                                         const QString &uniqueId);

} // namespace zym
