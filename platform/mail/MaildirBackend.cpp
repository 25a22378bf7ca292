// The Maildir store: folders as directories, messages as files, moves as renames.
#include "platform/mail/MaildirBackend.h"

#include "platform/files/FileOps.h"
#include "platform/mail/FolderNameCodec.h"
#include "platform/mail/MailError.h"
#include "platform/mail/MaildirFileName.h"
#include "platform/mail/RawHeaders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <functional>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym::mail {

namespace {

constexpr qsizetype kHeaderReadLimit = 1024 * 1024;
constexpr qsizetype kCopyChunk = 64 * 1024;
// How often a step is repeated on a message that another program renamed in the meantime.
constexpr int kRenameAttempts = 20;
constexpr int kMaxFolderDepth = 32;

// Every name the store reads from a folder is made text, and every path made bytes, the one way
// that gives each name back as it is: a message whose name is not UTF-8 is found again by its id.
QByteArray native(const QString &path)
{
    return MaildirFileName::toBytes(path);
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString displayPath(const QStringList &folder)
{
    QStringList names;
    for (const QString &stored : folder)
        names << FolderNameCodec::decode(stored);
    return names.isEmpty() ? QStringLiteral("(top of the store)") : names.join(QLatin1Char('/'));
}

QString sortedFlags(QString flags)
{
    std::sort(flags.begin(), flags.end());
    flags.erase(std::unique(flags.begin(), flags.end()), flags.end());
    return flags;
}

bool isSizeField(QStringView field)
{
    if (field.size() < 3 || (!field.startsWith(u"S=") && !field.startsWith(u"W=")))
        return false;
    for (const QChar c : field.mid(2)) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    }
    return true;
}

// The unique name less its ",S=<size>" and ",W=<size>" fields: a mail server may write the
// message's size into its name, and that changes when the message is rewritten while the message
// stays the same one.
QString withoutSizeFields(const QString &unique)
{
    if (!unique.contains(QLatin1String(",S=")) && !unique.contains(QLatin1String(",W=")))
        return unique;
    const QStringList fields = unique.split(QLatin1Char(','));
    QStringList kept{fields.first()};
    for (qsizetype i = 1; i < fields.size(); ++i) {
        if (!isSizeField(fields.at(i)))
            kept << fields.at(i);
    }
    return kept.join(QLatin1Char(','));
}

// The unique name with the sizes it carries (if any) set to the file's new ones.
QString withSizeFields(const QString &unique, qint64 size, qint64 virtualSize)
{
    QStringList fields = unique.split(QLatin1Char(','));
    for (qsizetype i = 1; i < fields.size(); ++i) {
        if (!isSizeField(fields.at(i)))
            continue;
        const bool real = fields.at(i).startsWith(QLatin1Char('S'));
        fields[i] = (real ? QStringLiteral("S=") : QStringLiteral("W=")) + QString::number(real ? size : virtualSize);
    }
    return fields.join(QLatin1Char(','));
}

// The part of a file name before its info ("<unique>:2,<flags>" in cur/; a file in new/ has none).
QString uniquePart(const QString &name)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon >= 0 ? name.left(colon) : name;
}

// "<unique>:2,<flags>" in cur/; a file in new/ carries no flags yet. The entry id is the unique
// part without its size fields.
void splitFileName(bool inCur, const QString &name, QString &entryId, QString &flags)
{
    flags.clear();
    if (inCur) {
        const qsizetype info = name.indexOf(QLatin1String(":2,"));
        if (info >= 0) {
            entryId = withoutSizeFields(name.left(info));
            flags = sortedFlags(name.mid(info + 3));
            return;
        }
    }
    entryId = withoutSizeFields(uniquePart(name));
}

// The time at which the unique name was made ("<seconds>.M<microseconds>P..."), which is
// when the message first came into the store.
qint64 creationFromEntryId(const QString &entryId, qint64 fallback)
{
    qsizetype i = 0;
    qint64 seconds = 0;
    while (i < entryId.size() && i < 12 && entryId.at(i).unicode() >= '0' && entryId.at(i).unicode() <= '9')
        seconds = seconds * 10 + (entryId.at(i++).unicode() - '0');
    if (i == 0 || seconds <= 0 || (i < entryId.size() && entryId.at(i) != QLatin1Char('.')))
        return fallback;
    qint64 msecs = seconds * 1000;
    if (entryId.mid(i, 2) == QLatin1String(".M")) {
        qsizetype j = i + 2;
        qint64 micro = 0;
        while (j < entryId.size() && j < i + 8 && entryId.at(j).unicode() >= '0' && entryId.at(j).unicode() <= '9')
            micro = micro * 10 + (entryId.at(j++).unicode() - '0');
        if (micro < 1000000)
            msecs += micro / 1000;
    }
    return msecs;
}

// A located message's times: delivery from its file's time of last change, creation from its
// entry id (or the delivery time when the id does not say).
void setMessageTimes(MessageLocation &where, const timespec &changed)
{
    where.deliveryMsecs = qint64(changed.tv_sec) * 1000 + changed.tv_nsec / 1000000;
    where.creationMsecs = creationFromEntryId(where.entryId, where.deliveryMsecs);
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Unique names compared with their numbers as numbers, so that Q9 comes before Q10.
int naturalCompare(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isAsciiDigit(a.at(i)) && isAsciiDigit(b.at(j))) {
            while (i < a.size() && a.at(i) == QLatin1Char('0'))
                ++i;
            while (j < b.size() && b.at(j) == QLatin1Char('0'))
                ++j;
            qsizetype ie = i;
            qsizetype je = j;
            while (ie < a.size() && isAsciiDigit(a.at(ie)))
                ++ie;
            while (je < b.size() && isAsciiDigit(b.at(je)))
                ++je;
            if (ie - i != je - j)
                return ie - i < je - j ? -1 : 1;
            for (; i < ie; ++i, ++j) {
                if (a.at(i) != b.at(j))
                    return a.at(i) < b.at(j) ? -1 : 1;
            }
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j) ? -1 : 1;
        ++i;
        ++j;
    }
    if (a.size() - i == b.size() - j)
        return 0;
    return a.size() - i < b.size() - j ? -1 : 1;
}

std::function<void(const QString &)> &linkReporter()
{
    static std::function<void(const QString &)> reporter;
    return reporter;
}

// A link in the store could lead anywhere on the disk (a private file imported and filed for all
// to read) or back up the tree (a folder search without end): it is never followed.
void reportLink(const QString &path, bool folder)
{
    if (const auto &report = linkReporter())
        report(QStringLiteral("The mail store holds a link %1 %2: it is left alone.")
                   .arg(folder ? QStringLiteral("as a folder,") : QStringLiteral("as a message,"), path));
}

// The entry's type without following a link; DT_LNK for a link.
unsigned char entryType(int dirFd, const dirent *entry)
{
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type;
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    if (S_ISLNK(st.st_mode))
        return DT_LNK;
    if (S_ISDIR(st.st_mode))
        return DT_DIR;
    return S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
}

bool isDirectoryEntry(int dirFd, const dirent *entry, const QString &dirPath)
{
    const unsigned char type = entryType(dirFd, entry);
    if (type == DT_LNK)
        reportLink(dirPath + QLatin1Char('/') + MaildirFileName::fromBytes(entry->d_name), true);
    return type == DT_DIR;
}

// A folder that is no link; the store's own root may be one (it is the configured path).
bool isDirectory(const QString &path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isStoreRoot(const QString &path)
{
    struct stat st {};
    return ::stat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Opens a folder for reading without following a link in its last component.
DIR *openFolder(const QString &path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return dir;
}

// Opens a message file (or another file of the store) for reading; a link in its place is
// refused (ELOOP).
bool openMessageFile(const QString &path, QFile &file)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

// The messages of one sub-folder (new or cur); with onlyId (the entry id as a file name), just
// the files of that entry id, picked out before anything else is done with a name. With names,
// every message file's name (a link's too, when the folder's listing cannot tell it from a file)
// is noted there by its entry id as well, without a stat.
Status scanMessages(const QString &folderDir, bool inCur, const QStringList &folder, QList<MessageLocation> &out,
                    const QByteArray *onlyId = nullptr, QHash<QString, MessageLocation> *names = nullptr)
{
    const QString subPath = folderDir + (inCur ? QStringLiteral("/cur") : QStringLiteral("/new"));
    DIR *dir = openFolder(subPath);
    if (!dir) {
        const int error = errno;
        if (error == ELOOP)
            reportLink(subPath, true);
        if (error == ENOENT || error == ENOTDIR || error == ELOOP)
            return {};
        return makeMailError(MailError::StoreFailed, QStringLiteral("Cannot read the mail folder %1: %2").arg(subPath, errnoText(error)));
    }
    const auto closeDir = qScopeGuard([dir] { ::closedir(dir); });
    const int fd = ::dirfd(dir);
    const QString sub = inCur ? QStringLiteral("cur/") : QStringLiteral("new/");
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
            continue;
        if (names && entry->d_type != DT_LNK) {
            MessageLocation named;
            named.folder = folder;
            const QString name = MaildirFileName::fromBytes(entry->d_name);
            splitFileName(inCur, name, named.entryId, named.flags);
            named.fileName = sub + name;
            names->insert(named.entryId, named);
        }
        if (onlyId) {
            const char *name = entry->d_name;
            const size_t length = static_cast<size_t>(onlyId->size());
            if (std::strncmp(name, onlyId->constData(), length) != 0 ||
                (name[length] != '\0' && name[length] != ':' && name[length] != ','))
                continue;
        }
        const QString name = MaildirFileName::fromBytes(entry->d_name);
        MessageLocation where;
        splitFileName(inCur, name, where.entryId, where.flags);
        if (onlyId && native(where.entryId) != *onlyId)
            continue;
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISLNK(st.st_mode))
            reportLink(subPath + QLatin1Char('/') + name, false);
        if (!S_ISREG(st.st_mode))
            continue;
        where.folder = folder;
        where.fileName = sub + name;
        setMessageTimes(where, st.st_mtim);
        out.append(where);
    }
    return {};
}

// What a folder's last listing found, kept in the file kFolderStateName in the folder's directory
// (beside cur/, new/ and tmp/, where mail servers keep their own files), so that a later run can
// tell the folder's count and newest message from two stats while neither sub-folder has
// changed. It is only a hint: anything that cannot be read, or that was written so soon after a
// change that a further change within the same tick of the file system's clock could hide, is
// not used, and the folder is listed instead.
const QString kFolderStateName = QStringLiteral(".zym-folder-state");
const QByteArray kFolderStateHeader = "zym-folder-state 1";
constexpr qint64 kSettledNsecs = 2'000'000'000;

struct FolderState {
    qint64 newChanged = -1; // the times of last change of new/ and cur/, in nanoseconds
    qint64 curChanged = -1;
    qint64 count = 0;
    QString newestFile;     // the newest message's file name ("cur/..."); empty for an empty folder
    qint64 newestDelivery = 0;
    qint64 written = 0;     // the state file's own time of last change

    bool sameListing(const FolderState &other) const
    {
        return newChanged == other.newChanged && curChanged == other.curChanged && count == other.count
               && newestFile == other.newestFile && newestDelivery == other.newestDelivery;
    }
    bool settled() const { return written - std::max(newChanged, curChanged) >= kSettledNsecs; }
};

qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The time of last change of a sub-folder that is no link; -1 for none.
qint64 changeTime(const QString &path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) ? nanoseconds(st.st_mtim) : -1;
}

// A message file's name as the state file gives it: "cur/" or "new/" and a name of that folder,
// never a way out of it.
bool isMessageFileName(const QString &fileName)
{
    if (!fileName.startsWith(QLatin1String("cur/")) && !fileName.startsWith(QLatin1String("new/")))
        return false;
    const QStringView name = QStringView(fileName).mid(4);
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))
           && !name.contains(QChar(0));
}

std::optional<FolderState> readFolderState(const QString &folderDir)
{
    QFile file;
    if (!openMessageFile(folderDir + QLatin1Char('/') + kFolderStateName, file))
        return std::nullopt;
    struct stat st {};
    if (::fstat(file.handle(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const QList<QByteArray> lines = file.read(4096).split('\n');
    if (lines.size() < 7 || lines.at(0) != kFolderStateHeader)
        return std::nullopt;
    FolderState state;
    state.written = nanoseconds(st.st_mtim);
    bool ok[5] = {};
    state.newChanged = lines.at(1).toLongLong(&ok[0]);
    state.curChanged = lines.at(2).toLongLong(&ok[1]);
    state.count = lines.at(3).toLongLong(&ok[2]);
    state.newestFile = QString::fromUtf8(QByteArray::fromPercentEncoding(lines.at(4)));
    state.newestDelivery = lines.at(5).toLongLong(&ok[3]);
    ok[4] = lines.at(6) == "end";
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) || state.count < 0
        || (state.count > 0) == state.newestFile.isEmpty() || (state.count > 0 && !isMessageFileName(state.newestFile)))
        return std::nullopt;
    return state;
}

// A rename that never replaces a file already at the target. Returns 0 or the errno.
int renameNoReplace(const QString &source, const QString &target)
{
    const QByteArray from = native(source);
    const QByteArray to = native(target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
        return error;
    // File systems without the no-replace rename: a hard link refuses an existing target too.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    error = errno;
    if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP)
        return error;
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// A new file written piece by piece, counting its size and its size with every bare line feed
// taken as CR LF (the "virtual" size a mail server writes as ",W="). A file not finished is removed.
class NewFile {
public:
    ~NewFile()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            ::unlink(m_path.constData());
        }
    }
    int open(const QString &path, mode_t mode)
    {
        m_path = native(path);
        m_fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
        return m_fd < 0 ? errno : 0;
    }
    // A message's text: its bare line feeds are counted for its size as a mail program gives it.
    int write(QByteArrayView data)
    {
        for (qsizetype i = 0; i < data.size(); ++i) {
            if (data[i] == '\n' && m_last != '\r')
                ++m_bareLineFeeds;
            m_last = data[i];
        }
        return writePlain(data);
    }
    // Any other text.
    int writePlain(QByteArrayView data)
    {
        qsizetype written = 0;
        while (written < data.size()) {
            const ssize_t n = ::write(m_fd, data.data() + written, static_cast<size_t>(data.size() - written));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            written += n;
        }
        m_size += data.size();
        return 0;
    }
    // The rest of from, a piece at a time.
    int copyFrom(QFile &from)
    {
        QByteArray chunk(kCopyChunk, Qt::Uninitialized);
        for (;;) {
            const qint64 n = from.read(chunk.data(), chunk.size());
            if (n < 0)
                return EIO;
            if (n == 0)
                return 0;
            if (const int error = write(QByteArrayView(chunk.constData(), n)))
                return error;
        }
    }
    // Flushed to the disk (unless flush is false: a file that is only a hint), dated and closed;
    // the file stays.
    int finish(const timespec &modified, bool flush = true)
    {
        int error = !flush || ::fsync(m_fd) == 0 ? 0 : errno;
        const timespec times[2] = {{0, UTIME_OMIT}, modified};
        if (!error && ::futimens(m_fd, times) != 0)
            error = errno;
        if (::close(m_fd) != 0 && !error)
            error = errno;
        m_fd = -1;
        if (error)
            ::unlink(m_path.constData());
        return error;
    }
    qint64 size() const { return m_size; }
    qint64 virtualSize() const { return m_size + m_bareLineFeeds; }

private:
    QByteArray m_path;
    int m_fd = -1;
    qint64 m_size = 0;
    qint64 m_bareLineFeeds = 0;
    char m_last = 0;
};

// Flushes the file at path to the disk. Returns 0 or the errno.
int flushFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    return error;
}

// Where a file of ours that is then renamed onto dir/name is written first: in the folder's tmp/
// when it has one, so that a run killed between the two steps leaves it where mail programs clear
// what is left; beside the target otherwise, under a name that begins with the target's.
QString stagingPath(const QString &dir, const QString &name)
{
    struct stat st {};
    const QString tmp = dir + QStringLiteral("/tmp");
    if (::lstat(native(tmp).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return tmp + QLatin1Char('/') + name + QLatin1Char('.') + MaildirBackend::newUniqueName();
    return dir + QLatin1Char('/') + name + QLatin1Char('.') + MaildirBackend::newUniqueName();
}

// Puts text in the store's own file dir/name: written under another name and renamed over it, so
// that a reader sees the old text or the new, and a link in its place is replaced, never written
// through. Dated now; not flushed to the disk: the file is only a hint, which its readers check.
// Nothing is written when the store cannot be written: the file is only a help to later readers.
void replaceStoreFile(const QString &dir, const QString &name, const QByteArray &text)
{
    const QString staging = stagingPath(dir, name);
    NewFile file;
    if (file.open(staging, 0666) != 0 || file.writePlain(text) != 0 || file.finish({0, UTIME_NOW}, false) != 0)
        return;
    if (::rename(native(staging).constData(), native(dir + QLatin1Char('/') + name).constData()) != 0)
        ::unlink(native(staging).constData());
}

// Writes the state unless the file holds it already, settled. A store that cannot be written
// keeps no state: its folders are listed each time.
void writeFolderState(const QString &folderDir, const FolderState &state)
{
    if (const std::optional<FolderState> kept = readFolderState(folderDir); kept && kept->sameListing(state) && kept->settled())
        return;
    QByteArray text = kFolderStateHeader + '\n';
    text += QByteArray::number(state.newChanged) + '\n' + QByteArray::number(state.curChanged) + '\n'
            + QByteArray::number(state.count) + '\n' + state.newestFile.toUtf8().toPercentEncoding() + '\n'
            + QByteArray::number(state.newestDelivery) + "\nend\n";
    // Dated now: its time tells whether the folder times it holds had settled when it was written.
    // Not flushed: after a crash a state that is gone or torn is not read, and one of an earlier
    // listing names folder times that the folder no longer has once it changed, so either costs a
    // listing, never a message.
    replaceStoreFile(folderDir, kFolderStateName, text);
}

// The lookup hints' file at the store's root: a header line, one line per message and an end
// line. A line holds the message's entry id, its folder's stored names joined by "/" and its file
// name, each percent-encoded, separated by tabs; the lines are sorted by the encoded entry id (as
// bytes), so that a lookup finds its line by a binary search of the mapped file, whatever the
// store's size. The first format (no entry id, lines in no order) is read whole and written
// again in this one. Only a hint: a file that is not whole (its header and end line) is not used.
const QString kLookupHintsName = QStringLiteral(".zym-lookup-hints");
const QByteArray kLookupHintsHeader = "zym-lookup-hints 2";
const QByteArray kUnsortedHintsHeader = "zym-lookup-hints 1";

// A folder's name as the store keeps it, never a way out of its parent.
bool isStoredFolderName(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))
           && !name.contains(QChar(0));
}

// The body of a whole hints file (the lines between its header and its end line), of either
// format; empty when there is no whole file.
QByteArrayView hintsBody(QByteArrayView text, bool *sorted)
{
    if (!text.endsWith("\nend\n"))
        return {};
    const QByteArrayView body = text.first(text.size() - 4);
    for (const QByteArray &header : {kLookupHintsHeader, kUnsortedHintsHeader}) {
        if (body.startsWith(header + '\n')) {
            *sorted = header == kLookupHintsHeader;
            return body.sliced(header.size() + 1);
        }
    }
    return {};
}

// A sorted file writes a file name that begins with the message's entry id after "cur/" or "new/"
// with the id as "*" (which percent-encoding never leaves as it is): "cur%2F*%3A2%2CS".
constexpr qsizetype kSubFolderPrefix = 6;

// The file name's field of a line of the sorted hints.
QByteArray fileNameField(const MessageLocation &where, const QByteArray &encodedId)
{
    const QByteArray name = where.fileName.toUtf8().toPercentEncoding();
    if (name.size() > kSubFolderPrefix && name.sliced(kSubFolderPrefix).startsWith(encodedId))
        return name.first(kSubFolderPrefix) + '*' + name.sliced(kSubFolderPrefix + encodedId.size());
    return name;
}

// A hint's line of the sorted file after its encoded entry id: its folder and its file name.
QByteArray hintLineRest(const MessageLocation &where, const QByteArray &encodedId)
{
    QByteArrayList parts;
    for (const QString &stored : where.folder)
        parts << stored.toUtf8().toPercentEncoding();
    return parts.join('/') + '\t' + fileNameField(where, encodedId);
}

// One line of the hints; nothing for a line that is not one.
std::optional<MessageLocation> parseHintLine(QByteArrayView line, bool sorted)
{
    QList<QByteArray> fields = line.toByteArray().split('\t');
    if (fields.size() != (sorted ? 3 : 2))
        return std::nullopt;
    MessageLocation where;
    for (const QByteArray &part : fields.at(fields.size() - 2).split('/'))
        where.folder << QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    if (sorted && fields.last().size() > kSubFolderPrefix && fields.last().at(kSubFolderPrefix) == '*')
        fields.last().replace(kSubFolderPrefix, 1, fields.first());
    where.fileName = QString::fromUtf8(QByteArray::fromPercentEncoding(fields.last()));
    if (where.folder.size() > kMaxFolderDepth || !std::all_of(where.folder.cbegin(), where.folder.cend(), isStoredFolderName)
        || !isMessageFileName(where.fileName))
        return std::nullopt;
    splitFileName(where.fileName.startsWith(QLatin1String("cur/")), where.fileName.mid(4), where.entryId, where.flags);
    if (sorted && QString::fromUtf8(QByteArray::fromPercentEncoding(fields.first())) != where.entryId)
        return std::nullopt;
    return where;
}

// Every hint of a whole file's body; none when a line is not one.
QHash<QString, MessageLocation> parseLookupHints(QByteArrayView body, bool sorted)
{
    QHash<QString, MessageLocation> hints;
    for (qsizetype begin = 0; begin < body.size();) {
        qsizetype end = body.indexOf('\n', begin);
        if (end < 0)
            end = body.size();
        const std::optional<MessageLocation> where = parseHintLine(body.sliced(begin, end - begin), sorted);
        if (!where)
            return {};
        hints.insert(where->entryId, *where);
        begin = end + 1;
    }
    return hints;
}

// The end of the line of a sorted file's body that begins at begin (its line feed, or the end).
qsizetype sortedLineEnd(QByteArrayView body, qsizetype begin)
{
    const qsizetype end = body.indexOf('\n', begin);
    return end < 0 ? body.size() : end;
}

// The encoded entry id of the line that begins at begin.
QByteArrayView sortedLineKey(QByteArrayView body, qsizetype begin)
{
    const QByteArrayView line = body.sliced(begin, sortedLineEnd(body, begin) - begin);
    const qsizetype tab = line.indexOf('\t');
    return tab < 0 ? line : line.first(tab);
}

// Where the first line of a sorted file's body whose encoded entry id is not below key begins
// (the body's size when there is none), by a binary search of its lines.
qsizetype firstSortedLineNotBelow(QByteArrayView body, QByteArrayView key)
{
    // Lines that begin before low sort below the key; lines that begin at high or after do not.
    qsizetype low = 0;
    qsizetype high = body.size();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        qsizetype begin = middle;
        while (begin > low && body.at(begin - 1) != '\n')
            --begin;
        if (sortedLineKey(body, begin) < key)
            low = sortedLineEnd(body, begin) + 1;
        else
            high = begin;
    }
    return std::min(low, body.size());
}

// The hint of one entry id in the body of a sorted file: the first line whose encoded entry id is
// not below the one wanted.
std::optional<MessageLocation> findSortedHint(QByteArrayView body, const QString &entryId)
{
    const QByteArray wanted = entryId.toUtf8().toPercentEncoding();
    const qsizetype at = firstSortedLineNotBelow(body, wanted);
    if (at >= body.size() || sortedLineKey(body, at) != QByteArrayView(wanted))
        return std::nullopt;
    return parseHintLine(body.sliced(at, sortedLineEnd(body, at) - at), true);
}

// The time of last change of the message file at that place, reached from the root without
// following a link on the way or in its place; nothing when no plain file is there.
std::optional<timespec> plainFileTime(const QString &root, const MessageLocation &where)
{
    int fd = ::open(native(root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const QString &part : where.folder + QStringList{where.fileName.left(3)}) {
        if (fd < 0)
            return std::nullopt;
        const int next = ::openat(fd, native(part).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    const bool plain = ::fstatat(fd, native(where.fileName.mid(4)).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return plain ? std::optional<timespec>(st.st_mtim) : std::nullopt;
}

// Copies what is left to read of from into a new file (never an existing one) with the given mode
// and time of last change, a piece at a time, flushed to the disk before it is closed. Returns 0
// or the errno; a failed copy leaves no file.
int copyToNewFile(QFile &from, const QString &path, const struct stat &st)
{
    NewFile target;
    int error = target.open(path, st.st_mode);
    if (!error)
        error = target.copyFrom(from);
    return error ? error : target.finish(st.st_mtim);
}

Status ensureMaildir(const QString &folderDir)
{
    for (const char *sub : {"cur", "new", "tmp"}) {
        const QString path = folderDir + QLatin1Char('/') + QLatin1String(sub);
        if (::mkdir(native(path).constData(), 0700) != 0 && errno != EEXIST)
            return makeMailError(MailError::StoreFailed, QStringLiteral("Cannot create %1: %2").arg(path, errnoText(errno)));
    }
    return {};
}

QString hostPart()
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        return QStringLiteral("localhost");
    QString name = QString::fromLocal8Bit(host);
    name.replace(QLatin1Char('/'), QLatin1String("\\057")).replace(QLatin1Char(':'), QLatin1String("\\072"));
    return name;
}

} // namespace

MaildirBackend::MaildirBackend(QString rootPath) : m_root(std::move(rootPath))
{
    while (m_root.size() > 1 && m_root.endsWith(QLatin1Char('/')))
        m_root.chop(1);
}

MaildirBackend::~MaildirBackend()
{
    std::lock_guard lock(m_mutex);
    saveHints();
}

Status MaildirBackend::checkRoot() const
{
    std::lock_guard lock(m_mutex);
    if (m_root.isEmpty())
        return makeMailError(MailError::LogonFailed, QStringLiteral("No mail store folder is given"));
    const QFileInfo info(m_root);
    if (!info.exists())
        return makeMailError(MailError::LogonFailed, QStringLiteral("The mail store folder %1 does not exist").arg(m_root));
    if (!info.isDir())
        return makeMailError(MailError::LogonFailed, QStringLiteral("The mail store %1 is not a folder").arg(m_root));
    DIR *dir = ::opendir(native(m_root).constData());
    if (!dir)
        return makeMailError(MailError::LogonFailed,
                             QStringLiteral("The mail store folder %1 cannot be read: %2").arg(m_root, errnoText(errno)));
    const auto closeDir = qScopeGuard([dir] { ::closedir(dir); });
    const int fd = ::dirfd(dir);
    bool anything = false;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        anything = true;
        if (!isDirectoryEntry(fd, entry, m_root))
            continue;
        // The store is a folder of Maildirs (or a Maildir itself, whose cur/ shows here).
        if (std::strcmp(entry->d_name, "cur") == 0
            || isDirectory(m_root + QLatin1Char('/') + MaildirFileName::fromBytes(entry->d_name) + QStringLiteral("/cur")))
            return {};
    }
    if (!anything)
        return {}; // a new, empty store
    return makeMailError(MailError::LogonFailed, QStringLiteral("The folder %1 holds no mail folders").arg(m_root));
}

QString MaildirBackend::folderPath(const QStringList &folder) const
{
    QString path = m_root;
    for (const QString &stored : folder)
        path += QLatin1Char('/') + stored;
    return path;
}

bool MaildirBackend::folderExists(const QStringList &folder) const
{
    std::lock_guard lock(m_mutex);
    // Every folder on the way down must be a folder itself, not a link to one.
    QString path = m_root;
    if (!isStoreRoot(path))
        return false;
    for (const QString &stored : folder) {
        path += QLatin1Char('/') + stored;
        if (!isDirectory(path))
            return false;
    }
    return true;
}

Result<QList<FolderEntry>> MaildirBackend::childFolders(const QStringList &folder) const
{
    std::lock_guard lock(m_mutex);
    const QString path = folderPath(folder);
    // The store's own root may be a link; no folder below it is followed.
    struct stat st {};
    const bool statted = (folder.isEmpty() ? ::stat(native(path).constData(), &st)
                                           : ::lstat(native(path).constData(), &st)) == 0 && S_ISDIR(st.st_mode);
    if (statted) {
        const auto kept = m_childListings.constFind(path);
        if (kept != m_childListings.constEnd() && kept->device == st.st_dev && kept->inode == st.st_ino
            && kept->changed == nanoseconds(st.st_mtim))
            return kept->children;
    }
    m_childListings.remove(path);
    timespec listedAt {};
    ::clock_gettime(CLOCK_REALTIME, &listedAt);
    DIR *dir = folder.isEmpty() ? ::opendir(native(path).constData()) : openFolder(path);
    if (!dir) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR || error == ELOOP)
            return makeMailError(MailError::UnknownFolder, QStringLiteral("The folder %1 does not exist").arg(displayPath(folder)));
        return makeMailError(MailError::StoreFailed, QStringLiteral("Cannot read the folder %1: %2").arg(path, errnoText(error)));
    }
    const auto closeDir = qScopeGuard([dir] { ::closedir(dir); });
    const int fd = ::dirfd(dir);
    QList<FolderEntry> children;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' || std::strcmp(name, "cur") == 0 || std::strcmp(name, "new") == 0 || std::strcmp(name, "tmp") == 0)
            continue;
        if (!isDirectoryEntry(fd, entry, path))
            continue;
        const QString stored = MaildirFileName::fromBytes(name);
        children.append({stored, FolderNameCodec::decode(stored)});
    }
    sortFolderEntries(children);
    if (statted && nanoseconds(listedAt) - nanoseconds(st.st_mtim) >= kSettledNsecs)
        m_childListings.insert(path, ChildListing{st.st_dev, st.st_ino, nanoseconds(st.st_mtim), children});
    return children;
}

Result<FolderEntry> MaildirBackend::addFolder(const QStringList &parent, const QString &name)
{
    std::lock_guard lock(m_mutex);
    Result<QString> stored = FolderNameCodec::encode(name);
    if (!stored)
        return stored.error();
    Result<QList<FolderEntry>> children = childFolders(parent);
    if (!children)
        return children.error();
    if (const FolderEntry *clash = clashingFolder(children.value(), name, stored.value()))
        return makeMailError(MailError::FolderExists, QStringLiteral("The folder %1 already holds a folder named \"%2\"")
                                                          .arg(displayPath(parent), clash->displayName));
    const QString path = folderPath(parent) + QLatin1Char('/') + stored.value();
    m_childListings.remove(folderPath(parent));
    if (::mkdir(native(path).constData(), 0700) != 0) {
        const int error = errno;
        if (error == EEXIST)
            return makeMailError(MailError::FolderExists, QStringLiteral("The folder %1 already holds a folder named \"%2\"")
                                                              .arg(displayPath(parent), name));
        return makeMailError(MailError::StoreFailed, QStringLiteral("Cannot create the folder %1: %2").arg(path, errnoText(error)));
    }
    if (Status made = ensureMaildir(path); !made) {
        for (const char *sub : {"cur", "new", "tmp"})
            ::rmdir(native(path + QLatin1Char('/') + QLatin1String(sub)).constData());
        ::rmdir(native(path).constData());
        return made.error();
    }
    return FolderEntry{stored.value(), name};
}

Result<QList<MessageLocation>> MaildirBackend::listMessages(const QStringList &folder)
{
    std::lock_guard lock(m_mutex);
    const QString dir = folderPath(folder);
    if (!folderExists(folder))
        return makeMailError(MailError::UnknownFolder, QStringLiteral("The folder %1 does not exist").arg(displayPath(folder)));
    clearLeftInTmp(dir);
    // The times are taken before the reading: a change while it runs shows at the next look.
    FolderState state;
    state.newChanged = changeTime(dir + QStringLiteral("/new"));
    state.curChanged = changeTime(dir + QStringLiteral("/cur"));
    QList<MessageLocation> messages;
    for (bool inCur : {false, true}) {
        if (Status scanned = scanMessages(dir, inCur, folder, messages); !scanned)
            return scanned.error();
    }
    for (MessageLocation &where : messages) {
        // A message under the name it had at the last listing takes that listing's texts, so that
        // a folder listed again (the new-mail check's listing, then the import's) is held once.
        const auto named = m_named.constFind(where.entryId);
        if (named != m_named.constEnd() && named->fileName == where.fileName && named->folder == where.folder) {
            where.entryId = named->entryId;
            where.fileName = named->fileName;
            where.flags = named->flags;
            where.folder = named->folder;
        } else {
            m_named.insert(where.entryId, where);
        }
    }
    keepListedHints(folder, messages);
    // The import walks from the last position back and takes it as the newest message.
    std::sort(messages.begin(), messages.end(), [](const MessageLocation &a, const MessageLocation &b) {
        if (a.deliveryMsecs != b.deliveryMsecs)
            return a.deliveryMsecs < b.deliveryMsecs;
        return naturalCompare(a.entryId, b.entryId) < 0;
    });
    state.count = messages.size();
    if (!messages.isEmpty()) {
        state.newestFile = messages.last().fileName;
        state.newestDelivery = messages.last().deliveryMsecs;
    }
    writeFolderState(dir, state);
    return messages;
}

Result<std::optional<FolderSummary>> MaildirBackend::summarizeFolder(const QStringList &folder)
{
    std::lock_guard lock(m_mutex);
    const QString dir = folderPath(folder);
    if (!folderExists(folder))
        return std::optional<FolderSummary>();
    const std::optional<FolderState> state = readFolderState(dir);
    if (!state || !state->settled() || state->newChanged != changeTime(dir + QStringLiteral("/new"))
        || state->curChanged != changeTime(dir + QStringLiteral("/cur")))
        return std::optional<FolderSummary>();
    FolderSummary summary;
    summary.count = state->count;
    if (state->count > 0) {
        MessageLocation newest;
        newest.folder = folder;
        newest.fileName = state->newestFile;
        splitFileName(newest.fileName.startsWith(QLatin1String("cur/")), newest.fileName.mid(4), newest.entryId, newest.flags);
        newest.deliveryMsecs = state->newestDelivery;
        newest.creationMsecs = creationFromEntryId(newest.entryId, newest.deliveryMsecs);
        summary.newest = newest;
    }
    return std::optional<FolderSummary>(summary);
}

Result<MessageLocation> MaildirBackend::findMessage(const QString &givenId)
{
    std::lock_guard lock(m_mutex);
    const Error notFound = makeMailError(MailError::UnknownMessage,
                                         QStringLiteral("No message with the entry id \"%1\" in the store %2").arg(givenId, m_root));
    if (givenId.isEmpty() || givenId.contains(QLatin1Char('/')) || givenId.contains(QLatin1Char(':')))
        return notFound;
    // An id kept from the name the message had before its size fields changed finds it too.
    const QString entryId = withoutSizeFields(givenId);

    if (const auto it = m_lastSeen.constFind(entryId); it != m_lastSeen.constEnd()) {
        struct stat st {};
        const QString path = folderPath(it->folder) + QLatin1Char('/') + it->fileName;
        if (::lstat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
            return *it;
    }
    // The name its folder showed when it was last read: one stat instead of reading every folder.
    // The stat does not follow a link, so a link put in the message's place is not taken for it.
    if (const auto it = m_named.constFind(entryId); it != m_named.constEnd()) {
        MessageLocation where = *it;
        struct stat st {};
        const QString path = folderPath(where.folder) + QLatin1Char('/') + where.fileName;
        if (::lstat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
            setMessageTimes(where, st.st_mtim);
            remember(where);
            noteHint(where);
            return where;
        }
    }
    // Where an earlier lookup found it: one file checked instead of reading every folder.
    if (const std::optional<MessageLocation> hinted = hintedLocation(entryId)) {
        remember(*hinted);
        return *hinted;
    }

    // Depth first through every folder; the store's own top holds no messages of a folder. The
    // names of every folder read are noted for the lookups that follow.
    const QByteArray wanted = native(entryId);
    QList<QStringList> pending;
    if (Result<QList<FolderEntry>> top = childFolders({}); top) {
        for (auto it = top.value().crbegin(); it != top.value().crend(); ++it)
            pending.append(QStringList{it->storedName});
    }
    while (!pending.isEmpty()) {
        const QStringList folder = pending.takeLast();
        const QString dir = folderPath(folder);
        QList<MessageLocation> found;
        for (bool inCur : {false, true})
            (void)scanMessages(dir, inCur, folder, found, &wanted, &m_named);
        if (!found.isEmpty()) {
            remember(found.first());
            noteHint(found.first());
            return found.first();
        }
        if (folder.size() >= kMaxFolderDepth)
            continue;
        if (Result<QList<FolderEntry>> children = childFolders(folder); children) {
            for (auto it = children.value().crbegin(); it != children.value().crend(); ++it)
                pending.append(folder + QStringList{it->storedName});
        }
    }
    return notFound;
}

void MaildirBackend::remember(const MessageLocation &where)
{
    m_lastSeen.insert(where.entryId, where);
    // A hinted message renamed here (its flags set) keeps its hint up to date.
    if (const auto it = m_textHints.constFind(where.entryId);
        !m_hints && it != m_textHints.constEnd() && (it->folder != where.folder || it->fileName != where.fileName))
        noteHint(where);
    if (m_hints && m_hints->contains(where.entryId))
        noteHint(where);
}

void MaildirBackend::mapHints()
{
    if (m_hintsMapped)
        return;
    m_hintsMapped = true;
    if (!openMessageFile(m_root + QLatin1Char('/') + kLookupHintsName, m_hintsFile))
        return;
    struct stat st {};
    if (::fstat(m_hintsFile.handle(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return;
    if (const uchar *mapped = m_hintsFile.map(0, st.st_size))
        m_hintsBody = hintsBody(QByteArrayView(mapped, st.st_size), &m_hintsSorted);
}

QHash<QString, MessageLocation> &MaildirBackend::hints()
{
    if (!m_hints) {
        mapHints();
        m_hints = parseLookupHints(m_hintsBody, m_hintsSorted);
        // Hints of the first format are written again in the sorted one.
        if (!m_hintsSorted && !m_hints->isEmpty())
            m_hintsChanged = true;
        // The changes made while only the mapped file was read.
        for (auto it = m_hintEdits.constBegin(); it != m_hintEdits.constEnd(); ++it) {
            const QString entryId = QString::fromUtf8(QByteArray::fromPercentEncoding(it.key()));
            m_hints->remove(entryId);
            if (it.value()) {
                if (const std::optional<MessageLocation> where = parseHintLine(it.key() + '\t' + *it.value(), true))
                    m_hints->insert(where->entryId, *where);
            }
        }
        m_hintEdits.clear();
        m_hintsBody = {};
        m_hintsFile.close();
    }
    return *m_hints;
}

std::optional<MessageLocation> MaildirBackend::hintedLocation(const QString &entryId)
{
    std::optional<MessageLocation> where;
    if (!m_hints)
        mapHints();
    if (editingMappedHints()) {
        // Found in the mapped file: a lookup reads a few of its pages, whatever the store's size.
        const QByteArray key = entryId.toUtf8().toPercentEncoding();
        if (const auto edit = m_hintEdits.constFind(key); edit != m_hintEdits.constEnd())
            where = edit.value() ? parseHintLine(key + '\t' + *edit.value(), true) : std::nullopt;
        else
            where = findSortedHint(m_hintsBody, entryId);
        if (where)
            m_textHints.insert(entryId, *where);
    } else if (const auto it = hints().constFind(entryId); it != hints().constEnd()) {
        where = *it;
    }
    if (!where)
        return std::nullopt;
    const std::optional<timespec> changed = plainFileTime(m_root, *where);
    if (!changed) {
        forgetHint(entryId);
        return std::nullopt;
    }
    setMessageTimes(*where, *changed);
    return where;
}

void MaildirBackend::noteHint(const MessageLocation &where)
{
    if (editingMappedHints()) {
        const QByteArray key = where.entryId.toUtf8().toPercentEncoding();
        const QByteArray rest = hintLineRest(where, key);
        const auto edit = m_hintEdits.constFind(key);
        const bool same = edit != m_hintEdits.constEnd()
                              ? edit.value() == rest
                              : [&] {
                                    const std::optional<MessageLocation> now = findSortedHint(m_hintsBody, where.entryId);
                                    return now && now->folder == where.folder && now->fileName == where.fileName;
                                }();
        if (!same) {
            m_hintEdits.insert(key, rest);
            m_hintsChanged = true;
        }
        m_textHints.insert(where.entryId, where);
        return;
    }
    QHash<QString, MessageLocation> &kept = hints();
    const auto it = kept.constFind(where.entryId);
    if (it != kept.constEnd() && it->folder == where.folder && it->fileName == where.fileName)
        return;
    kept.insert(where.entryId, where);
    m_hintsChanged = true;
}

void MaildirBackend::keepListedHints(const QStringList &folder, const QList<MessageLocation> &listed)
{
    QHash<QString, MessageLocation> &kept = hints();
    QSet<QString> here;
    here.reserve(listed.size());
    for (const MessageLocation &where : listed) {
        here.insert(where.entryId);
        noteHint(where);
    }
    // A message of the folder that the listing no longer shows has gone from it.
    for (auto it = kept.begin(); it != kept.end();) {
        if (it->folder == folder && !here.contains(it.key())) {
            it = kept.erase(it);
            m_hintsChanged = true;
        } else {
            ++it;
        }
    }
}

void MaildirBackend::forgetHint(const QString &entryId)
{
    if (editingMappedHints()) {
        if (m_textHints.remove(entryId)) {
            m_hintEdits.insert(entryId.toUtf8().toPercentEncoding(), std::nullopt);
            m_hintsChanged = true;
        }
        return;
    }
    if (m_hints && m_hints->remove(entryId))
        m_hintsChanged = true;
}

void MaildirBackend::saveHints()
{
    if (!m_hintsChanged)
        return;
    QByteArray text = kLookupHintsHeader + '\n';
    if (m_hints) {
        QList<std::pair<QByteArray, QByteArray>> lines;
        lines.reserve(m_hints->size());
        for (const MessageLocation &where : std::as_const(*m_hints)) {
            const QByteArray id = where.entryId.toUtf8().toPercentEncoding();
            lines.append({id, hintLineRest(where, id)});
        }
        std::sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[id, place] : std::as_const(lines))
            text += id + '\t' + place + '\n';
    } else if (editingMappedHints()) {
        // The mapped file's lines and the changes, both in the order of their encoded ids, merged:
        // the lines between two changes are copied in one piece, found by a binary search.
        text.reserve(m_hintsBody.size() + 64 * m_hintEdits.size() + 64);
        qsizetype copied = 0;
        for (auto edit = m_hintEdits.constBegin(); edit != m_hintEdits.constEnd(); ++edit) {
            qsizetype at = copied + firstSortedLineNotBelow(m_hintsBody.sliced(copied), edit.key());
            text.append(m_hintsBody.sliced(copied, at - copied));
            // The lines of the changed id are left out; its new line, if any, takes their place.
            while (at < m_hintsBody.size() && sortedLineKey(m_hintsBody, at) == QByteArrayView(edit.key()))
                at = sortedLineEnd(m_hintsBody, at) + 1;
            copied = std::min(at, m_hintsBody.size());
            if (edit.value())
                text += edit.key() + '\t' + *edit.value() + '\n';
        }
        text.append(m_hintsBody.sliced(copied));
    } else {
        return;
    }
    m_hintsChanged = false;
    text += "end\n";
    // The store's root has no tmp/: copies a killed program left beside the file go first.
    files::removeStaleCopies(m_root, kLookupHintsName + QStringLiteral(".*"));
    replaceStoreFile(m_root, kLookupHintsName, text);
}

Result<QString> MaildirBackend::currentFile(MessageLocation &where)
{
    const QString dir = folderPath(where.folder);
    const QString path = dir + QLatin1Char('/') + where.fileName;
    struct stat st {};
    if (!where.fileName.isEmpty() && ::lstat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
        return path;

    // A mail program may have changed its flags (a new name) or moved it since it was listed.
    QList<MessageLocation> found;
    const QByteArray wanted = native(where.entryId);
    for (bool inCur : {false, true})
        (void)scanMessages(dir, inCur, where.folder, found, &wanted);
    if (found.isEmpty()) {
        m_lastSeen.remove(where.entryId);
        Result<MessageLocation> elsewhere = findMessage(where.entryId);
        if (!elsewhere)
            return makeMailError(MailError::UnknownMessage,
                                 QStringLiteral("The message \"%1\" is no longer in the store").arg(where.entryId));
        found.append(elsewhere.value());
    }
    where = found.first();
    return folderPath(where.folder) + QLatin1Char('/') + where.fileName;
}

Result<QString> MaildirBackend::openCurrent(MessageLocation &where, QFile &file)
{
    Result<QString> path = currentFile(where);
    if (!path)
        return path.error();
    if (!openMessageFile(path.value(), file))
        return makeMailError(MailError::StoreFailed, QStringLiteral("Cannot read the message %1: %2").arg(path.value(), errnoText(errno)));
    return path;
}

Result<QByteArray> MaildirBackend::readHeaderBlock(MessageLocation &where)
{
    std::lock_guard lock(m_mutex);
    QFile file;
    if (Result<QString> opened = openCurrent(where, file); !opened)
        return opened.error();
    QByteArray data;
    while (data.size() < kHeaderReadLimit) {
        const QByteArray chunk = file.read(16 * 1024);
        if (chunk.isEmpty())
            break;
        data += chunk;
        if (RawHeaders::hasHeaderEnd(data))
            break;
    }
    data.truncate(RawHeaders::headerBlockLength(data));
    return data;
}

Status MaildirBackend::moveMessage(MessageLocation &where, MailBackend &target, const QStringList &targetFolder)
{
    auto *destination = dynamic_cast<MaildirBackend *>(&target);
    if (!destination)
        return makeMailError(MailError::MoveFailed, QStringLiteral("A message cannot be moved into a store of another kind"));
    // Both stores' bookkeeping changes.
    std::scoped_lock lock(m_mutex, destination->m_mutex);
    if (!destination->folderExists(targetFolder))
        return makeMailError(MailError::MoveFailed,
                             QStringLiteral("The message was not moved: the folder %1 does not exist").arg(displayPath(targetFolder)));
    Result<QString> source = currentFile(where);
    if (!source)
        return makeMailError(MailError::MoveFailed, QStringLiteral("The message was not moved: %1").arg(source.errorText()));
    if (destination == this && targetFolder == where.folder)
        return {};

    const QString targetDir = destination->folderPath(targetFolder);
    qint64 newChanged = changeTime(targetDir + QStringLiteral("/new"));
    qint64 curChanged = changeTime(targetDir + QStringLiteral("/cur"));
    if (newChanged < 0 || curChanged < 0) {
        if (Status made = ensureMaildir(targetDir); !made)
            return makeMailError(MailError::MoveFailed, QStringLiteral("The message was not moved: %1").arg(made.errorText()));
        newChanged = changeTime(targetDir + QStringLiteral("/new"));
        curChanged = changeTime(targetDir + QStringLiteral("/cur"));
    }
    const Result<bool> clash = destination->holdsEntryId(targetDir, where.entryId, newChanged, curChanged);
    if (!clash)
        return makeMailError(MailError::MoveFailed, QStringLiteral("The message was not moved: %1").arg(clash.errorText()));
    if (clash.value())
        return makeMailError(MailError::MoveFailed, QStringLiteral("The message was not moved: the folder %1 already holds a message "
                                                                   "with the entry id \"%2\"")
                                                        .arg(displayPath(targetFolder), where.entryId));

    const QString targetPath = targetDir + QLatin1Char('/') + where.fileName;
    int error = renameNoReplace(source.value(), targetPath);
    if (error == EXDEV) {
        // Another file system: a copy that keeps the file's mode and time, then the original goes.
        QFile file;
        struct stat st {};
        if (!openMessageFile(source.value(), file) || ::fstat(file.handle(), &st) != 0)
            return makeMailError(MailError::MoveFailed, QStringLiteral("The message was not moved: %1 cannot be read").arg(source.value()));
        if (Status made = ensureMaildir(targetDir); !made)
            return makeMailError(MailError::MoveFailed, QStringLiteral("The message was not moved: %1").arg(made.errorText()));
        destination->clearLeftInTmp(targetDir);
        const QString staging = targetDir + QStringLiteral("/tmp/") + newUniqueName();
        error = copyToNewFile(file, staging, st);
        file.close();
        if (!error) {
            error = renameNoReplace(staging, targetPath);
            if (error)
                ::unlink(native(staging).constData());
        }
        if (!error && ::unlink(native(source.value()).constData()) != 0) {
            error = errno;
            ::unlink(native(targetPath).constData());
        }
    }
    if (error)
        return makeMailError(MailError::MoveFailed,
                             QStringLiteral("The message was not moved to %1: %2").arg(displayPath(targetFolder), errnoText(error)));

    m_lastSeen.remove(where.entryId);
    m_named.remove(where.entryId);
    forgetHint(where.entryId);
    where.folder = targetFolder;
    destination->remember(where);
    destination->noteEntryIdAdded(targetDir, where.entryId, where.fileName.left(3));
    return {};
}

void MaildirBackend::clearLeftInTmp(const QString &folderDir)
{
    std::lock_guard lock(m_mutex);
    if (m_tmpCleared.contains(folderDir))
        return;
    m_tmpCleared.insert(folderDir);
    // The folder's own tmp/, never through a link.
    const int tmp = ::open(native(folderDir + QStringLiteral("/tmp")).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (tmp < 0)
        return;
    const int listed = ::dup(tmp);
    DIR *dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        ::close(tmp);
        return;
    }
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The time of last change is the file's own: no writer can set it back, as it can the time of
    // last modification (a copy keeps the message's).
    const time_t before = now.tv_sec - kTmpLeftSeconds;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat st {};
        if (::fstatat(tmp, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_ctim.tv_sec <= before)
            ::unlinkat(tmp, entry->d_name, 0);
    }
    ::closedir(dir);
    ::close(tmp);
}

Result<bool> MaildirBackend::holdsEntryId(const QString &folderDir, const QString &entryId, qint64 newChanged,
                                          qint64 curChanged)
{
    EntryIds &known = m_entryIds[folderDir];
    if (newChanged < 0 || curChanged < 0 || known.newChanged != newChanged || known.curChanged != curChanged) {
        // The times are taken before the reading: a change while it runs shows at the next look.
        known = EntryIds();
        for (const char *sub : {"new", "cur"}) {
            const QString subPath = folderDir + QLatin1Char('/') + QLatin1String(sub);
            DIR *dir = openFolder(subPath);
            if (!dir) {
                const int error = errno;
                m_entryIds.remove(folderDir);
                if (error == ENOENT || error == ENOTDIR || error == ELOOP)
                    return false;
                return makeMailError(MailError::StoreFailed,
                                     QStringLiteral("Cannot read the mail folder %1: %2").arg(subPath, errnoText(error)));
            }
            const bool inCur = sub[0] == 'c';
            while (const dirent *entry = ::readdir(dir)) {
                if (entry->d_name[0] == '.')
                    continue;
                QString id;
                QString flags;
                splitFileName(inCur, MaildirFileName::fromBytes(entry->d_name), id, flags);
                known.ids.insert(id);
            }
            ::closedir(dir);
        }
        known.newChanged = newChanged;
        known.curChanged = curChanged;
    }
    return known.ids.contains(entryId);
}

void MaildirBackend::noteEntryIdAdded(const QString &folderDir, const QString &entryId, const QString &sub)
{
    const auto known = m_entryIds.find(folderDir);
    if (known == m_entryIds.end())
        return;
    known->ids.insert(entryId);
    const qint64 changed = changeTime(folderDir + QLatin1Char('/') + sub);
    if (sub == QLatin1String("cur"))
        known->curChanged = changed;
    else
        known->newChanged = changed;
}

Result<MessageLocation> MaildirBackend::copyMessage(MessageLocation &where, MailBackend &target, const QStringList &targetFolder)
{
    auto *destination = dynamic_cast<MaildirBackend *>(&target);
    if (!destination)
        return makeMailError(MailError::CopyFailed, QStringLiteral("A message cannot be copied into a store of another kind"));
    // Both stores' bookkeeping changes.
    std::scoped_lock lock(m_mutex, destination->m_mutex);
    if (!destination->folderExists(targetFolder))
        return makeMailError(MailError::CopyFailed,
                             QStringLiteral("The message was not copied: the folder %1 does not exist").arg(displayPath(targetFolder)));
    Result<QString> source = currentFile(where);
    if (!source)
        return makeMailError(MailError::CopyFailed, QStringLiteral("The message was not copied: %1").arg(source.errorText()));
    QFile file;
    struct stat st {};
    if (!openMessageFile(source.value(), file) || ::fstat(file.handle(), &st) != 0)
        return makeMailError(MailError::CopyFailed, QStringLiteral("The message was not copied: %1 cannot be read").arg(source.value()));
    const QString targetDir = destination->folderPath(targetFolder);
    if (Status made = ensureMaildir(targetDir); !made)
        return makeMailError(MailError::CopyFailed, QStringLiteral("The message was not copied: %1").arg(made.errorText()));
    MessageLocation copy;
    copy.folder = targetFolder;
    copy.entryId = newUniqueName();
    copy.flags = where.flags;
    const bool inCur = where.fileName.startsWith(QLatin1String("cur/"));
    copy.fileName = inCur ? QStringLiteral("cur/%1:2,%2").arg(copy.entryId, copy.flags) : QStringLiteral("new/") + copy.entryId;
    copy.deliveryMsecs = where.deliveryMsecs;
    copy.creationMsecs = creationFromEntryId(copy.entryId, copy.deliveryMsecs);

    destination->clearLeftInTmp(targetDir);
    const QString staging = targetDir + QStringLiteral("/tmp/") + copy.entryId;
    int error = copyToNewFile(file, staging, st);
    if (!error) {
        error = renameNoReplace(staging, targetDir + QLatin1Char('/') + copy.fileName);
        if (error)
            ::unlink(native(staging).constData());
    }
    if (error)
        return makeMailError(MailError::CopyFailed,
                             QStringLiteral("The message was not copied to %1: %2").arg(displayPath(targetFolder), errnoText(error)));
    destination->remember(copy);
    return copy;
}

Result<int> MaildirBackend::openMessage(MessageLocation &where)
{
    std::lock_guard lock(m_mutex);
    const Result<QString> path = currentFile(where);
    if (!path)
        return path.error();
    // Opened as openMessageFile opens it, without a file object around the descriptor: the import
    // opens every message it takes on its own thread.
    const int fd = ::open(native(path.value()).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return makeMailError(MailError::StoreFailed, QStringLiteral("Cannot read the message %1: %2").arg(path.value(), errnoText(errno)));
    return fd;
}

Status MaildirBackend::writeMessage(MessageLocation &where, QIODevice &out)
{
    std::lock_guard lock(m_mutex);
    QFile file;
    const Result<QString> path = openCurrent(where, file);
    if (!path)
        return path.error();
    // A piece at a time: a message of any size costs no more memory than one piece.
    QByteArray chunk(kCopyChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0)
            return makeMailError(MailError::StoreFailed, QStringLiteral("Cannot read the message %1: %2").arg(path.value(), file.errorString()));
        if (n == 0)
            return {};
        if (out.write(chunk.constData(), n) != n)
            return makeMailError(MailError::SaveFailed, QStringLiteral("Cannot write the message: %1").arg(out.errorString()));
    }
}

Status MaildirBackend::rewriteHeader(MessageLocation &where, const std::function<QByteArray(const QByteArray &)> &change,
                                     const QString &addFlags, const QString &removeFlags, QString *keptOldText)
{
    std::unique_lock lock(m_mutex);
    if (keptOldText)
        keptOldText->clear();
    const auto failed = [](const QString &why) {
        return makeMailError(MailError::SaveFailed, QStringLiteral("The message was not saved: %1").arg(why));
    };
    // A mail program may rename the message (new flags, another folder) at any moment. The new
    // text takes the message's place only under the name it was read from, in one exchange of
    // the two files; when that name has gone, the message is found again and the step repeated.
    // So there is never a second copy of it, and the name's sizes and flags are set last, from the
    // name the message has then.
    qint64 size = 0;
    qint64 virtualSize = 0;
    bool swapped = false;
    for (int attempt = 0; attempt < kRenameAttempts && !swapped; ++attempt) {
        if (!lock.owns_lock())
            lock.lock();
        Result<QString> source = currentFile(where);
        if (!source)
            return failed(source.errorText());
        // The copy needs nothing this backend keeps: its other steps go on meanwhile.
        lock.unlock();
        QFile file;
        struct stat st {};
        if (!openMessageFile(source.value(), file) || ::fstat(file.handle(), &st) != 0)
            return failed(errnoText(errno));
        QByteArray block;
        while (block.size() < kHeaderReadLimit && !RawHeaders::hasHeaderEnd(block)) {
            const QByteArray piece = file.read(16 * 1024);
            if (piece.isEmpty())
                break;
            block += piece;
        }
        const qsizetype headerLength = RawHeaders::headerBlockLength(block);
        if (headerLength == block.size() && !file.atEnd())
            return failed(QStringLiteral("its header block is longer than %1 bytes").arg(kHeaderReadLimit));
        const QByteArray rest = block.mid(headerLength);
        const QByteArray header = change(block.left(headerLength));

        const QString dir = folderPath(where.folder);
        clearLeftInTmp(dir);
        const QString staging = dir + QStringLiteral("/tmp/") + newUniqueName();
        NewFile target;
        int error = target.open(staging, st.st_mode);
        if (error == ENOENT) {
            // A folder without its tmp/ gets one.
            if (Status made = ensureMaildir(dir); !made)
                return failed(made.errorText());
            error = target.open(staging, st.st_mode);
        }
        if (!error)
            error = target.write(header);
        if (!error)
            error = target.write(rest);
        if (!error)
            error = target.copyFrom(file);
        if (!error)
            error = target.finish(st.st_mtim, keptOldText == nullptr);
        if (error)
            return failed(errnoText(error));
        size = target.size();
        virtualSize = target.virtualSize();

        const QByteArray from = native(staging);
        const QByteArray to = native(source.value());
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
            // The old text, now under the staging name.
            if (keptOldText)
                *keptOldText = staging;
            else
                ::unlink(from.constData());
            swapped = true;
            continue;
        }
        error = errno;
        if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
            // No exchange on this file system: the file is replaced when it is still the one read,
            // and the old text goes with it, so the new one is flushed first whatever was asked.
            struct stat now {};
            if (::lstat(to.constData(), &now) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev) {
                error = keptOldText ? flushFile(from) : 0;
                if (!error)
                    error = ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
                swapped = error == 0;
                if (swapped)
                    continue;
            } else {
                error = ENOENT;
            }
        }
        ::unlink(from.constData());
        if (error != ENOENT)
            return failed(errnoText(error));
    }
    if (!swapped)
        return failed(QStringLiteral("another program kept renaming it"));
    if (!lock.owns_lock())
        lock.lock();

    for (int attempt = 0; attempt < kRenameAttempts; ++attempt) {
        Result<QString> source = currentFile(where);
        if (!source)
            return makeMailError(MailError::SaveFailed,
                                 QStringLiteral("The message was saved but its flags were not set: %1").arg(source.errorText()));
        QString kept;
        for (QChar flag : std::as_const(where.flags)) {
            if (!removeFlags.contains(flag))
                kept += flag;
        }
        const QString newFlags = sortedFlags(kept + addFlags);
        const QString unique = withSizeFields(uniquePart(where.fileName.mid(4)), size, virtualSize);
        const QString newName = QStringLiteral("cur/%1:2,%2").arg(unique, newFlags);
        if (newName == where.fileName)
            break;
        const int error = renameNoReplace(source.value(), folderPath(where.folder) + QLatin1Char('/') + newName);
        if (error == ENOENT)
            continue;
        if (error)
            return makeMailError(MailError::SaveFailed,
                                 QStringLiteral("The message was saved but its flags were not set: %1").arg(errnoText(error)));
        where.fileName = newName;
        where.flags = newFlags;
        break;
    }
    remember(where);
    return {};
}

void MaildirBackend::setLinkReporter(std::function<void(const QString &text)> reporter)
{
    linkReporter() = std::move(reporter);
}

QString MaildirBackend::newUniqueName()
{
    static std::atomic<quint64> counter{0};
    static const QString host = hostPart();
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return QStringLiteral("%1.M%2P%3Q%4R%5.%6")
        .arg(qint64(now.tv_sec))
        .arg(now.tv_nsec / 1000)
        .arg(::getpid())
        .arg(++counter)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
        .arg(host);
}

} // namespace zym::mail
