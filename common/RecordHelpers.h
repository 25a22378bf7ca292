// RecordHelpers: adding, changing, deleting, finding and counting single rows of the program's data files, the last value of a source, and batch numbers.
#pragma once

#include "platform/db/Database.h"

#include <QString>
#include <QVariant>

// The forms ending in _DB work on the handle passed (CurrentDB, EmailDB, TempDB, ActionDB); those
// ending in _EmailDB and _MailboxDB on EmailDB and MailboxDB; the others on CurrentDB. Each reports
// its own failure through ShowErr (or not at all, where said) and returns its neutral value. A
// nullptr handle (a file that failed to open) is such a failure. Table and field names are the
// callers' own constants; a value from outside travels only as a key value, which is always bound.
// Values follow common/ValueHelpers.h: a field without a value is Null, nothing found is Empty.
// Where the filer and the agent part, the program's rules decide (common/ProgramRules.h).

// Adds a row stamped with CreatedTS and LastUpdatedTS, and with the current user's number
// (Get_UserIDNo) in CreatedByUserID and LastUpdatedBYUserID: the filer leaves them at the table's
// default while the number is 0, the agent writes 0 too. Returns the row's key; 0 on failure,
// reported as "Table: <table>.  <error>", with nothing added. A key that is not auto-numbered is
// the next key number, taken and written while the table's file is held, so two workstations never
// take the same one. An empty textField, or a number value of 0, leaves that field alone.
qint64 rstRecord_Append(const QString &table, const QString &keyField, bool autoNumbered,
                        const QString &textField = QString(), const QString &textValue = QString(),
                        const QString &numberField1 = QString(), qint64 numberValue1 = 0,
                        const QString &numberField2 = QString(), qint64 numberValue2 = 0);
qint64 rstRecord_Append_DB(zym::Database *database, const QString &table, const QString &keyField, bool autoNumbered,
                           const QString &textField = QString(), const QString &textValue = QString(),
                           const QString &numberField1 = QString(), qint64 numberValue1 = 0,
                           const QString &numberField2 = QString(), qint64 numberValue2 = 0);

// Sets one field of the first row with that key and stamps LastUpdatedTS, and LastUpdatedBYUserID
// where the table has it (the filer writes the current user's number, 0 included; the agent only
// a number that is not 0). false when no row has the key or the change failed; the failure is
// reported in the agent and quiet in the filer. In the agent a table whose name holds "Action"
// (case counts: Action, ActionFile, ...) is in the action data file. A Null value makes the field
// Null.
bool rstRecord_Update(const QString &table, const QString &keyField, qint64 keyValue, const QString &field,
                      const QVariant &value);
bool rstRecord_Update_DB(zym::Database *database, const QString &table, const QString &keyField, qint64 keyValue,
                         const QString &field, const QVariant &value);
// The same on the e-mail data file; a reported failure reads
// "Fn: rstRecord_Update_EmailDB() & rst.Update: <error>".
bool rstRecord_Update_EmailDB(const QString &table, const QString &keyField, qint64 keyValue, const QString &field,
                              const QVariant &value);

// Deletes the first row with that key; false when there is none. A failure is reported. A nullptr
// handle stands for the main data file, and the caller's variable receives that handle.
bool rstRecord_Delete(const QString &table, const QString &keyField, qint64 keyValue);
bool rstRecord_Delete_DB(zym::Database *&database, const QString &table, const QString &keyField, qint64 keyValue);
bool rstRecord_Delete_EmailDB(const QString &table, const QString &keyField, qint64 keyValue);

// Whether the file has a table of that name, without regard to case.
bool Getf_TableExistsYN(zym::Database *database, const QString &table);

// The next key number of a table (in the key's order) or of a query text beginning exactly with
// "SELECT" (its last row as the query gives it): 1 for no rows, else the last key plus 1; 0 on a
// reported failure. Getf_NextID reads the last key's leading number in the filer and needs a
// number in the agent; Getf_NextID_DB needs a number. To use the number for a new row, take it and
// write the row in one WriteScope that holds the table's file (common/WriteScope.h), as
// rstRecord_Append does.
qint64 Getf_NextID(const QString &source, const QString &keyField);
qint64 Getf_NextID_DB(zym::Database *database, const QString &source, const QString &keyField);

// One field of the first row whose key field equals a text key; Empty (an invalid QVariant) for an
// empty key, no row, or any failure of the search. Only a source that cannot be opened is reported.
// The filer's Getf_FindValue looks for the key without its leading and trailing blanks, the
// agent's for the key as given; Getf_FindValue_DB always as given.
QVariant Getf_FindValue(const QString &source, const QString &resultField, const QString &keyValue,
                        const QString &keyField);
QVariant Getf_FindValue_DB(zym::Database *database, const QString &source, const QString &resultField,
                           const QString &keyValue, const QString &keyField);

// One field of the first row whose key field equals the key value (a number or a text; a text of
// digits finds a number key). The field's value, Null when it holds none; Empty for a Null key or
// no row. A source naming qaCompanyContact is the contact query with full names and initials
// (common/RecordAccess.h), whatever else the source text says. A source that cannot be opened, or
// a result field it lacks, is reported:
//   Getf_Find, filer:   "Getf_Find():- Problem with table/query  - <source>-<field>   <error>"
//   Getf_Find, agent:   the error, then "Getf_Find():- Problem with table/query:<source>  Field:<field>
//                       FieldID:<key field>   ID:<key value>"
//   Getf_Find_DB:       "Getf_Find_DB():- <error>", then
//                       "Getf_Find_DB():- Problem with table/query  - <source>-<field>  ID:<key field>=<key value>"
//   Getf_Find2 and Getf_Find_EmailDB: "Getf_Find():- Problem with table/query  - <source>   <error>"
//   Getf_Find_MailboxDB: the error; Empty at once for a Null key or when the handle cannot be had.
// Getf_Find, Getf_Find2 and Getf_FindValue read the main data file through CurrentDB_Lookup.
QVariant Getf_Find(const QString &source, const QString &resultField, const QVariant &keyValue,
                   const QString &keyField);
QVariant Getf_Find_DB(zym::Database *database, const QString &source, const QString &resultField,
                      const QVariant &keyValue, const QString &keyField);
QVariant Getf_Find2(const QString &source, const QString &resultField, const QVariant &keyValue,
                    const QString &keyField);
QVariant Getf_Find_EmailDB(const QString &source, const QString &resultField, const QVariant &keyValue,
                           const QString &keyField);
QVariant Getf_Find_MailboxDB(const QString &source, const QString &resultField, const QVariant &keyValue,
                             const QString &keyField);
// The lookup of Getf_Find_MailboxDB without its reports: an e-mail data file that cannot be opened
// or read gives the error "The e-mail data file <path> cannot be read: <why>", so that a caller can
// tell it from a key without a row (Empty).
zym::Result<QVariant> Getf_Find_MailboxDB_Checked(const QString &source, const QString &resultField,
                                                  const QVariant &keyValue, const QString &keyField);

namespace zym {

// While one is open, the lookups of one field by key in the main data file's own tables (Getf_Find
// and its kin on CurrentDB) remember what they found, until the main handle changes a row or the
// memo closes: a batch of filings looks up the same companies, contacts and groups again and
// again. A change another program makes to those rows meanwhile is seen from the next memo on.
// A memo opened while another is open adds nothing to it and ends nothing.
// Whether the address is the e-mail address of a user (zmtUser.Email, which compares without case
// in ASCII letters; blanks around it count as Getf_FindValue counts them). Inside a memo the users'
// addresses are read once, so that a batch asking for every sender costs one read.
bool isUserAddress(const QString &address);

class MainLookupMemo {
public:
    MainLookupMemo();
    ~MainLookupMemo();
    MainLookupMemo(const MainLookupMemo &) = delete;
    MainLookupMemo &operator=(const MainLookupMemo &) = delete;

private:
    bool m_first = false;
};

} // namespace zym

// The number of rows of a table or query text; 0 on a reported failure.
qint64 Getf_RecordCount(const QString &source);
qint64 Getf_RecordCount_DB(zym::Database *database, const QString &source);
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
