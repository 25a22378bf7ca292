// Tests of Nz, the lenient and strict number readers, rounding to whole numbers and zRound.
#include "common/ValueHelpers.h"

#include "tests/common/CommonFixture.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace zym::test {
namespace {

// Pins down how loosely typed values become numbers and text: which inputs count as missing, how
// much of a text is read as a number, and which way halves go. Most tests run a table of inputs
// through one helper, naming the failing case in the message. The tests of zRound also look at the
// fixture's scripted user interface, because a refused argument is reported there as well as
// answered with 0.
class CommonValueHelpers : public CommonFixture {};

TEST_F(CommonValueHelpers, NzReplacesNullOnly)
{
    EXPECT_EQ(Nz(nullValue(), 0).toInt(), 0);
    EXPECT_EQ(Nz(nullValue(), QStringLiteral("x")).toString(), QStringLiteral("x"));
    // An empty text is a value: it is not replaced, and keeps its type.
    const QVariant emptyText = Nz(QString(QLatin1String("")), 0);
    // The type is checked too, because a replacement by the default 0 would have come back as an
    // int.
    EXPECT_EQ(emptyText.typeId(), QMetaType::QString);
    EXPECT_EQ(emptyText.toString(), QString());
    EXPECT_EQ(Nz(0, 5).toInt(), 0);
    // Empty (a failed read) stays Empty, so a default cannot hide the failure.
    EXPECT_TRUE(isEmptyValue(Nz(QVariant(), 5)));
    // A NULL field as the SQL driver hands it back counts as Null.
    EXPECT_EQ(Nz(QVariant(QMetaType::fromType<QString>()), 3).toInt(), 3);
}

TEST_F(CommonValueHelpers, LeadingNumberTable)
{
    struct Case {
        const char *text;
        double expected;
    };
    // Blanks and tabs in front are skipped, then the longest start that forms a number counts, and
    // 0 stands for none. "1e" has no exponent digits, so it gives 1; "1.2.3" stops at the second
    // point and gives 1.2.
    const Case cases[] = {
        {"15", 15},    {"  15", 15},  {"15x", 15},   {"15:27", 15}, {"x15", 0},      {"", 0},
        {"-1", -1},    {"+2", 2},     {"2.5", 2.5},  {".5", 0.5},   {"1e3", 1000},   {"1e", 1},
        {"True", 0},   {"0", 0},      {"3 days", 3}, {"-", 0},      {"\t7", 7},      {"1.2.3", 1.2},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(leadingNumber(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST_F(CommonValueHelpers, StrictNumberAcceptsWholeNumbersOnly)
{
    EXPECT_EQ(strictNumber(QStringLiteral("27")), 27.0);
    EXPECT_EQ(strictNumber(QStringLiteral(" -4 ")), -4.0);
    // "Whole" is about the text, not the value: a fraction passes, but nothing except blanks may
    // stand around the number.
    EXPECT_EQ(strictNumber(QStringLiteral("1.5")), 1.5);
    for (const char *bad : {"", " ", "4x", "x4", "4 5", "True", "-", "."})
        EXPECT_FALSE(strictNumber(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST_F(CommonValueHelpers, ToLongRoundsHalvesToEvenAndRefusesOverflow)
{
    struct Case {
        double value;
        std::optional<qint32> expected;
    };
    // A half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 2147483647 is the largest
    // qint32; one more, or one below the smallest, gives no value instead of wrapping, as does
    // NaN.
    const Case cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.4, 2}, {2.6, 3}, {0.5, 0}, {1.5, 2},
        {2147483647.0, 2147483647}, {2147483648.0, std::nullopt}, {-2147483649.0, std::nullopt},
        {std::nan(""), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toLong(c.value), c.expected) << c.value;
}

TEST_F(CommonValueHelpers, ZRoundTable)
{
    struct Case {
        double value;
        int places;
        double expected;
    };
    // Unlike toLong, halves go upwards, also below zero: 2.5 gives 3 but -2.5 gives -2. The double
    // nearest 1.005 lies slightly below it, so simply scaling by 100 and rounding would give 1.00,
    // not 1.01.
    const Case cases[] = {
        {2.345, 2, 2.35}, {2.344, 2, 2.34}, {-2.345, 2, -2.34}, {2.5, 0, 3.0}, {-2.5, 0, -2.0},
        {1.005, 2, 1.01}, {0.0, 3, 0.0},   {123.456789, 9, 123.456789}, {7.0, 0, 7.0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(zRound(c.value, c.places), c.expected) << c.value << " to " << c.places;
    EXPECT_TRUE(m_ui.callsOf(UiCallKind::Error).empty());
}

TEST_F(CommonValueHelpers, ZRoundReportsPlacesItCannotUse)
{
    // Nine places still work in the table above; ten or a negative count give 0, with one error
    // shown and counted for each call.
    EXPECT_EQ(zRound(2.5, 10), 0.0);
    EXPECT_EQ(zRound(2.5, -1), 0.0);
    EXPECT_EQ(m_ui.callsOf(UiCallKind::Error).size(), 2u);
    EXPECT_EQ(m_messages.errorCount(), 2);
}

TEST_F(CommonValueHelpers, ValueTextOfEachKind)
{
    // Null and Empty differ for Nz, yet both become empty text here.
    EXPECT_EQ(valueText(nullValue()), QString());
    EXPECT_EQ(valueText(QVariant()), QString());
    EXPECT_EQ(valueText(true), QStringLiteral("True"));
    EXPECT_EQ(valueText(false), QStringLiteral("False"));
    EXPECT_EQ(valueText(-1), QStringLiteral("-1"));
    EXPECT_EQ(valueText(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(valueText(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))), QStringLiteral("2024-01-02 03:04:05"));
    EXPECT_EQ(valueText(QStringLiteral(" a b ")), QStringLiteral(" a b "));
}

} // namespace
} // namespace zym::test
