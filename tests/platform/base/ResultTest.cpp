// ResultTest: passing an error up with Err, ZYM_TRY and ZYM_TRY_ASSIGN, and the value coming through when there is none.
#include "platform/base/Result.h"

#include <gtest/gtest.h>

#include <vector>

namespace zym {
namespace {

Result<int> number(bool fail, int value)
{
    if (fail)
        return Err(QStringLiteral("no number"), 7);
    return value;
}

Status step(bool fail) { return fail ? Status(Err(QStringLiteral("step failed"))) : Ok(); }

// Two steps and a number, each passed up in one line; what the caller would have done last is
// recorded so that a test sees where the work stopped.
Result<int> twoStepsAndANumber(bool failFirst, bool failNumber, bool failSecond, std::vector<int> &reached)
{
    ZYM_TRY(step(failFirst));
    reached.push_back(1);
    ZYM_TRY_ASSIGN(const int n, number(failNumber, 41));
    reached.push_back(2);
    ZYM_TRY(step(failSecond));
    reached.push_back(3);
    return n + 1;
}

TEST(Result, AnErrorIsPassedUpWhereItHappensAndTheRestIsSkipped)
{
    struct Case {
        bool failFirst;
        bool failNumber;
        bool failSecond;
        bool ok;
        QString error;
        int code;
        std::vector<int> reached;
    };
    const Case cases[] = {
        {false, false, false, true, QString(), 0, {1, 2, 3}},
        {true, false, false, false, QStringLiteral("step failed"), 0, {}},
        {false, true, false, false, QStringLiteral("no number"), 7, {1}},
        {false, false, true, false, QStringLiteral("step failed"), 0, {1, 2}},
    };
    for (const Case &c : cases) {
        std::vector<int> reached;
        const Result<int> result = twoStepsAndANumber(c.failFirst, c.failNumber, c.failSecond, reached);
        EXPECT_EQ(result.ok(), c.ok);
        EXPECT_EQ(reached, c.reached);
        if (c.ok) {
            EXPECT_EQ(result.value(), 42);
        } else {
            EXPECT_EQ(result.errorText(), c.error);
            EXPECT_EQ(result.error().code, c.code);
        }
    }
}

TEST(Result, ErrWithAPrefixKeepsTheCode)
{
    const Result<int> failed = number(true, 0);
    const Error wrapped = Err(QStringLiteral("Fn: count(): "), failed.error());
    EXPECT_EQ(wrapped.text, QStringLiteral("Fn: count(): no number"));
    EXPECT_EQ(wrapped.code, 7);
    EXPECT_TRUE(Ok().ok());
}

} // namespace
} // namespace zym
