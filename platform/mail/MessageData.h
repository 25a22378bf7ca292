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

// What has been read of a message: a message listed and not read yet has none of it, so that a
// folder's list of thousands of messages holds no more than their places.
struct MessageContent {
    std::optional<ParsedHeaders> headers;  // the header block, once read
    // The body and what went wrong reading the whole message, once it has been parsed. The
    // attachments are not kept: a folder's list holds every message it lists, and decoded
    // attachments of thousands of messages would stay in memory with it.
    std::optional<QString> body;
    std::optional<QString> contentProblem;
    std::optional<Error> readError;        // why the file could not be read at all
};

struct MessageData {
    std::shared_ptr<StoreData> store;
    MessageLocation location;
    std::optional<QString> pendingFlagRequest;
    std::unique_ptr<MessageContent> read; // none until something of the message is read

    MessageContent &content()
    {
        if (!read)
            read = std::make_unique<MessageContent>();
        return *read;
    }
};

} // namespace zym::mail
