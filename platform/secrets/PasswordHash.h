// PasswordHash: log-on passwords that are only checked, stored as a libsodium password hash.
#pragma once

#include "platform/base/Result.h"

#include <QString>

namespace zym {

// The stored form is libsodium's self-describing Argon2id string ("$argon2id$v=19$m=...$salt$hash"),
// with a random salt and the interactive cost limits, so a check takes a fraction of a second.
class PasswordHash {
public:
    static Result<QString> hashPassword(const QString &plain);
    // True only when stored is a hash made by hashPassword() from plain; false for anything else,
    // an old clear-text value included.
    static bool verifyPassword(const QString &plain, const QString &stored);
};

} // namespace zym
