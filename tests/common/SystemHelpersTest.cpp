// Tests of zWait, the version texts and the login name.
#include "common/SystemHelpers.h"

#include "platform/process/LoginName.h"
#include "platform/version/VersionReader.h"
#include "tests/common/CommonFixture.h"

#include <QElapsedTimer>

namespace zym::test {
namespace {

// Checks the wait, version and login helpers against the platform functions they should agree
// with, or against a small file written for the test.
class CommonSystemHelpers : public CommonFixture {};

TEST_F(CommonSystemHelpers, WaitLastsAtLeastTheTimeAsked)
{
    QElapsedTimer timer;
    timer.start();
    // 0.2 seconds is 200 ms on the timer; only a lower bound is checked, since a busy machine may
    // wake later.
    zWait(0.2);
    EXPECT_GE(timer.elapsed(), 200);
    timer.restart();
    zWait(0);
    zWait(-5);
}

TEST_F(CommonSystemHelpers, VersionsAndLoginName)
{
    EXPECT_EQ(Get_AppVersion(), currentProgramVersion());
    EXPECT_EQ(Get_AppVersion().count(QLatin1Char('.')), 2);
    // The version sits between other bytes: what is read starts after the marker's colon and stops
    // before the semicolon.
    m_tmp.write(QStringLiteral("prog"), "xxZYM-VERSION:1.2.3.4;xx");
    EXPECT_EQ(Getf_FileVersionAPI(appFolder() + QStringLiteral("prog")), QStringLiteral("1.2.3.4"));
    EXPECT_EQ(Getf_FileVersionAPI(appFolder() + QStringLiteral("missing")), QString());

    const Result<QString> login = processLoginName();
    ASSERT_TRUE(login.ok());
    EXPECT_EQ(Get_WindowsUserName(), login.value());
    EXPECT_TRUE(m_ui.calls().empty());
}

} // namespace
} // namespace zym::test
