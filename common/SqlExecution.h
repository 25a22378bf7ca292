// SqlExecution: running one action statement on a data file, reporting a failure and returning the caller's failure value.
#pragma once

#include "platform/base/Result.h"
#include "platform/db/Database.h"

#include <QString>
#include <QVariantList>

#include <functional>

namespace zym {

// What differs between the execute routines of the programs and between their four files.
struct ExecuteRules {
    // Stands before the error's text in the first report ("DB_Execute:- ").
    QString errorPrefix;
    // What the routine returns for a statement that failed.
    qint64 failureValue = 0;
    // Whether the second report, "SQL:- " and the statement, follows; empty: always.
    std::function<bool()> showSql;
    // Failures passed over without a report; empty: none.
    std::function<bool(const Error &)> silent;
};

// Runs one statement whole or not at all on database and returns the rows it changed. A failure
// (the statement, or no database: database is nullptr and openError says why) is reported through
// ShowErr as the rules say and gives their failure value. Values travel in binds; the report
// shows the statement's text and never the bound values.
qint64 executeReported(Database *database, const Error &openError, const QString &sql, const QVariantList &binds,
                       const ExecuteRules &rules);

} // namespace zym
