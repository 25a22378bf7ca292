// frmCoCo_Edit: the contact dialog's controls, its company list, and the contact's e-mails following a saved company change.
#include "filer/records/ui/frmCoCo_Edit.h"

#include "filer/records/RecordDeletes.h"
#include "filer/records/ui/FormBinding.h"

#include "filer/lists/FilingScreenLink.h"
#include "filer/lists/RecordDialogs.h"

#include "filer/core/AllocationSave.h"
#include "filer/core/DataFiles.h"
#include "filer/core/Globals.h"

#include "common/Messages.h"
#include "common/WriteScope.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QPushButton>

namespace {

// Edits one CompanyContact row on top of RecordForm, which runs the loading, saving and closing
// and calls the overrides here. The company box is filled at load and once more when it first gets
// the focus. A save that changes the company also updates the contact's e-mails in the same write,
// and the list on screen is told only after that write has succeeded.
const RecordForm::Definition kContact{.formName = QStringLiteral("frmCoCo_Edit"),
                                  .caption = QStringLiteral("Email Filing"),
                                  .table = QStringLiteral("CompanyContact"),
                                  .keyField = QStringLiteral("CompanyContactID"),
                                  .listType = 5};

} // namespace

frmCoCo_Edit::frmCoCo_Edit(QWidget *parent) : RecordForm(kContact, gnCurCompanyContactID, parent)
{
    addHeading(QStringLiteral("lblNewContact"), QStringLiteral("NEW CONTACT"));
    addHeading(QStringLiteral("lblNewContactDetails"), QStringLiteral("New Contact Details"));
    addLineEdit(QStringLiteral("txtFirstName"), QStringLiteral("First Name"));
    addLineEdit(QStringLiteral("txtLastName"), QStringLiteral("Last Name"));
    m_company = addComboBox(QStringLiteral("cboCompanyID"), QStringLiteral("Company (optional)"));
    auto *editCompany = new QPushButton(QStringLiteral("Edit"), this);
    editCompany->setObjectName(QStringLiteral("cmdEdit_Co"));
    // Keeps Enter in a text field from opening the company dialog.
    editCompany->setAutoDefault(false);
    putBeside(m_company, editCompany);
    addLineEdit(QStringLiteral("txtEmail"), QStringLiteral("Email"));

    auto *save = addButton(QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    auto *cancel = addButton(QStringLiteral("cmdCancel"), QStringLiteral("Cance&l"));
    auto *remove = addButton(QStringLiteral("cmdDelete"), QStringLiteral("De&lete"));
    connect(save, &QPushButton::clicked, this, &RecordForm::cmdSave_Click);
    connect(cancel, &QPushButton::clicked, this, &RecordForm::cmdCancel_Click);
    connect(remove, &QPushButton::clicked, this, &frmCoCo_Edit::cmdDelete_Click);
    connect(editCompany, &QPushButton::clicked, this, &frmCoCo_Edit::zEdit_Co);
    m_company->installEventFilter(this);
    resize(480, sizeHint().height());

    // Must stay last: the load calls zCBO_Load, which needs m_company and its binding.
    zFormLoad();
}

void frmCoCo_Edit::zLoad()
{
    // Id 0 stands for no row, so nothing is read; zSave likewise writes nothing and reports
    // success, which lets the dialog close.
    if (editedId() != 0)
        RecordForm::zLoad();
}

void frmCoCo_Edit::zCBO_Load() { frmCBO_Load_Co(m_company, boundFields().loadedText(m_company).toInt(), false, false); }

void frmCoCo_Edit::zLoadAllCompanies()
{
    if (m_allCompanies)
        return;
    frmCBO_Load_Co(m_company, boundFields().loadedText(m_company).toInt(), true, false);
    m_allCompanies = true;
}

void frmCoCo_Edit::zEdit_Co()
{
    // Modal over this dialog: a dialog that does not wait could not be used while this one waits.
    openChosen(m_company, QStringLiteral("No Company ID selected!"), gnCurCompanyID, zym::RecordDialog::Company, true);
}

void frmCoCo_Edit::cmdDelete_Click()
{
    // The dialog closes only if the question was confirmed and a row was really deleted; otherwise
    // it stays open.
    if (ShowConfirm(QStringLiteral("Delete Contact")) && zDelete())
        closeDeleted();
}

bool frmCoCo_Edit::zSave()
{
    if (editedId() == 0)
        return true;
    zym::Database *db = database();
    // Without a database there is nothing to run the e-mail update on, so the base class's save
    // deals with the case.
    if (!db)
        return RecordForm::zSave();
    const std::optional<qint32> company = frmCBO_SelectedKey(m_company);
    // Compares the chosen key as text with the loaded one: loaded "7" and chosen 12 is a change.
    // When the box yields no key this is false, and the e-mails keep their company. The result is
    // used again after the save.
    const bool companyChanged = company && QString::number(*company) != boundFields().loadedText(m_company);
    // The contact and its e-mails take the new company together, or neither does.
    const bool saved = saveTogether(QStringLiteral("CompanyContact"), [&] {
        if (!companyChanged)
            return true;
        // Runs on the dialog's own database inside saveTogether's write; returning false from here
        // undoes the contact's fields as well.
        const zym::Result<qint64> moved = db->execute(
            QStringLiteral("UPDATE email.Email SET CompanyID_TEMP = ? WHERE CompanyContactID = ?"), {*company, editedId()});
        if (!moved)
            ShowErr(QStringLiteral("The contact was not saved: its e-mails could not take the new company: ") +
                    moved.errorText());
        return moved.ok();
    });
    // Told earlier, the list could show a company that a failed save never stored.
    if (saved && companyChanged)
        emList_LoadedCompanyMoved(editedId(), *company);
    return saved;
}

bool frmCoCo_Edit::zDelete() { return Contact_Delete(editedId()); }

void frmCoCo_Edit::zUnload()
{
    gnEditMode = 2;
    // Lets the next focus fill the list again.
    m_allCompanies = false;
}

bool frmCoCo_Edit::eventFilter(QObject *watched, QEvent *event)
{
    // Focus that returns because a popup closed, such as the box's own drop-down, does not trigger
    // the refill. The event is passed on in either case, so the box still handles its focus
    // normally.
    if (watched == m_company && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        zLoadAllCompanies();
    return RecordForm::eventFilter(watched, event);
}
