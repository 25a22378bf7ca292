// Reading IMAP responses: status lines with their codes, untagged data, atoms, strings, literals and lists.
#include "platform/mail/ImapResponse.h"

#include "platform/mail/MailError.h"

namespace zym::mail {

namespace {

// Parses one response in a single forward pass over its bytes. ImapResponse::parse() looks at the
// first word to tell continuation, untagged and tagged responses apart; status lines then go
// through readStatusText(), while data goes through Reader::values(), where value() and list()
// call each other for nested lists. All steps share the Reader's position, so each must leave it
// just after what it consumed. The first error ends the parse and is handed up unchanged.
constexpr int kMaxDepth = 64;

// Eighteen digits at most, because the largest qint64 has nineteen: whatever passes here converts
// with toLongLong() without overflow. A longer run of digits is read as an atom.
bool isDigits(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// A cursor over the raw bytes. It holds a reference and no copy, so the byte array must outlive
// it.
class Reader {
public:
    explicit Reader(const QByteArray &raw) : m_raw(raw) {}

    // The bounds test has to come first, since atLineEnd() reads the byte at the cursor without a
    // check of its own.
    bool atEnd() const { return m_pos >= m_raw.size() || atLineEnd(); }
    bool atLineEnd() const { return m_raw.at(m_pos) == '\r' || m_raw.at(m_pos) == '\n'; }
    qsizetype pos() const { return m_pos; }
    void seek(qsizetype pos) { m_pos = pos; }
    char peek() const { return m_pos < m_raw.size() ? m_raw.at(m_pos) : '\0'; }

    void skipSpaces()
    {
        while (m_pos < m_raw.size() && m_raw.at(m_pos) == ' ')
            ++m_pos;
    }

    // A run of characters up to a blank, a bracket or the line end; "[...]" is part of the
    // word, blanks inside it included ("BODY[HEADER.FIELDS (SUBJECT)]").
    QByteArray word()
    {
        // The result is empty, and the cursor unmoved, when it already stands on a separator or at
        // the end; callers test for that.
        const qsizetype start = m_pos;
        int brackets = 0;
        while (m_pos < m_raw.size()) {
            const char c = m_raw.at(m_pos);
            if (c == '\r' || c == '\n')
                break;
            if (brackets == 0 && (c == ' ' || c == '(' || c == ')' || c == '"'))
                break;
            // A "]" without an open "[" is an ordinary character, so the count never falls below
            // zero.
            if (c == '[')
                ++brackets;
            else if (c == ']' && brackets > 0)
                --brackets;
            ++m_pos;
        }
        return m_raw.mid(start, m_pos - start);
    }

    // The rest of the line, without its line end.
    QByteArray rest()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_raw.size() && m_raw.at(m_pos) != '\r' && m_raw.at(m_pos) != '\n')
            ++m_pos;
        return m_raw.mid(start, m_pos - start);
    }

    // Chooses the reader by the first byte and leaves the cursor after the value. Blanks before it
    // must have been skipped already.
    Result<ImapValue> value(int depth)
    {
        // Each nested list adds a level of recursion, so the limit bounds the stack a response can
        // use. Top-level values have depth 0; one at depth 65 is refused.
        if (depth > kMaxDepth)
            return fail("lists nested too deeply");
        if (m_pos >= m_raw.size())
            return fail("a value is missing");
        const char c = m_raw.at(m_pos);
        if (c == '(')
            return list(depth);
        if (c == '"')
            return quoted();
        // A "~" starts a literal only when "{" follows directly; otherwise it begins an atom.
        if (c == '{' || (c == '~' && m_pos + 1 < m_raw.size() && m_raw.at(m_pos + 1) == '{'))
            return literal();
        if (c == ')' || c == '\r' || c == '\n')
            return fail("a value is missing");
        ImapValue atom;
        atom.text = word();
        if (atom.text.isEmpty())
            return fail("an unreadable value");
        // Only a bare word can be NIL: a quoted "NIL" went to quoted() above and stays a string.
        if (atom.text.compare("NIL", Qt::CaseInsensitive) == 0)
            atom.kind = ImapValue::Kind::Nil;
        else
            atom.kind = isDigits(atom.text) ? ImapValue::Kind::Number : ImapValue::Kind::Atom;
        return atom;
    }

    // Values up to the line end.
    Result<std::vector<ImapValue>> values()
    {
        std::vector<ImapValue> out;
        skipSpaces();
        // A stray ")" does not end this loop; value() refuses it, and the whole response fails.
        while (!atEnd()) {
            Result<ImapValue> next = value(0);
            if (!next)
                return next.error();
            out.push_back(std::move(next).value());
            skipSpaces();
        }
        return out;
    }

    Error fail(const char *what) const
    {
        return makeMailError(MailError::StoreFailed, QStringLiteral("The mail server sent a response that cannot be read "
                                                                     "(%1 at byte %2)")
                                                          .arg(QLatin1String(what))
                                                          .arg(m_pos));
    }

private:
    Result<ImapValue> list(int depth)
    {
        ++m_pos; // "("
        ImapValue out;
        out.kind = ImapValue::Kind::List;
        for (;;) {
            skipSpaces();
            // Line ends inside a literal are consumed by literal(), so one met here really means
            // that the line stopped before the ")".
            if (m_pos >= m_raw.size() || atLineEnd())
                return fail("a list is not closed");
            if (m_raw.at(m_pos) == ')') {
                ++m_pos;
                return out;
            }
            Result<ImapValue> item = value(depth + 1);
            if (!item)
                return item.error();
            out.items.push_back(std::move(item).value());
        }
    }

    Result<ImapValue> quoted()
    {
        ++m_pos; // opening quote
        ImapValue out;
        out.kind = ImapValue::Kind::String;
        while (m_pos < m_raw.size()) {
            const char c = m_raw.at(m_pos++);
            if (c == '"')
                return out;
            if (c == '\r' || c == '\n')
                break;
            // A backslash makes the next byte plain text, so an escaped quote does not close the
            // string.
            if (c == '\\' && m_pos < m_raw.size())
                out.text += m_raw.at(m_pos++);
            else
                out.text += c;
        }
        return fail("a quoted string is not closed");
    }

    // With "{5}", CR LF and "hello)" from byte 0, the "}" is at 2, the data starts at 5, and the
    // cursor ends at 10, on the ")".
    Result<ImapValue> literal()
    {
        if (m_raw.at(m_pos) == '~')
            ++m_pos;
        ++m_pos; // "{"
        const qsizetype close = m_raw.indexOf('}', m_pos);
        if (close < 0)
            return fail("a literal has no length");
        // The "+" of a non-synchronizing literal, as in "{5+}", is not part of the length.
        QByteArray digits = m_raw.mid(m_pos, close - m_pos);
        if (digits.endsWith('+'))
            digits.chop(1);
        if (!isDigits(digits))
            return fail("a literal has no length");
        const qint64 length = digits.toLongLong();
        qsizetype start = close + 1;
        if (m_raw.mid(start, 2) == "\r\n")
            start += 2;
        else if (start < m_raw.size() && m_raw.at(start) == '\n')
            start += 1;
        else
            return fail("a literal does not start on a new line");
        // mid() would silently return fewer bytes than announced, so a short literal has to be
        // caught here. A length equal to the bytes left is accepted.
        if (length > m_raw.size() - start)
            return fail("a literal is cut short");
        ImapValue out;
        out.kind = ImapValue::Kind::String;
        out.text = m_raw.mid(start, length);
        m_pos = start + length;
        return out;
    }

    const QByteArray &m_raw;
    qsizetype m_pos = 0;
};

bool isStatusWord(const QByteArray &word)
{
    return word == "OK" || word == "NO" || word == "BAD" || word == "BYE" || word == "PREAUTH";
}

// "[code] text" after a status word.
Status readStatusText(Reader &reader, const QByteArray &raw, ImapResponse &out)
{
    reader.skipSpaces();
    if (reader.peek() == '[') {
        const qsizetype start = reader.pos() + 1;
        int depth = 0;
        // One less than start marks "no closing bracket found"; an empty "[]" gives end equal to
        // start and is a valid, empty code.
        qsizetype end = start - 1;
        for (qsizetype i = start - 1; i < raw.size() && raw.at(i) != '\r' && raw.at(i) != '\n'; ++i) {
            // Counting brackets lets a code contain a bracketed part of its own: only the "]" that
            // matches the first "[" ends it.
            if (raw.at(i) == '[')
                ++depth;
            else if (raw.at(i) == ']' && --depth == 0) {
                end = i;
                break;
            }
        }
        if (end < start)
            return reader.fail("a response code is not closed");
        out.code = raw.mid(start, end - start);
        reader.seek(end + 1);
    }
    reader.skipSpaces();
    out.text = reader.rest();
    return {};
}

} // namespace

bool ImapValue::isAtom(const char *word) const
{
    return kind == Kind::Atom && text.compare(word, Qt::CaseInsensitive) == 0;
}

qint64 ImapValue::number() const
{
    return kind == Kind::Number ? text.toLongLong() : -1;
}

// Steps by two so that a value spelled like the name is not taken for it: in (UID 7 FLAGS ()),
// "uid" matches item 0 and returns item 1. A last name without a value is ignored. The pointer
// leads into items and holds only while that vector is unchanged.
const ImapValue *ImapValue::field(const char *name) const
{
    if (kind != Kind::List)
        return nullptr;
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        if ((items[i].kind == Kind::Atom || items[i].kind == Kind::Number) && items[i].text.compare(name, Qt::CaseInsensitive) == 0)
            return &items[i + 1];
    }
    return nullptr;
}

QByteArray ImapResponse::codeName() const
{
    const qsizetype blank = code.indexOf(' ');
    return (blank < 0 ? code : code.left(blank)).toUpper();
}

// Doubled blanks leave empty pieces after the split; they go first, so that removeFirst() takes
// the code's name.
QList<QByteArray> ImapResponse::codeArguments() const
{
    QList<QByteArray> words = code.split(' ');
    words.removeAll(QByteArray());
    if (!words.isEmpty())
        words.removeFirst();
    return words;
}

// The code is put before the trimmed text, and the status word serves only when both are empty.
QString ImapResponse::describe() const
{
    QString out = QString::fromUtf8(text).trimmed();
    if (!code.isEmpty())
        out = QStringLiteral("[%1] %2").arg(QString::fromUtf8(code), out).trimmed();
    return out.isEmpty() ? QString::fromLatin1(status) : out;
}

Result<ImapResponse> ImapResponse::parse(const QByteArray &raw)
{
    Reader reader(raw);
    ImapResponse out;
    if (raw.startsWith("+")) {
        out.type = Type::Continuation;
        reader.word();
        reader.skipSpaces();
        out.text = reader.rest();
        return out;
    }
    const QByteArray first = reader.word();
    if (first.isEmpty())
        return reader.fail("a response without a tag");
    reader.skipSpaces();
    if (first == "*") {
        out.type = Type::Untagged;
        QByteArray word = reader.word();
        // The number is optional: "* 12 FETCH" sets it to 12, while "* LIST" leaves it at -1 and
        // the word already read is the name.
        if (isDigits(word)) {
            out.number = word.toLongLong();
            reader.skipSpaces();
            word = reader.word();
        }
        word = word.toUpper();
        if (word.isEmpty())
            return reader.fail("an untagged response without a name");
        // A status word after a number is treated as a data name, since status responses carry no
        // number.
        if (out.number < 0 && isStatusWord(word)) {
            out.status = word;
            if (Status read = readStatusText(reader, raw, out); !read)
                return read.error();
            return out;
        }
        out.name = word;
        Result<std::vector<ImapValue>> values = reader.values();
        if (!values)
            return values.error();
        out.values = std::move(values).value();
        return out;
    }
    out.type = Type::Tagged;
    out.tag = first;
    // Tagged responses are accepted only as status responses, so there are no data values to read
    // here.
    const QByteArray word = reader.word().toUpper();
    if (!isStatusWord(word))
        return reader.fail("a tagged response without OK, NO or BAD");
    out.status = word;
    if (Status read = readStatusText(reader, raw, out); !read)
        return read.error();
    return out;
}

} // namespace zym::mail
