// FileIdentity: the device and inode of an open file, and the text form the e-mail database keeps them in.
#include "common/FileIdentity.h"

#include <QStringList>

#include <sys/stat.h>

namespace zym {

FileIdentity identityOfOpenFile(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return {};
    return {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

QString identitiesText(const QList<FileIdentity> &identities)
{
    QStringList parts;
    for (const FileIdentity &identity : identities) {
        if (!identity.isNull())
            parts << QString::number(identity.device) + QLatin1Char(':') + QString::number(identity.inode);
    }
    return parts.join(QLatin1Char(' '));
}

QList<FileIdentity> identitiesFromText(const QString &text)
{
    QList<FileIdentity> identities;
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool deviceOk = false;
        bool inodeOk = false;
        const FileIdentity identity{part.section(QLatin1Char(':'), 0, 0).toULongLong(&deviceOk),
                                    part.section(QLatin1Char(':'), 1).toULongLong(&inodeOk)};
        if (deviceOk && inodeOk && part.count(QLatin1Char(':')) == 1 && !identity.isNull() && !identities.contains(identity))
            identities << identity;
    }
    return identities;
}

} // namespace zym
