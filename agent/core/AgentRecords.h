// AgentRecords: the agent's routines that add, change, delete, find and count single rows, the last value of a source, and batch numbers.
#pragma once

#include "platform/db/Database.h"

#include <QString>
#include <QVariant>

// Each reports its own failure through ShowErr (as given) and returns its neutral value; a file
// that could not be opened counts as a failure. Table and field names are the callers' own
// constants; a value from outside travels only as a key value, which is always bound. Values
// follow common/ValueHelpers.h: a field without a value is Null, nothing found is Empty.

// Adds a row to the main data file with CreatedTS, LastUpdatedTS, CreatedByUserID and
// LastUpdatedBYUserID (the current user's number, written even when it is 0) and returns its key;
// 0 on failure, reported as "Table: <table>.  <error>", with nothing added. A key that is not
// auto-numbered is the next key number, taken and written while the file is held. An empty
// textField, or a number value of 0, leaves that field at the table's default.
qint64 rstRecord_Append(const QString &table, const QString &keyField, bool autoNumbered,
                        const QString &textField = QString(), const QString &textValue = QString(),
                        const QString &numberField1 = QString(), qint64 numberValue1 = 0,
                        const QString &numberField2 = QString(), qint64 numberValue2 = 0);

// Sets one field of the first row with that key and stamps LastUpdatedTS, and LastUpdatedBYUserID
// when the current user's number is not 0. A table whose name holds "Action" (case counts:
// Action, ActionFile, ...) is in the action data file, any other in the main data file. false when
// no row has the key; a failure is reported with its error and gives false.
bool rstRecord_Update(const QString &table, const QString &keyField, qint64 keyValue, const QString &field,
                      const QVariant &value);
// The same on the e-mail data file; a failure is reported as
// "Fn: rstRecord_Update_EmailDB() & rst.Update: <error>".
bool rstRecord_Update_EmailDB(const QString &table, const QString &keyField, qint64 keyValue, const QString &field,
                              const QVariant &value);

// Deletes the first row with that key; false when there is none. A nullptr handle stands for the
// main data file, and the caller's variable receives that handle.
bool rstRecord_Delete_DB(zym::Database *&database, const QString &table, const QString &keyField, qint64 keyValue);
bool rstRecord_Delete_EmailDB(const QString &table, const QString &keyField, qint64 keyValue);

// The next key number on the main data file: 1 for no rows, else the key field of the last row
// plus 1 (a table in its key's order; a query text as it orders its rows). The value must be a
// number. 0 on a reported failure.
qint64 Getf_NextID(const QString &source, const QString &keyField);

// One field of the first row of a table (or SELECT text) whose key field equals the key value.
// Getf_Find, Getf_Find2 and Getf_FindValue read the main data file through a handle of their own,
// so each sees what other programs have saved the moment before. A source naming qaCompanyContact
// is the contact query with full names and initials (common/RecordAccess.h). A source that cannot
// be opened, or a result field it lacks, is reported:
//   Getf_Find:         the error, then "Getf_Find():- Problem with table/query:<source>  Field:<field>
//                      FieldID:<key field>   ID:<key value>"
//   Getf_Find2 and Getf_Find_EmailDB: "Getf_Find():- Problem with table/query  - <source>   <error>"
QVariant Getf_Find(const QString &source, const QString &resultField, const QVariant &keyValue,
                   const QString &keyField);
QVariant Getf_Find2(const QString &source, const QString &resultField, const QVariant &keyValue,
                    const QString &keyField);
QVariant Getf_Find_EmailDB(const QString &source, const QString &resultField, const QVariant &keyValue,
                           const QString &keyField);
// The same through the second e-mail handle (MailboxDB); Empty at once for a Null key or when the
// handle cannot be had; a failure is reported with its error.
QVariant Getf_Find_MailboxDB(const QString &source, const QString &resultField, const QVariant &keyValue,
                             const QString &keyField);
// A text key looked for exactly as given, blanks around it included; Empty for an empty key. Only
// a source that cannot be opened is reported.
QVariant Getf_FindValue(const QString &source, const QString &resultField, const QString &keyValue,
                        const QString &keyField);

// The number of rows of a table or query text (main data file, a handle of its own; e-mail data
// file); 0 on a reported failure.
qint64 Getf_RecordCount(const QString &source);
qint64 Getf_RecordCount_EmailDB(const QString &source);

// A field of the last row of a source on the given file: the row with the highest key. A table
// name, or a query text without ORDER BY, is taken in the order of its rows' keys (a query over
// more than one table must order its rows itself: it is refused otherwise); a query with ORDER BY
// as it orders them. The number 0 when there is no row; a Null field gives an empty text; Empty
// on a reported failure.
QVariant Getf_LastValue_DB(zym::Database *database, const QString &field, const QString &source);

// Adds a Batch row for the batch type and returns its BatchID; 0 on a reported failure. BatchNo
// is 1 + the BatchNo of the batch of that type with the highest BatchID (of any type for type 0,
// which leaves BatchTypeID at its default); BatchDate is today. The number is taken and the row
// written while the main data file is held, so two agents never give out the same number.
qint64 Batch_Append(qint64 batchTypeId);

namespace zym {

struct AuditRules;

// The agent's audit rules: the current user (Get_UserIDNo), written into a new row even when it is
// 0 and into a changed row only when it is not.
const AuditRules &agentAuditRules();

} // namespace zym
