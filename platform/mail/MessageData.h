// MessageData: what the handles of one message share: its store, its place and what has been read of it.
#pragma once

#include "platform/base/Result.h"
#include "platform/mail/MailBackend.h"
#include "platform/mail/MimeParser.h"
#include "platform/mail/StoreData.h"

#include <QString>

#include <memory>
#include <optional>

namespace zym::mail {

struct MessageData {
    std::shared_ptr<StoreData> store;
    MessageLocation location;
    std::optional<ParsedHeaders> headers;  // the header block, once read
    // The body and what went wrong reading the whole message, once it has been parsed. The
    // attachments are not kept: a folder's list holds every message it lists, and decoded
    // attachments of thousands of messages would stay in memory with it.
    std::optional<QString> body;
    std::optional<QString> contentProblem;
    std::optional<Error> readError;        // why the file could not be read at all
    std::optional<QString> pendingFlagRequest;
};

} // namespace zym::mail
