// RecordLists: the record lists' column tables, queries and loader, and the sort-field chooser.
#include "filer/lists/RecordLists.h"

#include "filer/lists/FilerGets.h"
#include "filer/lists/FilerList.h"
#include "filer/lists/ListForm.h"

#include "filer/core/DataFiles.h"
#include "filer/core/Globals.h"

#include "common/DataSchemas.h"
#include "common/Messages.h"
#include "common/ValueHelpers.h"

#include <algorithm>

namespace zym {

namespace {

// Fills the multi-purpose list with records, each list described by one definition of columns,
// joins and conditions. Filer_ListView1_Load_List clears the shared column table and picks a
// builder; loadRecordList copies the list's columns into the table and makes the statement from
// the globals and the search box; Filer_ListView1_Load_Records runs it and turns rows into lines.
// The table outlives the load, because the sort-field chooser and the search clause read it later,
// so it must describe the list on screen.
constexpr auto YesNo = ColumnKind::YesNo;
constexpr auto Number = ColumnKind::Number;
constexpr auto Text = ColumnKind::Text;

// One record list: its columns, the query's select, join and conditions, and the table named in
// front of the sort field: joinedQualifier for the one field that comes from the joined table,
// qualifier for every other (neither for a list of one table).
struct RecordListDefinition {
    qint32 listType;
    // Entry 0 must be the numeric id, which keys the lines, and entry 1 must exist, as it is the
    // sort used when the requested one is refused.
    QList<RecordListColumn> columns;
    QString selectAndFrom;
    // Holds at least (1=1), so that the company condition and the search can follow with a leading
    // AND. A ? in here needs its bind in recordListStatement ahead of the others.
    QString where;
    QString joinedField;
    QString joinedQualifier;
    QString qualifier;
};

// Names the table with its schema and gives it the bare table name as alias, so that joins,
// conditions and sort qualifiers can say zmtMailbox alone.
QString email(const char *table)
{
    return QStringLiteral("%1.%2 AS %2").arg(kSchemaEmail, QLatin1String(table));
}

// Built on the first call and not changed afterwards, so the pointers definition hands out stay
// valid. The order of columns matters beyond display: entries 1 to 3 are the ones searched, so
// moving a column can change what a search finds.
const QList<RecordListDefinition> &definitions()
{
    static const QList<RecordListDefinition> lists{
        {2,
         {{QStringLiteral("MailboxGroupID"), 10, QStringLiteral("ID"), Number, QStringLiteral("zmtMailboxGroup")},
          {QStringLiteral("GroupName"), 2500, QStringLiteral("Group Name"), Text, QStringLiteral("zmtGroup")},
          {QStringLiteral("FileToOutlookYN"), 1500, QStringLiteral("File to Company Folder in Outlook"), YesNo,
           QStringLiteral("zmtMailboxGroup")},
          {QStringLiteral("FileToGroupLevelYN"), 1500, QStringLiteral("File to Group Folder in Outlook"), YesNo,
           QStringLiteral("zmtMailboxGroup")}},
         QStringLiteral("SELECT zmtGroup.GroupName, zmtMailboxGroup.* FROM ") + email("zmtMailboxGroup") +
             QStringLiteral(" INNER JOIN zmtGroup ON zmtMailboxGroup.GroupID = zmtGroup.GroupID"),
         QStringLiteral(" WHERE (1=1) AND (zmtMailboxGroup.MailboxID = ?) AND (zmtGroup.SystemYN <> 0)"),
         QStringLiteral("GroupName"), QStringLiteral("zmtGroup"), QStringLiteral("zmtMailboxGroup")},
        {3,
         {{QStringLiteral("EmailFolderID"), 10, QStringLiteral("ID"), Number, QStringLiteral("EmailFolder")},
          {QStringLiteral("Email"), 2500, QStringLiteral("Email"), Text, QStringLiteral("CompanyContact")},
          {QStringLiteral("CompanyName"), 2500, QStringLiteral("Company Name"), Text, QStringLiteral("EmailFolder")},
          {QStringLiteral("JobNo"), 1500, QStringLiteral("Job No"), Text, QStringLiteral("EmailFolder")}},
         QStringLiteral("SELECT EmailFolder.*, CompanyContact.LastName, CompanyContact.Email FROM ") +
             email("EmailFolder") +
             QStringLiteral(" INNER JOIN CompanyContact ON EmailFolder.CompanyContactID = CompanyContact.CompanyContactID"),
         QStringLiteral(" WHERE (1=1)"), QStringLiteral("Email"), QStringLiteral("CompanyContact"),
         QStringLiteral("EmailFolder")},
        {4,
         {{QStringLiteral("CompanyID"), 10, QStringLiteral("ID"), Number, QStringLiteral("Company")},
          {QStringLiteral("CompanyName"), 2500, QStringLiteral("Company Name"), Text, QStringLiteral("Company")},
          {QStringLiteral("CompanyFolderName"), 2500, QStringLiteral("Company Filing Folder"), Text,
           QStringLiteral("Company")}},
         QStringLiteral("SELECT Company.* FROM Company"), QStringLiteral(" WHERE (1=1)"), {}, {}, {}},
        {5,
         {{QStringLiteral("CompanyContactID"), 10, QStringLiteral("ID"), Number, QStringLiteral("CompanyContact")},
          {QStringLiteral("Email"), 2500, QStringLiteral("Email"), Text, QStringLiteral("CompanyContact")},
          {QStringLiteral("CompanyName"), 2500, QStringLiteral("Company"), Text, QStringLiteral("Company")}},
         QStringLiteral("SELECT CompanyContact.*, Company.CompanyName FROM CompanyContact "
                        "INNER JOIN Company ON CompanyContact.CompanyID = Company.CompanyID"),
         QStringLiteral(" WHERE (1=1) AND (NOT (CompanyContact.Email IS NULL))"), QStringLiteral("CompanyName"),
         QStringLiteral("Company"), QStringLiteral("CompanyContact")},
        {6,
         {{QStringLiteral("MailboxID"), 10, QStringLiteral("ID"), Number, QStringLiteral("zmtMailbox")},
          {QStringLiteral("MailboxName"), 2500, QStringLiteral("Mailbox Name"), Text, QStringLiteral("zmtMailbox")},
          {QStringLiteral("EmailStore"), 2500, QStringLiteral("Email Store"), Text, QStringLiteral("zmtMailbox")},
          {QStringLiteral("SynchActiveYN"), 1500, QStringLiteral("Active"), YesNo, QStringLiteral("zmtMailbox")},
          {QStringLiteral("UserID"), 1000, QStringLiteral("User-ID"), Text, QStringLiteral("zmtUser")}},
         QStringLiteral("SELECT zmtMailbox.*, zmtUser.UserID FROM ") + email("zmtMailbox") +
             QStringLiteral(" INNER JOIN zmtUser ON zmtMailbox.UserIDNo = zmtUser.UserIDNo"),
         QStringLiteral(" WHERE (1=1)"), QStringLiteral("UserID"), QStringLiteral("zmtUser"),
         QStringLiteral("zmtMailbox")},
        {7,
         {{QStringLiteral("GroupID"), 10, QStringLiteral("ID"), Number, QStringLiteral("zmtGroup")},
          {QStringLiteral("GroupName"), 2500, QStringLiteral("Group Name"), Text, QStringLiteral("zmtGroup")},
          {QStringLiteral("FileToOutlookYN"), 1500, QStringLiteral("File to Company Folder in Outlook"), YesNo,
           QStringLiteral("zmtGroup")},
          {QStringLiteral("Outlook_FileToGroupLevelYN"), 1500, QStringLiteral("File to Group Folder in Outlook"), YesNo,
           QStringLiteral("zmtGroup")}},
         QStringLiteral("SELECT zmtGroup.* FROM zmtGroup"), QStringLiteral(" WHERE (1=1) AND (zmtGroup.SystemYN <> 0)"),
         {}, {}, {}},
        {8,
         {{QStringLiteral("JobID"), 10, QStringLiteral("ID"), Number, QStringLiteral("Job")},
          {QStringLiteral("JobNo"), 1500, QStringLiteral("Job No"), Text, QStringLiteral("Job")},
          {QStringLiteral("JobName"), 2500, QStringLiteral("Job Name"), Text, QStringLiteral("Job")},
          {QStringLiteral("CompanyName"), 2500, QStringLiteral("Company"), Text, QStringLiteral("Company")},
          {QStringLiteral("JobDocFolder"), 2500, QStringLiteral("Job Filing Folder"), Text, QStringLiteral("Job")}},
         QStringLiteral("SELECT Job.*, Company.CompanyName FROM Job INNER JOIN Company ON Job.CompanyID = Company.CompanyID"),
         QStringLiteral(" WHERE (1=1)"), {}, {}, {}},
        {9,
         {{QStringLiteral("UserIDNo"), 10, QStringLiteral("ID"), Number, QStringLiteral("zmtUser")},
          {QStringLiteral("UserID"), 2500, QStringLiteral("User ID"), Text, QStringLiteral("zmtUser")},
          {QStringLiteral("UserLevelNo"), 1500, QStringLiteral("User Level"), Number, QStringLiteral("zmtUserLevel")},
          {QStringLiteral("FirstName"), 1500, QStringLiteral("First Name"), Text, QStringLiteral("zmtUser")},
          {QStringLiteral("DeactivatedYN"), 1000, QStringLiteral("Deactivated"), YesNo, QStringLiteral("zmtUser")},
          {QStringLiteral("WindowsUserID"), 1500, QStringLiteral("Windows User ID"), Text, QStringLiteral("zmtUser")}},
         QStringLiteral("SELECT zmtUser.*, zmtUserLevel.UserLevelNo FROM zmtUser "
                        "INNER JOIN zmtUserLevel ON zmtUser.UserLevelID = zmtUserLevel.UserLevelID"),
         QStringLiteral(" WHERE (1=1)"), QStringLiteral("UserLevelNo"), QStringLiteral("zmtUserLevel"),
         QStringLiteral("zmtUser")},
        {11,
         {{QStringLiteral("StaffGroupID"), 10, QStringLiteral("ID"), Number, QStringLiteral("zmtStaffGroup")},
          {QStringLiteral("StaffGroupName"), 2500, QStringLiteral("Staff Group Name"), Text,
           QStringLiteral("zmtStaffGroup")}},
         QStringLiteral("SELECT zmtStaffGroup.* FROM zmtStaffGroup"), QStringLiteral(" WHERE (1=1)"), {}, {}, {}},
    };
    return lists;
}

// The result points into the static list and is not the caller's to delete; nullptr marks a type
// that is no record list, such as 1.
const RecordListDefinition *definition(qint32 listType)
{
    const QList<RecordListDefinition> &lists = definitions();
    const auto found = std::find_if(lists.cbegin(), lists.cend(),
                                    [listType](const RecordListDefinition &list) { return list.listType == listType; });
    return found == lists.cend() ? nullptr : &*found;
}

// The text of a value in its column: a yes/no column says "YES" or "NO" for the stored flag
// (1, or -1 and "True" as older files hold it; 0 and "False"); Null is empty everywhere.
QString cellText(const QVariant &value, ColumnKind kind)
{
    if (value.isNull())
        return {};
    const QString text = valueText(value);
    if (kind == ColumnKind::YesNo) {
        if (text == QLatin1String("-1") || text == QLatin1String("1") ||
            text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("YES");
        if (text == QLatin1String("0") || text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("NO");
    }
    return text;
}

// The search of a record list: the text in any of its first three visible columns (entries 1 to 3
// of its column table), each named with its table.
SqlStatement searchClauseOf(const QList<RecordListColumn> &columns, const QString &searchText)
{
    QStringList searched;
    // Starts at 1 to leave out the id, and stops early for a short list: list 11 has two columns,
    // so only StaffGroupName is searched.
    for (qsizetype entry = 1; entry <= 3 && entry < columns.size(); ++entry) {
        const RecordListColumn &column = columns.at(entry);
        // Cleared entries of the shared table have no field and would put an empty name into the
        // SQL.
        if (!column.field.isEmpty())
            searched << (column.table.isEmpty() ? column.field : column.table + QLatin1Char('.') + column.field);
    }
    return containsAnyClause(searched, searchText);
}

} // namespace

// One table for the whole program, handed out by reference: a write through it changes what later
// loads, searches and sort choices see.
RecordListColumnTable &recordListColumnTable()
{
    static RecordListColumnTable table;
    return table;
}

bool isRecordListType(qint32 listType) { return definition(listType) != nullptr; }

QList<RecordListColumn> recordListColumns(qint32 listType)
{
    const RecordListDefinition *list = definition(listType);
    return list ? list->columns : QList<RecordListColumn>();
}

// Appends the pieces in the order of their ? marks: the mailbox of list 2, the company of list 5,
// then the search text once per searched field. For list 2 with mailbox 7 and the text "ab" the
// binds are 7, "ab", "ab", "ab". An unknown type gives an empty statement.
SqlStatement recordListStatement(qint32 listType, const RecordListRequest &request)
{
    const RecordListDefinition *list = definition(listType);
    if (!list)
        return {};
    SqlStatement statement{list->selectAndFrom + list->where, {}};
    if (listType == 2)
        statement.binds << request.mailboxId;
    // Company 0 stands for all companies and adds no condition.
    if (listType == 5 && request.companyId != 0) {
        statement.sql += QStringLiteral(" AND (CompanyContact.CompanyID = ?)");
        statement.binds << request.companyId;
    }

    statement += searchClauseOf(list->columns, request.searchText);

    QList<SortableField> sortable;
    for (const RecordListColumn &column : list->columns)
        sortable << SortableField{column.field, column.kind == ColumnKind::Text};
    // Compares the whole sort text, so the joined table is named only when the text is exactly
    // that one field. In list 6 "UserID" gets zmtUser, while "SynchActiveYN ASC, MailboxName" gets
    // zmtMailbox.
    const auto qualifierFor = [list](const QString &sortField) {
        return !list->joinedField.isEmpty() && sortField == list->joinedField ? list->joinedQualifier
                                                                              : list->qualifier;
    };
    std::optional<QString> orderBy =
        orderByClause(request.sortField, sortable, qualifierFor(request.sortField), request.ascending);
    // The sort text may belong to another list, such as EmailSentDateTime from the e-mail list.
    // orderByClause refuses it, and the first column after the id is used instead; that one is
    // always allowed, so orderBy is set below.
    if (!orderBy) {
        const QString first = list->columns.at(1).field;
        orderBy = orderByClause(first, sortable, qualifierFor(first), request.ascending);
    }
    statement.sql += *orderBy;
    return statement;
}

} // namespace zym

// Kind and width keep their old values, which does no harm: an entry without field and caption is
// skipped wherever the table is read.
void Filer_ListView1_Columns_Clear()
{
    for (zym::RecordListColumn &entry : zym::recordListColumnTable()) {
        entry.field.clear();
        entry.caption.clear();
        entry.table.clear();
    }
}

namespace {

// What each builder does for its list: fills the column table and loads the list's query.
void loadRecordList(qint32 listType, zym::ListForm &form)
{
    using namespace zym;
    // The table has to be filled before the records are loaded, because
    // Filer_ListView1_Load_Records takes its headers and fields from there and not from the
    // statement.
    const QList<RecordListColumn> columns = recordListColumns(listType);
    RecordListColumnTable &table = recordListColumnTable();
    // Only the list's own entries are written. The rest rely on Filer_ListView1_Columns_Clear
    // having run, or the last columns of a longer list before would remain.
    for (qsizetype entry = 0; entry < columns.size() && entry < kRecordListColumnCount; ++entry)
        table[entry] = columns.at(entry);
    Filer_ListView1_Load_Records(
        recordListStatement(listType, {gnMailboxID, gnCurCompanyID, gsSortField, gfSortAscYN, form.searchText()}), form);
}

} // namespace

// The builders differ only in the type number, which must match a definition and the pairs in
// Filer_ListView1_Load_List.
void Filer_ListView1_Load_MailboxGroups(zym::ListForm &form) { loadRecordList(2, form); }
void Filer_ListView1_Load_FavouriteFolders(zym::ListForm &form) { loadRecordList(3, form); }
void Filer_ListView1_Load_Companies(zym::ListForm &form) { loadRecordList(4, form); }
void Filer_ListView1_Load_Contacts(zym::ListForm &form) { loadRecordList(5, form); }
void Filer_ListView1_Load_Mailboxes(zym::ListForm &form) { loadRecordList(6, form); }
void Filer_ListView1_Load_Groups(zym::ListForm &form) { loadRecordList(7, form); }
void Filer_ListView1_Load_Jobs(zym::ListForm &form) { loadRecordList(8, form); }
void Filer_ListView1_Load_Users(zym::ListForm &form) { loadRecordList(9, form); }
void Filer_ListView1_Load_StaffGroups(zym::ListForm &form) { loadRecordList(11, form); }

// Clears the table first, so that no column of the previous list survives. A type without a
// builder, such as 1, ends with an empty table and the form untouched.
void Filer_ListView1_Load_List(qint32 listType, zym::ListForm &form)
{
    Filer_ListView1_Columns_Clear();
    gsSortOrder = gfSortAscYN ? QStringLiteral("ASC") : QStringLiteral("DESC");
    static const std::pair<qint32, void (*)(zym::ListForm &)> builders[] = {
        {2, Filer_ListView1_Load_MailboxGroups}, {3, Filer_ListView1_Load_FavouriteFolders},
        {4, Filer_ListView1_Load_Companies},     {5, Filer_ListView1_Load_Contacts},
        {6, Filer_ListView1_Load_Mailboxes},     {7, Filer_ListView1_Load_Groups},
        {8, Filer_ListView1_Load_Jobs},          {9, Filer_ListView1_Load_Users},
        {11, Filer_ListView1_Load_StaffGroups}};
    for (const auto &[type, builder] : builders) {
        if (type == listType)
            return builder(form);
    }
}

// Searches the columns the shared table holds at the time of the call, so the list must be loaded
// first; just after a clear the clause is empty.
zym::SqlStatement Filer_ListView1_SearchClause(const QString &searchText)
{
    const zym::RecordListColumnTable &table = zym::recordListColumnTable();
    return zym::searchClauseOf(QList<zym::RecordListColumn>(table.cbegin(), table.cend()), searchText);
}

// Replaces the list's headers and rows with the statement's result. The cursor is opened before
// the list is touched, so a query that fails to open leaves the old lines standing. The number of
// lines is returned even when reading breaks off, but the form's record count is set only after a
// full read.
qint64 Filer_ListView1_Load_Records(const zym::SqlStatement &statement, zym::ListForm &form)
{
    using namespace zym;
    Database *main = CurrentDB();
    if (!main)
        return 0;
    Result<Cursor> opened = main->cursor(statement.sql, statement.binds);
    if (!opened) {
        ShowErr(opened.errorText());
        ShowErr(QStringLiteral("Field: "));
        return 0;
    }
    Cursor &cursor = opened.value();
    const RecordListColumnTable &table = recordListColumnTable();

    FilerList &list = form.listView1();
    // The old rows go before the columns change, so that they never stand under the new headers.
    list.model().clearRows();
    QList<ListColumn> headers;
    qsizetype lastText = -1;
    for (const RecordListColumn &entry : table) {
        if (entry.caption.isEmpty())
            continue;
        // The size before the append is the place this header will get. In list 2 the ID is 0 and
        // Group Name 1, followed by two yes/no columns, so Group Name is the one that stretches.
        // Without a text column lastText stays -1 and none does.
        if (entry.kind == ColumnKind::Text)
            lastText = headers.size();
        headers << ListColumn{entry.caption, entry.widthTwips};
    }
    if (lastText >= 0)
        headers[lastText].stretches = true;
    list.model().setColumns(headers);

    // Each shown field's place in the rows, found once.
    const QStringList names = cursor.columnNames();
    // Runs parallel to the table, with -1 for an unused entry. Where the result holds a name
    // twice, indexOf takes the first.
    QList<int> places;
    for (const RecordListColumn &entry : table)
        places << (entry.field.isEmpty() ? -1 : static_cast<int>(names.indexOf(entry.field)));

    QList<ListRow> lines;
    while (cursor.next()) {
        // Entry 0 must be filled here. Its value gives both the line's first text and its key,
        // from which Filer_ListView1_OpenRecord later takes the id back.
        const qint32 id = cursor.value(places.at(0)).toInt();
        ListRow line{Getx_NodeKey(id, QStringLiteral("mta")), {QString::number(id)}};
        for (int entry = 1; entry < kRecordListColumnCount; ++entry) {
            // Headers are skipped by empty caption and texts by empty field, so an entry must have
            // both or neither, or the texts shift against their headers.
            if (!table.at(entry).field.isEmpty())
                line.texts << cellText(cursor.value(places.at(entry)), table.at(entry).kind);
        }
        lines << std::move(line);
    }
    const qint64 added = lines.size();
    list.model().appendRows(std::move(lines));
    list.selectOnly(0);
    // The loop also ends when reading fails, and only the status tells that from the end of the
    // rows. The lines read so far stay in the list.
    if (!cursor.status()) {
        ShowErr(cursor.status().errorText());
        // The rows are read whole, so the field last taken is the last of the table's.
        QString last;
        for (const RecordListColumn &entry : table)
            if (!entry.field.isEmpty())
                last = entry.field;
        ShowErr(QStringLiteral("Field: ") + last);
        return added;
    }
    form.setRecordCount(added);
    return added;
}

// List 1 has fixed fields; the others take theirs from the column table, so the list must be
// loaded first. Numbers start at 1: in list 6, column 2 is entry 1, MailboxName. A number past the
// list's last column but within the table gives an empty field, for which recordListStatement uses
// its default sort.
QString Filer_ListView1_SortField(int columnNumber, qint32 listType)
{
    if (listType == 1) {
        switch (columnNumber) {
        case 2:
            return QStringLiteral("InOutName1");
        case 3:
            return QStringLiteral("ContactEmailAddress");
        case 4:
            return QStringLiteral("EmailSubject");
        case 6:
            return QStringLiteral("CompanyContactID");
        // Takes columns 1 and 5 and every number not named above, so list 1 never reports a
        // missing column.
        default:
            return QStringLiteral("EmailSentDateTime");
        }
    }
    if (columnNumber < 1 || columnNumber > zym::kRecordListColumnCount) {
        ShowErr(QStringLiteral("Filer_ListView1_SortField(): the list has no column %1").arg(columnNumber));
        return {};
    }
    return zym::recordListColumnTable().at(columnNumber - 1).field;
}
