// QtFilerWindows: the filer's windows and dialogs, as the program's start-up opens them.
#pragma once

#include "filer/core/FilerWindows.h"

namespace zym {

// Modal dialogs open over the main window when it is there; the main window, the filing screen
// and the parameter dialog shown without waiting stay open after the call.
class QtFilerWindows : public FilerWindows {
public:
    void showMDIForm1() override;
    void Filer_ShowAdminMenu() override;
    void showFrmFiler() override;
    void showFrmMailbox_Edit() override;
    void showFrmUser_Edit() override;
    void showFrmParams(bool modal) override;
    void showFrmOptions(bool modal) override;
    void showFrmOptionsMy(bool modal) override;
    void zShow_HelpOverview() override;
    void zShow_VideoHelp() override;
    void ShowBannerPage() override;
    void ShowAlertMessageOrFile() override;
};

} // namespace zym
