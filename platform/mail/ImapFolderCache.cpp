// The per-account file of folder stamps and the newest message each listing found.
#include "platform/mail/ImapFolderCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace zym::mail {

namespace {

// Keeps a small JSON file with one object per mailbox, each holding a stamp and, when there was
// one, the newest message's location. The constructor only works out the path; newest() reads the
// file afresh on each call, and store() reads it, replaces one mailbox's entry and writes the
// whole file back. Nothing but the path stays in memory, and failures on the disk are not reported
// to the caller.
QString cacheFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/zym/imap");
}

// A missing file or broken JSON gives an empty object, so callers see "no entry" and need no error
// path.
QJsonObject readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

// The server is lower-cased and the user is not, so a different spelling of the host finds the
// same file. The line feed keeps "ab" + "c" and "a" + "bc" from hashing alike.
ImapFolderCache::ImapFolderCache(const QString &server, const QString &user)
{
    // The file name says nothing about the account; the account is hashed so any user name is safe.
    const QByteArray key = QCryptographicHash::hash((server.toLower() + QLatin1Char('\n') + user).toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(32);
    m_path = cacheFolder() + QLatin1Char('/') + QString::fromLatin1(key) + QStringLiteral(".json");
}

QString ImapFolderCache::stamp(quint32 uidValidity, quint32 uidNext, qint64 count)
{
    return QStringLiteral("%1 %2 %3").arg(uidValidity).arg(uidNext).arg(count);
}

std::optional<MessageLocation> ImapFolderCache::newest(const QString &mailbox, const QString &stamp) const
{
    const QJsonObject entry = readAll(m_path).value(mailbox).toObject();
    // An unknown mailbox gives an empty object and thus an empty stamp; an entry stored for an
    // empty folder has a stamp but no "entryId".
    if (entry.value(QStringLiteral("stamp")).toString() != stamp || !entry.contains(QStringLiteral("entryId")))
        return std::nullopt;
    MessageLocation where;
    where.entryId = entry.value(QStringLiteral("entryId")).toString();
    where.fileName = entry.value(QStringLiteral("name")).toString();
    where.flags = entry.value(QStringLiteral("flags")).toString();
    where.deliveryMsecs = entry.value(QStringLiteral("delivery")).toInteger();
    where.creationMsecs = entry.value(QStringLiteral("creation")).toInteger();
    if (where.entryId.isEmpty())
        return std::nullopt;
    return where;
}

void ImapFolderCache::store(const QString &mailbox, const QString &stamp, const std::optional<MessageLocation> &newest)
{
    // The other mailboxes' entries are read first because the file is written whole.
    QJsonObject all = readAll(m_path);
    // Starting from an empty entry drops the old message's fields when the folder is now empty.
    QJsonObject entry;
    entry.insert(QStringLiteral("stamp"), stamp);
    if (newest) {
        entry.insert(QStringLiteral("entryId"), newest->entryId);
        entry.insert(QStringLiteral("name"), newest->fileName);
        entry.insert(QStringLiteral("flags"), newest->flags);
        entry.insert(QStringLiteral("delivery"), newest->deliveryMsecs);
        entry.insert(QStringLiteral("creation"), newest->creationMsecs);
    }
    all.insert(mailbox, entry);
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return;
    QSaveFile file(m_path);
    // QSaveFile writes beside the target and renames on commit; without the fallback, open() fails
    // rather than overwriting the old file in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
    (void)file.commit();
}

} // namespace zym::mail
