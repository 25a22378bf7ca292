// Maildir folder creation and delivery for demo offices and test fixtures.
#include "demo/MaildirWriter.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>

#include <atomic>
#include <unistd.h>

namespace zym::demo {

// Folders that already exist count as success, so deliver can call this before each message.
Status MaildirWriter::createFolder(const QString &folder)
{
    for (const char *sub : {"cur", "new", "tmp"}) {
        if (!QDir().mkpath(folder + QLatin1Char('/') + QLatin1String(sub)))
            return makeError(QStringLiteral("Cannot create the mail folder %1").arg(folder));
    }
    return {};
}

Result<QString> MaildirWriter::deliver(const QString &folder, const QByteArray &message, bool seen,
                                       const QDateTime &received)
{
    if (Status made = createFolder(folder); !made)
        return made.error();

    // Shared by all calls in the process, so two messages with the same received time still get
    // different names.
    static std::atomic<int> counter{0};
    const QDateTime when = received.isValid() ? received : QDateTime::currentDateTime();
    // A slash would split the path, and a colon starts the flags in a Maildir file name, so both
    // are written as octal codes.
    const QString host = QHostInfo::localHostName().replace(QLatin1Char('/'), QLatin1String("\\057"))
                             .replace(QLatin1Char(':'), QLatin1String("\\072"));
    // The M part is in microseconds: 250 milliseconds give M250000.
    const QString unique = QStringLiteral("%1.M%2P%3Q%4.%5")
                               .arg(when.toSecsSinceEpoch())
                               .arg(when.time().msec() * 1000)
                               .arg(::getpid())
                               .arg(++counter)
                               .arg(host);

    const QString tmpPath = folder + QStringLiteral("/tmp/") + unique;
    QFile file(tmpPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(message) != message.size()) {
        file.remove();
        return makeError(QStringLiteral("Cannot write the message into %1").arg(folder));
    }
    file.flush();
    // Set after the flush, because writing out buffered data later would change the time again.
    file.setFileTime(when, QFileDevice::FileModificationTime);
    file.close();

    const QString target = seen ? folder + QStringLiteral("/cur/") + unique + QStringLiteral(":2,S")
                                : folder + QStringLiteral("/new/") + unique;
    // The file is complete before it moves, so a reader of new or cur does not meet half a
    // message. The returned name leaves out the ":2,S" suffix.
    if (!QFile::rename(tmpPath, target)) {
        QFile::remove(tmpPath);
        return makeError(QStringLiteral("Cannot deliver the message into %1").arg(folder));
    }
    return unique;
}

} // namespace zym::demo
