// StringHelpers: padding, line-break tidying, splitting, NUL and quote removal, dots and slashes.
#include "common/StringHelpers.h"

namespace zym {

QString trimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

QString withSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString leftUtf8Bytes(const QString &text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        const char16_t c = text.at(at).unicode();
        const bool pair = QChar::isHighSurrogate(c) && at + 1 < text.size() && text.at(at + 1).isLowSurrogate();
        // An unpaired surrogate is written as the replacement character, three bytes.
        const qsizetype width = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        at += pair ? 2 : 1;
    }
    return text.left(at);
}

qsizetype utf8Bytes(const QString &text) { return text.toUtf8().size(); }

} // namespace zym

namespace {

// Position (from 1) of the first occurrence of what at or after position start (from 1); 0 when
// there is none.
qsizetype findFrom(const QString &text, qsizetype start, QChar what)
{
    if (start < 1)
        start = 1;
    if (start > text.size())
        return 0;
    const qsizetype at = text.indexOf(what, start - 1);
    return at < 0 ? 0 : at + 1;
}

// The character at position pos (from 1), or a NUL outside the text.
QChar charAt(const QString &text, qsizetype pos)
{
    return pos >= 1 && pos <= text.size() ? text.at(pos - 1) : QChar();
}

} // namespace

QString strPadRight(QString &text, int width)
{
    if (width < 0)
        return QString();
    const QString kept = zym::trimBlanks(text.left(width));
    text = kept;
    return kept + QString(width - kept.size(), QLatin1Char(' '));
}

QString strTidyLineBreaks(const QString &text)
{
    QString copy = text;
    return strTidyLineBreaks_2(copy);
}

QString strTidyLineBreaks_2(QString &text)
{
    const QChar cr(u'\r');
    const QChar lf(u'\n');
    qsizetype a = 0; // position of the last CR looked at
    qsizetype n = 0; // position of the last LF looked at
    for (;;) {
        text = zym::trimBlanks(text);
        n = findFrom(text, n + 1, lf);
        if (n == 0)
            break;
        const qsizetype b = findFrom(text, a + 1, cr);
        // A CR two places after the previous one closes an empty line. Only a CR actually seen
        // counts as the previous one, so a one-character first line keeps the empty line after it.
        const bool emptyLine = a > 0 && b == a + 2;
        a = b;
        if (!emptyLine)
            continue;
        if (charAt(text, a + 2) == QLatin1Char(' ') && findFrom(text, a + 3, cr) > 0)
            text = text.left(a + 1) + text.mid(a + 2);
        if (findFrom(text, a + 2, cr) == a + 2) {
            // A further empty line follows: drop the line break at a.
            text = text.left(a - 1) + zym::trimBlanks(text.mid(n));
            a -= 2;
            n -= 2;
        }
    }
    return text;
}

int strSplit(const QString &text, const QString &delimiter, QStringList &parts)
{
    parts.clear();
    if (delimiter.isEmpty()) {
        parts.append(zym::trimBlanks(text));
        return 1;
    }
    qsizetype s = 0; // position (from 1) of the last delimiter, 0 at the start
    for (;;) {
        const qsizetype found = text.indexOf(delimiter, s);
        if (found < 0)
            break;
        const qsizetype f = found + 1;
        parts.append(zym::trimBlanks(text.mid(s, f - s - 1)));
        s = f;
    }
    parts.append(zym::trimBlanks(text.mid(s)));
    return static_cast<int>(parts.size());
}

QString strTrimNulls(QString &text)
{
    while (!text.isEmpty() && text.back() == QChar(u'\0'))
        text.chop(1);
    return zym::trimBlanks(text);
}

QString strRemoveQuotes(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (c != QLatin1Char('"') && c != QLatin1Char('\''))
            kept.append(c);
    }
    return kept;
}

QString strGet_BeforeDot(const QString &text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    return dot < 0 ? text : text.left(dot);
}

QString strGet_AfterDot(const QString &text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : text.mid(dot + 1);
}

QString strGet_BeforeSlash(const QString &text)
{
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : text.left(slash);
}
