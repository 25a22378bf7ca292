// Allocation: allocating the selected e-mails of the filing list to a node of a folder tree, writing each allocation whole to the work list.
#pragma once

#include <QString>
#include <QtGlobal>

namespace zym {

class FilingForm;

// What a folder node stands for, read from its key and its parent's key alone (TreeKeys.h):
//   "jun" Junk, "Per" Personal (nothing else);
//   the company of a "Com" key, replaced by the parent's when the parent is a "Com" node (a job or a
//   contact under its company); the company of a "CoCoCo" node of "By Company/Contact" (a contact
//   node's company is its parent's);
//   the job of a job key ("Job0", "Job1", "Job2"), and for a discipline ("Stg") the discipline and
//   the job of its parent node.
// Any other key (a root, a creation node, an e-mail node) stands for nothing.
struct AllocationTarget {
    bool junk = false;
    bool personal = false;
    qint32 companyId = 0;
    qint32 jobId = 0;
    qint32 staffGroupId = 0;

    bool operator==(const AllocationTarget &) const = default;
};
AllocationTarget allocationTargetOf(const QString &key, const QString &parentKey);

// Whether a target takes e-mails of different senders in one go: Junk, Personal and every job node
// do; a company, contact or discipline takes only e-mails that share the sender.
bool targetTakesAnySender(const QString &key);

// The skip rule of one selected line: its contact text (apostrophes removed) differs from the
// reference (the first non-empty contact text met) and the target takes one sender only. A line met
// while there is no reference yet is never skipped.
bool allocationSkipsLine(const QString &referenceContact, const QString &lineContact, const QString &targetKey);

// One e-mail's allocation as the work list holds it. Ids of 0 are written as Null ("none").
struct Allocation {
    qint32 emailId = 0;
    bool junk = false;
    bool personal = false;
    qint32 companyId = 0;
    qint32 contactId = 0; // 0: the e-mail keeps the contact it has
    qint32 jobId = 0;
    qint32 staffGroupId = 0;
};

} // namespace zym

// Allocates every selected line of the list (from the last to the first) to the node of the
// favourites tree (fFavourites) or the destination tree with that index; nothing for no node, an
// e-mail node, or while the list shows a record list. With the descriptor switch on
// (gfUseDescriptorInFileNameYN) and a target other than Junk or Personal, the topic dialog is shown
// once, on the subject of the bottom-most selected line (the first line when none is selected);
// Cancel allocates nothing. Lines the skip rule leaves out stay in the list, selected. Each other
// line is written (Filer_AllocateEmail) under one status line for the whole walk; once it is
// written its e-mail node (caption Getx_EmailNodeText) stands under the target node, moved there
// from any node of either tree it stood under before, and at the end of the walk the lines written
// leave the list together. A line that could not be written stays. The e-mails left unallocated
// (another sender's, filed, deleted by another user, gone from the list) are told in one box at the
// end, each with its reason. Afterwards the
// pending allocations are saved when more than 10 wait, and the sender of the top-most selected line
// lends its contact to the other unfiled e-mails from that address (emContacts_CopyToSameAddress).
void Filer_Allocate_ToNode(zym::FilingForm &form, bool fFavourites, int nodeIndex);

// Allocates the e-mail of a list line's key ("Ema" and its id) to the node of targetKey whose
// parent has parentKey ("" for a root): Filer_AllocateEmail with the target the two keys stand for
// (allocationTargetOf). False, without a write, for a key that holds no e-mail.
bool Filer_AllocateEmail_ToNode(const QString &lineKey, const QString &targetKey, const QString &parentKey,
                                bool ownStatusLine = true, QString *notAllocated = nullptr);

// Allocates one e-mail to a target and adds the favourites entry; true when written. The company is
// the target's, or, for a job without one, the job's own client. The contact is the one the e-mail
// has (matched at import, stamped by a click, or set by an earlier allocation), else the one its
// sender's address finds or makes in that company (Contact_AddFromEmail); Junk and Personal look
// for none. An e-mail that is no longer in the work list, was deleted by another user, is filed
// already (unfile it first), or whose contact could not be made, is reported and not written; the
// reason for the first three goes into notAllocated instead of a box when given. The write shows
// its own status line unless the caller shows one for a walk over many e-mails (ownStatusLine false).
bool Filer_AllocateEmail(qint32 emailId, const zym::AllocationTarget &target, bool ownStatusLine = true,
                         QString *notAllocated = nullptr);

// Writes the allocation whole into the e-mail's work-list row: Ready To File (FiledStatusID 1,
// ReadyToFileYN), the junk and personal marks, the company, job (with its number, and FileToJobYN
// set for a job) and discipline, each Null when the target has none, so a new allocation never
// keeps a field of an earlier one; the contact when given; the descriptor while the switch is on;
// the stamps and the change mark. Counts one more pending allocation. False, after a report, when
// the row could not be written or is gone. Shows the status line "Setting Up Folder List......"
// while it writes, unless the caller shows one (ownStatusLine false).
bool Filer_EmailList_SetAllocation(const zym::Allocation &allocation, bool ownStatusLine = true);

// Contact_AddFromEmail; 0 when no contact was found or made.
qint32 Filer_Contact_AddFromEmail(qint32 emailId, qint32 companyId);
