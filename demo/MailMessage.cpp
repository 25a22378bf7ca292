// RFC 5322 message building for demo offices and test fixtures.
#include "demo/MailMessage.h"

#include <QLocale>
#include <QTimeZone>

namespace zym::demo {

namespace {

// Empty text counts as plain. Tabs and line breaks do not, so a header value holding a line break
// gets encoded instead of starting a new header line.
bool isPlainAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// Gives one of three forms: the bare address when there is no name, a quoted name when it is plain
// ASCII, or encoded words otherwise.
QByteArray formatAddress(const MailAddress &a)
{
    if (a.name.isEmpty())
        return a.address.toUtf8();
    if (isPlainAscii(a.name)) {
        QString quoted = a.name;
        // Backslashes go first. In the other order, the backslash just added before a quote would
        // itself be doubled.
        quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        return '"' + quoted.toUtf8() + "\" <" + a.address.toUtf8() + '>';
    }
    // No quotes here, because mail readers do not decode encoded words inside a quoted string.
    return encodeHeaderText(a.name) + " <" + a.address.toUtf8() + '>';
}

QByteArray formatAddressList(const QList<MailAddress> &list)
{
    QByteArrayList parts;
    for (const MailAddress &a : list)
        parts << formatAddress(a);
    return parts.join(", ");
}

QByteArray rfc2822Date(const QDateTime &when)
{
    // English names whatever the locale, as mail requires.
    const QLocale c = QLocale::c();
    // The sign is written separately from the absolute value. An offset of -19800 seconds gives
    // 330 minutes and so -0530.
    const int offsetSeconds = when.offsetFromUtc();
    const int offsetMinutes = std::abs(offsetSeconds) / 60;
    const QString zone = QString::asprintf("%c%02d%02d", offsetSeconds < 0 ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60);
    return (c.toString(when, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

// MIME allows at most 76 characters on a base64 line, which is 57 bytes of data. Empty data gives
// no line at all.
QByteArray wrapBase64(const QByteArray &data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + "\r\n";
    return out;
}

// Returns the part's own headers, the blank line and the body, so toBytes can use it for a whole
// message or for one part.
QByteArray textPart(const QString &body)
{
    QByteArray text = body.toUtf8();
    // Reducing CRLF to LF first keeps an existing CRLF from turning into CR CR LF.
    text.replace("\r\n", "\n").replace("\n", "\r\n");
    // Line feeds are taken out for the test because isPlainAscii refuses them. A tab is still
    // refused and leads to base64.
    if (isPlainAscii(QString(body).remove(QLatin1Char('\n'))))
        return "Content-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: 7bit\r\n\r\n" + text + "\r\n";
    return "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" + wrapBase64(body.toUtf8());
}

} // namespace

QByteArray encodeHeaderText(const QString &text)
{
    if (isPlainAscii(text))
        return text.toUtf8();
    // Encoded words stay under the 75-character limit by splitting on whole characters.
    QByteArrayList words;
    QString chunk;
    for (QChar c : text) {
        // Forty bytes become 56 base64 characters, and the 12 characters around them make 68,
        // below the limit.
        if ((chunk + c).toUtf8().size() > 40) {
            words << "=?UTF-8?B?" + chunk.toUtf8().toBase64() + "?=";
            chunk.clear();
        }
        chunk += c;
    }
    if (!chunk.isEmpty())
        words << "=?UTF-8?B?" + chunk.toUtf8().toBase64() + "?=";
    // The line break and space fold the header. Readers drop the white space between neighbouring
    // encoded words, so the text joins up again.
    return words.join("\r\n ");
}

// The setters store their values and return the message for chaining; formatting waits until
// toBytes. This one replaces the sender, while to, cc, attach and header add to a list.
MailMessage &MailMessage::from(const QString &name, const QString &address)
{
    m_from = {name, address};
    return *this;
}

MailMessage &MailMessage::to(const QString &name, const QString &address)
{
    m_to.append({name, address});
    return *this;
}

MailMessage &MailMessage::cc(const QString &name, const QString &address)
{
    m_cc.append({name, address});
    return *this;
}

MailMessage &MailMessage::subject(const QString &text)
{
    m_subject = text;
    return *this;
}

MailMessage &MailMessage::date(const QDateTime &when)
{
    m_date = when;
    return *this;
}

MailMessage &MailMessage::messageId(const QString &id)
{
    m_messageId = id;
    return *this;
}

MailMessage &MailMessage::inReplyTo(const QString &id)
{
    m_inReplyTo = id;
    return *this;
}

MailMessage &MailMessage::body(const QString &text)
{
    m_body = text;
    return *this;
}

MailMessage &MailMessage::attach(const QString &fileName, const QString &contentType, const QByteArray &content)
{
    m_attachments.append({fileName, contentType, content});
    return *this;
}

MailMessage &MailMessage::header(const QString &name, const QString &value)
{
    m_headers.append({name, value});
    return *this;
}

QByteArray MailMessage::toBytes() const
{
    QByteArray out;
    out += "From: " + formatAddress(m_from) + "\r\n";
    if (!m_to.isEmpty())
        out += "To: " + formatAddressList(m_to) + "\r\n";
    if (!m_cc.isEmpty())
        out += "Cc: " + formatAddressList(m_cc) + "\r\n";
    out += "Subject: " + encodeHeaderText(m_subject) + "\r\n";
    // Without a valid date the current time is used, the same fallback as MaildirWriter::deliver
    // has for the file time.
    out += "Date: " + rfc2822Date(m_date.isValid() ? m_date : QDateTime::currentDateTime()) + "\r\n";
    if (!m_messageId.isEmpty())
        out += "Message-ID: <" + m_messageId.toUtf8() + ">\r\n";
    if (!m_inReplyTo.isEmpty())
        out += "In-Reply-To: <" + m_inReplyTo.toUtf8() + ">\r\nReferences: <" + m_inReplyTo.toUtf8() + ">\r\n";
    for (const auto &[name, value] : m_headers)
        out += name.toUtf8() + ": " + encodeHeaderText(value) + "\r\n";
    out += "MIME-Version: 1.0\r\n";

    // The part's headers follow straight on and become the message's own, so no blank line may be
    // added before them.
    if (m_attachments.isEmpty())
        return out + textPart(m_body);

    // The characters "=_" cannot occur in base64 data, so an encoded attachment cannot contain the
    // boundary.
    const QByteArray boundary = "=_zym_" + QByteArray::number(qHash(m_messageId + m_subject), 16) + "_part";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    out += "--" + boundary + "\r\n" + textPart(m_body);
    for (const MailAttachment &a : m_attachments) {
        const QByteArray name = encodeHeaderText(a.fileName);
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + a.contentType.toUtf8() + "; name=\"" + name + "\"\r\n";
        out += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        out += wrapBase64(a.content);
    }
    // The two trailing hyphens mark the end of the last part.
    out += "--" + boundary + "--\r\n";
    return out;
}

} // namespace zym::demo
