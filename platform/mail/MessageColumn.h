// MessageColumn: the columns a fast item table can give, all read without the message body.
#pragma once

namespace zym::mail {

enum class MessageColumn : int {
    EntryId,            // text
    Subject,            // text
    SenderName,         // text
    SenderEmailAddress, // text
    To,                 // text: the To recipients' names, "; " between them
    ReceivedTime,       // date and time of delivery
    SentOn,             // date and time of the Date field; an invalid value when the message has none
    CreationTime,       // date and time the message came into the store
    UnRead,             // true while the message has not been read
};

} // namespace zym::mail
