// Tests of the name and entry checks that keep paths from the settings inside their folders.
#include "common/PathChecks.h"

#include <gtest/gtest.h>

namespace zym {
namespace {

TEST(PathChecksTest, PlainFileNames)
{
    for (const char *good : {"App.exe", "VersionNo_FTP.txt", "no dot", ".hidden"})
        EXPECT_TRUE(isPlainFileName(QString::fromLatin1(good))) << good;
    for (const char *bad : {"", ".", "..", "../x", "sub/file", "/etc/passwd", "a\\b", "line\nbreak"})
        EXPECT_FALSE(isPlainFileName(QString::fromLatin1(bad))) << bad;
}

TEST(PathChecksTest, EntriesMustStayInsideTheirFolder)
{
    for (const char *inside : {"a.txt", "Forms/a.txt", "Forms/Sub/a.txt", "..a", "a..b/c"})
        EXPECT_TRUE(isInsideEntry(QString::fromUtf8(inside))) << inside;
    for (const char *outside : {"", "/etc/passwd", "../a.txt", "Forms/../../a", "Forms//a", "./a", "Forms/"})
        EXPECT_FALSE(isInsideEntry(QString::fromUtf8(outside))) << outside;
}

} // namespace
} // namespace zym
