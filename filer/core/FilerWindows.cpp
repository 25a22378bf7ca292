// FilerWindows: the windows in use, and the ones in use before the program sets its own.
#include "filer/core/FilerWindows.h"

#include "filer/core/CurrentOf.h"

namespace zym {

namespace {

// Before the program's windows are in place nothing is shown.
class Nothing : public FilerWindows {
public:
    void showMDIForm1() override {}
    void Filer_ShowAdminMenu() override {}
    void showFrmFiler() override {}
    void showFrmMailbox_Edit() override {}
    void showFrmUser_Edit() override {}
    void showFrmParams(bool) override {}
    void showFrmOptions(bool) override {}
    void showFrmOptionsMy(bool) override {}
    void zShow_HelpOverview() override {}
    void zShow_VideoHelp() override {}
    void ShowBannerPage() override {}
    void ShowAlertMessageOrFile() override {}
};

} // namespace

FilerWindows &FilerWindows::current() { return CurrentOf<FilerWindows, Nothing>::get(); }

FilerWindows *FilerWindows::setCurrent(FilerWindows *windows) { return CurrentOf<FilerWindows, Nothing>::set(windows); }

} // namespace zym
