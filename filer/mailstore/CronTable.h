// CronTable: the user's crontab read and written as text, with the entries this system keeps under a marker comment carrying a task name.
#pragma once

#include "platform/base/Result.h"

#include <QString>
#include <QStringList>
#include <QTime>

namespace zym {

// Where the table lives: the user's own, through the crontab program, or a plain file (tests point
// the layer at one of their own, so the user's real table is never touched).
struct CronTableTarget {
    QString crontabProgram = QStringLiteral("crontab");
    QString file; // when set, read and written directly; the program is not used
};

// An entry is two lines: the marker comment "# zym-task: <task name> | <description>" and the
// schedule line under it. Every other line of the table is kept as it stands.
class CronTable {
public:
    explicit CronTable(CronTableTarget target);

    // The table's lines; a user without a table has none.
    Result<QStringList> read() const;
    Status write(const QStringList &lines) const;

    // Adds the task's entry, or replaces the one there (every earlier entry of that name goes).
    Status setTask(const QString &taskName, const QString &description, const QString &schedule,
                   const QString &program, const QStringList &arguments) const;
    // Removes the task's entry; an error when the table has none of that name.
    Status deleteTask(const QString &taskName) const;
    // The schedule line of the task's entry; empty when there is none.
    Result<QString> taskLine(const QString &taskName) const;

    // The text the shell reads back as the argument itself: in single quotes, a quote in it closed,
    // escaped and reopened, and "%" escaped, which cron would otherwise turn into a line break.
    static QString shellQuoted(const QString &argument);
    static QString markerLine(const QString &taskName, const QString &description);

    // The schedule fields that repeat every `minutes` minutes round the clock, lined up on start.
    // cron counts minutes within the hour and hours within the day, so an interval must divide
    // the hour or the day: one that does not is rounded to the nearest that does (the shorter on
    // a tie, so mail is never collected later than asked); a day or more runs once at 07:00.
    static QString repeatSchedule(int minutes, QTime start);
    // The interval that repeatSchedule actually uses.
    static int cronInterval(int minutes);

    // The process-wide target (the user's own table until set).
    static const CronTableTarget &target();
    static void setTarget(const CronTableTarget &target);

private:
    CronTableTarget m_target;
};

} // namespace zym
