// FilerEmailList: the e-mail list: the work list loaded from Email, and the screen's list filled from it by status, direction, age, search and sort.
#pragma once

#include "filer/lists/FilerListModel.h"
#include "filer/lists/ListQuery.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace zym {

class ListForm;

// A fill of more lines than this asks the user first.
inline constexpr qint64 kEmailListConfirmAbove = 3000;

// The columns of the e-mail list for a filing status: "EmailID", "I/O", "Contact", "Subject",
// "Date", for status 1 (Allocated Not Filed) also "Jk/P" and "JobNo", then "ConYN", "FTJ", "RTF",
// for status 1 "Not Filed Because" (the reason the agent's last filing gave, Email.FilingNote), and
// a last column without caption: 12 for status 1, 9 for the others, "Subject" narrower for 1.
QList<ListColumn> emailListColumns(qint32 filedStatusId);

// The fields the e-mail list can be sorted by; another sort text gives "EmailSentDateTime".
const QList<SortableField> &emailListSortFields();

// What the list shows.
struct EmailListCriteria {
    qint32 filedStatusId = 3;
    qint32 inOutId = 0;        // 0: both directions
    QString ageDaysText;       // the age box as typed (only Filed, status 2, reads it)
    QString searchText;        // found in the message text, the subject or the contact's address
    QString sortField;
    bool ascending = false;
    QDate today;
};

// The query of the work list yyEmail_List for the criteria. For Filed the age window runs from
// midnight today minus the age (a text that is not a number counts as 0) to midnight tomorrow,
// both included.
SqlStatement emailListStatement(const EmailListCriteria &criteria);
// The number of lines of that query, counted without its order and its columns: the count comes
// before every fill, and sorting the lines or looking up each one's filing note for it doubled
// that work on a long list.
SqlStatement emailListCountStatement(const EmailListCriteria &criteria);

// The texts of one line from the query's values, in its column order.
ListRow emailListRow(const QVariantList &values, qint32 filedStatusId);

// "dd/mm/yy hh:nn" of a stored date and time; empty for Null, the stored text when it is no date.
QString emailListDateText(const QVariant &stored);

// zListView1_Refresh1's list work: reloads the work list when the reload rule asks for it (and
// then clears gfRefreshListYN, unless the load could not be made), sets gnSelInOutID and gnSelFiledStatusID, empties the list and
// fills it. The lines added.
qint64 emailListRefresh(ListForm &form, qint32 nInOutID, qint32 nFiledStatusID);

// The whole number of days the age box holds; one that holds none is reported (with the text) and
// gives nullopt.
std::optional<qint32> ageDaysOf(const QString &ageText);
// The same without the report.
std::optional<qint32> ageDaysIn(const QString &ageText);

// The work list is loaded again from the e-mail database when a reload is pending, when Filed is
// asked for, or when Filed was shown until now: it holds either the Filed e-mails of the age
// window or the others of every date.
bool workListReloadNeeded(bool refreshPending, qint32 filedStatusId, qint32 shownFiledStatusId);

} // namespace zym

// Loads the work list for the status with "Loading List." and "Loading List...." on the status
// line around it; what Filer_EmailList_Load returns.
qint64 Filer_EmailList_Refresh(zym::ListForm &form, qint32 nInOutID, qint32 nFiledStatusID);

// Loads the work list (only the row of nEmailID when it is not 0) through emList_LOAD, with the
// company filter, the age window of the screen's age box (for Filed), its search text and the
// logged-on mailbox. An age box that does not hold a whole number is reported and loads nothing:
// the result is 0 and the work list stays as it was. Otherwise what emList_LOAD returns.
qint64 Filer_EmailList_Load(zym::ListForm &form, qint32 nFiledStatusID, qint32 nEmailID);

// Adds the work list's e-mails of the status and direction (0 both) to the screen's list, after
// the user's consent when there are more than 3,000 (declining puts the age box back to the
// FilterAgeDays setting and adds none). The list then shows e-mails: gnListMode is 1, also when it
// showed a record list before. The columns are replaced only when there are lines; the
// first line is selected, and lblRecordCount shows the lines added, which are returned. An error
// is reported and keeps the lines added until then.
qint64 Filer_ListView1_Load_Emails(zym::ListForm &form, qint32 nInOutID, qint32 nFiledStatusID);
