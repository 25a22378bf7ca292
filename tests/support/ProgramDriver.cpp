// ProgramDriver: the pipes to the driven program, its commands and answers.
#include "tests/support/ProgramDriver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym::test {

namespace {

// Talks to a program under test through two named pipes in one folder: commands go out as lines of
// tab-separated fields, and answers come back in the same shape. The constructor makes and opens
// the pipes, environment() hands the library and the folder to the program to be started, and
// ask() does one exchange. The waiting calls are built on ask(), which keeps bytes it has not used
// yet in m_pending. Callers check ready() first, since ask() writes without looking at m_error.
constexpr int kAnswerBoundMs = 20000;
constexpr int kLookAgainMs = 100;

} // namespace

ProgramDriver::ProgramDriver(const QString &folder, const QString &driverLibrary) : m_folder(folder), m_library(driverLibrary)
{
    const QByteArray commands = QFile::encodeName(folder + QStringLiteral("/commands"));
    const QByteArray answers = QFile::encodeName(folder + QStringLiteral("/answers"));
    // mkfifo refuses a name that already exists, so each driver needs a folder without these two
    // names.
    if (::mkfifo(commands.constData(), 0600) != 0 || ::mkfifo(answers.constData(), 0600) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // Read and write both, as the program opens them: neither end waits for the other to open.
    m_commands = ::open(commands.constData(), O_RDWR | O_CLOEXEC);
    // The test's own writing end keeps this pipe from reporting an end of file, so a program that
    // has died shows only as an answer that does not come in time. O_NONBLOCK leaves the waiting
    // to poll() in ask().
    m_answers = ::open(answers.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_commands < 0 || m_answers < 0)
        m_error = QString::fromLocal8Bit(std::strerror(errno));
}

ProgramDriver::~ProgramDriver()
{
    if (m_commands >= 0)
        ::close(m_commands);
    if (m_answers >= 0)
        ::close(m_answers);
}

bool ProgramDriver::ready(QString *error) const
{
    if (error)
        *error = m_error;
    return m_error.isEmpty();
}

QProcessEnvironment ProgramDriver::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("LD_PRELOAD"), m_library);
    base.insert(QStringLiteral("ZYM_TEST_DRIVE"), m_folder);
    return base;
}

std::optional<QStringList> ProgramDriver::ask(const QStringList &command, QString *error)
{
    QStringList fields = command;
    // A line break ends a command, so one inside a field travels as a backslash and an n.
    for (QString &field : fields)
        field.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    const QByteArray line = fields.join(QLatin1Char('\t')).toUtf8() + '\n';
    if (::write(m_commands, line.constData(), static_cast<size_t>(line.size())) != line.size()) {
        *error = QStringLiteral("the command could not be sent: ") + QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    // One deadline covers the whole answer: each poll() gets only the time left, so an answer
    // arriving in pieces cannot stretch the bound.
    QDeadlineTimer deadline(kAnswerBoundMs);
    qsizetype end = -1;
    while ((end = m_pending.indexOf('\n')) < 0) {
        pollfd waiting{m_answers, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(qMax<qint64>(0, deadline.remainingTime())));
        if (ready <= 0) {
            *error = QStringLiteral("no answer to \"%1\" within %2 s").arg(command.join(QLatin1Char(' '))).arg(kAnswerBoundMs / 1000);
            return std::nullopt;
        }
        char chunk[4096];
        const ssize_t count = ::read(m_answers, chunk, sizeof chunk);
        if (count > 0)
            m_pending.append(chunk, count);
    }
    QStringList answer = QString::fromUtf8(m_pending.left(end)).split(QLatin1Char('\t'));
    m_pending.remove(0, end + 1);
    for (QString &field : answer)
        field.replace(QLatin1String("\\n"), QLatin1String("\n"));
    // A bare "ok" gives an empty list, which is still a success and differs from nullopt.
    if (answer.value(0) != QLatin1String("ok")) {
        *error = answer.mid(1).join(QLatin1Char(' '));
        return std::nullopt;
    }
    return answer.mid(1);
}

// Asks at least once, even with a bound of 0. The bound is looked at only between questions, so an
// ask() under way may run past it; a failing ask() ends the wait at once with its own error.
std::optional<QStringList> ProgramDriver::waitForWindows(const std::function<bool(const QStringList &)> &seen,
                                                         QString *error, int boundMs)
{
    QDeadlineTimer deadline(boundMs);
    std::optional<QStringList> windows;
    do {
        windows = ask({QStringLiteral("windows")}, error);
        if (!windows)
            return std::nullopt;
        if (seen(*windows))
            return windows;
        QThread::msleep(kLookAgainMs);
    } while (!deadline.hasExpired());
    *error = QStringLiteral("not seen within %1 s; the windows: %2").arg(boundMs / 1000).arg(windows->join(QStringLiteral(", ")));
    return std::nullopt;
}

std::optional<QString> ProgramDriver::answerBox(const QString &button, QString *error, int boundMs)
{
    if (!waitForWindows([](const QStringList &windows) { return !boxes(windows).isEmpty(); }, error, boundMs))
        return std::nullopt;
    const std::optional<QStringList> answered = ask({QStringLiteral("answer"), button}, error);
    if (!answered)
        return std::nullopt;
    // ask() split the answer at its tabs; the join puts them back.
    return answered->join(QLatin1Char('\t'));
}

bool ProgramDriver::shows(const QStringList &windows, const QString &objectName)
{
    for (const QString &window : windows) {
        // The whole part before the first bar must match: "main" finds "main|x" but not
        // "mainView|x".
        if (window.section(QLatin1Char('|'), 0, 0) == objectName)
            return true;
    }
    return false;
}

QStringList ProgramDriver::boxes(const QStringList &windows)
{
    QStringList found;
    for (const QString &window : windows) {
        if (window.startsWith(QLatin1String("box|")))
            found << window.mid(4);
    }
    return found;
}

} // namespace zym::test
