// Tests of PasswordHash: log-on passwords stored as hashes, checked without ever being kept.
#include "platform/secrets/PasswordHash.h"

#include <gtest/gtest.h>

using namespace zym;

namespace {

// Hashes passwords and checks candidates against the stored text. The hash text carries what
// verification needs, so the tests pass nothing but a password and that text to verifyPassword.
// They cover near misses, the salt, the empty password and stored text that is damaged or was
// never a hash.
TEST(PasswordHashTest, TheRightPasswordIsAcceptedAndOthersRefused)
{
    const QString password = QStringLiteral("Letmein-2024 ✓");
    Result<QString> hashed = PasswordHash::hashPassword(password);
    ASSERT_TRUE(hashed.ok()) << hashed.errorText().toStdString();
    EXPECT_TRUE(PasswordHash::verifyPassword(password, hashed.value()));

    // Each wrong value is close to the right one: another case in the first letter, the end
    // missing, a blank added, nothing at all.
    for (const QString &wrong : {QStringLiteral("letmein-2024 ✓"), QStringLiteral("Letmein-2024"), QStringLiteral("Letmein-2024 ✓ "),
                                 QStringLiteral("")}) {
        EXPECT_FALSE(PasswordHash::verifyPassword(wrong, hashed.value())) << wrong.toStdString();
    }
}

TEST(PasswordHashTest, TheHashHoldsNoTraceOfThePasswordAndIsSaltedEachTime)
{
    const QString password = QStringLiteral("hunter2hunter2");
    Result<QString> first = PasswordHash::hashPassword(password);
    Result<QString> second = PasswordHash::hashPassword(password);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_FALSE(first.value().contains(password));
    // The password is one word twice, so this also catches half of it showing through.
    EXPECT_FALSE(first.value().contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(first.value().contains(QString::fromLatin1(password.toUtf8().toBase64())));
    EXPECT_TRUE(first.value().startsWith(QStringLiteral("$argon2id$"))) << first.value().toStdString();
    // The same password gives two different texts, so stored hashes cannot be compared with each
    // other; verifyPassword has to do it.
    EXPECT_NE(first.value(), second.value());
    EXPECT_TRUE(PasswordHash::verifyPassword(password, second.value()));
}

TEST(PasswordHashTest, AnEmptyPasswordStillGetsARealHash)
{
    Result<QString> hashed = PasswordHash::hashPassword(QString());
    ASSERT_TRUE(hashed.ok());
    EXPECT_TRUE(PasswordHash::verifyPassword(QString(), hashed.value()));
    EXPECT_FALSE(PasswordHash::verifyPassword(QStringLiteral(" "), hashed.value()));
}

TEST(PasswordHashTest, StoredTextThatIsNoHashNeverVerifies)
{
    Result<QString> hashed = PasswordHash::hashPassword(QStringLiteral("pw"));
    ASSERT_TRUE(hashed.ok());
    QString changed = hashed.value();
    // Swaps A for B and anything else for A, so the character really changes. The last one is left
    // alone because the end of unpadded base64 can carry bits that do not count.
    changed[changed.size() - 2] = changed.at(changed.size() - 2) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    // An old clear-text value equal to the password is not accepted as its hash.
    for (const QString &stored : {QStringLiteral("pw"), QString(), changed, hashed.value().left(20), hashed.value() + QString(200, QLatin1Char('x'))}) {
        EXPECT_FALSE(PasswordHash::verifyPassword(QStringLiteral("pw"), stored)) << stored.toStdString();
    }
}

} // namespace
