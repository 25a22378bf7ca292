// frmCompany_Edit: the company dialog's controls, its group, name and path rules, and the buttons that delete, browse and show lists.
#include "filer/records/ui/frmCompany_Edit.h"

#include "filer/records/CompanyMethods.h"
#include "filer/records/RecordDeletes.h"
#include "filer/records/RecordFolders.h"
#include "filer/records/ui/FormBinding.h"

#include "filer/lists/EmailListMethods.h"
#include "filer/lists/FilingScreenLink.h"
#include "filer/lists/RecordDialogs.h"

#include "filer/core/DataFiles.h"
#include "filer/core/Globals.h"
#include "filer/core/RecordHelpers.h"
#include "filer/core/SettingsLock.h"

#include "common/GroupSwitches.h"
#include "common/Messages.h"
#include "common/SqlExecute.h"
#include "common/ValueHelpers.h"
#include "common/WriteScope.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Builds the company dialog on top of RecordForm and adds the rules by which one box fills
// another. The constructor makes and wires the controls, then starts the load, which comes back
// here for the e-mail address, the groups and the rights. Leaving the name or the group runs a
// small rule for the folder or the path, reached both from the focus filter and from the base
// form's hook. A save takes the plain route unless the group changed; then the group rows are
// written with the record. Delete, Contacts and Email List end by closing the dialog, so they act
// on the edited key and not on whatever is current later.
const RecordForm::Definition kCompany{.formName = QStringLiteral("frmCompany_Edit"),
                                  .caption = QStringLiteral("Company Record"),
                                  .table = QStringLiteral("Company"),
                                  .keyField = QStringLiteral("CompanyID"),
                                  .listType = 4,
                                  .deletesNewRow = true};

} // namespace

// The company is fixed here from gnCurCompanyID. zFormLoad comes last because the overrides it
// leads to use the member pointers and look up controls by object name; started earlier, they
// would meet null pointers.
frmCompany_Edit::frmCompany_Edit(QWidget *parent) : RecordForm(kCompany, gnCurCompanyID, parent)
{
    // Copied once, so that the address shown and the visibility of its box stay about the same
    // e-mail even if gnCurEmailID moves on.
    m_emailId = gnCurEmailID;
    m_name = addLineEdit(QStringLiteral("txtCompanyName"), QStringLiteral("Company Name"));
    m_folder = addLineEdit(QStringLiteral("txtCompanyFolderName"), QStringLiteral("Company Folder"));
    inDialogColour(m_folder);
    m_group = addComboBox(QStringLiteral("cboGroupID_Primary"), QStringLiteral("Group"));
    auto *editGroup = new QPushButton(QStringLiteral("Edit"), this);
    editGroup->setObjectName(QStringLiteral("cmdEdit_Co"));
    // Qt makes buttons in a dialog auto-default, so without this Enter in a text box could press
    // Edit.
    editGroup->setAutoDefault(false);
    putBeside(m_group, editGroup);
    m_path = addLineEdit(QStringLiteral("txtDocBasePath"), QStringLiteral("Company Path"));
    auto *browse = new QPushButton(QStringLiteral("Browse"), this);
    browse->setObjectName(QStringLiteral("lblBrowsePath"));
    browse->setFlat(true);
    browse->setAutoDefault(false);
    putBeside(m_path, browse);
    boundFields().setLimit(m_folder, zym::FieldLimit::FolderName);
    boundFields().setLimit(m_path, zym::FieldLimit::Path);
    m_email = addLineEdit(QStringLiteral("txtEmail"), QStringLiteral("Email Address"));
    auto *fromEmail = new QPushButton(QStringLiteral("Set From Email"), this);
    fromEmail->setObjectName(QStringLiteral("cmdSetCoNameFromEmail"));
    fromEmail->setAutoDefault(false);
    putBeside(m_email, fromEmail);

    auto *save = addButton(QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    auto *cancel = addButton(QStringLiteral("cmdCancel"), QStringLiteral("Cance&l"));
    auto *remove = addButton(QStringLiteral("cmdDelete"), QStringLiteral("Delete"));
    auto *contacts = addButton(QStringLiteral("cmdContactList"), QStringLiteral("Contacts"));
    auto *emails = addButton(QStringLiteral("cmdEmailList"), QStringLiteral("Email List"));
    connect(save, &QPushButton::clicked, this, &RecordForm::cmdSave_Click);
    connect(cancel, &QPushButton::clicked, this, &RecordForm::cmdCancel_Click);
    connect(remove, &QPushButton::clicked, this, &frmCompany_Edit::cmdDelete_Click);
    connect(contacts, &QPushButton::clicked, this, &frmCompany_Edit::cmdContactList_Click);
    connect(emails, &QPushButton::clicked, this, &frmCompany_Edit::cmdEmailList_Click);
    connect(editGroup, &QPushButton::clicked, this, &frmCompany_Edit::zEdit_Group);
    connect(fromEmail, &QPushButton::clicked, this, &frmCompany_Edit::cmdSetCoNameFromEmail_Click);
    connect(browse, &QPushButton::clicked, this, &frmCompany_Edit::zBrowse);
    // eventFilter sees only the widgets registered here; without these two lines, moving the focus
    // would fill neither the folder nor the path.
    m_name->installEventFilter(this);
    m_group->installEventFilter(this);
    resize(560, sizeHint().height());

    zFormLoad();
}

// The address comes from the row of yyEmail_List whose EmailID is m_emailId, in the temporary
// database. It goes into the box after the base load, which would otherwise put the stored address
// over it. Without a current e-mail the box is emptied.
void frmCompany_Edit::zLoad()
{
    QString address;
    if (m_emailId != 0) {
        const QVariant value = Getf_Find_DB(TempDB(), QStringLiteral("yyEmail_List"), QStringLiteral("ContactEmailAddress"),
                                            m_emailId, QStringLiteral("EmailID"));
        address = zym::isEmptyValue(value) ? QString() : zym::valueText(Nz(value, QString()));
    }
    RecordForm::zLoad();
    m_email->setText(address);
}

// Selects by the loaded text of the group box, so the load has to come first. An empty text gives
// key 0.
void frmCompany_Edit::zCBO_Load()
{
    frmCBO_Load(boundFields().loadedText(m_group).toInt(), m_group, QStringLiteral("SELECT * FROM zmtGroup WHERE SystemYN = 1"),
                QStringLiteral("GroupID"), QStringLiteral("GroupName"), false);
}

void frmCompany_Edit::SetFormRights()
{
    // The comparison is exact, including case, and reads the box, so the name must already be
    // loaded when this runs.
    if (m_name->text() == QLatin1String("Internal"))
        m_name->setEnabled(false);
    // Where the company's documents are filed is the office's to set: without the settings rights
    // the box only takes the path of the group chosen here (zSetCoPath), never a typed one.
    const bool pathRights = Getf_SettingsRightsYN();
    // Read-only stops typing but not setText, which is how zSetCoPath can still fill the box for a
    // user without the rights.
    m_path->setReadOnly(!pathRights);
    m_path->setToolTip(pathRights ? QString()
                                  : QStringLiteral("Changing the company path needs administrator rights or the settings "
                                                   "password."));
    const bool emailCurrent = m_emailId != 0;
    m_email->setVisible(emailCurrent);
    findChild<QLabel *>(QStringLiteral("lblEmail"))->setVisible(emailCurrent);
    // It takes the name from that box, so it goes with it.
    findChild<QPushButton *>(QStringLiteral("cmdSetCoNameFromEmail"))->setVisible(emailCurrent);
}

// Goes the plain way when no group is selected, the box is not bound or the group is as loaded.
// Otherwise the old and new keys go to Company_ChangeGroupRows: with 3 loaded and 5 chosen it gets
// 3 and 5, and with nothing loaded a null and 5.
bool frmCompany_Edit::zSave()
{
    const std::optional<qint32> group = frmCBO_SelectedKey(m_group);
    const zym::BoundControl *groupField = boundFields().find(m_group);
    if (!group || !groupField || !frmCtl_IsChanged(*groupField))
        return RecordForm::zSave();
    // A group chosen here replaces the one the company had in its group rows as well as in
    // GroupID_Primary (which the binding writes, and refuses when another workstation changed it
    // meanwhile), or neither changes: a new company's group row and a saved company's alike. A
    // group left as it was writes neither, so another workstation's choice of group is never undone.
    const QVariant loadedGroup = groupField->loadedText.isEmpty() ? QVariant() : QVariant(groupField->loadedText.toInt());
    // The callback refers to local variables, so it may run only during this call and must not be
    // kept.
    return saveTogether(QStringLiteral("Company"),
                        [&] { return Company_ChangeGroupRows(editedId(), loadedGroup, *group); });
}

// Applies the same two rules as eventFilter, for a field the base form reports as left. A second
// run for the name changes nothing once the folder has text.
void frmCompany_Edit::zFieldLeft(QWidget *field)
{
    if (field == m_name)
        zSet_CompanyDocFolder();
    else if (field == m_group)
        zSetCoPath();
}

void frmCompany_Edit::zOnCancel() { gfNewRecordDiscardedYN = true; }

// Takes the text as it stands in the box, without reading the row again.
void frmCompany_Edit::zHandBack() { gsEditCompanyName = m_name->text(); }

// The confirmation is tested first, so declining it never reaches the delete. When Company_Delete
// answers false the dialog stays open.
void frmCompany_Edit::cmdDelete_Click()
{
    if (ShowConfirm(QStringLiteral("Delete Company")) && Company_Delete(editedId()))
        closeDeleted();
}

void frmCompany_Edit::cmdContactList_Click()
{
    // Closed first, saving: a dialog whose save was refused stays open and the screen as it is.
    const qint32 company = editedId();
    if (!closeSaving())
        return;
    // The key is captured by value and the dialog itself is not captured, because this step runs
    // after the dialog has closed.
    zym::zMoveScreenAfterDialog([company] {
        // The contacts list shows the contacts of gnCurCompanyID: this dialog's company.
        gnCurCompanyID = company;
        gnListMode = 5;
        gsSortField = QStringLiteral("Email");
        zym::FilingScreenLink &screen = zym::FilingScreenLink::current();
        screen.setAgeDaysFiled(QString::number(gnFilter_AgeDays));
        screen.setSearchText(QString());
        // Built last, once the company, list mode, sort field, age and search text are all set.
        screen.zBuildTreeSOURCE();
    });
}

// The closing step is handed over as a callback that uses this dialog, so it must be called while
// the dialog still exists.
void frmCompany_Edit::cmdEmailList_Click()
{
    gnCurCompanyID = editedId();
    emList_Show_CoJob([this] { return closeSaving(); }, gnCurCompanyID, 0, 0);
}

void frmCompany_Edit::zEdit_Group()
{
    openChosen(m_group, QStringLiteral("No Company ID selected!"), gnEditGroupID, zym::RecordDialog::Group, true);
}

// An empty result leaves the typed name alone. The folder is not touched here; it follows when the
// name box is next left.
void frmCompany_Edit::cmdSetCoNameFromEmail_Click()
{
    const QString name = Getx_CompanyNameFromEmail(m_email->text());
    if (!name.isEmpty())
        m_name->setText(name);
}

// Works from the texts on screen, saved or not, and passes the group as an optional, which is
// empty when none is selected.
void frmCompany_Edit::zBrowse()
{
    const std::optional<qint32> group = frmCBO_SelectedKey(m_group);
    Company_BrowseFolder(m_path->text(), m_folder->text(), m_name->text(), group);
}

// Fills only an empty folder, so a later change of name does not move the company to another
// folder. "Acme" with no folder gives "Acme"; renaming it "Acme Ltd" leaves the folder "Acme".
void frmCompany_Edit::zSet_CompanyDocFolder()
{
    if (m_folder->text().isEmpty())
        m_folder->setText(m_name->text());
}

// Without a group, or for a group with no path, the box stays as it is. An empty box takes the
// group's path at once; one with text is replaced only after the user agrees.
void frmCompany_Edit::zSetCoPath()
{
    const std::optional<qint32> group = frmCBO_SelectedKey(m_group);
    if (!group)
        return;
    const QString path = Getf_Group_PathForCompanyDocs(*group);
    if (path.isEmpty())
        return;
    if (m_path->text().isEmpty())
        m_path->setText(path);
    else if (ShowConfirm(QStringLiteral("Overwrite path with ") + path))
        m_path->setText(path);
}

bool frmCompany_Edit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // Leaving the box for another control, not a drop-down list, a box or another window.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Opening the group's own list also takes the focus from the box. Without this test the
        // path question could appear before a group had been picked.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            if (watched == m_name)
                zSet_CompanyDocFolder();
            else if (watched == m_group)
                zSetCoPath();
        }
    }
    // The event is passed on in every case, so the box still does its own focus handling.
    return RecordForm::eventFilter(watched, event);
}
