// AgentSettings: the agent's own "ZymAgent.Ini" settings: log, debug switch, system and code folders, other INI files and data-file paths.
#pragma once

#include <QString>

// Get_ParamINI and Set_ParamINI (common/ParamIni.h) serve the agent unchanged, its program folder
// being the default folder. Folders returned here end in "/".

// "Params" of the agent's own copy.
QString prmGetf_LogFileName();                  // LogFileName, "Log2.txt" when empty
QString prmGetf_ActivateLoggingYN();            // the logging switch as stored, "NO" when empty
bool prmGetf_LoggingOnYN();                     // the switch is exactly "YES"
// LogFilePath of the "ZymAgent.Ini" in the server system folder, not the agent's own copy; the
// agent's program folder + "Log/" when that copy has none. showError: report an unreadable file.
QString prmGetf_LogFilePath(int showError = 1);
// DebugModeYN, any letter case of "YES" being on. A missing value is written back as "NO" into the
// program folder's copy, so an administrator finds the key there.
bool prmGetf_DebugModeYN();
// ServerSystemPath, the program folder when empty; read once and kept for the run.
QString prmGetf_ServerSystemPath();
// "DataLink" CodeFilePath, the folder of the work-database template, read on every call; trimmed
// and given a closing "/" unless it already ends in one, so a missing key gives "/" alone.
QString prmGetf_CodeFilePath();

// The folder that holds a settings file: the program folder for "ZymAgent.Ini" (any letter case),
// an empty text for any other name.
QString Get_ParamINIFolder(const QString &fileName);
// A key of another INI file ("Vars.Ini", the hand-off record): a name without "/" lies in the
// program folder, a name with one is a path used as it stands, an empty name is "pexa.ini" in the
// program folder. Read as Get_ParamINI reads: trimmed, at most 254 characters, empty when missing.
QString Get_ParamINI_File(const QString &file, const QString &section, const QString &key);

// Data-file paths from "DataLink", read afresh on every call.
QString prmGetf_DataFilePath();       // DataFilePath with a closing "/" ("/" when empty)
QString prmGetf_DataFilePath2();      // the same, for the options dialog
QString prmGetf_DataFileName();       // DataFileName
QString prmGetf_DataFileRef();        // main data file: DataFilePath + DataFileName
QString prmGetf_DataFileName_Action(); // DataFileName_Action, "Data_Action.db" when empty
QString prmGetf_ActionDataFileRef();  // action data file, in the main file's folder
QString prmGetf_ZymDataPath();        // ZymDataPath, "/" added only to a value
QString prmGetf_ZymDataFileName();    // ZymDataFileName
QString prmGetf_EmailDataFileRef();   // e-mail data file: ZymDataPath + ZymDataFileName
QString prmGetf_EmailDataFileRef2();  // the same path, which the e-mail handles open
QString prmGetf_MailboxDataFileRef(); // the same path, for the mailbox handle

namespace zym {

// Forgets the kept server system folder (tests start each case from the program-start state).
void clearAgentSettingsCaches();

} // namespace zym
