// frmzmtStaffGroup_Edit: the staff-group dialog's one bound box and its buttons.
#include "filer/records/ui/frmzmtStaffGroup_Edit.h"

#include "filer/core/Globals.h"

#include <QPushButton>

namespace {

// Sets up a one-box record dialog on top of RecordForm, which does the loading, saving and
// cancelling. The constant names the table and key field, and the constructor hands it to the base
// together with gnEditStaffGroupID, the record to edit. The constructor then only adds the box and
// wires both buttons to the base's own handlers.
const RecordForm::Definition kStaffGroup{.formName = QStringLiteral("frmzmtStaffGroup_Edit"),
                                         .caption = QStringLiteral("Staff Group Record"),
                                         .table = QStringLiteral("zmtStaffGroup"),
                                         .keyField = QStringLiteral("StaffGroupID"),
                                         .listType = 11};

} // namespace

frmzmtStaffGroup_Edit::frmzmtStaffGroup_Edit(QWidget *parent) : RecordForm(kStaffGroup, gnEditStaffGroupID, parent)
{
    addLineEdit(QStringLiteral("txtStaffGroupName"), QStringLiteral("Staff Group Name"));
    auto *save = addButton(QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    auto *cancel = addButton(QStringLiteral("cmdCancel"), QStringLiteral("Cance&l"));
    connect(save, &QPushButton::clicked, this, &RecordForm::cmdSave_Click);
    connect(cancel, &QPushButton::clicked, this, &RecordForm::cmdCancel_Click);
    resize(400, sizeHint().height());

    // Comes last, once the box and the buttons have been added to the form.
    zFormLoad();
}

void frmzmtStaffGroup_Edit::zCBO_Load_StaffGroup() {}
