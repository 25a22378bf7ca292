// Folder name escaping for Maildir directory names.
#include "platform/mail/FolderNameCodec.h"

#include "platform/mail/MailError.h"

namespace zym::mail {

namespace {

// Converts folder names to directory names and back, writing each character that cannot stand as a
// backslash and two hexadecimal digits. For example, "a/b" is stored as "a\2fb". The backslash is
// escaped too, so decoding an encoded name gives the original again.
constexpr qsizetype kMaxNameBytes = 255;

void appendEscape(QString &out, char16_t c)
{
    // Padded to two digits, because decode() reads exactly two: a tab becomes "\09". The callers
    // pass ASCII characters only, so two digits are enough.
    out += QStringLiteral("\\%1").arg(static_cast<int>(c), 2, 16, QLatin1Char('0'));
}

// Gives -1 for anything but a hexadecimal digit. Upper case is accepted although appendEscape()
// writes lower case.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

Result<QString> FolderNameCodec::encode(const QString &name)
{
    if (name.isEmpty())
        return makeMailError(MailError::InvalidName, QStringLiteral("A folder name cannot be empty"));

    QString out;
    out.reserve(name.size() + 8);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        // A dot or tilde matters only in first place: ".a.b" becomes "\2ea.b".
        const bool special = c == u'/' || c == u'\\' || c < 0x20 || c == 0x7f
                             || (i == 0 && (c == u'.' || c == u'~'));
        if (special)
            appendEscape(out, c);
        else
            out += QChar(c);
    }
    // The comparison heeds case, so "Cur" is kept while "cur" becomes "\63ur".
    if (out == QLatin1String("cur") || out == QLatin1String("new") || out == QLatin1String("tmp")) {
        const char16_t first = out.at(0).unicode();
        out.remove(0, 1);
        QString escaped;
        appendEscape(escaped, first);
        out.prepend(escaped);
    }
    // The limit counts UTF-8 bytes after escaping, not characters: 100 slashes grow to 300 bytes
    // and are refused.
    if (out.toUtf8().size() > kMaxNameBytes)
        return makeMailError(MailError::InvalidName,
                             QStringLiteral("The folder name \"%1\" is too long to be stored").arg(name));
    return out;
}

QString FolderNameCodec::decode(const QString &storedName)
{
    if (!storedName.contains(QLatin1Char('\\')))
        return storedName;
    QString out;
    out.reserve(storedName.size());
    for (qsizetype i = 0; i < storedName.size(); ++i) {
        const QChar c = storedName.at(i);
        // Two characters must follow the backslash; a shorter tail such as "\2" is copied as it
        // stands.
        if (c == QLatin1Char('\\') && i + 2 < storedName.size()) {
            const int high = hexValue(storedName.at(i + 1));
            const int low = hexValue(storedName.at(i + 2));
            // Only ASCII is ever escaped; anything above would be half of a UTF-8 sequence.
            if (high >= 0 && low >= 0 && high < 8) {
                // For "\2f" this is 2 * 16 + 15 = 47, the slash. The loop's own step passes the
                // backslash, the added 2 the digits.
                out += QChar(static_cast<char16_t>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace zym::mail
