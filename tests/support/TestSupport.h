// Helpers for tests: temporary folders, small file fixtures, and the environment of an unattended program.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace zym::test {

// A temporary folder that lives as long as the test, with helpers to place files in it.
class TempFolder {
public:
    TempFolder();
    QString path() const;
    QString filePath(const QString &relative) const;
    // Writes a file below the folder, creating the folders on the way; returns its full path.
    QString write(const QString &relative, const QByteArray &content) const;
    QByteArray read(const QString &relative) const;

private:
    QTemporaryDir m_dir;
};

// Waits until a file made now in the same folder is stamped later than the file at path was last
// changed (the file system's clock moves in steps), so that whatever the test writes next is
// clearly younger than it. False when either file cannot be looked at.
bool waitPastChangeOf(const QString &path);

// The bytes of the file at path; empty when it cannot be read.
QByteArray contentOf(const QString &path);

// The files below the folder, hidden ones too, that hold those bytes.
QStringList filesHolding(const QString &folder, const QByteArray &bytes);

// Which file stands at path (its last part not followed), as the e-mail database records a file's
// identity (identitiesText: its device, inode and marks); empty when nothing does.
QString fileIdentityText(const QString &path);

// Whether the file system of the folder gives its files a mark that a file made later in a freed
// inode does not carry (FileIdentity::isMarked): where it gives none, the system takes no file
// found in the place of one of its own for it, and tests of such a recovery cannot run there.
bool fileSystemMarksFiles(const QString &folder);
// Why a test that has the system take a stopped move's file over in the folder cannot run there
// (its file system gives no marks), for the test to skip with.
std::string withoutFileMarks(const QString &folder);

// Deletes the file at victim and makes new files in the folder, as a colleague would who wants the
// inode number of a deleted file of that file system, until one is given that number; that one is
// named name in the folder and its path returned, the other files made on the way go. The file
// system gives the lowest free number of a group to a new file (ext4), so the numbers free below
// the victim's are taken first, before the victim goes: other programs making files meanwhile are
// less likely to be given its number first. Empty when none got the number (another program took
// it, or the file system hands numbers out in another order).
QString fileGivenInodeNumberOf(const QString &victim, const QString &folder, const QString &name);

// From now on the system ends the calling process, as abruptly as a kill, at its first removal of a
// file through a folder it opened (the unlinkat call the programs remove files with): a child a test
// forks to run a step of the program dies exactly there, before the file goes. False where the
// system refuses (a kernel without seccomp filters).
bool dieAtFirstRemovalThroughAFolder();

// While one lives, the calling thread is held to files' and folders' modes as any other user is,
// also when the test runs as root: root's rights to pass them by (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH, CAP_FOWNER) are out of the thread's effective set until the object ends. A
// folder of mode 0555 then refuses new files to the thread as it does to a user who does not own it.
class ModesHeldTo {
public:
    ModesHeldTo();
    ~ModesHeldTo();
    ModesHeldTo(const ModesHeldTo &) = delete;
    ModesHeldTo &operator=(const ModesHeldTo &) = delete;

    // Whether the thread is held to the modes now (false where its rights could not be lowered).
    bool holding() const { return m_holding; }

private:
    unsigned m_saved[6] = {};
    bool m_lowered = false;
    bool m_holding = false;
};

// The environment of a program started as cron starts it: no display at all, and the user's own
// settings (mail profile, key files) in configHome, inside the test's folder.
QProcessEnvironment unattendedEnvironment(const QString &configHome);

} // namespace zym::test
