// FtpListParser: turns MLSD and Unix-style LIST output into folder entries.
#include "platform/ftp/FtpListParser.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace zym {

namespace {

// Splits at line feeds and takes one trailing carriage return off each piece, so listings with
// either line end parse alike. The empty piece after a final line feed is dropped, as is a blank
// line.
QList<QByteArray> listingLines(const QByteArray &listing)
{
    QList<QByteArray> lines;
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

// "YYYYMMDDHHMMSS" with optional ".sss", always UTC in a machine listing.
QDateTime parseMlsdTime(const QByteArray &value)
{
    // Keeping 14 characters drops a fraction: "20240131120000.123" is read as "20240131120000". A
    // shorter value gives an invalid time.
    const QByteArray digits = value.left(14);
    if (digits.size() != 14)
        return {};
    QDateTime time = QDateTime::fromString(QString::fromLatin1(digits), QStringLiteral("yyyyMMddHHmmss"));
    if (!time.isValid())
        return {};
    // The parsed time starts out as local time. Setting the zone keeps the clock reading, so 12:00
    // becomes 12:00 UTC; converting to UTC would shift it.
    time.setTimeZone(QTimeZone::utc());
    return time;
}

// Gives 1 to 12 whatever the letter case, or 0 for an unknown name, which parseUnixLine takes as
// no date.
int monthFromName(const QString &name)
{
    static const char *const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString lower = name.toLower();
    for (int i = 0; i < 12; ++i) {
        if (lower == QLatin1String(names[i]))
            return i + 1;
    }
    return 0;
}

} // namespace

// The entry is reset once the line has facts and a name, and may be partly filled when a later
// test returns false, so callers use it only on true.
bool FtpListParser::parseMlsdLine(const QByteArray &line, FtpEntry &entry)
{
    // The facts never hold a blank; the name is everything after the first one.
    const qsizetype blank = line.indexOf(' ');
    if (blank <= 0 || blank + 1 >= line.size())
        return false;
    const QByteArray facts = line.left(blank);
    entry = FtpEntry();
    entry.name = QString::fromUtf8(line.mid(blank + 1));

    QByteArray type;
    QByteArray perm;
    bool havePerm = false;
    int unixMode = -1;
    // The piece after the closing ';' is empty, has no '=' and is skipped.
    for (const QByteArray &fact : facts.split(';')) {
        const qsizetype equals = fact.indexOf('=');
        if (equals <= 0)
            continue;
        // Only the first '=' separates, so "type=OS.unix=slink:/a" keeps "OS.unix=slink:/a" as its
        // value for the link test below.
        const QByteArray key = fact.left(equals).toLower();
        const QByteArray value = fact.mid(equals + 1);
        if (key == "type") {
            type = value.toLower();
        } else if (key == "size" || key == "sizd") {
            bool ok = false;
            const qint64 size = value.toLongLong(&ok);
            if (ok)
                entry.size = size;
        } else if (key == "modify") {
            entry.modified = parseMlsdTime(value);
        } else if (key == "perm") {
            perm = value.toLower();
            havePerm = true;
        } else if (key == "unix.mode") {
            // Octal, written "0644", "644" or, by some servers, "0o644".
            const QByteArray digits = value.startsWith("0o") || value.startsWith("0O") ? value.mid(2) : value;
            bool ok = false;
            const int mode = digits.toInt(&ok, 8);
            if (ok)
                unixMode = mode;
        }
    }
    // Tested after the loop because the facts may come in any order.
    if (type == "cdir" || type == "pdir")
        return false;
    if (entry.name == QLatin1String(".") || entry.name == QLatin1String(".."))
        return false;
    entry.isFolder = type == "dir";
    entry.isLink = type.startsWith("os.unix=slink") || type.startsWith("os.unix=symlink");
    // The mode outranks perm: 0644 has the owner's write bit 0200 set, 0444 does not. Without a
    // mode, a file needs 'w' (store) or 'a' (append) to count as writable. Folders use other perm
    // letters, so theirs are not judged.
    if (unixMode >= 0)
        entry.readOnly = (unixMode & 0200) == 0;
    else if (havePerm && !entry.isFolder)
        entry.readOnly = !perm.contains('w') && !perm.contains('a');
    return true;
}

bool FtpListParser::parseUnixLine(const QByteArray &line, QDate today, FtpEntry &entry)
{
    // type, permissions, links, owner, [group], size, month, day, time or year, name
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([-dlDL])([-rwxsStTl]{9})\S*\s+\d+\s+\S+\s+(?:\S+\s+)?(\d+)\s+([A-Za-z]{3})\s+(\d{1,2})\s+(\d{4}|\d{1,2}:\d{2}) (.+)$)"));
    // The group is optional: in "ftp 1234 Jan 5" the pattern first tries 1234 as the group, finds
    // no size after it and backtracks. Exactly one blank precedes the name, so further leading
    // blanks stay part of it.
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(line));
    if (!match.hasMatch())
        return false;

    entry = FtpEntry();
    const QChar type = match.captured(1).at(0).toLower();
    const QString permissions = match.captured(2);
    entry.isFolder = type == QLatin1Char('d');
    entry.isLink = type == QLatin1Char('l');
    // The type letter is captured apart, so index 1 is the owner's write flag.
    entry.readOnly = permissions.at(1) != QLatin1Char('w');
    entry.size = match.captured(3).toLongLong();

    QString name = match.captured(7);
    if (entry.isLink) {
        // A link reads "cur -> rel/1" and keeps "cur". Other entries may have an arrow in their
        // name.
        const qsizetype arrow = name.indexOf(QLatin1String(" -> "));
        if (arrow > 0)
            name.truncate(arrow);
    }
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    entry.name = name;

    const int month = monthFromName(match.captured(4));
    const int day = match.captured(5).toInt();
    const QString yearOrTime = match.captured(6);
    QTime time(0, 0);
    int year = 0;
    if (yearOrTime.contains(QLatin1Char(':'))) {
        // "9:05" is padded to "09:05", as HH wants two digits.
        time = QTime::fromString(yearOrTime.rightJustified(5, QLatin1Char('0')), QStringLiteral("HH:mm"));
        // Without a year the date lies within the last year; a date ahead of today
        // (allowing for time zones) belongs to the year before.
        year = today.year();
        // With today 2024-03-10, "Mar 11" stays in 2024 and "Dec 24" goes to 2023. "Feb 29" seen
        // in January 2025 is no valid date there and falls back to 2024.
        const QDate thisYear(year, month, day);
        if (!thisYear.isValid() || thisYear > today.addDays(1))
            --year;
    } else {
        year = yearOrTime.toInt();
    }
    const QDate date(year, month, day);
    // An impossible date or time leaves modified invalid, but the entry is still listed.
    if (month > 0 && date.isValid() && time.isValid())
        entry.modified = QDateTime(date, time, QTimeZone::utc());
    return true;
}

QList<FtpEntry> FtpListParser::parseMlsd(const QByteArray &listing)
{
    QList<FtpEntry> entries;
    for (const QByteArray &line : listingLines(listing)) {
        FtpEntry entry;
        if (parseMlsdLine(line, entry))
            entries.append(entry);
    }
    return entries;
}

QList<FtpEntry> FtpListParser::parseUnixList(const QByteArray &listing, QDate today)
{
    QList<FtpEntry> entries;
    for (const QByteArray &line : listingLines(listing)) {
        // A fresh entry for each line, so nothing from a rejected line reaches the next.
        FtpEntry entry;
        if (parseUnixLine(line, today, entry))
            entries.append(entry);
    }
    return entries;
}

} // namespace zym
