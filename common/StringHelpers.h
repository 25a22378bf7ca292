// StringHelpers: text clean-ups (columns, preview, SQL values, name buffers) and name parts around a dot or slash.
#pragma once

#include <QString>
#include <QStringList>

namespace zym {

// The text without blanks (spaces) at either end; tabs and line breaks stay, as the system's
// trimming has always left them.
QString trimBlanks(const QString &text);

// The folder with a "/" added when it does not end with one; an empty text stays empty, so that
// an unset folder is not taken for the root.
QString withSlash(const QString &folder);

// The longest start of the text whose UTF-8 form takes at most maxBytes bytes. A character is never
// cut in two, a pair of surrogates included; a negative maxBytes gives an empty text.
QString leftUtf8Bytes(const QString &text, qsizetype maxBytes);
// The length of the text's UTF-8 form in bytes: what a file name may take on Linux is counted so.
qsizetype utf8Bytes(const QString &text);

} // namespace zym

// Cuts text to its first width characters and drops the blanks around them, stores that back into
// text, and returns it padded with blanks to exactly width characters. A negative width gives an
// empty text and leaves text as it was.
QString strPadRight(QString &text, int width);

// A cleaned copy of a text whose lines end in CR LF: a run of three or more line breaks becomes
// two (one empty line stays), a line holding a single blank after an empty line counts as empty,
// and the blanks around the whole text go.
QString strTidyLineBreaks(const QString &text);
// The same clean-up done on the caller's text, which is also returned.
QString strTidyLineBreaks_2(QString &text);

// Splits text at each delimiter into parts with the blanks around them removed; parts is filled
// from its start and the number of parts returned. A text without the delimiter (an empty text
// too) is one part.
int strSplit(const QString &text, const QString &delimiter, QStringList &parts);

// Drops NUL characters from the end of text (in place) and returns it without blanks around it.
QString strTrimNulls(QString &text);

// The text without any double (") or single (') quote.
QString strRemoveQuotes(const QString &text);

// The text before its first "."; the whole text when it holds none.
QString strGet_BeforeDot(const QString &text);
// The text after its first "."; empty when it holds none.
QString strGet_AfterDot(const QString &text);
// The text before its first "/" (the first folder of a relative entry); empty when it holds none.
QString strGet_BeforeSlash(const QString &text);
