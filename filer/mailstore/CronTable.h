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

// A task of this system in the table: its name, carried by the marker comment above its line, and
// its command, by which its line is known whatever stands around it: the program (known by its
// file name, so that a line left from an earlier program folder is the task's too) with an
// argument that begins with the command key.
struct CronTask {
    QString name;
    QString program;    // the program's file name
    QString commandKey; // an argument's start
};

// An entry is two lines: the marker comment "# zym-task: <task name> | <description>" and the
// schedule line under it. The table is the user's, handled as bytes: only the task's schedule
// lines go (a line that cron runs, whose command the shell splits into the task's program and
// argument: never a comment, nor a line that merely quotes the key), each with the task's marker
// right above it; every other line, a marker without its line among them, is written back byte for
// byte, whatever its encoding, and the table's last line break is kept as it was.
class CronTable {
public:
    explicit CronTable(CronTableTarget target);

    // The table's lines, for showing (bytes that are not UTF-8 shown as replacement characters); a
    // user without a table has none.
    Result<QStringList> read() const;
    // The table as it stands, byte for byte.
    Result<QByteArray> readBytes() const;
    Status writeBytes(const QByteArray &table) const;

    // Adds the task's entry at the end, or replaces the one there (every earlier line of the task goes).
    Status setTask(const CronTask &task, const QString &description, const QString &schedule, const QString &program,
                   const QStringList &arguments) const;
    // Removes the task's lines; an error when the table has none.
    Status deleteTask(const CronTask &task) const;
    // The task's schedule line; empty when there is none.
    Result<QString> taskLine(const CronTask &task) const;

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
