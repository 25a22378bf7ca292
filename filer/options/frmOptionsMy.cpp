// frmOptionsMy: the mailbox's own options: the bound mailbox row, the scheduled task switch, the import-mark resets, and the menus of log viewers, utilities and set-up actions.
#include "filer/options/frmOptionsMy.h"

#include "filer/options/AdminActions.h"
#include "filer/options/MakerMessages.h"
#include "filer/options/OneWindow.h"
#include "filer/options/OptionsActions.h"
#include "filer/options/frmOptionsDeveloper.h"
#include "filer/options/frmParams.h"
#include "filer/options/frmParams_ZymAgent.h"

#include "filer/core/AllocationSave.h"
#include "filer/core/Globals.h"
#include "filer/core/MailboxUserGets.h"
#include "filer/core/SettingsLock.h"
#include "filer/lists/MailboxMarks.h"
#include "filer/mailstore/AgentTask.h"
#include "filer/mailstore/CronTable.h"
#include "filer/records/ui/FormBinding.h"
#include "filer/records/ui/frmMailbox_Edit.h"
#include "filer/records/ui/frmUser_Edit.h"

#include "common/DataFiles.h"
#include "common/Messages.h"
#include "common/ProgramRules.h"
#include "common/RecordAccess.h"
#include "common/SettingsSource.h"
#include "common/ValueHelpers.h"
#include "common/VarsIni.h"
#include "common/mail/MailStoreAccess.h"
#include "platform/mail/Session.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kMailboxTable = QStringLiteral("zmtMailbox");
const QString kMailboxKey = QStringLiteral("MailboxID");
// These two columns are also written outside the bound save, through writeMailboxField: the start
// date because the binding does not handle a date picker, the interval because the scheduled task
// needs it stored before the dialog closes.
const QString kStartDateField = QStringLiteral("EmailActionLink_StartDate");
const QString kIntervalField = QStringLiteral("ZymTimerIntervalMinutes");
// The lowest date of the picker stands for a start date that was never set.
const QDate kNoDate(1900, 1, 1);

QLabel *linkLabel(QWidget *parent, const QString &name, const QString &caption)
{
    // The "#" target leads nowhere: it makes the text clickable, and the click arrives as
    // linkActivated, which the constructor connects. Escaping keeps a caption with "&" or "<" from
    // being read as markup.
    auto *label = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()), parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return label;
}

// Turns the picker's lowest date back into an invalid QDate, so 1900-01-01 compares equal to a
// start date that was not set, while 2024-03-05 comes back as it is. Compare and store dates
// through this function, not through picker->date(), or "not set" would be taken for a real day in
// 1900.
QDate pickedDate(const QDateEdit *picker) { return picker->date() == kNoDate ? QDate() : picker->date(); }

// Writes one field of the current mailbox's row, stamped as a change of the user's: on its own, or
// with the write the caller has open. A row that is gone takes nothing, which the fields then know.
zym::Status writeMailboxField(zym::BoundFields &fields, const QString &field, const QVariant &value)
{
    zym::Database *email = EmailDB();
    if (!email)
        return zym::makeError(zym::openFailureText(zym::DatabaseKind::Email, QStringLiteral("The data file is not open")));
    // The result has three outcomes: an error when the write failed, false when no row has this
    // MailboxID, and true when the field was written. The false case is also noted in the fields,
    // because recordGone() and the message in zSave_Unbound_All depend on it.
    const zym::Result<bool> written =
        zym::updateRecord(*email, kMailboxTable, kMailboxKey, gnMailboxID, field, value, zym::programAuditRules());
    if (!written)
        return written.error();
    if (!written.value()) {
        fields.setRowGone();
        return zym::makeError(QStringLiteral("The changes were not saved: the mailbox's record is no longer there "
                                             "(someone else deleted it after this window opened it)."));
    }
    return {};
}

template <typename Dialog>
void showRecordDialog(QWidget *parent)
{
    // The dialog is shown without waiting and deletes itself when closed. The callers put the
    // record's number into its global before calling, so that it is in place as soon as the
    // dialog's constructor runs.
    auto *dialog = new Dialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

} // namespace

// The order matters: controls are made and bound, then connected, then loaded. zSetDefaults
// follows the load because it looks at the loaded interval, zSetLabels because it overwrites two
// boxes, and SetFormRights because it needs the loaded tick. setLoaded is last, as the start
// date's reaction and its entry in unsavedFields wait for it.
frmOptionsMy::frmOptionsMy(QWidget *parent) : OptionsDialog(QStringLiteral("frmOptionsMy"), new QVBoxLayout(), parent)
{
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    QMenu *utilities = menuBar()->addMenu(QStringLiteral("Utilities"));
    addMenuItem(utilities, QStringLiteral("mnuViewLogFile_ZymFiler"), QStringLiteral("View-Log-File (Allocater)"),
                [] { zViewLogFileZymFiler(); });
    addMenuItem(utilities, QStringLiteral("mnuViewLogFile"), QStringLiteral("View-Log-File (Import/Filing)"),
                [] { zViewLogFileZymAgent(); });
    addMenuItem(utilities, QStringLiteral("mnuCheckAndSetAllocations"), QStringLiteral("Check-And-Set-Allocations"),
                [] { zCheckAndSetAllocations(true); });
    addMenuItem(utilities, QStringLiteral("mnuRefreshEmailFolderList"), QStringLiteral("Refresh Favourites Folder List"),
                [] { zRefresh_EmailFolderList(); });
    addMenuItem(utilities, QStringLiteral("mnuTroubleShooting"), QStringLiteral("TroubleShooting Tools"),
                [] { showOneWindow<frmOptionsDeveloper>(); });
    addMenuItem(utilities, QStringLiteral("mnuUtility_CleanUpMailbox"), QStringLiteral("Clean-Up My Mailbox"),
                [this] { mnuUtility_CleanUpMailbox_Click(); });
    addMenuItem(utilities, QStringLiteral("mnuUtility_DeleteOldHoldFiles"), QStringLiteral("Archive Old Holding Files"),
                [] { zHoldingFiles_DeleteOld_Ask(gnMailboxID); });
    QMenu *setUp = menuBar()->addMenu(QStringLiteral("Set-Up"));
    addMenuItem(setUp, QStringLiteral("mnuOptINIFileSettings"), QStringLiteral("Local System Parameters Filer 1"),
                [] { showOneWindow<frmParams>(); });
    addMenuItem(setUp, QStringLiteral("mnuOptINIFileSettingsZymAgent"), QStringLiteral("Local System Parameters Filer 2"),
                [] { showOneWindow<frmParams_ZymAgent>(); });
    addMenuItem(setUp, QStringLiteral("mnuSetUpOutlookAddIn"), QStringLiteral("Set-Up Outlook Add-In"),
                [] { zSetUp_OutlookAddIn(); });
    addMenuItem(setUp, QStringLiteral("mnuSetUpOutlookFolders"), QStringLiteral("Set Up Outlook Folders"),
                [] { zSetUp_OutlookFolders(); });

    addHeading(layout, QStringLiteral("MY OPTIONS"));
    // Its close saves: it has no Save or Cancel of its own.
    m_fields.setSavedByClosing();

    auto *fields = new QGridLayout();
    int row = 0;
    // Places a caption and its control on the next grid row and binds the control. The label is
    // named after the control without its three-letter prefix, so txtMailboxName gets
    // lblMailboxName. The row counter is captured by reference, which is sound while the lambda is
    // used inside the constructor; lines added without it must advance the counter themselves.
    const auto addRow = [this, fields, &row](const QString &caption, QWidget *control, QWidget *beside = nullptr) {
        auto *label = new QLabel(caption, this);
        label->setObjectName(QStringLiteral("lbl") + control->objectName().mid(3));
        label->setBuddy(control);
        fields->addWidget(label, row, 0);
        fields->addWidget(control, row, 1);
        m_fields.bindByName(control, caption);
        if (beside)
            fields->addWidget(beside, row, 2);
        ++row;
        return label;
    };
    const auto lineEdit = [this](const QString &name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        return edit;
    };

    // This box and the Outlook one below are disabled and get their text from zSetLabels after the
    // load.
    m_userId = lineEdit(QStringLiteral("txxtUserID"));
    m_userId->setEnabled(false);
    addRow(QStringLiteral("Zym User"), m_userId);
    m_currentUser = lineEdit(QStringLiteral("txxtOutlookCurrentUser"));
    m_currentUser->setEnabled(false);
    addRow(QStringLiteral("Outlook M/box"), m_currentUser);
    addRow(QStringLiteral("Mailbox Name"), lineEdit(QStringLiteral("txtMailboxName")));
    addRow(QStringLiteral("Email Store"), lineEdit(QStringLiteral("txtEmailStore")));
    QLineEdit *pstFile = lineEdit(QStringLiteral("txtOutlookPSTFile"));
    QLabel *pstLabel = addRow(QStringLiteral("Outlook PST File"), pstFile);
    // Hidden together with its label, but still among the bound controls.
    pstFile->hide();
    pstLabel->hide();
    QLineEdit *listAge = lineEdit(QStringLiteral("txtEmailListAgeDays"));
    addRow(QStringLiteral("Email List Default Age (Days)"), listAge);
    m_fields.setLimit(listAge, zym::FieldLimit::DayCount);

    m_startDate = new QDateEdit(this);
    m_startDate->setObjectName(QStringLiteral("txtEmailActionLink_StartDate"));
    m_startDate->setCalendarPopup(true);
    m_startDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // QDateEdit shows the special text exactly when its date equals the minimum. The minimum must
    // therefore stay kNoDate: another value would show 1900-01-01 as a plain date, and pickedDate
    // would no longer recognise "not set".
    m_startDate->setMinimumDate(kNoDate);
    m_startDate->setSpecialValueText(QStringLiteral("(not set)"));
    // calendarWidget() returns null unless the calendar popup is switched on, so this has to come
    // after setCalendarPopup(true).
    m_startDate->calendarWidget()->installEventFilter(this);
    addRow(QStringLiteral("Zym Filing Start Date"), m_startDate);

    // This heading takes a grid row of its own, and so does the reset button below, hence the
    // increments outside addRow.
    fields->addWidget(new QLabel(QStringLiteral("Last Imported Date/Time"), this), row++, 0);
    m_lastInbox = lineEdit(QStringLiteral("txtLastImported_MsgDateTime_Inbox"));
    m_lastInbox->setEnabled(false);
    addRow(QStringLiteral("Inbox"), m_lastInbox);
    m_lastSentItems = lineEdit(QStringLiteral("txtLastImported_MsgDateTime_SentItems"));
    m_lastSentItems->setEnabled(false);
    addRow(QStringLiteral("Sent Items"), m_lastSentItems);
    auto *reset = new QPushButton(QStringLiteral("Reset Last Imported Flags"), this);
    reset->setObjectName(QStringLiteral("cmdResetLastImportedFlags"));
    fields->addWidget(reset, row++, 1);
    layout->addLayout(fields);

    auto *timerFrame = new QGridLayout();
    timerFrame->addWidget(new QLabel(QStringLiteral("TIMER"), this), 0, 0);
    m_timer = new QCheckBox(QStringLiteral("Use Zym Timer"), this);
    m_timer->setObjectName(QStringLiteral("chkZymTimerOnYN"));
    m_timer->setToolTip(QStringLiteral("Based on a scheduled interval, this will automatically import emails, and file "
                                       "all emails which have a job or contact allocated"));
    timerFrame->addWidget(m_timer, 0, 1);
    // The timer's controls sit in a second grid, so addRow cannot place them and they are bound
    // directly.
    m_fields.bindByName(m_timer, m_timer->text());
    timerFrame->addWidget(new QLabel(QStringLiteral("Zym Timer Interval"), this), 1, 0);
    m_interval = lineEdit(QStringLiteral("txtZymTimerIntervalMinutes"));
    timerFrame->addWidget(m_interval, 1, 1);
    m_fields.bindByName(m_interval, QStringLiteral("Zym Timer Interval"));
    timerFrame->addWidget(new QLabel(QStringLiteral("minutes"), this), 1, 2);
    auto *scheduler = new QPushButton(QStringLiteral("Load Scheduler"), this);
    scheduler->setObjectName(QStringLiteral("cmdLoadScheduler"));
    timerFrame->addWidget(scheduler, 2, 1);
    layout->addLayout(timerFrame);

    auto *links = new QHBoxLayout();
    QLabel *myMailbox = linkLabel(this, QStringLiteral("lblMyMailboxRecord"), QStringLiteral("My-Mailbox"));
    QLabel *myUser = linkLabel(this, QStringLiteral("lblMyUserRecord"), QStringLiteral("My-User-Record"));
    QLabel *download = linkLabel(this, QStringLiteral("lblDownloadUpdate"), QStringLiteral("Download Update"));
    links->addWidget(myMailbox);
    links->addWidget(myUser);
    links->addWidget(download);
    links->addStretch();
    layout->addLayout(links);

    m_help = new QLabel(this);
    m_help->setObjectName(QStringLiteral("lblHelp1"));
    m_help->setWordWrap(true);
    layout->addWidget(m_help);

    QPushButton *close = addButtonRow(layout);

    // toggled also fires when the load or code changes the tick, which is wanted here: the
    // interval box is enabled or disabled to match however the tick came about.
    connect(m_timer, &QCheckBox::toggled, this, &frmOptionsMy::SetFormRights);
    // A click is the user's (mouse or keyboard); a tick set by the load is not.
    connect(m_timer, &QCheckBox::clicked, this, &frmOptionsMy::chkZymTimerOnYN_Click);
    // editingFinished comes with Enter and again when the box loses focus, even if nothing was
    // typed, so both slots connected to it first check whether the value really changed.
    connect(m_interval, &QLineEdit::editingFinished, this, &frmOptionsMy::zTimer_Interval_Updated);
    connect(m_startDate, &QDateEdit::editingFinished, this, &frmOptionsMy::txtEmailActionLink_StartDate_LostFocus);
    connect(reset, &QPushButton::clicked, this, &frmOptionsMy::cmdResetLastImportedFlags_Click);
    connect(scheduler, &QPushButton::clicked, this, &frmOptionsMy::zLoadScheduler);
    connect(close, &QPushButton::clicked, this, &frmOptionsMy::cmdClose_Click);
    connect(myMailbox, &QLabel::linkActivated, this, &frmOptionsMy::lblMyMailboxRecord_Click);
    connect(myUser, &QLabel::linkActivated, this, &frmOptionsMy::lblMyUserRecord_Click);
    connect(download, &QLabel::linkActivated, this, [this] { zDownloadUpdate(this); });

    if (gnMailboxID == 0) {
        ShowErr(QStringLiteral("No Mailbox set up!! Please re-start system"));
        // Without a mailbox row nothing typed here could be saved: the boxes only show.
        for (const zym::BoundControl &bound : m_fields.controls())
            bound.control->setEnabled(false);
        // The picker is disabled by name because the binding handles text, combo and check boxes.
        // The return below skips setLoaded, so leaving the date field resets no import marks and
        // the date is not listed as unsaved; "&Close" is already connected and still works.
        m_startDate->setEnabled(false);
        return;
    }
    zLoad_Unbound_ALL();
    zSetDefaults();
    zSetLabels();
    SetFormRights();
    setLoaded();
}

void frmOptionsMy::zLoad_Unbound_ALL()
{
    frmRecord_Load_DB(EmailDB(), m_fields, kMailboxTable, kMailboxKey, gnMailboxID);
    // The date picker is bound here: the binding knows text, combo and check boxes.
    const QVariant stored = zym::SettingsSource::current().mailboxField(gnMailboxID, kStartDateField);
    // A stored value that cannot be read as a date counts as not set. The time part is dropped, so
    // "2024-03-05 00:00:00" becomes 2024-03-05.
    const std::optional<QDateTime> date = zym::vars::parseDateTime(zym::valueText(stored));
    m_loadedStartDate = date ? date->date() : QDate();
    // Two dates are kept because they answer different questions: m_loadedStartDate is what the
    // row holds and decides whether the close writes the date, while m_markedStartDate is the date
    // the import marks were last reset for. They part when the user leaves the field with a new
    // date and meet again after a successful save.
    m_markedStartDate = m_loadedStartDate;
    m_startDate->setDate(m_loadedStartDate.isValid() ? m_loadedStartDate : kNoDate);
}

bool frmOptionsMy::zSave_Unbound_All()
{
    // An interval typed while the timer runs goes in with the rest, and the task is set again for it.
    const bool intervalChanged = m_timer->isChecked() && intervalDiffers();
    if (intervalChanged) {
        const std::optional<qint32> minutes = intervalMinutes();
        // intervalMinutes has already shown the reason, so the save just fails and the dialog
        // keeps the typed text.
        if (!minutes)
            return false;
        // The box shows what goes into the row.
        m_interval->setText(QString::number(*minutes));
    }
    const QDate date = pickedDate(m_startDate);
    // Left empty when the date is unchanged. Otherwise it is handed to frmRecord_SaveTogether, so
    // that the date belongs to the same write as the bound fields; calling it here would store the
    // date even if the rest failed.
    std::function<bool()> writeDate;
    if (date != m_loadedStartDate) {
        writeDate = [this, date] {
            // A chosen day is stored as text with a midnight time, such as "2024-03-05 00:00:00";
            // a picker set back to "(not set)" stores Null.
            const zym::Status written = writeMailboxField(
                m_fields, kStartDateField,
                date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd 00:00:00"))) : QVariant());
            if (!written)
                ShowErr(written.errorText() +
                        (m_fields.rowGone() ? QStringLiteral(" The window closes without them.")
                                            : QStringLiteral("\nNothing of this window was saved; your values are still "
                                                             "in it.")));
            return written.ok();
        };
    }
    // One write of the mailbox's row under the e-mail file's lock: all of it or none.
    if (!frmRecord_SaveTogether(EmailDB(), this, m_fields, kMailboxTable, kMailboxKey, gnMailboxID, kMailboxTable,
                                writeDate))
        return false;
    // Moved on after the save succeeded. After a failed one the old date stays as the comparison,
    // so the new date is still reported as unsaved and is tried again at the next close.
    m_loadedStartDate = date;
    // The task repeats at the interval in the row, so it is removed and set again after the row
    // holds the new one.
    if (intervalChanged) {
        zTimer_Set(false);
        zTimer_Set(true);
    }
    return true;
}

QStringList frmOptionsMy::unsavedFields() const
{
    // The bound fields report themselves; the start date is added by hand. With 2024-03-05 loaded
    // and the picker cleared, the added line reads: Zym Filing Start Date: "(not set)".
    QStringList fields = frmRecord_Unsaved(this, m_fields);
    if (const QDate date = pickedDate(m_startDate); loaded() && date != m_loadedStartDate)
        fields << QStringLiteral("Zym Filing Start Date: \"%1\"")
                      .arg(date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("(not set)"));
    return fields;
}

// Becomes true, among other ways, when writeMailboxField finds no row to write to.
bool frmOptionsMy::recordGone() const { return m_fields.rowGone(); }

void frmOptionsMy::zSetDefaults()
{
    // The default is shown, not stored: it goes into the row when the timer is switched on with
    // it, and a dialog closed untouched writes nothing.
    if (zym::leadingNumber(m_interval->text()) == 0) {
        m_interval->setText(QStringLiteral("15"));
        m_fields.setLoadedText(m_interval, m_interval->text());
    }
}

void frmOptionsMy::zSetLabels()
{
    m_help->setText(QStringLiteral("Once filed, Zym will move emails in Outlook to two folders (or sub-folders) - Inbox "
                                   "FILED and Sent Items FILED "));
    m_userId->setText(Get_UserID());
    // There may be no session for the mailbox; the box is then left empty.
    const zym::SessionRef session = emGetf_Session2(gnMailboxID);
    m_currentUser->setText(session ? session->currentUser() : QString());
}

void frmOptionsMy::SetFormRights()
{
    m_interval->setEnabled(m_timer->isChecked());
    // Which mail store the mailbox is read from is the office's to set (as in the mailbox's record).
    const bool storeRights = Getf_SettingsRightsYN();
    // The constructor keeps no members for these two boxes, so they are looked up by object name:
    // renaming one there without changing it here would leave it open to users without the
    // settings rights.
    for (const char *name : {"txtMailboxName", "txtEmailStore"}) {
        if (QWidget *box = m_fields.named(QLatin1String(name))) {
            box->setEnabled(storeRights);
            box->setToolTip(storeRights ? QString()
                                        : QStringLiteral("Changing the mail store needs administrator rights or the "
                                                         "settings password."));
        }
    }
    m_currentUser->setVisible(true);
}

// Returns whole minutes, or nothing after showing the user why, so callers just stop. An empty box
// is read as 0 and gets the "must be set" message, while "abc" gets the type mismatch. Fractions
// are rounded with halves going up: 12.5 gives 13.
std::optional<qint32> frmOptionsMy::intervalMinutes()
{
    const QString text = m_interval->text().trimmed();
    const std::optional<double> minutes = zym::strictNumber(text.isEmpty() ? QStringLiteral("0") : text);
    if (!minutes) {
        ShowErr(QStringLiteral("Type mismatch: the interval \"%1\" is not a number of minutes").arg(text));
        return std::nullopt;
    }
    if (*minutes <= 0) {
        ShowErr(QStringLiteral("Interval minutes must be set!"));
        return std::nullopt;
    }
    return static_cast<qint32>(std::lround(*minutes));
}

bool frmOptionsMy::zTimer_Set(bool fOn)
{
    ZymAgent_TaskSetOrDelete(fOn);
    const zym::Result<QString> line = zym::CronTable(zym::CronTable::target()).taskLine(zym::zymAgentCronTask());
    // Success is judged by reading the crontab back, not by the call above. Switching on needs a
    // task line: a non-empty line gives false != true, which is true. Switching off needs none: an
    // empty line gives true != false, also true. A crontab that cannot be read counts as failure.
    return line.ok() && line.value().isEmpty() != fOn;
}

void frmOptionsMy::chkZymTimerOnYN_Click()
{
    // The box has already changed when clicked arrives, so this is the state the user asks for.
    // The scheduled task follows at once, whereas the tick itself is a bound field and goes into
    // the row with the close.
    const bool on = m_timer->isChecked();
    bool switched = false;
    if (const std::optional<qint32> minutes = intervalMinutes()) {
        // The task repeats at the stored interval: what the box shows is stored first.
        if (!on || storeInterval(*minutes))
            switched = zTimer_Set(on);
    }
    // The box shows what the crontab holds.
    if (!switched)
        m_timer->setChecked(!on);
}

bool frmOptionsMy::intervalDiffers() const
{
    // Passing through the box changes nothing: the row and the task hold that interval already.
    const std::optional<double> stored = zym::strictNumber(m_fields.loadedText(m_interval).trimmed());
    // Compares numbers, not text, so spaces around a 15 make no difference. Unreadable typed text
    // gives an empty optional, which differs from a stored number; that lets the callers go on to
    // intervalMinutes, which shows the message. A loaded text that is no number counts as
    // different whatever is typed.
    return !stored || zym::strictNumber(m_interval->text().trimmed()) != stored;
}

void frmOptionsMy::zTimer_Interval_Updated()
{
    if (!m_timer->isChecked() || !intervalDiffers())
        return;
    const std::optional<qint32> minutes = intervalMinutes();
    // The interval is stored before the task is touched. If storing fails, the running task is
    // left as it was, and the typed value remains in the box as an unsaved change.
    if (!minutes || !storeInterval(*minutes))
        return;
    zTimer_Set(false);
    zTimer_Set(true);
}

bool frmOptionsMy::storeInterval(qint32 minutes)
{
    // Writes the one column at once, without waiting for the close, and leaves the other edits in
    // the dialog pending.
    const zym::Status stored = writeMailboxField(m_fields, kIntervalField, minutes);
    if (!stored) {
        ShowErr(stored.errorText());
        return false;
    }
    // Stored now: the close has nothing more to write for it.
    m_fields.setLoadedText(m_interval, m_interval->text());
    return true;
}

void frmOptionsMy::txtEmailActionLink_StartDate_LostFocus()
{
    // A new start date asks the next import to look at the whole mailbox again.
    const QDate date = pickedDate(m_startDate);
    // Compared with the last date the marks were reset for, not with the stored one. Changing
    // 2024-03-05 to 2024-01-01 resets the marks once; leaving the field again with the same date
    // does nothing, and going back to 2024-03-05 resets them again. The date itself is written by
    // the close.
    if (!loaded() || date == m_markedStartDate)
        return;
    Mailbox_ResetLastImported(false);
    m_markedStartDate = date;
}

void frmOptionsMy::cmdResetLastImportedFlags_Click()
{
    if (!ShowConfirm(QStringLiteral("reset Last Imported flags (to ensure that in next Import all emails in Inbox and Sent "
                                    "Items are scanned)")))
        return;
    Mailbox_ResetLastImported(true);
    // Only the marks are read again: what the user typed elsewhere stays to be saved.
    for (QLineEdit *box : {m_lastInbox, m_lastSentItems}) {
        // The column name is the box's object name without "txt", for example
        // LastImported_MsgDateTime_Inbox, so the object names have to match the columns. Null is
        // shown as empty text, and recording the new text as loaded keeps the reset from looking
        // like a change made by the user.
        const QVariant value = zym::SettingsSource::current().mailboxField(gnMailboxID, box->objectName().mid(3));
        box->setText(zym::valueText(Nz(value, QString())));
        m_fields.setLoadedText(box, box->text());
    }
}

void frmOptionsMy::cmdClose_Click()
{
    // The order is free here, unlike in frmOptionsDeveloper::cmdClose_Click, because this dialog's
    // own save writes the mailbox's row and not the INI file. Read first, the switch is taken over
    // even if the close is then refused.
    gfDebugModeYN = filerDebugModeFromIni();
    close();
}

void frmOptionsMy::lblMyMailboxRecord_Click()
{
    gnEditMailboxID = gnMailboxID;
    showRecordDialog<frmMailbox_Edit>(this);
}

void frmOptionsMy::lblMyUserRecord_Click()
{
    // The user record is chosen by its number, not by the text from Get_UserID that the dialog
    // shows.
    gnEditUserIDNo = gnUserIDNo;
    showRecordDialog<frmUser_Edit>(this);
}

void frmOptionsMy::zLoadScheduler()
{
    // Reads the same crontab that zTimer_Set checks, and does so before making a window, so a
    // failed read shows its message and no empty list.
    const zym::Result<QStringList> lines = zym::CronTable(zym::CronTable::target()).read();
    if (!lines) {
        ShowErr(lines.errorText());
        return;
    }
    auto *view = new QDialog(this);
    view->setObjectName(QStringLiteral("frmScheduledTasks"));
    view->setWindowTitle(QStringLiteral("Scheduled Tasks"));
    view->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(view);
    // The text is a snapshot taken at opening: switching the timer while this window is open does
    // not change it, and "Load Scheduler" has to be pressed again.
    auto *text = new QPlainTextEdit(lines.value().join(QLatin1Char('\n')), view);
    text->setObjectName(QStringLiteral("txtScheduledTasks"));
    text->setReadOnly(true);
    // Without wrapping, each crontab line stays on one row of the view, however long its command
    // is.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setMinimumSize(640, 200);
    layout->addWidget(text);
    auto *close = new QPushButton(QStringLiteral("&Close"), view);
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, view, &QDialog::close);
    view->show();
}

void frmOptionsMy::mnuUtility_CleanUpMailbox_Click()
{
    if (ShowConfirm(QStringLiteral("Run Clean Up my mailbox (Checks Filed Status, etc)")))
        emFiledStatus_Fix(gnMailboxID);
}

bool frmOptionsMy::eventFilter(QObject *watched, QEvent *event)
{
    // The calendar is shown on the picker's date, which stands for "not set" at its lowest: the
    // month shown is today's then, with nothing chosen until the user clicks a day.
    if (watched == m_startDate->calendarWidget() && event->type() == QEvent::Show && !pickedDate(m_startDate).isValid()) {
        const QDate today = QDate::currentDate();
        // setCurrentPage turns the page without selecting a day, so the picker still stands at
        // "not set" if the popup is closed without a click. Without this the calendar would open
        // at January 1900.
        m_startDate->calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    // The Show event is passed on, not consumed, so the calendar still opens in the normal way.
    return OptionsDialog::eventFilter(watched, event);
}
