// FilerEntryPoints: the entry points in use, and the ones that do nothing before the program sets its own.
#include "filer/core/FilerEntryPoints.h"

namespace zym {

namespace {

// Keeps the one pointer through which the core reaches windows, dialogs, mail-store checks and
// agent control, with an object that does nothing behind it while the pointer is null.
// FilerEntryPoints::current() looks at the pointer on each call, so its callers need no null check
// and a later setCurrent takes effect at once.
class NoEntryPoints : public FilerEntryPoints {
public:
    Status emTest_SessionObject() override
    {
        return makeError(QStringLiteral("The filer's mail-store access is not in place"));
    }
    bool emTest_MailboxLink(qint32) override { return false; }
    bool emTest_RDOSession(qint32) override { return false; }
    bool emGetf_OutlookSettings(OutlookSettings &) override { return false; }
    bool emMessages_ImportFolders_Create(qint32) override { return false; }
    void ZymAgent_Import(qint32, bool) override {}
    void ZymAgent_TaskSetOrDelete(bool) override {}
    void showMDIForm1() override {}
    void Filer_ShowAdminMenu() override {}
    void showFrmFiler() override {}
    void showFrmMailbox_Edit() override {}
    void showFrmUser_Edit() override {}
    void Update_PrimaryGroupID(qint32, qint32) override {}
    void showFrmParams(bool) override {}
    void showFrmOptions() override {}
    void showFrmOptionsMy() override {}
    void zShow_HelpOverview() override {}
    void zShow_VideoHelp() override {}
    void zCheckAndSetAllocations(bool) override {}
    void ShowBannerPage() override {}
    void ShowAlertMessageOrFile() override {}
};

NoEntryPoints &noEntryPoints()
{
    static NoEntryPoints none;
    return none;
}

// Returned by reference so that setCurrent can assign through it.
FilerEntryPoints *&currentEntryPoints()
{
    static FilerEntryPoints *current = nullptr;
    return current;
}

} // namespace

FilerEntryPoints &FilerEntryPoints::current()
{
    FilerEntryPoints *set = currentEntryPoints();
    // The fallback is chosen here and not stored, so a null pointer keeps meaning that nothing is
    // set.
    return set ? *set : noEntryPoints();
}

FilerEntryPoints *FilerEntryPoints::setCurrent(FilerEntryPoints *entryPoints)
{
    // Read before the assignment, so the caller can hand it back later; nullptr, when nothing was
    // set, restores the do-nothing state.
    FilerEntryPoints *previous = currentEntryPoints();
    currentEntryPoints() = entryPoints;
    return previous;
}

} // namespace zym
