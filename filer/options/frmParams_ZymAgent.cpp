// frmParams_ZymAgent: the agent's settings file, its data-file fields and its switches.
#include "filer/options/frmParams_ZymAgent.h"

#include "filer/core/FilerSettings.h"

#include "common/ParamIni.h"
#include "common/ZymAgentIni.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

// Works out where the agent's ini file lies and shows its keys in a dialog built on
// IniParamsDialog, adding all the controls before the load that fills them.
QString zymAgentIniPath()
{
    QString folder = prmGetf_ZymAgentSystemPath(0);
    // The slash is added only where it is missing, so "/opt/agent" and "/opt/agent/" give the same
    // path.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + Get_ParamINIFileName();
}

frmParams_ZymAgent::frmParams_ZymAgent(QWidget *parent) : IniParamsDialog(zymAgentIniPath(), parent)
{
    using namespace zym::ini;
    setObjectName(QStringLiteral("frmParams_ZymAgent"));
    // Set before zLoad, so that the rule already holds when the debug setting is first read.
    m_store.setYesIgnoringCase(kDebugModeYN);

    QGridLayout *grid = addDataFileRows(QStringLiteral("SYSTEM PARAMETERS - ZYM FILER2"), QStringLiteral("Path"),
                                        QStringLiteral("Filename"));
    grid->addWidget(new QLabel(QStringLiteral("Server System Path"), this), 4, 0);
    grid->addWidget(boundEdit(QStringLiteral("txtServerSystemPath"), kParams), 4, 1, 1, 3);
    grid->addWidget(boundCheck(QStringLiteral("chkDebugModeYN"), QStringLiteral("Debug Mode"), kParams), 5, 1);
    grid->addWidget(boundCheck(QStringLiteral("chkprmGetf_ActivateLoggingYN"), QStringLiteral("Activate Logging"), kParams),
                    5, 3);
    addButtons(grid, 6);

    zLoad();
}
