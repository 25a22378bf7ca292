// OwnFiles: the launcher's record files, taken back only as the very files it wrote, and which file stands at a name.
#include "startup/OwnFiles.h"

#include "platform/files/Descriptor.h"
#include "platform/files/FileOps.h"
#include "platform/files/Sha256.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zym {

namespace {

using files::Descriptor;

QByteArray identityField(const FileIdentity &identity) { return identitiesField({identity}); }

// One identity from its field; null when the field holds anything else.
FileIdentity identityFrom(const QByteArray &field)
{
    // A field with no identity or with several gives null, which read() below never takes as a
    // match.
    const QList<FileIdentity> identities = identitiesFromField(field);
    return identities.size() == 1 ? identities.first() : FileIdentity{};
}

QByteArray digestOf(const QByteArray &text) { return files::Sha256::hash(text).toHex(); }

} // namespace

// The encoding also turns a line break into "%0A", so a field can't spill into the next line of a
// record, whose header is split at line breaks.
QByteArray identitiesField(const QList<FileIdentity> &identities) { return QUrl::toPercentEncoding(identitiesText(identities)); }

QList<FileIdentity> identitiesFromField(const QByteArray &field) { return identitiesFromText(QUrl::fromPercentEncoding(field)); }

NamedFile namedFile(const files::FolderHandle &folder, const QString &name)
{
    NamedFile found;
    const QByteArray bytes = QFile::encodeName(name);
    struct stat st {};
    // A closed folder, or a name that can't be looked at, leaves Kind::None, just as a missing
    // name does.
    if (!folder.isOpen() || ::fstatat(folder.fd(), bytes.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return found;
    // These values stand when the open below fails, as for a file the launcher may not read.
    found.identity = FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
    found.size = qint64(st.st_size);
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005. The seconds are
    // widened before they are multiplied.
    found.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (S_ISREG(st.st_mode)) {
        found.kind = NamedFile::Kind::File;
        // The name may have changed hands since fstatat: O_NOFOLLOW refuses a link put there, and
        // O_NONBLOCK keeps a pipe from holding up the open.
        const Descriptor file(::openat(folder.fd(), bytes.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        // Another file put at the name meanwhile is taken for what it is.
        if (file.get() >= 0 && ::fstat(file.get(), &opened) == 0 && S_ISREG(opened.st_mode)) {
            // Identity, size and time now come from one descriptor, so they describe the same
            // file.
            found.identity = identityOfOpenFile(file.get());
            found.size = qint64(opened.st_size);
            found.modifiedNs = qint64(opened.st_mtim.tv_sec) * 1000000000 + opened.st_mtim.tv_nsec;
        }
    } else if (S_ISLNK(st.st_mode)) {
        found.kind = NamedFile::Kind::Link;
        // O_PATH together with O_NOFOLLOW opens the link itself; without O_PATH the open would
        // fail on a link.
        const Descriptor link(::openat(folder.fd(), bytes.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (link.get() >= 0)
            found.identity = identityOfOpenFile(link.get());
    } else {
        // Folders, pipes and devices are not opened; they keep the identity fstatat gave.
        found.kind = NamedFile::Kind::Other;
    }
    return found;
}

FileIdentity folderIdentity(const files::FolderHandle &folder)
{
    if (!folder.isOpen())
        return {};
    // Opening "." through the handle reaches the same folder even when its path has been renamed
    // meanwhile.
    const Descriptor self(::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return identityOfOpenFile(self.get());
}

Result<files::FolderHandle> openTopFolder(const QString &path)
{
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    return files::FolderHandle::open(folder, folder);
}

Result<Place> placeBelow(const files::FolderHandle &top, const QString &relative)
{
    // Empty parts are kept by the split, so "/a", "a//b", "a/" and an empty text are all refused
    // before any folder is opened.
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return Err(QStringLiteral("\"%1\" does not name a place inside the folder").arg(relative));
    }
    Place place{top, parts.last()};
    // The last part is left out: "x/y/z" opens x, then y inside it, and keeps z as the name.
    // Whether z exists is not checked, and a single name stays in top.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        Result<files::FolderHandle> next = place.folder.folder(parts.at(i));
        if (!next)
            return Err(QStringLiteral("\"%1\": ").arg(relative), next.error());
        place.folder = std::move(next).value();
    }
    return place;
}

Status OwnRecord::write(const files::FolderHandle &folder, const QString &name, const QByteArray &kind, const QByteArray &body)
{
    // Without the folder's identity read() would refuse the record as foreign, so nothing is
    // written then.
    const FileIdentity where = folderIdentity(folder);
    if (where.isNull())
        return makeError(QStringLiteral("The folder \"%1\" cannot be told apart from another.").arg(folder.path()));
    const Result<int> written = folder.replaceWithNew(name, [&](int fd) -> QString {
        // The new file is named only once written: its identity now is the one it keeps in place.
        const FileIdentity self = identityOfOpenFile(fd);
        if (self.isNull())
            return QStringLiteral("the new file cannot be told apart from another");
        // The digest covers the kind, both identities and the body, but not its own line. The kind
        // must be a single line, since read() compares it with one.
        const QByteArray text = kind + "\nfile " + identityField(self) + "\nfolder " + identityField(where) + '\n' + body;
        const QByteArray whole = "digest " + digestOf(text) + '\n' + text;
        if (!files::writeAll(fd, whole) || ::fsync(fd) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    });
    // On success the value is the new file's open descriptor, which is this function's to close.
    if (!written)
        return Status(written.error());
    ::close(written.value());
    return {};
}

OwnRecord::Read OwnRecord::read(const files::FolderHandle &folder, const QString &name, const QByteArray &kind, qint64 bound)
{
    Read found;
    // Looking first tells a missing record from one that is there but can't be opened, which is
    // Unread.
    const NamedFile there = namedFile(folder, name);
    if (there.kind == NamedFile::Kind::None)
        return found;
    const Result<int> opened = folder.openRead(name);
    if (!opened) {
        found.state = State::Unread;
        found.reason = opened.errorText();
        return found;
    }
    // The descriptor stays open to the end, so the bytes and the identity checked below belong to
    // the same file.
    const Descriptor file(opened.value());
    const Result<QByteArray> bytes = files::readWithin(file.get(), bound);
    if (!bytes) {
        found.state = State::Unread;
        found.reason = bytes.errorText();
        return found;
    }
    const QByteArray &whole = bytes.value();
    const qsizetype firstEnd = whole.indexOf('\n');
    const QByteArray text = firstEnd < 0 ? QByteArray() : whole.mid(firstEnd + 1);
    // The state is set ahead of the checks it covers: Damaged for the digest and the header, then
    // Foreign for the two identities, and Own once all have passed.
    found.state = State::Damaged;
    if (firstEnd < 0 || whole.left(firstEnd) != "digest " + digestOf(text)) {
        found.reason = QStringLiteral("its text is not whole as it was written");
        return found;
    }
    // The line break after the folder line yields a fourth piece even when the body is empty,
    // hence the minimum of four.
    const QList<QByteArray> header = text.split('\n');
    if (header.size() < 4 || header.at(0) != kind || !header.at(1).startsWith("file ") || !header.at(2).startsWith("folder ")) {
        found.reason = QStringLiteral("it is not a record of this kind (\"%1\")").arg(QString::fromLatin1(kind));
        return found;
    }
    found.state = State::Foreign;
    // 5 is the length of "file ", as 7 below is that of "folder ".
    const FileIdentity self = identityFrom(header.at(1).mid(5));
    if (self.isNull() || self != identityOfOpenFile(file.get())) {
        found.reason = QStringLiteral("it is not the file that was written there (a copy, or one put there by hand)");
        return found;
    }
    const FileIdentity where = identityFrom(header.at(2).mid(7));
    if (where.isNull() || where != folderIdentity(folder)) {
        found.reason = QStringLiteral("it was written in another folder");
        return found;
    }
    found.state = State::Own;
    // The 3 stands for the line breaks after the header lines: with lines of 10, 20 and 22 bytes
    // the body starts at byte 55. Cutting it from the text keeps its own line breaks.
    found.body = text.mid(header.at(0).size() + header.at(1).size() + header.at(2).size() + 3);
    return found;
}

} // namespace zym
