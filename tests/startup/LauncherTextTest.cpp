// Tests of the launcher's stored password.
#include "startup/LauncherText.h"

#include <gtest/gtest.h>

namespace zym {
namespace {

TEST(LauncherTextTest, StoredPasswordSwapsAndShiftsTheEnds)
{
    // "secret": s and t change places and move down by three codes.
    EXPECT_EQ(Decode_Pwd(QStringLiteral("wecrev")), QStringLiteral("secret"));
    EXPECT_EQ(Encode_Pwd(QStringLiteral("secret")), QStringLiteral("wecrev"));
    for (const QString &plain : {QStringLiteral("abc"), QStringLiteral("pass word!"), QStringLiteral("xyz123")})
        EXPECT_EQ(Decode_Pwd(Encode_Pwd(plain)), plain);
    for (const QString &shortValue : {QString(), QStringLiteral("a"), QStringLiteral("ab")}) {
        EXPECT_EQ(Decode_Pwd(shortValue), shortValue);
        EXPECT_EQ(Encode_Pwd(shortValue), shortValue);
    }
}

} // namespace
} // namespace zym
