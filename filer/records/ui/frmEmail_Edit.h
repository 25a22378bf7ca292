// frmEmail_Edit: the record dialog for an Email row (gnCurEmailID): the message as imported, its allocation and its filing.
#pragma once

#include "filer/records/ui/RecordForm.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// Shown without waiting, one at a time: asking again brings the open one to the front. It keeps the
// e-mail it was opened for, whatever gnCurEmailID holds later, and loads it with the company of its
// contact. An e-mail that has a contact but no company takes the contact's company at once when
// opened (kept even when the dialog is cancelled). The company and job boxes hold the e-mail's own
// until they first take the focus, then every company or job (once per opening). Staff group,
// topic and the store's entry id are shown, and so saved, only while their switch is on. A saving
// close reloads the e-mail's row of the work list and refreshes the e-mail list; Delete removes the
// e-mail with its attachment and addressee rows (never its message or files) and its line. The
// filed status is never saved to or from Filed: Unfile and the agent's filing change it there; and
// while the e-mail is filed, what it was filed by (its company, contact, job, ...) is not changed
// either. A change refused so is put back and named in one box with the save's own outcome.
class frmEmail_Edit : public RecordForm {
    Q_OBJECT
public:
    explicit frmEmail_Edit(QWidget *parent = nullptr);
    ~frmEmail_Edit() override;

    // Shows the open dialog in front, or opens one on gnCurEmailID that deletes itself when closed.
    static frmEmail_Edit *showOpen(QWidget *parent);

    void zLoadAllCompanies();
    void zLoadAllJobs();
    void zEdit_CoCo();
    void cmdDelete_Click();

protected:
    void zLoad() override;
    void zCBO_Load() override;
    void SetFormRights() override;
    bool zSave() override;
    void zUnload() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool zCBO_Load_Steps();
    // Each puts a change the e-mail may not take back to what was loaded before the save and
    // answers what the user is told of it; empty when the change stands.
    // A changed "Filed To" that names anything but the e-mail's own message file (emFiledFile_Refusal).
    QString zKeepOwnFiledTo();
    // A chosen filed status that only the filing steps may set (filedStatusChangeRefusal).
    QString zKeepFiledStatus();
    // A change of what a filed e-mail was filed by (filingFieldChangeRefusal), by its status as
    // stored now: called under the save's lock.
    QString zKeepFilingFields();
    void zShowStoredStatus();

    QComboBox *m_company = nullptr;
    QComboBox *m_contact = nullptr;
    QComboBox *m_job = nullptr;
    QComboBox *m_staffGroup = nullptr;
    QComboBox *m_status = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_topic = nullptr;
    bool m_allCompanies = false;
    bool m_allJobs = false;
};
