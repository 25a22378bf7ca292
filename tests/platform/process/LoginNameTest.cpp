// Tests of the login name of the process's user.
#include "platform/process/LoginName.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace zym {
namespace {

TEST(LoginNameTest, IsTheAccountNameOfTheEffectiveUser)
{
    const Result<QString> name = processLoginName();
    ASSERT_TRUE(name.ok()) << name.errorText().toStdString();
    EXPECT_FALSE(name.value().isEmpty());
    EXPECT_EQ(name.value(), name.value().trimmed());
    if (const passwd *entry = ::getpwuid(::geteuid())) {
        EXPECT_EQ(name.value(), QString::fromLocal8Bit(entry->pw_name));
    }
}

} // namespace
} // namespace zym
