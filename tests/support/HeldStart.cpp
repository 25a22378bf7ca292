// HeldStart: the hold is a trace the started program asks for itself, ended before the program runs.
#include "tests/support/HeldStart.h"

#include <QFile>
#include <QProcessEnvironment>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zym::test {

HeldStart::HeldStart(QProcess &process) : m_process(process) {}

HeldStart::~HeldStart() { release(); }

bool HeldStart::start(const QString &program, const QStringList &arguments, QString *error, const QString &argv0)
{
    // With a name of its own the program is started here, with the same environment and folder,
    // since the process object always names a program by its path. Everything the child needs is
    // made before the fork.
    auto texts = std::make_shared<std::vector<QByteArray>>();
    auto environment = std::make_shared<std::vector<QByteArray>>();
    auto argumentPointers = std::make_shared<std::vector<char *>>();
    auto environmentPointers = std::make_shared<std::vector<char *>>();
    if (!argv0.isEmpty()) {
        texts->push_back(QFile::encodeName(program));
        texts->push_back(QFile::encodeName(argv0));
        for (const QString &argument : arguments)
            texts->push_back(argument.toLocal8Bit());
        const QProcessEnvironment given = m_process.processEnvironment();
        for (const QString &variable : (given.isEmpty() ? QProcessEnvironment::systemEnvironment() : given).toStringList())
            environment->push_back(variable.toLocal8Bit());
        for (std::size_t i = 1; i < texts->size(); ++i)
            argumentPointers->push_back((*texts)[i].data());
        argumentPointers->push_back(nullptr);
        for (QByteArray &variable : *environment)
            environmentPointers->push_back(variable.data());
        environmentPointers->push_back(nullptr);
    }
    // In the child, between fork and exec: the test becomes its tracer, so that the exec stops it.
    m_process.setChildProcessModifier([texts, environment, argumentPointers, environmentPointers] {
        (void)::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        if (!texts->empty())
            (void)::execve(texts->front().constData(), argumentPointers->data(), environmentPointers->data());
    });
    m_process.start(program, arguments);
    if (!m_process.waitForStarted()) {
        *error = QStringLiteral("%1 did not start: %2").arg(program, m_process.errorString());
        return false;
    }
    const pid_t pid = static_cast<pid_t>(m_process.processId());
    int status = 0;
    pid_t waited = 0;
    do {
        waited = ::waitpid(pid, &status, __WALL);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid || !WIFSTOPPED(status) || WSTOPSIG(status) != SIGTRAP) {
        *error = QStringLiteral("%1 was not held after its start (wait %2, status %3, %4)")
                     .arg(program)
                     .arg(waited)
                     .arg(status)
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_held = pid;
    return true;
}

bool HeldStart::release(QString *error)
{
    if (m_held == 0)
        return true;
    const pid_t pid = static_cast<pid_t>(m_held);
    m_held = 0;
    if (::ptrace(PTRACE_DETACH, pid, nullptr, nullptr) != 0) {
        if (error)
            *error = QStringLiteral("the held program %1 could not be let go: %2")
                         .arg(pid)
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

} // namespace zym::test
