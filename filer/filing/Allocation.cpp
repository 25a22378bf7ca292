// Allocation: the targets of folder nodes, the skip rule, the walk over the selected lines and the one write of an allocation.
#include "filer/filing/Allocation.h"

#include "filer/filing/FilingForm.h"
#include "filer/filing/ReportedRow.h"
#include "filer/filing/SelectedEmails.h"

#include "filer/records/CompanyMethods.h"

#include "filer/lists/FilerGets.h"
#include "filer/lists/FilerList.h"
#include "filer/lists/KeyedTree.h"
#include "filer/lists/RecordDialogs.h"
#include "filer/lists/TreeKeys.h"

#include "filer/core/AllocationSave.h"
#include "filer/core/DataFiles.h"
#include "filer/core/FavouriteFolders.h"
#include "filer/core/Globals.h"
#include "filer/core/MailboxUserGets.h"
#include "filer/core/RecordHelpers.h"
#include "filer/core/SqlExecute.h"

#include "common/KeyHelpers.h"
#include "common/Messages.h"
#include "common/ValueHelpers.h"

#include <QDateTime>

namespace zym {

namespace {

// The columns of an e-mail line (FilerEmailList.h).
constexpr int kContactColumn = 2;
constexpr int kSubjectColumn = 3;
constexpr int kDateColumn = 4;

const QString kSettingUpFolderList = QStringLiteral("Setting Up Folder List......");

QVariant idOrNull(qint32 id) { return id != 0 ? QVariant(id) : QVariant(); }

qint32 idValue(const QVariant &value) { return static_cast<qint32>(Nz(value, 0).toLongLong()); }

// The list's date "dd/mm/yy hh:nn" as the node caption shows it, "dd/mm hh:nn".
QString nodeDateText(const QString &listDate)
{
    const QDateTime at = QDateTime::fromString(listDate, QStringLiteral("dd/MM/yy HH:mm"));
    return at.isValid() ? at.toString(QStringLiteral("dd/MM HH:mm")) : listDate;
}

QString withoutApostrophes(QString text) { return text.remove(QLatin1Char('\'')); }

// The most reasons one box lists; the rest are counted.
constexpr int kReasonsShown = 20;

// Tells the user, in one box, which of the selected e-mails were not allocated and why; a single
// e-mail's reason stands alone.
void reportNotAllocated(const QStringList &reasons, int selectedCount)
{
    if (reasons.isEmpty())
        return;
    if (selectedCount == 1 && reasons.size() == 1) {
        ShowErr(reasons.first());
        return;
    }
    QStringList lines = reasons.mid(0, kReasonsShown);
    if (reasons.size() > kReasonsShown)
        lines << QStringLiteral("... and %1 more.").arg(reasons.size() - kReasonsShown);
    ShowErr(QStringLiteral("%1 of the %2 selected e-mails were not allocated:\n").arg(reasons.size()).arg(selectedCount) +
            lines.join(QLatin1Char('\n')));
}

QString parentKeyOf(const KeyedTree &tree, int index)
{
    const int parent = tree.parentIndex(index);
    return parent != 0 ? tree.nodeKey(parent) : QString();
}

} // namespace

} // namespace zym

namespace {

// The e-mail's node under the target, moved from wherever it stood in either tree.
void Filer_Allocate_AddEmailNode(zym::FilingForm &form, zym::KeyedTree &tree, const QString &targetKey, qint32 emailId,
                                 const QString &caption)
{
    using namespace zym;
    zTree_RemoveEmailNode(&form.destinationTree(), emailId);
    zTree_RemoveEmailNode(&form.favouritesTree(), emailId);
    const int target = tree.indexOfKey(targetKey);
    if (target == 0)
        return;
    const TreeAddError added = tree.addNode(targetKey, Getx_NodeKey(emailId, QString(kKeyEmail)), caption, gsImgSelected);
    if (added != TreeAddError::None) {
        ShowErr(treeErrorText(added));
        return;
    }
    tree.setExpanded(target, true);
}

} // namespace

namespace zym {

AllocationTarget allocationTargetOf(const QString &key, const QString &parentKey)
{
    AllocationTarget target;
    if (key == kKeyJunk) {
        target.junk = true;
        return target;
    }
    if (key == kKeyPersonal) {
        target.personal = true;
        return target;
    }
    if (key.startsWith(kKeyEmail))
        return target;
    if (key.startsWith(kKeyCompany))
        target.companyId = Getx_KeyID(key, kKeyCompany);
    if (parentKey.startsWith(kKeyCompany))
        target.companyId = Getx_KeyID(parentKey, kKeyCompany);
    if (key.startsWith(kKeyCompanyContact))
        target.companyId = parentKey.startsWith(kKeyCompanyContact) ? Getx_KeyID(parentKey, kKeyCompanyContact)
                                                                    : Getx_KeyID(key, kKeyCompanyContact);
    target.staffGroupId = key.startsWith(kKeyDiscipline) ? Getx_KeyID(key, kKeyDiscipline) : 0;
    target.jobId = target.staffGroupId != 0 ? Getx_JobID(parentKey) : Getx_JobID(key);
    return target;
}

bool targetTakesAnySender(const QString &key)
{
    return key == kKeyJunk || key == kKeyPersonal || Getx_JobID(key) != 0;
}

bool allocationSkipsLine(const QString &referenceContact, const QString &lineContact, const QString &targetKey)
{
    if (referenceContact.isEmpty())
        return false;
    return withoutApostrophes(lineContact) != withoutApostrophes(referenceContact) && !targetTakesAnySender(targetKey);
}

} // namespace zym

void Filer_Allocate_ToNode(zym::FilingForm &form, bool fFavourites, int nodeIndex)
{
    using namespace zym;
    if (nodeIndex == 0 || gnListMode != 1)
        return;
    KeyedTree &tree = fFavourites ? form.favouritesTree() : form.destinationTree();
    const QString targetKey = tree.nodeKey(nodeIndex);
    if (targetKey.isEmpty() || targetKey.startsWith(kKeyEmail))
        return;
    const QString parentKey = parentKeyOf(tree, nodeIndex);
    FilerList &list = form.listView1();
    if (list.rowCount() == 0)
        return;
    // What the walk reads of each selected line, taken before any line leaves the list.
    struct Line {
        QString key;
        QString contact;
        QString date;
        QString subject;
    };
    QList<Line> selected;
    for (int row : list.selectedRowsFromLast()) {
        selected.push_back({list.model().key(row), list.model().text(row, kContactColumn),
                            list.model().text(row, kDateColumn), list.model().text(row, kSubjectColumn)});
    }

    if (gfUseDescriptorInFileNameYN && targetKey != kKeyJunk && targetKey != kKeyPersonal) {
        gsEmailSubjectForFilename = selected.isEmpty() ? list.model().text(0, kSubjectColumn) : selected.first().subject;
        gfCancelledYN = false;
        RecordDialogs::current().show(RecordDialog::EmailExtra, true);
        if (gfCancelledYN)
            return;
    }

    // One status line for the whole walk, and the lines written leave the list together at its
    // end: a line's own status line and removal each made the window paint again, and with
    // thousands of lines selected in a long list the walk took hours.
    qint32 lastEmailId = 0;
    // The selected e-mails left unallocated, each with its reason, told in one box at the end.
    QStringList notAllocated;
    {
        ShowMessage(true, kSettingUpFolderList);
        // Also when an error ends the walk early: the lines already written leave the list.
        struct WalkEnd {
            FilerListModel &model;
            QSet<QString> written;
            ~WalkEnd()
            {
                model.removeRowsOfKeys(written);
                ShowMessage(false);
            }
        } end{list.model(), {}};
        QString reference;
        for (const Line &line : std::as_const(selected)) {
            const QString contact = withoutApostrophes(line.contact);
            const qint32 emailId = line.key.startsWith(kKeyEmail) ? Getx_KeyID(line.key, kKeyEmail) : 0;
            lastEmailId = emailId;
            if (allocationSkipsLine(reference, contact, targetKey)) {
                notAllocated << QStringLiteral("\"%1\" is not from %2, and this folder takes the e-mails of one sender "
                                               "at a time: it was left selected.")
                                    .arg(line.subject, reference);
                continue;
            }
            if (reference.isEmpty())
                reference = contact;
            if (emailId == 0)
                continue;
            const QString caption = Getx_EmailNodeText(nodeDateText(line.date), contact, line.subject);
            QString why;
            if (!Filer_AllocateEmail_ToNode(line.key, targetKey, parentKey, false, &why)) {
                if (!why.isEmpty())
                    notAllocated << why;
                continue;
            }
            end.written.insert(line.key);
            Filer_Allocate_AddEmailNode(form, tree, targetKey, emailId, caption);
        }
    }
    form.setRecordCount(list.rowCount());
    reportNotAllocated(notAllocated, static_cast<int>(selected.size()));

    if (gnPendingAllocations > 10)
        emChanges_Save();
    const QString address = valueText(Getf_Find_DB(EmailDB(), QStringLiteral("Email"), QStringLiteral("ContactEmailAddress"),
                                                   lastEmailId, QStringLiteral("EmailID")));
    if (!address.isEmpty())
        emContacts_CopyToSameAddress(address);
}

bool Filer_AllocateEmail_ToNode(const QString &lineKey, const QString &targetKey, const QString &parentKey,
                                bool ownStatusLine, QString *notAllocated)
{
    const qint32 emailId = lineKey.startsWith(zym::kKeyEmail) ? Getx_KeyID(lineKey, zym::kKeyEmail) : 0;
    if (emailId == 0)
        return false;
    return Filer_AllocateEmail(emailId, zym::allocationTargetOf(targetKey, parentKey), ownStatusLine, notAllocated);
}

bool Filer_AllocateEmail(qint32 emailId, const zym::AllocationTarget &target, bool ownStatusLine, QString *notAllocated)
{
    using namespace zym;
    gfCancelledYN = false;
    Database *work = TempDB();
    if (!work)
        return false;
    const std::optional<QVariantMap> found = reportedRow(
        work,
        QStringLiteral("SELECT e.FiledStatusID AS Saved, e.EmailID IS NULL AS Gone, l.FiledStatusID, l.CompanyContactID, "
                       "l.EmailSubject "
                       "FROM yyEmail_List AS l LEFT JOIN email.Email AS e ON e.EmailID = l.EmailID WHERE l.EmailID = ?"),
        {emailId});
    // Why the e-mail is not allocated: to the caller's list when it keeps one, else in a box.
    const auto refuse = [notAllocated](const QString &why) {
        if (notAllocated)
            *notAllocated = why;
        else
            ShowErr(why);
        return false;
    };
    if (!found)
        return refuse(QStringLiteral("The e-mail %1 is no longer in the list: it was not allocated.").arg(emailId));
    const QVariantMap &row = *found;
    const QString subject = valueText(row.value(QStringLiteral("EmailSubject")));
    // Another user may have deleted it since the list was loaded: an allocation of it would show
    // as done and then be dropped by the save.
    if (row.value(QStringLiteral("Gone")).toLongLong() != 0)
        return refuse(emailDeletedMeanwhileText(subject, QStringLiteral("it was not allocated")));
    // A filed e-mail keeps its filing until it is unfiled: the save would not take a new allocation.
    if (idValue(row.value(QStringLiteral("Saved"))) == 2 || idValue(row.value(QStringLiteral("FiledStatusID"))) == 2)
        return refuse(QStringLiteral("\"%1\" is filed: unfile it before it is allocated anew.").arg(subject));

    Allocation allocation;
    allocation.emailId = emailId;
    allocation.junk = target.junk;
    allocation.personal = target.personal;
    allocation.companyId = target.companyId;
    allocation.jobId = target.jobId;
    allocation.staffGroupId = target.staffGroupId;
    // A job files into its client's folders: without a company of the node, the job's own.
    if (allocation.jobId != 0 && allocation.companyId == 0)
        allocation.companyId = idValue(Getf_Find(QStringLiteral("Job"), QStringLiteral("CompanyID"), allocation.jobId,
                                                 QStringLiteral("JobID")));
    qint32 contact = idValue(row.value(QStringLiteral("CompanyContactID")));
    if (!target.junk && !target.personal && contact == 0) {
        contact = Filer_Contact_AddFromEmail(emailId, allocation.companyId);
        if (gfCancelledYN || contact == 0)
            return false;
        allocation.contactId = contact;
    }
    if (!Filer_EmailList_SetAllocation(allocation, ownStatusLine))
        return false;

    if (!target.junk && !target.personal && (contact != 0 || allocation.jobId != 0)) {
        qint32 company = allocation.companyId;
        if (company == 0)
            company = idValue(Getf_Find(QStringLiteral("CompanyContact"), QStringLiteral("CompanyID"), contact,
                                        QStringLiteral("CompanyContactID")));
        if (contact != 0)
            emFolder_Add(emailId, contact, allocation.jobId, company);
    }
    return true;
}

bool Filer_EmailList_SetAllocation(const zym::Allocation &a, bool ownStatusLine)
{
    using namespace zym;
    if (ownStatusLine)
        ShowMessage(true, kSettingUpFolderList);
    QString sql = QStringLiteral(
        "UPDATE yyEmail_List SET FiledStatusID = 1, ReadyToFileYN = 1, LastUpdatedTS = ?, fUpdatedYN = 1, "
        "LastUpdatedBYUserID = ?, DiscardYN = ?, PersonalYN = ?, CompanyID = ?, JobID = ?, "
        "JobNo = (SELECT JobNo FROM crm.Job WHERE JobID = ?), FileToJobYN = CASE WHEN ? THEN 1 ELSE FileToJobYN END, "
        "StaffGroupID = ?");
    QVariantList binds{QDateTime::currentDateTime(), Get_UserIDNo(), a.junk ? 1 : 0, a.personal ? 1 : 0,
                       idOrNull(a.companyId), idOrNull(a.jobId), idOrNull(a.jobId), a.jobId != 0 ? 1 : 0,
                       idOrNull(a.staffGroupId)};
    if (a.contactId != 0) {
        sql += QStringLiteral(", CompanyContactID = ?");
        binds << a.contactId;
    }
    if (gfUseDescriptorInFileNameYN) {
        // Bound, so the topic is stored as it was typed, apostrophes and all.
        sql += QStringLiteral(", EmailSubjectForFilename = ?");
        binds << gsEmailSubjectForFilename;
    }
    sql += QStringLiteral(" WHERE EmailID = ?");
    binds << a.emailId;
    const qint64 written = DB_Temp_Execute(sql, binds);
    if (ownStatusLine)
        ShowMessage(false);
    if (written < 0)
        return false;
    if (written == 0) {
        ShowErr(QStringLiteral("The e-mail %1 is no longer in the list: it was not allocated.").arg(a.emailId));
        return false;
    }
    ++gnPendingAllocations;
    return true;
}

qint32 Filer_Contact_AddFromEmail(qint32 emailId, qint32 companyId) { return Contact_AddFromEmail(emailId, companyId); }
