// frmJob_Edit: the job dialog's controls, its client list, the folder name rules, a new client, and the job's folder.
#include "filer/records/ui/frmJob_Edit.h"

#include "filer/records/FolderMethods.h"
#include "filer/records/RecordDeletes.h"
#include "filer/records/RecordFolders.h"
#include "filer/records/ui/FormBinding.h"

#include "filer/lists/EmailListMethods.h"
#include "filer/lists/FilerGets.h"

#include "filer/core/FilerSettings.h"
#include "filer/core/Globals.h"
#include "filer/core/RecordHelpers.h"

#include "common/Messages.h"
#include "common/StringHelpers.h"
#include "common/ValueHelpers.h"

#include "platform/ui/UiServices.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Edits a Job row and keeps its folder name in step with the job number and name. The constructor
// builds and loads the form; after that, typing in the name box or leaving the number box runs
// zJobNo_AfterUpdate, which rewrites the folder box. The full client list is fetched when the
// client box first gets the focus. New clients, browsing, deleting and the e-mail list hang on
// their own buttons, and zHandBack passes the number and name out through globals.
const RecordForm::Definition kJob{.formName = QStringLiteral("frmJob_Edit"),
                              .caption = QStringLiteral("Job Record"),
                              .table = QStringLiteral("Job"),
                              .keyField = QStringLiteral("JobID"),
                              .deletesNewRow = true};

} // namespace

frmJob_Edit::frmJob_Edit(QWidget *parent) : RecordForm(kJob, gnCurJobID, parent)
{
    m_jobNo = addLineEdit(QStringLiteral("txtJobNo"), QStringLiteral("Job No"));
    m_jobName = addLineEdit(QStringLiteral("txtJobName"), QStringLiteral("Job Name"));
    m_status = addComboBox(QStringLiteral("cboJobStatusID"), QStringLiteral("Job Status"));
    m_client = addComboBox(QStringLiteral("cboCompanyID"), QStringLiteral("Client (optional)"));
    m_folder = addLineEdit(QStringLiteral("txtJobDocFolder"), QStringLiteral("Job Folder Name"));
    inDialogColour(m_folder);
    boundFields().setLimit(m_folder, zym::FieldLimit::FolderName);
    auto *browse = new QPushButton(QStringLiteral("Browse"), this);
    browse->setObjectName(QStringLiteral("lblBrowsePath"));
    browse->setFlat(true);
    // Keeps Enter in another field from pressing Browse, as a dialog may do with a button that is
    // auto-default.
    browse->setAutoDefault(false);
    putBeside(m_folder, browse);
    m_basePath = addLineEdit(QStringLiteral("JobDocBasePath"), QStringLiteral("Job Path"));
    // A placeholder that zSetLabels replaces with the real base path.
    m_basePath->setText(QStringLiteral("<Path>"));
    m_basePath->setReadOnly(true);
    inDialogColour(m_basePath);

    auto *save = addButton(QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    auto *cancel = addButton(QStringLiteral("cmdCancel"), QStringLiteral("Cance&l"));
    auto *remove = addButton(QStringLiteral("cmdDelete"), QStringLiteral("De&lete"));
    auto *emails = addButton(QStringLiteral("cmdEmailList"), QStringLiteral("Email List"));
    auto *newClient = addButton(QStringLiteral("mdAddNewClient"), QStringLiteral("Add-New-Client"));
    connect(save, &QPushButton::clicked, this, &RecordForm::cmdSave_Click);
    connect(cancel, &QPushButton::clicked, this, &RecordForm::cmdCancel_Click);
    connect(remove, &QPushButton::clicked, this, &frmJob_Edit::cmdDelete_Click);
    connect(emails, &QPushButton::clicked, this, &frmJob_Edit::cmdEmailList_Click);
    connect(newClient, &QPushButton::clicked, this, &frmJob_Edit::zAddNewClient);
    connect(browse, &QPushButton::clicked, this, &frmJob_Edit::zBrowse);
    // These two boxes are the ones eventFilter tests for; another box that needs focus handling
    // must be registered here as well as tested there.
    m_jobNo->installEventFilter(this);
    m_client->installEventFilter(this);
    resize(560, sizeHint().height());

    // Clears the current company and contact before loading. From then on gnCurCompanyID changes
    // in this class only when zAddNewClient creates a company.
    gnCurCompanyID = 0;
    gnCurCompanyContactID = 0;
    zFormLoad();
    // Connected once the record is in the boxes, so loading leaves the stored folder name alone.
    connect(m_jobName, &QLineEdit::textChanged, this, &frmJob_Edit::zJobNo_AfterUpdate);
}

void frmJob_Edit::zCBO_Load()
{
    // The third argument is false here and true in zLoadAllCompanies, which later replaces this
    // first list. An empty client converts to id 0.
    frmCBO_Load_Co(m_client, boundFields().loadedText(m_client).toInt(), false, false);
    frmCBO_Load(boundFields().loadedText(m_status).toInt(), m_status, QStringLiteral("zmtJobStatus"), QStringLiteral("JobStatusID"),
                QStringLiteral("JobStatusName"), false);
}

void frmJob_Edit::zLoadAllCompanies()
{
    // The flag makes later focus changes cheap: the full list is read once, until zUnload clears
    // the flag.
    if (m_allCompanies)
        return;
    frmCBO_Load_Co(m_client, boundFields().loadedText(m_client).toInt(), true, false);
    m_allCompanies = true;
}

void frmJob_Edit::zSetLabels() { m_basePath->setText(Getf_JobDocBasePath(editedId(), boundFields().loadedText(m_client).toInt())); }

void frmJob_Edit::SetFormRights()
{
    // Both conditions must hold: level 2 in mode 2 enables Delete, level 1 in mode 1 does not, and
    // level 3 does not in any mode.
    const bool deleteAllowed = (gnUserLevelID == 1 || gnUserLevelID == 2) && editMode() != 1;
    findChild<QPushButton *>(QStringLiteral("cmdDelete"))->setEnabled(deleteAllowed);
}

void frmJob_Edit::zJobNo_AfterUpdate()
{
    // Filling the name box below changes it, which runs this again.
    if (m_namingFolder)
        return;
    m_namingFolder = true;
    // The folder lookups get the number without surrounding blanks, while the other branch builds
    // its name from the boxes as they stand.
    const QString jobNo = zym::trimBlanks(m_jobNo->text());
    if (prmGetf_ActivateAutoJobNamingFromFolderYN()) {
        const QString existing = Getf_JobFolder_Existing(jobNo);
        // A name already typed is kept; the existing folder fills the box only while it is empty.
        // The folder box below is set in both cases.
        if (m_jobName->text().isEmpty() && !existing.isEmpty()) {
            m_jobName->setText(existing);
            m_jobName->setFocus();
        }
        m_folder->setText(Getf_JobFolder_ListedName(jobNo));
    } else {
        zJobDocFolder_Set();
    }
    // Has to be reached on each path past the guard, or later changes to the number or name would
    // no longer update the folder; keep early returns out of the part between.
    m_namingFolder = false;
}

// Replaces whatever the folder box holds, so a folder name typed by hand lasts only until the job
// name next changes or the number box is left.
void frmJob_Edit::zJobDocFolder_Set() { m_folder->setText(Getx_NoDashName(m_jobNo->text(), m_jobName->text())); }

void frmJob_Edit::zAddNewClient()
{
    if (!ShowConfirm(QStringLiteral("Add New Client")))
        return;
    // A dismissed prompt and an empty answer both become an empty string, and both end as a cancel
    // with no row added.
    const QString name = zym::UiServices::current().input(QStringLiteral("Enter Company Name")).value_or(QString());
    if (name.isEmpty()) {
        ShowErr(QStringLiteral("Add New Client cancelled!!"));
        return;
    }
    const qint64 companyId = rstRecord_Append(QStringLiteral("Company"), QStringLiteral("CompanyID"), true,
                                              QStringLiteral("CompanyName"), name);
    // Id 0 means that no row was added, so neither the global nor the list is touched.
    if (companyId == 0)
        return;
    gnCurCompanyID = static_cast<qint32>(companyId);
    // The name is read back by the new id, so the list shows what the table holds and not what was
    // typed. A missing value gives an empty caption, yet the item still carries its id.
    const QVariant stored =
        Getf_Find(QStringLiteral("Company"), QStringLiteral("CompanyName"), companyId, QStringLiteral("CompanyID"));
    m_client->addItem(zym::isEmptyValue(stored) ? QString() : zym::valueText(Nz(stored, QString())), gnCurCompanyID);
}

// Folder name and job number are taken from the boxes, unsaved edits included, while the client id
// comes from loadedText and not from the combo's current choice.
void frmJob_Edit::zBrowse() { Job_BrowseFolder(editedId(), boundFields().loadedText(m_client).toInt(), m_folder->text(), m_jobNo->text()); }

void frmJob_Edit::cmdDelete_Click()
{
    // The order matters: Job_Delete runs only after a yes, and the dialog closes as deleted only
    // when Job_Delete reports success.
    if (ShowConfirm(QStringLiteral("Delete Job")) && Job_Delete(editedId()))
        closeDeleted();
}

void frmJob_Edit::cmdEmailList_Click()
{
    // The save-and-close step is passed as a callback, leaving its moment to emList_Show_CoJob.
    // The lambda captures this dialog, so it must not be called after the dialog is gone.
    emList_Show_CoJob([this] { return closeSaving(); }, 0, 0, editedId());
}

void frmJob_Edit::zFieldLeft(QWidget *field)
{
    // A second way to the rule that eventFilter applies on focus loss, for cases where the base
    // reports the field as left. Running it twice does no harm, since it works the folder name out
    // afresh from the boxes.
    if (field == m_jobNo)
        zJobNo_AfterUpdate();
}

void frmJob_Edit::zHandBack()
{
    gsEditJobNo = m_jobNo->text();
    gsEditJobName = m_jobName->text();
}

void frmJob_Edit::zUnload() { m_allCompanies = false; }

bool frmJob_Edit::eventFilter(QObject *watched, QEvent *event)
{
    // The cast is valid for focus events alone. The lambda must therefore be called after the
    // event type has been tested, which the order of the && terms below ensures.
    const auto reason = [event] { return static_cast<QFocusEvent *>(event)->reason(); };
    // Focus moves caused by a popup do not count for either box. Switching to another window does
    // not count as leaving the job number either, so the folder name is not rewritten just because
    // the user looked something up elsewhere.
    if (watched == m_client && event->type() == QEvent::FocusIn && reason() != Qt::PopupFocusReason)
        zLoadAllCompanies();
    else if (watched == m_jobNo && event->type() == QEvent::FocusOut && reason() != Qt::PopupFocusReason &&
             reason() != Qt::ActiveWindowFocusReason)
        zJobNo_AfterUpdate();
    // The event is passed on in every case: the filter reacts to focus changes but does not
    // swallow them.
    return RecordForm::eventFilter(watched, event);
}
