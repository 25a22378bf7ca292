// frmUser_Edit: the record dialog for a user's zmtUser row (gnEditUserIDNo): names, login link, level, password, deactivation.
#pragma once

#include "filer/records/ui/RecordForm.h"

class QComboBox;
class QLabel;
class QLineEdit;

// Shows the login name of the person at the workstation beside the user's own login link. The
// password is kept only as its hash, which the log-on checks: the box starts empty and never shows
// what is stored; left empty it keeps the stored hash, and a typed password is saved as its hash.
// An administrator, or whoever gave the settings password in this run (userRights), may change any
// user's record; anybody else sees another user's record without being able to change it, and in
// his own changes his names and password only (userFieldChangeable): his logins, level and
// deactivation are shown read-only, and a save refuses a change to them. Only an administrator
// may delete, and never a user who still owns a mailbox. With no user id it loads and saves nothing.
// Cancel never deletes; closing sets gnEditMode back to 2.
class frmUser_Edit : public RecordForm {
    Q_OBJECT
public:
    explicit frmUser_Edit(QWidget *parent = nullptr);

    void cmdDelete_Click();

    // Whether the logged-on user may change users' levels and other users' records.
    static bool userRights();

protected:
    void zLoad() override;
    void zCBO_Load() override;
    void SetFormRights() override;
    bool zSave() override;
    bool zDelete() override;
    void zUnload() override;

private:
    // Whether the logged-on user may change the field in this record (userFieldChangeable).
    bool mayChange(const QString &field) const;

    QComboBox *m_level = nullptr;
    QLabel *m_loggedOn = nullptr;
};
