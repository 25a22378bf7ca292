// FilerEmailList: loading the work list and filling the e-mail list from it.
#include "filer/lists/FilerEmailList.h"

#include "filer/lists/FilerGets.h"
#include "filer/lists/FilerList.h"
#include "filer/lists/ListForm.h"
#include "filer/lists/RecordLists.h"

#include "filer/core/DataFiles.h"
#include "filer/core/EmailList.h"
#include "filer/core/FilerSettings.h"
#include "filer/core/Globals.h"

#include "common/Messages.h"
#include "common/ValueHelpers.h"

#include <QDateTime>

namespace zym {

namespace {

// The search text the work list was last loaded from the e-mail database with.
QString &workListSearchText()
{
    static QString text;
    return text;
}

// The work list's fields the list reads, in the order of the query's columns.
enum EmailColumn {
    cEmailID,
    cInOutName1,
    cContactName,
    cEmailSubject,
    cEmailSentDateTime,
    cDiscardYN,
    cPersonalYN,
    cJobNo,
    cCompanyContactID,
    cFileToJobYN,
    cReadyToFileYN,
    cFilingNote,
};

const QString kSelect = QStringLiteral(
    "SELECT EmailID, InOutName1, ContactName, EmailSubject, EmailSentDateTime, DiscardYN, PersonalYN, JobNo, "
    "CompanyContactID, FileToJobYN, ReadyToFileYN, "
    // Why the agent's last filing left the e-mail unfiled, as the load found it on the Email row:
    // the list is filled from the work file alone.
    "FilingNote ");
const QString kCount = QStringLiteral("SELECT COUNT(*) ");
const QString kFrom = QStringLiteral("FROM yyEmail_List WHERE (FiledStatusID = ?)");

const QString kDefaultSortField = QStringLiteral("EmailSentDateTime");

// A stored yes/no value: 1 (or -1, as older files hold True) is yes; Null and 0 are no.
bool isYes(const QVariant &value) { return !value.isNull() && value.toLongLong() != 0; }

QString yesNo(bool yes) { return yes ? QStringLiteral("Y") : QStringLiteral("N"); }

QString textOf(const QVariant &value) { return value.isNull() ? QString() : value.toString(); }

QDateTime midnight(const QDate &date) { return QDateTime(date, QTime(0, 0)); }

bool isDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

QList<ListColumn> emailListColumns(qint32 filedStatusId)
{
    const bool allocated = filedStatusId == 1;
    QList<ListColumn> columns{
        {QStringLiteral("EmailID"), 10},
        {QStringLiteral("I/O"), 480},
        {QStringLiteral("Contact"), 2000},
        {QStringLiteral("Subject"), allocated ? 3800 : 4950, QString(), true},
        {QStringLiteral("Date"), 1500, QStringLiteral("00/00/00 00:00")},
    };
    if (allocated)
        columns << ListColumn{QStringLiteral("Jk/P"), 550} << ListColumn{QStringLiteral("JobNo"), 750};
    columns << ListColumn{QStringLiteral("ConYN (Contact Allocated Y/N)"), 750}
            << ListColumn{QStringLiteral("FTJ (File-To-Job)"), 550}
            << ListColumn{QStringLiteral("RTF (Ready-To-File)"), 550};
    if (allocated)
        columns << ListColumn{QStringLiteral("Not Filed Because"), 1500};
    columns << ListColumn{QString(), 550};
    return columns;
}

const QList<SortableField> &emailListSortFields()
{
    static const QList<SortableField> fields{
        {kDefaultSortField, false},
        {QStringLiteral("InOutName1"), true},
        {QStringLiteral("ContactEmailAddress"), true},
        {QStringLiteral("EmailSubject"), true},
        {QStringLiteral("CompanyContactID"), false},
    };
    return fields;
}

namespace {

// The FROM and WHERE of the list's query, which its count shares.
SqlStatement emailListLines(const EmailListCriteria &criteria)
{
    SqlStatement statement{kFrom, {criteria.filedStatusId}};
    if (criteria.inOutId != 0) {
        statement.sql += QStringLiteral(" AND (InOutID = ?)");
        statement.binds << criteria.inOutId;
    }
    if (criteria.filedStatusId == 2) {
        const qint32 ageDays = toLong(leadingNumber(criteria.ageDaysText)).value_or(0);
        statement.sql += QStringLiteral(" AND (EmailSentDateTime BETWEEN ? AND ?)");
        statement.binds << midnight(criteria.today.addDays(-ageDays)) << midnight(criteria.today.addDays(1));
    }
    statement += containsAnyClause(
        {QStringLiteral("BodyText"), QStringLiteral("EmailSubject"), QStringLiteral("ContactEmailAddress")},
        criteria.searchText);
    return statement;
}

} // namespace

SqlStatement emailListStatement(const EmailListCriteria &criteria)
{
    SqlStatement statement{kSelect, {}};
    statement += emailListLines(criteria);
    const std::optional<QString> orderBy =
        orderByClause(criteria.sortField, emailListSortFields(), QString(), criteria.ascending);
    statement.sql += orderBy ? *orderBy
                             : *orderByClause(kDefaultSortField, emailListSortFields(), QString(), criteria.ascending);
    return statement;
}

SqlStatement emailListCountStatement(const EmailListCriteria &criteria)
{
    SqlStatement statement{kCount, {}};
    statement += emailListLines(criteria);
    return statement;
}

QString emailListDateText(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    const QString text = stored.toString();
    // The stored form "YYYY-MM-DD HH:MM:SS" is read by position: ten thousand lines are formatted
    // in the time a date parser needs for a few hundred.
    if (text.size() >= 16 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-') &&
        (text.at(10) == QLatin1Char(' ') || text.at(10) == QLatin1Char('T')) && text.at(13) == QLatin1Char(':')) {
        const QStringView v(text);
        if (isDigits(v.mid(0, 4)) && isDigits(v.mid(5, 2)) && isDigits(v.mid(8, 2)) && isDigits(v.mid(11, 2)) &&
            isDigits(v.mid(14, 2))) {
            const QChar shown[] = {v[8], v[9], u'/', v[5], v[6], u'/', v[2], v[3], u' ', v[11], v[12], u':', v[14], v[15]};
            return QString(shown, std::size(shown));
        }
    }
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
    return parsed.isValid() ? parsed.toString(QStringLiteral("dd/MM/yy HH:mm")) : text;
}

ListRow emailListRow(const QVariantList &values, qint32 filedStatusId)
{
    const QVariant id = values.value(cEmailID);
    const qint64 emailId = id.isNull() ? 0 : id.toLongLong();
    ListRow row{Getx_NodeKey(emailId, QStringLiteral("Ema")), {}};
    row.texts.reserve(10);
    row.texts << QString::number(emailId) << textOf(values.value(cInOutName1)) << textOf(values.value(cContactName))
              << textOf(values.value(cEmailSubject)) << emailListDateText(values.value(cEmailSentDateTime));
    if (filedStatusId == 1)
        row.texts << yesNo(isYes(values.value(cDiscardYN)) || isYes(values.value(cPersonalYN)))
                  << textOf(values.value(cJobNo));
    row.texts << yesNo(isYes(values.value(cCompanyContactID))) << yesNo(isYes(values.value(cFileToJobYN)))
              << yesNo(isYes(values.value(cReadyToFileYN)));
    if (filedStatusId == 1)
        row.texts << textOf(values.value(cFilingNote));
    return row;
}

std::optional<qint32> ageDaysIn(const QString &ageText)
{
    const std::optional<double> number = strictNumber(ageText);
    return number ? toLong(*number) : std::nullopt;
}

std::optional<qint32> ageDaysOf(const QString &ageText)
{
    const std::optional<qint32> days = ageDaysIn(ageText);
    if (!days)
        ShowErr(QStringLiteral("Age (Days) must be a whole number of days, not \"%1\"").arg(ageText));
    return days;
}

bool workListReloadNeeded(bool refreshPending, qint32 filedStatusId, qint32 shownFiledStatusId)
{
    return refreshPending || filedStatusId == 2 || shownFiledStatusId == 2;
}

qint64 emailListRefresh(ListForm &form, qint32 nInOutID, qint32 nFiledStatusID)
{
    // A work list loaded for another search holds only what that search found.
    if (workListReloadNeeded(gfRefreshListYN, nFiledStatusID, gnSelFiledStatusID) ||
        form.searchText() != workListSearchText()) {
        // A load that was not made (reported) leaves the reload pending: the fills that follow
        // load again rather than show the rows of an earlier load as the list.
        const qint64 loaded = Filer_EmailList_Refresh(form, nInOutID, nFiledStatusID);
        gfRefreshListYN = loaded < 0 || !ageDaysIn(form.ageDaysText());
    }
    gnSelInOutID = nInOutID;
    gnSelFiledStatusID = nFiledStatusID;
    form.listView1().model().clearRows();
    return Filer_ListView1_Load_Emails(form, nInOutID, nFiledStatusID);
}

} // namespace zym

qint64 Filer_EmailList_Refresh(zym::ListForm &form, qint32 /*nInOutID*/, qint32 nFiledStatusID)
{
    // The work list always holds both directions; the fill picks one.
    ShowMessage(true, QStringLiteral("Loading List."));
    const qint64 loaded = Filer_EmailList_Load(form, nFiledStatusID, 0);
    ShowMessage(true, QStringLiteral("Loading List...."));
    ShowMessage(false);
    return loaded;
}

qint64 Filer_EmailList_Load(zym::ListForm &form, qint32 nFiledStatusID, qint32 nEmailID)
{
    const std::optional<qint32> ageDays = zym::ageDaysOf(form.ageDaysText());
    if (!ageDays)
        return 0;
    const QDate today = QDate::currentDate();
    if (nEmailID == 0)
        zym::workListSearchText() = form.searchText();
    return emList_LOAD(form.searchText(), gnFilter_CompanyID, nFiledStatusID, nEmailID, gnMailboxID,
                       today.addDays(-*ageDays), today.addDays(1));
}

namespace {

// One e-mail's line, from the values of its row, added after the lines gathered for the fill.
void Filer_ListView1_AddEmailRow(QList<zym::ListRow> &lines, const QVariantList &values, qint32 nFiledStatusID)
{
    lines << zym::emailListRow(values, nFiledStatusID);
}

} // namespace

qint64 Filer_ListView1_Load_Emails(zym::ListForm &form, qint32 nInOutID, qint32 nFiledStatusID)
{
    using namespace zym;
    // Whatever the list showed before, it shows e-mails from here on, and its clicks act on them.
    gnListMode = 1;
    qint64 added = 0;
    if (gsSortField.isEmpty())
        gsSortField = Filer_ListView1_SortField(1, 1);
    const EmailListCriteria criteria{
        nFiledStatusID, nInOutID, form.ageDaysText(), form.searchText(), gsSortField, gfSortAscYN, QDate::currentDate()};
    const SqlStatement statement = emailListStatement(criteria);

    Database *work = TempDB();
    if (work && emList_FilingNoteColumnMake()) {
        const SqlStatement counting = emailListCountStatement(criteria);
        const Result<QVariant> count = work->queryValue(counting.sql, counting.binds);
        if (!count)
            ShowErr(count.errorText());
        const qint64 rows = count ? count.value().toLongLong() : 0;
        bool fill = rows > 0;
        if (rows > kEmailListConfirmAbove &&
            !ShowConfirm(QStringLiteral("List will be over 3,000 rows and may take quite some to load. Do you wish to "
                                        "continue"))) {
            form.setAgeDaysText(QString::number(prmGetf_FilterAgeDays()));
            fill = false;
        }
        if (fill) {
            Result<Cursor> cursor = work->cursor(statement.sql, statement.binds);
            if (!cursor) {
                ShowErr(cursor.errorText());
            } else {
                FilerList &list = form.listView1();
                list.model().setColumns(emailListColumns(nFiledStatusID));
                QList<ListRow> lines;
                lines.reserve(rows);
                QVariantList values;
                while (cursor.value().next()) {
                    values.clear();
                    for (int column = cEmailID; column <= cFilingNote; ++column)
                        values << cursor.value().value(column);
                    Filer_ListView1_AddEmailRow(lines, values, nFiledStatusID);
                }
                if (!cursor.value().status())
                    ShowErr(cursor.value().status().errorText());
                added = lines.size();
                const int first = list.rowCount();
                list.model().appendRows(std::move(lines));
                list.selectOnly(first);
            }
        }
    }
    form.setRecordCount(added);
    return added;
}
