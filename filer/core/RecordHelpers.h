// RecordHelpers: the filer's routines that add, change, delete, find and count single rows of its data files.
#pragma once

#include "platform/db/Database.h"

#include <QString>
#include <QVariant>

// The forms ending in _DB work on the handle passed (CurrentDB, EmailDB, TempDB, ActionDB); the
// others on CurrentDB. Each reports its own failure through ShowErr (or not at all, where said)
// and returns its neutral value. A nullptr handle (a file that failed to open) is such a failure.
// Table and field names are the callers' own constants; a value from outside travels only as a
// key value, which is always bound.

// Adds a row stamped with CreatedTS and LastUpdatedTS (and the current user's number in
// CreatedByUserID and LastUpdatedBYUserID when it is not 0) and returns its key; 0 on failure,
// reported as "Table: <table>.  <error>", with nothing added. A key that is not auto-numbered is
// the next key number, taken and written while the table's file is held, so two workstations
// never take the same one. An empty textField, or a number value of 0, leaves that field alone.
qint64 rstRecord_Append(const QString &table, const QString &keyField, bool autoNumbered,
                        const QString &textField = QString(), const QString &textValue = QString(),
                        const QString &numberField1 = QString(), qint64 numberValue1 = 0,
                        const QString &numberField2 = QString(), qint64 numberValue2 = 0);
qint64 rstRecord_Append_DB(zym::Database *database, const QString &table, const QString &keyField, bool autoNumbered,
                           const QString &textField = QString(), const QString &textValue = QString(),
                           const QString &numberField1 = QString(), qint64 numberValue1 = 0,
                           const QString &numberField2 = QString(), qint64 numberValue2 = 0);

// Sets one field of the first row with that key and stamps LastUpdatedTS and LastUpdatedBYUserID
// (the current user's number, 0 included) where the table has them. false when no row has the key
// or the change failed; nothing is reported.
bool rstRecord_Update(const QString &table, const QString &keyField, qint64 keyValue, const QString &field,
                      const QVariant &value);
bool rstRecord_Update_DB(zym::Database *database, const QString &table, const QString &keyField, qint64 keyValue,
                         const QString &field, const QVariant &value);

// Deletes the first row with that key; false when there is none. A failure is reported.
bool rstRecord_Delete(const QString &table, const QString &keyField, qint64 keyValue);
bool rstRecord_Delete_DB(zym::Database *database, const QString &table, const QString &keyField, qint64 keyValue);

// Whether the file has a table of that name, without regard to case.
bool Getf_TableExistsYN(zym::Database *database, const QString &table);

// The next key number of a table (in the key's order) or of a query text beginning exactly with
// "SELECT" (its last row as the query gives it): 1 for no rows, else the last key plus 1; 0 on a
// reported failure. Getf_NextID reads the last key's leading number; Getf_NextID_DB needs a number.
// To use the number for a new row, take it and write the row in one WriteScope that holds the
// table's file (common/WriteScope.h), as rstRecord_Append does.
qint64 Getf_NextID(const QString &source, const QString &keyField);
qint64 Getf_NextID_DB(zym::Database *database, const QString &source, const QString &keyField);

// One field of the first row whose key field equals a text key; Empty (an invalid QVariant) for an
// empty key, no row, or any failure of the search. Only a source that cannot be opened is reported.
// Getf_FindValue looks for the key without its leading and trailing blanks.
QVariant Getf_FindValue(const QString &source, const QString &resultField, const QString &keyValue,
                        const QString &keyField);
QVariant Getf_FindValue_DB(zym::Database *database, const QString &source, const QString &resultField,
                           const QString &keyValue, const QString &keyField);

// One field of the first row whose key field equals the key value (a number or a text; a text of
// digits finds a number key). The field's value, Null when it holds none; Empty for a Null key or
// no row. A source naming qaCompanyContact is the contact query with full names and initials
// (common/RecordAccess.h), whatever else the source text says. A source that cannot be opened, or
// a result field it lacks, is reported:
//   Getf_Find:    "Getf_Find():- Problem with table/query  - <source>-<field>   <error>"
//   Getf_Find_DB: "Getf_Find_DB():- <error>", then
//                 "Getf_Find_DB():- Problem with table/query  - <source>-<field>  ID:<key field>=<key value>"
QVariant Getf_Find(const QString &source, const QString &resultField, const QVariant &keyValue,
                   const QString &keyField);
QVariant Getf_Find_DB(zym::Database *database, const QString &source, const QString &resultField,
                      const QVariant &keyValue, const QString &keyField);

// The number of rows of a table or query text; 0 on a reported failure.
qint64 Getf_RecordCount_DB(zym::Database *database, const QString &source);

namespace zym {

struct AuditRules;

// The filer's audit rules: the current user (Get_UserIDNo), its number left out of a new row when
// it is 0 and written into a changed row even then.
const AuditRules &filerAuditRules();

} // namespace zym
