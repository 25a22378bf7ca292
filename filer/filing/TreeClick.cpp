// TreeClick: the decision table of the destination-tree click, the records its "New" nodes create, the folder-edit dialogs and the favourites click.
#include "filer/filing/TreeClick.h"

#include "filer/filing/Allocation.h"
#include "filer/filing/FilingForm.h"
#include "filer/filing/SelectedEmails.h"

#include "filer/records/CompanyMethods.h"
#include "filer/records/JobMethods.h"

#include "filer/lists/FavTree.h"
#include "filer/lists/FilingScreenLink.h"
#include "filer/lists/FilerGets.h"
#include "filer/lists/FilerList.h"
#include "filer/lists/KeyedTree.h"
#include "filer/lists/RecordDialogs.h"
#include "filer/lists/TreeKeys.h"

#include "filer/core/DataFiles.h"
#include "filer/core/EmailList.h"
#include "filer/core/Globals.h"
#include "filer/core/RecordHelpers.h"
#include "filer/core/ScreenWork.h"

#include "common/KeyHelpers.h"
#include "common/Messages.h"
#include "common/StringHelpers.h"
#include "common/ValueHelpers.h"

namespace {

using namespace zym;

constexpr int kContactColumn = 2; // the "Contact" column of an e-mail line

QString parentKeyOf(const KeyedTree &tree, int index)
{
    const int parent = tree.parentIndex(index);
    return parent != 0 ? tree.nodeKey(parent) : QString();
}

qint32 idValue(const QVariant &value) { return static_cast<qint32>(Nz(value, 0).toLongLong()); }

// The contact whose address is the e-mail's sender's, as the work list holds it; 0 when none.
qint32 contactOfSender(qint32 emailId)
{
    const QString address = trimBlanks(valueText(Getf_Find_DB(TempDB(), QStringLiteral("yyEmail_List"),
                                                              QStringLiteral("ContactEmailAddress"), emailId,
                                                              QStringLiteral("EmailID"))));
    if (address.isEmpty())
        return 0;
    return idValue(Getf_Find(QStringLiteral("CompanyContact"), QStringLiteral("CompanyContactID"), address,
                             QStringLiteral("Email")));
}

bool isNewCompanyKey(const QString &key)
{
    for (const char *creation : {"NewClient", "NewProspect", "NewSupplier", "NewCompany"}) {
        if (key.contains(QLatin1String(creation)))
            return true;
    }
    return false;
}

} // namespace

namespace zym {

TreeClickDecision treeClickDecision(const QString &key, const QString &parentKey)
{
    TreeClickDecision d;
    const bool hasParent = !parentKey.isEmpty();
    if (key.startsWith(kKeyEmail)) {
        d.kind = TreeClickKind::EmailNode;
        d.emailId = Getx_KeyID(key, kKeyEmail);
    } else if (key.contains(kKeyNewJobTail)) {
        d.kind = TreeClickKind::NewJob;
        d.allocates = true;
    } else if (isNewCompanyKey(key)) {
        d.kind = TreeClickKind::NewCompany;
        d.allocates = true;
        d.contactStep = true;
    } else if (key.startsWith(kKeyProspectContact)) {
        d.kind = TreeClickKind::ProspectContact;
        d.contactId = Getx_KeyID(key, kKeyProspectContact);
        d.companyId = parentKey.startsWith(kKeyCompany) ? Getx_KeyID(parentKey, kKeyCompany) : 0;
        d.allocates = hasParent;
    } else if (key.startsWith(kKeyCompanyContact)) {
        d.kind = TreeClickKind::CompanyContact;
        d.allocates = true;
        if (parentKey.startsWith(kKeyCompanyContact)) {
            d.contactId = Getx_KeyID(key, kKeyCompanyContact);
            d.companyId = Getx_KeyID(parentKey, kKeyCompanyContact);
        } else {
            d.companyId = Getx_KeyID(key, kKeyCompanyContact);
            d.contactStep = true;
        }
    } else if (key.startsWith(kKeyDiscipline)) {
        d.kind = TreeClickKind::Discipline;
        d.allocates = hasParent;
    } else if (key.startsWith(kKeyDisciplineJob)) {
        d.kind = TreeClickKind::JobOnly;
    } else if (key.startsWith(kKeyCompany) || key.startsWith(kKeyClientJob) || key.startsWith(kKeyJob)) {
        d.kind = TreeClickKind::Folder;
        d.allocates = true;
    }
    return d;
}

} // namespace zym

namespace {

void zTreeview2_Click_Steps(zym::FilingForm &form, int nodeIndex, int &step)
{
    using namespace zym;
    KeyedTree &tree = form.destinationTree();
    const QString key = tree.nodeKey(nodeIndex);
    const QString parentKey = parentKeyOf(tree, nodeIndex);
    // A drop acts on the node under the pointer as a click does: it is the selected node from here on.
    tree.selectNode(nodeIndex);
    const QString lineKey = gnListMode == 1 ? form.listView1().selectedKey() : QString();
    const qint32 emailId = lineKey.startsWith(kKeyEmail) ? Getx_KeyID(lineKey, kKeyEmail) : 0;
    gnCurEmailID = emailId;

    step = 2;
    const TreeClickDecision d = treeClickDecision(key, parentKey);
    QString targetKey = key;
    bool kept = true;
    qint32 company = d.companyId;
    qint32 contact = d.contactId;
    if (d.kind == TreeClickKind::NewJob) {
        const int made = zTreeview2_NewJob(form, parentKey);
        kept = made != 0;
        targetKey = kept ? tree.nodeKey(made) : QString();
    } else if (d.kind == TreeClickKind::NewCompany) {
        int made = 0;
        company = zTreeview2_NewCompany(form, Getf_NewCompanyGroupID(key), made);
        // A company whose node could not be added is still the user's: its sender becomes its contact.
        kept = company != 0 && !gfNewRecordDiscardedYN;
        targetKey = made != 0 ? tree.nodeKey(made) : QString();
    } else if (d.kind == TreeClickKind::CompanyContact) {
        if (contact == 0 && emailId != 0)
            contact = contactOfSender(emailId);
        if (contact != 0 && company != 0 &&
            idValue(Getf_Find(QStringLiteral("CompanyContact"), QStringLiteral("CompanyID"), contact,
                              QStringLiteral("CompanyContactID"))) == 0)
            Contact_SetField(contact, QStringLiteral("CompanyID"), company, false);
    }
    step = 5;
    gnCurCompanyID = company;
    if (d.contactStep && kept && emailId != 0) {
        if (contact == 0 && d.kind == TreeClickKind::NewCompany)
            contact = contactOfSender(emailId);
        if (contact == 0)
            contact = Contact_AddFromEmail(emailId, company);
    }
    gnCurCompanyContactID = contact;
    step = 6;
    if ((d.kind == TreeClickKind::ProspectContact || d.kind == TreeClickKind::CompanyContact) && contact != 0)
        emList_SetContact(emailId, company, contact);
    gnCurEmailID = d.emailId;

    step = 7;
    if (gfFolderEditModeYN) {
        if (!parentKey.isEmpty())
            zTreeview2_EditNodeRecord(form, key);
        return;
    }
    if (d.kind == TreeClickKind::EmailNode) {
        if (ShowConfirm(QStringLiteral("Unallocate this email"))) {
            zUnAllocate_2_One(&tree, gnCurEmailID);
            zListView1_Reload(form, gnSelFiledStatusID);
        }
        return;
    }
    if (targetKey.isEmpty())
        return;
    if (d.kind == TreeClickKind::JobOnly) {
        ShowErr(QStringLiteral("You must select a Discipline as well, not just the job!"));
        return;
    }
    if (d.allocates && emailId != 0)
        Filer_Allocate_ToNode(form, false, tree.indexOfKey(targetKey));
}

} // namespace

void zTreeview2_Click(zym::FilingForm &form, int nodeIndex)
{
    if (nodeIndex == 0)
        return;
    // A new company's or job's record, left by a button that shows another list (its Email List, a
    // company's Contacts), has the click allocate the selected e-mails to it first, on the list as
    // the user left it: the screen moves on once the click is done. And a quit at the system's
    // request waits for the click: the record's dialog closes first (saving), the click allocates
    // what it was opened for, and then the quit saves the allocations.
    const zym::ScreenWork working;
    const zym::ScreenMoveHold moves;
    // The report names the step reached: 1 reading, 2 deciding and making records, 5 the sender's
    // contact, 6 stamping it, 7 the click's own action.
    int step = 1;
    zym::runTrapped([&step] { return QStringLiteral("zTreeview2_Click(): Error Step-%1 ").arg(step); },
                    [&] { zTreeview2_Click_Steps(form, nodeIndex, step); });
}

qint32 zTreeview2_NewCompany(zym::FilingForm &form, qint32 groupId, int &newNodeIndex)
{
    using namespace zym;
    newNodeIndex = 0;
    KeyedTree &tree = form.destinationTree();
    FilerList &list = form.listView1();
    const QString lineKey = gnListMode == 1 ? list.selectedKey() : QString();
    const QString contactText =
        lineKey.startsWith(kKeyEmail) ? list.model().text(list.selectedRow(), kContactColumn) : QString();
    // A company goes under the root of the group its dialog saved, which may not be the node's.
    const auto nameShown = [&tree](const QString &name, qint32 savedGroup) {
        if (Getx_RootKey_Group(savedGroup).isEmpty())
            return false;
        for (int i = 1; i <= tree.nodeCount(); ++i) {
            if (tree.parentIndex(i) != 0 && tree.nodeText(i).compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    const NewCompany made = Company_AddFromNode(groupId, contactText, nameShown);
    if (!made.kept)
        return made.companyId;
    const QString rootKey = Getx_RootKey_Group(made.groupId);
    const QString body = Getx_NodeKey(made.companyId, QString(kKeyCompany));
    const QString nodeKey = rootKey.isEmpty() ? body : branchKey(body, modeOfRootKey(rootKey));
    const TreeAddError added =
        tree.addNode(rootKey, nodeKey, made.name, rootKey.isEmpty() ? gsImgSelected : gsImgFolder);
    // The company's node may stand in the tree already (an existing company kept under a new name).
    if (added != TreeAddError::None && added != TreeAddError::DuplicateKey) {
        ShowErr(treeErrorText(added));
        return made.companyId;
    }
    newNodeIndex = tree.indexOfKey(nodeKey);
    tree.selectNode(newNodeIndex);
    return made.companyId;
}

int zTreeview2_NewJob(zym::FilingForm &form, const QString &parentKey)
{
    using namespace zym;
    const qint32 company = parentKey.startsWith(kKeyCompany) ? Getx_KeyID(parentKey, kKeyCompany) : 0;
    const qint32 job = Job_AddNew(company);
    if (job == 0 || gfNewRecordDiscardedYN)
        return 0;
    KeyedTree &tree = form.destinationTree();
    // Under "By Job" the node is keyed as that grouping keys its jobs, elsewhere as a client's job,
    // so that it allocates to the job alone.
    const qint32 mode = modeOfKey(parentKey);
    const QString body = Getx_NodeKey(job, QString(mode == kTreeModeJob ? kKeyJob : kKeyClientJob));
    const QString nodeKey = mode != kTreeModeNone ? branchKey(body, mode) : body;
    const TreeAddError added = tree.addNode(parentKey, nodeKey, Getx_NoDashName(gsEditJobNo, gsEditJobName), gsImgSelected);
    if (added != TreeAddError::None) {
        ShowErr(treeErrorText(added));
        return 0;
    }
    return tree.indexOfKey(nodeKey);
}

void zTreeview2_EditNodeRecord(zym::FilingForm &form, const QString &key)
{
    using namespace zym;
    gfCancelledYN = false;
    gnEditMode = 2;
    gnCurJobID = Getx_JobID(key);
    qint32 company = 0;
    qint32 contact = 0;
    if (key.startsWith(kKeyCompanyContact)) {
        const KeyedTree &tree = form.destinationTree();
        const bool contactNode = parentKeyOf(tree, tree.indexOfKey(key)).startsWith(kKeyCompanyContact);
        (contactNode ? contact : company) = Getx_KeyID(key, kKeyCompanyContact);
    } else {
        company = key.startsWith(kKeyCompany) ? Getx_KeyID(key, kKeyCompany) : 0;
        contact = key.startsWith(kKeyProspectContact) ? Getx_KeyID(key, kKeyProspectContact) : 0;
    }
    gnCurCompanyID = company;
    gnCurCompanyContactID = contact;
    if (gnCurJobID != 0)
        RecordDialogs::current().show(RecordDialog::Job, true);
    else if (company != 0)
        RecordDialogs::current().show(RecordDialog::Company, true);
    else if (contact != 0)
        RecordDialogs::current().show(RecordDialog::Contact, true);
    else
        gfCancelledYN = true;
}

void zTreeview3_Click(zym::FilingForm &form, int nodeIndex)
{
    using namespace zym;
    if (nodeIndex == 0)
        return;
    KeyedTree &favourites = form.favouritesTree();
    favourites.selectNode(nodeIndex);
    const QString key = favourites.nodeKey(nodeIndex);
    gnCurEmailID = key.startsWith(kKeyEmail) ? Getx_KeyID(key, kKeyEmail) : 0;
    if (gnCurEmailID != 0) {
        if (ShowConfirm(QStringLiteral("Unallocate this email"))) {
            zUnAllocate_2_One(&favourites, gnCurEmailID);
            zListView1_Reload(form, gnSelFiledStatusID);
        }
        return;
    }
    Filer_Allocate_ToNode(form, true, nodeIndex);
}

void Filer_QuickFile_JunkOrPersonal(zym::FilingForm &form, const QString &nodeKey)
{
    zym::KeyedTree &favourites = form.favouritesTree();
    if (favourites.indexOfKey(nodeKey) == 0)
        Filer_BuildTreeDEST3_NEW(favourites);
    const int node = favourites.indexOfKey(nodeKey);
    if (node == 0)
        return;
    favourites.selectNode(node);
    Filer_Allocate_ToNode(form, true, node);
}
