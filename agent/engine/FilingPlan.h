// FilingPlan: the moves of one e-mail's files into a document folder, written down before the first of them, so that a run stopped part way is finished by the next.
#pragma once

#include "common/FilingPlanText.h"
#include "common/mail/EmailFileProof.h"
#include "platform/base/Result.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace zym {

class OfficeFolderSet;

// An attachment whose file was in neither place when its e-mail was filed: not at its source in the
// holding area (gone before filing: a hand tidying the share, a virus scanner's quarantine), nor as
// the e-mail's own copy where it was to go.
struct GoneAttachment {
    qint64 emailFileId = 0;
    QString path; // where its row named it
};

// Where filing puts the e-mail's files now: the document folder of its allocation as it stands,
// and the name filing gives its message file there. A file a stopped run's plan moved there under
// the name filing gives it is where the e-mail's file belongs (OwnPlace::FilingPlace).
struct FilingPlace {
    QString folder; // "/" at its end
    QString messageName;
};

// The e-mail's moves, the message file's first when it moves at all. Once they are done, the
// e-mail's row names the message file's destination and each EmailFile row its file's name.
struct FilingPlan {
    qint64 emailId = 0;
    QList<PlannedMove> moves;
    // Whether the plan stands in its file already (written, or read back from it). A plan file
    // proves nothing about the files it names: anyone who can write the holding area can write
    // one. A file at a destination is taken as the move's own only when it is the very file the
    // system wrote or moved for the e-mail, as its rows recorded it (EmailFileProof's
    // ownCopyRefusal), with its bytes.
    bool written = false;
    // Read from the e-mail's unfile plan (unfilePlanFileName): the moves an unfile in the filer
    // began, from its copies in the holding area to the filed files it takes away.
    bool unfile = false;
    // What the e-mail's rows record of the files the moves take (by the move's emailFileId), read on
    // the main thread for a worker that does the moves (recordPlannedFiles); the main thread reads
    // the rows as it moves. A file moves only while it is the very file they record
    // (heldFileRefusal). Never written into the plan's file.
    QHash<qint64, RecordedFile> recorded = {};
    // The attachments found in neither place (left out of the moves): as the moves' rows are saved,
    // each row is made to name no file, and each is said in the log (forgetGoneAttachments).
    QList<GoneAttachment> gone = {};
    // Given when a plan a stopped run left is carried out into the folder filing uses now.
    std::optional<FilingPlace> place = std::nullopt;
};

// Gives a free full path for a destination that another file took meanwhile.
using FreePath = std::function<QString(const QString &takenPath)>;

// Where an e-mail's plan is kept while it is carried out: the "Filing" folder of the holding area.
QString filingPlanPath(qint64 emailId);

// The plan left by a run that stopped before finishing it; nothing when there is none. A plan that
// cannot be read, that is no plain file (a link, a pipe) or larger than kMostPlanBytes, that would
// move a file from outside the holding area (or, for the message file, the document folders), or
// move one to a place outside the document folders (links resolved), is an error.
Result<std::optional<FilingPlan>> readFilingPlan(qint64 emailId);

// What the e-mail's rows name now of a plan a stopped run left. Its sources must be where the rows
// name the files (an attachment's in the e-mail's holding folder), and every destination beside
// the message file's destination or below it; any other plan is Foreign.
enum class LeftPlan {
    Saved,           // its destinations: the moves are done and saved; only the file is left
    NotSaved,        // its sources: the run stopped after (some of) the moves, before saving them
    AttachmentsOnly, // attachments going beside the message file the row names
    Foreign,         // neither: the plan does not describe this e-mail's files
};
LeftPlan leftPlanState(const FilingPlan &plan);

// Finishes the e-mail's plan that a stopped run left, before anything else is done to the e-mail.
// A saved plan is deleted. One whose moves were not saved is carried out when every destination
// lies inside place's folder, the folder filing the e-mail would use today (none: it would use
// none); otherwise its files go back to where the rows name them and the plan is deleted. A plan
// of attachments only is carried out. A file is taken from a destination (as moved, or to be put
// back) only when its source is empty and it is the e-mail's own copy: the very file the system
// wrote or moved for it (its identity one the rows recorded), with the bytes recorded of it, and
// no other e-mail's row names it; where the office's files were copied or restored since the rows
// recorded them (no identity can be compared), a file the plan carried out put where filing puts
// the e-mail's file (place, under the name filing gives it) with the recorded bytes is taken too
// (ownCopyRefusal). Equal bytes, a name or the plan's word never make another file
// the e-mail's, and an e-mail imported before identities were recorded has no such copy. A file of
// the e-mail's set aside under "<name>.moving" beside its empty source (as an earlier version of
// filing left it) takes its name back first; any other file under that name is left where it is.
// While the e-mail's own file is at the source, the file at the destination stays where it is,
// whatever it holds, unless it is the e-mail's own copy too (a move across file systems stopped
// between its copy and the removal): that copy goes. Every file a plan would take is checked
// before its first move. A plan that cannot be read, fails the checks, does not describe the
// e-mail's files or would take a file that is not the e-mail's is left alone and is the error
// (kPlanRefused where the plan itself is not to be trusted: setAsideRefusedPlan).
// A file at a move's source that is not the e-mail's own, as its rows recorded it (a file another
// hand, or another e-mail's import, put under its name), is left where it is: where the e-mail's own
// copy stands at the destination already that move is done, otherwise the plan goes no further
// (kSourceNotOwn). The attachments it found in neither place come back in gone.
Status finishLeftFilingPlan(qint64 emailId, const std::optional<FilingPlace> &place, const FreePath &freePath,
                            QList<GoneAttachment> *gone = nullptr);

// Writes the plan whole and synced, then does each move that is not done yet and points the rows
// at the moved files in one transaction; the plan is deleted only after that. Inside a filing
// batch (FilingBatch) the rows are written in the batch's transaction, and the batch flushes the
// plan and the moved files before its commit and deletes the plan after it. A move that finds
// a file at both places leaves the one at the destination where it is, whatever it holds, and
// takes freePath's name (finishLeftFilingPlan tells the one exception). A file found at its
// destination only is taken as moved only when it is the e-mail's own copy. A message file taken
// from a document folder (an e-mail allocated anew) moves only when it is the e-mail's by its
// bytes. A file at a source moves only while it is the very file the e-mail's rows record
// (heldFileRefusal): a plan with one that is not gives the error kSourceNotOwn before its first
// move, and that file is left where it is. An attachment found at neither place is left out (gone,
// its row made to name no file as the rows are saved); a message file found at neither place, a
// move that fails or rows that cannot be written give the error, and the plan stays for the next
// run. A move on one file system is a rename, which keeps the file; one between the holding area
// and a document folder on another file system is a copy and a removal, the copy known to the
// e-mail's rows as its own before it takes its name (committed at once) and the original removed
// only while it is the file that was copied: a run stopped anywhere leaves the e-mail's file at one
// place, or at both as the e-mail's own, which the next run finishes from. The rows then name the
// file at each destination as the e-mail's own. The plan comes back with the moves as they were
// done. The moves go through folders (when given: those the filing opened for the plan), each
// folder opened once for all of them.
Status carryOutFilingPlan(FilingPlan &plan, const FreePath &freePath, OfficeFolderSet *folders = nullptr);

// carryOutFilingPlan in its two parts: the plan written and the moves done (inBatch: inside a
// filing batch, which flushes them), then the rows pointed at the moved files. The first may run
// on a worker thread, given the plans' folder (filingPlanFolder(), read on the main thread) as
// workerPlanFolder, and freePath safe there too: it then touches no data file and no setting, and
// a move it cannot judge or make without the rows (a source that is not there, whose file at the
// destination may be the one moved; a move between file systems, whose copy the rows record first)
// gives the error kPlanLeftToMainThread, after which carryOutFilingPlan on the main thread
// finishes the plan. The files are moved through their folders opened from the office's base
// folders with no link followed (officeBaseFolders, read on the main thread and given to a worker
// as workerBases).
constexpr int kPlanLeftToMainThread = 3;
// The error code of a plan that is not to be trusted: one that cannot be a plan of the e-mail, names
// moves filing never makes, does not describe the e-mail's files, or would take a file that is not
// the e-mail's. Apart from the codes of the file operations (files::FileError) and the data files,
// which the plan's moves and rows pass on: a move that fails is no reason to set a plan aside.
constexpr int kPlanRefused = 1002;
// The error code of a plan one of whose sources holds a file that is not the e-mail's own (its rows
// record another file, or other bytes): the file is left where it is and the e-mail waits, its note
// saying which file and why. The plan itself is sound and stays.
constexpr int kSourceNotOwn = 1003;
Status moveFilingPlanFiles(FilingPlan &plan, const FreePath &freePath, bool inBatch, const QString &workerPlanFolder,
                           const QStringList &workerBases = {}, OfficeFolderSet *folders = nullptr);
Status saveFilingPlanRows(const FilingPlan &plan);

// Reads what the e-mail's rows record of each file the plan's moves take into plan.recorded, on the
// main thread, for the worker that carries the plan out. A row that cannot be read, or a source that
// another e-mail's row or left plan names (holdingNameHeld), is left out: its move is then left to
// the main thread, which judges it.
void recordPlannedFiles(FilingPlan &plan);

// Before a filing run moves any of them: the files of the e-mails (the mailbox's ready e-mails)
// that stand where their rows name them and hold the bytes recorded of them, but whose identity the
// rows do not record (the office's files were copied, restored or saved again since), have it
// recorded anew, in one transaction, committed before the first move. A run stopped after such a
// file moved then finds the moved file known to the rows as the e-mail's own. A file another
// e-mail's row or left plan names is left to the filing, which refuses it.
void recordHeldFilesAnew(qint32 mailboxId, const QList<qint64> &emailIds);

// Makes the rows of the plan's gone attachments name no file (each only while it still names the
// file it named), in the caller's transaction, and says each in the log; saveFilingPlanRows does
// this with the moves' rows. A row that names a file whose file is gone would name whatever file
// takes that name later, another e-mail's too.
Status forgetGoneAttachments(const FilingPlan &plan);
// The words for the e-mail's note on its gone attachments: empty when there are none.
QString goneAttachmentsNote(const QList<GoneAttachment> &gone);

// Finishes the unfile the filer began and did not finish, as its plan (unfilePlanFileName) tells,
// before anything else is done to the e-mail. One whose rows were never written (the rows name the
// filed files) only goes: the e-mail is filed as it was. One whose rows name the copies in the
// holding area is finished as a put-back is (finishLeftFilingPlan): a filed file goes only while it
// and its copy are both the e-mail's own, as the rows recorded them, and one whose copy is gone
// comes back in its place. A plan that does not describe the e-mail's files, or would take a file
// that is not the e-mail's, is the error kPlanRefused.
Status finishLeftUnfile(qint64 emailId);

// Clears what stopped runs left in the plans' folder, for the e-mails of the mailbox (whose runs
// the caller keeps out): spare plan files (finishFilingPlan) and half-written replacements go;
// a plan whose moves were saved goes; one of an e-mail that is no longer ready to file whose
// moves were not saved has its files put back where the rows name them (finishLeftFilingPlan
// without a folder); a plan of a ready e-mail is left to that e-mail's filing. A plan of another
// mailbox's e-mail is left to its own runs; a plan that cannot be trusted (kPlanRefused) is set
// aside (setAsideRefusedPlan) and reported once; a refusal a later filing made moot goes
// (dropMootRefusedPlans).
void clearFinishedFilingPlans(qint32 mailboxId);

// Sets aside the e-mail's plan (its unfile plan with unfile) that the agent refused (kPlanRefused,
// for the reason given): it is kept for the administrator in the plans' folder under a name no run
// reads again (the plan's name with ".refused-" and the date and time after it), the reason goes
// to the e-mail's FilingNote, and
// the e-mail is no longer held up by it (the filer waits only for "<id>.plan"). Returns the text
// the caller reports (to the log, once): the reason, and what became of the plan (left alone where
// it could not be renamed: the plans' folder is no folder of its own, say).
QString setAsideRefusedPlan(qint64 emailId, const QString &reason, bool unfile = false);

// Takes away the filing plans of the mailbox's e-mails set aside above whose refusal a later filing
// made moot: the e-mail is filed (and has no plan under way), and the plan, read as a plan of it,
// describes what its rows name now, each destination the very file the rows record as the e-mail's
// own (LeftPlan::Saved, and its own copy there). Each goes with a line in the log. A plan that could
// not be a plan of the e-mail, or names any other file, stays for the administrator; so does a set
// aside unfile plan. clearFinishedFilingPlans does this too.
void dropMootRefusedPlans(qint32 mailboxId);

// Takes a plan away once the commit that filed its e-mail is done. Within a filing batch the file
// stays as a spare under another name ("<id>.spare") that the next plan of this program is
// written over, since writing over a file costs far less than making one (some file systems
// search for a new file's inode past every file deleted in the last half minute); false when the
// plan could be neither kept nor deleted.
bool finishFilingPlan(const QString &planPath);
// The same for the plans a batch kept, each plans' folder opened once; the plans that could be
// neither kept nor deleted.
QStringList finishFilingPlans(const QStringList &planPaths);
// Deletes the spare plan files this program keeps: a filing batch does when it closes.
void dropSparePlans();

} // namespace zym
