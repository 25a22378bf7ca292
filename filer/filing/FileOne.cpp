// FileOne: the filing request read from the work list, its hand-over to the agent, and the Quick-File states.
#include "filer/filing/FileOne.h"

#include "filer/filing/ReportedRow.h"

#include "filer/core/AllocationSave.h"
#include "filer/core/DataFiles.h"
#include "filer/core/FirstRunSetUp.h"
#include "filer/core/Globals.h"
#include "filer/core/RecordHelpers.h"

#include "common/Messages.h"
#include "common/ParamSwitches.h"
#include "common/ValueHelpers.h"

namespace {

// Turns an e-mail's work-list row into a filing request and hands it to the agent. zFileOne reads
// the request first, then saves the pending allocations, then reads the status from the e-mail's
// own row, and calls ZymAgent_FileOne only when that status is 1. The small readers turn a Null
// column into 0 or false. quickFileItemsOff stands apart and maps a filed status to menu items.
qint32 intOf(const QVariantMap &row, const char *field)
{
    return static_cast<qint32>(Nz(row.value(QLatin1String(field)), 0).toLongLong());
}

// Any value other than 0 counts as set, so both 1 and -1 give true.
bool flagOf(const QVariantMap &row, const char *field) { return intOf(row, field) != 0; }

QString textOf(const QVariantMap &row, const char *field) { return zym::valueText(row.value(QLatin1String(field))); }

} // namespace

namespace zym {

std::optional<FilingRequest> listedFilingRequest(qint32 emailId)
{
    const std::optional<QVariantMap> found = reportedRow(
        TempDB(),
        QStringLiteral("SELECT ActionID, CompanyID, CompanyContactID, JobID, OutlookMsgUniqueID, DiscardYN, PersonalYN, "
                       "InboundYN, EmailDocPath, EmailDocFileName, EmailSentDateTime, EmailSubjectForFilename, "
                       "DuplicateYN, JobNo, StaffGroupID FROM yyEmail_List WHERE EmailID = ?"),
        {emailId});
    if (!found)
        return std::nullopt;
    const QVariantMap &row = *found;
    FilingRequest r;
    r.emailId = emailId;
    r.actionId = intOf(row, "ActionID");
    r.companyId = intOf(row, "CompanyID");
    r.companyContactId = intOf(row, "CompanyContactID");
    r.jobId = intOf(row, "JobID");
    r.uniqueId = textOf(row, "OutlookMsgUniqueID");
    r.mailboxId = gnMailboxID;
    r.fileToExplore = prmGetf_FileToExploreYN();
    r.fileToCRM = prmGetf_FileToCRMYN();
    r.discard = flagOf(row, "DiscardYN");
    r.personal = flagOf(row, "PersonalYN");
    r.inbound = flagOf(row, "InboundYN");
    r.emailDocPath = textOf(row, "EmailDocPath");
    r.emailDocFileName = textOf(row, "EmailDocFileName");
    // Text that is empty or not in ISO form gives an invalid QDateTime, not an error.
    r.emailDateTime = QDateTime::fromString(textOf(row, "EmailSentDateTime"), Qt::ISODate);
    r.subjectForFilename = textOf(row, "EmailSubjectForFilename");
    r.duplicate = flagOf(row, "DuplicateYN");
    // Without a job the number stays empty, even if the row still holds one.
    if (r.jobId != 0)
        r.jobNo = textOf(row, "JobNo");
    if (const qint32 staffGroup = intOf(row, "StaffGroupID"); staffGroup != 0)
        r.staffGroupCode = valueText(Getf_Find(QStringLiteral("zmtStaffGroup"), QStringLiteral("StaffGroupCode"),
                                               staffGroup, QStringLiteral("StaffGroupID")));
    return r;
}

// Of the five items named here, status 1 leaves UnAllocate and File on, status 2 leaves only
// UnFile, and status 3 leaves Junk and Personal. Any other status, 0 included, turns nothing off.
QStringList quickFileItemsOff(qint32 filedStatusId)
{
    switch (filedStatusId) {
    case 3:
        return {QStringLiteral("mnuoptQuickFile_UnAllocate"), QStringLiteral("mnuoptQuickFile_UnFile"),
                QStringLiteral("mnuoptQuickFile_File")};
    case 1:
        return {QStringLiteral("mnuoptQuickFile_Junk"), QStringLiteral("mnuoptQuickFile_Personal"),
                QStringLiteral("mnuoptQuickFile_UnFile")};
    case 2:
        return {QStringLiteral("mnuoptQuickFile_Junk"), QStringLiteral("mnuoptQuickFile_Personal"),
                QStringLiteral("mnuoptQuickFile_UnAllocate"), QStringLiteral("mnuoptQuickFile_File")};
    default:
        return {};
    }
}

} // namespace zym

bool zFileOne(qint32 nEmailID)
{
    using namespace zym;
    // Taken before the save and the other calls, and put into the request again just before the
    // hand-over, so the request carries the mailbox that was current when filing began.
    const qint32 mailboxId = gnMailboxID;
    std::optional<FilingRequest> request = listedFilingRequest(nEmailID);
    if (!request) {
        ShowErr(QStringLiteral("The e-mail %1 is not in the list: it was not handed over for filing.").arg(nEmailID));
        return false;
    }
    zSetUpData_Paths();
    // The agent reads the e-mail's Email row: it must carry the allocation made on the screen.
    emChanges_Save();
    const std::optional<QVariantMap> row =
        emailRowOrSayGone(nEmailID, QStringLiteral("FiledStatusID"), QStringLiteral("it was not handed over for filing"));
    if (!row) {
        // Every return after zSetUpData_Paths takes the status line down first; a new exit added
        // below needs the same call.
        ShowMessage(false);
        return false;
    }
    const qint32 status = intOf(*row, "FiledStatusID");
    // A Null status reads as 0 and is refused like any other. An e-mail already filed, status 2,
    // stops here too, so it is not handed over a second time.
    if (status != 1) {
        ShowErr(QStringLiteral("\"%1\" is not ready to file (status %2): it was not handed over for filing.")
                    .arg(listedEmailSubject(nEmailID))
                    .arg(status));
        ShowMessage(false);
        return false;
    }
    request->mailboxId = mailboxId;
    const bool handedOver = ZymAgent_FileOne(*request);
    ShowMessage(false);
    return handedOver;
}
