// ExploreFiling: filing an e-mail's message and attachment files into its company, job or dump document folder under a readable name.
#pragma once

#include "agent/engine/FilingPlan.h"
#include "agent/engine/FilingRequest.h"
#include "common/OfficeFolders.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

// The filed message file name. Job form (staff group code given): job number, code, date,
// subject, time; company form otherwise: date, company (first 15 characters), initials, subject
// (first 35 characters), time; " - " between the parts and "-" before the time "hhmm". Cleaned of
// the characters a file name must not hold, ".eml" added, all in lower case.
QString Getx_EmailMessageFileName3(const QDateTime &emailDate, const QString &companyName, const QString &initials,
                                   const QString &subject, const QString &jobNo, const QString &staffGroupCode);
// Removes , . : * ? / \ | # ( ) > < & tab, vertical tab, " and ' and trims the blanks around it;
// every other control character becomes "_" (zym::withoutControlCharacters).
QString Getx_FileNameClean(const QString &text);
// The company's name and the contact's initials; both empty for company 0.
void Getf_EmailMessageFileName3(qint32 companyId, qint32 contactId, QString &companyName, QString &initials);
// Whether the address is a member of staff's (a zmtUser row with a non-zero UserIDNo).
bool Getf_UserIDNo_FromEmail(const QString &address);
// The name filing gives the e-mail's message file in its document folder (Getx_EmailMessageFileName3
// of the request's date, company, contact, subject, job and staff group).
QString filedMessageName(const zym::FilingRequest &request);

// The Explore step. False (nothing moved) when Explore filing is off, the target folder is
// refused, the message file may not be taken from where it lies, or the move fails; a reason that
// stays from run to run is left in the request's filingNote. The message file is taken from the
// holding area, or, for a filed e-mail allocated anew, from the document folder it was filed to.
// On success filedPath is the filed file, the e-mail's row names it, and its attachment files
// (when attachment filing is on for the direction) lie in the attachment folder. A file that is
// there already is never replaced: the new one takes a stamped free name. A message file that is
// missing does not hold up the rest of the filing: the row is pointed at the filed file when an
// earlier filing left it in the target folder; otherwise filedPath is empty and the note says the
// file was missing. Only where the folder the row names for it is no place of the office as it
// stands (it lies outside the holding area and the document folders the settings name, or is not
// there) is the e-mail not filed: its file may lie in the office under another path, and the note
// says which file was looked for, where, and what to do.
bool emFileIt_One_2_ToExplore(zym::FilingRequest &request, QString &filedPath);

namespace zym {

// Full paths chosen for files whose moves are still to be done: no other filing chooses them
// (nor a name a file has) until the reservation is dropped, when the files stand there.
class FiledNameReservation {
public:
    FiledNameReservation() = default;
    ~FiledNameReservation();
    FiledNameReservation(const FiledNameReservation &) = delete;
    FiledNameReservation &operator=(const FiledNameReservation &) = delete;
    // Only while choosing a name (inside the filing's own lock).
    void keep(const QString &path);

private:
    QStringList m_paths;
};

// The Explore step in its parts, so that the batch filing's workers do the moves: planned on the
// main thread, moved on a worker, the rows saved and the outcome told on the main thread.
struct ExploreWork {
    enum class Kind {
        Failed,  // nothing to move: the step fails (the reason is reported or in the note)
        Missing, // the message file was not where the row said
        Done,    // the files stand in the target folder already
        Moves,   // plan holds the moves to do
    };
    Kind kind = Kind::Failed;
    FilingPlan plan;
    QString target;
    QString storedName;
    QString plannedName;
    bool messageMoves = false;
    QString planFolder; // where the plan is written (a setting, read on the main thread)
    QStringList bases;  // the office's base folders the moves go through (read on the main thread)
    // The folders of the filing (the target, the attachment folder, the holding folder), each
    // opened once from those bases and used by the plan and its moves, on whichever thread.
    std::shared_ptr<OfficeFolderSet> folders;
    std::shared_ptr<FiledNameReservation> names = std::make_shared<FiledNameReservation>();
};

} // namespace zym

// Main thread: everything up to the moves.
zym::ExploreWork emFileIt_One_2_ToExplore_Plan(zym::FilingRequest &request);
// Any thread: the plan written and its moves done; touches no data file, no log and no setting.
zym::Status emFileIt_One_2_ToExplore_Move(zym::ExploreWork &work);
// Main thread: the rows pointed at the moved files (or the plan finished here, when the move
// left it to this thread); the outcome of the moves.
zym::Status emFileIt_One_2_ToExplore_Moved(zym::ExploreWork &work, const zym::Status &moved);
// Main thread: the step's result and filedPath, as emFileIt_One_2_ToExplore gives them.
bool emFileIt_One_2_ToExplore_Finish(zym::FilingRequest &request, zym::ExploreWork &work, const zym::Status &moved,
                                     QString &filedPath);

// Finishes the file moves that an earlier filing of the e-mail wrote down and did not finish (a
// run stopped part way), so that its row names where its files are: carried out when they go into
// the folder the request's allocation files to today, put back otherwise (finishLeftFilingPlan);
// true when there were none or they are done, false when they cannot be: the reason is kept as the
// e-mail's FilingNote (emFiling_ReportUnfiled), not counted as an error of the run. The attachments
// it found gone are added to the request's filingNote.
bool emFileIt_One_FinishPlan(zym::FilingRequest &request);

// The document folder that filing the e-mail puts its message file in, from its allocation as it
// stands; the reason when it has none.
zym::Result<QString> emFileIt_TargetFolder(const zym::FilingRequest &request);
