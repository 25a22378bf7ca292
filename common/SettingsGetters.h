// SettingsGetters: the settings getters the filer and the agent both have: log, server folder, row limit, Exchange server and job folder.
#pragma once

#include <QString>
#include <QtGlobal>

// "Params" of the program's own "ZymAgent.Ini", read on every call.
QString prmGetf_LogFileName();                  // LogFileName, "Log2.txt" when empty
QString prmGetf_ActivateLoggingYN();            // the logging switch as stored, "NO" when empty
bool prmGetf_LoggingOnYN();                     // the switch is exactly "YES"
// LogFilePath, ending in "/"; the program folder + "Log/" when empty. The agent reads it from the
// "ZymAgent.Ini" in the server system folder, so that the logs of every workstation lie in one
// place; the filer from its own copy. showError: report an unreadable file.
QString prmGetf_LogFilePath(int showError = 1);
// ServerSystemPath, the program folder when empty, ending in "/"; read once and kept for the run.
QString prmGetf_ServerSystemPath();
// "Params" RowNoMax, the row limit of message scans: its default (550 in the filer, 150 in the
// agent) is written back when the key is missing or 0, and the key read again; kept for the run
// once it is not 0. The agent needs a whole number (another text is reported and gives 0, and the
// next call tries again); the filer takes the text's leading number.
qint32 prmGetf_RowNoMax();

// Param ExchangeServerName; when it is empty, "Login" ExchangeServerName of the INI file, which is
// then stored in the Param (even when empty).
QString prmGetf_ExchangeServerName();
// Param DocPathJob with "/" added; empty when it is not set.
QString Getf_DocPathJob();

namespace zym {

// Forgets the kept server system folder and row limit (tests start each case from the
// program-start state).
void clearSettingsCaches();

} // namespace zym
