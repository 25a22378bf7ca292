// frmFiler_Filter: the list filter dialog's boxes, their lazy filling, and Apply and Cancel.
#include "filer/screen/frmFiler_Filter.h"

#include "filer/screen/frmFiler.h"

#include "filer/records/ui/FormBinding.h"

#include "filer/core/Globals.h"

#include "common/DataFiles.h"
#include "common/Messages.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

namespace {

// The box is a child of the dialog, which deletes it. Its list starts empty; items come later from
// zCBO_Load or from the first focus.
QComboBox *combo(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setMinimumWidth(260);
    return box;
}

// The statement of the contact or job box: the rows of the company filter (all when it is 0).
QString companyRows(const QString &table, const QString &orderBy)
{
    // The condition's "?" goes in only when a company filter is set, so companyBinds must be taken
    // under the same gnFilter_CompanyID or placeholders and values no longer match. For Job and
    // JobNo with company 7 the text is "SELECT Job.* FROM Job WHERE (1=1) AND CompanyID = ? ORDER
    // BY JobNo"; (1=1) lets the condition be appended or left out without changing the rest.
    return QStringLiteral("SELECT %1.* FROM %1 WHERE (1=1)%2 ORDER BY %3")
        .arg(table, gnFilter_CompanyID != 0 ? QStringLiteral(" AND CompanyID = ?") : QString(), orderBy);
}

// Gives one value exactly when companyRows writes its "?", otherwise an empty list.
QVariantList companyBinds()
{
    return gnFilter_CompanyID != 0 ? QVariantList{gnFilter_CompanyID} : QVariantList{};
}

} // namespace

frmFiler_Filter::frmFiler_Filter(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFiler_Filter"));
    setWindowTitle(QStringLiteral("Email Filing"));
    auto *heading = new QLabel(QStringLiteral("Email List - Filter"), this);
    heading->setObjectName(QStringLiteral("lblHeading"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    m_company = combo(this, "cboCompanyID");
    m_contact = combo(this, "cboCompanyContactID");
    m_job = combo(this, "cboJobID");
    m_user = combo(this, "cboUserIDNo");
    m_mailbox = combo(this, "cboMailboxID");
    m_ageDays = new QLineEdit(this);
    m_ageDays->setObjectName(QStringLiteral("txtAgeDays_Filed"));
    m_ageDays->setMaximumWidth(80);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Company"), m_company);
    form->addRow(QStringLiteral("Company Contact"), m_contact);
    form->addRow(QStringLiteral("Job No"), m_job);
    form->addRow(QStringLiteral("User ID"), m_user);
    form->addRow(QStringLiteral("Mailbox"), m_mailbox);
    form->addRow(QStringLiteral("Age (Days)"), m_ageDays);

    auto *apply = new QPushButton(QStringLiteral("&Apply"), this);
    apply->setObjectName(QStringLiteral("cmdApply"));
    auto *cancel = new QPushButton(QStringLiteral("Cance&l"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The lazy filling hangs on these filters: eventFilter sees a box's focus event before the box
    // does and loads its rows then.
    for (QComboBox *box : {m_company, m_contact, m_job, m_user, m_mailbox})
        box->installEventFilter(this);
    connect(apply, &QPushButton::clicked, this, &frmFiler_Filter::cmdApply_Click);
    connect(cancel, &QPushButton::clicked, this, &frmFiler_Filter::cmdCancel_Click);

    // Must stay last, since it fills boxes and the age field that have to exist by now.
    Form_Load();
}

void frmFiler_Filter::Form_Load()
{
    // Kept because zCoID_AfterUpdate changes gnFilter_CompanyID while the dialog is still open;
    // Form_Unload puts this value back on Cancel.
    m_companyAtLoad = gnFilter_CompanyID;
    gfCancelledYN = false;
    zCBO_Load();
    zSetValues();
}

// Queries only for the filters that are set, so their boxes can show a choice at once; the others
// get just the "0-ALL" entry, and their rows wait until the box is focused.
void frmFiler_Filter::zCBO_Load()
{
    ShowMessage(true, QStringLiteral("Loading..."));
    zcbo_LoadcboCompanyContact(false);
    zcbo_LoadcboJob(false);
    if (gnFilter_CompanyID != 0) {
        frmCBO_Load_Co(m_company, gnFilter_CompanyID, true, true);
        // Keeps the first focus from filling the box a second time.
        m_companyLoaded = true;
    } else {
        frmCBO_AddItem_All(m_company);
    }
    if (gnFilter_UserIDNo != 0)
        frmCBO_Load(gnFilter_UserIDNo, m_user, QStringLiteral("SELECT * FROM zmtUser ORDER BY UserID"),
                    QStringLiteral("UserIDNo"), QStringLiteral("UserID"), true);
    else
        frmCBO_AddItem_All(m_user);
    if (gnFilter_MailboxID != 0)
        frmCBO_Load_DB(EmailDB(), gnFilter_MailboxID, m_mailbox, QStringLiteral("zmtMailbox"),
                       QStringLiteral("MailboxID"), QStringLiteral("MailboxName"), true);
    else
        frmCBO_AddItem_All(m_mailbox);
    ShowMessage(false);
}

void frmFiler_Filter::zcbo_LoadcboCompany()
{
    if (m_companyLoaded)
        return;
    frmCBO_Load_Co(m_company, 0, true, true);
    m_companyLoaded = true;
}

// With fClicked false, as at opening, the rows are read only if a contact filter is set, and
// m_contactLoaded stays clear, so the first focus still runs the query. With fClicked true the
// query runs once, until zCoID_AfterUpdate clears the flag.
void frmFiler_Filter::zcbo_LoadcboCompanyContact(bool fClicked)
{
    const QString rows = companyRows(QStringLiteral("CompanyContact"), QStringLiteral("Email"));
    if (!fClicked) {
        if (gnFilter_CompanyContactID != 0) {
            frmCBO_Load(0, m_contact, rows, QStringLiteral("CompanyContactID"), QStringLiteral("Email"), true,
                        companyBinds());
        } else {
            // Emptied first so that "0-ALL" stands at index 0, the position zApply and
            // zCoID_AfterUpdate take to mean no choice.
            m_contact->clear();
            frmCBO_AddItem_All(m_contact);
        }
    } else if (!m_contactLoaded) {
        frmCBO_Load(gnFilter_CompanyContactID, m_contact, rows, QStringLiteral("CompanyContactID"),
                    QStringLiteral("Email"), true, companyBinds());
        m_contactLoaded = true;
    }
    ShowMessage(false);
}

// Unlike the contact box, a job filter set at opening loads the rows for good: m_jobLoaded is then
// set, and a later focus reads nothing until the company box has been left.
void frmFiler_Filter::zcbo_LoadcboJob(bool fClicked)
{
    if (gnFilter_JobID == 0 && !fClicked) {
        m_job->clear();
        frmCBO_AddItem_All(m_job);
    } else if (!m_jobLoaded) {
        frmCBO_Load(gnFilter_JobID, m_job, companyRows(QStringLiteral("Job"), QStringLiteral("JobNo")),
                    QStringLiteral("JobID"), QStringLiteral("JobNo"), true, companyBinds());
        m_jobLoaded = true;
    }
    ShowMessage(false);
}

void frmFiler_Filter::zcboLoadcboUserIDNo()
{
    if (m_userLoaded)
        return;
    frmCBO_Load(0, m_user, QStringLiteral("SELECT * FROM zmtUser ORDER BY UserID"), QStringLiteral("UserIDNo"),
                QStringLiteral("UserID"), true);
    m_userLoaded = true;
}

void frmFiler_Filter::zcboLoadcboMailboxID()
{
    if (m_mailboxLoaded)
        return;
    frmCBO_Load_DB(EmailDB(), 0, m_mailbox, QStringLiteral("SELECT * FROM zmtMailbox ORDER BY MailboxName"),
                   QStringLiteral("MailboxID"), QStringLiteral("MailboxName"), true);
    m_mailboxLoaded = true;
}

void frmFiler_Filter::zCoID_AfterUpdate()
{
    // Index -1 (nothing chosen) and 0 ("0-ALL") both give 0, no company filter; a row whose data
    // is 42 gives 42. It is stored at once, before Apply, because companyRows and companyBinds
    // read the global.
    gnFilter_CompanyID = m_company->currentIndex() < 1 ? 0 : m_company->currentData().toInt();
    // The contact and job rows depend on the company, so their next focus must query again.
    // Nothing is reloaded here.
    m_contactLoaded = false;
    m_jobLoaded = false;
}

void frmFiler_Filter::zSetValues()
{
    if (frmFiler *screen = frmFiler::existing())
        m_ageDays->setText(screen->txtAgeDays_Filed()->text());
}

// Copies the choices into the global filters, then the age text into the screen, and only then
// rebuilds the list, so that the rebuild finds the new values in place. Without a filing screen
// the filters are still stored.
void frmFiler_Filter::zApply()
{
    // Pairs each box with the global it sets: a box at index 3 whose data is 17 writes 17.
    const std::pair<QComboBox *, qint32 *> boxes[] = {{m_company, &gnFilter_CompanyID},
                                                      {m_contact, &gnFilter_CompanyContactID},
                                                      {m_job, &gnFilter_JobID},
                                                      {m_user, &gnFilter_UserIDNo},
                                                      {m_mailbox, &gnFilter_MailboxID}};
    // "0-ALL", or nothing chosen, leaves a filter as it was.
    for (const auto &[box, filter] : boxes)
        if (box->currentIndex() > 0)
            *filter = box->currentData().toInt();
    frmFiler *screen = frmFiler::existing();
    if (screen)
        screen->txtAgeDays_Filed()->setText(m_ageDays->text());
    m_companyLoaded = m_contactLoaded = m_jobLoaded = m_userLoaded = m_mailboxLoaded = false;
    if (!screen)
        return;
    screen->zBuildTreeSOURCE();
    // Drops only the focused line; this call leaves the selection itself alone.
    screen->ListView1()->selectionModel()->clearCurrentIndex();
}

void frmFiler_Filter::cmdApply_Click()
{
    // Set before accept(), which calls done() and so Form_Unload, where the flag is read.
    gfCancelledYN = false;
    accept();
}

void frmFiler_Filter::cmdCancel_Click()
{
    gfCancelledYN = true;
    reject();
}

// accept() and reject() both end here. Unloading comes before QDialog::done, so the filters are
// applied or restored before the dialog hides and a caller waiting in exec() goes on.
void frmFiler_Filter::done(int result)
{
    Form_Unload();
    QDialog::done(result);
}

void frmFiler_Filter::Form_Unload()
{
    if (m_unloaded)
        return;
    // Set before the work below, so that focus changes during the list rebuild are ignored by
    // eventFilter and a repeated done() does not apply twice.
    m_unloaded = true;
    // Cancel restores the company alone, as the other filters are written only in zApply. Opened
    // with company 5 and the box left on 9, the global holds 9 until this puts 5 back.
    if (!gfCancelledYN)
        zApply();
    else
        gnFilter_CompanyID = m_companyAtLoad;
    m_companyLoaded = m_contactLoaded = m_jobLoaded = false;
}

bool frmFiler_Filter::eventFilter(QObject *watched, QEvent *event)
{
    // Once unloaded, the focus leaving a box as the dialog goes changes no filter.
    if (m_unloaded)
        return QDialog::eventFilter(watched, event);
    // Focus returns to a box each time its list closes; the loaded flags keep that from querying
    // again and replacing the items just chosen from.
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_company)
            zcbo_LoadcboCompany();
        else if (watched == m_contact)
            zcbo_LoadcboCompanyContact(true);
        else if (watched == m_job)
            zcbo_LoadcboJob(true);
        else if (watched == m_user)
            zcboLoadcboUserIDNo();
        else if (watched == m_mailbox)
            zcboLoadcboMailboxID();
    } else if (event->type() == QEvent::FocusOut && watched == m_company &&
               static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        // Opening the box's own list is no leaving of the box.
        zCoID_AfterUpdate();
    }
    // The event is passed on, as the box still needs it for its own focus handling.
    return QDialog::eventFilter(watched, event);
}
