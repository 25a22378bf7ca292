// QtFilerEntryPoints: each entry point handed to the window, dialog or routine of its own part of the filer.
#include "filer/screen/QtFilerEntryPoints.h"

#include "filer/screen/MDIForm1.h"
#include "filer/screen/frmFiler.h"

#include "filer/mailstore/AgentControl.h"
#include "filer/mailstore/MailStoreChecks.h"
#include "filer/options/OptionsActions.h"
#include "filer/options/frmOptions.h"
#include "filer/options/frmOptionsMy.h"
#include "filer/options/frmParams.h"
#include "filer/records/GroupMethods.h"
#include "filer/records/frmMailbox_Edit.h"
#include "filer/records/frmUser_Edit.h"

#include "filer/core/FilerStartUp.h"

#include <QApplication>
#include <QMdiSubWindow>

namespace zym {

namespace {

// Dialogs open over the main window once it is there.
QWidget *dialogParent() { return MDIForm1::existing(); }

// The dialog lives on the stack: exec() blocks until it is closed, its result is dropped, and it
// is destroyed on return. Before the main window exists the parent is null and the dialog opens as
// a window of its own.
template <typename Dialog>
void showModal()
{
    Dialog dialog(dialogParent());
    dialog.exec();
}

} // namespace

// The leading :: picks the global function of the same name. Without it the call would find this
// member again and recurse without end; the same holds for the other forwarding methods here.
Status QtFilerEntryPoints::emTest_SessionObject() { return ::emTest_SessionObject(); }

bool QtFilerEntryPoints::emTest_MailboxLink(qint32 mailboxId) { return ::emTest_MailboxLink(mailboxId); }

bool QtFilerEntryPoints::emTest_RDOSession(qint32 mailboxId) { return ::emTest_RDOSession(mailboxId); }

bool QtFilerEntryPoints::emGetf_OutlookSettings(OutlookSettings &settings) { return ::emGetf_OutlookSettings(settings); }

bool QtFilerEntryPoints::emMessages_ImportFolders_Create(qint32 mailboxId)
{
    return ::emMessages_ImportFolders_Create(mailboxId);
}

// The global function's result, which QtFilerAgentControl passes on as a bool, is dropped here, so
// a caller of this entry point does not learn how the import went.
void QtFilerEntryPoints::ZymAgent_Import(qint32 mailboxId, bool fAuto) { ::ZymAgent_Import(mailboxId, fAuto); }

void QtFilerEntryPoints::ZymAgent_TaskSetOrDelete(bool on) { ::ZymAgent_TaskSetOrDelete(on); }

// instance() makes the main window when there is none, so dialogs opened after this call get it as
// their parent.
void QtFilerEntryPoints::showMDIForm1() { MDIForm1::instance()->show(); }

void QtFilerEntryPoints::Filer_ShowAdminMenu() { ::Filer_ShowAdminMenu(); }

void QtFilerEntryPoints::showFrmFiler()
{
    frmFiler *screen = frmFiler::instance();
    // Inside the work area the screen is the content of a QMdiSubWindow, and it is that frame
    // which has to be shown and maximized. A screen with any other parent, or none, is shown
    // directly.
    if (auto *window = qobject_cast<QMdiSubWindow *>(screen->parentWidget()))
        window->showMaximized();
    else
        screen->show();
}

void QtFilerEntryPoints::showFrmMailbox_Edit() { showModal<frmMailbox_Edit>(); }

void QtFilerEntryPoints::showFrmUser_Edit() { showModal<frmUser_Edit>(); }

void QtFilerEntryPoints::Update_PrimaryGroupID(qint32 companyId, qint32 groupId)
{
    ::Update_PrimaryGroupID(companyId, groupId);
}

void QtFilerEntryPoints::showFrmParams(bool modal)
{
    // Only this branch waits for the user; the other returns while the dialog is still open.
    if (modal) {
        showModal<frmParams>();
        return;
    }
    // Without waiting: the dialog lives until it is closed. When the start-up leaves it as the
    // program's only window, closing it ends the program.
    auto *dialog = new frmParams(dialogParent());
    // Nothing keeps the pointer after this call returns, so the dialog has to delete itself when
    // it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is also the context object, so the connection ends with it and the captured
    // pointer is not used after its deletion.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
        for (const QWidget *widget : QApplication::topLevelWidgets()) {
            // The closing dialog is left out of the search, and hidden windows do not count. With
            // the main window visible the handler returns; with only hidden windows left the loop
            // runs out and the program is ended.
            if (widget != dialog && widget->isVisible())
                return;
        }
        zQUIT_2();
    });
    dialog->show();
}

void QtFilerEntryPoints::showFrmOptions() { showModal<frmOptions>(); }

void QtFilerEntryPoints::showFrmOptionsMy() { showModal<frmOptionsMy>(); }

void QtFilerEntryPoints::zShow_HelpOverview() { ::zShow_HelpOverview(); }

void QtFilerEntryPoints::zShow_VideoHelp() { ::zShow_VideoHelp(); }

void QtFilerEntryPoints::zCheckAndSetAllocations(bool confirm) { ::zCheckAndSetAllocations(confirm); }

void QtFilerEntryPoints::ShowBannerPage() { ::ShowBannerPage(); }

void QtFilerEntryPoints::ShowAlertMessageOrFile() { ::ShowAlertMessageOrFile(); }

} // namespace zym
