// ReleaseSignature: Ed25519 signatures by which a release's files are known to come from their maker.
#pragma once

#include "platform/base/Result.h"

#include <QByteArray>
#include <QString>

namespace zym {

// The maker signs a release's checksum list with a secret key that never leaves the maker; the
// installer checks the signature with the matching public key, which is one of its settings. Keys
// and signatures travel as base64 text on one line: the public key 32 bytes, the secret key 64
// bytes (libsodium's form: the seed followed by the public key), a signature 64 bytes.
namespace release_signature {

struct KeyPair {
    QString publicKey;  // base64
    QString secretKey;  // base64; kept by the maker only
};

Result<KeyPair> generateKeyPair();

// The detached signature of message, as base64 text.
Result<QString> sign(const QByteArray &message, const QString &secretKey);

// Success when signature is the detached signature of message under publicKey. Each way of
// failing (a key or a signature that is not one, a signature by another key, a changed message)
// is an error that says which.
Status verify(const QByteArray &message, const QString &signature, const QString &publicKey);

} // namespace release_signature

} // namespace zym
