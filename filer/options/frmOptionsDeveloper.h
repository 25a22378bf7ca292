// frmOptionsDeveloper: the trouble-shooting dialog: the debug switches of the filer and the agent, the admin-user switch, the link test, the agent's log and the utility actions.
#pragma once

#include "filer/options/OptionsDialog.h"
#include "filer/records/ui/StoreBinding.h"

// Opened from My Options, without waiting; one at a time. Every opening reads the three switches
// from the INI files, each ticked as the program that reads it takes it (the filer's keys exactly
// "YES", the agent's debug switch "yes" in any case), and a closing writes the switches the user
// changed, as "YES" or "NO": one left alone keeps whatever its file holds, and a window left
// untouched writes nothing (so one whose file is read-only still closes). The two files are written
// as one: each file is looked at before either is written, and one that cannot be written leaves
// both as they were (SettingsDialog then offers to close without saving). Closing with "&Close"
// also takes the filer's debug switch into gfDebugModeYN at once; the window's close box leaves
// that to the next "&Close" of My Options.
class frmOptionsDeveloper : public OptionsDialog {
    Q_OBJECT
public:
    explicit frmOptionsDeveloper(QWidget *parent = nullptr);

    void zLoad_Unbound_ALL();
    bool zSave_Unbound_All() override;
    void cmdClose_Click();

protected:
    QStringList unsavedFields() const override;
    QString shownName() const override { return QStringLiteral("Developer Options"); }

private:
    zym::IniKeyStore m_filerIni;
    zym::IniKeyStore m_agentIni;
    zym::BoundFields m_filerSwitches;
    zym::BoundFields m_agentSwitches;
};

// Whether the filer's own "ZymAgent.Ini" holds exactly "YES" under "Params" DebugModeYN.
bool filerDebugModeFromIni();
