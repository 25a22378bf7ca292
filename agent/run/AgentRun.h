// AgentRun: one start of ZymAgent: the data-file checks, the run for one mailbox, and how it ended.
#pragma once

#include "agent/core/AgentCommandLine.h"
#include "agent/core/AgentRunContext.h"
#include "agent/engine/FilingRequest.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace zym {

// How a start ended; the program's exit status, so that the launcher, cron and a person can tell.
enum class AgentExit : int {
    Success = 0,             // the run did what the line asked (or the parameter dialog was closed)
    Failed = 1,              // the run ended early on a reported error and did no further work
    NoWork = 2,              // the line asks for no import, filing or integrity check
    DataFileMissing = 3,     // a data file is missing; an unattended run ends, another shows the dialog
    MailboxBusy = 4,         // another run is working on the mailbox, or held the staging tables past the wait
    CompletedWithErrors = 5, // the run went to its end, but errors were reported on the way
};

// What a run hands on to the rest of the program: the engine's work and the parameter dialog.
// The program's own steps call the engine's entry points and show the dialog; a test records what
// the run asked for.
class AgentRunSteps {
public:
    virtual ~AgentRunSteps();

    // emEmails_Import_One, no session; false when the import found nothing and changed nothing.
    virtual bool importOne(qint32 mailboxId);
    virtual void fileAll(qint32 mailboxId);        // emFileIt_All
    // The hand-off record, read and acknowledged (emFileIt_One_Read); nullopt when it could not be.
    virtual std::optional<FilingRequest> readFileOne();
    virtual void fileOne(const FilingRequest &request); // emFileIt_One_A
    virtual void checkIntegrity(qint32 mailboxId); // emCheck_Integrity
    // Shows the parameter dialog (frmParams) and returns once it has been closed; false when this
    // process shows no windows, which is the default.
    virtual bool showParams();
};

// How long a FILEONE run waits for a mailbox another run holds (a scheduled import, another
// File-It) before it ends with MailboxBusy; a few minutes, and tests shorten it.
std::chrono::milliseconds fileOneLockWait();
void setFileOneLockWait(std::chrono::milliseconds wait);

} // namespace zym

// One start for a command line (the program's arguments joined by blanks): opens the work
// database (made from its template when missing) and checks the work, e-mail, main and action
// data files ("<path> does not exist!!" for each one missing). With "PARAMS" or a missing file the
// parameter dialog is shown instead of a run; under "AUTO" nothing is shown and nothing waits
// from the first step on: a missing file is logged and the start ends with DataFileMissing.
// Otherwise Main_Run. The start is one run: Main makes its AgentRunContext (the keyword flags, the
// settings read once) and hands it down. The services must be installed (installAgentServices).
// A start that ends other than with Success or MailboxBusy ends its log with the line that says so
// and why (Log_RunEnded), which also goes to the standard error output.
int Main(const QString &commandLine, zym::AgentRunSteps &steps);

// The run: sets the run flags (Agent_SetRunFlags), Init_Run, the holding area, the log's reset,
// for FILEONE the hand-off record (read and acknowledged before anything can hold the run up), the
// mailbox and its user (from "MAILBOXID=", else the login name), the mailbox's run lock (a FILEONE
// run waits for it up to fileOneLockWait, any other run leaves a busy mailbox at once), the
// mail-store test and Mailbox_Open; then, in this order, the import
// (IMPORT), the filing of all ready e-mails (FILEALL, not with FILEONE), the filing of the
// hand-off record's e-mail (FILEONE) and the integrity check (OutlookCheck); then zQUIT. Each end
// reports why and returns its exit status; a stop request (RunStop.h) ends the run before its next
// step, as does a mailbox lock found taken away (Run_StillHolds). An import that gave way to
// another run's at the work database's staging tables (ImportTurn) ends the run with MailboxBusy.
int Main_Run(zym::AgentRunContext &run, zym::AgentRunSteps &steps);

// The run's log file and folder (Log_InitForRun) and gfAutoFileYN (Param AutoFileYN, off).
void Init_Run();
// Whether the holding-area root exists after trying to make it (with its parent); reported when it
// does not, or when it is not a full path (files would land wherever the program was started).
bool Check_HoldingArea();
// Whether the mail-store layer is there to use: a session object can be made.
bool emTest_RedemptionInstalled();
// Releases the mailbox objects (Mailbox_Close); the caller then ends the run. The argument has no
// effect.
void zQUIT(int unused = 0);
