// FilerSettings: the filer's settings getters with their defaults and write-backs, and its access to the agent's settings file.
#pragma once

#include "common/ParamSwitches.h"
#include "common/SettingsGetters.h"

#include <QString>
#include <QVariant>

// The log settings, the server system folder, ExchangeServerName, the shared switches and
// Getf_DocPathJob are the shared getters (common/SettingsGetters.h, common/ParamSwitches.h), under
// the filer's rules.

// "ZymAgent.Ini" of the filer's program folder, "Params" section.
qint32 prmGetf_FilterAgeDays();                            // FilterAgeDays, 5 (written back)

// The agent's program folder, its launcher's folder and program names. Each is read once and kept;
// reset (non-zero) reads it again. A missing value is written back with its default.
QString prmGetf_ZymAgentSystemPath(int reset = 0);         // the filer's program folder; ends in "/"
QString prmGetf_ZymAgentSystemStartPath(int reset = 0);    // agent folder + "StartUp/"; ends in "/"
QString prmGetf_ZymAgent_ExeFileName(int reset = 0);       // "ZymAgent"
QString prmGetf_ZymAgent_StartUpExeFileName(int reset = 0); // "startup"
QString Getf_ZymAgentExeFileRef();                         // agent folder + agent program name
QString prmGetf_ZymAgentLogFilePath();                     // LogFilePath of the agent's copy; agent folder + "Log/"

// The agent's copy of "ZymAgent.Ini", in prmGetf_ZymAgentSystemPath.
QString Get_ParamINI_ZymAgent(const QString &section, const QString &key);
// As Set_ParamINI; an empty file is the agent's copy.
bool Set_ParamINI_System(const QString &file, const QString &section, const QString &key, const QVariant &value);

// Param table and mailbox settings.
bool prmGetf_ActivateAutoJobNamingFromFolderYN(); // integer form, default off
bool prmGetf_fDocPathJobEmpty();           // no job document folder is set
qint32 prmGetf_EmailListAgeDays();         // the current mailbox's EmailListAgeDays, 90 (written back)
qint32 prmGetf_ScanDaysDefault();          // 100
qint32 prmGetf_RecordEmailListDays();      // 365
qint32 Getf_GroupID_Client();              // GroupID of the group named "Client"; 0 when none
qint32 Getf_GroupID_Prospect();
qint32 Getf_GroupID_Supplier();
qint32 prmGetf_CompanyID_Internal();       // Param CompanyID_Internal, 1 when it has no value

// Version texts of the filer and of the agent program it runs.
QString Get_FilingVersion();               // version of the agent program file; empty when it is missing
QString Get_FilerVersionText();            // "Filer Version " + Get_AppVersion()
QString Get_FilingVersionText();           // "Filing Version " + Get_FilingVersion()

// The image key of a dragged item.
QString Getx_DragImageKey();               // "MousePointer3"

namespace zym {

// Forgets the kept folder and program names (tests start each case from the program-start state).
void clearFilerSettingsCaches();

} // namespace zym
