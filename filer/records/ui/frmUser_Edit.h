// frmUser_Edit: the record dialog for a user's zmtUser row (gnEditUserIDNo): names, login link, level, password, deactivation.
#pragma once

#include "filer/records/ui/RecordForm.h"

class QComboBox;
class QLabel;
class QLineEdit;

// Shows the login name of the person at the workstation beside the user's own login link. The
// password is kept only as its hash, which the log-on checks: the box shows what is stored masked,
// and a changed entry is saved as the hash of the text typed. Only an administrator may delete, and
// never a user who still owns a mailbox. With no user id it loads and saves nothing. Cancel never
// deletes; closing sets gnEditMode back to 2.
class frmUser_Edit : public RecordForm {
    Q_OBJECT
public:
    explicit frmUser_Edit(QWidget *parent = nullptr);

    void cmdDelete_Click();

protected:
    void zLoad() override;
    void zCBO_Load() override;
    void SetFormRights() override;
    bool zSave() override;
    bool zDelete() override;
    void zUnload() override;

private:
    QComboBox *m_level = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_loggedOn = nullptr;
};
