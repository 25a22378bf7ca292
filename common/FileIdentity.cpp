// FileIdentity: the device, inode and birth marks of an open file, and the text form the e-mail database keeps them in.
#include "common/FileIdentity.h"

#include <QStringList>

#include <limits>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace zym {

namespace {

// A mark's field of the text: empty when the file system gives none.
template <typename T>
QString markText(const std::optional<T> &mark)
{
    return mark ? QString::number(*mark) : QString();
}

// A mark's field as the text gives it: nothing when it is empty; false when it is no number.
template <typename T>
bool markFromText(const QString &text, std::optional<T> &mark)
{
    if (text.isEmpty())
        return true;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<T>::min() || (value > 0 && static_cast<qulonglong>(value) > std::numeric_limits<T>::max()))
        return false;
    mark = static_cast<T>(value);
    return true;
}

} // namespace

FileIdentity identityOfOpenFile(int fd)
{
    struct statx st {};
    if (fd < 0 || ::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_BTIME, &st) != 0 || !(st.stx_mask & STATX_INO))
        return {};
    FileIdentity identity{static_cast<quint64>(makedev(st.stx_dev_major, st.stx_dev_minor)), static_cast<quint64>(st.stx_ino)};
    if (st.stx_mask & STATX_BTIME)
        identity.birth = static_cast<qint64>(st.stx_btime.tv_sec) * 1000000000 + st.stx_btime.tv_nsec;
    // Asked of plain files only: a device may take the request for one of its own.
    unsigned int generation = 0;
    if (S_ISREG(st.stx_mode) && ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0)
        identity.generation = generation;
    return identity;
}

bool sameFile(const FileIdentity &recorded, const FileIdentity &file)
{
    if (recorded.isNull() || file.isNull())
        return false;
    if (recorded.isMarked())
        return recorded.inode == file.inode && recorded.birth == file.birth && recorded.generation == file.generation;
    return recorded.device == file.device && recorded.inode == file.inode;
}

QList<FileIdentity> identitiesWith(QList<FileIdentity> identities, const FileIdentity &added)
{
    constexpr qsizetype kMostKept = 4;
    if (added.isNull() || identities.contains(added))
        return identities;
    identities << added;
    while (identities.size() > kMostKept)
        identities.removeFirst();
    return identities;
}

QString identitiesText(const QList<FileIdentity> &identities)
{
    QStringList parts;
    for (const FileIdentity &identity : identities) {
        if (!identity.isNull())
            parts << QStringList{QString::number(identity.device), QString::number(identity.inode), markText(identity.birth),
                                 markText(identity.generation)}
                         .join(QLatin1Char(':'));
    }
    return parts.join(QLatin1Char(' '));
}

QList<FileIdentity> identitiesFromText(const QString &text)
{
    QList<FileIdentity> identities;
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList fields = part.split(QLatin1Char(':'));
        if (fields.size() != 2 && fields.size() != 4)
            continue;
        bool deviceOk = false;
        bool inodeOk = false;
        FileIdentity identity{fields.at(0).toULongLong(&deviceOk), fields.at(1).toULongLong(&inodeOk)};
        if (!deviceOk || !inodeOk || identity.isNull())
            continue;
        if (fields.size() == 4 && (!markFromText(fields.at(2), identity.birth) || !markFromText(fields.at(3), identity.generation)))
            continue;
        if (!identities.contains(identity))
            identities << identity;
    }
    return identities;
}

} // namespace zym
