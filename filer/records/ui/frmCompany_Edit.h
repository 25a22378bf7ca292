// frmCompany_Edit: the record dialog for a Company row (gnCurCompanyID): name, folder name, primary group, document path and e-mail address.
#pragma once

#include "filer/records/ui/RecordForm.h"

class QComboBox;
class QLineEdit;

// Cancel in mode 1 takes away the company the caller has just added (Company_FindOrAdd) while it is
// as added (RecordForm); Cancel in any mode sets gfNewRecordDiscardedYN, so a caller adds no node
// for it. A save however made stores the Company Folder that leaving the Company Name gives. A saving close hands the name
// back in gsEditCompanyName. The company named "Internal" keeps its name. The e-mail box offers the
// address of the e-mail current on the filing screen (gnCurEmailID) and is hidden without one, so
// that Company.Email changes only when an e-mail was current. A group chosen here is stored as the
// company's primary group and in its group rows (Company_ChangeGroupRows), for a company the caller
// has just added as for one saved before, in one transaction with the rest of the record. Its
// buttons that show another list (Contacts, Email List) close it first, saving, and move the screen
// only once it has closed (zMoveScreenAfterDialog).
class frmCompany_Edit : public RecordForm {
    Q_OBJECT
public:
    explicit frmCompany_Edit(QWidget *parent = nullptr);

    // The buttons' and boxes' actions, as a click or a focus change runs them.
    void cmdDelete_Click();
    void cmdContactList_Click();
    void cmdEmailList_Click();
    void zEdit_Group();
    void cmdSetCoNameFromEmail_Click();
    void zBrowse();
    void zSet_CompanyDocFolder();
    void zSetCoPath();

protected:
    void zLoad() override;
    void zCBO_Load() override;
    void SetFormRights() override;
    bool zSave() override;
    void zFieldLeft(QWidget *field) override;
    void zOnCancel() override;
    void zHandBack() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_name = nullptr;
    QLineEdit *m_folder = nullptr;
    QComboBox *m_group = nullptr;
    QLineEdit *m_path = nullptr;
    QLineEdit *m_email = nullptr;
    qint32 m_emailId = 0;
};
