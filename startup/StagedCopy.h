// StagedCopy: files copied beside a folder, checked, and only then put in place all together.
#pragma once

#include "platform/base/Result.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace zym {

// A copy-down of several files into one folder that never leaves the folder half-updated. stage()
// copies every file into a hidden folder inside the target folder and checks each copy against its
// source (size and SHA-256). commit() then moves the copies into place, keeping each file they
// replace aside; when a move fails, every file already replaced is put back. A copy that was staged
// but not committed is thrown away with the object.
class StagedCopy {
public:
    // How one file is copied into the staging folder; files::copyFile unless a caller (a test of
    // a share that hands out damaged bytes) gives another.
    using Copier = std::function<Status(const QString &source, const QString &staged)>;

    // targetFolder must exist; the staging folder is made inside it, so that the final moves are
    // renames on one file system.
    // A check of one staged copy before anything is put in place (that a program is whole); an
    // error stops the copy-down as a failed copy does.
    using Checker = std::function<Status(const QString &source, const QString &relativeTarget, const QString &staged)>;

    explicit StagedCopy(QString targetFolder, Copier copier = {});
    ~StagedCopy();
    StagedCopy(const StagedCopy &) = delete;
    StagedCopy &operator=(const StagedCopy &) = delete;

    // One file: its source path and its place relative to the target folder, which must name a
    // place inside it. A second file for the same place replaces the first. The note is handed to
    // the progress callback when the file's turn comes.
    void add(const QString &source, const QString &relativeTarget, const QString &note = QString());
    int count() const { return static_cast<int>(m_items.size()); }
    void setChecker(Checker checker) { m_checker = std::move(checker); }

    // The failing file's source and destination, for the caller's message; a failure of the target
    // folder itself (it cannot be written to) names no file.
    struct Failure {
        QString source;
        QString destination;
        QString reason;
        bool folder() const { return source.isEmpty(); }
    };

    // Copies and checks every file; the first failure stops it, and nothing in the target folder
    // has changed. The folder that will hold a file must exist already. First the staging folders
    // that earlier copies left in the target folder (their launcher was killed) are removed: a
    // staging folder is held by its copy for as long as that copy lives, and only those that no
    // copy holds are taken away.
    Result<void> stage(const std::function<void(const QString &note)> &progress = {});
    Failure lastFailure() const { return m_failure; }
    // Puts every staged file in place, or none of them. Each file is replaced in one rename, so the
    // file at its place is at every moment the whole old or the whole new one.
    Result<void> commit();

    // The prefix of staging folders' names in the target folder.
    static QString stagingPrefix();
    // Removes the staging folders in the folder that no living copy holds: those of copies whose
    // launcher was killed. stage() does this too.
    static void removeAbandoned(const QString &targetFolder);

private:
    struct Item {
        QString source;
        QString relative;
        QString note;
        QString staged;
        QString backup;
        bool replaced = false; // the old file was moved aside
        bool placed = false;   // the new file is in place
    };

    Result<void> fail(const Item &item, const QString &reason);
    void rollBack();
    Result<void> makeStagingFolder();
    void releaseStaging();

    QString m_targetFolder;
    Copier m_copier;
    Checker m_checker;
    QList<Item> m_items;
    std::unique_ptr<QTemporaryDir> m_staging;
    int m_stagingLock = -1; // the staging folder, open and locked while this copy holds it
    bool m_staged = false;
    Failure m_failure;
};

} // namespace zym
