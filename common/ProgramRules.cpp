// ProgramRules: the filer's and the agent's values side by side, and the rules in force.
#include "common/ProgramRules.h"

#include "common/CurrentUser.h"
#include "common/ZymAgentIni.h"

namespace zym {

// Builds the two rule tables and holds the single set that shared code reads through
// programRules(). Each builder starts from a default ProgramRules and sets plain values only, so
// the hooks stay empty until the installing program fills them in. installProgramRules overwrites
// the set in force and then carries its audit flags into a second shared object, which
// programAuditRules hands to the record helpers. Until the first install, both accessors answer
// with the filer's values.
ProgramRules filerProgramRules()
{
    ProgramRules r;
    r.program = ProgramRules::Program::Filer;
    r.defaultActionFileName = ini::kDefaultFilerActionFileName;
    r.workTemplate = ProgramRules::WorkTemplate::ProgramFolderTempPrefix;
    r.unusableWorkReplaced = true;
    r.dataFileFailureEndsRun = false;
    r.mailboxHandleOfItsOwn = false;

    r.actionNamesChooseActionFile = false;
    r.emailExecuteReports = ProgramRules::EmailExecuteReports::ErrorThenStatementInDebug;
    // Also picks the text notOpenText() gives, so it changes the Param table's messages as well as
    // those of statements.
    r.executeNamesOpenError = true;
    r.appendWritesZeroUser = false;
    r.updateWritesZeroUser = true;
    r.updateFailureReported = false;
    r.nextIdReading = KeyNumberReading::Leading;
    r.findReport = ProgramRules::FindReport::OneLine;
    r.findValueTrimsKey = true;

    r.paramLooksAgainAfterAdding = false;
    r.paramReadReportsClosedFile = true;
    r.paramWrite = ProgramRules::ParamWrite::UpdateThenAdd;

    r.userNotFoundNamesNumber = false;
    r.userZeroLoads = false;
    r.userLookupTrimsAndReports = true;

    r.logFolderFromServerCopy = false;
    r.defaultRowNoMax = ini::kDefaultFilerRowNoMax;
    r.rowNoMaxStrict = false;
    r.holdingRootCreatesEveryLevel = false;
    r.mailboxReader = ProgramRules::MailboxReader::ReportedField;

    r.logonStatusLines = true;
    r.exchangeFailureCaughtInPlace = true;
    r.hostedUserFromSetting = false;
    r.sessionDebugLine = false;
    r.logsGettingFolderStore = false;
    r.storeFallsBackToDefault = false;
    r.inboxLogsOnAndKeepsSession = true;
    r.sentItemsReportsClosedStore = false;
    r.messageLookupReadsRowNoMax = true;
    return r;
}

ProgramRules agentProgramRules()
{
    ProgramRules r;
    r.program = ProgramRules::Program::Agent;
    r.defaultActionFileName = ini::kDefaultAgentActionFileName;
    r.workTemplate = ProgramRules::WorkTemplate::CodeFolder;
    r.unusableWorkReplaced = true;
    r.dataFileFailureEndsRun = true;
    r.mailboxHandleOfItsOwn = true;

    r.actionNamesChooseActionFile = true;
    r.emailExecuteReports = ProgramRules::EmailExecuteReports::LoggedOutsideDebug;
    r.executeNamesOpenError = false;
    r.appendWritesZeroUser = true;
    r.updateWritesZeroUser = false;
    r.updateFailureReported = true;
    r.nextIdReading = KeyNumberReading::Whole;
    r.findReport = ProgramRules::FindReport::ErrorThenDetails;
    r.findValueTrimsKey = false;

    // For a missing name, pass 1 of readParam adds the row and pass 2 finds it; a third miss ends
    // in Empty, not Null.
    r.paramLooksAgainAfterAdding = true;
    r.paramReadReportsClosedFile = false;
    // setParamNow adds the row before it calls Set_Param_2, so a direct Set_Param_2 for a name
    // without a row changes nothing and gives false.
    r.paramWrite = ProgramRules::ParamWrite::AddThenUpdate;

    r.userNotFoundNamesNumber = true;
    r.userZeroLoads = true;
    r.userLookupTrimsAndReports = false;

    r.logFolderFromServerCopy = true;
    r.defaultRowNoMax = ini::kDefaultAgentRowNoMax;
    r.rowNoMaxStrict = true;
    r.holdingRootCreatesEveryLevel = true;
    r.mailboxReader = ProgramRules::MailboxReader::Lookup;

    r.logonStatusLines = false;
    r.exchangeFailureCaughtInPlace = false;
    r.hostedUserFromSetting = true;
    r.sessionDebugLine = true;
    r.logsGettingFolderStore = true;
    r.storeFallsBackToDefault = true;
    r.inboxLogsOnAndKeepsSession = false;
    r.sentItemsReportsClosedStore = true;
    r.messageLookupReadsRowNoMax = false;
    return r;
}

namespace {

// Built on first use, so a read before any install already finds complete rules.
ProgramRules &rulesInForce()
{
    static ProgramRules rules = filerProgramRules();
    return rules;
}

AuditRules &auditInForce()
{
    static AuditRules audit;
    return audit;
}

void applyAudit(const ProgramRules &rules)
{
    AuditRules &audit = auditInForce();
    // The hook asks for the user at each call instead of storing a number here, so a user who
    // changes after the install is still stamped correctly.
    audit.userIdNo = [] { return static_cast<qint64>(Get_UserIDNo()); };
    audit.appendWritesZeroUser = rules.appendWritesZeroUser;
    audit.updateWritesZeroUser = rules.updateWritesZeroUser;
}

} // namespace

const ProgramRules &programRules() { return rulesInForce(); }

void installProgramRules(ProgramRules rules)
{
    // Replaces the whole object, hooks included: a table passed without hooks clears those
    // installed before. References from programRules() stay valid and show the new values.
    rulesInForce() = std::move(rules);
    applyAudit(rulesInForce());
}

const AuditRules &programAuditRules()
{
    // Runs once, for a caller that comes before any install and would otherwise get audit rules
    // without the user hook. Later installs call applyAudit themselves.
    static const bool applied = [] {
        applyAudit(rulesInForce());
        return true;
    }();
    (void)applied;
    return auditInForce();
}

} // namespace zym
