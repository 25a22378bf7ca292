// HoldingFolder: the holding folder of an import pass, opened once with no link followed, and its record of new files, written and read through the folder's handle.
#include "agent/engine/HoldingFolder.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentLog.h"
#include "agent/core/RunStop.h"
#include "common/DocumentFolders.h"
#include "common/mail/EmailFileProof.h"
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

struct NotedFile {
    QString name;
    FileContent content;
};

// The lines of a record that name a file and what it holds; any other line is passed over, so that
// nothing is taken for the run's own without its content.
QList<NotedFile> recordedFiles(const QByteArray &record)
{
    QList<NotedFile> files;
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

bool holds(int fd, const FileContent &content)
{
    // A file of another size is not read: it may be a file of any size put in the place.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size != content.size)
        return false;
    const Result<FileContent> there = contentOfOpenFile(fd);
    return there && there.value() == content;
}

} // namespace

HoldingFolder::HoldingFolder(files::FolderHandle handle, QString path)
    : m_handle(std::move(handle)), m_path(std::move(path)), m_recordName(newRecordName())
{
    if (!m_path.endsWith(QLatin1Char('/')))
        m_path += QLatin1Char('/');
}

HoldingFolder::~HoldingFolder() { closeRecords(); }

QString HoldingFolder::newRecordName() const
{
    return kNewHoldingFilesRecord +
           QStringLiteral("-%1-%2").arg(::getpid()).arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

QStringList HoldingFolder::recordNames() const
{
    const std::lock_guard lock(m_noting);
    QStringList names;
    for (const Record &record : m_records)
        names << record.name;
    return names;
}

Result<std::shared_ptr<HoldingFolder>> HoldingFolder::open(const QString &path)
{
    return open(emGetf_DocPathHoldingArea(), path);
}

Result<std::shared_ptr<HoldingFolder>> HoldingFolder::open(const QString &holdingArea, const QString &path,
                                                           files::FolderHandle::Make make)
{
    if (holdingArea.isEmpty())
        return makeError(QStringLiteral("No holding area is set up"));
    ZYM_TRY_ASSIGN(files::FolderHandle handle, files::FolderHandle::open(holdingArea, path, make));
    return std::shared_ptr<HoldingFolder>(new HoldingFolder(std::move(handle), path));
}

void HoldingFolder::closeRecords()
{
    for (const Record &record : m_records)
        ::close(record.fd);
    m_records.clear();
}

Status HoldingFolder::makeRecord(const QString &name)
{
    // The run's own, locked before it takes its name, so that no other run takes it for the record
    // of a run that ended; a link or anything else in its place is replaced, never written.
    const Result<int> made = m_handle.replaceWithNew(name, [](int fd) -> QString {
        return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? QString() : qt_error_string(errno);
    });
    if (!made)
        return made.error();
    if (::fcntl(made.value(), F_SETFL, O_APPEND) != 0) {
        const int err = errno;
        ::close(made.value());
        return makeError(QStringLiteral("Cannot write %1: %2").arg(m_handle.filePath(name), qt_error_string(err)));
    }
    m_records.push_back({name, made.value(), 0});
    m_recordName = name;
    return Ok();
}

Status HoldingFolder::note(const QString &name, const FileContent &content)
{
    const std::lock_guard lock(m_noting);
    const QByteArray line = recordLine(name, content);
    // The record open is the one of its name still: one taken away (its folder cleared) or
    // replaced meanwhile is made afresh, so that no note goes astray. One that has no room for the
    // line is kept (locked, with the files it names) and the note goes into a new one.
    if (m_records.empty()) {
        ZYM_TRY(makeRecord(m_recordName));
    } else if (!m_handle.isAt(m_records.back().name, m_records.back().fd)) {
        const Record gone = m_records.back();
        m_records.pop_back();
        ::close(gone.fd);
        ZYM_TRY(makeRecord(gone.name));
    } else if (m_records.back().size + line.size() > kMostRecordBytes) {
        ZYM_TRY(makeRecord(newRecordName()));
    }
    Record &record = m_records.back();
    if (!files::writeAll(record.fd, line)) {
        const int err = errno;
        const QString failed = m_handle.filePath(record.name);
        ::close(record.fd);
        m_records.pop_back();
        return makeError(QStringLiteral("Cannot write %1: %2").arg(failed, qt_error_string(err)));
    }
    record.size += line.size();
    return Ok();
}

Status HoldingFolder::flush()
{
    {
        const std::lock_guard lock(m_noting);
        if (m_records.empty())
            return Ok();
    }
    return m_handle.flushFileSystem();
}

std::optional<QByteArray> HoldingFolder::readRecord(int fd, const QString &name) const
{
    Result<QByteArray> text = ::lseek(fd, 0, SEEK_SET) == 0 ? files::readWithin(fd, kMostRecordBytes)
                                                             : Result<QByteArray>(makeError(qt_error_string(errno)));
    if (text)
        return std::move(text).value();
    if (text.error().code == static_cast<int>(files::FileError::TooLarge))
        LogIt_Always(QStringLiteral("The file %1 has the name of a record of new holding files, but %2: no run of the agent "
                                    "wrote it, so it and the files it names are left as they are")
                         .arg(m_handle.filePath(name), text.errorText()));
    else
        LogIt_Always(QStringLiteral("The record of new holding files %1 cannot be read (%2): the files it names are left as "
                                    "they are")
                         .arg(m_handle.filePath(name), text.errorText()));
    return std::nullopt;
}

void HoldingFolder::removeRecorded(const QByteArray &record) const
{
    Database *email = EmailDB();
    if (!email)
        return;
    for (const NotedFile &file : recordedFiles(record)) {
        // A file that a stored e-mail names stays, whatever the record says: its row names it in
        // this very folder (an attachment's name in another folder is another file).
        const Result<bool> named = fileOfAnotherEmail(*email, 0, path() + file.name);
        if (named && !named.value())
            removeOwn(file.name, file.content);
    }
}

void HoldingFolder::removeUnstored()
{
    const std::lock_guard lock(m_noting);
    // A run that no longer holds its mailbox leaves its files and its records (unlocked once the
    // run ends) to the next run.
    if (m_records.empty() || !Run_StillHolds()) {
        closeRecords();
        return;
    }
    for (const Record &record : m_records) {
        // Read from the record the run wrote, wherever its name now leads.
        if (const std::optional<QByteArray> text = readRecord(record.fd, record.name))
            removeRecorded(*text);
        if (m_handle.isAt(record.name, record.fd))
            (void)m_handle.remove(record.name);
    }
    closeRecords();
}

void HoldingFolder::removeLeftByEndedRuns()
{
    if (!Run_StillHolds())
        return;
    // The temporary names of runs killed as they wrote a record or a file here go with them.
    m_handle.removeTemporariesOfEndedRuns();
    const Result<QStringList> names = m_handle.names();
    if (!names)
        return;
    const QStringList own = recordNames();
    for (const QString &name : names.value()) {
        if (!name.startsWith(kNewHoldingFilesRecord) || own.contains(name))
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
            if (const std::optional<QByteArray> text = readRecord(fd, name)) {
                removeRecorded(*text);
                if (m_handle.isAt(name, fd))
                    (void)m_handle.remove(name);
            }
        }
        ::close(fd);
    }
}

const QList<LeftPlanSource> &HoldingFolder::leftPlanSources()
{
    if (!m_leftPlanSources)
        m_leftPlanSources = sourcesOfLeftPlans();
    return *m_leftPlanSources;
}

void HoldingFolder::forget()
{
    const std::lock_guard lock(m_noting);
    for (const Record &record : m_records) {
        if (m_handle.isAt(record.name, record.fd))
            (void)m_handle.remove(record.name);
    }
    closeRecords();
}

void HoldingFolder::removeOwn(const QString &name, const FileContent &content) const
{
    // A run that lost its hold removes nothing: what it made is the next run's to judge.
    if (Run_HoldLost())
        return;
    (void)m_handle.removeIf(name, [&content](int fd) { return holds(fd, content); });
}

void clearHoldingFoldersLeftByEndedRuns(qint32 mailboxId)
{
    for (const bool inbound : {true, false}) {
        const Result<std::shared_ptr<HoldingFolder>> folder =
            HoldingFolder::open(emGetf_DocPathHoldingArea(), emGetf_HoldingFolder(inbound, mailboxId), files::FolderHandle::Make::No);
        // A folder that is not there holds nothing; one that cannot be opened is reported by the
        // import that writes into it.
        if (folder)
            folder.value()->removeLeftByEndedRuns();
    }
}

} // namespace zym
