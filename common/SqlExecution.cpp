// SqlExecution: running one action statement on a data file, reporting a failure and returning the caller's failure value.
#include "common/SqlExecution.h"

#include "common/Messages.h"
#include "common/WriteScope.h"

namespace zym {

qint64 executeReported(Database *database, const Error &openError, const QString &sql, const QVariantList &binds,
                       const ExecuteRules &rules)
{
    // Without a handle nothing is run: the failure is openError, or a CannotOpen error when
    // openError carries no text, so the report below still has a reason to show.
    Result<qint64> changed = database ? executeWhole(*database, sql, binds)
                                      : Result<qint64>(openError.text.isEmpty()
                                                           ? makeDbError(DbErrorKind::CannotOpen,
                                                                         QStringLiteral("The data file is not open"))
                                                           : openError);
    // Tests success, not the count: a statement that changed no rows returns 0 here, unreported.
    if (changed)
        return changed.value();
    // Asked before the first report, as silent may write its own log lines; the caller still gets
    // the failure value.
    if (rules.silent && rules.silent(changed.error()))
        return rules.failureValue;
    ShowErr(rules.errorPrefix + changed.errorText());
    // An empty showSql must not be called, since an empty std::function throws; it counts as yes.
    if (!rules.showSql || rules.showSql())
        ShowErr(QStringLiteral("SQL:- ") + sql);
    return rules.failureValue;
}

} // namespace zym
