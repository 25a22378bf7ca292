// FileOne: filing one allocated e-mail: the order of its steps, the CRM step, the filed status and the job-contact link.
#pragma once

#include "agent/engine/FilingRequest.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace zym {

// What decides which filing steps run for one e-mail.
struct FilingSwitches {
    bool outlookOn = false;           // Param FileToOutlookYN
    bool discard = false;
    bool personal = false;
    bool duplicate = false;
    bool fileToCRM = false;
    bool groupForbidsExplore = false; // only for a company filing: a job filing ignores the group
    bool groupForbidsCRM = false;
};

// The steps themselves; each returns whether it succeeded. afterExplore runs only after an Explore
// step that succeeded (it flags the message "FILED").
struct FilingSteps {
    std::function<bool()> discard;
    std::function<bool()> explore;
    std::function<void()> afterExplore;
    std::function<bool()> store;
    std::function<bool(bool filedOk)> crm;
};

// What happened: which steps ran, their results, and whether the e-mail counts as filed.
struct FilingOutcome {
    bool discardRan = false;
    bool discardResult = false;
    bool exploreWanted = false;
    bool exploreRan = false;
    bool exploreResult = false;
    bool storeRan = false;
    bool storeResult = false;
    bool crmRan = false;
    bool crmResult = false;
    bool filedOk = false;
    bool cancelled = false;   // the row keeps FiledStatusID 1 and a later run takes it up again
};

// The decision order: a discard runs alone (its move only with Outlook filing on; a move that was
// not confirmed cancels it); otherwise the Explore step (not for a personal or duplicate e-mail,
// nor when the group forbids it), the mail-store step (with Outlook filing on, when the Explore
// step did not fail), and the CRM step (when asked for, allowed by the group, not personal and
// nothing failed). A duplicate is always cancelled, and so is a CRM step that gave no action.
FilingOutcome runFilingOrder(const FilingSwitches &switches, const FilingSteps &steps);

// A reason for a cancelled filing, for the log line.
QString filingCancelReason(const FilingOutcome &outcome, bool duplicate);

struct FilingStart;

// Files the e-mails of a batch filing one after the other as emFileIt_One does, with the file
// work of each (the plan and the moves into the document folder, the FILED rewrite and the move
// in the mail store) on worker threads, in the e-mails' order: the data files, the settings, the
// log and the mail store's folders stay with the main thread, which prepares each e-mail, and
// once the workers are done with it writes its rows and says its log lines, oldest first. The
// log lines of an e-mail begun while earlier ones are unfinished are held until those are said.
// A plan is written before the first move, the rows are written after the moves (so the batch,
// which flushes the moved files and the plans before its commit, commits them after), and the
// plan goes after that commit. Only inside an open FilingBatch.
class FilingPipeline {
public:
    FilingPipeline();
    // Finishes the e-mails in flight.
    ~FilingPipeline();
    FilingPipeline(const FilingPipeline &) = delete;
    FilingPipeline &operator=(const FilingPipeline &) = delete;

    // An e-mail begins: its log lines are held from here.
    void beginEmail();
    // It ends without file work (also when file() took it): its lines are said after those of
    // the e-mails before it.
    void endEmail();
    // Files the e-mail begun: its file work goes to the workers; a filing they do not take is
    // made at once, after the e-mails in flight are finished.
    void file(FilingRequest request);
    // Finishes every e-mail in flight (a stop, the end of the run).
    void finishAll();

    struct State;

private:
    void finishOldest();
    // Filed alone once those in flight are finished; started: what fileItStart found already.
    void fileAlone(FilingRequest &request, FilingStart *started);
    bool takes(const FilingRequest &request) const;

    std::unique_ptr<State> m;
};

// The number of worker threads of the batch filing (0: as many as the machine has, up to 4;
// below 0: none, every e-mail filed alone on the main thread).
void setFilingWorkers(int count);

} // namespace zym

// Files one e-mail. The e-mail's row must exist with FiledStatusID 1 ("Ready To File"), belong to
// the request's mailbox and hold the request's message id and company (or, without a company of
// its own, a contact of that company): any other request files nothing and says so. File moves
// that an earlier filing of the e-mail wrote down and did not finish are finished first; the
// message file's location is then taken from the row. True when the
// routine ran to its end (filed or cancelled); false when the session was not logged on, the
// message was unread and is held back, the row was missing or filed, or after an error.
bool emFileIt_One(zym::FilingRequest &request);

// The CRM step: the e-mail's Action (new, or the CRM action a sent message came from); for an
// e-mail that came from the action log, the action's file fields name the filed file (filedPath).
// When the e-mail ends without an Action, failure says so; filing then leaves the e-mail unfiled.
bool emFileIt_One_1_ToCRM(bool filedOk, qint32 emailId, qint32 recordNo, qint32 recCount, QString &filedPath,
                          QString &failure);

// Sets the e-mail's FiledStatusID: 3 when discarded, else 2 when filed, else 1; read: the message
// has been read in the mail store since its import, which ReadYN then says.
void emFiledStatus_Update(qint32 emailId, bool filed, bool discard, bool read);

// Records the e-mail's contact as a contact of its job, once: nothing when the e-mail has no job or
// no contact, or the link is there already.
void JobCompanyContact_Append(qint32 emailId);
// The same for several e-mails in one statement; a link two of them share is added once.
void JobCompanyContact_Append(const QList<qint32> &emailIds);
