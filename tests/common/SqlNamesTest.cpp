// Tests of the names that may go into SQL text: which are taken, and how they are quoted.
#include "common/SqlNames.h"

#include <gtest/gtest.h>

namespace zym::test {
namespace {

// Runs one table of candidate names through the two name checks and the two quoting functions, and
// expects quoting to succeed for exactly the names the matching check accepts. A table name may
// carry one schema name before a dot, so "email.Email" passes as a table but not as a field.
TEST(SqlNames, OnlyLettersDigitsAndUnderscoresNotStartingWithADigitAreNames)
{
    struct Case {
        QString name;
        bool isName;
        bool isTableName;
    };
    // The names with a line break at either end are there because a pattern ending in "$" can
    // match just before a final line break.
    const Case cases[] = {
        {QStringLiteral("Email"), true, true},
        {QStringLiteral("_x9"), true, true},
        {QStringLiteral("A_b_9"), true, true},
        {QStringLiteral("email.Email"), false, true},
        {QString(), false, false},
        {QStringLiteral("9a"), false, false},
        {QStringLiteral("a-b"), false, false},
        {QStringLiteral("a b"), false, false},
        {QStringLiteral("Name\n"), false, false},
        {QStringLiteral("\nName"), false, false},
        {QStringLiteral("Caf\u00e9"), false, false},
        {QStringLiteral("[x]"), false, false},
        {QStringLiteral("a;DROP"), false, false},
        {QStringLiteral(".Email"), false, false},
        {QStringLiteral("email."), false, false},
        {QStringLiteral("a.b.c"), false, false},
        {QStringLiteral("email.Em ail"), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(isSqlName(c.name), c.isName);
        EXPECT_EQ(isSqlTableName(c.name), c.isTableName);
        EXPECT_EQ(quotedFieldName(c.name).ok(), c.isName);
        EXPECT_EQ(quotedTableName(c.name).ok(), c.isTableName);
    }
    EXPECT_EQ(quotedFieldName(QStringLiteral("EmailID")).value(), QStringLiteral("[EmailID]"));
    // Schema and table get brackets of their own; one pair around both would name a single table
    // with a dot in its name.
    EXPECT_EQ(quotedTableName(QStringLiteral("action.Action")).value(), QStringLiteral("[action].[Action]"));
    EXPECT_EQ(quotedTableName(QStringLiteral("Email")).value(), QStringLiteral("[Email]"));
}

} // namespace
} // namespace zym::test
