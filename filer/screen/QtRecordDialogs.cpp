// QtRecordDialogs: each record dialog shown over the main window.
#include "filer/screen/QtRecordDialogs.h"

#include "filer/screen/MDIForm1.h"

#include "filer/records/ui/frmCoCo_Edit.h"
#include "filer/records/ui/frmCompany_Edit.h"
#include "filer/records/ui/frmEmail_Edit.h"
#include "filer/records/ui/frmEmail_Extra.h"
#include "filer/records/ui/frmGroup_Edit.h"
#include "filer/records/ui/frmJob_Edit.h"
#include "filer/records/ui/frmMailboxGroup_Edit.h"
#include "filer/records/ui/frmMailbox_Edit.h"
#include "filer/records/ui/frmUser_Edit.h"
#include "filer/records/ui/frmzmtStaffGroup_Edit.h"

namespace zym {

namespace {

// Works for any dialog class that can be constructed with the main window as parent. A modal one
// sits on the stack and is gone when the call returns, so nothing the user entered can be read
// back from it here.
template <typename Dialog>
void showDialog(bool modal)
{
    if (modal) {
        Dialog dialog(MDIForm1::existing());
        dialog.exec();
        return;
    }
    // Every call without waiting makes another dialog, so two calls for the same kind give two
    // open windows. Each one frees itself on closing, as no pointer to it is kept.
    auto *dialog = new Dialog(MDIForm1::existing());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

} // namespace

void QtRecordDialogs::show(RecordDialog dialog, bool modal)
{
    // The enumerator picks the dialog class, since a template argument must be known at compile
    // time. There is no default case, which lets compilers warn when a new RecordDialog value is
    // not handled; such a value would open nothing.
    switch (dialog) {
    case RecordDialog::Company:
        showDialog<frmCompany_Edit>(modal);
        return;
    case RecordDialog::Contact:
        showDialog<frmCoCo_Edit>(modal);
        return;
    case RecordDialog::Job:
        showDialog<frmJob_Edit>(modal);
        return;
    case RecordDialog::Group:
        showDialog<frmGroup_Edit>(modal);
        return;
    case RecordDialog::EmailExtra:
        showDialog<frmEmail_Extra>(modal);
        return;
    case RecordDialog::Mailbox:
        showDialog<frmMailbox_Edit>(modal);
        return;
    case RecordDialog::User:
        showDialog<frmUser_Edit>(modal);
        return;
    case RecordDialog::MailboxGroup:
        showDialog<frmMailboxGroup_Edit>(modal);
        return;
    case RecordDialog::StaffGroup:
        showDialog<frmzmtStaffGroup_Edit>(modal);
        return;
    case RecordDialog::Email:
        // One at a time, never waited for: the list stays usable while it is open.
        frmEmail_Edit::showOpen(MDIForm1::existing());
        return;
    }
}

} // namespace zym
