// HoldingFolder: one holding folder as an import pass opened it, from the holding area with no link followed, and the record of the files the pass makes in it.
#pragma once

#include "common/FileContent.h"
#include "platform/base/Result.h"
#include "platform/files/FolderHandle.h"

#include <QString>

#include <memory>
#include <mutex>

namespace zym {

// The pass opens its holding folder once and makes, renames and removes every holding file through
// it: a folder on the way renamed and replaced by a link later takes nothing of the import out of
// the office, and before the e-mails that name the files are stored the folder is checked to stand
// at its path still (stillInPlace), so that no e-mail names a file through a link.
//
// The import notes each file it is about to name in the folder in a record beside the files
// (".new-files"), with what the file holds. Until the e-mails are stored that name them, a run
// stopped anywhere leaves only files the record lists; the next pass over the folder removes those
// that no Email or EmailFile row names and that still hold what the record says (removeUnstored),
// and a run that stored its e-mails forgets the record. The record and the files are written
// without waiting for the disk: one flush of the folder's file system (flush), before the e-mails
// that name the files are stored, puts them all there at once, and a flush that fails stores
// nothing. Notes may come from several threads at once.
class HoldingFolder {
public:
    // Opens the holding folder at path, which must lie in the holding area, making the folders that
    // are missing; a link or a file on the way is refused by name.
    static Result<std::shared_ptr<HoldingFolder>> open(const QString &path);
    // The same below the given holding area (the setting's value).
    static Result<std::shared_ptr<HoldingFolder>> open(const QString &holdingArea, const QString &path);

    ~HoldingFolder();
    HoldingFolder(const HoldingFolder &) = delete;
    HoldingFolder &operator=(const HoldingFolder &) = delete;

    // The folder's path as the pass named it (as the e-mails' rows name it), with "/" at its end.
    const QString &path() const { return m_path; }
    const files::FolderHandle &handle() const { return m_handle; }
    // Ok while the path still leads, with no link, to the folder that was opened.
    Status stillInPlace() const { return m_handle.stillInPlace(); }

    // Notes the file about to take the name, and what it holds.
    Status note(const QString &name, const FileContent &content);
    // Flushes the folder's file system when the record has files in it.
    Status flush();
    // Removes the files the record names that no stored e-mail names and that hold what the record
    // says, then the record.
    void removeUnstored();
    // Forgets the record: the e-mails that name its files are stored.
    void forget();
    // Removes a file the run made here and holds what it wrote: a file of another content put in its
    // place stays.
    void removeOwn(const QString &name, const FileContent &content) const;

private:
    HoldingFolder(files::FolderHandle handle, QString path);
    void closeRecord();

    files::FolderHandle m_handle;
    QString m_path;
    std::mutex m_noting;
    int m_record = -1; // the record, kept open between notes
};

// The record's name in each holding folder.
inline const QString kNewHoldingFilesRecord = QStringLiteral(".new-files");

} // namespace zym
