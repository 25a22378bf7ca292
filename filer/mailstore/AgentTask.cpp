// AgentTask: the interval rule and the agent's task set and deleted in the crontab.
#include "filer/mailstore/AgentTask.h"

#include "filer/mailstore/AgentControl.h"
#include "filer/mailstore/CronTable.h"

#include "filer/core/FilerDataSource.h"
#include "filer/core/FilerSettings.h"
#include "filer/core/MailboxUserGets.h"

#include "common/Messages.h"
#include "common/ValueHelpers.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace {

// Keeps the agent's repeating task in the crontab and works out how often it runs.
// ZymAgent_TaskSet reads the interval and the current mailbox, builds the launcher path and hands
// both on as text to TaskSched_TaskCreate, which checks them, turns them into a cron schedule and
// has CronTable write the entry. Deleting goes through the same task identity, built from a
// program file name and kZymAgentTaskCommand. The interval is kept in a static value shared by
// ZymTimer_IntervalMinutes and clearAgentTaskCache, where 0 means not read yet.
double &intervalCache()
{
    static double cache = 0;
    return cache;
}

double number(const QVariant &value) { return zym::leadingNumber(zym::valueText(value)); }

// The agent's is the one task this system keeps in the crontab: a task of any name is known by its
// command, the program it was set with (the launcher when deleted) and the agent's argument.
zym::CronTask cronTask(const QString &taskName, const QString &programPath)
{
    // Only the file name of the path goes into the identity, so an entry is still recognised when
    // the launcher lies in another folder.
    return zym::CronTask{taskName, QFileInfo(programPath).fileName(), kZymAgentTaskCommand};
}

zym::CronTask launcherCronTask(const QString &taskName)
{
    return cronTask(taskName, prmGetf_ZymAgent_StartUpExeFileName(0));
}

} // namespace

namespace zym {

CronTask zymAgentCronTask() { return launcherCronTask(kZymAgentTaskName); }

} // namespace zym

double ZymTimer_IntervalMinutes(bool fRefresh)
{
    // A reference, so each assignment below also changes the value kept for later calls.
    double &cache = intervalCache();
    if (cache != 0 && !fRefresh)
        return cache;
    const qint32 mailboxId = Get_MailboxID();
    if (mailboxId == 0) {
        ShowErr(QStringLiteral("No Mailbox!"));
    } else {
        cache = number(zym::FilerDataSource::current().mailboxField(mailboxId, QStringLiteral("ZymTimerIntervalMinutes")));
        if (cache == 0)
            cache = number(zym::FilerDataSource::current().param(QStringLiteral("ZymTimerIntervalMinutes")));
    }
    // A zero or negative setting becomes 15 and is kept as such, so the next call without fRefresh
    // returns at once.
    if (cache <= 0)
        cache = 15;
    return cache;
}

void TaskSched_TaskCreate(const QString &taskName, const QString &description, const QString &programPath,
                          const QStringList &arguments, const QString &repetitionDuration,
                          const QString &repetitionInterval, const QString &startBoundary)
{
    // At most six digits, so toInt below cannot overflow; "PT15M" gives 15, while "PT1H" is
    // refused.
    static const QRegularExpression intervalForm(QStringLiteral("^PT(\\d{1,6})M$"));
    const QRegularExpressionMatch interval = intervalForm.match(repetitionInterval);
    const QDateTime start = QDateTime::fromString(startBoundary, Qt::ISODate);
    if (!interval.hasMatch() || !start.isValid() || !repetitionDuration.isEmpty()) {
        ShowErr(QStringLiteral("The scheduled task \"%1\" cannot repeat every \"%2\" from \"%3\" for \"%4\"")
                    .arg(taskName, repetitionInterval, startBoundary, repetitionDuration));
        return;
    }
    // Just the time of day of the start boundary counts; its date is checked for validity and then
    // dropped.
    const QString schedule = zym::CronTable::repeatSchedule(interval.captured(1).toInt(), start.time());
    // The key in the identity is the agent's, so setTask refuses arguments of which none begins
    // with kZymAgentTaskCommand.
    const zym::Status set = zym::CronTable(zym::CronTable::target())
                                .setTask(cronTask(taskName, programPath), description, schedule, programPath, arguments);
    if (!set)
        ShowErr(set.errorText());
}

void TaskSched_TaskDelete(const QString &taskName)
{
    const zym::Status deleted = zym::CronTable(zym::CronTable::target()).deleteTask(launcherCronTask(taskName));
    if (!deleted)
        ShowErr(deleted.errorText());
}

void ZymAgent_TaskSet()
{
    // Read afresh, so a task set again after an interval change repeats at the new interval.
    const qint32 minutes = zym::toLong(ZymTimer_IntervalMinutes(true)).value_or(15);
    const qint32 mailboxId = Get_MailboxID();
    // Checked before the table is touched, so an earlier entry stays as it was when the id does
    // not fit.
    if (!zym::agentMailboxIdFits(mailboxId)) {
        ShowErr(QStringLiteral("Mailbox ID %1 cannot be handed to the agent: it takes mailbox ids from 0 to 999 only")
                    .arg(mailboxId));
        return;
    }
    QString launcher = prmGetf_ZymAgentSystemStartPath(0);
    if (!launcher.endsWith(QLatin1Char('/')))
        launcher += QLatin1Char('/');
    launcher += prmGetf_ZymAgent_StartUpExeFileName(0);
    // The text names the interval cron will really use: a setting of 7 minutes is described as
    // every 6, the step repeatSchedule picks as well.
    const QString description =
        QStringLiteral("Import and file the mail of mailbox %1 every %2 minutes (Velto-Zym FILER agent)")
            .arg(mailboxId)
            .arg(zym::CronTable::cronInterval(minutes));
    TaskSched_TaskCreate(kZymAgentTaskName, description, launcher, {kZymAgentTaskCommand + QString::number(mailboxId)},
                         QString(), QStringLiteral("PT%1M").arg(minutes), QStringLiteral("2017-09-01T07:00:00"));
}

void ZymAgent_TaskDelete() { TaskSched_TaskDelete(kZymAgentTaskName); }


void ZymAgent_TaskSetOrDelete(bool fOn)
{
    if (fOn)
        ZymAgent_TaskSet();
    else
        ZymAgent_TaskDelete();
}

namespace zym {

// Back to 0, so the next ZymTimer_IntervalMinutes reads the setting even without fRefresh.
void clearAgentTaskCache() { intervalCache() = 0; }

} // namespace zym
