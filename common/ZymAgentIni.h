// ZymAgentIni: the sections, keys and defaults of "ZymAgent.Ini", the filer's and the agent's settings file.
#pragma once

#include <QLatin1String>

namespace zym::ini {

inline constexpr QLatin1String kFileName("ZymAgent.Ini");

inline constexpr QLatin1String kDataLink("DataLink");
inline constexpr QLatin1String kParams("Params");
inline constexpr QLatin1String kLogin("Login");
inline constexpr QLatin1String kFolders("Folders");
inline constexpr QLatin1String kStatus("Status");

// "DataLink": where the data files are, and the server connection.
inline constexpr QLatin1String kDataFilePath("DataFilePath");             // folder, "/" added by the reader
inline constexpr QLatin1String kDataFileName("DataFileName");             // main data file
inline constexpr QLatin1String kDataFileName_Action("DataFileName_Action"); // action data file, in DataFilePath
inline constexpr QLatin1String kZymDataPath("ZymDataPath");               // folder of the e-mail data file
inline constexpr QLatin1String kZymDataFileName("ZymDataFileName");
inline constexpr QLatin1String kTempFileName("TempFileName");             // work database in the program folder
inline constexpr QLatin1String kCodeFilePath("CodeFilePath");             // agent: folder of the work template
inline constexpr QLatin1String kConnect_Database("Connect_Database");     // "SQLS" or "Access"
inline constexpr QLatin1String kConnect_SQLS_Server("Connect_SQLS_Server");
inline constexpr QLatin1String kConnect_SQLS_Database("Connect_SQLS_Database");
inline constexpr QLatin1String kConnect_SQLS_User("Connect_SQLS_User");
inline constexpr QLatin1String kConnect_SQLS_Password("Connect_SQLS_Password");
inline constexpr QLatin1String kConnect_SQLS_ADO_Pfx("Connect_SQLS_ADO_Pfx");
inline constexpr QLatin1String kConnect_SQLS_ADO_DB("Connect_SQLS_ADO_DB");

// "Params": switches, log and system paths.
inline constexpr QLatin1String kDebugModeYN("DebugModeYN");
// The logging switch's key carries the name of its getter.
inline constexpr QLatin1String kActivateLoggingYN("prmGetf_ActivateLoggingYN");
inline constexpr QLatin1String kLogFilePath("LogFilePath");
inline constexpr QLatin1String kLogFileName("LogFileName");
inline constexpr QLatin1String kFilterAgeDays("FilterAgeDays");
inline constexpr QLatin1String kZymAgentSystemPath("ZymAgentSystemPath");
inline constexpr QLatin1String kZymAgentSystemStartPath("ZymAgentSystemStartPath");
inline constexpr QLatin1String kZymAgent_ExeFileName("ZymAgent_ExeFileName");
inline constexpr QLatin1String kZymAgent_StartUpExeFileName("ZymAgent_StartUpExeFileName");
inline constexpr QLatin1String kServerSystemPath("ServerSystemPath");
inline constexpr QLatin1String kUseShellExecuteYN("UseShellExecuteYN");
inline constexpr QLatin1String kRowNoMax("RowNoMax");
inline constexpr QLatin1String kPersonalYN("PersonalYN");
inline constexpr QLatin1String kArchiveYN("ArchiveYN");
// The program that opens a saved message; empty: the desktop's choice.
inline constexpr QLatin1String kMailProgramPath("MailProgramPath");
// The agent: seconds to wait for each answer of a mail server, and seconds a run may go on.
inline constexpr QLatin1String kMailServerTimeoutSecs("MailServerTimeoutSecs");
inline constexpr QLatin1String kRunTimeLimitSecs("RunTimeLimitSecs");

// "Login".
inline constexpr QLatin1String kExchangeServerName("ExchangeServerName");

// "Folders": mail-store folder names.
inline constexpr QLatin1String kFolderLorn_Inbox_Hold("FolderLorn_Inbox_Hold");
inline constexpr QLatin1String kFolderLorn_Inbox("FolderLorn_Inbox");
inline constexpr QLatin1String kFolderLorn_SentItems("FolderLorn_SentItems");
inline constexpr QLatin1String kFolderLorn_JunkMail("FolderLorn_JunkMail");
inline constexpr QLatin1String kFolderLorn_JunkMail_SentItems("FolderLorn_JunkMail_SentItems");
inline constexpr QLatin1String kFolderLorn_Personal("FolderLorn_Personal");
inline constexpr QLatin1String kFolderLorn_Internal("FolderLorn_Internal");

// "Status": the agent's between-run flags and marks.
inline constexpr QLatin1String kFilingNeededYN("FilingNeededYN");
inline constexpr QLatin1String kLastImported_MsgDateTime_Inbox("LastImported_MsgDateTime_Inbox");
inline constexpr QLatin1String kLastImported_MsgDateTime_SentItems("LastImported_MsgDateTime_SentItems");

// Flag values.
inline constexpr QLatin1String kYes("YES");
inline constexpr QLatin1String kNo("NO");

// Defaults the getters apply. Folder defaults below the program folder are relative to it.
inline constexpr QLatin1String kDefaultLogFolder("Log/");           // LogFilePath: program folder + this
inline constexpr QLatin1String kDefaultLogFileName("Log2.txt");     // LogFileName
inline constexpr QLatin1String kDefaultActivateLoggingYN("NO");     // prmGetf_ActivateLoggingYN
inline constexpr int kDefaultFilterAgeDays = 5;                     // FilterAgeDays, written back
inline constexpr QLatin1String kDefaultStartFolder("StartUp/");     // ZymAgentSystemStartPath: agent folder + this
inline constexpr QLatin1String kDefaultAgentProgram("ZymAgent");    // ZymAgent_ExeFileName, written back
inline constexpr QLatin1String kDefaultLauncherProgram("startup");  // ZymAgent_StartUpExeFileName, written back
inline constexpr QLatin1String kDefaultFilerActionFileName("Data.db");        // DataFileName_Action, filer
inline constexpr QLatin1String kDefaultAgentActionFileName("Data_Action.db"); // DataFileName_Action, agent
inline constexpr QLatin1String kDefaultAgentDebugModeYN("NO");      // DebugModeYN, agent, written back
inline constexpr int kDefaultFilerRowNoMax = 550;                   // RowNoMax, written back
inline constexpr int kDefaultAgentRowNoMax = 150;
inline constexpr QLatin1String kDefaultPersonalYN("Yes");           // PersonalYN, agent, written back
inline constexpr QLatin1String kDefaultInternalFolder("Internal");  // FolderLorn_Internal, agent
inline constexpr int kDefaultMailServerTimeoutSecs = 60;            // MailServerTimeoutSecs, agent
inline constexpr int kDefaultRunTimeLimitSecs = 3600;               // RunTimeLimitSecs, agent

// The longest value a reader gives back whole; a longer one is refused on writing.
inline constexpr int kMaxValueLength = 254;

} // namespace zym::ini
