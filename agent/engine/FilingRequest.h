// FilingRequest: what filing one e-mail needs to know, and reading it from the filer's hand-off record "Vars.Ini".
#pragma once

#include "agent/core/MailboxOpen.h"
#include "platform/base/Result.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace zym {

// One e-mail to file: its allocation, its flags and where its message file lies. The mail-store
// step sets emailId to 0 once a personal filing has removed the row, so no status update follows.
struct FilingRequest {
    SessionRef session;              // none: the run's session, else one logged on for the mailbox
    qint32 emailId = 0;
    qint32 actionId = 0;
    qint32 companyId = 0;
    qint32 companyContactId = 0;
    qint32 jobId = 0;
    QString uniqueId;                // the message's entry id in the mail store
    qint32 mailboxId = 0;
    bool fileToExplore = false;
    bool fileToCRM = false;
    bool discard = false;
    bool personal = false;
    bool inbound = false;
    QString emailDocPath;            // folder of the message file, "/" at its end
    QString emailDocFileName;
    qint32 recordNo = 1;             // position in the caller's batch, from 1
    qint32 recCount = 1;
    qint32 addressTypeId = 1;
    bool showErr = true;
    QDateTime emailDateTime;
    QString subjectForFilename;
    bool duplicate = false;
    QString jobNo;
    QString staffGroupCode;
    bool internal = false;
    // Set by a step that finds the e-mail cannot be filed as things stand, for a reason that stays
    // from run to run, or that files it without something it lacked (FilingNote.h).
    QString filingNote;
    // Set by the mail-store step when the message is no longer in the mail store.
    bool messageGone = false;
    // Set when filing began: the message was found in the mail store and has been read there.
    bool messageRead = false;
};

// Reads the request from section "vars" of an INI file (23 keys, nEmailID to sStaffGroupCode).
// A numeric or flag key that is empty or not a number is an error naming the key and the step
// reached ("Step:1.1 ... nEmailID"); text keys may be empty. fInternalYN takes the number at the
// start of its text, so the filer's "False" reads as not internal. dEmailDateTime is read as
// "yyyy-MM-dd HH:mm:ss" (also with "T"), else in the workstation's own date formats.
Result<FilingRequest> readFilingRequest(const QString &iniPath);

} // namespace zym

// The filer's request in the agent's own folder ("Vars.Ini"), read and acknowledged at once, so
// that the filer may hand over its next request while this run still waits for its mailbox. A
// request that is missing or cannot be read is reported; nullopt then.
std::optional<zym::FilingRequest> emFileIt_One_Read();
// Files the one e-mail of a request read before (emFileIt_One_A reads and files in one go).
void emFileIt_One_A(zym::FilingRequest request);
