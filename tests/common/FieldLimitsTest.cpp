// Tests of the limits a typed value must keep to: folder names, paths, dates, day counts and Long numbers.
#include "common/FieldLimits.h"

#include "tests/common/QStringPrinter.h"

#include <gtest/gtest.h>

namespace zym::test {
namespace {

// Holds the checks of typed values to their exact edges. The first test runs a table through one
// function, where an empty optional means accepted and a text is the complete refusal expected;
// the second does the same for 32-bit numbers with a single refusal wording. The last covers the
// line that joins field name, typed text and reason. The functions are called on plain values, so
// the tests share no state and need no order.
TEST(FieldLimits, EachLimitRefusesWhatTheFileSystemOrTheTypeCannotHold)
{
    // A fixed day keeps the largest day count the same on each run: from 0001-01-01 to 2026-12-16
    // is 739965 days, so 739965 is accepted and 739966 is refused.
    const QDate today(2026, 12, 16);
    const qint64 daysBack = today.toJulianDay() - QDate(1, 1, 1).toJulianDay();
    // Several texts sit on either side of an edge, such as 255 and 256 bytes for a folder name. In
    // the path of twenty 250-byte folders each name is within its limit, so only the total can
    // refuse it: 20 * 250 bytes plus 20 slashes make 5020. 2024-02-29 exists because 2024 is a
    // leap year, 2023-02-29 does not, and QDate has no year 0.
    const struct {
        FieldLimit limit;
        QString text;
        std::optional<QString> refusal;
    } cases[] = {
        {FieldLimit::FolderName, QString(255, QLatin1Char('a')), std::nullopt},
        {FieldLimit::FolderName, QString(256, QLatin1Char('a')), QStringLiteral("a folder name of at most 255 bytes (this one has 256)")},
        // Bytes as stored, not characters: 128 two-byte letters are 256 bytes.
        {FieldLimit::FolderName, QString(128, QChar(0x00E9)), QStringLiteral("a folder name of at most 255 bytes (this one has 256)")},
        {FieldLimit::FolderName, QString(300, QLatin1Char('x')), QStringLiteral("a folder name of at most 255 bytes (this one has 300)")},
        {FieldLimit::Path, QStringLiteral("/srv/office/") + QString(255, QLatin1Char('b')) + QStringLiteral("/"), std::nullopt},
        {FieldLimit::Path, QStringLiteral("/srv/") + QString(256, QLatin1Char('b')) + QStringLiteral("/docs"),
         QStringLiteral("a path whose folder names have at most 255 bytes each (\"bbbbbbbbbbbbbbbbbbbb...\" has 256)")},
        {FieldLimit::Path, QStringLiteral("/") + QStringList(20, QString(250, QLatin1Char('c'))).join(QLatin1Char('/')),
         QStringLiteral("a path of at most 4095 bytes (this one has 5020)")},
        {FieldLimit::Date, QStringLiteral("2024-02-29"), std::nullopt},
        {FieldLimit::Date, QStringLiteral("2024-02-29 23:59:59"), std::nullopt},
        {FieldLimit::Date, QStringLiteral("2024-02-29T08:30"), std::nullopt},
        {FieldLimit::Date, QStringLiteral("2023-02-29"), QStringLiteral("a date that exists, written yyyy-MM-dd (a time HH:mm:ss may follow after a blank)")},
        {FieldLimit::Date, QStringLiteral("2024-04-31 10:00:00"), QStringLiteral("a date that exists, written yyyy-MM-dd (a time HH:mm:ss may follow after a blank)")},
        {FieldLimit::Date, QStringLiteral("2024-13-01"), QStringLiteral("a date that exists, written yyyy-MM-dd (a time HH:mm:ss may follow after a blank)")},
        {FieldLimit::Date, QStringLiteral("2024-01-01 25:00:00"), QStringLiteral("a date that exists, written yyyy-MM-dd (a time HH:mm:ss may follow after a blank)")},
        {FieldLimit::Date, QStringLiteral("0000-01-01"), QStringLiteral("a date that exists, written yyyy-MM-dd (a time HH:mm:ss may follow after a blank)")},
        {FieldLimit::Date, QStringLiteral("next tuesday"), QStringLiteral("a date that exists, written yyyy-MM-dd (a time HH:mm:ss may follow after a blank)")},
        {FieldLimit::DayCount, QStringLiteral("0"), std::nullopt},
        {FieldLimit::DayCount, QStringLiteral("365"), std::nullopt},
        {FieldLimit::DayCount, QString::number(daysBack), std::nullopt},
        {FieldLimit::DayCount, QString::number(daysBack + 1), QStringLiteral("a whole number of days from 0 to %1").arg(daysBack)},
        {FieldLimit::DayCount, QStringLiteral("-1"), QStringLiteral("a whole number of days from 0 to %1").arg(daysBack)},
        {FieldLimit::DayCount, QStringLiteral("99999999999"), QStringLiteral("a whole number of days from 0 to %1").arg(daysBack)},
        {FieldLimit::DayCount, QStringLiteral("7.5"), QStringLiteral("a whole number of days from 0 to %1").arg(daysBack)},
        {FieldLimit::DayCount, QStringLiteral("a week"), QStringLiteral("a whole number of days from 0 to %1").arg(daysBack)},
        // Empty leaves the value unset, whatever the limit.
        {FieldLimit::FolderName, QString(), std::nullopt},
        {FieldLimit::Date, QStringLiteral("  "), std::nullopt},
        {FieldLimit::DayCount, QString(), std::nullopt},
        {FieldLimit::None, QString(5000, QLatin1Char('z')), std::nullopt},
    };
    for (const auto &c : cases) {
        // Cut to 40 characters because some texts run to thousands, which would bury the name of
        // the failing case.
        SCOPED_TRACE(c.text.left(40).toStdString());
        EXPECT_EQ(fieldLimitRefusal(c.limit, c.text, today), c.refusal);
    }
}

TEST(FieldLimits, ALongFieldTakesAWholeNumberOfThirtyTwoBits)
{
    // The same sentence answers a number out of range and a text that is no whole number:
    // 2147483648 is one past the top, "ten" is no number, and both get it.
    const QString allowed = QStringLiteral("a whole number from -2147483648 to 2147483647");
    // Both ends of the range belong to it, and blanks around the digits do not count against the
    // text.
    for (const char *fits : {"0", "-2147483648", "2147483647", " 42 "})
        EXPECT_EQ(longFieldRefusal(QString::fromLatin1(fits)), std::nullopt) << fits;
    for (const char *refused : {"2147483648", "-2147483649", "99999999999", "1.5", "ten"})
        EXPECT_EQ(longFieldRefusal(QString::fromLatin1(refused)), allowed) << refused;
}

TEST(FieldLimits, TheRefusalNamesTheFieldAndShortensALongText)
{
    EXPECT_EQ(fieldRefusalLine(QStringLiteral("Email Date"), QStringLiteral("2023-02-29"), QStringLiteral("a date")),
              QStringLiteral("Email Date: \"2023-02-29\" is not allowed: a date"));
    // Just the quoted text is cut, here from 300 characters to 60 with three dots after them; the
    // field name and the reason stay whole.
    EXPECT_EQ(fieldRefusalLine(QStringLiteral("Company Folder"), QString(300, QLatin1Char('x')), QStringLiteral("short")),
              QStringLiteral("Company Folder: \"") + QString(60, QLatin1Char('x')) + QStringLiteral("...\" is not allowed: short"));
}

} // namespace
} // namespace zym::test
