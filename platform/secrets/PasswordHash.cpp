// PasswordHash: log-on passwords that are only checked, stored as a libsodium password hash.
#include "platform/secrets/PasswordHash.h"

#include "platform/secrets/SodiumInit.h"

#include <QByteArray>

#include <sodium.h>

namespace zym {

namespace {

// Makes a storable hash text from a password and later checks an entered password against such a
// text. Both paths get libsodium ready first, encode the password as UTF-8 so that equal text
// gives equal bytes, and wipe that encoded copy before they return. The salt and costs travel
// inside the stored text, so a check needs nothing else.
void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
}

} // namespace

Result<QString> PasswordHash::hashPassword(const QString &plain)
{
    if (Status ready = sodiumReady(); !ready)
        return ready.error();
    QByteArray password = plain.toUtf8();
    char hashed[crypto_pwhash_STRBYTES] = {};
    const int failed = crypto_pwhash_str(hashed, password.constData(), static_cast<unsigned long long>(password.size()),
                                         crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    // Wiped before the result is looked at, so the failure return leaves no encoded copy either.
    wipe(password);
    if (failed != 0)
        return makeError(QStringLiteral("The password could not be hashed (not enough memory)"));
    return QString::fromLatin1(hashed);
}

bool PasswordHash::verifyPassword(const QString &plain, const QString &stored)
{
    if (!sodiumReady())
        return false;
    // The limit counts the closing zero byte: with 128, the longest text let through has 127
    // bytes.
    const QByteArray hashed = stored.toUtf8();
    // libsodium reads the stored text as a C string of bounded length.
    if (hashed.isEmpty() || hashed.size() >= static_cast<qsizetype>(crypto_pwhash_STRBYTES) || hashed.contains('\0'))
        return false;
    QByteArray password = plain.toUtf8();
    const bool matches = crypto_pwhash_str_verify(hashed.constData(), password.constData(),
                                                  static_cast<unsigned long long>(password.size()))
        == 0;
    wipe(password);
    return matches;
}

} // namespace zym
