// StagedCopy: files copied beside a folder, checked, and only then put in place all together.
#pragma once

#include "platform/base/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTemporaryDir;

namespace zym {

// A copy-down of several files into one folder that never leaves the folder half-updated. stage()
// copies every file into a hidden folder inside the target folder and checks each copy against its
// source. commit() then moves the copies into place. A copy of one file needs nothing more: its one
// move changes everything or nothing. A copy of several keeps each file it replaces aside, in the
// kept set (a folder of the target folder, keptFolderName()), with a list of what it placed, until
// the new set has been started (keptSetStarted): when a move fails, or the copy is cut off between
// its moves and the next start cannot complete it, the kept set is put back (putBackMixedSet), so
// the folder holds the last set that worked. A copy that was staged but not committed is thrown
// away with the object.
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

    // A check of all staged copies together, once each has passed its own (that every program among
    // them starts, with the libraries beside it). It gets the copies and an empty folder of its own
    // inside the staging folder, and names the copy that fails and why.
    struct Staged {
        QString source;
        QString relative;
        QString path;
        QString target; // its place in the target folder, where the file it replaces lies
    };
    struct Refusal {
        qsizetype index = -1;
        QString reason;
    };
    using SetChecker = std::function<std::optional<Refusal>(const QList<Staged> &files, const QString &scratchFolder)>;

    // The clock a source's time of change is compared with.
    using Clock = std::function<std::chrono::system_clock::time_point()>;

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
    void setSetChecker(SetChecker checker) { m_setChecker = std::move(checker); }
    // The files that commit() puts in place after all others, in this order: those that tell the
    // next start whether the copy is up to date. A copy cut off between its moves then still reads
    // as out of date, and the next start completes it.
    void placeLast(const QStringList &relativeTargets) { m_placedLast = relativeTargets; }

    // A file that another program may still be writing (on a share) is copied only once it has
    // stopped changing: its time of change (the system's, which follows every write and every
    // change of its times) at least this old, and the same, with its size and its identity, after
    // the copy as before it. Whatever the copy's settle age, each copy must hold the bytes of its
    // source as read last. 0 (the default) asks only for the sameness: files the caller has just
    // written itself.
    void setSettleAge(std::chrono::seconds age) { m_settleAge = age; }
    // The system's clock unless a test gives another.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // The failing file's source and destination, for the caller's message; a failure of the target
    // folder itself (it cannot be written to, or its file system keeps no hard links) names no file.
    struct Failure {
        enum class Kind { File, Folder, NoHardLinks };
        QString source;
        QString destination;
        QString reason;
        Kind kind = Kind::File;
    };

    // Copies and checks every file; the first failure stops it, and nothing in the target folder
    // has changed. The folder that will hold a file must exist already. First the staging folders
    // that earlier copies left in the target folder (their launcher was killed) are removed: a
    // staging folder is held by its copy for as long as that copy lives, and only those that no
    // copy holds are taken away.
    Result<void> stage(const std::function<void(const QString &note)> &progress = {});
    Failure lastFailure() const { return m_failure; }
    // Puts every staged file in place, or none of them. Each file is replaced in one rename, so the
    // file at its place is at every moment the whole old or the whole new one. A copy of several
    // files first keeps the files they replace in the kept set (where the kept set already holds
    // the file of a place, from a copy that did not come to its end or has not started yet, that
    // one stays the file to put back); when a move fails, the kept set is put back.
    Result<void> commit();

    // Runs the set check on files already in place in the target folder (their places relative to
    // it), with a scratch folder inside a staging folder of its own, as a staged copy is checked:
    // whether a working copy still starts. Nothing when they pass; a refusal that names no file
    // (index -1) when the folder gives no room for the check.
    std::optional<Refusal> checkInPlace(const QStringList &relativeTargets, const SetChecker &checker);

    // The prefix of staging folders' names in the target folder.
    static QString stagingPrefix();
    // The name of the kept set's folder in the target folder.
    static QString keptFolderName();
    // Removes the staging folders in the folder that no living copy holds: those of copies whose
    // launcher was killed. stage() does this too.
    static void removeAbandoned(const QString &targetFolder);

    // What putBackMixedSet found and did.
    struct PutBack {
        enum class Outcome {
            None,      // no copy was cut off: the set in place is whole
            Completed, // the copy had made every move; only its record was not finished
            PutBack,   // the kept files are back in their places
        };
        Outcome outcome = Outcome::None;
        QStringList restored; // the places whose kept file went back, or whose new file went
        QStringList left;     // the places that hold a file neither the copy nor the kept set made
        QString error;        // why the kept set could not be read or put back, when it could not
    };
    // A copy of several files cut off between its moves leaves a mixed set; the next start, when it
    // does not complete it, puts the kept set back with this, so that the set that last worked
    // runs. A file that stands in a place in the meantime and is neither the copy's nor the kept
    // one is left where it is.
    static PutBack putBackMixedSet(const QString &targetFolder);
    // The set in place has started: the files kept aside for it are no longer needed, once every
    // move of its copy was made.
    static void keptSetStarted(const QString &targetFolder);

private:
    struct Item {
        QString source;
        QString relative;
        QString note;
        QString staged;
    };

    Result<void> fail(const Item &item, const QString &reason, Failure::Kind kind = Failure::Kind::File);
    Result<void> checkHardLinks();
    bool keepsReplacedFiles() const { return m_items.size() > 1; }
    QList<Item *> placingOrder();
    // The copy of one item into the staging folder, under the settle rule.
    Result<void> copyOne(Item &item);
    Result<void> commitOne();
    Result<void> commitKeeping();
    Result<void> makeStagingFolder();
    // The set check over files, with an empty scratch folder in the staging folder; a refusal with
    // index -1 when no scratch folder can be made.
    std::optional<Refusal> runSetCheck(const QList<Staged> &files, const SetChecker &checker);
    void releaseStaging();

    QString m_targetFolder;
    Copier m_copier;
    Checker m_checker;
    SetChecker m_setChecker;
    QStringList m_placedLast;
    QList<Item> m_items;
    std::chrono::seconds m_settleAge{0};
    Clock m_clock;
    std::unique_ptr<QTemporaryDir> m_staging;
    int m_stagingLock = -1; // the staging folder, open and locked while this copy holds it
    bool m_staged = false;
    Failure m_failure;
};

} // namespace zym
