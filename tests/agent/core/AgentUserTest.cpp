// Tests of the agent's current user: the mailbox owner in log lines and audit fields, and the login-name lookup.
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentRecords.h"
#include "agent/core/AgentUser.h"

#include "common/Log.h"
#include "tests/agent/core/AgentFixture.h"

namespace zym::test {
namespace {

using AgentUser = AgentFixture;

TEST_F(AgentUser, TheMailboxOwnerSignsTheRun)
{
    // Five users are added so that number 5 exists; the numbers run from 1 in the order of adding.
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(office().addUser(QStringLiteral("user%1").arg(i), QStringLiteral("F"), QStringLiteral("L"), QString(), false).ok());
    zUser_Load(5);
    EXPECT_EQ(Get_UserIDNo(), 5);
    LogIt(QStringLiteral("Starting Filing.."));
    ASSERT_FALSE(logLines().isEmpty());
    EXPECT_TRUE(logLines().last().contains(QStringLiteral("| UserIDNo: 5 | Starting Filing..")));
    const qint64 id = rstRecord_Append(QStringLiteral("Company"), QStringLiteral("CompanyID"), true, QStringLiteral("CompanyName"),
                                       QStringLiteral("Acme"));
    // The appended row carries the loaded user as its creator, though the call passes no user.
    EXPECT_EQ(mainValue(QStringLiteral("SELECT CreatedByUserID FROM Company WHERE CompanyID = ?"), {id}).toInt(), 5);
    EXPECT_EQ(uiCallCount(), 0);
}

TEST_F(AgentUser, ANumberWithoutAUserEmptiesTheCurrentUser)
{
    ASSERT_TRUE(office().addUser(QStringLiteral("someone"), QStringLiteral("F"), QStringLiteral("L"), QString(), false).ok());
    // A real user is loaded first, so the 0 afterwards shows that a failed load clears the old
    // user and does not keep it.
    zUser_Load(1);
    EXPECT_EQ(gnUserIDNo, 1);
    zUser_Load(0);
    EXPECT_EQ(gnUserIDNo, 0);
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("User ID or Password not found for User ID No 0")});
}

TEST_F(AgentUser, LoginNameLookupBeforeAnyUserIsLoaded)
{
    // Nobody carries the login name: 0, and nothing is reported.
    EXPECT_EQ(Get_UserIDNo(), 0);
    LogIt(QStringLiteral("early"));
    EXPECT_TRUE(logLines().last().contains(QStringLiteral("| UserIDNo: 0 | early")));
    EXPECT_EQ(uiCallCount(), 0);

    // This one takes number 1, so a result of 2 proves a match on the login name and not simply
    // the first row.
    ASSERT_TRUE(office().addUser(QStringLiteral("other"), QStringLiteral("F"), QStringLiteral("L"), QString(), false).ok());
    ASSERT_TRUE(office().addUser(loginName(), QStringLiteral("F"), QStringLiteral("L"), QString(), false).ok());
    // The earlier 0 was not kept: the lookup runs again and now stores what it finds in
    // gnUserIDNo.
    EXPECT_EQ(Get_UserIDNo(), 2);
    EXPECT_EQ(gnUserIDNo, 2);
}

} // namespace
} // namespace zym::test
