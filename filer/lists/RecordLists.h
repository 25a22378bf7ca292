// RecordLists: the nine record lists of the multi-purpose list (mailbox groups to staff groups): their columns, queries, search and sort.
#pragma once

#include "filer/lists/ListQuery.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>

namespace zym {

class ListForm;

// What a column shows: only yes/no columns change their values ("YES" and "NO").
enum class ColumnKind { YesNo = 1, Number = 4, Text = 10 };

// One entry of the column table; entry n describes column n + 1 of the list.
struct RecordListColumn {
    QString field;      // field of the query's rows
    qint32 widthTwips = 0;
    QString caption;    // an entry without caption gets no header
    ColumnKind kind = ColumnKind::Number;
    QString table;      // table that qualifies the field in the search

    bool operator==(const RecordListColumn &) const = default;
};

inline constexpr int kRecordListColumnCount = 11;
using RecordListColumnTable = std::array<RecordListColumn, kRecordListColumnCount>;

// The column table of the record list loaded last; it lives for the run, and the sort-field
// chooser reads it to know the clicked column's field.
RecordListColumnTable &recordListColumnTable();

// The list types that have a record list: 2 mailbox groups, 3 favourite folders, 4 companies,
// 5 contacts, 6 mailboxes, 7 groups, 8 jobs, 9 users, 11 staff groups.
bool isRecordListType(qint32 listType);

// A record list's columns, entry 0 (the record's key) first; empty for any other list type.
QList<RecordListColumn> recordListColumns(qint32 listType);

// The values a record list query takes from the run.
struct RecordListRequest {
    qint32 mailboxId = 0;      // the mailbox-group list shows this mailbox's rows
    qint32 companyId = 0;      // the contact list shows this company's contacts; 0 all
    QString sortField;         // a field of the list, or the menu's two-field sorts; another gives
                               // the first visible column
    bool ascending = false;
    QString searchText;        // found in any of the first three visible columns
};

// The query of a record list, run on the main data file (the e-mail file's tables through its
// schema name). An empty statement for a list type without record list.
SqlStatement recordListStatement(qint32 listType, const RecordListRequest &request);

} // namespace zym

// Loads the record list of the type into the screen's list, in the order of gsSortField and
// gfSortAscYN (gsSortOrder is set from the flag), narrowed by the search box. The column table is
// emptied first; list types without record list then change nothing else.
void Filer_ListView1_Load_List(qint32 listType, zym::ListForm &form);

// The builders of the nine record lists (list types 2, 3, 4, 5, 6, 7, 8, 9 and 11), each as
// Filer_ListView1_Load_List loads it once the column table is emptied and the sort order set.
void Filer_ListView1_Load_MailboxGroups(zym::ListForm &form);
void Filer_ListView1_Load_FavouriteFolders(zym::ListForm &form);
void Filer_ListView1_Load_Companies(zym::ListForm &form);
void Filer_ListView1_Load_Contacts(zym::ListForm &form);
void Filer_ListView1_Load_Mailboxes(zym::ListForm &form);
void Filer_ListView1_Load_Groups(zym::ListForm &form);
void Filer_ListView1_Load_Jobs(zym::ListForm &form);
void Filer_ListView1_Load_Users(zym::ListForm &form);
void Filer_ListView1_Load_StaffGroups(zym::ListForm &form);

// The search of the record list the column table describes: the text (bound) in any of its first
// three visible columns; nothing for an empty text.
zym::SqlStatement Filer_ListView1_SearchClause(const QString &searchText);

// Empties the field names, captions and table names of the column table.
void Filer_ListView1_Columns_Clear();

// Fills the screen's list from the statement with the columns of the column table: one line per
// row, keyed "mta" and the record's id, the first line selected, the count in lblRecordCount.
// A statement that cannot run is reported and leaves the list as it was; an error while the rows
// are read is reported with the field last read, keeps the lines read and the count shown before.
// The lines added.
qint64 Filer_ListView1_Load_Records(const zym::SqlStatement &statement, zym::ListForm &form);

// The ORDER BY field for a click on a column (numbered from 1): for the e-mail list (type 1)
// column 2 "InOutName1", 3 "ContactEmailAddress", 4 "EmailSubject", 6 "CompanyContactID", any
// other "EmailSentDateTime"; for a record list the field of that column in the column table. A
// column outside 1 to 11 of a record list is reported and gives an empty text.
QString Filer_ListView1_SortField(int columnNumber, qint32 listType);
