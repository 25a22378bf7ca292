// CronTable: reading and writing the crontab, finding entries by their marker comment, quoting and schedules.
#include "filer/mailstore/CronTable.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryFile>

#include <array>
#include <cstdlib>

namespace zym {

namespace {

const QString kMarkerPrefix = QStringLiteral("# zym-task: ");

CronTableTarget &processTarget()
{
    static CronTableTarget t;
    return t;
}

bool isMarkerOf(const QString &line, const QString &taskName)
{
    if (!line.startsWith(kMarkerPrefix))
        return false;
    const QString rest = line.mid(kMarkerPrefix.size());
    const qsizetype bar = rest.indexOf(QStringLiteral(" | "));
    return (bar < 0 ? rest : rest.left(bar)).trimmed() == taskName;
}

QStringList splitLines(const QByteArray &text)
{
    QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// Removes every entry of the task: its marker and the schedule line under it.
QStringList withoutTask(const QStringList &lines, const QString &taskName, bool *found)
{
    QStringList kept;
    *found = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isMarkerOf(lines.at(i), taskName)) {
            *found = true;
            if (i + 1 < lines.size() && !lines.at(i + 1).startsWith(QLatin1Char('#')))
                ++i;
            continue;
        }
        kept.append(lines.at(i));
    }
    return kept;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

CronTable::CronTable(CronTableTarget target) : m_target(std::move(target)) {}

const CronTableTarget &CronTable::target() { return processTarget(); }

void CronTable::setTarget(const CronTableTarget &target) { processTarget() = target; }

Result<QStringList> CronTable::read() const
{
    if (!m_target.file.isEmpty()) {
        QFile file(m_target.file);
        if (!file.exists())
            return QStringList();
        if (!file.open(QIODevice::ReadOnly))
            return makeError(QStringLiteral("The crontab %1 cannot be read: %2").arg(file.fileName(), file.errorString()));
        return splitLines(file.readAll());
    }
    QProcess process;
    process.start(m_target.crontabProgram, {QStringLiteral("-l")});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return makeError(QStringLiteral("The crontab program %1 could not be run: %2")
                             .arg(m_target.crontabProgram, process.errorString()));
    if (process.exitCode() != 0) {
        const QString error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        if (error.contains(QStringLiteral("no crontab"), Qt::CaseInsensitive))
            return QStringList();
        return makeError(QStringLiteral("The crontab could not be read: ") + error);
    }
    return splitLines(process.readAllStandardOutput());
}

Status CronTable::write(const QStringList &lines) const
{
    const QByteArray text = lines.isEmpty() ? QByteArray() : (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (!m_target.file.isEmpty()) {
        QSaveFile file(m_target.file);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
            return makeError(QStringLiteral("The crontab %1 cannot be written: %2").arg(m_target.file, file.errorString()));
        return {};
    }
    QTemporaryFile temporary;
    if (!temporary.open() || temporary.write(text) != text.size() || !temporary.flush())
        return makeError(QStringLiteral("The new crontab could not be prepared: ") + temporary.errorString());
    temporary.close();
    QProcess process;
    process.start(m_target.crontabProgram, {temporary.fileName()});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return makeError(QStringLiteral("The crontab could not be written: ") +
                         QString::fromLocal8Bit(process.readAllStandardError()).trimmed() + process.errorString());
    return {};
}

Status CronTable::setTask(const QString &taskName, const QString &description, const QString &schedule,
                          const QString &program, const QStringList &arguments) const
{
    // One line per entry: a line break would start a second, unintended command.
    for (const QString &part : QStringList{taskName, description, schedule, program} + arguments) {
        if (hasLineBreak(part))
            return makeError(QStringLiteral("A scheduled task cannot hold a line break: ") + part.simplified());
    }
    Result<QStringList> lines = read();
    if (!lines)
        return lines.error();
    bool found = false;
    QStringList kept = withoutTask(lines.value(), taskName, &found);
    QString command = shellQuoted(program);
    for (const QString &argument : arguments)
        command += QLatin1Char(' ') + shellQuoted(argument);
    kept.append(markerLine(taskName, description));
    kept.append(schedule + QLatin1Char(' ') + command);
    return write(kept);
}

Status CronTable::deleteTask(const QString &taskName) const
{
    Result<QStringList> lines = read();
    if (!lines)
        return lines.error();
    bool found = false;
    const QStringList kept = withoutTask(lines.value(), taskName, &found);
    if (!found)
        return makeError(QStringLiteral("The scheduled task \"%1\" does not exist").arg(taskName));
    return write(kept);
}

Result<QString> CronTable::taskLine(const QString &taskName) const
{
    Result<QStringList> lines = read();
    if (!lines)
        return lines.error();
    for (qsizetype i = 0; i + 1 < lines.value().size(); ++i) {
        if (isMarkerOf(lines.value().at(i), taskName))
            return lines.value().at(i + 1);
    }
    return QString();
}

QString CronTable::shellQuoted(const QString &argument)
{
    QString quoted = argument;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString CronTable::markerLine(const QString &taskName, const QString &description)
{
    return kMarkerPrefix + taskName + QStringLiteral(" | ") + description;
}

int CronTable::cronInterval(int minutes)
{
    static constexpr std::array<int, 12> kMinuteSteps{1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30, 60};
    static constexpr std::array<int, 8> kHourSteps{1, 2, 3, 4, 6, 8, 12, 24};
    auto nearest = [](const auto &steps, int wanted) {
        int best = steps.front();
        for (int step : steps) {
            if (std::abs(step - wanted) < std::abs(best - wanted))
                best = step;
        }
        return best;
    };
    if (minutes < 1)
        return 1;
    if (minutes <= 60)
        return nearest(kMinuteSteps, minutes);
    if (minutes >= 24 * 60)
        return 24 * 60;
    const int hours = (minutes + 30) / 60 - ((minutes % 60) == 30 ? 1 : 0); // a half hour goes down
    return nearest(kHourSteps, hours) * 60;
}

QString CronTable::repeatSchedule(int minutes, QTime start)
{
    const int interval = cronInterval(minutes);
    if (interval < 60) {
        if (start.minute() % interval == 0)
            return QStringLiteral("*/%1 * * * *").arg(interval);
        QStringList minuteList;
        for (int minute = start.minute() % interval; minute < 60; minute += interval)
            minuteList.append(QString::number(minute));
        return minuteList.join(QLatin1Char(',')) + QStringLiteral(" * * * *");
    }
    const int hours = interval / 60;
    QStringList hourList;
    for (int hour = start.hour() % hours; hour < 24; hour += hours)
        hourList.append(QString::number(hour));
    return QString::number(start.minute()) + QLatin1Char(' ') + hourList.join(QLatin1Char(',')) +
           QStringLiteral(" * * *");
}

} // namespace zym
