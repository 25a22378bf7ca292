// frmParams_ZymAgent: the dialog for the agent's settings file, "ZymAgent.Ini" in the agent's program folder.
#pragma once

#include "filer/options/IniParamsDialog.h"

// The agent's data files, server system folder and its debug and logging switches. The agent takes
// a debug setting of "yes" in any case, and so does this dialog.
class frmParams_ZymAgent : public IniParamsDialog {
    Q_OBJECT
public:
    explicit frmParams_ZymAgent(QWidget *parent = nullptr);
};

// The agent's "ZymAgent.Ini": in the agent's system folder.
QString zymAgentIniPath();
