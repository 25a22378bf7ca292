// frmOptionsDeveloper: the trouble-shooting dialog: the debug switches of the filer and the agent, the admin-user switch, the link test, the agent's log and the utility actions.
#pragma once

#include "filer/options/OptionsDialog.h"

class QCheckBox;

// Opened from My Options, without waiting; one at a time. Every opening reads the three switches
// from the INI files and every closing writes them ("YES" or "NO"), changed or not. Closing with
// "&Close" also takes the filer's debug switch into gfDebugModeYN at once; the window's close box
// leaves that to the next "&Close" of My Options.
class frmOptionsDeveloper : public OptionsDialog {
    Q_OBJECT
public:
    explicit frmOptionsDeveloper(QWidget *parent = nullptr);

    void zLoad_Unbound_ALL();
    void zSave_Unbound_All() override;
    void cmdClose_Click();

private:
    QCheckBox *m_debugMode = nullptr;
    QCheckBox *m_useShellExecute = nullptr;
    QCheckBox *m_agentDebugMode = nullptr;
};

// Whether the filer's own "ZymAgent.Ini" holds exactly "YES" under "Params" DebugModeYN.
bool filerDebugModeFromIni();
