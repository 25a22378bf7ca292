// AgentSqlExecute: the agent's statement runners over the shared execute routine, each with its reports and failure value.
#include "agent/core/AgentSqlExecute.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentGlobals.h"

#include "common/Log.h"
#include "common/SqlExecution.h"

#include "platform/db/DbError.h"

namespace {

zym::Error notOpen() { return zym::makeDbError(zym::DbErrorKind::CannotOpen, QStringLiteral("The data file is not open")); }

// The database may be null: no runner checks its pointer, and the notOpen error goes along for
// that case.
qint64 run(zym::Database *database, const QString &sql, const QVariantList &binds, const zym::ExecuteRules &rules)
{
    return zym::executeReported(database, notOpen(), sql, binds, rules);
}

zym::ExecuteRules mainRules()
{
    zym::ExecuteRules rules;
    rules.errorPrefix = QStringLiteral("DB_Execute:- ");
    // A caller of DB_Execute or DB_Action_Execute cannot tell a failure from a statement that
    // changed nothing, as both give 0.
    rules.failureValue = 0;
    return rules;
}

} // namespace

qint64 DB_Execute(const QString &sql, const QVariantList &binds)
{
    // The match is case-sensitive and covers the whole statement text, column names and literals
    // included, but not the bound values. "UPDATE Action SET ..." runs on ActionDB, "UPDATE action
    // SET ..." on CurrentDB.
    zym::Database *database = sql.contains(QLatin1String("Action")) ? ActionDB() : CurrentDB();
    return run(database, sql, binds, mainRules());
}

qint64 DB_Action_Execute(const QString &sql, const QVariantList &binds) { return run(ActionDB(), sql, binds, mainRules()); }

qint64 DB_Email_Execute(const QString &sql, const QVariantList &binds)
{
    zym::ExecuteRules rules;
    rules.errorPrefix = QStringLiteral("DB_Email_Execute:- ");
    // Negative, so unlike the 0 of mainRules it cannot be mistaken for a count of changed records.
    rules.failureValue = -9;
    // Returning true keeps the error from being reported. The statement is captured by value so
    // that the rule holds its own copy for the log.
    rules.silent = [sql](const zym::Error &error) {
        // Tested before the debug flag, so a deleted record stays quiet and unlogged even in debug
        // mode.
        if (zym::dbErrorKind(error) == zym::DbErrorKind::RecordDeleted)
            return true;
        if (gfDebugModeYN)
            return false;
        // Outside debug mode the log takes the place of the report. It gets the statement with its
        // placeholders, not the bound values.
        LogIt(QStringLiteral("DB_Email_Execute:- ") + error.text);
        LogIt(QStringLiteral("SQL:- ") + sql);
        return true;
    };
    return run(EmailDB(), sql, binds, rules);
}

qint64 DB_Temp_Execute(const QString &sql, const QVariantList &binds)
{
    // With no silent rule set, failures here are not diverted to the log as those of
    // DB_Email_Execute are.
    zym::ExecuteRules rules;
    rules.errorPrefix = QStringLiteral("DB_Temp_Execute:- ");
    rules.failureValue = -9;
    return run(TempDB(), sql, binds, rules);
}
