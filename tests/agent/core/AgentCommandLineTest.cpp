// Tests of the agent's command line: keywords found anywhere in any case, the arguments joined, and the mailbox id's three characters.
#include "agent/core/AgentCommandLine.h"

#include "tests/common/QStringPrinter.h"

#include <gtest/gtest.h>

namespace zym::test {
namespace {

// Feeds raw command lines to AgentCommandLine and checks what it makes of them: the eight flags,
// whether there is work, the mailbox id, and the line itself. The table covers one line per row.
// The second test builds its line from separate arguments through join() first, then parses the
// result the same way.
TEST(AgentCommandLine, KeywordTable)
{
    // Flags, in order: params, auto, import, fileAll, fileOne, filingNeeded, importNeeded, outlookCheck.
    struct Case {
        const char *line;
        // One character per flag in the order above, a dot where it is off. N appears twice, so
        // its place decides: sixth is filingNeeded, seventh importNeeded.
        const char *flags;
        // AUTO and params alone are no work; REIMPORTING is, even without a mailbox.
        bool work;
        // True once "MAILBOXID=" occurs, even when no number follows and the id is 0.
        bool hasMailbox;
        qint32 mailbox;
    };
    const Case cases[] = {
        {"", "........", false, false, 0},
        {"HELLO", "........", false, false, 0},
        {"AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=5", ".AIF....", true, true, 5},
        {"import_mailboxid=5", "..I.....", true, true, 5},
        {"ImportNeeded_MAILBOXID=5", "..I...N.", true, true, 5},
        {"FILEALL_FILEONE_MAILBOXID=5", "...FO...", true, true, 5},
        {"outlookcheck_MAILBOXID=5", ".......C", true, true, 5},
        {"FILEALL_FilingNeeded_MAILBOXID=12", "...F.N..", true, true, 12},
        {"FILEONE_MAILBOXID=7_AUTO", ".A..O...", true, true, 7},
        {"params", "P.......", false, false, 0},
        // Inside a longer word a keyword still counts.
        {"REIMPORTING", "..I.....", true, false, 0},
        {"AUTOMATIC_MAILBOXID=1", ".A......", false, true, 1},
        // At most three characters are read for the id, blanks skipped: separate arguments work.
        {"IMPORT MAILBOXID=1234", "..I.....", true, true, 123},
        {"IMPORT MAILBOXID= 42", "..I.....", true, true, 42},
        {"IMPORT MAILBOXID=4 AUTO", ".AI.....", true, true, 4},
        {"IMPORT_MAILBOXID=X", "..I.....", true, true, 0},
        {"IMPORT_MAILBOXID=", "..I.....", true, true, 0},
        {"IMPORT_MAILBOXID=-5", "..I.....", true, true, 0},
        {"IMPORT_MAILBOXID=1.5", "..I.....", true, true, 1},
        // Only the first "MAILBOXID=" counts.
        {"FILEONE_MAILBOXID=3_MAILBOXID=9", "....O...", true, true, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const AgentCommandLine command(QString::fromLatin1(c.line));
        QString flags;
        // The order must match the letters below and the strings in the table.
        const bool values[] = {command.paramsYN(),       command.autoYN(),        command.importYN(),
                               command.fileAllYN(),      command.fileOneYN(),     command.filingNeededYN(),
                               command.importNeededYN(), command.outlookCheckYN()};
        const char letters[] = "PAIFONNC";
        for (int i = 0; i < 8; ++i)
            flags += values[i] ? QLatin1Char(letters[i]) : QLatin1Char('.');
        EXPECT_EQ(flags, QString::fromLatin1(c.flags));
        EXPECT_EQ(command.hasWork(), c.work);
        EXPECT_EQ(command.hasMailboxId(), c.hasMailbox);
        EXPECT_EQ(command.mailboxId(), c.mailbox);
        // Only upperLine() changes case; line() must return the text exactly as given.
        EXPECT_EQ(command.upperLine(), QString::fromLatin1(c.line).toUpper());
        EXPECT_EQ(command.line(), QString::fromLatin1(c.line));
    }
}

TEST(AgentCommandLine, ArgumentsAreJoinedByBlanks)
{
    EXPECT_EQ(AgentCommandLine::join({}), QString());
    EXPECT_EQ(AgentCommandLine::join({QStringLiteral("AUTO"), QStringLiteral("import"), QStringLiteral("MAILBOXID=5")}),
              QStringLiteral("AUTO import MAILBOXID=5"));
    // Joined, this reads "FileOne MAILBOXID= 8"; the blank after "=" is skipped and the id is
    // still 8.
    const AgentCommandLine split(AgentCommandLine::join({QStringLiteral("FileOne"), QStringLiteral("MAILBOXID="), QStringLiteral("8")}));
    EXPECT_TRUE(split.fileOneYN());
    EXPECT_EQ(split.mailboxId(), 8);
}

} // namespace
} // namespace zym::test
