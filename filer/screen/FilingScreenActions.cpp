// FilingScreenActions: the filing screen's import, filing, auto-allocation, searches, folder-edit mode, refresh timer and the handlers of its buttons and labels.
#include "filer/screen/frmFiler.h"

#include "filer/screen/TreeWidgetTree.h"
#include "filer/screen/frmFiler_Filter.h"

#include "filer/filing/SelectedEmails.h"

#include "filer/lists/DestTree.h"
#include "filer/lists/EmailListMethods.h"
#include "filer/lists/RecordLists.h"
#include "filer/lists/TreeKeys.h"

#include "filer/core/AllocationSave.h"
#include "filer/core/EmailList.h"
#include "filer/core/FavouriteFolders.h"
#include "filer/core/FilerAgentControl.h"
#include "filer/core/FilerStartUp.h"
#include "filer/core/FilerWindows.h"
#include "filer/core/FirstRunSetUp.h"
#include "filer/core/Globals.h"
#include "filer/core/ImportTally.h"
#include "filer/core/ScreenWork.h"

#include "common/Messages.h"
#include "common/ParamSwitches.h"

#include "platform/ui/UiServices.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>

#include <optional>

#include <utility>

namespace {

// The question of the "File" button; whether unread mail is filed is the agent's FileUnReadYN, read
// the way the agent reads it.
QString fileAllQuestion()
{
    QString question = QStringLiteral("File all allocated emails.");
    if (!zym::paramSwitch(zym::switches::kFileUnReadYN))
        question += QStringLiteral(" (Unread emails will NOT be included)");
    return question + QStringLiteral("\r\n");
}

} // namespace

void frmFiler::zFileAll()
{
    zSetUpData_Paths();
    if (!ShowConfirm(fileAllQuestion()))
        return;
    emChanges_Save();
    zym::FilerAgentControl::current().ZymAgent_FileAll(gnMailboxID);
    // The agent's run has ended: the list and the trees show what it filed and what it left.
    zTree_RemoveFiledEmailNodes(*this);
    gfRefreshListYN = true;
    zBuildTreeSOURCE();
}

void frmFiler::zImport(bool fPromptYN)
{
    if (fPromptYN && !ShowConfirm(QStringLiteral("Import Emails")))
        return;
    emChanges_Save();
    std::optional<zym::ImportTally> tally;
    if (gnMailboxID != 0) {
        // The e-mails the run adds come after the last one there now.
        const zym::Result<qint64> before = zym::lastEmailId();
        if (zym::FilerAgentControl::current().ZymAgent_Import(gnMailboxID, false)) {
            const zym::Result<zym::ImportTally> counted =
                before ? zym::importTally(gnMailboxID, before.value()) : zym::Result<zym::ImportTally>(before.error());
            if (counted)
                tally = counted.value();
            else
                ShowErr(QStringLiteral("The import has ended, but its e-mails could not be counted: ") + counted.errorText());
        }
    } else {
        ShowErr(QStringLiteral("MailboxID = 0 !!!!"));
    }
    gfRefreshListYN = true;
    zBuildTreeSOURCE();
    // Told once the list shows them.
    if (tally)
        zym::UiServices::current().message(zym::importTallyText(*tally));
}

void frmFiler::zQuickAllocate()
{
    if (ShowConfirm(QStringLiteral("Update status from 'Not Allocated' To 'Allocated Not Filed', where Contact has "
                                   "been assigned and allocation to a Job is not required ")))
        zReadyToFile_Update();
}

void frmFiler::zReadyToFile_Update()
{
    emList_AutoAllocate();
    zBuildTreeSOURCE();
    ShowMessage(false);
}

void frmFiler::zRefresh2()
{
    gfRefreshListYN = true;
    emFolderList_Load();
    zBuildTreeSOURCE();
}

void frmFiler::zSearchText_Apply(bool /*fApplyYN*/)
{
    if (gnListMode == 1) {
        zListView1_Refresh1(gnSelInOutID, gnSelFiledStatusID);
        emFolderList_Load();
    } else {
        Filer_ListView1_Load_List(gnListMode, *this);
    }
}

void frmFiler::zSearchFoldersText_Apply(bool fApplyYN)
{
    destinationTree().clear();
    Filer_BuildTreeDEST2_NEW(*this, destinationTree(), false, gnTreeMode);
    if (!fApplyYN)
        return;
    // The roots are opened and closed as the search leaves them, not as a user's expanding would:
    // that would build each opened grouping in full.
    const QSignalBlocker quiet(TreeView2());
    const std::pair<const char *, qint32> roots[] = {{"By Job", zym::kTreeModeJob},
                                                     {"By Client/Job", zym::kTreeModeClientJob},
                                                     {"By Prospect/Contact", zym::kTreeModeProspect},
                                                     {"By Supplier", zym::kTreeModeSupplier},
                                                     {"By Job/Discipline", zym::kTreeModeJobDiscipline}};
    for (const auto &[caption, mode] : roots)
        if (QTreeWidgetItem *root = destinationTree().item(destinationTree().indexOfKey(QLatin1String(caption))))
            root->setExpanded(gnTreeMode == mode);
    if (QTreeWidgetItem *root = destinationTree().item(destinationTree().indexOfKey(QStringLiteral("By Company/Contact"))))
        root->setExpanded(true);
}

void frmFiler::zSwitchFolderEditMode()
{
    gfFolderEditModeYN = !gfFolderEditModeYN;
    zSetLabels_EditMode();
    SetFormRights();
}

void frmFiler::zTimer_SetInterval()
{
    m_refreshCount.stepMins = 1;
    Timer1()->setInterval(60 * 1000);
    Timer1()->start();
}

void frmFiler::zTimer_SetStartMins() { m_refreshCount.intervalMins = zTimer_IntervalMins(gnMailboxID); }

void frmFiler::zTimer_Execute()
{
    if (m_refreshCount.tick())
        m_refreshDue = true;
    zTimer_RunDue();
}

bool frmFiler::zTimer_Held()
{
    // A modal dialog or a menu runs its own event loop inside some handler of the screen, and
    // the operations that wait for the agent or the mail program keep the window system running.
    return zym::ScreenWork::running() || QApplication::activeModalWidget() || QApplication::activePopupWidget();
}

void frmFiler::zTimer_RunDue()
{
    if (!m_refreshDue)
        return;
    if (zTimer_Held()) {
        m_refreshRetry->start();
        return;
    }
    m_refreshDue = false;
    zBuildTreeSOURCE();
}

void frmFiler::zShow_Help() { zym::FilerWindows::current().zShow_HelpOverview(); }

void frmFiler::zShow_Options() { zym::FilerWindows::current().showFrmOptions(false); }

void frmFiler::zShow_OptionsMy() { zym::FilerWindows::current().showFrmOptionsMy(false); }

void frmFiler::cmdFileAll_Click()
{
    emChanges_Save();
    zFileAll();
    gfRefreshListYN = true;
    zRefresh2();
}

void frmFiler::cmdRefresh_Click()
{
    gfRefreshListYN = true;
    // An allocation that cannot be saved now is said once and stays waiting in its line; the rest
    // of the list is loaded all the same, as the e-mails are now.
    const zym::SaveOnce once;
    emChanges_Save();
    zRefresh2();
}

void frmFiler::cmdSearch_Cancel_Click()
{
    txtSearchText()->clear();
    emList_Filters_Clear();
    gfRefreshListYN = true;
    zSearchText_Apply(false);
}

void frmFiler::cmdSearchFolders_Cancel_Click()
{
    txtSearchFoldersText()->clear();
    gnTreeMode = zym::kTreeModeNone;
    zSearchFoldersText_Apply(false);
}

void frmFiler::lblFiltersOnYN_Click()
{
    fFiltersOnYN = !fFiltersOnYN;
    zSetLabels_FiltersOnOff();
}

void frmFiler::lblShowFilter_Click()
{
    // One filter dialog at a time: a second click brings the open one to the front.
    static QPointer<frmFiler_Filter> open;
    // A dialog that has closed is gone, or on its way out.
    if (!open || !open->isVisible()) {
        open = new frmFiler_Filter(this->window());
        open->setAttribute(Qt::WA_DeleteOnClose);
    }
    open->show();
    open->raise();
    open->activateWindow();
}
