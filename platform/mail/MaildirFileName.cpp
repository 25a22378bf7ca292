// MaildirFileName: names on disk as text, each byte that is no UTF-8 character kept as a character of its own.
#include "platform/mail/MaildirFileName.h"

#include <algorithm>
#include <utility>

namespace zym::mail {

namespace {

// Turns a byte string into text and back without loss. fromBytes decodes with utf8At, which
// accepts one well-formed character or reports length 0, and gives each byte it cannot use a
// character of its own; toBytes turns those characters back into single bytes and encodes the runs
// between them as UTF-8. Both directions rely on isByteChar and kByteCharBase, so a change to the
// range must reach both.
constexpr char32_t kByteCharBase = 0xEF00;
constexpr char32_t kFirstByteChar = kByteCharBase + 0x80;
constexpr char32_t kLastByteChar = kByteCharBase + 0xFF;

bool isByteChar(char32_t c) { return c >= kFirstByteChar && c <= kLastByteChar; }

bool continuation(uchar b) { return (b & 0xC0) == 0x80; }

// The character of the well-formed UTF-8 sequence at bytes[i], and its length; length 0 where the
// byte there starts none (a stray continuation byte, a cut or overlong sequence, a surrogate).
std::pair<char32_t, qsizetype> utf8At(QByteArrayView bytes, qsizetype i)
{
    const auto at = [&](qsizetype k) { return static_cast<uchar>(bytes.at(k)); };
    const uchar lead = at(i);
    const qsizetype left = bytes.size() - i;
    if (lead < 0x80)
        return {lead, 1};
    qsizetype length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        // The narrowed second byte keeps out overlong forms and surrogates: E0 80 80 fails because
        // 0x80 is below 0xA0, and ED A0 80, which would be U+D800, fails because 0xA0 is above
        // 0x9F.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {0, 0};
    }
    // The length test comes first, so the second byte is read only when it exists.
    if (left < length || at(i + 1) < low || at(i + 1) > high)
        return {0, 0};
    for (qsizetype k = 1; k < length; ++k) {
        if (!continuation(at(i + k)))
            return {0, 0};
        c = (c << 6) | (at(i + k) & 0x3F);
    }
    return {c, length};
}

} // namespace

QString MaildirFileName::fromBytes(QByteArrayView bytes)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char b) { return static_cast<uchar>(b) < 0x80; }))
        return QString::fromLatin1(bytes);
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const auto [c, length] = utf8At(bytes, i);
        // A real character inside the byte range is split too, or toBytes would shrink it to one
        // byte: EE BE 80 is U+EF80, so it becomes U+EFEE, U+EFBE, U+EF80 and comes back as the
        // same three bytes.
        if (length == 0 || isByteChar(c)) {
            text += QChar(static_cast<char16_t>(kByteCharBase + static_cast<uchar>(bytes.at(i))));
            ++i;
            continue;
        }
        if (c < 0x10000) {
            text += QChar(static_cast<char16_t>(c));
        } else {
            const char32_t pair[] = {c};
            text += QString::fromUcs4(pair, 1);
        }
        i += length;
    }
    return text;
}

QByteArray MaildirFileName::toBytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (!isByteChar(c))
            continue;
        // Runs are cut only at byte characters, so a surrogate pair stays in one run and is
        // encoded whole.
        bytes += QStringView(text).sliced(runStart, i - runStart).toUtf8();
        bytes += static_cast<char>(c - kByteCharBase);
        runStart = i + 1;
    }
    bytes += QStringView(text).sliced(runStart).toUtf8();
    return bytes;
}

} // namespace zym::mail
