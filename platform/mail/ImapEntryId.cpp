// Entry ids of messages on an IMAP server.
#include "platform/mail/ImapEntryId.h"

#include <QCryptographicHash>
#include <QList>

namespace zym::mail {

namespace {

// The header block's fields, each with its folded lines and without line ends.
QList<QByteArray> fieldLines(const QByteArray &headerBlock)
{
    QList<QByteArray> lines;
    for (QByteArray line : headerBlock.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break;
        lines.append(line);
    }
    return lines;
}

bool fieldNamed(const QByteArray &line, const char *name)
{
    const qsizetype length = qstrlen(name);
    return line.size() > length && line.at(length) == ':' && line.left(length).compare(name, Qt::CaseInsensitive) == 0;
}

bool isContinuation(const QByteArray &line)
{
    return !line.isEmpty() && (line.at(0) == ' ' || line.at(0) == '\t');
}

} // namespace

QByteArray ImapEntryId::messageIdText(const QByteArray &headerBlock)
{
    const QList<QByteArray> lines = fieldLines(headerBlock);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!fieldNamed(lines.at(i), "Message-ID"))
            continue;
        QByteArray value = lines.at(i).mid(lines.at(i).indexOf(':') + 1);
        for (qsizetype k = i + 1; k < lines.size() && isContinuation(lines.at(k)); ++k)
            value += lines.at(k);
        QByteArray text;
        for (char c : value) {
            if (c == ' ' || c == '\t' || c == '<' || c == '>')
                continue;
            if (c < 0x21 || c > 0x7e || c == '"' || c == '\\')
                return {};
            text += c;
        }
        return text.left(kMaxMessageIdBytes);
    }
    return {};
}

QString ImapEntryId::fromHeaderBlock(const QByteArray &headerBlock)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    bool skipping = false;
    for (const QByteArray &line : fieldLines(headerBlock)) {
        if (isContinuation(line) && skipping)
            continue;
        skipping = fieldNamed(line, "X-Message-Flag");
        if (skipping)
            continue;
        digest.addData(line);
        digest.addData(QByteArrayView("\n"));
    }
    const QByteArray hash = digest.result().toHex().toUpper().left(kDigestDigits);
    return QString::fromLatin1(messageIdText(headerBlock).toHex().toUpper() + hash);
}

QByteArray ImapEntryId::searchText(const QString &entryId)
{
    if (entryId.size() <= kDigestDigits || (entryId.size() - kDigestDigits) % 2 != 0)
        return {};
    const QByteArray hex = entryId.left(entryId.size() - kDigestDigits).toLatin1();
    for (char c : hex) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return {};
    }
    return QByteArray::fromHex(hex);
}

} // namespace zym::mail
