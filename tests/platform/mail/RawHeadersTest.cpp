// Tests of header-block edits on message bytes.
#include "platform/mail/RawHeaders.h"

#include "tests/platform/mail/MailTestSupport.h"

#include <gtest/gtest.h>

namespace zym::mail {
namespace {

TEST(RawHeaders, FindsTheHeaderBlock)
{
    EXPECT_EQ(RawHeaders::headerBlockLength("A: 1\r\nB: 2\r\n\r\nbody\r\n"), 14);
    EXPECT_EQ(RawHeaders::headerBlockLength("A: 1\nB: 2\n\nbody\n"), 11);
    EXPECT_EQ(RawHeaders::headerBlockLength("A: 1\nB: 2\n"), 10);
    EXPECT_TRUE(RawHeaders::hasHeaderEnd("A: 1\n\n"));
    EXPECT_FALSE(RawHeaders::hasHeaderEnd("A: 1\nB: 2"));
}

struct FieldCase {
    const char *message;
    const char *value; // nullptr: remove the field
    const char *expected;
};

void PrintTo(const FieldCase &c, std::ostream *out)
{
    *out << test::caseLabel(c.message);
}


class SetFieldCases : public ::testing::TestWithParam<FieldCase> {};

TEST_P(SetFieldCases, ChangesOnlyTheField)
{
    const FieldCase &c = GetParam();
    const QByteArray value = c.value ? QByteArray(c.value) : QByteArray();
    EXPECT_EQ(RawHeaders::setField(c.message, "X-Message-Flag", value).toStdString(), std::string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, SetFieldCases,
    ::testing::Values(
        // Added at the end of the header block, in the file's own line ends; the body is untouched.
        FieldCase{"From: a\r\nSubject: s\r\n\r\nX-Message-Flag: in body\r\n", "FILED",
                  "From: a\r\nSubject: s\r\nX-Message-Flag: FILED\r\n\r\nX-Message-Flag: in body\r\n"},
        FieldCase{"From: a\nSubject: s\n\nbody\n", "FILED", "From: a\nSubject: s\nX-Message-Flag: FILED\n\nbody\n"},
        // Every earlier field of the name goes, folded lines with it, whatever its case.
        FieldCase{"x-message-flag: old\n\tfolded\nFrom: a\nX-Message-Flag : other\n\nbody\n", "FILED",
                  "From: a\nX-Message-Flag: FILED\n\nbody\n"},
        FieldCase{"From: a\nX-Message-Flag: FILED\nSubject: s\n\nbody\n", nullptr, "From: a\nSubject: s\n\nbody\n"},
        // A field whose name only starts the same is another field.
        FieldCase{"X-Message-Flagged: yes\n\nbody\n", nullptr, "X-Message-Flagged: yes\n\nbody\n"},
        // A message without a body gets its blank line.
        FieldCase{"From: a\nSubject: s", "FILED", "From: a\nSubject: s\nX-Message-Flag: FILED\n\n"}));

struct WordCase {
    const char *input;
    const char *expected;
};

void PrintTo(const WordCase &c, std::ostream *out)
{
    *out << test::caseLabel(c.input);
}


class JoinWordCases : public ::testing::TestWithParam<WordCase> {};

TEST_P(JoinWordCases, JoinsOnlyPaddedRunsOfOneCharset)
{
    EXPECT_EQ(RawHeaders::joinSplitEncodedWords(GetParam().input).toStdString(), std::string(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Words, JoinWordCases,
    ::testing::Values(
        WordCase{"Subject: =?utf-8?B?YQ==?= =?UTF-8?B?Yg==?=\r\n", "Subject: =?utf-8?B?YWI=?=\r\n"},
        WordCase{"Subject: =?koi8-r?B?896j1CA=?=\r\n =?koi8-r?B?zsEgz9DMwdTV?=\r\nTo: x\r\n",
                 "Subject: =?koi8-r?B?896j1CDOwSDP0MzB1NU=?=\r\nTo: x\r\n"},
        // No padding inside the run, other charsets, Q encoding: left as they are.
        WordCase{"S: =?utf-8?B?YWJj?= =?utf-8?B?ZA==?=", "S: =?utf-8?B?YWJj?= =?utf-8?B?ZA==?="},
        WordCase{"S: =?utf-8?B?YQ==?= =?iso-8859-1?B?Yg==?=", "S: =?utf-8?B?YQ==?= =?iso-8859-1?B?Yg==?="},
        WordCase{"S: =?utf-8?Q?a?= =?utf-8?Q?b?=", "S: =?utf-8?Q?a?= =?utf-8?Q?b?="},
        // A line break that is not a fold ends the field: the next line is not joined.
        WordCase{"S: =?utf-8?B?YQ==?=\r\n\r\n=?utf-8?B?Yg==?=", "S: =?utf-8?B?YQ==?=\r\n\r\n=?utf-8?B?Yg==?="},
        WordCase{"S: =?utf-8?B?YQ==?= text =?utf-8?B?Yg==?=", "S: =?utf-8?B?YQ==?= text =?utf-8?B?Yg==?="},
        WordCase{"broken =?utf-8?B?YQ", "broken =?utf-8?B?YQ"}));

} // namespace
} // namespace zym::mail
