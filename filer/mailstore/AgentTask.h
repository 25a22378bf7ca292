// AgentTask: the repeating scheduled task that runs the agent's unattended import and filing, kept as an entry of the user's crontab.
#pragma once

#include <QString>
#include <QStringList>

// The task's name, which its crontab entry carries in its marker comment.
inline const QString kZymAgentTaskName = QStringLiteral("Velto-Zym Filer2");
// The start of the launcher's argument in the agent's scheduled command, by which (with the
// launcher's file name) its crontab line is known.
inline const QString kZymAgentTaskCommand = QStringLiteral("AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=");

// The interval in minutes: the current mailbox's ZymTimerIntervalMinutes, else the Param of that
// name, else 15. Kept after the first reading; fRefresh reads again. Without a current mailbox
// "No Mailbox!" is reported and the Param or 15 is used.
double ZymTimer_IntervalMinutes(bool fRefresh);

// Registers the task (replacing one of the same name): the program with its arguments, repeating
// at the interval ("PT" + minutes + "M") from the start boundary's time of day
// ("yyyy-MM-ddTHH:mm:ss"). The repetition has no end, so the duration must be empty. Failures are
// reported through ShowErr.
void TaskSched_TaskCreate(const QString &taskName, const QString &description, const QString &programPath,
                          const QStringList &arguments, const QString &repetitionDuration,
                          const QString &repetitionInterval, const QString &startBoundary);
// Deletes the task; a task that is not there is reported.
void TaskSched_TaskDelete(const QString &taskName);

// The agent's task for the current mailbox: the launcher with "AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID="
// and the id, every ZymTimer_IntervalMinutes (read afresh, rounded to whole minutes) from 07:00.
void ZymAgent_TaskSet();
void ZymAgent_TaskDelete();
void ZymAgent_TaskSetOrDelete(bool fOn);

namespace zym {

struct CronTask;

// The agent's task as the crontab knows it: its name and its command.
CronTask zymAgentCronTask();

// Forgets the kept interval (tests start each case from the program-start state).
void clearAgentTaskCache();

} // namespace zym
