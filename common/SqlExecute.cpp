// SqlExecute: the statement runners over the shared execute routine, each with its reports and failure value under the program's rules.
#include "common/SqlExecute.h"

#include "common/DataFiles.h"
#include "common/Log.h"
#include "common/ProgramRules.h"
#include "common/ProgramState.h"
#include "common/SqlExecution.h"

#include "platform/db/DbError.h"

namespace {

using zym::DatabaseKind;
using zym::ProgramRules;

qint64 run(zym::Database *database, DatabaseKind kind, const QString &sql, const QVariantList &binds,
           const zym::ExecuteRules &rules)
{
    // Without the program's leave to name the opening's failure, the report says the file is not open.
    const zym::Error openError =
        zym::programRules().executeNamesOpenError ? zym::dataFiles().lastOpenError(kind) : zym::Error();
    return zym::executeReported(database, openError, sql, binds, rules);
}

const zym::ExecuteRules &mainRules()
{
    static const zym::ExecuteRules rules = [] {
        zym::ExecuteRules r;
        r.errorPrefix = QStringLiteral("DB_Execute:- ");
        r.failureValue = 0;
        return r;
    }();
    return rules;
}

bool recordDeleted(const zym::Error &error) { return zym::dbErrorKind(error) == zym::DbErrorKind::RecordDeleted; }

} // namespace

qint64 DB_Execute(const QString &sql, const QVariantList &binds)
{
    if (zym::programRules().actionNamesChooseActionFile && sql.contains(QLatin1String("Action")))
        return run(ActionDB(), DatabaseKind::Action, sql, binds, mainRules());
    return run(CurrentDB(), DatabaseKind::Main, sql, binds, mainRules());
}

qint64 DB_Action_Execute(const QString &sql, const QVariantList &binds)
{
    return run(ActionDB(), DatabaseKind::Action, sql, binds, mainRules());
}

qint64 DB_Email_Execute(const QString &sql, const QVariantList &binds)
{
    zym::ExecuteRules rules;
    rules.errorPrefix = QStringLiteral("DB_Email_Execute:- ");
    rules.failureValue = -9;
    switch (zym::programRules().emailExecuteReports) {
    case ProgramRules::EmailExecuteReports::ErrorThenStatementInDebug:
        rules.showSql = [] { return gfDebugModeYN; };
        // The agent deletes e-mails while the filer runs; a row gone from under a statement is not
        // the user's concern.
        rules.silent = [](const zym::Error &error) {
            return recordDeleted(error) || error.text.contains(QLatin1String("Record is deleted"));
        };
        break;
    case ProgramRules::EmailExecuteReports::LoggedOutsideDebug:
        rules.silent = [&sql](const zym::Error &error) {
            if (recordDeleted(error))
                return true;
            if (gfDebugModeYN)
                return false;
            LogIt(QStringLiteral("DB_Email_Execute:- ") + error.text);
            LogIt(QStringLiteral("SQL:- ") + sql);
            return true;
        };
        break;
    }
    return run(EmailDB(), DatabaseKind::Email, sql, binds, rules);
}

qint64 DB_Temp_Execute(const QString &sql, const QVariantList &binds)
{
    static const zym::ExecuteRules rules = [] {
        zym::ExecuteRules r;
        r.errorPrefix = QStringLiteral("DB_Temp_Execute:- ");
        r.failureValue = -9;
        return r;
    }();
    return run(TempDB(), DatabaseKind::Work, sql, binds, rules);
}
