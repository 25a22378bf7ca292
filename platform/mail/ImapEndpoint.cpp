// Where an IMAP server listens: the mailbox's server setting read and shown.
#include "platform/mail/ImapEndpoint.h"

#include "platform/mail/MailError.h"

namespace zym::mail {

QString ImapEndpoint::text() const
{
    // A colon in the host means an IPv6 address, which needs brackets to keep the port apart: host
    // "::1" with port 993 is shown as "[::1]:993", a form that parse() reads back.
    const QString shown = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return shown + QLatin1Char(':') + QString::number(port);
}

Result<ImapEndpoint> ImapEndpoint::parse(const QString &server)
{
    const QString text = server.trimmed();
    auto bad = [&](const QString &why) {
        return makeMailError(MailError::LogonFailed, QStringLiteral("The mail server \"%1\" cannot be reached: %2").arg(text, why));
    };
    if (text.isEmpty())
        return makeMailError(MailError::LogonFailed, QStringLiteral("No mail server is given (ExchangeServerName is empty)"));
    ImapEndpoint endpoint;
    QString portText;
    // For "[::1]:143" the bracket closes at index 4, so the host is "::1" and the text after it,
    // ":143", gives the port text "143".
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return bad(QStringLiteral("the address has no closing \"]\""));
        endpoint.host = text.mid(1, close - 1);
        const QString after = text.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':')))
                return bad(QStringLiteral("only a port may follow the address"));
            portText = after.mid(1);
        }
    } else if (text.count(QLatin1Char(':')) == 1) {
        // Exactly one colon separates host and port. Two or more can only be a bare IPv6 address,
        // which is taken whole.
        endpoint.host = text.section(QLatin1Char(':'), 0, 0);
        portText = text.section(QLatin1Char(':'), 1);
    } else {
        endpoint.host = text; // a host name, or an IPv6 address without a port
    }
    if (endpoint.host.isEmpty())
        return bad(QStringLiteral("no host name is given"));
    for (QChar c : std::as_const(endpoint.host)) {
        if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('@'))
            return bad(QStringLiteral("the host name holds \"%1\"").arg(c));
    }
    // Stays null when the setting names no port, and the default of 993 is kept.
    if (!portText.isNull()) {
        bool ok = false;
        const uint port = portText.toUInt(&ok);
        // The range is checked before narrowing: 70000 would otherwise become port 4464.
        if (!ok || port == 0 || port > 65535)
            return bad(QStringLiteral("\"%1\" is not a port").arg(portText));
        endpoint.port = static_cast<quint16>(port);
    }
    // Set from the final port, so "host:993" and "host" mean the same.
    endpoint.implicitTls = endpoint.port == 993;
    return endpoint;
}

} // namespace zym::mail
