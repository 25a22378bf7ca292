// ImportRun: the import run of one mailbox: stage 1, then the e-mail records of a new batch, the matching and the marks, stored together.
#pragma once

#include "agent/core/MailboxOpen.h"
#include "agent/engine/Matching.h"

#include "platform/base/Result.h"

#include <QString>
#include <QVariantList>

#include <functional>

namespace zym {
class Database;
} // namespace zym

// What one import run did, for the log and the run's summary.
struct ImportRunCounts {
    qint64 staged = 0;
    qint64 added = 0;
    qint64 contactsMatched = 0;
    qint64 readyToFile = 0;
    qint64 attachments = 0;
    bool stored = false; // stage 2 and the marks were committed
    // Nothing was staged, no folder's mark moved and no error was reported: the run changed
    // nothing, and the time of the import is held rather than written (Set_Param_Held).
    bool foundNothing = false;
};

// The import run. With no session it takes emGetf_Session2's for the mailbox. The Email,
// EmailFile and EmailCompanyContact rows, the matching and the new high-water marks are written in
// one transaction: an import stopped anywhere leaves either all of them or none, and the next run
// takes every message exactly once. The time of the import ("ImportDateTime_Last") is written
// with the settings held for it, unless the run found nothing: then it is held too, and goes with
// a settings write the run makes anyway or is dropped at the run's end.
ImportRunCounts emEmails_Import_Run(qint32 mailboxId, zym::SessionRef session);

// What the stage-2 steps tell while they work: lines for the progress list (text and mode, as
// ShowMessageList takes them) and notes for a person watching a run in debug mode. Empty: nothing
// is told.
struct ImportListener {
    std::function<void(const QString &text, int mode)> progress;
    std::function<void(const QString &text)> debugNote;
};

// Stage-2 steps on the e-mail data handle, inside the run's transaction. They report nothing
// themselves: a failure comes back with its text ("<routine>(): " and the error) for the import
// run to report, and the transaction rolls the steps back together.
// The Email rows of the staged messages not stored before, under the batch; gives how many were
// added. reFile: a filed e-mail met again goes back to ready to file (prmGetf_FileToOutlookYN, read
// before the transaction: a setting read inside it could wait on the transaction's own locks).
// The id of the first row added goes to batch.firstEmailId, which the later steps and the counts
// take to find the batch's rows.
zym::Result<qint64> emEmails_Append(zym::Database &email, ImportBatch &batch, bool reFile, const ImportListener &listener);
// Stores one new Email row, Not Allocated (FiledStatusID 3) and not a job's (FileToJobYN 0), from
// its values in this order: ReceivedTime, OutlookMsgUniqueID, EntryID_OOM, OriginatedInActionLogYN,
// VeltoGUID, CompanyID_TEMP, CompanyContactID, ContactName, ContactEmailAddress, EmailSentDateTime,
// EmailSubject, EmailSubjectForFilename, BodyText, UserIDNo, MailboxID, InboundYN, InOutID,
// EmailDocPath, EmailDocFileName, EmailDocSHA256, EmailDocSize, EmailDocIdentity, BatchID,
// yyEmailID_Source, ReadYN, InternalYN, CreatedTS, CreatedByUserID, LastUpdatedTS,
// LastUpdatedBYUserID. A message imported before is refused as a duplicate key, which the caller
// tells apart from any other error.
zym::Result<qint64> emEmail_Append_One(zym::Database &email, const QVariantList &row);
zym::Status emEmails_Update_FromYY2(zym::Database &email, const ImportBatch &batch);
zym::Status emEmailFile_Append(zym::Database &email, const ImportBatch &batch);
zym::Status emEmailCoCo_Append(zym::Database &email, const ImportBatch &batch);

// Records where an e-mail's message file lies; a mailbox id of 0 changes nothing.
void emEmail_EmailFileRef_Update(qint64 emailId, const QString &folder, const QString &fileName);
