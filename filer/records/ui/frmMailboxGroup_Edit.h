// frmMailboxGroup_Edit: the record dialog for a zmtMailboxGroup row (gnEditMailboxGroupID): how one mailbox files one group's mail in its store.
#pragma once

#include "filer/records/ui/RecordForm.h"

class QLabel;
class QLineEdit;

// Edits the two switches of an existing row; it adds and deletes none, and Cancel never deletes.
// The group's name is shown (not bound) and names the folders in the switches' captions. With no
// row id it loads and saves nothing. Closing sets gnEditMode back to 2. The switches are the
// office's to set: without the settings rights they are only shown (RecordForm::lockWithoutSettingsRights).
class frmMailboxGroup_Edit : public RecordForm {
    Q_OBJECT
public:
    explicit frmMailboxGroup_Edit(QWidget *parent = nullptr);

protected:
    void zLoad() override;
    void zSetLabels() override;
    void SetFormRights() override;
    bool zSave() override;
    void zUnload() override;

private:
    QLineEdit *m_groupName = nullptr;
    QLabel *m_outlookCaption = nullptr;
    QLabel *m_groupLevelCaption = nullptr;
};
