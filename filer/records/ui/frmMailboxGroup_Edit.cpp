// frmMailboxGroup_Edit: the mailbox-group dialog's switches, the group's name and the captions built from it.
#include "filer/records/ui/frmMailboxGroup_Edit.h"

#include "filer/records/GroupMethods.h"

#include "filer/core/DataFiles.h"
#include "filer/core/Globals.h"
#include "filer/core/RecordHelpers.h"

#include "common/ValueHelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Edits two filing switches of one zmtMailboxGroup row, which lives in the e-mail data, and shows
// the name of the group it belongs to. The constructor pairs each switch with a label and then
// loads. zLoad fetches the name by way of the row's GroupID, and zSetLabels turns that name into
// the label texts, so the name must be there first. A row id of 0 makes both loading and saving do
// nothing.
const RecordForm::Definition kMailboxGroup{.formName = QStringLiteral("frmMailboxGroup_Edit"),
                                           .caption = QStringLiteral("Mailbox Group Record"),
                                           .table = QStringLiteral("zmtMailboxGroup"),
                                           .keyField = QStringLiteral("MailboxGroupID"),
                                           .emailData = true,
                                           .listType = 2};

} // namespace

frmMailboxGroup_Edit::frmMailboxGroup_Edit(QWidget *parent) : RecordForm(kMailboxGroup, gnEditMailboxGroupID, parent)
{
    addHeading(QStringLiteral("lblHeading"), QStringLiteral("Mailbox Group Record"));
    m_groupName = addLineEdit(QStringLiteral("lblGroupName2"), QStringLiteral("Group Name"));
    m_groupName->setEnabled(false);
    // The box's own name is lbl...: its caption takes another.
    for (QLabel *caption : findChildren<QLabel *>()) {
        // The caption is recognised by its buddy, the box it belongs to, which holds whatever
        // object name it was given.
        if (caption->buddy() == m_groupName)
            caption->setObjectName(QStringLiteral("lblGroupName"));
    }

    addHeading(QStringLiteral("lblSettings"), QStringLiteral("Mailbox Group Settings"));
    // Builds a check box and a label from one base name: FileToOutlookYN gives chkFileToOutlookYN
    // and lblFileToOutlookYN. The label is returned because zSetLabels later rewords it, while the
    // check box keeps its own caption.
    auto switchRow = [this](const QString &name, const QString &checkCaption, const QString &labelCaption) {
        QCheckBox *check = addCheckBox(QStringLiteral("chk") + name, checkCaption);
        auto *label = new QLabel(labelCaption, this);
        label->setObjectName(QStringLiteral("lbl") + name);
        putBeside(check, label);
        return label;
    };
    m_outlookCaption = switchRow(QStringLiteral("FileToOutlookYN"), QStringLiteral("File To Company Folder in Outlook "),
                                 QStringLiteral("File To Company Folder in Outlook "));
    // The filing moves a group's mail into its folders while this switch is Null: shown so, and left
    // Null unless the user changes it.
    if (zym::BoundControl *outlook = boundFields().find(boundFields().named(QStringLiteral("chkFileToOutlookYN"))))
        outlook->nullTicks = true;
    m_groupLevelCaption = switchRow(QStringLiteral("FileToGroupLevelYN"), QStringLiteral("File"),
                                    QStringLiteral("File To Group Level in Outlook"));

    auto *save = addButton(QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    auto *cancel = addButton(QStringLiteral("cmdCancel"), QStringLiteral("Cance&l"));
    connect(save, &QPushButton::clicked, this, &RecordForm::cmdSave_Click);
    connect(cancel, &QPushButton::clicked, this, &RecordForm::cmdCancel_Click);
    resize(560, sizeHint().height());

    // Must follow the rows above: zLoad and zSetLabels use the name box and the two label
    // pointers, which are null until then.
    zFormLoad();
}

void frmMailboxGroup_Edit::zLoad()
{
    // With no row there is nothing to look up, so the name stays empty and the switches are left
    // as built.
    if (editedId() == 0)
        return;
    RecordForm::zLoad();
    // The name takes two lookups: GroupID from this row in the e-mail database, then GroupName
    // from zmtGroup through Getf_Find. A missing or Null GroupID becomes 0, and the second lookup
    // is skipped.
    const qint32 group = Nz(Getf_Find_DB(EmailDB(), definition().table, QStringLiteral("GroupID"), editedId(),
                                         definition().keyField),
                            0)
                             .toInt();
    if (group != 0)
        m_groupName->setText(zym::valueText(
            Nz(Getf_Find(QStringLiteral("zmtGroup"), QStringLiteral("GroupName"), group, QStringLiteral("GroupID")), QString())));
}

void frmMailboxGroup_Edit::SetFormRights() { lockWithoutSettingsRights(); }

void frmMailboxGroup_Edit::zSetLabels()
{
    // Passing true asks for the mailbox-group form of the captions; frmGroup_Edit passes false.
    // The name comes from the box, which zLoad has filled.
    const zym::GroupFolderCaptions captions = zym::groupFolderCaptions(m_groupName->text(), true);
    m_groupLevelCaption->setText(captions.groupLevel);
    m_outlookCaption->setText(captions.companyLevel);
}

// With id 0 the base save is not called and the result is true, so the caller sees a finished save
// and not a failure.
bool frmMailboxGroup_Edit::zSave() { return editedId() == 0 || RecordForm::zSave(); }

// The mode is a global that outlives the dialog, so a mode set for this one must not carry over to
// the next.
void frmMailboxGroup_Edit::zUnload() { gnEditMode = 2; }
