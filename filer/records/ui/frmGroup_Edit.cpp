// frmGroup_Edit: the group dialog's controls, the captions that name the group, and its locked name.
#include "filer/records/ui/frmGroup_Edit.h"

#include "filer/records/GroupMethods.h"

#include "filer/core/Globals.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Shows one zmtGroup row and lets its ranking, filing switches and document path be edited, with
// loading and saving left to RecordForm. The constructor makes the controls, marks three switches
// whose Null counts as ticked, and then loads the row chosen by gnEditGroupID. Once the name is in
// its box, zSetLabels can word two of the captions from it, and SetFormRights closes what the user
// may not change.
const RecordForm::Definition kGroup{.formName = QStringLiteral("frmGroup_Edit"),
                                .caption = QStringLiteral("Group Record"),
                                .table = QStringLiteral("zmtGroup"),
                                .keyField = QStringLiteral("GroupID"),
                                .listType = 7};

} // namespace

frmGroup_Edit::frmGroup_Edit(QWidget *parent) : RecordForm(kGroup, gnEditGroupID, parent)
{
    addLineEdit(QStringLiteral("txtGroupName"), QStringLiteral("Group Name"));
    addLineEdit(QStringLiteral("txtRankingNoForPrimaryGroup"), QStringLiteral("Group Ranking"))
        ->setToolTip(QStringLiteral("This will establish the priority when establishing a company's primary group "
                                    "The primary group is important for the Document Management sub-folders"));

    addHeading(QStringLiteral("lblInDatabase"), QStringLiteral("IN Zym DATABASE"));
    // The pointer is kept, as are those of the Outlook and Explore boxes, because the loop further
    // down marks these three for their Null state; the other boxes get no such mark.
    QCheckBox *crm = addCheckBox(QStringLiteral("chkFileToCRMYN"), QStringLiteral("FileTo CRM Action Log"));
    crm->setToolTip(QStringLiteral("For Companies with this Group as it's Primary Group, Email records will be imported "
                                    "into the Action table of the Contact Database"));

    addHeading(QStringLiteral("lblInOutlook"), QStringLiteral("IN OUTLOOK"));
    QCheckBox *outlook = addCheckBox(QStringLiteral("chkFileToOutlookYN"), QStringLiteral("FileTo Outlook Company folder"));
    outlook->setToolTip(QStringLiteral("At Email Filing, move the Outlook email message to a folder in your Outlook. This "
                                    "would be either a Company Folder, or to or Group Folder if 'File To Group Level' is "
                                    "ticked. This only is applied if File To Outlook is also switched on in Options"));
    addCheckBox(QStringLiteral("chkOutlook_FileToGroupLevelYN"), QStringLiteral("File To Group Level (E.g. 'Suppliers')"))
        ->setToolTip(QStringLiteral("Normally, emails are just moved from Inbox to Inbox FILED. But you can move them to "
                                    "a Group sub-folder, or to a Group+ Company sub-folder"));
    // Hidden as soon as it is made, so the user has no way to change it from this dialog.
    addCheckBox(QStringLiteral("chkOutlook_CommonFolderYN"), QStringLiteral("Use Common Folder"))->setVisible(false);

    addHeading(QStringLiteral("lblInExplore"), QStringLiteral("IN EXPLORE"));
    QCheckBox *explore = addCheckBox(QStringLiteral("chkFileToExploreYN"), QStringLiteral("FileTo Explore"));
    explore->setToolTip(QStringLiteral("At Email Filing, file a copy of the Outlook email message to either a Job Folder (if "
                                    "File to Job is ticked in Options) or to a Contact folder.\n"
                                    "E.g. <Job Folder>/Mail/Inbox/<date> <contact> <subject>.eml\n"
                                    "or <Company Folder>/Mail/Inbox/<date> <contact> <subject>.eml"));
    addCheckBox(QStringLiteral("chkFileToJobYN"), QStringLiteral("FileTo Job"))
        ->setToolTip(QStringLiteral("At Email Filing, require a Job No to be selected as well a Contact. This only is "
                                    "applied if File To Job is also switched on in Options"));
    // The limit is tied to the control itself, so it has to be set after addLineEdit has made the
    // box.
    boundFields().setLimit(addLineEdit(QStringLiteral("txtPathForCompanyDocs"), QStringLiteral("Explore Path ")),
                           zym::FieldLimit::Path);
    // A group whose filing switch is Null is filed to that target (GroupSwitches.h): the box shows
    // it so, and stays Null unless the user changes it.
    for (QCheckBox *box : {crm, outlook, explore})
        boundFields().find(box)->nullTicks = true;

    auto *save = addButton(QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    auto *cancel = addButton(QStringLiteral("cmdCancel"), QStringLiteral("Cance&l"));
    // Save and Cancel go straight to the RecordForm slots: this class does not override zSave, so
    // a change to how a group is stored belongs in the base or in the bound fields.
    connect(save, &QPushButton::clicked, this, &RecordForm::cmdSave_Click);
    connect(cancel, &QPushButton::clicked, this, &RecordForm::cmdCancel_Click);
    resize(480, sizeHint().height());

    // Called here and not left to the RecordForm constructor: while the base is being constructed,
    // virtual calls do not reach the overrides of this class. It also has to follow the nullTicks
    // marks, which must be in place before the row is shown.
    zFormLoad();
}

// Rewords two captions from the group's name. It reads the name from the box and not from the
// table, so it gives the right words only after the row has been loaded.
void frmGroup_Edit::zSetLabels()
{
    // The second argument is false here and true in frmMailboxGroup_Edit, which shares this
    // helper; a change to the helper's wording therefore reaches both dialogs.
    const zym::GroupFolderCaptions captions =
        zym::groupFolderCaptions(findChild<QLineEdit *>(QStringLiteral("txtGroupName"))->text(), false);
    findChild<QCheckBox *>(QStringLiteral("chkOutlook_FileToGroupLevelYN"))->setText(captions.groupLevel);
    findChild<QCheckBox *>(QStringLiteral("chkFileToOutlookYN"))->setText(captions.companyLevel);
}

void frmGroup_Edit::SetFormRights()
{
    // Disabled for everyone, administrators included, whatever the lock below decides. zSetLabels
    // can still read the text of a disabled box.
    findChild<QLineEdit *>(QStringLiteral("txtGroupName"))->setEnabled(false);
    // Its path and switches decide where the mail of all the group's companies is filed.
    lockWithoutSettingsRights();
}

void frmGroup_Edit::zCBO_Load_Group() {}
