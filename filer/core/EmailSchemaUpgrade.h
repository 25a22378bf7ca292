// EmailSchemaUpgrade: brings an older e-mail database file up to the shipped schema, and renumbers duplicate message ids.
#pragma once

#include <QString>
#include <QtGlobal>

namespace zym {
class Database;
}

// An e-mail file from an older installation may lack the favourites and mailbox-group tables and
// the record of the office's folders (OfficeFolder), some fields of zmtMailbox and Email, and the
// two unique indexes. The upgrade adds what is missing and
// passes over what is there, so every step can be run again without changing anything.
//
// Each step that changes the file (tables, fields, indexes, the seeding of mailbox groups, the
// renumbering of duplicate message ids) runs inside one transaction: when any part of it fails the
// step is rolled back, the file stays as it was, and the failure is reported (through ShowErr; the
// duplicate scan in a plain message box). A step that fails does not stop the next one.
//
// The routines first declared below work on the e-mail database handle they are given; the forms at
// the end of this file take the filer's cached handles.

// The whole upgrade: tables, fields, indexes, then one zmtMailboxGroup row for every mailbox and
// every group of the main data file at mainDataFile. With confirm it asks first and runs only on Yes.
void zDBStructure_Upgrade(zym::Database &emailDb, const QString &mainDataFile, bool confirm);

// Creates a table holding only its key: the table name less a leading "zmt", with "ID" appended
// ("EmailFolder" gives EmailFolderID, "zmtMailboxGroup" MailboxGroupID). False, without a message,
// when the table exists already (it is left as it was); false after reporting any other failure.
bool zDBStructure_CreateTable(zym::Database &db, const QString &tableName);

// Adds the newer fields of EmailFolder, zmtMailbox, zmtMailboxGroup and Email, the audit fields of
// the two newer tables, and the fields of Email and EmailFile that record what e-mails' message and
// attachment files hold (kEmailContentFields). With confirm it asks first and runs only on Yes.
void zDBStructure_AddFields(zym::Database &emailDb, bool confirm);

// Adds one field with its SQL column definition ("INTEGER", "TEXT COLLATE NOCASE",
// "INTEGER NOT NULL DEFAULT 0"). A field that exists already is passed over (true). A missing table
// or any other failure is reported as table name, ":", field name, " : " and the error text (false).
bool zDBStructure_CreateField(zym::Database &db, const QString &tableName, const QString &fieldName,
                              const QString &definition);

// Adds the unique indexes Unique1 on zmtMailboxGroup (MailboxID, GroupID) and OutlookMsgUniqueID
// on Email, the index EmailFiling on Email (MailboxID, FiledStatusID), and the indexes that filing
// reads one e-mail's rows by: EmailDocFile on Email (EmailDocFileName), EmailFileEmail on
// EmailFile (EmailID) and EmailCompanyContactEmail on EmailCompanyContact (EmailID); EmailFileName
// on EmailFile (FileName), which e-mail names a file; and
// EmailContactAddress on Email (ContactEmailAddress), the e-mails of one sender. With confirm
// it asks first; with report it shows whether the message-id index is there afterwards ("Index for OutlookMsgUniqueID HAS been added", or "... HAS NOT been added").
void zDBStructure_AddIndexes(zym::Database &emailDb, bool confirm, bool report);

// Creates an index on the fields of fieldList (names separated by ";", the first eight parts taken,
// empty parts skipped). True when it was made or an index of that name exists already; false after
// reporting a failure, such as rows that already break the uniqueness asked for.
bool zDBStructure_CreateIndex(zym::Database &db, const QString &tableName, const QString &indexName,
                              const QString &fieldList, bool unique);

// Adds the zmtMailboxGroup rows missing for each pair of a mailbox of zmtMailbox and a group of
// zmtGroup in the main data file, both switches on. A mailbox id or group id other than 0 limits
// it to that mailbox or group. Pairs that have a row already are left alone.
void zSetUp_MailboxGroups(zym::Database &emailDb, const QString &mainDataFile, qint32 mailboxId, qint32 groupId);

// Renumbers e-mails whose OutlookMsgUniqueID repeats one before it: in the order of the ids, the
// second copy of X becomes "X_2", the third "X_3", skipping any name another e-mail already holds,
// so that the unique index can be made afterwards. Reports "Duplicates found: " and the count, then
// runs the index step with its report. E-mails without an id are left alone.
void zEmail_FixDuplicates(zym::Database &emailDb);

// The same routines on the filer's cached e-mail handle (EmailDB) and, for the seeding, its main
// data file (prmGetf_DataFileRef): these are what the first-run data set-up, the start-up after an
// update and the administration options menu call. When the e-mail file cannot be opened nothing
// is done beyond EmailDB's own report. zDBStructure_CreateTable works on the e-mail file, or with
// inEmailDb false on the main file (CurrentDB).
void zDBStructure_Upgrade(bool confirm);
bool zDBStructure_CreateTable(const QString &tableName, bool inEmailDb);
void zDBStructure_AddFields(bool confirm);
void zDBStructure_AddIndexes(bool confirm, bool report);
void zSetUp_MailboxGroups(qint32 mailboxId, qint32 groupId);
void zEmail_FixDuplicates();
