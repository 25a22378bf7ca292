// frmGroup_Edit: the record dialog for a group's zmtGroup row (gnEditGroupID): its ranking, filing switches and document folder.
#pragma once

#include "filer/records/ui/RecordForm.h"

// Opened on an existing group only, so Cancel never deletes, whatever the mode. The group's name is
// shown and never saved; Outlook_CommonFolderYN is loaded and never shown nor saved. However the
// dialog was reached (the group list, a company's group), only an administrator or whoever gave
// the settings password may change the rest; anyone else sees it read-only.
class frmGroup_Edit : public RecordForm {
    Q_OBJECT
public:
    explicit frmGroup_Edit(QWidget *parent = nullptr);

    // The dialog has no list boxes to fill: this changes nothing.
    void zCBO_Load_Group();

protected:
    void zSetLabels() override;
    void SetFormRights() override;
};
