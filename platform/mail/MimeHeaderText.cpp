// MimeHeaderText: the part of a header value's encoding that needs no GMime, so that a program
// that loads the parser only when it reads a message writes plain values without loading it.
#include "platform/mail/MimeParser.h"

#include <utility>

namespace zym::mail {

QByteArray MimeParser::encodeHeaderText(const QString &text)
{
    QString oneLine = text;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (QChar c : std::as_const(oneLine)) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return encodeWords(oneLine);
    }
    return oneLine.toLatin1();
}

} // namespace zym::mail
