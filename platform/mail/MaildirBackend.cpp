// The Maildir store: folders as directories, messages as files, moves as renames.
#include "platform/mail/MaildirBackend.h"

#include "platform/mail/FolderNameCodec.h"
#include "platform/mail/MailError.h"
#include "platform/mail/RawHeaders.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym::mail {

namespace {

constexpr qsizetype kHeaderReadLimit = 1024 * 1024;
constexpr int kMaxFolderDepth = 32;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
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

// "<entry id>:2,<flags>" in cur/; a file in new/ carries no flags yet.
void splitFileName(bool inCur, const QString &name, QString &entryId, QString &flags)
{
    if (inCur) {
        const qsizetype info = name.indexOf(QLatin1String(":2,"));
        if (info >= 0) {
            entryId = name.left(info);
            flags = sortedFlags(name.mid(info + 3));
            return;
        }
    }
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    entryId = colon >= 0 ? name.left(colon) : name;
    flags.clear();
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

bool isDirectoryEntry(int dirFd, const dirent *entry)
{
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
        return false;
    struct stat st {};
    return ::fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool isDirectory(const QString &path)
{
    struct stat st {};
    return ::stat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The messages of one sub-folder (new or cur); with onlyId (the entry id as a file name), just
// the files of that entry id, picked out before anything else is done with a name.
Status scanMessages(const QString &folderDir, bool inCur, const QStringList &folder, QList<MessageLocation> &out,
                    const QByteArray *onlyId = nullptr)
{
    const QString subPath = folderDir + (inCur ? QStringLiteral("/cur") : QStringLiteral("/new"));
    DIR *dir = ::opendir(native(subPath).constData());
    if (!dir) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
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
        if (onlyId) {
            const char *name = entry->d_name;
            const size_t length = static_cast<size_t>(onlyId->size());
            if (std::strncmp(name, onlyId->constData(), length) != 0 || (name[length] != '\0' && name[length] != ':'))
                continue;
        }
        const QString name = QFile::decodeName(entry->d_name);
        MessageLocation where;
        splitFileName(inCur, name, where.entryId, where.flags);
        if (onlyId && native(where.entryId) != *onlyId)
            continue;
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        where.folder = folder;
        where.fileName = sub + name;
        where.deliveryMsecs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        where.creationMsecs = creationFromEntryId(where.entryId, where.deliveryMsecs);
        out.append(where);
    }
    return {};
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

// Writes a new file (never an existing one) with the given mode and time of last change,
// flushed to the disk before it is closed. Returns 0 or the errno; a failed write leaves no file.
int writeNewFile(const QString &path, const QByteArray &content, mode_t mode, const timespec &modified)
{
    const QByteArray name = native(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
    if (fd < 0)
        return errno;
    qsizetype written = 0;
    int error = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + written, static_cast<size_t>(content.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        written += n;
    }
    if (!error && ::fsync(fd) != 0)
        error = errno;
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    if (!error && ::futimens(fd, times) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (error)
        ::unlink(name.constData());
    return error;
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

Status MaildirBackend::checkRoot() const
{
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
        if (!isDirectoryEntry(fd, entry))
            continue;
        // The store is a folder of Maildirs (or a Maildir itself, whose cur/ shows here).
        if (std::strcmp(entry->d_name, "cur") == 0
            || isDirectory(m_root + QLatin1Char('/') + QFile::decodeName(entry->d_name) + QStringLiteral("/cur")))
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
    return isDirectory(folderPath(folder));
}

Result<QList<FolderEntry>> MaildirBackend::childFolders(const QStringList &folder) const
{
    const QString path = folderPath(folder);
    DIR *dir = ::opendir(native(path).constData());
    if (!dir) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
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
        if (!isDirectoryEntry(fd, entry))
            continue;
        const QString stored = QFile::decodeName(name);
        children.append({stored, FolderNameCodec::decode(stored)});
    }
    sortFolderEntries(children);
    return children;
}

Result<FolderEntry> MaildirBackend::addFolder(const QStringList &parent, const QString &name)
{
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
    const QString dir = folderPath(folder);
    if (!isDirectory(dir))
        return makeMailError(MailError::UnknownFolder, QStringLiteral("The folder %1 does not exist").arg(displayPath(folder)));
    QList<MessageLocation> messages;
    for (bool inCur : {false, true}) {
        if (Status scanned = scanMessages(dir, inCur, folder, messages); !scanned)
            return scanned.error();
    }
    // The import walks from the last position back and takes it as the newest message.
    std::sort(messages.begin(), messages.end(), [](const MessageLocation &a, const MessageLocation &b) {
        if (a.deliveryMsecs != b.deliveryMsecs)
            return a.deliveryMsecs < b.deliveryMsecs;
        return naturalCompare(a.entryId, b.entryId) < 0;
    });
    return messages;
}

Result<MessageLocation> MaildirBackend::findMessage(const QString &entryId)
{
    const Error notFound = makeMailError(MailError::UnknownMessage,
                                         QStringLiteral("No message with the entry id \"%1\" in the store %2").arg(entryId, m_root));
    if (entryId.isEmpty() || entryId.contains(QLatin1Char('/')) || entryId.contains(QLatin1Char(':')))
        return notFound;

    if (const auto it = m_lastSeen.constFind(entryId); it != m_lastSeen.constEnd()) {
        struct stat st {};
        const QString path = folderPath(it->folder) + QLatin1Char('/') + it->fileName;
        if (::stat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
            return *it;
    }

    // Depth first through every folder; the store's own top holds no messages of a folder.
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
            (void)scanMessages(dir, inCur, folder, found, &wanted);
        if (!found.isEmpty()) {
            remember(found.first());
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
}

Result<QString> MaildirBackend::currentFile(MessageLocation &where)
{
    const QString dir = folderPath(where.folder);
    const QString path = dir + QLatin1Char('/') + where.fileName;
    struct stat st {};
    if (!where.fileName.isEmpty() && ::stat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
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

Result<QByteArray> MaildirBackend::readHeaderBlock(MessageLocation &where)
{
    Result<QString> path = currentFile(where);
    if (!path)
        return path.error();
    QFile file(path.value());
    if (!file.open(QIODevice::ReadOnly))
        return makeMailError(MailError::StoreFailed, QStringLiteral("Cannot read the message %1: %2").arg(path.value(), file.errorString()));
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

Result<QByteArray> MaildirBackend::readMessage(MessageLocation &where)
{
    Result<QString> path = currentFile(where);
    if (!path)
        return path.error();
    QFile file(path.value());
    if (!file.open(QIODevice::ReadOnly))
        return makeMailError(MailError::StoreFailed, QStringLiteral("Cannot read the message %1: %2").arg(path.value(), file.errorString()));
    return file.readAll();
}

Status MaildirBackend::moveMessage(MessageLocation &where, MailBackend &target, const QStringList &targetFolder)
{
    auto *destination = dynamic_cast<MaildirBackend *>(&target);
    if (!destination)
        return makeMailError(MailError::MoveFailed, QStringLiteral("A message cannot be moved into a store of another kind"));
    if (!destination->folderExists(targetFolder))
        return makeMailError(MailError::MoveFailed,
                             QStringLiteral("The message was not moved: the folder %1 does not exist").arg(displayPath(targetFolder)));
    Result<QString> source = currentFile(where);
    if (!source)
        return makeMailError(MailError::MoveFailed, QStringLiteral("The message was not moved: %1").arg(source.errorText()));
    if (destination == this && targetFolder == where.folder)
        return {};

    const QString targetDir = destination->folderPath(targetFolder);
    if (Status made = ensureMaildir(targetDir); !made)
        return makeMailError(MailError::MoveFailed, QStringLiteral("The message was not moved: %1").arg(made.errorText()));
    QList<MessageLocation> clash;
    const QByteArray wanted = native(where.entryId);
    for (bool inCur : {false, true})
        (void)scanMessages(targetDir, inCur, targetFolder, clash, &wanted);
    if (!clash.isEmpty())
        return makeMailError(MailError::MoveFailed, QStringLiteral("The message was not moved: the folder %1 already holds a message "
                                                                   "with the entry id \"%2\"")
                                                        .arg(displayPath(targetFolder), where.entryId));

    const QString targetPath = targetDir + QLatin1Char('/') + where.fileName;
    int error = renameNoReplace(source.value(), targetPath);
    if (error == EXDEV) {
        // Another file system: a copy that keeps the file's mode and time, then the original goes.
        QFile file(source.value());
        struct stat st {};
        if (!file.open(QIODevice::ReadOnly) || ::stat(native(source.value()).constData(), &st) != 0)
            return makeMailError(MailError::MoveFailed, QStringLiteral("The message was not moved: %1 cannot be read").arg(source.value()));
        const QByteArray content = file.readAll();
        file.close();
        const QString staging = targetDir + QStringLiteral("/tmp/") + newUniqueName();
        error = writeNewFile(staging, content, st.st_mode, st.st_mtim);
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
    where.folder = targetFolder;
    destination->remember(where);
    return {};
}

Result<MessageLocation> MaildirBackend::copyMessage(MessageLocation &where, MailBackend &target, const QStringList &targetFolder)
{
    auto *destination = dynamic_cast<MaildirBackend *>(&target);
    if (!destination)
        return makeMailError(MailError::CopyFailed, QStringLiteral("A message cannot be copied into a store of another kind"));
    if (!destination->folderExists(targetFolder))
        return makeMailError(MailError::CopyFailed,
                             QStringLiteral("The message was not copied: the folder %1 does not exist").arg(displayPath(targetFolder)));
    Result<QString> source = currentFile(where);
    if (!source)
        return makeMailError(MailError::CopyFailed, QStringLiteral("The message was not copied: %1").arg(source.errorText()));
    QFile file(source.value());
    struct stat st {};
    if (!file.open(QIODevice::ReadOnly) || ::stat(native(source.value()).constData(), &st) != 0)
        return makeMailError(MailError::CopyFailed, QStringLiteral("The message was not copied: %1 cannot be read").arg(source.value()));
    const QByteArray content = file.readAll();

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

    const QString staging = targetDir + QStringLiteral("/tmp/") + copy.entryId;
    int error = writeNewFile(staging, content, st.st_mode, st.st_mtim);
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

Status MaildirBackend::replaceMessage(MessageLocation &where, const QByteArray &content, const QString &addFlags,
                                      const QString &removeFlags)
{
    Result<QString> source = currentFile(where);
    if (!source)
        return makeMailError(MailError::SaveFailed, QStringLiteral("The message was not saved: %1").arg(source.errorText()));
    struct stat st {};
    if (::stat(native(source.value()).constData(), &st) != 0)
        return makeMailError(MailError::SaveFailed, QStringLiteral("The message was not saved: %1").arg(errnoText(errno)));
    const QString dir = folderPath(where.folder);
    if (Status made = ensureMaildir(dir); !made)
        return makeMailError(MailError::SaveFailed, QStringLiteral("The message was not saved: %1").arg(made.errorText()));

    // The new text is written in tmp/ and renamed over the message, so a reader sees the old
    // message or the new one, never a part of either; the time of delivery is kept.
    const QString staging = dir + QStringLiteral("/tmp/") + newUniqueName();
    int error = writeNewFile(staging, content, st.st_mode, st.st_mtim);
    if (!error && ::rename(native(staging).constData(), native(source.value()).constData()) != 0) {
        error = errno;
        ::unlink(native(staging).constData());
    }
    if (error)
        return makeMailError(MailError::SaveFailed, QStringLiteral("The message was not saved: %1").arg(errnoText(error)));

    QString kept;
    for (QChar flag : std::as_const(where.flags)) {
        if (!removeFlags.contains(flag))
            kept += flag;
    }
    const QString newFlags = sortedFlags(kept + addFlags);
    const QString newName = QStringLiteral("cur/%1:2,%2").arg(where.entryId, newFlags);
    if (newName != where.fileName) {
        error = renameNoReplace(source.value(), dir + QLatin1Char('/') + newName);
        if (error)
            return makeMailError(MailError::SaveFailed,
                                 QStringLiteral("The message was saved but its flags were not set: %1").arg(errnoText(error)));
        where.fileName = newName;
        where.flags = newFlags;
    }
    remember(where);
    return {};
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
