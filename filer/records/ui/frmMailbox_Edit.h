// frmMailbox_Edit: the record dialog for a mailbox's zmtMailbox row (gnEditMailboxID): its store, log-on, address, owner and state.
#pragma once

#include "filer/records/ui/RecordForm.h"

class QComboBox;
class QLineEdit;

// Loads and saves only while a mailbox is logged on (gnMailboxID). The mailbox's id is shown and
// never changed. Only an administrator, or whoever gave the settings password in this run, may
// change any of it (the owner included), fill it from the profile or open the owner's record;
// anyone else sees it read-only. A mailbox is never deleted here. The mailbox
// password is kept sealed by the secrets layer: the box starts empty and never shows what is
// stored; left empty it keeps the stored password, and a typed one is saved sealed, never in clear. Cancel never deletes; closing sets gnEditMode back to 2.
class frmMailbox_Edit : public RecordForm {
    Q_OBJECT
public:
    explicit frmMailbox_Edit(QWidget *parent = nullptr);

    void cmdAutoSet_Click();
    void cmdShowSettings_Click();
    void zEdit_Co();
    void cmdDelete_Click();

protected:
    void zLoad() override;
    void zCBO_Load() override;
    void SetFormRights() override;
    bool zSave() override;
    void zUnload() override;

private:
    QComboBox *m_owner = nullptr;
};
