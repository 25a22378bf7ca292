// frmOptionsOther: the other administration options' controls, the internal company and the close.
#include "filer/options/frmOptionsOther.h"

#include "filer/options/OptionsDialog.h"
#include "filer/options/OptionsRules.h"
#include "filer/records/RecordBinding.h"
#include "filer/records/ui/FormBinding.h"
#include "filer/records/ui/SettingsRightsBar.h"

#include "common/Messages.h"
#include "common/ParamSwitches.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Builds a dialog of settings and binds its edits, boxes and one hidden list in m_fields to fields
// named after the controls. The constructor keeps a fixed order: controls are made and bound,
// their values loaded from m_store, the company list filled from the loaded value, and only then
// is the rights bar made and m_loadedYN set. On closing, saveSettings writes m_fields back through
// the same store, unless loading never finished or the rights bar is locked. Names, bindings and
// saved fields therefore hang together, and a control has to be named before it is bound.
frmOptionsOther::frmOptionsOther(QWidget *parent) : SettingsDialog(parent)
{
    setObjectName(QStringLiteral("frmOptionsOther"));
    setWindowTitle(QStringLiteral("Velto-Zym - Options"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("ADMIN OPTIONS - OTHER"), this);
    heading->setObjectName(QStringLiteral("lblHeading"));
    layout->addWidget(heading);

    // The name serves twice, as the control's object name and as the source of its field name:
    // "txtDocPathHoldingArea" is bound to DocPathHoldingArea. Changing a name here therefore also
    // changes which setting the edit reads and writes.
    struct Row {
        const char *name;
        const char *label;
    };
    // Adds one framed grid to the dialog, with a caption and a bound edit for each row. The braces
    // in the calls below are turned into Row entries, and rows are numbered from 0 within each
    // frame.
    const auto group = [this, layout](const QString &title, std::initializer_list<Row> rows) {
        auto *frame = new QGroupBox(title, this);
        auto *grid = new QGridLayout(frame);
        int r = 0;
        for (const Row &row : rows) {
            grid->addWidget(new QLabel(QString::fromLatin1(row.label), frame), r, 0);
            auto *edit = new QLineEdit(frame);
            edit->setObjectName(QString::fromLatin1(row.name));
            // The object name must already be set, since boundField works from it. The caption is
            // kept with the binding as well as in the visible label.
            m_fields.bind(edit, zym::boundField(edit->objectName())).label = QString::fromLatin1(row.label);
            grid->addWidget(edit, r, 1);
            ++r;
        }
        layout->addWidget(frame);
        return frame;
    };
    group(QStringLiteral("Explore Folder and Path Settings "),
          {{"txtExploreFolderName_Mail", "Mail Folder Name"},
           {"txtExploreFolderName_Mail_Inbox", "Mail Inbox"},
           {"txtExploreFolderName_Mail_Inbox_Attach", "Mail Inbox Attachments"},
           {"txtExploreFolderName_Mail_SentItems", "Mail Sent Items"},
           {"txtExploreFolderName_Mail_SentItems_Attach", "Mail Sent Items Attachments"},
           {"txtDocPathHoldingArea", "Doc Path Holding Area"}});
    group(QStringLiteral("Outlook Folder and Path Settings "), {{"txtOutlookFolder_Inbox_Junk", "Junk Folder"}});
    // The mail folders are made under each company's and job's folder, one name each.
    for (const char *name : {"txtExploreFolderName_Mail", "txtExploreFolderName_Mail_Inbox", "txtExploreFolderName_Mail_Inbox_Attach",
                             "txtExploreFolderName_Mail_SentItems", "txtExploreFolderName_Mail_SentItems_Attach"})
        m_fields.setLimit(m_fields.named(QLatin1String(name)), zym::FieldLimit::FolderName);
    // The holding area is a whole path rather than one name, so it takes the Path limit and must
    // stay out of the list of folder names above.
    m_fields.setLimit(m_fields.named(QStringLiteral("txtDocPathHoldingArea")), zym::FieldLimit::Path);

    auto *switches = new QGroupBox(this);
    auto *switchList = new QVBoxLayout(switches);
    // How a null counts for a switch is asked of paramSwitchNullOn field by field, not fixed here,
    // so a switch bound without this helper would miss that rule.
    const auto bindSwitch = [this](QCheckBox *box) {
        const QString param = zym::boundField(box->objectName());
        m_fields.bind(box, param).nullTicks = zym::paramSwitchNullOn(param);
    };
    // Sets the object name before calling bindSwitch, which reads the field name from it. Holding
    // bindSwitch by reference is sound because both helpers are used only while the constructor
    // runs.
    const auto check = [switches, switchList, &bindSwitch](const char *name, const QString &caption, const QString &tip) {
        auto *box = new QCheckBox(caption, switches);
        box->setObjectName(QString::fromLatin1(name));
        box->setToolTip(tip);
        switchList->addWidget(box);
        bindSwitch(box);
    };
    check("chkAutoJobNoYN", QStringLiteral("Automatic Job Numbering"),
          QStringLiteral("Job No is automatically allocated using next sequential number"));
    check("chkActivateStaffGroupYN", QStringLiteral("Activate Discipline sub-folders"),
          QStringLiteral("An email must be assigned to both a Job Number and a Dsicpllpine (E.g. Ground Investigations). "
                         "The email is filed to the Discipline sub-folder under the Job folder"));
    check("chkUseDescriptorInFileNameYN", QStringLiteral("Filename - use Descriptor/Topic"),
          QStringLiteral("Email filename by default uses tehe subject within the saved filename, but you can require "
                         "that a more meaningful descriptor/topic is entered"));
    layout->addWidget(switches);

    auto *internal = new QGroupBox(QStringLiteral("INTERNAL EMAIL FILING  (staff to staff emails) "), this);
    auto *internalGrid = new QGridLayout(internal);
    auto *activate = new QCheckBox(QStringLiteral("Activate Internal sub-folder"), internal);
    activate->setObjectName(QStringLiteral("chkExplore_File_InternalYN"));
    bindSwitch(activate);
    internalGrid->addWidget(activate, 0, 0, 1, 2);
    internalGrid->addWidget(new QLabel(QStringLiteral("Folder Name "), internal), 1, 0);
    auto *folder = new QLineEdit(internal);
    folder->setObjectName(QStringLiteral("txtExploreFolderName_Mail_Internal"));
    zym::BoundControl &internalFolder = m_fields.bind(folder, zym::boundField(folder->objectName()));
    internalFolder.label = QStringLiteral("Internal Folder Name");
    // This is a single folder name like the mail folders above, but it is bound apart from them,
    // so its limit has to be set here.
    internalFolder.limit = zym::FieldLimit::FolderName;
    internalGrid->addWidget(folder, 1, 1);
    auto *companyLabel = new QLabel(QStringLiteral("Internal (own) Company "), internal);
    auto *company = new QComboBox(internal);
    company->setObjectName(QStringLiteral("cboCompanyID_Internal"));
    m_fields.bind(company, zym::boundField(company->objectName()));
    company->setToolTip(
        QStringLiteral("Internal Emails are autoamtically allocated to the Contacts (Staff) in this company"));
    // Hidden but still bound above, so the list takes part in loading and saving like the visible
    // controls, and zCBO_Load can find it by name.
    companyLabel->setVisible(false);
    company->setVisible(false);
    internalGrid->addWidget(companyLabel, 2, 0);
    internalGrid->addWidget(company, 2, 1);
    auto *help = new QPlainTextEdit(internal);
    help->setObjectName(QStringLiteral("txxtHelp_Internal"));
    help->setReadOnly(true);
    internalGrid->addWidget(help, 3, 0, 1, 2);
    layout->addWidget(internal);

    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    layout->addWidget(close, 0, Qt::AlignRight);
    // The button only accepts the dialog; the writing belongs to the close itself, through
    // saveSettings, so that other ways of closing do not depend on this button.
    connect(close, &QPushButton::clicked, this, [this] { accept(); });

    // The load comes first because zCBO_Load decides which company to list from the loaded text of
    // the company field.
    zLoad_Unbound_ALL();
    zCBO_Load();
    zSetLabels();
    // Collected after the last bind call, so that the rights bar is given each bound control. A
    // control bound further down would be left out of it.
    QList<QWidget *> office;
    for (const zym::BoundControl &bound : m_fields.controls())
        office << bound.control;
    m_rights = new SettingsRightsBar(this, office);
    // The heading is the layout's first entry, index 0, so the bar goes in at index 1, directly
    // below it.
    layout->insertWidget(layout->indexOf(heading) + 1, m_rights);
    // Set once the values, the list and the rights bar are in place; until then saveSettings
    // returns without writing.
    m_loadedYN = true;
    scrollWithinScreen(this);
}

void frmOptionsOther::zLoad_Unbound_ALL() { zym::frmStore_Load(m_fields, m_store); }

void frmOptionsOther::zCBO_Load()
{
    auto *company = qobject_cast<QComboBox *>(m_fields.named(QStringLiteral("cboCompanyID_Internal")));
    // A stored value that is empty counts as company 1 (as prmGetf_CompanyID_Internal reads it), and
    // a save writes it only once it changes.
    const QString stored = m_fields.loadedText(company).trimmed();
    // Blanks around the number were trimmed above: " 12 " gives 12 and a text of blanks gives 1,
    // while a text that is no number gives 0 from toInt.
    const qint32 id = stored.isEmpty() ? 1 : stored.toInt();
    frmCBO_Load_Co(company, id, false, false);
    // Taking "1" as the loaded text keeps the list, which now stands on company 1, from looking
    // like a change made by the user.
    if (stored.isEmpty())
        m_fields.setLoadedText(company, QString::number(id));
}

void frmOptionsOther::zSetLabels()
{
    const QString crlf = QStringLiteral("\r\n");
    // The box is looked up by name and used at once, so the constructor has to create it before
    // calling this method.
    findChild<QPlainTextEdit *>(QStringLiteral("txxtHelp_Internal"))
        ->setPlainText(
            QStringLiteral("For OUTLOOK filing, an email is recognised as 'Internal' if the email address is in the ") +
            QStringLiteral("Zym Mailbox table in the Mailbox Email field. It is moved to the INTERNAL Folder under Inbox "
                           "FILED") +
            crlf + crlf +
            QStringLiteral("For EXPLORE filing, if you wish to file staff-to-staff emails to a particular folder, ") +
            QStringLiteral(" you treat the email like any other. You would create a company record for your own company, "
                           "and a company contact record for each staff.") +
            crlf + crlf +
            QStringLiteral("You might want to allocate your company record to the Group INTERNAL, so that they can be "
                           "filed to a different area") +
            crlf + crlf +
            QStringLiteral("Additionally, for cases where you wish to file an Internal email to a job or other company, ") +
            QStringLiteral("the email can be moved to a sub-folder in Explore underneath the job or company folder") +
            QStringLiteral(" (E.g. /srv/office/docs/clients/") + QStringLiteral("Harbour Holdings") +
            QStringLiteral("/mail/inbox/internal/). ") +
            QStringLiteral("For this feature you need to 'Activate Internal Folder' here and set the folder name (which "
                           "defaults to 'Internal')"));
}

QStringList frmOptionsOther::unsavedFields() const { return zym::frmStore_Unsaved(m_fields, m_store); }

// Returns true when there is nothing it may write, so a dialog that never finished loading or is
// locked does not count as a failed save. Otherwise the answer is that of frmStore_Save.
bool frmOptionsOther::saveSettings()
{
    // Saved before the dialog closes: deleted on closing, it may be gone as soon as the status line
    // lets waiting events run.
    if (!m_loadedYN || (m_rights && m_rights->locked()))
        return true;
    ShowMessage(true, QStringLiteral("Unloading..."));
    // The result is held until the status message has been taken down, so the message goes away
    // after a failed save too.
    const bool saved = zym::frmStore_Save(m_fields, m_store);
    ShowMessage(false);
    return saved;
}
