// frmzmtStaffGroup_Edit: the record dialog for a staff group's zmtStaffGroup row (gnEditStaffGroupID): its name.
#pragma once

#include "filer/records/ui/RecordForm.h"

// Opened on an existing staff group only, so Cancel never deletes, whatever the mode. The code
// that filed names carry is not shown and never changed.
class frmzmtStaffGroup_Edit : public RecordForm {
    Q_OBJECT
public:
    explicit frmzmtStaffGroup_Edit(QWidget *parent = nullptr);

    // The dialog has no list boxes to fill: this changes nothing.
    void zCBO_Load_StaffGroup();
};
