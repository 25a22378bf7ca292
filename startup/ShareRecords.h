// ShareRecords: what the launcher notes of the share's files: when it first saw each one as it stands, and where each copy it placed came from.
#pragma once

#include "common/FileIdentity.h"
#include "platform/base/Result.h"
#include "platform/files/FolderHandle.h"

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>
#include <type_traits>

namespace zym {

// A file of the share as the system tells of it: the file (device, inode, and the time of its
// birth where the file system keeps one), its size and its two times. Every write changes the time
// of change, which no program can set, so a file that shows the same state twice has not been
// written in between, as far as the share's own times tell. The share's times are compared only
// with each other, never with this computer's clock.
struct ShareFileState {
    quint64 device = 0;
    quint64 inode = 0;
    std::optional<qint64> bornNs;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const ShareFileState &) const = default;

    // The state of the file at path (a link followed, as the settings name the share's files);
    // nothing, with errno set, when it cannot be asked.
    static std::optional<ShareFileState> of(const QString &path);
    QByteArray text() const;
    static std::optional<ShareFileState> fromText(const QByteArray &text);
};
// As a call on the share hands it back (ShareAccess).
void putValue(QDataStream &out, const ShareFileState &state);
ShareFileState takeValue(QDataStream &in, std::type_identity<ShareFileState>);

// A reading of this computer's own clock: the time since it started, which nothing but its running
// moves on (setting the date, or the time the network gives, does not), and which start of the
// computer it counts from.
struct OwnClockReading {
    QByteArray boot;
    std::chrono::nanoseconds sinceBoot{0};
};
OwnClockReading readOwnClock();
// Where the id of this start of the computer is read.
inline constexpr char kBootIdPath[] = "/proc/sys/kernel/random/boot_id";

// When this computer first saw each file of the share as it stands (its state and the digest of
// the bytes copied from it), kept in the target folder as ".copydown.seen", a record of the
// launcher's own (OwnRecord). A file counts as standing unchanged for as long as this computer has
// seen it so by its own clock; a reading from another start of the computer counts for nothing.
class SeenRecord {
public:
    struct Sighting {
        QString source;
        ShareFileState state;
        QByteArray digest;
        QByteArray boot;
        std::chrono::nanoseconds seenAt{0};
    };
    static QString fileName();
    // The sightings in the folder; none when there is no record, or one that is not the launcher's own.
    static QList<Sighting> read(const files::FolderHandle &folder);
    static Status write(const files::FolderHandle &folder, const QList<Sighting> &sightings);

    // How long the file has been seen as it stands now, by this computer's clock now; a file seen
    // otherwise, or not at all, or in another start of the computer, is seen now for the first
    // time, and the sightings are changed to say so.
    static std::chrono::nanoseconds seenFor(QList<Sighting> &sightings, const QString &source, const ShareFileState &state,
                                            const QByteArray &digest, const OwnClockReading &now);
};

// Where each copy the launcher placed in the target folder came from: the copy (its place, its
// identity, and the size and time of change it was placed with) and the share's file as it stood
// when the copy was taken (its path, state and the digest of the bytes copied). Kept as
// ".copydown.from", a record of the launcher's own. A place whose file is no longer that copy as
// placed (another file, or the copy written over since) has nothing said of it here.
class FromRecord {
public:
    struct Origin {
        QString relative;
        FileIdentity copy;
        qint64 copySize = 0;
        qint64 copyModifiedNs = 0;
        QString source;
        ShareFileState state;
        QByteArray digest;
    };
    static QString fileName();
    // The origins in the folder, and why the record was not taken when it is there and not the
    // launcher's own.
    struct Found {
        QList<Origin> origins;
        QString refused;
    };
    static Found read(const files::FolderHandle &folder);
    static Status write(const files::FolderHandle &folder, const QList<Origin> &origins);
};

// One thing of this computer that a program of a release drew on when the start check started it,
// as it stood then: a library or the loader that the loader took from outside the release (a file
// of this computer, or of the local folder that the release does not hold), a file or folder that
// leads the loader to its libraries, or a variable of the environment that does ("$" and its name).
// Whatever of it changes may let the release start where it did not.
struct LocalStanding {
    QString what;
    // A file's or folder's state (ShareFileState::text, its links followed), a variable's value
    // after "=", or "-" where there is none.
    QByteArray as;
    bool operator==(const LocalStanding &) const = default;
    // How it stands now.
    static LocalStanding of(const QString &what);
};

// A release that could not start, noted so that later starts neither copy it down again nor say more
// of it than one line of the log, for as long as everything it was judged by stands as it did: the
// release as the settings named it (the server folder, the method and its list of files, the code
// file, the version file and how versions are compared), each of its files on the share as it stood
// when it was copied (its path and state), and what its programs drew on of this computer. A
// copy-down refused them as a copy before it placed them (a whole program or library that the start
// check refused), or placed a set of them that then could not start where it was placed. Kept as
// ".copydown.refused", a record of the launcher's own.
class RefusedRecord {
public:
    struct Source {
        QString path;
        ShareFileState state;
    };
    struct Note {
        QString release;
        QString reason; // why the release was refused, for the line a later start logs
        QList<Source> files;
        QList<LocalStanding> local;
    };
    static QString fileName();
    // The note; nothing when there is no record, or one that is not the launcher's own, or one that
    // names no file.
    static std::optional<Note> read(const files::FolderHandle &folder);
    static Status write(const files::FolderHandle &folder, const Note &note);
};

} // namespace zym
