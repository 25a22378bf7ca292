// AgentSqlExecute: the agent's four routines that run one action statement on one of its data files.
#pragma once

#include <QString>
#include <QVariantList>

// Each runs one statement (INSERT, UPDATE, DELETE) whole or not at all and returns the rows it
// changed. Values from outside go in binds, never into the text. A failure gives the routine's
// failure value after its report:
//   DB_Execute         the action data file when the text holds "Action" (case counts, anywhere,
//                      a field name such as ActionID too), else the main data file;
//                      ShowErr "DB_Execute:- " and the error, then "SQL:- " and the statement    0
//   DB_Action_Execute  action data, the same reports                                              0
//   DB_Email_Execute   e-mail data; a row deleted under it by another program is passed over
//                      quietly; otherwise the two reports go through ShowErr in debug mode and
//                      only to the log outside it                                                -9
//   DB_Temp_Execute    work database, "DB_Temp_Execute:- " and the error, then the statement       -9
// The other data files are reached in SQL through their schema names (common/DataSchemas.h).
qint64 DB_Execute(const QString &sql, const QVariantList &binds = {});
qint64 DB_Action_Execute(const QString &sql, const QVariantList &binds = {});
qint64 DB_Email_Execute(const QString &sql, const QVariantList &binds = {});
qint64 DB_Temp_Execute(const QString &sql, const QVariantList &binds = {});
