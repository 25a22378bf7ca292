// ImapCommand: an IMAP command put together from atoms, strings and literals, ready to be sent with a tag.
#pragma once

#include <QByteArray>
#include <QList>

namespace zym::mail {

// The command is kept as pieces: text, and literals that go after a "{n}" announcement (the server
// may have to say "+" before a literal is sent). Strings go as quoted strings where the protocol
// allows it and as literals otherwise, so no value can end the command or start another one.
class ImapCommand {
public:
    // A command that the server may be sent again after a lost connection (it changes nothing),
    // or one that must not be repeated without finding out first whether it took place.
    enum class Kind { Reading, Changing };

    struct Piece {
        QByteArray text;
        bool literal = false;
        // A literal's bytes after text, read from a file when the piece is sent: length bytes
        // from offset of the open file fd (not owned).
        int fd = -1;
        qint64 offset = 0;
        qint64 length = 0;
        qint64 size() const { return text.size() + length; }
    };

    ImapCommand(const char *name, Kind kind);

    ImapCommand &atom(const QByteArray &word);
    ImapCommand &number(qint64 value);
    ImapCommand &string(const QByteArray &bytes);
    ImapCommand &literal(const QByteArray &bytes);
    // A literal of head followed by length bytes of the file fd from offset, which stays open
    // until the command has been sent: a message's text goes to the server a piece at a time.
    ImapCommand &literal(const QByteArray &head, int fd, qint64 offset, qint64 length);

    const QByteArray &name() const { return m_name; }
    Kind kind() const { return m_kind; }
    const QList<Piece> &pieces() const { return m_pieces; }

    // The command's line for the tag, with each literal announced as "{n}" (or "{n+}" when the
    // server takes literals without waiting) and its bytes in a piece of their own.
    QList<Piece> wire(const QByteArray &tag, bool nonSynchronizingLiterals) const;

    // Whether bytes can travel as a quoted string: 7-bit text without line ends or NUL.
    static bool quotable(const QByteArray &bytes);

private:
    void appendText(const QByteArray &text);

    QByteArray m_name;
    Kind m_kind;
    QList<Piece> m_pieces;
};

} // namespace zym::mail
