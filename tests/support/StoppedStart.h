// StoppedStart: a program started with the test library preloaded that stops it at a chosen step of its file work (zym_test_stopat), and let go on again.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace zym::test {

// Starts the program in process (its folder and channels as the caller set them) with library
// preloaded and $ZYM_TEST_STOP_BEFORE set to stopBefore, and waits until the whole program has
// stopped there (SIGSTOP); false when it ended first. What it writes meanwhile is read, so that it
// never waits on a full pipe.
bool startStopped(QProcess &process, const QString &program, const QStringList &arguments, const QString &library,
                  const QString &stopBefore);

// Whether the process is stopped (SIGSTOP) now.
bool processStopped(qint64 pid);

// Lets a stopped program go on (SIGCONT).
void letGoOn(const QProcess &process);
void letGoOn(qint64 pid);

} // namespace zym::test
