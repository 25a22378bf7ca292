// MailError: the mail-store failures callers branch on, carried in zym::Error::code.
#pragma once

#include "platform/base/Result.h"

#include <QString>

#include <utility>

namespace zym::mail {

// Every error of the mail-store layer carries one of these in Error::code, so a caller can
// tell a missing folder from a refused move without reading the text.
enum class MailError : int {
    None = 0,        // not a mail-store error (code 0 of zym::Error)
    LogonFailed,     // the profile, the store path or the server refused the log-on
    NotLoggedOn,     // the session has no stores (never logged on, or logged off)
    UnknownStore,    // no store of that name in the session
    UnknownFolder,   // no folder of that name, or the folder has gone from the disk
    FolderExists,    // a folder of that name (in any letter case) is already there
    InvalidName,     // a folder or property name that cannot be stored
    UnknownMessage,  // no message with that entry id, or the message has gone
    OutOfRange,      // an item position outside 1..count
    MoveFailed,      // the message was not moved
    CopyFailed,      // the message was not copied
    SaveFailed,      // a file (message, attachment, changed message) could not be written
    Damaged,         // the message could be read only in part; what was read is kept
    StoreFailed,     // the store's folders could not be read (permissions, I/O)
    AmbiguousMessage, // more than one message of the store may be the one the id names: none is used
    Unfinished,      // a change was begun and not finished (a new text beside the old one); the next
                     // change of the same message finishes it
};

inline Error makeMailError(MailError kind, QString text)
{
    return Error{std::move(text), static_cast<int>(kind)};
}

// The kind an error of this layer carries; None for errors from elsewhere.
inline MailError mailError(const Error &error)
{
    return static_cast<MailError>(error.code);
}

} // namespace zym::mail
