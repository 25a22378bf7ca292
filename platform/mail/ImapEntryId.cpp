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
        // An empty line ends the headers, so a body that follows is never read.
        if (line.isEmpty())
            break;
        // A folded field takes several entries here; the callers find its further lines with
        // isContinuation().
        lines.append(line);
    }
    return lines;
}

bool fieldNamed(const QByteArray &line, const char *name)
{
    const qsizetype length = qstrlen(name);
    // The colon must follow the name directly, so "Message-ID-Old:" does not pass for
    // "Message-ID:".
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
        // "Message-ID: <a1@h>" gives "a1@h": blanks and angle brackets are left out, and folded
        // lines are joined first. Only the first such field counts, even when it yields nothing.
        QByteArray value = lines.at(i).mid(lines.at(i).indexOf(':') + 1);
        for (qsizetype k = i + 1; k < lines.size() && isContinuation(lines.at(k)); ++k)
            value += lines.at(k);
        QByteArray text;
        for (char c : value) {
            if (c == ' ' || c == '\t' || c == '<' || c == '>')
                continue;
            // One unusable character discards the whole id. Bytes above 0x7f are caught whether
            // char is signed (negative, below 0x21) or not.
            if (c < 0x21 || c > 0x7e || c == '"' || c == '\\')
                return {};
            text += c;
        }
        return text.left(kMaxMessageIdBytes);
    }
    return {};
}

QString ImapEntryId::keyOf(const QByteArray &headerBlock)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    bool skipping = false;
    for (const QByteArray &line : fieldLines(headerBlock)) {
        if (isContinuation(line) && skipping)
            continue;
        // X-Message-Flag and its folded lines stay out of the digest, so setting or clearing that
        // field does not change a message's key.
        skipping = fieldNamed(line, "X-Message-Flag");
        if (skipping)
            continue;
        digest.addData(line);
        // Keeps line borders in the digest: "ab", "c" and "a", "bc" hash differently.
        digest.addData(QByteArrayView("\n"));
    }
    const QByteArray hash = digest.result().toHex().toUpper().left(kDigestDigits);
    // The id "a1@h" becomes "61314068" in front of the digest digits. Without an id the key is the
    // digest alone.
    return QString::fromLatin1(messageIdText(headerBlock).toHex().toUpper() + hash);
}

QString ImapEntryId::folderKey(const QStringList &folder)
{
    QStringList names = folder;
    // The server knows its Inbox by that name in any letter case.
    if (!names.isEmpty() && names.first().compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0)
        names.first() = QStringLiteral("INBOX");
    const QByteArray path = names.join(QLatin1Char('/')).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().toUpper().left(kFolderDigits));
}

QString ImapEntryId::make(const QString &key, const QStringList &folder, quint32 uidValidity, quint32 uid)
{
    // The parts hold no "-" of their own, being hex digits and numbers, which lets parse() split
    // on it.
    return QStringLiteral("%1-%2-%3-%4").arg(key, folderKey(folder)).arg(uidValidity).arg(uid);
}

QString ImapEntryId::make(const QByteArray &headerBlock, const QStringList &folder, quint32 uidValidity, quint32 uid)
{
    return make(keyOf(headerBlock), folder, uidValidity, uid);
}

namespace {

bool upperHex(const QString &text)
{
    for (QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return true;
}

bool validKey(const QString &key)
{
    // What precedes the digest is an id in hex, two digits a byte, so its length must be even. It
    // may be empty.
    return key.size() >= ImapEntryId::kDigestDigits && (key.size() - ImapEntryId::kDigestDigits) % 2 == 0 && upperHex(key);
}

} // namespace

ImapEntryId::Parts ImapEntryId::parse(const QString &entryId)
{
    Parts parts;
    const QStringList words = entryId.split(QLatin1Char('-'));
    // A key on its own is accepted too; folder and UID are then left unset.
    if (words.size() == 1) {
        if (validKey(entryId))
            parts.key = entryId;
        return parts;
    }
    if (words.size() != 4 || !validKey(words.at(0)) || words.at(1).size() != kFolderDigits || !upperHex(words.at(1)))
        return parts;
    bool okValidity = false;
    bool okUid = false;
    const quint32 uidValidity = words.at(2).toUInt(&okValidity);
    const quint32 uid = words.at(3).toUInt(&okUid);
    // Comparing the numbers with their printed form refuses "007" and "+7", so each message
    // position has one spelling only.
    if (!okValidity || !okUid || uid == 0 || QString::number(uidValidity) != words.at(2) || QString::number(uid) != words.at(3))
        return parts;
    parts.key = words.at(0);
    parts.folderKey = words.at(1);
    parts.uidValidity = uidValidity;
    parts.uid = uid;
    return parts;
}

QByteArray ImapEntryId::searchText(const QString &key)
{
    if (!validKey(key))
        return {};
    // Undoes keyOf(): without the digest, "61314068" decodes to "a1@h". The result is empty both
    // for a malformed key and for a message without a usable id.
    return QByteArray::fromHex(key.left(key.size() - kDigestDigits).toLatin1());
}

} // namespace zym::mail
