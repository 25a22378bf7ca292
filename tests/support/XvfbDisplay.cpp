// XvfbDisplay: a virtual X display of the test's own, on which a test answers a program's boxes with a person's keys.
#include "tests/support/XvfbDisplay.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStandardPaths>

namespace zym::test {

namespace {

constexpr int kStartMilliseconds = 30000;
constexpr int kWindowMilliseconds = 60000;

// A title as xdotool's extended regular expression that matches it whole.
QString wholeTitlePattern(const QString &title)
{
    static const QString special = QStringLiteral(".[]{}()\\*+?^$|");
    QString pattern = QStringLiteral("^");
    for (const QChar c : title) {
        if (special.contains(c))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern + QLatin1Char('$');
}

} // namespace

XvfbDisplay::XvfbDisplay()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        m_startError = QStringLiteral("Xvfb is not installed (scripts/setup.sh installs it)");
        return;
    }
    // Xvfb picks a free display and writes its number to the descriptor given, once it takes
    // connections. Without -noreset the server resets each time its last client leaves, and a
    // program that connects in that moment finds no display.
    m_server.setProgram(program);
    m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("1024x768x24")});
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start();
    QDeadlineTimer deadline(kStartMilliseconds);
    QByteArray said;
    while (!said.contains('\n') && m_server.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        m_server.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        said += m_server.readAllStandardOutput();
    }
    const QString number = QString::fromLatin1(said).trimmed();
    if (!said.contains('\n') || !QRegularExpression(QStringLiteral("^[0-9]+$")).match(number).hasMatch()) {
        m_startError = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
        return;
    }
    m_name = QLatin1Char(':') + number;
}

XvfbDisplay::~XvfbDisplay()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(10000)) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }
}

bool XvfbDisplay::running(QString *error) const
{
    if (!m_name.isEmpty() && m_server.state() == QProcess::Running)
        return true;
    if (error)
        *error = m_startError.isEmpty() ? QStringLiteral("Xvfb has ended") : m_startError;
    return false;
}

QProcessEnvironment XvfbDisplay::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DISPLAY"), m_name);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return base;
}

bool XvfbDisplay::xdotool(const QStringList &arguments, QString *output, QString *error) const
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (program.isEmpty()) {
        *error = QStringLiteral("xdotool is not installed (scripts/setup.sh installs it)");
        return false;
    }
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(kWindowMilliseconds)) {
        tool.kill();
        tool.waitForFinished();
        *error = QStringLiteral("xdotool %1: nothing within %2 seconds")
                     .arg(arguments.join(QLatin1Char(' ')))
                     .arg(kWindowMilliseconds / 1000);
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(tool.readAllStandardOutput());
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        *error = QStringLiteral("xdotool %1: %2")
                     .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(tool.readAllStandardError()));
        return false;
    }
    return true;
}

QStringList XvfbDisplay::windows(const QString &title) const
{
    QString found;
    QString error;
    // xdotool's search ends with a failure when it finds no window.
    if (!running(&error) ||
        !xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), wholeTitlePattern(title)},
                 &found, &error))
        return {};
    QStringList ids = found.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &id : ids)
        id = id.trimmed();
    return ids;
}

bool XvfbDisplay::typeIntoWindow(const QString &window, const QStringList &keys, QString *error) const
{
    QString ignored;
    QString *why = error ? error : &ignored;
    if (!xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, nullptr, why))
        return false;
    // Pressed on whatever holds the keyboard, through the X test extension: the window may close
    // at the last key, and nothing is sent to it afterwards.
    QStringList press{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")};
    press += keys;
    return xdotool(press, nullptr, why);
}

bool XvfbDisplay::typeInto(const QString &title, const QStringList &keys, QString *error) const
{
    QString ignored;
    QString *why = error ? error : &ignored;
    if (!running(why))
        return false;
    // A search fails when a window it looks at goes meanwhile (the box answered before this one
    // closing): it is made again, within the bound.
    const QStringList search{QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                             QStringLiteral("--name"), wholeTitlePattern(title)};
    QDeadlineTimer deadline(kWindowMilliseconds);
    QString found;
    while (!xdotool(search, &found, why)) {
        if (deadline.hasExpired())
            return false;
    }
    const QString window = found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).trimmed();
    return typeIntoWindow(window, keys, why);
}

} // namespace zym::test
