// Tests of the MLSD and Unix LIST parsers on listings of several servers' kinds.
#include "platform/ftp/FtpListParser.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using zym::FtpEntry;
using zym::FtpListParser;

namespace {

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// One input line and the result it must give. When isEntry is false the other expectations are
// never compared, so such rows leave them blank. A modified of {} is an invalid QDateTime and
// stands for a line that names no time.
struct LineCase {
    const char *line;
    bool isEntry;
    const char *name;
    qint64 size;
    bool isFolder;
    bool isLink;
    bool readOnly;
    QDateTime modified;
};

void expectEntry(const LineCase &c, bool parsed, const FtpEntry &entry)
{
    SCOPED_TRACE(c.line);
    // A failed ASSERT leaves only this helper, so the caller's loop still goes through the
    // remaining lines; the trace above names the line that failed.
    ASSERT_EQ(parsed, c.isEntry);
    if (!c.isEntry)
        return;
    EXPECT_EQ(entry.name, QString::fromUtf8(c.name));
    EXPECT_EQ(entry.size, c.size);
    EXPECT_EQ(entry.isFolder, c.isFolder);
    EXPECT_EQ(entry.isLink, c.isLink);
    EXPECT_EQ(entry.readOnly, c.readOnly);
    EXPECT_EQ(entry.modified, c.modified);
}

} // namespace

TEST(FtpListParser, UnixListLines)
{
    // A line with a time of day carries no year, so the parser has to work it out from this date.
    // Against 10 March 2024, Dec 14 and Jun 30 fall in 2023, while Mar 11, one day ahead, stays in
    // 2024. A fixed date keeps these answers the same whenever the test runs.
    const QDate today(2024, 3, 10);
    const LineCase cases[] = {
        {"-rw-r--r--   1 root     root            6 Dec 14 05:31 a.txt", true, "a.txt", 6, false, false, false,
         utc(2023, 12, 14, 5, 31)},
        {"drwxr-xr-x   2 root     root         4096 Mar 09 23:59 sub", true, "sub", 4096, true, false, false,
         utc(2024, 3, 9, 23, 59)},
        {"-r--r--r--   1 owner    group          10 Jan 01  2020 read only.txt", true, "read only.txt", 10, false,
         false, true, utc(2020, 1, 1)},
        {"-rw-rw-r-- 1 owner 1234 Feb 3 2019 no group", true, "no group", 1234, false, false, false, utc(2019, 2, 3)},
        {"lrwxrwxrwx   1 u        g               4 Mar 01 10:00 link -> target", true, "link", 4, false, true, false,
         utc(2024, 3, 1, 10, 0)},
        {"-rw-r--r--+  1 u        g               7 Mar 11 08:00 acl.txt", true, "acl.txt", 7, false, false, false,
         utc(2024, 3, 11, 8, 0)},
        {"-rw-r--r--   1 u        g              12 Jun 30 12:00 last year", true, "last year", 12, false, false,
         false, utc(2023, 6, 30, 12, 0)},
        {"-rw-r--r--   1 u        g               3 Mar 10 09:00 Grüße.txt", true, "Grüße.txt", 3, false, false,
         false, utc(2024, 3, 10, 9, 0)},
        {"drwxr-xr-x   2 u        g            4096 Mar 10 09:00 .", false, "", 0, false, false, false, {}},
        {"drwxr-xr-x   2 u        g            4096 Mar 10 09:00 ..", false, "", 0, false, false, false, {}},
        {"total 12", false, "", 0, false, false, false, {}},
        {"", false, "", 0, false, false, false, {}},
    };
    for (const LineCase &c : cases) {
        FtpEntry entry;
        // entry is passed by reference, so its fields are read only inside expectEntry, after the
        // parser has filled it.
        expectEntry(c, FtpListParser::parseUnixLine(c.line, today, entry), entry);
    }
}

TEST(FtpListParser, MlsdLines)
{
    // The name starts after the blank that ends the facts, so later blanks and semicolons belong
    // to it. A fraction of a second is dropped, and unix.mode decides over perm: with perm=radfwMT
    // and mode 0444 the file counts as read-only. The spelling 0o444 is read like 0444.
    const LineCase cases[] = {
        {"modify=20261214053150;perm=radfwMT;size=6;type=file;unique=fe00ga72080; a.txt", true, "a.txt", 6, false,
         false, false, utc(2026, 12, 14, 5, 31, 50)},
        {"modify=20261214053150;perm=eldfmMTcp;size=4096;type=dir;unique=fe00ga7207f; sub", true, "sub", 4096, true,
         false, false, utc(2026, 12, 14, 5, 31, 50)},
        {"Type=file;Size=10;Modify=20200101000000.123;Perm=r; name with  two blanks; and semicolon", true,
         "name with  two blanks; and semicolon", 10, false, false, true, utc(2020, 1, 1)},
        {"type=file;size=1;modify=20200101000000;perm=radfwMT;unix.mode=0444; chmodded", true, "chmodded", 1, false,
         false, true, utc(2020, 1, 1)},
        {"type=file;size=1;unix.mode=0644; writable", true, "writable", 1, false, false, false, {}},
        {"type=file;size=2;unix.mode=0o444; python style", true, "python style", 2, false, false, true, {}},
        {"type=dir;sizd=4096;unix.mode=0o555; locked folder", true, "locked folder", 4096, true, false, true, {}},
        {"type=OS.unix=slink:/etc;size=4; link", true, "link", 4, false, true, false, {}},
        {"type=cdir;modify=20200101000000; .", false, "", 0, false, false, false, {}},
        {"type=pdir;modify=20200101000000; ..", false, "", 0, false, false, false, {}},
        {"garbage", false, "", 0, false, false, false, {}},
    };
    for (const LineCase &c : cases) {
        FtpEntry entry;
        expectEntry(c, FtpListParser::parseMlsdLine(c.line, entry), entry);
    }
}

TEST(FtpListParser, WholeListingsSkipNonEntriesAndLineEnds)
{
    // The total and the folder's own entry drop out of these four lines, which leaves two. The
    // names must come back without the carriage return, or "one" would not match.
    const QByteArray list = "total 8\r\n"
                            "drwxr-xr-x 2 u g 4096 Jan 02  2020 .\r\n"
                            "-rw-r--r-- 1 u g 5 Jan 02  2020 one\r\n"
                            "drwxr-xr-x 2 u g 4096 Jan 02  2020 two\r\n";
    const QList<FtpEntry> fromList = FtpListParser::parseUnixList(list, QDate(2024, 1, 1));
    ASSERT_EQ(fromList.size(), 2);
    EXPECT_EQ(fromList[0].name, QStringLiteral("one"));
    EXPECT_EQ(fromList[1].name, QStringLiteral("two"));
    EXPECT_TRUE(fromList[1].isFolder);

    // The first line is dropped for its type=cdir, although its name is a path and not a dot. The
    // last one ends in a bare line feed and has neither size nor time, yet still counts as an
    // entry.
    const QByteArray mlsd = "type=cdir; /x\r\ntype=file;size=5; one\r\ntype=dir; two\n";
    const QList<FtpEntry> fromMlsd = FtpListParser::parseMlsd(mlsd);
    ASSERT_EQ(fromMlsd.size(), 2);
    EXPECT_EQ(fromMlsd[0].name, QStringLiteral("one"));
    EXPECT_EQ(fromMlsd[0].size, 5);
    EXPECT_TRUE(fromMlsd[1].isFolder);
}
