// AgentCommandLine: joining the arguments, finding the keywords and reading the mailbox id.
#include "agent/core/AgentCommandLine.h"

namespace zym {

namespace {

constexpr qsizetype kMailboxIdChars = 3;

} // namespace

AgentCommandLine::AgentCommandLine(const QString &line) : m_line(line), m_upper(line.toUpper()) {}

QString AgentCommandLine::join(const QStringList &arguments) { return arguments.join(QLatin1Char(' ')); }

qint32 AgentCommandLine::mailboxId() const
{
    static const QLatin1String marker("MAILBOXID=");
    const qsizetype at = m_upper.indexOf(marker);
    if (at < 0)
        return 0;
    // A blank uses up one of the three characters, so "MAILBOXID= 123" reads 12. At the end of the
    // line mid returns fewer characters, or none.
    const QString chars = m_upper.mid(at + marker.size(), kMailboxIdChars);
    qint32 id = 0;
    for (const QChar c : chars) {
        if (c == QLatin1Char(' '))
            continue;
        // Only ASCII digits pass, which keeps the subtraction below within 0 to 9.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // "12" goes from 1 to 1 * 10 + 2 = 12.
        id = id * 10 + (c.unicode() - '0');
    }
    return id;
}

} // namespace zym
