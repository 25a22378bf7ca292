// SqlExecute: the filer's four routines that run one action statement on one of its data files.
#include "filer/core/SqlExecute.h"

#include "filer/core/DataFiles.h"
#include "filer/core/Globals.h"

#include "common/SqlExecution.h"

#include "platform/db/DbError.h"

namespace {

using zym::DatabaseKind;

// Sends one action statement with its bound values to one of four data files through the shared
// executeReported. Each public routine picks its database, the matching kind and its own rules,
// and run adds the last open error of that kind. The rules are built once, on a routine's first
// call, and kept for later calls.
qint64 run(zym::Database *database, DatabaseKind kind, const QString &sql, const QVariantList &binds,
           const zym::ExecuteRules &rules)
{
    return zym::executeReported(database, zym::filerDataFiles().lastOpenError(kind), sql, binds, rules);
}

// DB_Execute and DB_Action_Execute both take these rules, so the prefix in an error does not tell
// which of the two ran.
zym::ExecuteRules mainRules()
{
    zym::ExecuteRules rules;
    rules.errorPrefix = QStringLiteral("DB_Execute:- ");
    rules.failureValue = 0;
    return rules;
}

} // namespace

qint64 DB_Execute(const QString &sql, const QVariantList &binds)
{
    static const zym::ExecuteRules rules = mainRules();
    return run(CurrentDB(), DatabaseKind::Main, sql, binds, rules);
}

qint64 DB_Action_Execute(const QString &sql, const QVariantList &binds)
{
    static const zym::ExecuteRules rules = mainRules();
    return run(ActionDB(), DatabaseKind::Action, sql, binds, rules);
}

qint64 DB_Email_Execute(const QString &sql, const QVariantList &binds)
{
    static const zym::ExecuteRules rules = [] {
        zym::ExecuteRules r;
        r.errorPrefix = QStringLiteral("DB_Email_Execute:- ");
        r.failureValue = -9;
        // A function, because the rules are built only once: the debug switch is read when asked
        // for, not frozen at the first call.
        r.showSql = [] { return gfDebugModeYN; };
        // The agent deletes e-mails while the filer runs; a row gone from under a statement is not
        // the user's concern.
        r.silent = [](const zym::Error &error) {
            // Either sign is enough, the error's kind or its text.
            return zym::dbErrorKind(error) == zym::DbErrorKind::RecordDeleted ||
                   error.text.contains(QLatin1String("Record is deleted"));
        };
        return r;
    }();
    return run(EmailDB(), DatabaseKind::Email, sql, binds, rules);
}

qint64 DB_Temp_Execute(const QString &sql, const QVariantList &binds)
{
    static const zym::ExecuteRules rules = [] {
        zym::ExecuteRules r;
        r.errorPrefix = QStringLiteral("DB_Temp_Execute:- ");
        // Filer_EmailList_SetAllocation depends on a negative value here: below 0 it just returns
        // false, while 0 means no row matched and is reported as an e-mail gone from the list.
        r.failureValue = -9;
        return r;
    }();
    return run(TempDB(), DatabaseKind::Work, sql, binds, rules);
}
