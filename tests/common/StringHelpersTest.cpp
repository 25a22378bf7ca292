// Tests of padding, line-break tidying, splitting, NUL and quote removal, dots and slashes.
#include "common/StringHelpers.h"

#include "tests/common/CommonFixture.h"

namespace zym::test {
namespace {

// Runs the text helpers over tables of inputs and expected results. Some helpers also change the
// text or list they are given, so those tests compare the argument afterwards as well as the
// returned value.
class CommonStringHelpers : public CommonFixture {};

TEST_F(CommonStringHelpers, PadRightCutsTrimsStoresBackAndPads)
{
    // result is the padded text returned, and stored is what the caller's own variable holds
    // afterwards: cut and trimmed, but not padded.
    struct Case {
        const char *text;
        int width;
        const char *result;
        const char *stored;
    };
    // The cut comes before the trim. "  kettle" at width 2 is cut to two blanks, which trim to an
    // empty stored text and are padded back to two blanks. Width 0 stores an empty text, while a
    // negative width returns an empty text and leaves the variable as it was.
    const Case cases[] = {
        {"  kit  ", 5, "kit  ", "kit"},
        {"kettle", 3, "ket", "ket"},
        {"  kettle", 2, "  ", ""},
        {"ab", 4, "ab  ", "ab"},
        {"", 3, "   ", ""},
        {"abc", 0, "", ""},
        {"abc", -1, "", "abc"},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case, since the call writes to it.
        QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(strPadRight(text, c.width), QString::fromLatin1(c.result)) << c.text << "/" << c.width;
        EXPECT_EQ(text, QString::fromLatin1(c.stored)) << c.text << "/" << c.width;
    }
}

TEST_F(CommonStringHelpers, TidyLineBreaksTable)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        // Two empty lines between paragraphs become one.
        {"Para one\r\n\r\n\r\nPara two", "Para one\r\n\r\nPara two"},
        // A single empty line stays.
        {"Para one\r\n\r\nPara two", "Para one\r\n\r\nPara two"},
        // No empty lines: unchanged but for the outer blanks.
        {"  Line one\r\nLine two  ", "Line one\r\nLine two"},
        // Longer runs shrink to one empty line too.
        {"A1\r\n\r\n\r\n\r\n\r\nB2", "A1\r\n\r\nB2"},
        // A line holding one blank after an empty line counts as empty.
        {"A1\r\n\r\n \r\nB2", "A1\r\n\r\nB2"},
        // Each run shrinks on its own.
        {"A1\r\n\r\n\r\nB2\r\n\r\n\r\nC3", "A1\r\n\r\nB2\r\n\r\nC3"},
        // A one-character first line keeps the empty line after it.
        {"X\r\n\r\nY", "X\r\n\r\nY"},
        {"", ""},
        {"   ", ""},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(strTidyLineBreaks(text), QString::fromLatin1(c.expected)) << c.text;
        // The second form changes its argument instead of returning the text, and must agree with
        // the first in every case.
        QString inPlace = text;
        strTidyLineBreaks_2(inPlace);
        EXPECT_EQ(inPlace, QString::fromLatin1(c.expected)) << c.text;
    }
}

TEST_F(CommonStringHelpers, SplitTable)
{
    struct Case {
        const char *text;
        const char *delimiter;
        QStringList parts;
    };
    // Parts are trimmed and empty ones are kept, so "A;;B;" gives four. An empty text gives one
    // empty part, not none, and an empty delimiter leaves the text in one piece.
    const Case cases[] = {
        {"A; B;C", ";", {"A", "B", "C"}},
        {"  whole text  ", ";", {"whole text"}},
        {"", ";", {""}},
        {"A;;B;", ";", {"A", "", "B", ""}},
        {"Field1;Field2", "", {"Field1;Field2"}},
    };
    for (const Case &c : cases) {
        // Starts with an entry already in the list, to show that the call replaces the contents
        // and does not add to them.
        QStringList parts{QStringLiteral("left over")};
        EXPECT_EQ(strSplit(QString::fromLatin1(c.text), QString::fromLatin1(c.delimiter), parts), c.parts.size())
            << c.text;
        EXPECT_EQ(parts, c.parts) << c.text;
    }
}

TEST_F(CommonStringHelpers, TrimNullsRemovesTrailingNulsInPlaceAndBlanksInTheResult)
{
    QString buffer = QStringLiteral(" jsmith ");
    buffer.append(QChar(u'\0'));
    buffer.append(QChar(u'\0'));
    // The returned text loses the blanks too, while the buffer loses only the two NULs and keeps
    // its blanks.
    EXPECT_EQ(strTrimNulls(buffer), QStringLiteral("jsmith"));
    EXPECT_EQ(buffer, QStringLiteral(" jsmith "));
}

TEST_F(CommonStringHelpers, RemoveQuotesAndBeforeDot)
{
    EXPECT_EQ(strRemoveQuotes(QStringLiteral("O'Brien")), QStringLiteral("OBrien"));
    EXPECT_EQ(strRemoveQuotes(QStringLiteral("say \"hi\"")), QStringLiteral("say hi"));
    // The cut is at the first dot, not the last. A name without a dot comes back whole, and one
    // that starts with a dot gives an empty text.
    EXPECT_EQ(strGet_BeforeDot(QStringLiteral("Report.final.pdf")), QStringLiteral("Report"));
    EXPECT_EQ(strGet_BeforeDot(QStringLiteral("README")), QStringLiteral("README"));
    EXPECT_EQ(strGet_BeforeDot(QStringLiteral(".hidden")), QString());
}

TEST_F(CommonStringHelpers, DotsAndSlashes)
{
    // Everything after the first dot is kept, so "file.tar.gz" gives "tar.gz". Without a dot the
    // result is empty.
    const struct {
        const char *input;
        const char *afterDot;
    } afterDot[] = {
        {"Sales.old.mdb", "old.mdb"}, {"Sales", ""},   {"a.b.c", "b.c"}, {"NoDot", ""},
        {"/srv/app/file.tar.gz", "tar.gz"}, {"/srv/app/", ""}, {"/srv/app", ""}, {"/", ""}, {"", ""},
    };
    for (const auto &c : afterDot)
        EXPECT_EQ(strGet_AfterDot(QString::fromLatin1(c.input)), QString::fromLatin1(c.afterDot)) << c.input;
    EXPECT_EQ(strGet_BeforeSlash(QStringLiteral("Forms/Sub/a.txt")), QStringLiteral("Forms"));
    // Without a slash the result is empty, unlike strGet_BeforeDot, which gives the whole text
    // back when there is no dot.
    EXPECT_EQ(strGet_BeforeSlash(QStringLiteral("a.txt")), QString());
    EXPECT_EQ(withSlash(QStringLiteral("/a")), QStringLiteral("/a/"));
    EXPECT_EQ(withSlash(QStringLiteral("/a/")), QStringLiteral("/a/"));
    // An empty path stays empty; a slash added to it would turn it into the root folder.
    EXPECT_EQ(withSlash(QString()), QString());
}

TEST_F(CommonStringHelpers, Utf8CutKeepsWholeCharacters)
{
    // Cutting between its two units would leave half a character, so the clef has to be kept or
    // dropped as a whole.
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // four bytes, two UTF-16 units
    const struct {
        QString text;
        qsizetype maxBytes;
        QString expected;
    } cases[] = {
        {QStringLiteral("abc"), 2, QStringLiteral("ab")},
        {QStringLiteral("abc"), 10, QStringLiteral("abc")},
        {QStringLiteral("abc"), -1, QString()},
        {QStringLiteral("\u00e9t\u00e9"), 3, QStringLiteral("\u00e9t")},      // é is two bytes
        {QStringLiteral("\u00e9t\u00e9"), 4, QStringLiteral("\u00e9t")},
        {QStringLiteral("\u6587\u6587"), 5, QStringLiteral("\u6587")},       // three bytes each
        {QStringLiteral("a") + clef + QStringLiteral("b"), 4, QStringLiteral("a")},
        {QStringLiteral("a") + clef + QStringLiteral("b"), 5, QStringLiteral("a") + clef},
    };
    // "été" takes 2 + 1 + 2 = 5 bytes, so a limit of 4 drops the last letter and leaves 3 bytes.
    // "a" and the clef take 1 + 4 = 5: a limit of 4 leaves just "a".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + std::to_string(c.maxBytes));
        EXPECT_EQ(leftUtf8Bytes(c.text, c.maxBytes), c.expected);
        // The limit is raised to 0 here because no text has fewer bytes than that, while one case
        // passes -1.
        EXPECT_LE(utf8Bytes(leftUtf8Bytes(c.text, c.maxBytes)), std::max<qsizetype>(c.maxBytes, 0));
    }
}

TEST_F(CommonStringHelpers, TrimBlanksLeavesTabsAndLineBreaks)
{
    EXPECT_EQ(trimBlanks(QStringLiteral("  a b  ")), QStringLiteral("a b"));
    // QString::trimmed() would remove the tab and the line break as well, so it cannot take this
    // helper's place.
    EXPECT_EQ(trimBlanks(QStringLiteral("\ta\r\n")), QStringLiteral("\ta\r\n"));
}

} // namespace
} // namespace zym::test
