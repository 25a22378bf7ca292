// Modified UTF-7 for IMAP mailbox names.
#include "platform/mail/ImapMailboxName.h"

namespace zym::mail {

namespace {

// Translates mailbox names between UTF-16 text and the ASCII form sent over IMAP. encode() splits
// a name into direct characters, ampersands and runs of everything else, handing each run to
// encodeRun(); decode() walks the bytes from one "&" to the next "-" and undoes this.
bool isDirect(char16_t c)
{
    return c >= 0x20 && c <= 0x7e && c != u'&';
}

// Each UTF-16 unit goes in high byte first, and a surrogate pair simply as two units. For U+00FC
// the bytes 00 FC give base64 "APw", so the result is "&APw-".
QByteArray encodeRun(const QString &run)
{
    QByteArray utf16;
    utf16.reserve(run.size() * 2);
    for (QChar c : run) {
        utf16 += static_cast<char>(c.unicode() >> 8);
        utf16 += static_cast<char>(c.unicode() & 0xff);
    }
    QByteArray base64 = utf16.toBase64(QByteArray::OmitTrailingEquals);
    base64.replace('/', ',');
    return '&' + base64 + '-';
}

} // namespace

QByteArray ImapMailboxName::encode(const QString &name)
{
    QByteArray out;
    out.reserve(name.size());
    qsizetype i = 0;
    while (i < name.size()) {
        const char16_t c = name.at(i).unicode();
        if (c == u'&') {
            out += "&-";
            ++i;
        } else if (isDirect(c)) {
            out += static_cast<char>(c);
            ++i;
        } else {
            qsizetype end = i;
            // An ampersand ends the run because the outer loop writes it as "&-".
            while (end < name.size() && !isDirect(name.at(end).unicode()) && name.at(end) != QLatin1Char('&'))
                ++end;
            out += encodeRun(name.mid(i, end - i));
            i = end;
        }
    }
    return out;
}

QString ImapMailboxName::decode(const QByteArray &wire)
{
    QString out;
    out.reserve(wire.size());
    qsizetype i = 0;
    while (i < wire.size()) {
        const char c = wire.at(i);
        if (c != '&') {
            out += QLatin1Char(c);
            ++i;
            continue;
        }
        const qsizetype end = wire.indexOf('-', i + 1);
        // Without a closing "-" the remainder is copied as it stands and decoding ends.
        if (end < 0) {
            out += QString::fromLatin1(wire.mid(i));
            break;
        }
        if (end == i + 1) {
            out += QLatin1Char('&');
            i = end + 1;
            continue;
        }
        QByteArray base64 = wire.mid(i + 1, end - i - 1);
        base64.replace(',', '/');
        const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        // An odd number of bytes would leave half a UTF-16 unit, so such a run is copied with its
        // "&" and "-".
        if (!decoded || decoded.decoded.size() % 2 != 0) {
            out += QString::fromLatin1(wire.mid(i, end - i + 1));
            i = end + 1;
            continue;
        }
        // The casts to unsigned char matter where char is signed: a low byte of FC would otherwise
        // widen to a negative number and overwrite the high byte in the OR.
        for (qsizetype k = 0; k + 1 < decoded.decoded.size(); k += 2)
            out += QChar(static_cast<char16_t>((static_cast<unsigned char>(decoded.decoded.at(k)) << 8)
                                               | static_cast<unsigned char>(decoded.decoded.at(k + 1))));
        i = end + 1;
    }
    return out;
}

} // namespace zym::mail
