// A digest of a text taken a piece at a time, CR LF read as LF across the pieces' ends.
#include "platform/mail/LineEndDigest.h"

namespace zym::mail {

void LineEndDigest::add(QByteArray piece)
{
    if (m_carriage)
        piece.prepend('\r');
    // A CR at the end waits for the next piece, which may start with its LF.
    m_carriage = piece.endsWith('\r');
    if (m_carriage)
        piece.chop(1);
    piece.replace("\r\n", "\n");
    m_hash.addData(piece);
}

QByteArray LineEndDigest::result()
{
    if (m_carriage)
        m_hash.addData(QByteArrayView("\r"));
    m_carriage = false;
    return m_hash.result();
}

} // namespace zym::mail
