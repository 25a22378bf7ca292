// HoldingFolder: the holding folder of an import pass, opened once with no link followed, and its record of new files, written and read through the folder's handle.
#include "agent/engine/HoldingFolder.h"

#include "agent/core/AgentDataFiles.h"
#include "common/DocumentFolders.h"
#include "platform/db/Database.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym {

namespace {

// A record line: what the file holds, then its name, which ends the line.
QByteArray recordLine(const QString &name, const FileContent &content)
{
    return content.sha256.toLatin1() + ' ' + QByteArray::number(content.size) + ' ' + QFile::encodeName(name) + '\n';
}

struct RecordedFile {
    QString name;
    FileContent content;
};

// The lines of a record that name a file and what it holds; any other line is passed over, so that
// nothing is taken for the run's own without its content.
QList<RecordedFile> recordedFiles(const QByteArray &record)
{
    QList<RecordedFile> files;
    for (const QByteArray &line : record.split('\n')) {
        const qsizetype first = line.indexOf(' ');
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        if (first != 64 || second < 0)
            continue;
        bool number = false;
        const qint64 size = line.mid(first + 1, second - first - 1).toLongLong(&number);
        const QString name = QFile::decodeName(line.mid(second + 1));
        if (!number || size < 0 || name.isEmpty() || name.contains(QLatin1Char('/')))
            continue;
        files.append({name, {QString::fromLatin1(line.left(first)), size}});
    }
    return files;
}

QByteArray readWhole(int fd)
{
    QByteArray all;
    char buffer[64 * 1024];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return all;
        all.append(buffer, n);
        at += n;
    }
}

bool holds(int fd, const FileContent &content)
{
    const Result<FileContent> there = contentOfOpenFile(fd);
    return there && there.value() == content;
}

} // namespace

HoldingFolder::HoldingFolder(files::FolderHandle handle, QString path) : m_handle(std::move(handle)), m_path(std::move(path))
{
    if (!m_path.endsWith(QLatin1Char('/')))
        m_path += QLatin1Char('/');
}

HoldingFolder::~HoldingFolder() { closeRecord(); }

Result<std::shared_ptr<HoldingFolder>> HoldingFolder::open(const QString &path)
{
    return open(emGetf_DocPathHoldingArea(), path);
}

Result<std::shared_ptr<HoldingFolder>> HoldingFolder::open(const QString &holdingArea, const QString &path)
{
    if (holdingArea.isEmpty())
        return makeError(QStringLiteral("No holding area is set up"));
    ZYM_TRY_ASSIGN(files::FolderHandle handle, files::FolderHandle::open(holdingArea, path, files::FolderHandle::Make::Yes));
    return std::shared_ptr<HoldingFolder>(new HoldingFolder(std::move(handle), path));
}

void HoldingFolder::closeRecord()
{
    if (m_record >= 0)
        ::close(m_record);
    m_record = -1;
}

Status HoldingFolder::note(const QString &name, const FileContent &content)
{
    const std::lock_guard lock(m_noting);
    // The record open is the one of that name still: one taken away (its folder cleared) or
    // replaced meanwhile is opened afresh, so that no note goes astray.
    struct stat open {};
    const Result<std::optional<files::FolderHandle::Entry>> there = m_handle.look(kNewHoldingFilesRecord);
    if (m_record < 0 || !there || !there.value() || ::fstat(m_record, &open) != 0 || open.st_ino != there.value()->inode ||
        open.st_dev != there.value()->device) {
        closeRecord();
        // A record with a second name (which may be any file of the office), a link or anything
        // else in its place is replaced, never written.
        Result<int> opened = m_handle.openOwn(kNewHoldingFilesRecord);
        if (!opened && opened.error().code == static_cast<int>(files::FileError::NotOwn))
            opened = m_handle.replaceWithNew(kNewHoldingFilesRecord, [](int) { return QString(); });
        if (!opened)
            return opened.error();
        m_record = opened.value();
        if (::lseek(m_record, 0, SEEK_END) < 0 || ::fcntl(m_record, F_SETFL, O_APPEND) != 0) {
            const int err = errno;
            closeRecord();
            return makeError(QStringLiteral("Cannot write %1: %2").arg(m_handle.filePath(kNewHoldingFilesRecord), qt_error_string(err)));
        }
    }
    const QByteArray line = recordLine(name, content);
    if (!files::writeAll(m_record, line)) {
        const int err = errno;
        closeRecord();
        return makeError(QStringLiteral("Cannot write %1: %2").arg(m_handle.filePath(kNewHoldingFilesRecord), qt_error_string(err)));
    }
    return Ok();
}

Status HoldingFolder::flush()
{
    const Result<std::optional<files::FolderHandle::Entry>> there = m_handle.look(kNewHoldingFilesRecord);
    if (there && !there.value())
        return Ok();
    return m_handle.flushFileSystem();
}

void HoldingFolder::removeUnstored()
{
    {
        const std::lock_guard lock(m_noting);
        closeRecord();
    }
    const Result<int> opened = m_handle.openRead(kNewHoldingFilesRecord);
    if (!opened) {
        // Anything else in the record's place is no record of this program's: only the name goes.
        if (opened.error().code != static_cast<int>(files::FileError::NotFound))
            (void)m_handle.remove(kNewHoldingFilesRecord);
        return;
    }
    const QByteArray record = readWhole(opened.value());
    ::close(opened.value());
    Database *email = EmailDB();
    if (!email)
        return;
    for (const RecordedFile &file : recordedFiles(record)) {
        // A file that a stored e-mail names stays, whatever the record says.
        const Result<QVariant> named = email->queryValue(
            QStringLiteral("SELECT (SELECT COUNT(*) FROM Email WHERE EmailDocPath = ? AND EmailDocFileName = ?) + "
                           "(SELECT COUNT(*) FROM EmailFile WHERE FileName = ?)"),
            {path(), file.name, file.name});
        if (named && named.value().toLongLong() == 0)
            removeOwn(file.name, file.content);
    }
    (void)m_handle.remove(kNewHoldingFilesRecord);
}

void HoldingFolder::forget()
{
    {
        const std::lock_guard lock(m_noting);
        closeRecord();
    }
    (void)m_handle.remove(kNewHoldingFilesRecord);
}

void HoldingFolder::removeOwn(const QString &name, const FileContent &content) const
{
    (void)m_handle.removeIf(name, [&content](int fd) { return holds(fd, content); });
}

} // namespace zym
