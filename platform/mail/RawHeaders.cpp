// Header-block edits on a message's bytes.
#include "platform/mail/RawHeaders.h"

#include <QList>

namespace zym::mail {

namespace {

// The offset of the line after the one starting at pos (data.size() at the end).
qsizetype nextLine(const QByteArray &data, qsizetype pos)
{
    // pos must be a line start or data.size(). Searching from the end finds nothing, so a caller's
    // loop settles at data.size() and stops.
    const qsizetype nl = data.indexOf('\n', pos);
    return nl < 0 ? data.size() : nl + 1;
}

// Asks only about the bytes at pos, so pos must be a line start: in the middle of a line, the
// break that ends it would pass as a blank line. The end of the data does not count as blank, nor
// does a '\r' with no '\n' after it.
bool isBlankLine(const QByteArray &data, qsizetype pos)
{
    return (pos < data.size() && data.at(pos) == '\n')
           || (pos + 1 < data.size() && data.at(pos) == '\r' && data.at(pos + 1) == '\n');
}

// The end of the header lines (the start of the blank line, or the end of the data) and
// whether a blank line was found.
qsizetype headerLinesEnd(const QByteArray &data, bool *found)
{
    // pos moves from line start to line start, which is what isBlankLine needs. Data that begins
    // with a line break gives 0 with found set: an empty header block.
    qsizetype pos = 0;
    while (pos < data.size()) {
        if (isBlankLine(data, pos)) {
            if (found)
                *found = true;
            return pos;
        }
        pos = nextLine(data, pos);
    }
    if (found)
        *found = false;
    return data.size();
}

// Tells whether the line from pos to end is the field called name, in any letter case. The colon
// check keeps a longer name from matching: for "X-A", the line "X-AB: 1" fails at the 'B'.
bool fieldNameIs(const QByteArray &data, qsizetype pos, qsizetype end, const QByteArray &name)
{
    // A line no longer than the name has no room for the colon; this also keeps the comparison
    // inside the line.
    if (end - pos <= name.size())
        return false;
    if (data.mid(pos, name.size()).compare(name, Qt::CaseInsensitive) != 0)
        return false;
    // Blanks may stand between a field name and its colon in older mail.
    qsizetype i = pos + name.size();
    while (i < end && (data.at(i) == ' ' || data.at(i) == '\t'))
        ++i;
    return i < end && data.at(i) == ':';
}

// One "=?charset?B?text?=" word starting at pos.
struct EncodedWord {
    qsizetype begin = 0;
    qsizetype end = 0; // just past "?="
    QByteArray charset;
    QByteArray text;
};

bool isBase64Char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

// Reads one word exactly at pos, with no search. On false, word may already hold a new charset, so
// callers use it only after true. The text may be empty, and its base64 is checked by character
// only, not decoded.
bool readBase64Word(const QByteArray &data, qsizetype pos, EncodedWord &word)
{
    if (pos + 1 >= data.size() || data.at(pos) != '=' || data.at(pos + 1) != '?')
        return false;
    qsizetype i = pos + 2;
    const qsizetype charsetBegin = i;
    // Stops at blanks, control characters and bytes outside ASCII, whether char is signed or not,
    // and after 40 characters, so a stray "=?" cannot start a long scan.
    while (i < data.size() && i - charsetBegin < 40 && data.at(i) != '?' && data.at(i) > ' ' && data.at(i) < 127)
        ++i;
    if (i == charsetBegin || i + 2 >= data.size() || data.at(i) != '?' || (data.at(i + 1) != 'B' && data.at(i + 1) != 'b')
        || data.at(i + 2) != '?')
        return false;
    word.charset = data.mid(charsetBegin, i - charsetBegin);
    i += 3;
    const qsizetype textBegin = i;
    while (i < data.size() && isBase64Char(data.at(i)))
        ++i;
    if (i + 1 >= data.size() || data.at(i) != '?' || data.at(i + 1) != '=')
        return false;
    word.begin = pos;
    word.text = data.mid(textBegin, i - textBegin);
    word.end = i + 2;
    return true;
}

// Blanks and folded line breaks; a line break not followed by a blank ends the field.
qsizetype skipFoldingWhite(const QByteArray &data, qsizetype pos)
{
    while (pos < data.size()) {
        const char c = data.at(pos);
        if (c == ' ' || c == '\t') {
            ++pos;
            continue;
        }
        const qsizetype lineBreak = c == '\n' ? 1 : (c == '\r' && pos + 1 < data.size() && data.at(pos + 1) == '\n' ? 2 : 0);
        // Only the break is stepped over here; the blank after it is taken by the next round. At
        // the end of a field pos stays on the break, where no encoded word can start.
        if (lineBreak && pos + lineBreak < data.size() && (data.at(pos + lineBreak) == ' ' || data.at(pos + lineBreak) == '\t')) {
            pos += lineBreak;
            continue;
        }
        break;
    }
    return pos;
}

} // namespace

// Merges neighbouring base64 words whose bytes were cut at arbitrary places, so that a character
// split between two words decodes whole. In UTF-8, "=?utf-8?B?ww==?= =?utf-8?B?qQ==?=" holds the
// bytes C3 and A9, each half a character; joined they become "=?utf-8?B?w6k=?=".
QByteArray RawHeaders::joinSplitEncodedWords(const QByteArray &data)
{
    if (!data.contains("?=") || (!data.contains("?B?") && !data.contains("?b?")))
        return data;
    QByteArray out;
    // Everything before copied is already in out. A run left alone does not move it, so its bytes
    // go out unchanged with the next piece copied.
    qsizetype copied = 0;
    qsizetype pos = data.indexOf("=?");
    while (pos >= 0) {
        EncodedWord first;
        if (!readBase64Word(data, pos, first)) {
            pos = data.indexOf("=?", pos + 2);
            continue;
        }
        QList<EncodedWord> run{first};
        EncodedWord next;
        // A word in another charset ends the run, since its bytes cannot be joined to these; the
        // search below then finds it as the start of its own run.
        while (readBase64Word(data, skipFoldingWhite(data, run.last().end), next)
               && next.charset.compare(run.first().charset, Qt::CaseInsensitive) == 0)
            run.append(next);

        bool paddedInside = false;
        // The last word is left out because padding is normal there. A run of one word is
        // therefore never rewritten.
        for (qsizetype i = 0; i + 1 < run.size(); ++i)
            paddedInside = paddedInside || run.at(i).text.endsWith('=');
        if (paddedInside) {
            QByteArray bytes;
            bool valid = true;
            for (const EncodedWord &word : std::as_const(run)) {
                // '=' passes the character check anywhere in a word, so the strict decoding is
                // what catches misplaced padding. One bad word leaves the whole run as it was.
                auto decoded = QByteArray::fromBase64Encoding(word.text, QByteArray::AbortOnBase64DecodingErrors);
                valid = valid && decoded;
                bytes += decoded.decoded;
            }
            if (valid) {
                out += data.mid(copied, run.first().begin - copied);
                out += "=?" + run.first().charset + "?B?" + bytes.toBase64() + "?=";
                copied = run.last().end;
            }
        }
        pos = data.indexOf("=?", run.last().end);
    }
    // A replaced run ends past offset 0, so 0 means nothing was changed.
    if (copied == 0)
        return data;
    out += data.mid(copied);
    return out;
}

// Counts the blank line too, so the result is where the body starts: "A: 1\n\nhi" gives 6. Without
// a blank line the whole message counts as header.
qsizetype RawHeaders::headerBlockLength(const QByteArray &message)
{
    bool found = false;
    const qsizetype end = headerLinesEnd(message, &found);
    return found ? nextLine(message, end) : message.size();
}

// Can be asked of a partly read message: "A: 1\r\n\r" still gives false, and turns true once the
// final '\n' is there.
bool RawHeaders::hasHeaderEnd(const QByteArray &data)
{
    bool found = false;
    headerLinesEnd(data, &found);
    return found;
}

// Drops each field called name, with its continuation lines, and writes the new one last in the
// header block. A null value only removes; an empty one that is not null still writes the field.
QByteArray RawHeaders::setField(const QByteArray &message, const QByteArray &name, const QByteArray &value)
{
    bool found = false;
    const qsizetype end = headerLinesEnd(message, &found);
    // The first line decides the style of the added breaks: CRLF if it ends that way, else a plain
    // '\n'.
    const QByteArray newline = message.indexOf("\r\n") >= 0 && message.indexOf("\r\n") < nextLine(message, 0)
                                   ? QByteArrayLiteral("\r\n")
                                   : QByteArrayLiteral("\n");

    QByteArray out;
    // The 8 covers ": " and up to three two-byte line breaks added below.
    out.reserve(message.size() + name.size() + value.size() + 8);
    qsizetype pos = 0;
    bool skipping = false;
    while (pos < end) {
        const qsizetype next = qMin(nextLine(message, pos), end);
        const bool continuation = message.at(pos) == ' ' || message.at(pos) == '\t';
        // A continuation line keeps the decision made for its field, so a folded value is kept or
        // dropped whole.
        if (!continuation)
            skipping = fieldNameIs(message, pos, next, name);
        if (!skipping)
            out += message.mid(pos, next - pos);
        pos = next;
    }
    // A header cut off in its last line needs this break, or the new field would be glued to that
    // line.
    if (!out.isEmpty() && !out.endsWith('\n'))
        out += newline;
    if (!value.isNull())
        out += name + ": " + value + newline;
    // The blank line and the body are copied unchanged; where there was no blank line, one is
    // added to close the header block.
    if (found)
        out += message.mid(end);
    else
        out += newline;
    return out;
}

} // namespace zym::mail
