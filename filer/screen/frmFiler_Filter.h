// frmFiler_Filter: the dialog that narrows the filing screen's e-mail list by company, contact, job, user and mailbox.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

// Opened without waiting (show()) and deleted when it closes. The boxes are filled when they first
// get the focus (at load only those whose filter is set), each begins with "0-ALL", and a box once
// filled is not read again while the dialog is open, except that a change of company reads the
// contacts and jobs again. "&Apply" and closing the window write the choices into the list filters
// and rebuild the screen's list; "Cance&l" puts the company filter back as the dialog found it.
class frmFiler_Filter : public QDialog {
    Q_OBJECT
public:
    explicit frmFiler_Filter(QWidget *parent = nullptr);

    QComboBox *cboCompanyID() const { return m_company; }
    QComboBox *cboCompanyContactID() const { return m_contact; }
    QComboBox *cboJobID() const { return m_job; }
    QComboBox *cboUserIDNo() const { return m_user; }
    QComboBox *cboMailboxID() const { return m_mailbox; }
    QLineEdit *txtAgeDays_Filed() const { return m_ageDays; }

    void zCBO_Load();
    void zcbo_LoadcboCompany();
    void zcbo_LoadcboCompanyContact(bool fClicked);
    void zcbo_LoadcboJob(bool fClicked);
    void zcboLoadcboUserIDNo();
    void zcboLoadcboMailboxID();
    void zCoID_AfterUpdate();
    void zSetValues();
    void zApply();

    void cmdApply_Click();
    void cmdCancel_Click();

    // Closing by any road (Apply, Cancel, the title bar) unloads the dialog once.
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void Form_Unload();

    QComboBox *m_company = nullptr;
    QComboBox *m_contact = nullptr;
    QComboBox *m_job = nullptr;
    QComboBox *m_user = nullptr;
    QComboBox *m_mailbox = nullptr;
    QLineEdit *m_ageDays = nullptr;
    bool m_companyLoaded = false;
    bool m_contactLoaded = false;
    bool m_jobLoaded = false;
    bool m_userLoaded = false;
    bool m_mailboxLoaded = false;
    bool m_unloaded = false;
    qint32 m_companyAtLoad = 0;
};
