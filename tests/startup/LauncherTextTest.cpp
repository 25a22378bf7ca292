// Tests of the launcher's text helpers: dots, slashes, list entries and the stored password.
#include "startup/LauncherText.h"

#include <gtest/gtest.h>

namespace zym {
namespace {

TEST(LauncherTextTest, DotsAndSlashes)
{
    EXPECT_EQ(strGet_AfterDot(QStringLiteral("Sales.old.mdb")), QStringLiteral("old.mdb"));
    EXPECT_EQ(strGet_AfterDot(QStringLiteral("Sales")), QString());
    EXPECT_EQ(strGet_BeforeSlash(QStringLiteral("Forms/Sub/a.txt")), QStringLiteral("Forms"));
    EXPECT_EQ(strGet_BeforeSlash(QStringLiteral("a.txt")), QString());
    EXPECT_EQ(withSlash(QStringLiteral("/a")), QStringLiteral("/a/"));
    EXPECT_EQ(withSlash(QStringLiteral("/a/")), QStringLiteral("/a/"));
    EXPECT_EQ(withSlash(QString()), QString());
}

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

TEST(LauncherTextTest, EntriesMustStayInsideTheirFolder)
{
    for (const char *inside : {"a.txt", "Forms/a.txt", "Forms/Sub/a.txt", "..a", "a..b/c"})
        EXPECT_TRUE(isInsideEntry(QString::fromUtf8(inside))) << inside;
    for (const char *outside : {"", "/etc/passwd", "../a.txt", "Forms/../../a", "Forms//a", "./a", "Forms/"})
        EXPECT_FALSE(isInsideEntry(QString::fromUtf8(outside))) << outside;
}

} // namespace
} // namespace zym
