// QtRecordDialogs: each record dialog shown over the main window.
#include "filer/screen/QtRecordDialogs.h"

#include "filer/screen/MDIForm1.h"

#include "filer/records/frmMailbox_Edit.h"
#include "filer/records/frmUser_Edit.h"

#include "common/Messages.h"

namespace zym {

namespace {

template <typename Dialog>
void showDialog(bool modal)
{
    if (modal) {
        Dialog dialog(MDIForm1::existing());
        dialog.exec();
        return;
    }
    auto *dialog = new Dialog(MDIForm1::existing());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

} // namespace

void QtRecordDialogs::show(RecordDialog dialog, bool modal)
{
    switch (dialog) {
    case RecordDialog::Mailbox:
        showDialog<frmMailbox_Edit>(modal);
        return;
    case RecordDialog::User:
        showDialog<frmUser_Edit>(modal);
        return;
    default:
        zOptionNotAvailable();
        return;
    }
}

} // namespace zym
