// AllocationSave: saving the allocations of the e-mail list to Email, and the filer's bulk updates of the e-mail data.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// Saves the pending allocations and then the new favourites when gnPendingAllocations is above 0,
// and closes the status window. The counter goes back to 0 only when both were saved; after a
// failure the rows stay marked and the next save tries them again. True when nothing is left
// pending (saved, or nothing was waiting).
bool emChanges_Save();

namespace zym {

// While one lives, emChanges_Save saves once: a later call inside the same click (the reload's own
// save, after the one of the Refresh button) gives the first call's result without trying again,
// so that what could not be saved is said once. They nest.
class SaveOnce {
public:
    SaveOnce();
    ~SaveOnce();
    SaveOnce(const SaveOnce &) = delete;
    SaveOnce &operator=(const SaveOnce &) = delete;
};

} // namespace zym
// The changes of the work file not yet saved: the marked rows of yyEmail_List and yyEmailFolder.
// A start finds those a quit could not save.
qint32 emChanges_PendingCount();

// Copies the allocation of every changed row of yyEmail_List into its Email row and clears the
// rows' change marks, all in one transaction: either every row is saved and unmarked, or nothing
// changes. An e-mail that has been filed meanwhile (by the agent) is not changed, unless the list
// shows it filed as well. An e-mail whose allocation someone else changed after the list loaded it
// (see emList_LoadedTake), or deleted, keeps what it has, and the user is told which and why; so
// is an e-mail the agent is filing just now (it stays pending). True when saved.
bool emAllocations_Save();
// After a save refused the allocations of these e-mails (another user or the agent changed them, or
// deleted them): the work-list rows of those changed take what Email holds now, and the handler
// the filing screen set removes the nodes of all of them from its folder trees.
void emAllocations_RefusedTake(const QList<qint32> &changed, const QList<qint32> &gone);
void emAllocations_SetRefusedHandler(std::function<void(const QList<qint32> &)> handler);
// The condition that the Email row (by its name in the statement) still holds the allocation this
// workstation last knew of it (yyEmail_Loaded; a row it knows nothing of passes). Every write of
// the screen to an Email row carries it in its WHERE and checks the rows it changed, so that a
// change another user or the agent made after the screen read the row is never undone.
QString emList_UnchangedSql(const QString &row);
// Notes what the e-mail holds now as what this workstation knows of it, listed or not: after its
// own write to the e-mail, inside that write's transaction.
void emList_LoadedNote(qint32 emailId);
// Makes the work table of the allocations the list loaded (yyEmail_Loaded) where the work
// database has none yet; false after a reported failure.
bool emList_LoadedTableMake();
// Notes the allocation the e-mail (every listed e-mail when 0) holds now as the one the list
// loaded: after a load, and after this workstation wrote Email itself. Rows with a pending change
// keep what they had unless pendingToo.
void emList_LoadedTake(qint32 emailId, bool pendingToo);
// What the Email row (by its name in the statement) is allocated to, as one value that compares
// whole with what yyEmail_Loaded holds.
QString emList_AllocationSql(const QString &row);
// The statement of emList_LoadedTake, on the e-mail handle, for the listed e-mails that pass the
// filter (a condition on Email AS e and work.yyEmail_List AS l).
QString emList_LoadedTakeSql(const QString &filter, bool pendingToo);
// Notes the company a saved change of the contact's company gave its e-mails (this workstation's
// own change) in what the list loaded of them, so that their next save here is not taken for a
// conflict.
void emList_LoadedCompanyMoved(qint32 contactId, qint32 companyId);
// Takes this workstation's own write of the fields (named as in Email) into the e-mail's Email row,
// a record dialog's save, into the work list: a pending allocation of the e-mail carries the values
// written, the later change, and what the list loaded of them is what Email holds now; so the save
// neither undoes that write nor counts it as another user's change.
void emList_OwnFieldsWritten(qint32 emailId, const QStringList &fields);
// Adds the favourites new in the cache to EmailFolder (a pair already there is not added again),
// names their companies and clears their marks, in one transaction. True when saved.
bool emFolderList_Save();

// Rebuilds EmailFolder from the e-mails created in the last days (0: 200), emptying it and the
// cache first when clearFirst; one entry per contact and job, a closed job's as the contact's entry
// without a job. Pairs already there are not added again, so a second build adds nothing. Fills
// names, drops closed jobs, fills contact addresses and reloads the cache. The entries added.
qint64 emEmailFolder_Build(bool clearFirst, qint32 days);

// Gives every contact without an address the address of one of its e-mails.
void emContactEmails_Fill();
// Sets status 3 on the e-mails of the mailbox (of all when 0) whose status is Null or 0.
void emFiledStatus_Fix(qint32 mailboxId);
// Sets the e-mail's CompanyID_TEMP (every e-mail's when 0) to its contact's company where it has none.
void emCompanyID_TEMP_Set(qint32 emailId);
// Deletes the e-mail with its attachment (EmailFile) and addressee (EmailCompanyContact) rows, in
// one transaction; true when the e-mail was there and is gone. Its files and mail-store item stay.
bool emEmail_Delete(qint32 emailId);
// Fills contact and company of the not yet filed e-mails from the contact with their address; the
// rows changed.
qint64 emContacts_Match();
// Gives the not yet filed e-mails of the address that have no contact the contact (and company)
// of an e-mail of that address that has one; the rows changed (-9 after a reported failure). With
// no such e-mail nothing is written (nor waited for); when another program holds the e-mail file
// past the wait, the box says that those e-mails were not given the contact, and when they will be.
qint64 emContacts_CopyToSameAddress(const QString &address);
// Its statement (values: the time, the address twice): it reads the e-mails of the address by
// their index, not the whole table.
QString emContacts_CopyToSameAddressSql();
