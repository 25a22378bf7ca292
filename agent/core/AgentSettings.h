// AgentSettings: the agent's own "ZymAgent.Ini" settings: the debug switch, the folder of a settings file and other INI files.
#pragma once

#include "common/DataFiles.h"
#include "common/SettingsGetters.h"

#include <QString>

// Get_ParamINI and Set_ParamINI (common/ParamIni.h) serve the agent unchanged, its program folder
// being the default folder. Folders returned here end in "/".

// The log settings (prmGetf_LogFileName, prmGetf_ActivateLoggingYN, prmGetf_LoggingOnYN,
// prmGetf_LogFilePath, which the agent reads from the server's copy) and prmGetf_ServerSystemPath
// are the shared getters (common/SettingsGetters.h), under the agent's rules.

// DebugModeYN, any letter case of "YES" being on. A missing value is written back as "NO" into the
// program folder's copy, so an administrator finds the key there.
bool prmGetf_DebugModeYN();

// "Params" MailServerTimeoutSecs: how long a run waits for each answer of its mail server, and
// "Params" RunTimeLimitSecs: how long a run may go on before it stops, each a whole number of
// seconds of at least 1; missing or anything else gives 60 and 3600.
int prmGetf_MailServerTimeoutSecs();
int prmGetf_RunTimeLimitSecs();

// The folder that holds a settings file: the program folder for "ZymAgent.Ini" (any letter case),
// an empty text for any other name.
QString Get_ParamINIFolder(const QString &fileName);
// A key of another INI file ("Vars.Ini", the hand-off record): a name without "/" lies in the
// program folder, a name with one is a path used as it stands, an empty name is "pexa.ini" in the
// program folder. Read as Get_ParamINI reads: trimmed, at most 254 characters, empty when missing.
QString Get_ParamINI_File(const QString &file, const QString &section, const QString &key);

// The data-file paths from "DataLink" and prmGetf_CodeFilePath are the shared ones
// (common/DataFiles.h).

namespace zym {

// Forgets the kept settings (tests start each case from the program-start state).
void clearAgentSettingsCaches();

} // namespace zym
