// HTML to plain text for message bodies.
#include "platform/mail/HtmlText.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace zym::mail {

namespace {

// Turns an HTML body into plain text in one forward pass, without building an element tree, so
// unclosed or misnested tags need no repair. The scanner cuts the input into text runs and tags;
// text goes through entity decoding into a line builder, and tags become breaks, spaces or list
// markers there. The builder holds the finished lines, the line in progress and a blank that is
// still owed. Its result has to be asked for last, since that closes the line in progress.
const QHash<QString, char32_t> &namedEntities()
{
    // Built once, at the first call. The lookup heeds case, as it must: "Agrave" and "agrave" are
    // different letters.
    static const QHash<QString, char32_t> table = {
        {QStringLiteral("nbsp"), 0x00a0}, {QStringLiteral("amp"), '&'},     {QStringLiteral("lt"), '<'},
        {QStringLiteral("gt"), '>'},      {QStringLiteral("quot"), '"'},    {QStringLiteral("apos"), '\''},
        {QStringLiteral("copy"), 0x00a9}, {QStringLiteral("reg"), 0x00ae},  {QStringLiteral("trade"), 0x2122},
        {QStringLiteral("euro"), 0x20ac}, {QStringLiteral("pound"), 0x00a3}, {QStringLiteral("yen"), 0x00a5},
        {QStringLiteral("cent"), 0x00a2}, {QStringLiteral("sect"), 0x00a7}, {QStringLiteral("deg"), 0x00b0},
        {QStringLiteral("plusmn"), 0x00b1}, {QStringLiteral("times"), 0x00d7}, {QStringLiteral("divide"), 0x00f7},
        {QStringLiteral("middot"), 0x00b7}, {QStringLiteral("bull"), 0x2022}, {QStringLiteral("hellip"), 0x2026},
        {QStringLiteral("ndash"), 0x2013}, {QStringLiteral("mdash"), 0x2014}, {QStringLiteral("lsquo"), 0x2018},
        {QStringLiteral("rsquo"), 0x2019}, {QStringLiteral("sbquo"), 0x201a}, {QStringLiteral("ldquo"), 0x201c},
        {QStringLiteral("rdquo"), 0x201d}, {QStringLiteral("bdquo"), 0x201e}, {QStringLiteral("laquo"), 0x00ab},
        {QStringLiteral("raquo"), 0x00bb}, {QStringLiteral("iexcl"), 0x00a1}, {QStringLiteral("iquest"), 0x00bf},
        {QStringLiteral("shy"), 0x00ad},  {QStringLiteral("zwnj"), 0x200c}, {QStringLiteral("zwj"), 0x200d},
        {QStringLiteral("Agrave"), 0x00c0}, {QStringLiteral("Aacute"), 0x00c1}, {QStringLiteral("Acirc"), 0x00c2},
        {QStringLiteral("Atilde"), 0x00c3}, {QStringLiteral("Auml"), 0x00c4}, {QStringLiteral("Aring"), 0x00c5},
        {QStringLiteral("AElig"), 0x00c6}, {QStringLiteral("Ccedil"), 0x00c7}, {QStringLiteral("Egrave"), 0x00c8},
        {QStringLiteral("Eacute"), 0x00c9}, {QStringLiteral("Ecirc"), 0x00ca}, {QStringLiteral("Euml"), 0x00cb},
        {QStringLiteral("Igrave"), 0x00cc}, {QStringLiteral("Iacute"), 0x00cd}, {QStringLiteral("Icirc"), 0x00ce},
        {QStringLiteral("Iuml"), 0x00cf}, {QStringLiteral("Ntilde"), 0x00d1}, {QStringLiteral("Ograve"), 0x00d2},
        {QStringLiteral("Oacute"), 0x00d3}, {QStringLiteral("Ocirc"), 0x00d4}, {QStringLiteral("Otilde"), 0x00d5},
        {QStringLiteral("Ouml"), 0x00d6}, {QStringLiteral("Oslash"), 0x00d8}, {QStringLiteral("Ugrave"), 0x00d9},
        {QStringLiteral("Uacute"), 0x00da}, {QStringLiteral("Ucirc"), 0x00db}, {QStringLiteral("Uuml"), 0x00dc},
        {QStringLiteral("Yacute"), 0x00dd}, {QStringLiteral("szlig"), 0x00df}, {QStringLiteral("agrave"), 0x00e0},
        {QStringLiteral("aacute"), 0x00e1}, {QStringLiteral("acirc"), 0x00e2}, {QStringLiteral("atilde"), 0x00e3},
        {QStringLiteral("auml"), 0x00e4}, {QStringLiteral("aring"), 0x00e5}, {QStringLiteral("aelig"), 0x00e6},
        {QStringLiteral("ccedil"), 0x00e7}, {QStringLiteral("egrave"), 0x00e8}, {QStringLiteral("eacute"), 0x00e9},
        {QStringLiteral("ecirc"), 0x00ea}, {QStringLiteral("euml"), 0x00eb}, {QStringLiteral("igrave"), 0x00ec},
        {QStringLiteral("iacute"), 0x00ed}, {QStringLiteral("icirc"), 0x00ee}, {QStringLiteral("iuml"), 0x00ef},
        {QStringLiteral("ntilde"), 0x00f1}, {QStringLiteral("ograve"), 0x00f2}, {QStringLiteral("oacute"), 0x00f3},
        {QStringLiteral("ocirc"), 0x00f4}, {QStringLiteral("otilde"), 0x00f5}, {QStringLiteral("ouml"), 0x00f6},
        {QStringLiteral("oslash"), 0x00f8}, {QStringLiteral("ugrave"), 0x00f9}, {QStringLiteral("uacute"), 0x00fa},
        {QStringLiteral("ucirc"), 0x00fb}, {QStringLiteral("uuml"), 0x00fc}, {QStringLiteral("yacute"), 0x00fd},
        {QStringLiteral("yuml"), 0x00ff},
    };
    return table;
}

void appendCodePoint(QString &out, char32_t cp)
{
    // Zero, surrogates and values above 0x10ffff are no characters that text can hold, so a
    // reference such as "&#0;" shows as the replacement character U+FFFD.
    if (cp == 0 || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        cp = 0xfffd;
    // A no-break space written as an entity becomes an ordinary blank, so that it is folded with
    // its neighbours in flowing text and can be cut at a line's end.
    if (cp == 0x00a0)
        cp = ' ';
    out += QString::fromUcs4(&cp, 1);
}

QString decodeEntities(const QString &text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&')) {
            out += text.at(i);
            continue;
        }
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i + 1);
        // At most 11 characters may stand between "&" and ";". This keeps a bare ampersand from
        // being paired with a semicolon far along in the text.
        if (semi < 0 || semi - i > 12) {
            out += text.at(i);
            continue;
        }
        const QString name = text.mid(i + 1, semi - i - 1);
        bool ok = false;
        char32_t cp = 0;
        // "&#x41;" and "&#65;" both give "A". A number that is malformed or too large for the type
        // leaves ok false, and the reference stays as text.
        if (name.startsWith(QLatin1String("#x")) || name.startsWith(QLatin1String("#X")))
            cp = name.mid(2).toUInt(&ok, 16);
        else if (name.startsWith(QLatin1Char('#')))
            cp = name.mid(1).toUInt(&ok, 10);
        else if (const auto it = namedEntities().constFind(name); it != namedEntities().constEnd()) {
            cp = it.value();
            ok = true;
        }
        // Only the ampersand is copied and the scan goes on right behind it, so a real entity
        // inside the rejected stretch is still found: in "& &amp;" the first try fails on " &amp"
        // and the second ampersand is then decoded.
        if (!ok) {
            out += text.at(i);
            continue;
        }
        appendCodePoint(out, cp);
        // Going on behind the semicolon means that text is decoded once only: "&amp;lt;" gives
        // "&lt;", not "<".
        i = semi;
    }
    return out;
}

// Elements that stand apart from their neighbours by an empty line.
bool isParagraphTag(const QString &tag)
{
    static const QStringList tags = {
        QStringLiteral("p"),  QStringLiteral("h1"), QStringLiteral("h2"),         QStringLiteral("h3"),
        QStringLiteral("h4"), QStringLiteral("h5"), QStringLiteral("h6"),         QStringLiteral("ul"),
        QStringLiteral("ol"), QStringLiteral("dl"), QStringLiteral("blockquote"), QStringLiteral("pre"),
        QStringLiteral("table"), QStringLiteral("hr"),
    };
    return tags.contains(tag);
}

// Elements that start on a line of their own.
bool isLineTag(const QString &tag)
{
    static const QStringList tags = {
        QStringLiteral("div"),    QStringLiteral("tr"),      QStringLiteral("address"), QStringLiteral("section"),
        QStringLiteral("article"), QStringLiteral("header"), QStringLiteral("footer"),  QStringLiteral("dt"),
        QStringLiteral("dd"),     QStringLiteral("center"),  QStringLiteral("form"),    QStringLiteral("caption"),
        QStringLiteral("body"),
    };
    return tags.contains(tag);
}

// Text is gathered with its blanks made single; line breaks come only from the markup.
class TextBuilder {
public:
    // Entities are decoded before blanks are looked at, so a blank or line feed written as a
    // reference is treated like a literal one. Preformatted text keeps its blanks and line feeds;
    // a carriage return is dropped so that CRLF makes one break.
    void text(const QString &raw, bool preformatted)
    {
        const QString decoded = decodeEntities(raw);
        if (preformatted) {
            for (QChar c : decoded) {
                if (c == QLatin1Char('\r'))
                    continue;
                if (c == QLatin1Char('\n'))
                    lineBreak();
                else
                    put(c);
            }
            return;
        }
        for (QChar c : decoded) {
            if (c.isSpace()) {
                // A run of blanks sets the flag once and so yields one space; blanks on a still
                // empty line leave nothing.
                m_pendingSpace = !m_line.isEmpty();
                continue;
            }
            put(c);
        }
    }

    // Ends the line even when it is empty, which is how two "br" tags in a row leave an empty
    // line. An owed blank is dropped, not carried to the next line.
    void lineBreak()
    {
        m_lines << m_line;
        m_line.clear();
        m_pendingSpace = false;
    }

    // Does nothing on a blank line, so nested or adjacent "div" tags don't add empty lines.
    void endLine()
    {
        if (!m_line.trimmed().isEmpty())
            lineBreak();
    }

    // Adds the separating empty line only when there is text above and the last line isn't empty
    // already. In "</p><p>" the first tag adds it and the second finds it there.
    void blockBreak()
    {
        if (!m_line.trimmed().isEmpty())
            lineBreak();
        if (!m_lines.isEmpty() && !m_lines.last().isEmpty())
            m_lines << QString();
    }

    // Runs for the opening and the closing tag alike; as it only sets a flag,
    // "<td>a</td><td>b</td>" gives "a b" with a single space.
    void cellBreak()
    {
        if (!m_line.isEmpty())
            m_pendingSpace = true;
    }

    // Text before the item is closed first, as the marker replaces whatever the current line
    // holds.
    void startListItem()
    {
        if (!m_line.trimmed().isEmpty())
            lineBreak();
        m_line = QStringLiteral("- ");
    }

    // Trims trailing blanks, reduces runs of empty lines to one and drops those at both ends: the
    // lines "", "a ", "", "", "b", "" come out as "a", "", "b".
    QString result()
    {
        if (!m_line.isEmpty())
            lineBreak();
        QStringList cleaned;
        for (const QString &line : std::as_const(m_lines)) {
            QString l = line;
            while (l.endsWith(QLatin1Char(' ')))
                l.chop(1);
            if (l.isEmpty() && (cleaned.isEmpty() || cleaned.last().isEmpty()))
                continue;
            cleaned << l;
        }
        while (!cleaned.isEmpty() && cleaned.last().isEmpty())
            cleaned.removeLast();
        return cleaned.join(QLatin1Char('\n'));
    }

private:
    // An owed blank is written only when a character follows it.
    void put(QChar c)
    {
        if (m_pendingSpace)
            m_line += QLatin1Char(' ');
        m_pendingSpace = false;
        m_line += c;
    }

    QStringList m_lines;
    QString m_line;
    bool m_pendingSpace = false;
};

} // namespace

QString HtmlText::toPlainText(const QString &html)
{
    TextBuilder out;
    // Counts open "pre" elements, so that text after an inner closing tag is still preformatted.
    int preDepth = 0;
    qsizetype i = 0;
    const qsizetype n = html.size();
    while (i < n) {
        const qsizetype lt = html.indexOf(QLatin1Char('<'), i);
        const qsizetype textEnd = lt < 0 ? n : lt;
        if (textEnd > i)
            out.text(html.mid(i, textEnd - i), preDepth > 0);
        if (lt < 0)
            break;

        // Has to come before the search for ">", as a comment may contain tags. An unclosed
        // comment swallows the rest of the input.
        if (html.mid(lt, 4) == QLatin1String("<!--")) {
            const qsizetype close = html.indexOf(QLatin1String("-->"), lt + 4);
            i = close < 0 ? n : close + 3;
            continue;
        }
        const qsizetype gt = html.indexOf(QLatin1Char('>'), lt + 1);
        // With no ">" left, the "<" is literal text: "1 < 2" comes through whole.
        if (gt < 0) {
            out.text(html.mid(lt), preDepth > 0);
            break;
        }
        const QString inner = html.mid(lt + 1, gt - lt - 1).trimmed();
        i = gt + 1;
        // Skips declarations such as a doctype, processing instructions and an empty "<>".
        if (inner.isEmpty() || inner.startsWith(QLatin1Char('!')) || inner.startsWith(QLatin1Char('?')))
            continue;

        const bool closing = inner.startsWith(QLatin1Char('/'));
        qsizetype nameEnd = closing ? 1 : 0;
        // Stopping at the first other character drops attributes and a trailing slash: "br/" gives
        // "br", "/P" gives "p".
        while (nameEnd < inner.size() && (inner.at(nameEnd).isLetterOrNumber()))
            ++nameEnd;
        const QString tag = inner.mid(closing ? 1 : 0, nameEnd - (closing ? 1 : 0)).toLower();

        if (!closing && (tag == QLatin1String("script") || tag == QLatin1String("style")
                         || tag == QLatin1String("head") || tag == QLatin1String("title"))) {
            // The content is skipped by looking for its end tag, because a script may contain "<"
            // that opens no tag. The name needs no escaping in the pattern: it is one of the four
            // words just tested. Without an end tag the rest of the input is dropped.
            const QRegularExpression end(QStringLiteral("</\\s*%1\\s*>").arg(tag),
                                         QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch m = end.match(html, i);
            i = m.hasMatch() ? m.capturedEnd() : n;
            continue;
        }
        if (tag == QLatin1String("br")) {
            out.lineBreak();
        } else if (tag == QLatin1String("li")) {
            // The closing tag needs no action; the next item or the end of the list closes the
            // line.
            if (!closing)
                out.startListItem();
        } else if (tag == QLatin1String("td") || tag == QLatin1String("th")) {
            out.cellBreak();
        } else if (isParagraphTag(tag)) {
            // A stray closing tag must not take the depth below zero, or the next "pre" would
            // count as flowing text.
            if (tag == QLatin1String("pre"))
                preDepth = closing ? qMax(0, preDepth - 1) : preDepth + 1;
            out.blockBreak();
        } else if (isLineTag(tag)) {
            // Tags not named in this chain, such as "b" or "span", add nothing, so "a<b>b</b>"
            // stays one word, "ab".
            out.endLine();
        }
    }
    return out.result();
}

} // namespace zym::mail
