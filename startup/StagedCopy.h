// StagedCopy: files copied beside a folder, checked, and only then put in place all together.
#pragma once

#include "common/FileIdentity.h"
#include "platform/base/Result.h"
#include "startup/ShareRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTemporaryDir;

namespace zym {

class ShareAccess;

// A copy-down of several files into one folder that never leaves the folder half-updated. stage()
// copies every file into a hidden folder inside the target folder and checks each copy against its
// source. commit() then moves the copies into place. A copy of one file needs nothing more: its one
// move changes everything or nothing. A copy of several keeps each file it replaces aside, in the
// kept set (KeptSet, a folder of the target folder), with a list of what it placed, until the new
// set has been started (keptSetStarted): when a move fails, or the copy is cut off between its
// moves and the next start cannot complete it, the kept set is put back (putBackMixedSet), so the
// folder holds the last set that worked; so it is when the set, placed whole, cannot start before
// its first start (putBackNotStarted). A copy that finds an earlier one cut off puts that one's
// set back before it keeps anything. Every place is reached from the target folder with no link
// followed. A copy that was staged but not committed is thrown away with the object.
class StagedCopy {
public:
    // How one file is copied into the staging folder, where a caller (a test of a share that hands
    // out damaged bytes) gives a way of its own for files at hand; the files of a share (setShare)
    // are copied by the share's calls, which run nothing of the caller's.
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
        // The copy looks as one not yet wholly written does (its first bytes are not yet those of a
        // program, or it broke off when started): a copy still being written on a share shows so.
        bool unwritten = false;
        // The cause lies on this computer, or the check could not be made on it (no room to lay the
        // programs out, a program that could not be started here or was ended from outside, a
        // library or file it needs that is neither among the files nor on this computer): the
        // refusal tells nothing lasting of the copy.
        bool here = false;
        // What the program refused drew on of this computer when it was started (LocalStanding):
        // none for a copy refused without being started.
        QList<LocalStanding> local = {};
    };
    using SetChecker = std::function<std::optional<Refusal>(const QList<Staged> &files, const QString &scratchFolder)>;

    // This computer's own clock, by which a source is seen to stand unchanged.
    using Clock = std::function<OwnClockReading()>;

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
    // The file at this place is copied and judged with the others, and put in place after all of
    // them: a version file, which tells the next start's check which version stands, goes in after
    // the set it tells of. Beside one other file it goes in by a rename of its own, not kept aside;
    // should it not go in, the copy stands (the next start finds it out of date and copies it
    // again), and notes() says why. Beside a set that is kept aside it is the set's last move, kept
    // and put back with it: a set put back (cut off, or unable to start) then has its own version
    // file beside it again, and the next start copies the release again.
    void placeAfterwards(const QString &relativeTarget) { m_placedAfterwards = relativeTarget; }

    // A file that another program may still be writing (on a share) is copied only once it has
    // stopped changing: this computer must have seen it as it stands (its identity, size and
    // times, and the digest of the bytes copied from it) at least this long before, by its own
    // clock (the sightings are kept in the target folder, SeenRecord), and the file must be the
    // same after the copy as before it. The share's times are compared only with each other. A
    // file that is not settled yet is still copied and looked at, so that the next start can tell
    // whether it changed meanwhile, but (without a watch) nothing is put in place. Whatever the copy's settle age,
    // each copy must hold the bytes of its source as read last. 0 (the default) asks only for the
    // sameness: files the caller has just written itself.
    void setSettleAge(std::chrono::seconds age) { m_settleAge = age; }
    // A copy of the share's files that fails the checks of a whole file (cut short, a part of it
    // not yet written) is still being written, and held back as one that changed is, until the set
    // has stood unchanged, as this computer has seen it, for this long: only a set that stays so
    // past it is damaged, and refused. 0 (the default) takes a file that fails them for damaged at
    // once: files the caller has at hand.
    void setDamagedAge(std::chrono::seconds age) { m_damagedAge = age; }
    // This computer's own clock (readOwnClock) unless a test gives another.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // With a watch, a copy that finds files this computer has not yet seen unchanged for the settle
    // age does not refuse them: it watches them for what is left of it, in this start, and copies
    // them once they have stood so. told shows what it waits for (a status line); wait lets the
    // time pass (a real sleep unless a test gives another, with a clock of its own). While it
    // waits, the files' states are looked at every second; at its end their bytes are read again.
    // A file that changes meanwhile, or whose bytes at the end are not those copied, is held back
    // (Failure::Kind::Unsettled): it is still being written, and a later start copies it.
    struct Watch {
        std::function<void(const QString &text)> told;
        std::function<void(std::chrono::milliseconds)> wait;
    };
    void setWatch(Watch watch);
    // The sources lie on the share: every call on them is made through share, which gives up on a
    // share that does not answer (the copy then fails, Failure::Kind::Share).
    void setShare(ShareAccess *share) { m_share = share; }
    // Notes in the target folder where each copy placed came from (FromRecord), so that a later
    // start can tell whether the share's file has changed since (changedOnShare).
    void recordSources(bool on) { m_recordSources = on; }

    // What a file of the share is, as a copy finds it: every judgement of a copy-down on a file of
    // the share (whether it is copied, held back until a later start, or refused) is made by
    // judgeShareFile from what the copy saw of it.
    enum class Verdict {
        Settled,      // it stood unchanged for the settle age, and passes the checks
        BeingWritten, // it changed, has not stood so long yet, or is not whole yet: a later start copies it
        Damaged,      // it stays unchanged and is still refused: a person must act
    };
    struct Look {
        bool changed = false;   // it changed while it was copied or watched
        bool notWhole = false;  // it fails the checks that a copy still being written fails
        bool refused = false;   // whole, and refused all the same (it cannot start as it is)
        std::chrono::nanoseconds seenUnchanged{0}; // how long this computer has seen it as it stands
        std::chrono::nanoseconds settleAge{0};
        std::chrono::nanoseconds damagedAge{0};
    };
    static Verdict judgeShareFile(const Look &look);

    // The failing file's source and destination, for the caller's message; a failure of the target
    // folder itself (it cannot be written to, or its file system keeps no hard links) names no file.
    struct Failure {
        // Unsettled: a file of the share is still being written (judgeShareFile: it changed while
        // it was copied or watched, it has not stood unchanged for the settle age yet, or it is not
        // whole yet): nothing is wrong, and a later start copies it.
        enum class Kind { File, Folder, NoHardLinks, Share, Unsettled };
        QString source;
        QString destination;
        QString reason;
        Kind kind = Kind::File;
        // A copy whose files are all whole, refused all the same (judgeShareFile: damaged, as one
        // that cannot start): its files as they stood when copied, and what the program refused drew
        // on of this computer, so that the caller can note the release as refused. Empty for every
        // other failure: a copy not yet whole (also one refused past the damaged age), one still
        // being written, a share that did not answer, a copy that could not be made, checked or
        // placed on this computer, or refused for a cause on it (Refusal::here).
        QList<RefusedRecord::Source> release;
        QList<LocalStanding> local;
    };

    // Copies and checks every file; the first failure stops it, and nothing in the target folder
    // has changed. The folder that will hold a file must exist already. First the staging folders
    // that earlier copies left in the target folder (their launcher was killed) are removed: a
    // staging folder is held by its copy for as long as that copy lives, and only those that no
    // copy holds are taken away.
    Result<void> stage(const std::function<void(const QString &note)> &progress = {});
    Failure lastFailure() const { return m_failure; }
    // What the copy found and did besides its work that someone should know of: a kept set that
    // was not the launcher's own, set aside; the set of an earlier copy cut off, put back first; a
    // record of the folder that was not taken.
    const QStringList &notes() const { return m_notes; }
    // What only the log needs to hold: a record of the files seen on the share that this computer
    // cannot keep (its name taken by a folder, no id of this computer's start), so that every start
    // watches the share's files itself. Said once for each copy.
    const QStringList &logged() const { return m_logged; }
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
    // The name of the kept set's folder in the target folder, and the prefix of the names under
    // which a kept set that is not the launcher's own is set aside.
    static QString keptFolderName();
    static QString setAsidePrefix();
    // Removes the staging folders in the folder that no living copy holds: those of copies whose
    // launcher was killed. stage() does this too.
    static void removeAbandoned(const QString &targetFolder);

    // A set that a copy-down put in place whole and that has not started yet (its kept set still
    // waits for its first start): its places, each with what the copy put there.
    struct PlacedSet {
        QStringList places;
        QList<FileIdentity> placed;
        bool operator==(const PlacedSet &) const = default;
    };
    // What putBackMixedSet found and did.
    struct PutBack {
        enum class Outcome {
            None,      // no copy was cut off: the set in place is whole
            Completed, // the copy had made every move; only its record was not finished
            PutBack,   // the kept files are back in their places
        };
        Outcome outcome = Outcome::None;
        QStringList restored; // the places whose kept file went back, or whose new file went
        QStringList left;     // the places left as they are, each with why
        QString error;        // why the kept set could not be read or put back, when it could not
        QString setAside;     // the kept set was not the launcher's own and is set aside: what was done
        // The set in place is whole and has not started yet: it is judged before it starts.
        std::optional<PlacedSet> notStarted;
    };
    // A copy of several files cut off between its moves leaves a mixed set; the next start, when it
    // does not complete it, puts the kept set back with this, so that the set that last worked
    // runs. A file that stands in a place in the meantime and is neither the copy's nor the kept
    // one is left where it is.
    static PutBack putBackMixedSet(const QString &targetFolder);
    // A set placed whole that cannot start after all (the loader refuses its program) has not
    // started: the kept set is put back as it is over a mixed set, while every place still holds
    // what set names (a set that a copy-down has placed since is judged at its own start).
    static PutBack putBackNotStarted(const QString &targetFolder, const PlacedSet &set);
    // What a put-back did, for the log: the folder's files were half replaced by a copy-down cut
    // off, and (as cause says) the files of the last working set are put back.
    static QString putBackText(const QString &folder, const QString &cause, const QStringList &restored, const QStringList &left);
    // lead, the places put back in brackets, and those left as they are.
    static QString putBackList(const QString &lead, const QStringList &restored, const QStringList &left);
    // The set in place has started: the files kept aside for it are no longer needed, once every
    // move of its copy was made. What was set aside, when the kept set was not the launcher's own.
    static QString keptSetStarted(const QString &targetFolder);

    // Which places of the target folder hold a copy that this launcher placed from a file of the
    // share that has changed since (its identity, size or times are not those it had when copied):
    // those are to be brought down again. A place whose file is not such a copy, or whose source
    // cannot be looked at, is not among them. Costs the read of the folder's record and, for each
    // place that holds such a copy, a look at it and one at its source, all of the share's in one
    // call on the share. note: a record that was not taken (and is removed), for the caller to
    // tell. Nothing when the share did not answer.
    static std::optional<QStringList> changedOnShare(const QString &targetFolder, ShareAccess *share, QString &note);

private:
    struct Item {
        QString source;
        QString relative;
        QString note;
        QString staged;
        FileIdentity identity;          // the staged copy's
        std::optional<ShareFileState> state; // its source's, as copied
        QByteArray digest;                   // of the bytes copied
        // By this computer's clock, when it will have seen the source unchanged for the settle
        // age; nothing once it has.
        std::optional<std::chrono::nanoseconds> settlesAt;
        // By this computer's clock, when it first saw the source as it stands; nothing where its
        // sightings are not kept.
        std::optional<std::chrono::nanoseconds> firstSeen;
    };

    Result<void> fail(const Item &item, const QString &reason, Failure::Kind kind = Failure::Kind::File);
    // A copy of the share's files refused by the checks: held back while the set may still be
    // written (judgeShareFile), else refused. here: the cause lies on this computer, or the check
    // could not be made on it; local: what the program refused drew on of this computer.
    Result<void> failChecked(const Item &item, const QString &reason, bool notWhole, bool here = false,
                             const QList<LocalStanding> &local = {});
    // Every file of the copy as it stood when it was copied (the state the copy saw before it read
    // the file, and after); nothing unless every file was copied.
    QList<RefusedRecord::Source> releaseAsCopied() const;
    // Whether the sightings of the share's files are kept (a settle age or a damaged age is set).
    bool keepsSightings() const { return m_settleAge.count() > 0 || m_damagedAge.count() > 0; }
    Result<void> checkHardLinks();
    bool isVersionFile(const Item &item) const { return !m_placedAfterwards.isEmpty() && item.relative == m_placedAfterwards; }
    // Whether the item goes in by a rename of its own after the others (the version file beside a
    // copy that keeps no set).
    bool placedAfterwards(const Item &item) const { return isVersionFile(item) && !keepsReplacedFiles(); }
    bool keepsReplacedFiles() const;
    QList<Item *> placingOrder();
    // The copy of one item into the staging folder; nothing when it is settled, else why not.
    Result<std::optional<QString>> copyOne(Item &item, QList<SeenRecord::Sighting> &sightings, const OwnClockReading &now);
    Result<void> writeOrigins();
    Result<void> commitOne();
    Result<void> commitKeeping();
    void commitAfterwards();
    // The watch of the items not yet settled; an error when one is held back.
    Result<void> watchUnsettled(QList<SeenRecord::Sighting> &sightings, const std::function<void()> &noteSightings);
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
    QString m_placedAfterwards;
    QList<Item> m_items;
    std::chrono::seconds m_settleAge{0};
    std::chrono::seconds m_damagedAge{0};
    Clock m_clock;
    std::optional<Watch> m_watch;
    ShareAccess *m_share = nullptr;
    bool m_recordSources = false;
    QStringList m_notes;
    QStringList m_logged;
    std::unique_ptr<QTemporaryDir> m_staging;
    int m_stagingLock = -1; // the staging folder, open and locked while this copy holds it
    bool m_staged = false;
    Failure m_failure;
};

} // namespace zym
