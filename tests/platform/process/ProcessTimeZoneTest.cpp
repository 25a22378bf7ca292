// Tests of reading the machine's time zone once per process.
#include "platform/process/ProcessTimeZone.h"
#include "tests/platform/process/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zym::test {
namespace {

// Runs readTimeZoneOnce() with TZ unset, named and empty, and expects only the unset case to be
// given a new value.
TEST(ProcessTimeZone, AProcessWithoutTzNamesTheZoneFileAndAGivenTzStays)
{
    struct Case {
        const char *name;
        bool set;
        QByteArray given;
        const char *after;
    };
    const Case cases[] = {
        {"none", false, {}, ":/etc/localtime"},
        {"a zone", true, "Europe/Berlin", "Europe/Berlin"},
        {"empty, which is UTC", true, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment tz("TZ", c.given);
        // ScopedEnvironment has just set TZ to an empty string, which would repeat the third case;
        // its destructor still restores the earlier state.
        if (!c.set)
            ::unsetenv("TZ");
        readTimeZoneOnce();
        ASSERT_NE(std::getenv("TZ"), nullptr);
        EXPECT_STREQ(std::getenv("TZ"), c.after);
    }
}

} // namespace
} // namespace zym::test
