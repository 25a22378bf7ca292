// FilerWindows: the windows and dialogs that the core's start-up, log-on and set-up open, as one small interface.
#pragma once

namespace zym {

// The windows live in libraries built on the core, so the core reaches them only through this
// interface; the program makes its Qt implementation current before Main runs, and a test
// replaces it with a recording one. Until then every call does nothing.
class FilerWindows {
public:
    virtual ~FilerWindows() = default;

    // The main window and the filing screen, both shown without waiting.
    virtual void showMDIForm1() = 0;
    virtual void Filer_ShowAdminMenu() = 0;
    virtual void showFrmFiler() = 0;

    // Record dialogs, modal.
    virtual void showFrmMailbox_Edit() = 0; // on gnEditMailboxID
    virtual void showFrmUser_Edit() = 0;    // on gnEditUserIDNo

    // Options and settings dialogs, help and the maker's start-up messages.
    virtual void showFrmParams(bool modal) = 0;
    // Modal for the start-up; from the menus and the filing screen shown without waiting, one of each.
    virtual void showFrmOptions(bool modal) = 0;
    virtual void showFrmOptionsMy(bool modal) = 0;
    virtual void zShow_HelpOverview() = 0;
    virtual void zShow_VideoHelp() = 0;
    virtual void ShowBannerPage() = 0;
    virtual void ShowAlertMessageOrFile() = 0;

    // The windows in use.
    static FilerWindows &current();
    // Makes windows current (nullptr: back to the ones that do nothing) and returns the previous
    // ones. The caller keeps ownership and keeps them alive while current.
    static FilerWindows *setCurrent(FilerWindows *windows);
};

} // namespace zym
