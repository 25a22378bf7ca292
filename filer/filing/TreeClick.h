// TreeClick: what a click, double-click or drop on a node of the destination tree does, and the click on a node of the favourites tree.
#pragma once

#include <QString>
#include <QtGlobal>

namespace zym {

class FilingForm;

// The kinds of destination-tree node a click tells apart by its key (TreeKeys.h).
enum class TreeClickKind {
    NewJob,          // "<New Job>" (under "By Job" or a company of "By Client/Job"), "<New Job1>"
    NewCompany,      // "<New Client>", "<New Prospect>", "<New Supplier>", "<New Company>"
    ProspectContact, // "ConP": a contact under its prospect company
    CompanyContact,  // "CoCoCo": a company of "By Company/Contact", or a contact under it
    Discipline,      // "Stg": a discipline under its job
    JobOnly,         // "Job1": a job of "By Job/Discipline", which takes no e-mail without a discipline
    EmailNode,       // "Ema": an e-mail allocated under a folder
    Folder,          // a company ("Com") or a job ("Job0", "Job2")
    Root,            // a grouping root, or any key none of the above reads
};

// The decision for one node, from its key and its parent's key.
struct TreeClickDecision {
    TreeClickKind kind = TreeClickKind::Root;
    qint32 companyId = 0; // the company of a contact node or of a company node of "By Company/Contact"
    qint32 contactId = 0; // the contact of a contact node
    qint32 emailId = 0;   // the e-mail of an e-mail node
    // The selected e-mails go to the node afterwards (to the new node, once its record was kept).
    bool allocates = false;
    // The focused e-mail's sender is looked up by address, and made a contact of the company when
    // none has the address: after a new company was kept, and on a company of "By Company/Contact".
    bool contactStep = false;

    bool operator==(const TreeClickDecision &) const = default;
};
TreeClickDecision treeClickDecision(const QString &key, const QString &parentKey);

} // namespace zym

// A click, double-click or drop on the destination tree's node with that index (0: empty space,
// nothing happens). The node becomes the tree's selected node; then, by treeClickDecision:
// a "New" node creates its company (in the group Client, Prospect or Supplier) or job through the
// record dialog and puts the record's node under its root or company; a contact node stamps its
// contact and company on the focused e-mail ("By Company/Contact" first gives a contact without
// company that company, and a company node there looks the sender up or makes it a contact); in
// folder-edit mode the node's record dialog opens instead of any allocation; an e-mail node offers
// to unallocate its e-mail ("Unallocate this email"), reloading the list on Yes; a job of "By
// Job/Discipline" is refused ("You must select a Discipline as well, not just the job!"); a root
// does nothing. Otherwise, with a focused e-mail line, the selected e-mails are allocated to the
// node (Filer_Allocate_ToNode). A new record that was discarded stops the click there. A new record
// kept by a button of its dialog that shows another list (Email List, a company's Contacts) is kept
// as by Save: the click allocates the selected e-mails to it on the list as the user left it, and
// the screen moves on afterwards (ScreenMoveHold). A quit at the system's request waits for the
// click to end (ScreenWork).
void zTreeview2_Click(zym::FilingForm &form, int nodeIndex);

// A new company in the group, proposed from the focused line's contact text and kept by its
// dialog, with its node added under the group's root (at the top level for a group without root)
// and selected; newNodeIndex is that node, 0 when the company was discarded, already shown in the
// tree ("Company already exists! New Record cancelled!") or its node could not be added
// (reported). Returns the company, also after a discard.
qint32 zTreeview2_NewCompany(zym::FilingForm &form, qint32 groupId, int &newNodeIndex);

// A new job for the company of parentKey (none under a root), kept by its dialog, with its node
// ("JobNo - JobName") added under parentKey (at the top level without one). The node's index; 0
// when the job was discarded.
int zTreeview2_NewJob(zym::FilingForm &form, const QString &parentKey);

// Folder-edit mode: opens the record dialog of the selected node of that key, modally: a job's,
// a company's (also for a company's "<New Job>") or a contact's; none for any other node
// (gfCancelledYN is set then).
void zTreeview2_EditNodeRecord(zym::FilingForm &form, const QString &key);

// A click on the favourites tree's node with that index: an e-mail node offers to unallocate its
// e-mail ("Unallocate this email", then the list is reloaded); any other node takes the selected
// e-mails (Filer_Allocate_ToNode).
void zTreeview3_Click(zym::FilingForm &form, int nodeIndex);

// The Quick-File menu's "Junk" (key "jun") and "Personal" ("Per"): that node of the favourites
// tree becomes its selected node and takes the selected e-mails. The favourites are built first
// when the tree does not hold the node yet.
void Filer_QuickFile_JunkOrPersonal(zym::FilingForm &form, const QString &nodeKey);
