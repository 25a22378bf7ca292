// LineEndDigest: a digest of a message's text with CR LF read as LF, taken a piece at a time.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>

namespace zym::mail {

// A server may give back a text with other line ends than it was given, so two texts are the same
// when they are once CR LF is read as LF. The text comes in pieces of any size (a CR at the end of
// one piece and the LF at the start of the next are one line end); nothing is kept but the digest.
class LineEndDigest {
public:
    void add(QByteArray piece);
    QByteArray result();

private:
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    bool m_carriage = false;
};

} // namespace zym::mail
