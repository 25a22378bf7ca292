// StoppedStart: starting a program under the stop library and watching /proc for the stop.
#include "tests/support/StoppedStart.h"

#include <QFile>
#include <QProcessEnvironment>

#include <csignal>

#include <sys/types.h>

namespace zym::test {

bool processStopped(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The state follows the program's name, which may hold blanks and brackets.
    const QByteArray text = file.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end > 0 && text.mid(end + 2, 1) == "T";
}

bool startStopped(QProcess &process, const QString &program, const QStringList &arguments, const QString &library,
                  const QString &stopBefore)
{
    QProcessEnvironment environment =
        process.processEnvironment().isEmpty() ? QProcessEnvironment::systemEnvironment() : process.processEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), library);
    environment.insert(QStringLiteral("ZYM_TEST_STOP_BEFORE"), stopBefore);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return false;
    while (!processStopped(process.processId())) {
        if (process.waitForFinished(5))
            return false;
    }
    return true;
}

void letGoOn(const QProcess &process) { letGoOn(process.processId()); }

void letGoOn(qint64 pid) { ::kill(static_cast<pid_t>(pid), SIGCONT); }

} // namespace zym::test
