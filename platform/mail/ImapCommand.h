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
    };

    ImapCommand(const char *name, Kind kind);

    ImapCommand &atom(const QByteArray &word);
    ImapCommand &number(qint64 value);
    ImapCommand &string(const QByteArray &bytes);
    ImapCommand &literal(const QByteArray &bytes);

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
