// Tests of the release signatures: a list signed by the maker's key, and every way a signature fails.
#include "platform/secrets/ReleaseSignature.h"

#include <gtest/gtest.h>

using namespace zym;

namespace {

// Signs a short list with one key pair and verifies it against changed messages, signatures and
// keys. A second pair plays the stranger, so that a wrong signature and a wrong key can both be
// well formed. The table holds the text expected in the error, which tells input of the wrong form
// from a proper signature that does not match.
TEST(ReleaseSignature, TheMakersSignatureMatchesOnlyTheBytesItSignedUnderItsOwnKey)
{
    const Result<release_signature::KeyPair> maker = release_signature::generateKeyPair();
    const Result<release_signature::KeyPair> stranger = release_signature::generateKeyPair();
    // Both results are checked here because the rest of the test takes their values.
    ASSERT_TRUE(maker.ok() && stranger.ok());
    const QByteArray list("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef  ZymAgent\n");
    const Result<QString> signature = release_signature::sign(list, maker.value().secretKey);
    ASSERT_TRUE(signature.ok()) << signature.errorText().toStdString();
    const QString bySomeoneElse = release_signature::sign(list, stranger.value().secretKey).value();
    QByteArray changed = list;
    // Turns the fourth character from '3' into 'X' and keeps the length, so content alone makes
    // the difference.
    changed[3] = 'X';

    // Blanks and a line end around the signature are accepted, but an added line end in the
    // message is not: the message counts byte for byte. A secret key in the public key's place is
    // refused for its form, before any question of a match.
    const struct {
        const char *name;
        QByteArray message;
        QString signature;
        QString publicKey;
        const char *error; // nullptr: it matches
    } cases[] = {
        {"signed list", list, signature.value(), maker.value().publicKey, nullptr},
        {"signature with blanks around it", list, QLatin1Char(' ') + signature.value() + QLatin1Char('\n'),
         maker.value().publicKey, nullptr},
        {"changed list", changed, signature.value(), maker.value().publicKey, "does not match"},
        {"one more line", list + "\n", signature.value(), maker.value().publicKey, "does not match"},
        {"signed by a stranger", list, bySomeoneElse, maker.value().publicKey, "does not match"},
        {"the stranger's key set", list, signature.value(), stranger.value().publicKey, "does not match"},
        {"no signature", list, QString(), maker.value().publicKey, "not an Ed25519 signature"},
        {"text that is no signature", list, QStringLiteral("trust me"), maker.value().publicKey,
         "not an Ed25519 signature"},
        {"no public key", list, signature.value(), QString(), "not an Ed25519 public key"},
        {"secret key set as public key", list, signature.value(), maker.value().secretKey, "not an Ed25519 public key"},
    };
    for (const auto &c : cases) {
        const Status verified = release_signature::verify(c.message, c.signature, c.publicKey);
        if (!c.error) {
            EXPECT_TRUE(verified.ok()) << c.name << ": " << verified.errorText().toStdString();
        } else {
            // A row that verifies by mistake stops the test here, before its error text is read.
            ASSERT_FALSE(verified.ok()) << c.name;
            EXPECT_TRUE(verified.errorText().contains(QLatin1String(c.error))) << c.name << ": "
                                                                               << verified.errorText().toStdString();
        }
    }
    EXPECT_FALSE(release_signature::sign(list, maker.value().publicKey).ok()) << "a public key cannot sign";
}

} // namespace
