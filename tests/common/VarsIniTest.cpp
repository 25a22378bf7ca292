// Tests of the filing request's value forms and of the marker that keeps an unread request in place.
#include "common/VarsIni.h"

#include "tests/common/QStringPrinter.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zym::test {
namespace {

// Covers the two agreements behind a filing request: dates must survive being written as text and
// read back, and a marker file in the request folder lets one request at a time wait there. A
// claim makes the marker, a further claim fails while it exists, and an acknowledgement frees the
// place for the next.
TEST(VarsIniTest, DatesAreWrittenInOneFormAndReadBack)
{
    struct Case {
        QDateTime value;
        QString text;
    };
    // A time of exactly midnight is left out of the text, and a text with the date alone reads
    // back as midnight, so the round trip still gives the same value.
    const Case cases[] = {
        {QDateTime(QDate(2026, 3, 4), QTime(9, 8, 7)), QStringLiteral("2026-03-04 09:08:07")},
        {QDateTime(QDate(2026, 12, 31), QTime(0, 0)), QStringLiteral("2026-12-31")},
        {QDateTime(QDate(1999, 1, 2), QTime(23, 59, 59)), QStringLiteral("1999-01-02 23:59:59")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(vars::dateTimeText(c.value), c.text);
        const std::optional<QDateTime> back = vars::parseDateTime(c.text);
        ASSERT_TRUE(back.has_value()) << c.text.toStdString();
        EXPECT_EQ(*back, c.value);
    }
    EXPECT_FALSE(vars::parseDateTime(QStringLiteral("03/04/2026")).has_value());
    EXPECT_FALSE(vars::parseDateTime(QString()).has_value());
}

TEST(VarsIniTest, TheMarkerIsClaimedOnceAndFreedByTheAgentsAcknowledgement)
{
    TempFolder tmp;
    const QString folder = tmp.path() + QLatin1Char('/');
    vars::ClaimRules rules;
    // A short wait keeps the claim that must fail below from holding up the test.
    rules.wait = std::chrono::milliseconds(50);
    ASSERT_TRUE(vars::claimRequestSlot(folder, 1, rules));
    EXPECT_TRUE(QFile::exists(vars::pendingMarkerPath(folder)));
    // Request 1 has not been acknowledged yet, so request 2 must not take its place.
    EXPECT_FALSE(vars::claimRequestSlot(folder, 2, rules));
    EXPECT_TRUE(vars::acknowledgeRequest(folder));
    EXPECT_TRUE(vars::acknowledgeRequest(folder)) << "acknowledging twice is harmless";
    EXPECT_TRUE(vars::claimRequestSlot(folder, 2, rules));
    EXPECT_FALSE(vars::claimRequestSlot(tmp.path() + QStringLiteral("/missing/"), 3, rules));
}

TEST(VarsIniTest, AFolderWhereNoFileCanBeMadeEndsTheClaimWithItsReason)
{
    // Not even the superuser can make a file in /proc, so the case holds for every test user.
    const Status claimed = vars::claimRequestSlot(QStringLiteral("/proc/self/"), 1);
    // Failing is not enough: the text must tell a marker that cannot be made from one that is
    // still taken.
    EXPECT_FALSE(claimed);
    EXPECT_TRUE(claimed.errorText().contains(QStringLiteral("cannot be made"))) << claimed.errorText().toStdString();
}

} // namespace
} // namespace zym::test
