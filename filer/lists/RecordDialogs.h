// RecordDialogs: how the filing screen's lists open a record's dialog, and the dialogs each list opens.
#pragma once

#include <QtGlobal>

#include <optional>

namespace zym {

// The record dialogs the lists open.
enum class RecordDialog {
    MailboxGroup, // frmMailboxGroup_Edit on gnEditMailboxGroupID
    Company,      // frmCompany_Edit on gnCurCompanyID
    Contact,      // frmCoCo_Edit on gnCurCompanyContactID
    Mailbox,      // frmMailbox_Edit on gnEditMailboxID
    Group,        // frmGroup_Edit on gnEditGroupID
    Job,          // frmJob_Edit on gnCurJobID
    User,         // frmUser_Edit on gnEditUserIDNo
    StaffGroup,   // frmzmtStaffGroup_Edit on gnEditStaffGroupID
    Email,        // frmEmail_Edit on gnCurEmailID
    EmailExtra,   // frmEmail_Extra on gsEmailSubjectForFilename, asked before an allocation
};

// The lists, the allocation and the record routines reach the record dialogs only through this
// seam: the dialogs are built on them, so they cannot call the dialogs. The caller has set the dialog's id global; show returns when a
// modal dialog has closed, at once for one shown without waiting. Until the program makes its
// own current, each dialog is reported as not available yet.
class RecordDialogs {
public:
    virtual ~RecordDialogs() = default;
    virtual void show(RecordDialog dialog, bool modal) = 0;

    static RecordDialogs &current();
    // Makes dialogs current (nullptr: back to the default) and returns the previous ones; the
    // caller keeps them alive while current.
    static RecordDialogs *setCurrent(RecordDialogs *dialogs);
};

// What a click on a line of a record list opens: the id global it sets, the dialog and whether the
// dialog is modal. None for the favourite folders and for list types without record list.
struct RecordOpening {
    qint32 *idGlobal;
    RecordDialog dialog;
    bool modal;
};
std::optional<RecordOpening> recordOpening(qint32 listType);

} // namespace zym

// Opens the record of a record list's line (key "mta" and the id) in its dialog; nothing for a list
// that opens none.
void Filer_ListView1_OpenRecord(qint32 listType, const QString &itemKey);
