// Tests of the plain text of HTML bodies.
#include "platform/mail/HtmlText.h"

#include "tests/platform/mail/MailTestSupport.h"

#include <gtest/gtest.h>

namespace zym::mail {
namespace {

// Checks the plain text made from HTML, with one row of markup and expected text per case. The
// rows cover line breaks between blocks, collapsed blanks, dropped head, script and comment
// content, and character entities.
struct HtmlCase {
    const char *html;
    const char *text;
};

void PrintTo(const HtmlCase &c, std::ostream *out)
{
    *out << test::caseLabel(c.html);
}


class HtmlTextCases : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlTextCases, GivesReadableText)
{
    // Both sides are compared as UTF-8 bytes, so a failure prints readable text.
    EXPECT_EQ(HtmlText::toPlainText(QString::fromUtf8(GetParam().html)).toStdString(), std::string(GetParam().text));
}

// Paragraphs are parted by an empty line, divs by a single line break. The &nbsp; merges with the
// blank before it, leaving one blank ahead of x. An unknown entity, a lone & and an unclosed tag
// stay as typed.
INSTANTIATE_TEST_SUITE_P(
    Markup, HtmlTextCases,
    ::testing::Values(HtmlCase{"<p>One</p><p>Two</p>", "One\n\nTwo"},
                      HtmlCase{"<div>Line 1</div><div>Line 2</div>", "Line 1\nLine 2"},
                      HtmlCase{"a<br>b<BR/>c", "a\nb\nc"},
                      HtmlCase{"  lots   of\n\n  blanks  ", "lots of blanks"},
                      HtmlCase{"<head><title>T</title><style>p{}</style></head><body>Hi<script>x()</script></body>", "Hi"},
                      HtmlCase{"<!-- note --><b>bold</b> and <i>it</i>", "bold and it"},
                      HtmlCase{"<ul><li>one</li><li>two</li></ul>", "- one\n- two"},
                      HtmlCase{"<table><tr><td>A</td><td>B</td></tr><tr><td>C</td></tr></table>", "A B\nC"},
                      HtmlCase{"&lt;tag&gt; &amp; &quot;q&quot; &eacute; &#233; &#xE9; &nbsp;x &bogus; & alone",
                               "<tag> & \"q\" é é é x &bogus; & alone"},
                      HtmlCase{"<pre>  keep\n    this</pre>after", "  keep\n    this\n\nafter"},
                      HtmlCase{"unclosed <b", "unclosed <b"},
                      HtmlCase{"", ""}));

} // namespace
} // namespace zym::mail
