// frmOptionsMy: the dialog for the logged-on mailbox's own options: its zmtMailbox settings, the agent's scheduled task, the log viewers, utilities and set-up actions.
#pragma once

#include "filer/options/OptionsDialog.h"
#include "filer/records/ui/FormBinding.h"

#include <QDate>

#include <optional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;

// The settings are the current mailbox's zmtMailbox row (gnMailboxID, never the user's number),
// each of the dialog's own boxes bound to the field its name gives (txt, cbo, chk + field): loaded
// when the dialog opens and written back, changed ones only, when it closes, however it closes: in
// one write of the row under the e-mail file's lock, all or none, the dialog kept open with them
// when they could not be written unless the user leaves it without them (SettingsDialog). A row
// deleted meanwhile (from another screen) takes nothing: the box says so and the dialog closes.
// The mailbox and user records and the scheduler view opened from here are windows of their own,
// closed by their own rules first when this dialog closes. Without a current mailbox it says so and
// neither loads nor writes.
//
// At once, not at the close: the scheduled task (ticking or unticking "Use Zym Timer"; a switch
// that fails leaves the box as the crontab is), the interval with the task again (leaving the
// interval box while the timer is on), and the import marks cleared (the start date changed, or
// the reset button).
class frmOptionsMy : public OptionsDialog {
    Q_OBJECT
public:
    explicit frmOptionsMy(QWidget *parent = nullptr);

    void zLoad_Unbound_ALL();
    bool zSave_Unbound_All() override;
    void zSetDefaults();
    void zSetLabels();
    void SetFormRights();

    // The timer check box clicked to the state it now shows.
    void chkZymTimerOnYN_Click();
    void zTimer_Interval_Updated();
    void txtEmailActionLink_StartDate_LostFocus();
    void cmdResetLastImportedFlags_Click();
    void cmdClose_Click();
    void lblMyMailboxRecord_Click();
    void lblMyUserRecord_Click();
    // Shows the user's scheduled tasks as the crontab holds them.
    void zLoadScheduler();

    // Switches the agent's task on or off; true when the crontab then holds it exactly when on.
    static bool zTimer_Set(bool fOn);

protected:
    QStringList unsavedFields() const override;
    bool recordGone() const override;
    QString shownName() const override { return QStringLiteral("My Options"); }
    // The start date's calendar opens at today's month while no date is set.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mnuUtility_CleanUpMailbox_Click();
    // The interval box as a number of minutes; nullopt after a reported error (empty, 0, no number).
    std::optional<qint32> intervalMinutes();
    // Writes the interval into the mailbox's row at once; false when it could not (a box said why).
    bool storeInterval(qint32 minutes);
    // Whether the interval box holds another number than the row.
    bool intervalDiffers() const;

    zym::BoundFields m_fields;
    QLineEdit *m_interval = nullptr;
    QCheckBox *m_timer = nullptr;
    QDateEdit *m_startDate = nullptr;
    QLineEdit *m_lastInbox = nullptr;
    QLineEdit *m_lastSentItems = nullptr;
    QLineEdit *m_userId = nullptr;
    QLineEdit *m_currentUser = nullptr;
    QLabel *m_help = nullptr;
    QDate m_loadedStartDate;   // the date as stored when loaded or last written
    QDate m_markedStartDate;   // the date the import marks were last cleared for
};
