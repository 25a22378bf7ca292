// ProgramRules: what the filer and the agent do differently in the routines they share, as one table each program installs at its start.
#pragma once

#include "common/RecordAccess.h"

#include <QLatin1String>
#include <QString>

#include <functional>

namespace zym {

// The shared routines (data files, statements, records, Param, the current user, settings, mail
// store) are written once and read these rules wherever the two programs part. The values of both
// programs stand side by side in ProgramRules.cpp (filerProgramRules, agentProgramRules); the hooks
// at the end are code of one program that the shared routines call, filled in by that program when
// it installs its services. Until a program installs its own, the filer's values are in force.
struct ProgramRules {
    // Which column of the settings table (common/ParamSettings.h) the getters read.
    enum class Program { Filer, Agent };
    Program program = Program::Filer;

    // --- Data files --------------------------------------------------------------------------
    // DataFileName_Action when the key is empty.
    QLatin1String defaultActionFileName;
    // Where a missing work database is copied from.
    enum class WorkTemplate {
        // "TEMP" + TempFileName beside it in the program folder; after the pause a file still
        // missing is reported.
        ProgramFolderTempPrefix,
        // TempFileName in the "DataLink" CodeFilePath folder; the pause only after a copy.
        CodeFolder,
    };
    WorkTemplate workTemplate = WorkTemplate::ProgramFolderTempPrefix;
    // A work database that is there but cannot be used (not a database, damaged, or without the
    // tables of its template) is replaced from its template before it is opened: it holds nothing
    // that is not made again from the data files (the agent's staging, the filing screen's list).
    // The replacement is told through notice (without one, in a message box); where it fails, it
    // is reported and the run is asked to stop (endRun). Otherwise the file is opened as it is.
    bool unusableWorkReplaced = false;
    // A main or action data file that cannot be opened ends the run: the failure is flagged, logged
    // and reported unless the file was only locked, the run is asked to stop (endRun), and the two
    // files are not tried again. Otherwise the main file is silent when locked and reported
    // otherwise, and the action file is shown in a plain box naming ActionDB().
    bool dataFileFailureEndsRun = false;
    // MailboxDB is a second handle of its own on the e-mail file, with its own reports; otherwise
    // it is the EmailDB handle itself.
    bool mailboxHandleOfItsOwn = false;

    // --- Statements and records --------------------------------------------------------------
    // DB_Execute and rstRecord_Update work on the action data file when the statement or table
    // name holds "Action" (case counts, anywhere), else on the main data file.
    bool actionNamesChooseActionFile = false;
    // How DB_Email_Execute reports a failure (a row deleted under it by the other program is
    // passed over quietly by both).
    enum class EmailExecuteReports {
        // The error; the statement only in debug mode; "Record is deleted" in the text is quiet too.
        ErrorThenStatementInDebug,
        // Error and statement through ShowErr in debug mode; outside it both only to the log.
        LoggedOutsideDebug,
    };
    EmailExecuteReports emailExecuteReports = EmailExecuteReports::ErrorThenStatementInDebug;
    // A statement on a file that failed to open reports why the file failed to open; otherwise
    // "The data file is not open".
    bool executeNamesOpenError = true;
    // Who stamps the audit fields and how a user number of 0 is written (common/RecordAccess.h);
    // the user is always Get_UserIDNo.
    bool appendWritesZeroUser = false;
    bool updateWritesZeroUser = true;
    // rstRecord_Update reports a failure through ShowErr; otherwise it gives false quietly.
    bool updateFailureReported = false;
    // How Getf_NextID reads the last key.
    KeyNumberReading nextIdReading = KeyNumberReading::Leading;
    // How Getf_Find reports a source it cannot read.
    enum class FindReport {
        // "Getf_Find():- Problem with table/query  - <source>-<field>   <error>".
        OneLine,
        // The error, then "Getf_Find():- Problem with table/query:<source>  Field:<field> ...".
        ErrorThenDetails,
    };
    FindReport findReport = FindReport::OneLine;
    // Getf_FindValue looks for its key without the blanks around it.
    bool findValueTrimsKey = true;

    // --- The Param table ---------------------------------------------------------------------
    // Get_Param of a name without a row adds it and looks again, at most three lookups; otherwise
    // it adds the row and gives Null at once.
    bool paramLooksAgainAfterAdding = false;
    // Get_Param without the main data file reports "Fn: Get_Param(). " and why; otherwise it gives
    // Empty quietly (the opening has reported, and the run is ending).
    bool paramReadReportsClosedFile = true;
    // How Set_Param stores a value.
    enum class ParamWrite {
        // "No Database File set!!" without a main data file path; the update, and when it changed
        // nothing the row added and the update once more. Set_Param_2 is all of it.
        UpdateThenAdd,
        // The row added first when missing (never for an empty name), then the update. Set_Param_2
        // is the update alone.
        AddThenUpdate,
    };
    ParamWrite paramWrite = ParamWrite::UpdateThenAdd;

    // --- The current user --------------------------------------------------------------------
    // zUser_Load of a number without a row: "User ID or Password not found for User ID No <n>";
    // otherwise "User ID or Password not found.".
    bool userNotFoundNamesNumber = false;
    // zUser_Load(0) looks the number up like any other; otherwise it does nothing.
    bool userZeroLoads = false;
    // Get_UserIDNo looks for the login name without the blanks around it, and a main file that is
    // not open is reported (in a plain box "<why> Get_UserIDNo()", and by zUser_Load through
    // ShowErr); otherwise the name is looked for as given through Getf_FindValue, and zUser_Load
    // stays quiet.
    bool userLookupTrimsAndReports = true;

    // --- Settings ----------------------------------------------------------------------------
    // LogFilePath is read from the "ZymAgent.Ini" in the server system folder, so that the logs of
    // every workstation lie in one place; otherwise from the program's own copy.
    bool logFolderFromServerCopy = false;
    // RowNoMax written back when the key is missing or 0.
    int defaultRowNoMax = 550;
    // RowNoMax must be a whole number ("Type mismatch" is reported and 0 given); otherwise its
    // leading number counts.
    bool rowNoMaxStrict = false;
    // The holding-area root made when DocPathHoldingArea is empty is created with every missing
    // level; otherwise with its parent at most.
    bool holdingRootCreatesEveryLevel = false;
    // Which zmtMailbox reader the mailbox getters use.
    enum class MailboxReader {
        // prmGetf_Mailbox_FieldValue2 on the EmailDB handle: errors reported with that name.
        ReportedField,
        // prmGetf_Mailbox_FieldValue through Getf_Find_MailboxDB; the run's mailbox row is read once
        // per run when a run has a snapshot.
        Lookup,
    };
    MailboxReader mailboxReader = MailboxReader::ReportedField;

    // --- Mail store --------------------------------------------------------------------------
    // rdoLogon shows what it logs on to in the status window and hides it on every way out.
    bool logonStatusLines = true;
    // A failed Exchange log-on is reported in three boxes and the log-on test still runs;
    // otherwise it ends the log-on like a failure of the other modes.
    bool exchangeFailureCaughtInPlace = true;
    // The hosted-Exchange user is the HostedExchangeUserID setting, else the mailbox name;
    // otherwise always the mailbox name.
    bool hostedUserFromSetting = false;
    // emGetf_Session2 shows the log-on's settings through ShowErr in debug mode.
    bool sessionDebugLine = false;
    // emGetf_EmailStore logs "Getting Folder Store.. " first.
    bool logsGettingFolderStore = false;
    // emGetf_FolderStore_2 falls back to the session's default store when ExchangeServerYN is off
    // and the name is not found, and reports "Failed at emGetf_FolderStore_2() ... Exchange Server -";
    // otherwise the named store only, "Fn: emGetf_FolderStore_2() for Folder Store: ... Error: ".
    bool storeFallsBackToDefault = false;
    // emGetf_FolderInbox logs the current mailbox on when no session is kept, and keeps it.
    bool inboxLogsOnAndKeepsSession = true;
    // emGetf_FolderSentItems reports a store that is not open.
    bool sentItemsReportsClosedStore = false;
    // emGetf_Message_4 reads RowNoMax first (which writes its default when missing).
    bool messageLookupReadsRowNoMax = true;

    // --- Hooks a program fills in --------------------------------------------------------------
    // Asks the run to end at its next safe point (the agent's Run_RequestStop).
    std::function<void(const QString &reason)> endRun;
    // The main data file's path that Set_Param checks before it writes (the filer keeps it in
    // gsDataFile); empty: no check.
    std::function<QString()> mainFileForParamWrites;
    // A line that must reach whoever looks at the run, whatever the logging switch (the agent's log
    // and standard output); empty: none.
    std::function<void(const QString &text)> notice;
    // A progress line of a long mail-store search (the agent's progress list); empty: none.
    std::function<void(const QString &text, int mode)> progressLine;
    // Whether this program holds the work database at the path alone, so that no other program has
    // it open (the filing screen's hold on the work file of its program folder); empty: never.
    std::function<bool(const QString &workFile)> holdsWorkFileAlone;
};

// The two programs' rules, without their hooks.
ProgramRules filerProgramRules();
ProgramRules agentProgramRules();

// The rules in force; the filer's until a program installs its own.
const ProgramRules &programRules();
void installProgramRules(ProgramRules rules);

// The audit rules of the record helpers under the rules in force.
const AuditRules &programAuditRules();

} // namespace zym
