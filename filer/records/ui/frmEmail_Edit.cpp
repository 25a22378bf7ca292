// frmEmail_Edit: the e-mail dialog's controls, its load across the two files, its six combo boxes, its rights, the save that refreshes the list, and the delete.
#include "filer/records/ui/frmEmail_Edit.h"

#include "filer/records/FiledStatusChange.h"
#include "filer/records/ui/FormBinding.h"

#include "filer/lists/FilerGets.h"
#include "filer/lists/FilingScreenLink.h"
#include "filer/lists/RecordDialogs.h"

#include "filer/core/AllocationSave.h"
#include "filer/core/DataFiles.h"
#include "filer/core/FiledMessageFile.h"
#include "filer/core/Globals.h"
#include "filer/core/RecordHelpers.h"

#include "common/MessageService.h"
#include "common/Messages.h"
#include "common/StringHelpers.h"
#include "common/ValueHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// Runs the dialog for one e-mail, whose row lies in the e-mail database while its contact and
// company lie in the main one. Loading joins the two, then fills the combo boxes step by step,
// with short company and job lists that grow when their box is first entered. A save first puts
// back the changes the e-mail may not take: the file and the status before the write, the filing
// fields inside it. What was put back is gathered into one message, and the work list is then
// brought up to date whatever the outcome. showOpen keeps a single window, while Delete removes
// the row and its list line and closes.
const RecordForm::Definition kEmail{.formName = QStringLiteral("frmEmail_Edit"),
                                    .caption = QStringLiteral("Email Record"),
                                    .table = QStringLiteral("Email"),
                                    .keyField = QStringLiteral("EmailID"),
                                    .emailData = true};

// The filed states the status box offers, in their order.
const struct {
    const char *text;
    // The ids must run 1, 2, 3 in table order, because zShowStoredStatus turns an id into a list
    // position by taking 1 away.
    qint32 id;
} kFiledStatuses[] = {{"Ready To File", 1}, {"Filed", 2}, {"Not Allocated", 3}};

// The QPointer turns null by itself when the dialog is destroyed, so showOpen never holds on to a
// deleted window.
QPointer<frmEmail_Edit> &openDialog()
{
    static QPointer<frmEmail_Edit> open;
    return open;
}

// A null value reads as 0, which zCBO_Load_Steps takes to mean no contact or no company.
qint32 emailNumber(qint32 emailId, const QString &field)
{
    return Nz(Getf_Find_DB(EmailDB(), QStringLiteral("Email"), field, emailId, QStringLiteral("EmailID")), 0).toInt();
}

} // namespace

// The e-mail is fixed here from gnCurEmailID. The controls, the caption names and the event
// filters must all be in place before zFormLoad, the last step, since the load and the rights use
// them.
frmEmail_Edit::frmEmail_Edit(QWidget *parent) : RecordForm(kEmail, gnCurEmailID, parent)
{
    auto *banner = addHeading(QStringLiteral("lblAdditionalEmailInfoReqd"), QStringLiteral("EMAIL RECORD"));
    banner->setAlignment(Qt::AlignCenter);
    QLineEdit *companyName = addLineEdit(QStringLiteral("txtCompanyName"), QStringLiteral("Company Name"));
    // Email has no such field: the name is shown for the contact's company and never saved.
    companyName->setEnabled(false);
    // Made by hand and not with addComboBox, because it shares the row of the company name; it
    // therefore needs its own object name and its own bindControl call.
    m_company = new QComboBox(this);
    m_company->setObjectName(QStringLiteral("cboCompanyID_TEMP"));
    bindControl(m_company, QStringLiteral("Company Name"));
    putBeside(companyName, m_company);
    m_address = addLineEdit(QStringLiteral("txtContactEmailAddress"), QStringLiteral("Email Address"));
    boundFields().setLimit(addLineEdit(QStringLiteral("txtEmailSentDateTime"), QStringLiteral("Email Date")),
                           zym::FieldLimit::Date);
    m_contact = addComboBox(QStringLiteral("cboCompanyContactID"), QStringLiteral("Company Contact"));
    auto *editContact = new QPushButton(QStringLiteral("Edit"), this);
    editContact->setObjectName(QStringLiteral("cmdEdit_CoCo"));
    editContact->setAutoDefault(false);
    putBeside(m_contact, editContact);
    m_job = addComboBox(QStringLiteral("cboJobID"), QStringLiteral("Job No"));
    m_staffGroup = addComboBox(QStringLiteral("cboStaffGroupID"), QStringLiteral("Discipline"));
    addLineEdit(QStringLiteral("txtEmailSubject"), QStringLiteral("Email Subject"));
    m_topic = addLineEdit(QStringLiteral("txtEmailSubjectForFilename"), QStringLiteral("Email Topic"));
    addTextBox(QStringLiteral("txtBodyText"), QStringLiteral("Message"));
    QPlainTextEdit *docPath = addTextBox(QStringLiteral("txtEmailDocPath"), QStringLiteral("Filed To"));
    docPath->setMaximumHeight(60);
    auto *fileName = new QPlainTextEdit(this);
    fileName->setObjectName(QStringLiteral("txtEmailDocFileName"));
    bindControl(fileName, QStringLiteral("Filed To (file name)"));
    // Tab moves on to the next control; by default a plain text box would put a tab character into
    // the file name.
    fileName->setTabChangesFocus(true);
    fileName->setMaximumHeight(60);
    putBeside(docPath, fileName);
    m_status = addComboBox(QStringLiteral("cboFiledStatusID"), QStringLiteral("Filed Status"));
    boundFields().setLimit(addLineEdit(QStringLiteral("txtCreatedTS"), QStringLiteral("Created ")), zym::FieldLimit::Date);
    auto *entryId = new QLineEdit(this);
    entryId->setObjectName(QStringLiteral("txtOutlookMsgUniqueID"));
    bindControl(entryId, QStringLiteral("Entry ID"));
    putBeside(findChild<QLineEdit *>(QStringLiteral("txtCreatedTS")), entryId);
    addCheckBox(QStringLiteral("chkReadyToFileYN"), QStringLiteral("Ready To File"))
        ->setToolTip(QStringLiteral("Set automatically based on filing rules"));
    addCheckBox(QStringLiteral("chkFileToJobYN"), QStringLiteral("FileTo Job"))
        ->setToolTip(QStringLiteral("At Email Filing, require a Job No to be selected as well a Contact. This only is "
                                    "applied if File To Job is also switched on in Options"));
    addCheckBox(QStringLiteral("chkPersonalYN"), QStringLiteral("Personal"))
        ->setToolTip(QStringLiteral("Personal emails are moved to the Personal folder in Outlook, but not filed "
                                    "anywahere else"));
    addCheckBox(QStringLiteral("chkDiscardYN"), QStringLiteral("Junk"))
        ->setToolTip(QStringLiteral("Junk emails are moved to the Personal folder in Outlook, but not filed anywahere "
                                    "else"));
    // The two captions are recognised by the field they are buddy to and given the names
    // SetFormRights looks up. Without those names its lookups would return null.
    for (QLabel *caption : findChildren<QLabel *>()) {
        if (caption->buddy() == m_staffGroup)
            caption->setObjectName(QStringLiteral("lblStaffGroup"));
        else if (caption->buddy() == m_topic)
            caption->setObjectName(QStringLiteral("lblEmailTopic"));
    }

    auto *save = addButton(QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    auto *cancel = addButton(QStringLiteral("cmdCancel"), QStringLiteral("Cance&l"));
    auto *remove = addButton(QStringLiteral("cmdDelete"), QStringLiteral("De&lete"));
    connect(save, &QPushButton::clicked, this, &RecordForm::cmdSave_Click);
    connect(cancel, &QPushButton::clicked, this, &RecordForm::cmdCancel_Click);
    connect(remove, &QPushButton::clicked, this, &frmEmail_Edit::cmdDelete_Click);
    connect(editContact, &QPushButton::clicked, this, &frmEmail_Edit::zEdit_CoCo);
    // eventFilter needs these two registrations to notice the first entry into each box and load
    // the full list.
    m_company->installEventFilter(this);
    m_job->installEventFilter(this);
    resize(640, 640);

    zFormLoad();
}

frmEmail_Edit::~frmEmail_Edit() = default;

// While a dialog is open, the parent and gnCurEmailID are not looked at. Closing deletes the
// window, which empties the pointer, so a later call builds a new one for the e-mail that is
// current then.
frmEmail_Edit *frmEmail_Edit::showOpen(QWidget *parent)
{
    QPointer<frmEmail_Edit> &open = openDialog();
    if (!open) {
        open = new frmEmail_Edit(parent);
        open->setAttribute(Qt::WA_DeleteOnClose);
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

// Replaces the base load, as the company name comes from another table. The left joins matter: an
// e-mail without a contact, or whose contact has no company, still loads, with the name empty.
void frmEmail_Edit::zLoad()
{
    // The company comes from the e-mail's contact, in the main data file.
    const QString query = QStringLiteral("SELECT Company.CompanyName, Email.* FROM Email "
                                         "LEFT JOIN crm.CompanyContact AS CompanyContact "
                                         "ON Email.CompanyContactID = CompanyContact.CompanyContactID "
                                         "LEFT JOIN crm.Company AS Company ON Company.CompanyID = CompanyContact.CompanyID "
                                         "WHERE Email.EmailID = %1")
                              .arg(editedId());
    frmRecord_Load_DB(database(), boundFields(), query, definition().keyField, editedId());
}

void frmEmail_Edit::zCBO_Load()
{
    ShowMessage(true, QStringLiteral("Loading..."));
    // The result is not needed here: a failed step has already been reported, and the loading
    // message has to go away either way.
    zCBO_Load_Steps();
    ShowMessage(false);
}

// Each step needs the one before: a failure (reported) leaves the rest empty.
bool frmEmail_Edit::zCBO_Load_Steps()
{
    const qint32 id = editedId();
    // Both keys are read from the stored row, and a missing one counts as 0.
    const qint32 contact = emailNumber(id, QStringLiteral("CompanyContactID"));
    const qint32 company = emailNumber(id, QStringLiteral("CompanyID_TEMP"));

    // The contacts of the e-mail's company and those whose address holds the e-mail's address.
    if (!frmCBO_Load(contact, m_contact,
                     QStringLiteral("SELECT * FROM CompanyContact WHERE CompanyID = ? "
                                    "OR instr(lower(Email), lower(?)) > 0 ORDER BY rowid"),
                     QStringLiteral("CompanyContactID"), QStringLiteral("LastName"), false,
                     {company, m_address->text()}))
        return false;

    // The first false keeps the list to the e-mail's own job; zLoadAllJobs passes true in the same
    // place for the full list.
    frmCBO_Load_Jobs(m_job, boundFields().loadedText(m_job).toInt(), false, false);

    qint32 storedCompany = boundFields().loadedText(m_company).toInt();
    // Fills in a missing company from the contact. Say e-mail 40 has contact 12 and company 0: the
    // row is written, read back as company 7, and "7" becomes the loaded text. The box then
    // selects 7 and compares as unchanged.
    if (storedCompany == 0 && contact != 0 && id != 0) {
        emCompanyID_TEMP_Set(id);
        storedCompany = emailNumber(id, QStringLiteral("CompanyID_TEMP"));
        // Written already: the save has nothing to add for it.
        boundFields().setLoadedText(m_company, storedCompany == 0 ? QString() : QString::number(storedCompany));
    }
    // Uses the value just read back, as the key read at the top may still be 0.
    frmCBO_Load_Co(m_company, storedCompany, false, false);

    // Cleared first, so that loading again does not list the statuses twice. Each id is stored as
    // the entry's data, beside its text.
    m_status->clear();
    for (const auto &status : kFiledStatuses)
        m_status->addItem(QString::fromLatin1(status.text), status.id);
    zShowStoredStatus();

    // With the switch off the box is left unfilled; SetFormRights hides it under the same switch.
    if (gfActivateStaffGroupYN)
        return frmCBO_Load(boundFields().loadedText(m_staffGroup).toInt(), m_staffGroup, QStringLiteral("SELECT * FROM zmtStaffGroup"),
                           QStringLiteral("StaffGroupID"), QStringLiteral("StaffGroupName"), false);
    return true;
}

// Reloads the list with every company and selects the loaded one again, not a newer choice. That
// is why it belongs to the first focus, before the user picks, and why the flag stops a second
// run.
void frmEmail_Edit::zLoadAllCompanies()
{
    if (m_allCompanies)
        return;
    frmCBO_Load_Co(m_company, boundFields().loadedText(m_company).toInt(), true, false);
    m_allCompanies = true;
}

// Works as zLoadAllCompanies does, with the loaded job selected again and its own flag.
void frmEmail_Edit::zLoadAllJobs()
{
    if (m_allJobs)
        return;
    frmCBO_Load_Jobs(m_job, boundFields().loadedText(m_job).toInt(), true, false);
    m_allJobs = true;
}

void frmEmail_Edit::SetFormRights()
{
    findChild<QLabel *>(QStringLiteral("lblAdditionalEmailInfoReqd"))->setVisible(gfActivateStaffGroupYN);
    m_staffGroup->setVisible(gfActivateStaffGroupYN);
    findChild<QLabel *>(QStringLiteral("lblStaffGroup"))->setVisible(gfActivateStaffGroupYN);
    findChild<QLabel *>(QStringLiteral("lblEmailTopic"))->setVisible(gfActivateStaffGroupYN);
    m_topic->setVisible(gfUseDescriptorInFileNameYN);
    // This box has no member pointer, so it is found by the object name the constructor gave it; a
    // rename must be made in both places.
    findChild<QLineEdit *>(QStringLiteral("txtOutlookMsgUniqueID"))->setVisible(gfDebugModeYN);
}

// Hands openChosen the contact box, the message for an empty choice and the global that holds the
// contact's key.
void frmEmail_Edit::zEdit_CoCo()
{
    openChosen(m_contact, QStringLiteral("No ContactID selected!"), gnCurCompanyContactID, zym::RecordDialog::Contact, false);
}

// Each refusal returns before anything changes: a declined question, a key of 0 or a failed delete
// all leave the dialog open.
void frmEmail_Edit::cmdDelete_Click()
{
    if (!ShowConfirm(QStringLiteral("Delete Email record from Database (not from Outlook)")))
        return;
    if (editedId() == 0) {
        ShowErr(QStringLiteral("No Email selected!"));
        return;
    }
    if (!emEmail_Delete(editedId())) {
        ShowErr(QStringLiteral("Deletion FAILED!"));
        return;
    }
    // The line goes only after the row has been deleted, so a failed delete leaves the e-mail in
    // the list.
    zym::FilingScreenLink::current().removeListLine(Getx_NodeKey(editedId(), QStringLiteral("Ema")));
    ShowErr(QStringLiteral("*** Email deleted ***"));
    closeDeleted();
}

bool frmEmail_Edit::zSave()
{
    // Copied before the save and so also when the save then fails.
    if (gfUseDescriptorInFileNameYN)
        gsEmailSubjectForFilename = m_topic->text();
    QStringList written;
    bool saved = false;
    {
        // What was put back and why is told with the save's own reports in one box, once the
        // save's result is known: only a save that wrote the rest says so.
        const zym::BoxHold oneBox(zym::BoxHold::Release::OneBox);
        // Collects one sentence for each check that put something back; they are joined with
        // spaces into a single message.
        QStringList keptBack;
        // This check and the status check work from the loaded values and reset their boxes, so
        // they must come before saveTogether picks up the changes.
        if (const QString filedTo = zKeepOwnFiledTo(); !filedTo.isEmpty())
            keptBack << filedTo;
        if (const QString status = zKeepFiledStatus(); !status.isEmpty())
            keptBack << status;
        // The first callback has no further rows to write and just answers true. The last one runs
        // inside the save, where the stored status can no longer change, and receives the field
        // names it must add to the message.
        saved = saveTogether(definition().table, [] { return true; }, &written, [this, &keptBack] {
            if (const QString filing = zKeepFilingFields(); !filing.isEmpty())
                keptBack << filing;
        });
        // With one change put back and nothing written, the message ends at the reason; the
        // closing sentence needs both a successful save and at least one written field.
        if (!keptBack.isEmpty())
            ShowErr(keptBack.join(QLatin1Char(' ')) +
                    (saved && !written.isEmpty() ? QStringLiteral(" The other changes were saved.") : QString()));
    }
    // This window's own change: an allocation of the e-mail pending in the list keeps it, and the
    // list's save does not take it for another user's.
    emList_OwnFieldsWritten(editedId(), written);
    // The work list takes the row as it now stands (none after a delete), and the list shows it.
    zym::FilingScreenLink &screen = zym::FilingScreenLink::current();
    // Done after a failed save too. The row is reloaded before the list is refreshed, so that the
    // list draws from the new row.
    screen.reloadEmailListRow(editedId());
    screen.zListView1_Refresh1(gnSelInOutID, gnSelFiledStatusID);
    return saved;
}

// Folder and file name are judged as one pair, since together they name one file. Answers an empty
// text when the pair may stand.
QString frmEmail_Edit::zKeepOwnFiledTo()
{
    auto *folderBox = findChild<QPlainTextEdit *>(QStringLiteral("txtEmailDocPath"));
    auto *nameBox = findChild<QPlainTextEdit *>(QStringLiteral("txtEmailDocFileName"));
    const QString folder = folderBox->toPlainText();
    const QString name = nameBox->toPlainText();
    const QString loadedFolder = boundFields().loadedText(folderBox);
    const QString loadedName = boundFields().loadedText(nameBox);
    // An unchanged pair needs no check, and neither does one with both boxes empty, which names no
    // file. Clearing just one of them is still checked.
    if ((folder == loadedFolder && name == loadedName) || (folder.isEmpty() && name.isEmpty()))
        return QString();
    // Unfile and Delete move and delete the file named here: only the e-mail's own message file
    // may stand here, never a company's document or another e-mail's message. It is kept as its
    // folder's clean spelling, which every later comparison finds.
    const QString refusal = emFiledFile_Refusal(editedId(), folder, name);
    if (refusal.isEmpty()) {
        // Written back only when the spelling differs, so an already tidy folder is left
        // untouched.
        if (const QString clean = emFiledFile_CleanFolder(folder); clean != folder)
            folderBox->setPlainText(clean);
        return QString();
    }
    // Both boxes go back even if only one was edited; a loaded folder with a new name would be a
    // third, unchecked file.
    folderBox->setPlainText(loadedFolder);
    nameBox->setPlainText(loadedName);
    return QStringLiteral("\"Filed To\" was not changed: \"%1\" %2. \"Filed To\" names the e-mail's own message file, "
                          "which the system keeps in the holding area or, once filed, in a mail folder of a document "
                          "folder; it stays \"%3\".")
        .arg(zym::withSlash(folder) + name, refusal, zym::withSlash(loadedFolder) + loadedName);
}

void frmEmail_Edit::zShowStoredStatus()
{
    // A status the box does not offer (none, or an unknown one) selects no entry.
    const qint32 stored = boundFields().loadedText(m_status).toInt();
    // A stored 2 selects position 1, "Filed". A stored 0 or 7 lies outside 1 to 3 and gives -1, no
    // selection.
    m_status->setCurrentIndex(stored >= 1 && stored <= m_status->count() ? stored - 1 : -1);
}

// Compares the status as loaded with the chosen one. No selection counts as no change, so an
// e-mail whose status is not on offer passes through.
QString frmEmail_Edit::zKeepFiledStatus()
{
    const std::optional<qint32> chosen = frmCBO_SelectedKey(m_status);
    if (!chosen)
        return QString();
    const QString refusal = zym::filedStatusChangeRefusal(boundFields().loadedText(m_status).toInt(), *chosen);
    if (refusal.isEmpty())
        return QString();
    // Must come before the message is built, which reads the current entry to name the status
    // kept. When that leaves no entry selected, the "It stays" part is dropped.
    zShowStoredStatus();
    return QStringLiteral("The filed status was not changed: %1.%2")
        .arg(refusal, m_status->currentIndex() < 0 ? QString()
                                                   : QStringLiteral(" It stays \"%1\".").arg(m_status->currentText()));
}

// Goes by the status in the row now and not by the loaded text, because the e-mail may have been
// filed since the dialog was opened.
QString frmEmail_Edit::zKeepFilingFields()
{
    // Read under the save's lock: the agent cannot file the e-mail between this and the write.
    const zym::Result<QVariant> status = database()->queryValue(
        QStringLiteral("SELECT FiledStatusID FROM Email WHERE EmailID = ?"), {editedId()});
    if (!status)
        return QString(); // the save's own read of the row meets the same failure and reports it
    QStringList kept;
    QString refusal;
    for (const zym::BoundControl &bound : boundFields().controls()) {
        // Fields the save would not write are passed over, so the user hears only of real changes.
        if (!frmCtl_IsToBeSaved(bound, this))
            continue;
        // Asked field by field, with a null status counted as 0; an empty answer lets the change
        // stand.
        const QString why = zym::filingFieldChangeRefusal(Nz(status.value(), 0).toInt(), bound.field);
        if (why.isEmpty())
            continue;
        refusal = why;
        kept << QStringLiteral("\"%1\"").arg(bound.label.isEmpty() ? bound.field : bound.label);
        // Showing the loaded value again makes the field unchanged, which keeps it out of the
        // write that follows.
        frmCtl_ShowLoaded(bound);
    }
    if (kept.isEmpty())
        return QString();
    // Three fields read as "A", "B" and "C" were not changed; a single one takes "was" and no
    // list. The sentence closes with one reason, that of the last field put back.
    return QStringLiteral("%1 %2 not changed: %3.")
        .arg(kept.size() == 1 ? kept.first() : kept.mid(0, kept.size() - 1).join(QStringLiteral(", ")) +
                                                   QStringLiteral(" and ") + kept.last(),
             kept.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"), refusal);
}

// With the flags down, the next load starts from the short lists and the first focus fills them
// again.
void frmEmail_Edit::zUnload()
{
    m_allCompanies = false;
    m_allJobs = false;
}

bool frmEmail_Edit::eventFilter(QObject *watched, QEvent *event)
{
    // Focus that returns when a drop-down list closes carries the popup reason and does not count
    // as entering the box.
    if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        if (watched == m_company)
            zLoadAllCompanies();
        else if (watched == m_job)
            zLoadAllJobs();
    }
    // Passed on whatever happened above, so the box still receives its focus.
    return RecordForm::eventFilter(watched, event);
}
