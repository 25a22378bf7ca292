// HoldingFolder: one holding folder as an import pass opened it, from the holding area with no link followed, and the record of the files the pass makes in it.
#pragma once

#include "common/FileContent.h"
#include "common/FilingPlanText.h"
#include "platform/base/Result.h"
#include "platform/files/FolderHandle.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zym {

// The pass opens its holding folder once and makes, renames and removes every holding file through
// it: a folder on the way renamed and replaced by a link later takes nothing of the import out of
// the office, and before the e-mails that name the files are stored the folder is checked to stand
// at its path still (stillInPlace), so that no e-mail names a file through a link.
//
// The import notes each file it is about to name in the folder in a record of the run's own beside
// the files (".new-files-" and the run's own part), with what the file holds. Until the e-mails are
// stored that name them, a run stopped anywhere leaves only files its record lists. The record is
// locked by its run (a kernel lock, which goes with the process however it ends): a run that
// failed to store its e-mails removes those of its files that no Email or EmailFile row names and
// that still hold what its record says (removeUnstored), and a later pass over the folder does the
// same for the records of runs that have ended (removeLeftByEndedRuns), never for one a live run
// holds, whose files may yet be stored; a run that stored its e-mails forgets its record. A record
// holds at most kMostRecordBytes: a pass that makes more files than one record can name goes on in
// a further record of its own, so that a file of a record's name that is larger is none of this
// program's; it is named in the log and left as it is, with every file it names. A run
// that no longer holds its mailbox (Run_StillHolds) removes nothing: the next run does. The record
// and the files are written without waiting for the disk: one flush of the folder's file system
// (flush), before the e-mails that name the files are stored, puts them all there at once, and a
// flush that fails stores nothing. Notes may come from several threads at once.
class HoldingFolder {
public:
    // Opens the holding folder at path, which must lie in the holding area, making the folders that
    // are missing; a link or a file on the way is refused by name.
    static Result<std::shared_ptr<HoldingFolder>> open(const QString &path);
    // The same below the given holding area (the setting's value); with Make::No a folder that is
    // missing is not made (NotFound).
    static Result<std::shared_ptr<HoldingFolder>> open(const QString &holdingArea, const QString &path,
                                                       files::FolderHandle::Make make = files::FolderHandle::Make::Yes);

    ~HoldingFolder();
    HoldingFolder(const HoldingFolder &) = delete;
    HoldingFolder &operator=(const HoldingFolder &) = delete;

    // The folder's path as the pass named it (as the e-mails' rows name it), with "/" at its end.
    const QString &path() const { return m_path; }
    const files::FolderHandle &handle() const { return m_handle; }
    // Ok while the path still leads, with no link, to the folder that was opened.
    Status stillInPlace() const { return m_handle.stillInPlace(); }

    // Notes the file about to take the name, and what it holds, in the run's record (made, locked
    // before it takes its name, at the first note).
    Status note(const QString &name, const FileContent &content);
    // Flushes the folder's file system when the record has files in it.
    Status flush();
    // Removes the files the run's record names that no stored e-mail names and that hold what the
    // record says, then the record.
    void removeUnstored();
    // The same for the records that no live run holds: those of runs that were stopped or killed,
    // and the record of an earlier version (kNewHoldingFilesRecord itself); and the temporary files
    // such runs left in the folder.
    void removeLeftByEndedRuns();
    // Forgets the record: the e-mails that name its files are stored.
    void forget();
    // Removes a file the run made here and holds what it wrote: a file of other bytes put in its
    // place stays, whatever its size.
    void removeOwn(const QString &name, const FileContent &content) const;

    // The sources of the plans left in the plans' folder (sourcesOfLeftPlans), read at the first ask
    // and kept for the pass: a name one of them holds in this folder is given to no new file
    // (holdingNameHeld). Asked on the pass's own thread.
    const QList<LeftPlanSource> &leftPlanSources();

    // The name of the run's record in the folder (there once a file has been noted): the one its
    // notes go into now.
    const QString &recordName() const { return m_recordName; }
    // The names of all of the run's records, the first first.
    QStringList recordNames() const;

private:
    // One record of the run, kept open (and locked) from its first note until the run stores or
    // removes what it names.
    struct Record {
        QString name;
        int fd = -1;
        qint64 size = 0;
    };

    HoldingFolder(files::FolderHandle handle, QString path);
    QString newRecordName() const;
    void closeRecords();
    // Makes the record of the name afresh (locked before it takes the name) as the current one.
    Status makeRecord(const QString &name);
    // Removes what the lines of a record name, as removeUnstored says.
    void removeRecorded(const QByteArray &record) const;
    // The text of the open record, read within kMostRecordBytes; nothing (and a line in the log that
    // names it) for a larger file, which no run of this program wrote.
    std::optional<QByteArray> readRecord(int fd, const QString &name) const;

    files::FolderHandle m_handle;
    QString m_path;
    QString m_recordName;
    mutable std::mutex m_noting;
    std::vector<Record> m_records; // the last is the one notes go into
    std::optional<QList<LeftPlanSource>> m_leftPlanSources;
};

// What runs of the mailbox that ended left in its two holding folders (removeLeftByEndedRuns), taken
// away by every run that holds the mailbox, whether or not it finds new mail to import; a holding
// folder that is not there is not made.
void clearHoldingFoldersLeftByEndedRuns(qint32 mailboxId);

// How the names of the records of new files begin; an earlier version's record has this name alone.
inline const QString kNewHoldingFilesRecord = QStringLiteral(".new-files");

// The most a record of new files holds (some thousands of files): a run that has more to note
// begins another record, and a file of a record's name that holds more is no record of this program.
inline constexpr qint64 kMostRecordBytes = 1024 * 1024;

} // namespace zym
