// SqlExecute: the four routines that run one action statement on one of the program's data files.
#pragma once

#include <QString>
#include <QVariantList>

// Each runs one statement (INSERT, UPDATE, DELETE, or a table change) whole or not at all on its
// file's cached handle and returns the rows it changed. Values from outside go in binds, never
// into the text. A failure is reported through ShowErr and gives the routine's failure value:
//   DB_Execute         main data; in the agent the action data file when the text holds "Action"
//                      (case counts, anywhere, a field name such as ActionID too);
//                      "DB_Execute:- " and the error, then "SQL:- " and the statement             0
//   DB_Action_Execute  action data, the same reports                                              0
//   DB_Email_Execute   e-mail data; a row deleted under it by the other program is passed over
//                      quietly. The filer reports "DB_Email_Execute:- " and the error, the
//                      statement only in debug mode; the agent reports both in debug mode and
//                      outside it writes both only to the log                                    -9
//   DB_Temp_Execute    work database, "DB_Temp_Execute:- " and the error, then the statement       -9
// So only the e-mail and work routines tell a failure (-9) from a statement that changed nothing
// (0). The other data files are reached in SQL through their schema names (common/DataSchemas.h).
qint64 DB_Execute(const QString &sql, const QVariantList &binds = {});
qint64 DB_Action_Execute(const QString &sql, const QVariantList &binds = {});
qint64 DB_Email_Execute(const QString &sql, const QVariantList &binds = {});
qint64 DB_Temp_Execute(const QString &sql, const QVariantList &binds = {});
