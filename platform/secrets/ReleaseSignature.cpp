// ReleaseSignature: Ed25519 detached signatures over libsodium's crypto_sign.
#include "platform/secrets/ReleaseSignature.h"

#include "platform/secrets/SodiumInit.h"

#include <sodium.h>

#include <optional>

namespace zym::release_signature {

namespace {

// Base64 text of exactly size bytes; nullopt for anything else.
std::optional<QByteArray> decode(const QString &text, qsizetype size)
{
    // Blanks and a line end around the text are dropped; a character inside that is not base64
    // makes the decoding fail instead of being skipped.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // libsodium takes keys and signatures as bare pointers without a length, so a shorter array
    // would be read past its end. A public key has 32 bytes, which is 44 characters of base64.
    if (!decoded || decoded.decoded.size() != size)
        return std::nullopt;
    return decoded.decoded;
}

// Only a view: the array must outlive the call that uses the pointer.
const auto *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// Wipes a secret key copy before it is freed.
struct WipedKey {
    // Must not share its data with another QByteArray: data() would then detach, and the wipe
    // would hit a fresh copy while the key stayed in memory.
    QByteArray bytes;
    ~WipedKey()
    {
        if (!bytes.isEmpty())
            sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    }
};

} // namespace

Result<KeyPair> generateKeyPair()
{
    if (Status ready = sodiumReady(); !ready)
        return ready.error();
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    // Held in a WipedKey from the start, so the raw key is wiped on the error return as well as on
    // success.
    WipedKey secretKey{QByteArray(crypto_sign_SECRETKEYBYTES, '\0')};
    if (crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                            reinterpret_cast<unsigned char *>(secretKey.bytes.data())) != 0)
        return makeError(QStringLiteral("No signing key pair could be made"));
    return KeyPair{QString::fromLatin1(publicKey.toBase64()), QString::fromLatin1(secretKey.bytes.toBase64())};
}

Result<QString> sign(const QByteArray &message, const QString &secretKey)
{
    if (Status ready = sodiumReady(); !ready)
        return ready.error();
    std::optional<QByteArray> key = decode(secretKey, crypto_sign_SECRETKEYBYTES);
    if (!key)
        return makeError(QStringLiteral("The signing key is not a secret key (base64 of %1 bytes)").arg(crypto_sign_SECRETKEYBYTES));
    // Moved, not copied: key lives until after wiped is destroyed, so a copy would still share its
    // bytes at the wipe.
    const WipedKey wiped{std::move(*key)};
    QByteArray signature(crypto_sign_BYTES, '\0');
    // No length is asked for, since an Ed25519 signature always fills crypto_sign_BYTES.
    if (crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr, bytes(message),
                             static_cast<unsigned long long>(message.size()), bytes(wiped.bytes)) != 0)
        return makeError(QStringLiteral("The message could not be signed"));
    return QString::fromLatin1(signature.toBase64());
}

Status verify(const QByteArray &message, const QString &signature, const QString &publicKey)
{
    if (Status ready = sodiumReady(); !ready)
        return ready;
    // Key and signature are each checked for form first, so a damaged text gets its own error and
    // is not reported as a mismatch.
    const std::optional<QByteArray> key = decode(publicKey, crypto_sign_PUBLICKEYBYTES);
    if (!key)
        return makeError(QStringLiteral("The public key is not an Ed25519 public key (base64 of %1 bytes)")
                             .arg(crypto_sign_PUBLICKEYBYTES));
    const std::optional<QByteArray> signatureBytes = decode(signature, crypto_sign_BYTES);
    if (!signatureBytes)
        return makeError(QStringLiteral("The signature is not an Ed25519 signature (base64 of %1 bytes)").arg(crypto_sign_BYTES));
    // The signature covers the exact bytes of the message: even a changed line ending makes this
    // fail.
    if (crypto_sign_verify_detached(bytes(*signatureBytes), bytes(message), static_cast<unsigned long long>(message.size()),
                                    bytes(*key)) != 0)
        return makeError(QStringLiteral("The signature does not match: the signed text was changed, or it was signed "
                                        "with another key than the one set"));
    return {};
}

} // namespace zym::release_signature
