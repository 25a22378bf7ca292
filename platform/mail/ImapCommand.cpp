// Putting IMAP commands together: quoting, literals and their announcements.
#include "platform/mail/ImapCommand.h"

namespace zym::mail {

ImapCommand::ImapCommand(const char *name, Kind kind) : m_name(name), m_kind(kind)
{
    m_pieces.append(Piece{m_name, false});
}

void ImapCommand::appendText(const QByteArray &text)
{
    // A literal's byte count is announced to the server, so text after one starts a new piece
    // instead of growing it.
    if (m_pieces.isEmpty() || m_pieces.last().literal)
        m_pieces.append(Piece{text, false});
    else
        m_pieces.last().text += text;
}

ImapCommand &ImapCommand::atom(const QByteArray &word)
{
    appendText(' ' + word);
    return *this;
}

ImapCommand &ImapCommand::number(qint64 value)
{
    return atom(QByteArray::number(value));
}

bool ImapCommand::quotable(const QByteArray &bytes)
{
    for (char c : bytes) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the range test
        // without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u == 0 || u >= 0x80 || c == '\r' || c == '\n')
            return false;
    }
    return true;
}

ImapCommand &ImapCommand::string(const QByteArray &bytes)
{
    if (!quotable(bytes))
        return literal(bytes);
    QByteArray quoted;
    quoted.reserve(bytes.size() + 3);
    quoted += " \"";
    for (char c : bytes) {
        // Unescaped, either character would change where the string ends: a"b goes out as "a\"b".
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    appendText(quoted);
    return *this;
}

ImapCommand &ImapCommand::literal(const QByteArray &bytes)
{
    // The space joins the text before the announcement, so it is not counted among the literal's
    // bytes.
    appendText(QByteArray(" "));
    m_pieces.append(Piece{bytes, true});
    return *this;
}

ImapCommand &ImapCommand::literal(const QByteArray &head, int fd, qint64 offset, qint64 length)
{
    appendText(QByteArray(" "));
    m_pieces.append(Piece{head, true, fd, offset, length});
    return *this;
}

// LOGIN with the string bob and a 5-byte literal, tag A1, gives three pieces: A1 LOGIN "bob" {5}
// with its line end, the 5 bytes, and a bare line end.
QList<ImapCommand::Piece> ImapCommand::wire(const QByteArray &tag, bool nonSynchronizingLiterals) const
{
    QList<Piece> out;
    QByteArray line = tag + ' ';
    for (const Piece &piece : m_pieces) {
        if (!piece.literal) {
            line += piece.text;
            continue;
        }
        line += '{' + QByteArray::number(piece.size()) + (nonSynchronizingLiterals ? "+}\r\n" : "}\r\n");
        out.append(Piece{line, false});
        out.append(piece);
        line.clear();
    }
    // Needed even straight after a literal, whose counted bytes do not end the command.
    line += "\r\n";
    out.append(Piece{line, false});
    return out;
}

} // namespace zym::mail
