// HoldingFolder: the holding folder of an import pass, opened once with no link followed, and its record of new files, written and read through the folder's handle.
#include "agent/engine/HoldingFolder.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/RunStop.h"
#include "common/DocumentFolders.h"
#include "platform/db/Database.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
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

HoldingFolder::HoldingFolder(files::FolderHandle handle, QString path)
    : m_handle(std::move(handle)), m_path(std::move(path)),
      m_recordName(kNewHoldingFilesRecord + QStringLiteral("-%1-%2").arg(::getpid()).arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')))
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
    // The record open is the one of its name still: one taken away (its folder cleared) or
    // replaced meanwhile is made afresh, so that no note goes astray. It is the run's own, locked
    // before it takes its name, so that no other run takes it for the record of a run that ended;
    // a link or anything else in its place is replaced, never written.
    if (m_record < 0 || !m_handle.isAt(m_recordName, m_record)) {
        closeRecord();
        const Result<int> made = m_handle.replaceWithNew(m_recordName, [](int fd) -> QString {
            return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? QString() : qt_error_string(errno);
        });
        if (!made)
            return made.error();
        m_record = made.value();
        if (::fcntl(m_record, F_SETFL, O_APPEND) != 0) {
            const int err = errno;
            closeRecord();
            return makeError(QStringLiteral("Cannot write %1: %2").arg(m_handle.filePath(m_recordName), qt_error_string(err)));
        }
    }
    const QByteArray line = recordLine(name, content);
    if (!files::writeAll(m_record, line)) {
        const int err = errno;
        closeRecord();
        return makeError(QStringLiteral("Cannot write %1: %2").arg(m_handle.filePath(m_recordName), qt_error_string(err)));
    }
    return Ok();
}

Status HoldingFolder::flush()
{
    const Result<std::optional<files::FolderHandle::Entry>> there = m_handle.look(m_recordName);
    if (there && !there.value())
        return Ok();
    return m_handle.flushFileSystem();
}

void HoldingFolder::removeRecorded(const QByteArray &record) const
{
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
}

void HoldingFolder::removeUnstored()
{
    const std::lock_guard lock(m_noting);
    // A run that no longer holds its mailbox leaves its files and its record (unlocked once the run
    // ends) to the next run.
    if (m_record < 0 || !Run_StillHolds()) {
        closeRecord();
        return;
    }
    // Read from the record the run wrote, wherever its name now leads.
    removeRecorded(readWhole(m_record));
    if (m_handle.isAt(m_recordName, m_record))
        (void)m_handle.remove(m_recordName);
    closeRecord();
}

void HoldingFolder::removeLeftByEndedRuns()
{
    if (!Run_StillHolds())
        return;
    const Result<QStringList> names = m_handle.names();
    if (!names)
        return;
    for (const QString &name : names.value()) {
        if (!name.startsWith(kNewHoldingFilesRecord) || name == m_recordName)
            continue;
        const Result<int> opened = m_handle.openRead(name);
        if (!opened) {
            // Anything else in a record's place is no record of this program's: only the name goes.
            if (opened.error().code != static_cast<int>(files::FileError::NotFound))
                (void)m_handle.remove(name);
            continue;
        }
        const int fd = opened.value();
        // A record its run still holds stays with its files, which that run may yet store. Once
        // locked here, no run comes back to it; it must still be the record of that name.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && m_handle.isAt(name, fd)) {
            removeRecorded(readWhole(fd));
            if (m_handle.isAt(name, fd))
                (void)m_handle.remove(name);
        }
        ::close(fd);
    }
}

void HoldingFolder::forget()
{
    const std::lock_guard lock(m_noting);
    if (m_record >= 0 && m_handle.isAt(m_recordName, m_record))
        (void)m_handle.remove(m_recordName);
    closeRecord();
}

void HoldingFolder::removeOwn(const QString &name, const FileContent &content) const
{
    // A run that lost its hold removes nothing: what it made is the next run's to judge.
    if (Run_HoldLost())
        return;
    (void)m_handle.removeIf(name, [&content](int fd) { return holds(fd, content); });
}

} // namespace zym
