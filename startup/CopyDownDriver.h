// CopyDownDriver: whether the local copy of an application is out of date, and bringing it up to date.
#pragma once

#include "common/FileIdentity.h"
#include "platform/base/Result.h"
#include "startup/ShareRecords.h"
#include "startup/StagedCopy.h"

#include <QDataStream>
#include <QString>

#include <optional>
#include <type_traits>

namespace zym {

class LauncherContext;

// The version an application file carries: the highest xVersionNo of the xVersionNos table in a
// database application's SQLite file, the embedded version marker in a program file.
struct ApplicationVersion {
    bool opened = false;  // the file could be read
    bool listed = false;  // the file holds a version list (a database's table was read)
    bool hasVersion = false;
    QString version;
    QString error;
};

// As a call on the share hands it back (ShareAccess).
void putValue(QDataStream &out, const ApplicationVersion &version);
ApplicationVersion takeValue(QDataStream &in, std::type_identity<ApplicationVersion>);

class CopyDownDriver {
public:
    explicit CopyDownDriver(LauncherContext &context);

    // Compares the local copy with the server's and, when it is out of date, copies down by the
    // configured method. On an on-line PC it hands over to the on-line update instead. True when the
    // start may go on; false when the copy-down failed (the local copy is then as it was).
    bool CopyDown_Latest(const QString &serverPath, const QString &localPath, const QString &codeFile,
                         const QString &user, const QString &password, bool onLine, bool release);
    void CopyDown_OnLine(const QString &serverPath, const QString &localPath, const QString &codeFile,
                         const QString &user, const QString &password, bool onLine, bool release);

    // The local trigger file: the local path followed by [CopyDown] TriggerFile. The version check
    // reads it there and the copy-down writes it there.
    QString localTriggerPath(const QString &localPath) const;

    // Whether [CopyDown] IsUpToDateMethod selects the trigger-file check (method 1): any number but
    // 2. A text that is no number selects the version check (method 2).
    static bool readsTriggerFile(const QString &isUpToDateMethod);

    // Method 1: the version numbers of the local and the server trigger file (readVersionFile),
    // compared as dotted versions; a missing local trigger file is out of date. A file that
    // cannot be opened or gives no version number is named in a box, and nothing is copied down.
    bool IsUpToDate(const QString &localTriggerPath, const QString &serverTriggerPath);
    // Method 2: the versions in the local and the server code file; a local program of the
    // server's version is up to date only while it starts (ProgramStartCheck). The user and
    // password of the version check have no use with these files; workspaceError stays false.
    bool IsUpToDate_Method2(const QString &codeFile, const QString &serverPath, const QString &localPath,
                            const QString &user, const QString &password, bool &workspaceError);

    // Reads the [Messages] texts; shows msgCodeFileToBeCopiedDown (through ShowWarning) when the
    // display flag is on.
    void Get_CopyDownMsgs(QString &complete, QString &failed, bool display);

    static ApplicationVersion readApplicationVersion(const QString &path);

    // The mark a waited run leaves beside the local program when the program broke off by a fault
    // of its own (how: what the run's failure said). The next copy-down check then compares every
    // file of the program's set (the listed files, the program among them) with the server's,
    // brings down again those that differ, and checks the set (each file whole, each program
    // starting with its libraries), whatever IsUpToDateMethod says. The mark goes once the set has
    // passed, or a copy-down has replaced it; it stays while the server's files cannot be read, a
    // copy-down fails, or the set does not pass. The mark is the launcher's own file in the local
    // folder: made new and renamed into place, never written or read through a link (a link at its
    // name is no mark, and the mark replaces it).
    static QString crashMarkPath(const QString &localPath, const QString &codeFile);
    // Why the mark cannot be written (a program folder the user may not write to), when it cannot.
    static Status noteCrashedRun(const QString &localPath, const QString &codeFile, const QString &how);
    // The mark as it stands, by its identity: a mark that another run's crash put in its place
    // after it was read is not the one cleared.
    static std::optional<FileIdentity> crashMark(const QString &localPath, const QString &codeFile);
    static void clearCrashMark(const QString &localPath, const QString &codeFile, const FileIdentity &read);

    // A start that finds the set in the local folder half replaced (a copy-down cut off between its
    // moves) and has not completed it puts the files of the last working set back, and says so. So
    // does a start that finds a set placed whole that has not started yet, and whose program the
    // loader refuses (a library of it is no library, or is missing): that set has not started.
    void putBackMixedSet(const QString &localPath) const;

    // Notes in the local folder's record (RefusedRecord) that the release cannot start, whether its
    // copy was refused before it was placed or its set where it was placed: later starts neither
    // copy it nor say more of it than a line of the log until the settings name another release,
    // one of its files on the share changes, or what it drew on of this computer does
    // (refusedRelease). What the message of the refusal adds to say so, or that it cannot be noted.
    static QString noteRefusedRelease(const QString &localPath, const RefusedRecord::Note &note);

private:
    // The set placed whole that has not started yet: its program started in place as the check
    // starts a copy, and the kept set put back when it does not start.
    void putBackUnlessStarting(const QString &localPath, const StagedCopy::PlacedSet &set) const;
    // The files of the share each place of the set was copied from, as they stood then, where every
    // place still holds the very copy placed (identity, size and time of change); nothing else.
    static std::optional<QList<RefusedRecord::Source>> sourcesAsPlaced(const QString &localPath,
                                                                      const StagedCopy::PlacedSet &set);
    // Whether the release the share offers is the one noted as refused (noteRefusedRelease): the
    // settings name it as they did, every file of it stands on the share as it was copied, and what
    // it drew on of this computer stands as it did. A start that skips it so says so in one line of
    // the log. A note of which anything has changed since, or that does not count, goes.
    bool refusedRelease(const QString &serverPath, const QString &localPath);
    // readVersionFile of a file of the share, through the share's wait; nothing when it did not answer.
    std::optional<Result<QString>> readServerVersionText(const QString &path);

    // The start check of the local files in place (the places relative to the local folder): each
    // program starting with its libraries, and with Checked each file whole as well (which reads
    // all of its code: after a crash, not at every start). Why they fail, or nothing (also when
    // the local folder gives no room for the check, which says nothing about the programs).
    enum class Wholeness { Started, Checked };
    std::optional<StagedCopy::Refusal> checkLocalSet(const QString &localPath, const QStringList &relatives,
                                                     Wholeness wholeness) const;
    // After a run that crashed.
    enum class CrashCheck {
        Sound,    // the set is the server's (again) and passes: the mark goes
        Kept,     // the set could not be compared, or does not pass: the mark stays
        Failed,   // bringing down what differs failed (the mark stays)
        CopyDown, // the program differs and the configured method brings it down
    };
    CrashCheck checkAfterCrash(const QString &serverPath, const QString &localPath, const QString &codeFile);

    LauncherContext &m_context;
    // The last version check found the local copy of the server's very version.
    bool m_sameVersion = false;
};

} // namespace zym
