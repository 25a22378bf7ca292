// RecordDeletes: deleting a company, job, contact or user with its own rows, refused while other records still refer to it.
#pragma once

#include <QString>
#include <QtGlobal>

// Each deletes the record together with the rows that are only its parts, in one write, and answers
// whether the record was deleted. While other records still refer to it, nothing is deleted and the
// reason is reported through ShowErr ("The company cannot be deleted: it still has 2 contacts and 1
// job."), so no contact, job or e-mail is left pointing at a record that is gone. A record that is
// not there answers false without a message; a failure is reported.
//   company: refused while contacts, jobs or e-mails (their company, in Email and in the work list)
//            refer to it; its CompanyGroup and CompanyStaffGroup rows go with it.
//   job:     refused while e-mails (in Email and in the work list) are allocated to it; its JobTask
//            and JobCompanyContact rows go with it.
//   contact: refused while e-mails (in Email and in the work list) are of the contact; its
//            JobCompanyContact rows go with it.
//   user:    refused while the user owns a mailbox, so no mailbox is left without its owner.
bool Company_Delete(qint32 companyId);
bool Job_Delete(qint32 jobId);
bool Contact_Delete(qint32 contactId);
bool User_Delete(qint32 userIdNo);

// What became of a record added for a dialog that never closed, when it was to be taken away.
struct UnsavedNewRecord {
    enum class Outcome {
        TakenAway, // with its own rows
        Gone,      // not there any more
        Kept,      // why says why, for the user ("it was changed after it was added", "it still has 1 contact")
        NotNow,    // could not be done now (the file held past the wait, say): reported through ShowErr
    };
    Outcome outcome = Outcome::NotNow;
    QString why;
};
// Takes away a company or job that was added for a dialog which never closed (NewRecordMarks.h),
// with its own rows, as Company_Delete and Job_Delete do, but only while, under its file's write
// lock, it still holds exactly rowAsAdded and nothing refers to it. Nothing is shown but a failure.
UnsavedNewRecord Record_TakeAwayUnsavedNew(const QString &table, qint32 id, const QString &rowAsAdded);
