// frmOptions: the options dialog's widgets, kept in step with its form.
#include "agent/dialogs/frmOptions.h"

#include "agent/dialogs/frmParams.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace zym::agent {

namespace {

// Builds the options dialog in code and keeps its widgets in step with m_form, which holds the
// values. A click on a box goes to the form and showForm then refreshes every bound widget, as one
// click may change other boxes too; text and date edits go to the form without a refresh. The
// constructor makes the widgets, loads the form, applies the rights and shows the result. When the
// dialog ends, done has the form save, once.
struct CheckBoxText {
    const char *name;
    const char *caption;
    const char *toolTip;
};

// The order here is the order on screen. Each name serves both as the widget's object name and as
// the key given to m_form, so it must match the name in OptionsForm::controls() or showForm will
// not find the box.
const CheckBoxText kCheckBoxes[] = {
    {"chkFileToOutlookYN", "File To Outlook ",
     "Move Emails to Inbox-FILED and Sent Items FILED. When this is off, filing leaves the messages where they are in "
     "the mailbox"},
    {"chkFileToOutlookPrivateFolderYN", "File To Outlook Sub-Folders",
     "File to a sub-folder (E.g. Client) under Inbox FILED and Sent Items FILED"},
    {"chkFileToCRMYN", "File To CRM Database",
     "File to the Velto CRM contact database. You will need Velto-Wend or full Velto-Zym to see this data"},
    {"chkFileToExploreYN", "File To Explore",
     "Email message file and attachment files will be filed to the Explore area - E.g. /data/Jobs/J1001/Mail/Inbox/"},
    {"chkUseDescriptorInFileNameYN", "Filename - use Descriptor", ""},
    {"chkActivateStaffGroupYN", "Activate Discplines", ""},
    {"chkStandAloneYN", "Stand-alone Database", "Tick this if you don't have Velto-Wend, and if you wish to File By Job"},
    {"chkAutoFileYN", "Auto File", ""},
    {"chkSingleOutlookProfile", "Single Outlook Profile", ""},
    {"chkExchangeServerYN", "Own Exchange Server", ""},
    {"chkHostedExchangeYN", "Hosted Exchange 365", ""},
    {"chkOutlookPSTYN", "Outlook PST", ""},
};

} // namespace

frmOptions::frmOptions(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Velto-Zym - Options"));

    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("ADMIN OPTIONS"), this);
    heading->setObjectName(QStringLiteral("lblHeading"));
    layout->addWidget(heading);

    auto *boxes = new QGridLayout;
    int row = 0;
    for (const CheckBoxText &text : kCheckBoxes) {
        const QString name = QLatin1String(text.name);
        // The note takes a grid row of its own, so rows are counted in row and not taken from the
        // table index: the first nine boxes fill rows 0 to 8, the note row 9, and
        // chkExchangeServerYN row 10.
        if (name == QLatin1String("chkExchangeServerYN")) {
            auto *note = new QLabel(QStringLiteral("You do not need to select any of the options below if you have just one "
                                                   "Profile set up for Outlook (normally the case)"),
                                    this);
            note->setWordWrap(true);
            boxes->addWidget(note, row++, 0, 1, 2);
        }
        auto *box = new QCheckBox(QLatin1String(text.caption), this);
        box->setObjectName(name);
        box->setToolTip(QLatin1String(text.toolTip));
        boxes->addWidget(box, row++, 0, 1, 2);
        // The clicked signal comes from the user's clicks and not from setChecked, so the refresh
        // in showForm does not come back here. The name is captured by value, because the local is
        // gone after this pass of the loop.
        connect(box, &QCheckBox::clicked, this, [this, name](bool ticked) {
            m_form.click(name, ticked);
            showForm();
        });
    }
    layout->addLayout(boxes);

    auto *fields = new QGridLayout;
    // Adds one captioned line edit in grid row at. The textEdited signal is sent for the user's
    // typing but not for setText, so filling the box from the form does not write back to it.
    const auto textRow = [this, fields](int at, const QString &name, const QString &caption, bool withView) {
        fields->addWidget(new QLabel(caption, this), at, 0);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        fields->addWidget(edit, at, 1);
        if (withView)
            fields->addWidget(new QLabel(QStringLiteral("View"), this), at, 2);
        connect(edit, &QLineEdit::textEdited, this, [this, name](const QString &text) { m_form.setText(name, text); });
        return edit;
    };
    textRow(0, QStringLiteral("txtExchangeServerName"), QStringLiteral("Exchange Server Name"), false);
    textRow(1, QStringLiteral("txtDocPathCompany"), QStringLiteral("Company Base Path"), true);
    QLineEdit *job = textRow(2, QStringLiteral("txtDocPathJob"), QStringLiteral("Job Base Path"), true);
    job->setToolTip(QStringLiteral("If you have other uses on Velto-Zym, this should point to a data file located on the "
                                   "server - E.g. /srv/office/Jobs/ rather than a folder of this computer"));

    fields->addWidget(new QLabel(QStringLiteral("Zym Filing Start Date"), this), 3, 0);
    auto *date = new QDateEdit(this);
    date->setObjectName(QStringLiteral("txtEmailActionLink_StartDate"));
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The lowest date stands for "never set", so that leaving the picker alone stores nothing.
    date->setMinimumDate(QDate(1900, 1, 1));
    date->setSpecialValueText(QStringLiteral("(not set)"));
    fields->addWidget(date, 3, 1);
    // Unlike textEdited, dateChanged is also sent when code sets the date, which is why showForm
    // blocks signals. The lowest date, 1900-01-01, reaches the form as an invalid QDate.
    connect(date, &QDateEdit::dateChanged, this, [this, date](const QDate &value) {
        m_form.setDate(date->objectName(), value == date->minimumDate() ? QDate() : value);
    });

    fields->addWidget(new QLabel(QStringLiteral("Data Path"), this), 4, 0);
    auto *dataPath = new QLineEdit(this);
    dataPath->setObjectName(QStringLiteral("txtDataPath"));
    // Read-only and not connected to the form, so this box only displays and has no edits to pass
    // on.
    dataPath->setReadOnly(true);
    fields->addWidget(dataPath, 4, 1);
    fields->addWidget(new QLabel(QStringLiteral("..."), this), 4, 2);
    layout->addLayout(fields);

    auto *help = new QLabel(this);
    help->setObjectName(QStringLiteral("lblHelp1"));
    help->setWordWrap(true);
    layout->addWidget(help);

    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](const QString &name, const QString &caption) {
        auto *push = new QPushButton(caption, this);
        push->setObjectName(name);
        buttons->addWidget(push);
        return push;
    };
    QPushButton *params = button(QStringLiteral("cmdParams"), QStringLiteral("System Parameters"));
    button(QStringLiteral("cmdShowOutlookSetttings"), QStringLiteral("Show Outlook Settings"));
    button(QStringLiteral("cmdTestOutlookLink"), QStringLiteral("Test Outlook Link"));
    buttons->addStretch();
    QPushButton *closeButton = button(QStringLiteral("cmdClose"), QStringLiteral("&Close"));
    layout->addLayout(buttons);

    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(params, &QPushButton::clicked, this, [this] {
        // The options dialog is opened from the parameter dialog, which is then still open.
        if (frmParams::isOpen())
            return;
        frmParams dialog(this);
        dialog.exec();
    });

    // The order matters: showForm copies both the values and the enabled states out of m_form, so
    // it must come after the load and after SetFormRights.
    m_form.zLoad_Unbound_ALL();
    help->setText(OptionsForm::helpText());
    m_form.SetFormRights();
    showForm();
}

// Copies one way, from the form to the widgets, finding each widget by its object name; a control
// that has no widget here is skipped.
void frmOptions::showForm()
{
    for (const OptionsForm::Control &control : OptionsForm::controls()) {
        QWidget *widget = findChild<QWidget *>(control.name);
        if (!widget)
            continue;
        // Without this, setDate would send dateChanged and write back into m_form in the middle of
        // the refresh. The block ends with each pass of the loop.
        const QSignalBlocker blocker(widget);
        widget->setEnabled(m_form.isEnabled(control.name));
        // The casts below are unchecked: the kind listed for a name must agree with the widget
        // class the constructor made under it, so change the two together.
        switch (control.kind) {
        case OptionsForm::Kind::Check:
            static_cast<QCheckBox *>(widget)->setChecked(m_form.isChecked(control.name));
            break;
        case OptionsForm::Kind::Date: {
            auto *date = static_cast<QDateEdit *>(widget);
            const QDate value = m_form.date(control.name);
            // The reverse of the dateChanged handler: an invalid date is shown as 1900-01-01,
            // which the picker displays as "(not set)".
            date->setDate(value.isValid() ? value : date->minimumDate());
            break;
        }
        default:
            static_cast<QLineEdit *>(widget)->setText(m_form.text(control.name));
            break;
        }
    }
}

// QDialog brings closing by button, close box or Escape here through reject, which makes this the
// one place to save.
void frmOptions::done(int result)
{
    if (!m_unloaded) {
        // Set before the save, so that a second call of done, even one made during the save, does
        // not store again.
        m_unloaded = true;
        m_form.zSave_Unbound_All();
    }
    QDialog::done(result);
}

} // namespace zym::agent
