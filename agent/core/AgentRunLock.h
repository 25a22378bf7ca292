// AgentRunLock: the lock that keeps two runs of the agent off the same mailbox, or off the same work database's staging tables, at the same time.
#pragma once

#include "platform/files/LockFile.h"

#include <QString>
#include <QtGlobal>

namespace zym {

// A lock file per mailbox in a folder every run of the office sees (the holding area), held as a
// files::LockFile: the kernel's lock on the open file, which goes with the process however the
// process ends, so a run that was killed or crashed never keeps the next one out, whatever it left
// in the file. The scheduled task starts the agent every few minutes and the filer starts it on
// demand, so a run that finds the lock taken leaves the mailbox to the run that has it. The file
// names its holder (process id and host) for the reports, and is removed when the lock is let go.
// The same kind of lock, beside the work database, gives one run at a time the staging tables of
// that database (workFilePathFor).
//
// The lock holds only while its file keeps its name: a file removed (a colleague tidying the
// folder) or replaced by another lets the next run in. The run asks lostReason before it stores,
// files or cleans up anything more, and stops when it is lost.
class AgentRunLock : public files::LockFile {
public:
    using files::LockFile::LockFile;

    // folder + "ZymAgent_MB" + the mailbox id ("0" before ids below 10) + ".lock".
    static QString pathFor(const QString &folder, qint32 mailboxId);
    // The lock file of a work database's staging tables: its path and ".lock".
    static QString workFilePathFor(const QString &workDatabase);
};

} // namespace zym
