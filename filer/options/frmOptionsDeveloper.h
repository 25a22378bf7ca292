// frmOptionsDeveloper: the trouble-shooting dialog: the debug switches of the filer and the agent, the admin-user switch, the link test, the agent's log and the utility actions.
#pragma once

#include "filer/options/OptionsDialog.h"
#include "filer/records/ui/StoreBinding.h"

// Opened from My Options, without waiting; one at a time. Every opening reads the three switches
// from the INI files, each ticked as the program that reads it takes it (the filer's keys exactly
// "YES", the agent's debug switch "yes" in any case), and every closing writes them: a switch the
// user changed as "YES" or "NO", an untouched one as the text it was loaded with (a missing key as
// "NO"), so a value a program reads as yes is never turned into "NO"; each file in one rewrite, the
// agent's only once the filer's is written. Closing with "&Close" also
// takes the filer's debug switch into gfDebugModeYN at once; the window's close box leaves that to
// the next "&Close" of My Options.
class frmOptionsDeveloper : public OptionsDialog {
    Q_OBJECT
public:
    explicit frmOptionsDeveloper(QWidget *parent = nullptr);

    void zLoad_Unbound_ALL();
    bool zSave_Unbound_All() override;
    void cmdClose_Click();

private:
    zym::IniKeyStore m_filerIni;
    zym::IniKeyStore m_agentIni;
    zym::BoundFields m_filerSwitches;
    zym::BoundFields m_agentSwitches;
};

// Whether the filer's own "ZymAgent.Ini" holds exactly "YES" under "Params" DebugModeYN.
bool filerDebugModeFromIni();
