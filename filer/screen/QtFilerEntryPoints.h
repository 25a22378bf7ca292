// QtFilerEntryPoints: the filer's windows, dialogs, mail-store checks and agent control, as the program's start-up reaches them.
#pragma once

#include "filer/core/FilerEntryPoints.h"

namespace zym {

// Modal dialogs open over the main window when it is there; the main window, the filing screen
// and the parameter dialog shown without waiting stay open after the call.
class QtFilerEntryPoints : public FilerEntryPoints {
public:
    Status emTest_SessionObject() override;
    bool emTest_MailboxLink(qint32 mailboxId) override;
    bool emTest_RDOSession(qint32 mailboxId) override;
    bool emGetf_OutlookSettings(OutlookSettings &settings) override;
    bool emMessages_ImportFolders_Create(qint32 mailboxId) override;
    void ZymAgent_Import(qint32 mailboxId, bool fAuto) override;
    void ZymAgent_TaskSetOrDelete(bool on) override;

    void showMDIForm1() override;
    void Filer_ShowAdminMenu() override;
    void showFrmFiler() override;

    void showFrmMailbox_Edit() override;
    void showFrmUser_Edit() override;
    void Update_PrimaryGroupID(qint32 companyId, qint32 groupId) override;

    void showFrmParams(bool modal) override;
    void showFrmOptions() override;
    void showFrmOptionsMy() override;
    void zShow_HelpOverview() override;
    void zShow_VideoHelp() override;
    void zCheckAndSetAllocations(bool confirm) override;
    void ShowBannerPage() override;
    void ShowAlertMessageOrFile() override;
};

} // namespace zym
