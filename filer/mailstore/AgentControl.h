// AgentControl: handing one e-mail, a filing run or an import to the agent through its launcher, and the process helpers behind it.
#pragma once

#include "filer/mailstore/AgentTask.h"

#include "common/VarsIni.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace zym {

// One e-mail's filing request as the filing screen gives it; written into "Vars.Ini".
struct FilingRequest {
    qint32 emailId = 0;
    qint32 actionId = 0;
    qint32 companyId = 0;
    qint32 companyContactId = 0;
    qint32 jobId = 0;
    QString uniqueId;           // the message's OutlookMsgUniqueID
    qint32 mailboxId = 0;       // also the MAILBOXID= of the agent's command line
    bool fileToExplore = false;
    bool fileToCRM = false;
    bool discard = false;
    bool personal = false;
    bool inbound = false;
    QString emailDocPath;       // holding-area folder of the message file, ending in "/"
    QString emailDocFileName;
    qint32 addressTypeId = 1;
    qint32 recCount = 1;
    bool showErr = true;
    QDateTime emailDateTime;
    QString subjectForFilename;
    bool duplicate = false;
    QString jobNo;
    QString staffGroupCode;
};

// What the tests shorten: the wait for the agent program file after the launcher has been started,
// and the wait for the agent to read a pending request.
struct AgentRunRules {
    int agentWaitTries = 6;
    double agentWaitSeconds = 2.0;
    vars::ClaimRules claim;
    // How long a run of the agent is waited for; none: agentRunWaitLimit's.
    std::optional<std::chrono::milliseconds> runWaitLimit;
};
void setAgentRunRules(const AgentRunRules &rules);
const AgentRunRules &agentRunRules();

// How long the filer waits for a run of the agent (its launcher included) before it stops it: the
// agent stops a run of its own once it has gone on for RunTimeLimitSecs, after at most one more
// wait for its mail server (MailServerTimeoutSecs), so a run still going a minute after both has
// hung. Both are read from the agent's copy of "ZymAgent.Ini", with the agent's defaults.
std::chrono::milliseconds agentRunWaitLimit();

// The agent's command lines: "FILEALL_MAILBOXID=7", "FILEONE_MAILBOXID=7", "IMPORT_MAILBOXID=7"
// and "AUTO_IMPORT_MAILBOXID=7". The agent reads at most three digits after "MAILBOXID=", so
// only ids from 0 to 999 can be handed over.
QString agentFileAllArgument(qint32 mailboxId);
QString agentFileOneArgument(qint32 mailboxId);
QString agentImportArgument(qint32 mailboxId, bool fAuto);
bool agentMailboxIdFits(qint32 mailboxId);

// What an agent exit status means, for the report of a run that did not end well; empty for 0.
QString agentExitMeaning(int exitStatus);

// Whether the agent's run for the argument, ended with the exit status, has told the user why in a
// box of its own, so that the filer adds none: a run that found its mailbox busy says so, with the
// run that holds it and what was left, whenever it shows windows (not AUTO, a display there).
bool agentToldWhyItEnded(const QString &argument, int exitStatus);

} // namespace zym

// Runs the agent through the launcher (ZymAgent_Run) and waits until every agent program the
// launcher started has ended, the windows running meanwhile and the status line showing busyText
// (what the agent is doing). A run that ended with another exit status than 0 is reported, with
// what the status means, unless the agent has told it itself (agentToldWhyItEnded). A run still going when agentRunWaitLimit has passed since the start is
// stopped, and the user told what was left undone. True when the agent was started and every run
// of it ended with 0. Asked for while a run is still awaited (the windows run meanwhile), it is
// refused with a message. started, when given, tells whether the launcher was started at all;
// stopped, whether a run was stopped for the time limit.
bool ZymAgent_RunToEnd(const QString &argument, const QString &busyText, bool *started = nullptr,
                       bool *stopped = nullptr);

// Writes the request into "Vars.Ini" in the agent's folder (prmGetf_ZymAgentSystemPath) and runs
// the agent for it through the launcher ("FILEONE_MAILBOXID=" + id) to its end (ZymAgent_RunToEnd),
// leaving "Filing..." in the status line. A request the agent has not read yet is never replaced:
// the routine waits for the agent to read it (agentRunRules().claim) and otherwise reports that
// this e-mail was not handed over. A request that could not be written whole is not handed over either, and one for which
// ZymAgent_Run started no agent, or whose run was stopped for the time limit, is withdrawn, so that the next File-It need not wait for it. True
// when the agent was started for the request (whether it filed the e-mail is in its Email row).
bool ZymAgent_FileOne(const zym::FilingRequest &request);

// Runs the agent's filing of every ready e-mail of the mailbox to its end, with "Filing..." in the
// status line meanwhile, and clears gfFilingNeededYN.
void ZymAgent_FileAll(qint32 mailboxId);

// Runs the agent's import of the mailbox to its end, with "Importing..." in the status line
// meanwhile; fAuto makes it an unattended run. True when the agent ran and ended with 0.
bool ZymAgent_Import(qint32 mailboxId, bool fAuto);

// Starts the launcher (prmGetf_ZymAgentSystemStartPath + prmGetf_ZymAgent_StartUpExeFileName)
// with the argument as its one command-line argument, as the user: waiting for the launcher to
// end, or without waiting when UseShellExecuteYN is exactly "YES" (never elevated: the agent's run
// needs the user's login name, settings and keys). Then waits a little for the agent program file
// to exist. A missing or empty launcher is reported ("File ... does not exist! ..."), as are a
// launcher that could not be started and one that ended with a non-zero exit code (it started no
// agent); a launcher that has not ended within agentRunWaitLimit is stopped and reported. True when
// the launcher was started and, when waited for, ended with exit code 0.
bool ZymAgent_Run(const QString &argument);

// Opens a document, folder or web address with the desktop's program for it, without waiting;
// a failure to hand it over is reported.
void zShellExecute_Open(const QString &file);

// Runs the program with its arguments and waits for it to end, keeping the windows responsive;
// its exit code as decimal text, or, when it could not be started or did not end normally, the
// reason instead (without a message).
QString zShell_AndWait(const QString &program, const QStringList &arguments, int windowStyle);

// Starts the program with administrator rights (pkexec where present) without waiting; a
// failure to start is reported. For work that needs them only: the program runs as root, with
// root's home, on the user's display in a normal window. True when it was started.
bool zShellExecute_RunAs(const QString &file, const QStringList &parameters, int windowStyle);
