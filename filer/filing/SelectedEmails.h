// SelectedEmails: unallocating, unfiling, deleting and filing the selected e-mails of the filing list, one e-mail at a time, and the clean-up of old holding files.
#pragma once

#include <QString>
#include <QtGlobal>

namespace zym {

class FilingForm;
class KeyedTree;

// What the user can do to the selected e-mails, with the question each asks first.
enum class SelectedEmailsAction { UnAllocate, UnFile, Delete, FileIt };
QString selectedEmailsQuestion(SelectedEmailsAction action);

} // namespace zym

// The screen-level actions. With no selected line they do nothing. Otherwise each selected line is
// taken from the last to the first and its e-mail handled; a line leaves the list only when its
// e-mail was handled, so a line whose step failed (reported) stays. Unallocate, unfile and delete
// then rebuild the destination tree for gnTreeMode. File-It hands each selected e-mail to the agent
// in turn (each run ends before the next starts) and then reloads the list: an e-mail leaves it
// only when the agent filed it.
void zUnAllocate(zym::FilingForm &form);
void zUnFile(zym::FilingForm &form);
void zDeleteEmails(zym::FilingForm &form);
void zFileSelected(zym::FilingForm &form);

// Asks the action's question and, on Yes, runs it; Delete then clears the mailbox's import marks
// (Mailbox_ResetLastImported without its message). The handlers of the screen's buttons and of the
// Quick-File menu.
void Filer_SelectedEmails_Ask(zym::FilingForm &form, zym::SelectedEmailsAction action);

// The screen's "Unallocate" button: Filer_SelectedEmails_Ask for UnAllocate; an error raised on
// the way is reported as "Fn: cmdUnAllocate_Click () " and its text.
void cmdUnAllocate_Click(zym::FilingForm &form);

// One e-mail back to Not Allocated (FiledStatusID 3, ReadyToFileYN off) in Email and in the work
// list together, its allocation kept; with a tree, its node there goes. The write to Email holds
// only while the row is as this workstation last knew it (emList_UnchangedSql) and not filed, so an
// e-mail filed by the agent or allocated by another user since is refused, with the reason
// (unfile a filed one first). True when done.
//
// Each of these actions on an e-mail whose Email row is gone since the list was loaded (another
// user deleted it, or filed it as junk or personal mail) changes nothing, its line and its node
// staying, and says so: "... was deleted by another user after your list was loaded" (the
// selection's boxes gathered into one).
bool zUnAllocate_2_One(zym::KeyedTree *tree, qint32 nEmailID);

// One filed e-mail back to Ready To File: its filed document (with the attachment files filed
// beside it) moves from the document folder back into the mailbox's holding folder under a free
// name, and, in one transaction, Email and the work list take Ready To File, lose the action link
// and name the moved file, while the Action filing made for it goes with its ActionCompanyContact
// and ActionFile rows (an action the e-mail came from in the CRM stays; only the link goes). So a
// new allocation files it anew, from the holding area, with an action of its own. When the rows
// cannot be written the files move back. An e-mail that is not filed is refused, and so is one
// whose row changed after this workstation read it (the files move back). Only the message file
// filing put there for the e-mail moves (emFiledFile_Refusal): a "Filed To" that names any other
// file leaves the e-mail filed and that file where it is, with the reason. True when done.
bool zUnFile_2_One(zym::KeyedTree *tree, qint32 nEmailID);

// Deletes one e-mail: its Email row with its EmailFile and EmailCompanyContact rows and its
// work-list row, in one transaction, then its message and attachment files where they lie in the
// holding area. A filed document in a company or job folder is never deleted, nor a file the row
// names that is not the e-mail's own message (said). A row changed since this workstation read it
// is not deleted (said). True when done.
bool zDeleteEmails_2_One(zym::KeyedTree *tree, qint32 nEmailID);

// Removes the e-mail's node ("Ema" and the id) from the tree; nothing without a tree or a node.
void zTree_RemoveEmailNode(zym::KeyedTree *tree, qint32 nEmailID);
// Removes the node of that key unless it is a root (or there is none); a key names one node.
void zTree_RemoveNodeByKey(zym::KeyedTree &tree, const QString &key);
// After a filing run: an e-mail node of the destination or favourites tree stands for an
// allocation waiting to be filed, so the node of each e-mail that Email now holds as filed, or no
// longer holds (junk and personal mail), goes; one the agent left unfiled keeps its node.
void zTree_RemoveFiledEmailNodes(zym::FilingForm &form);

// Reloads the work list (which saves the pending allocations first) and fills the list for the
// screen's direction and that status.
void zListView1_Reload(zym::FilingForm &form, qint32 nFiledStatusID);

