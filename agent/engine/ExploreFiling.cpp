// ExploreFiling: filing an e-mail's message and attachment files into its company, job or dump document folder under a readable name.
#include "agent/engine/ExploreFiling.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentRecords.h"
#include "agent/core/AgentSqlExecute.h"
#include "agent/core/DocumentFolders.h"
#include "agent/core/FilingParams.h"
#include "agent/core/GroupSwitches.h"
#include "agent/core/MessageList.h"
#include "common/SafePath.h"
#include "common/mail/EmailFileProof.h"
#include "agent/engine/FileSpecial.h"
#include "agent/engine/FilingNote.h"
#include "agent/engine/FilingBatch.h"
#include "agent/engine/FilingPlan.h"
#include "common/RecordHelpers.h"
#include "common/FileHelpers.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/StringHelpers.h"
#include "common/OfficeFolders.h"
#include "common/ValueHelpers.h"
#include "platform/files/Descriptor.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTime>

#include <memory>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString removeEach(QString text, const QList<QChar> &characters)
{
    for (const QChar c : characters) {
        text = zym::trimBlanks(text);
        text.remove(c);
    }
    return zym::trimBlanks(text);
}

QString Getx_PathNameClean(const QString &path)
{
    return removeEach(path, {QLatin1Char('|'), QLatin1Char('#'), QLatin1Char('*'), QLatin1Char('?'), QLatin1Char('>'),
                             QLatin1Char('<')});
}

// A name stored in a row names one file in one folder: anything that could lead elsewhere is refused.
bool plainFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

// Makes the document folder and those above it that are missing, below the document folder root
// that holds it, with no link followed on the way: a link put in the way of a company's or job's
// folder makes nothing where it leads. False after a report. A folder that is there already is
// opened by the moves themselves, in the same way (a link on the way fails them), off the main
// thread.
bool makeDocumentFolder(zym::OfficeFolderSet &folders, const QString &folder)
{
    if (Folder_Exists(folder))
        return true;
    const zym::Result<zym::files::FolderHandle> made = folders.folder(folder, zym::files::FolderHandle::Make::Yes);
    if (!made)
        ShowErr(QStringLiteral("Fn:- emFileIt_TransferFile_One The folder \"%1\" cannot be made: %2").arg(folder, made.errorText()));
    return made.ok();
}

// The time of day as a serial day number, the way a clashing filed name is told apart.
QString serialStamp(const QDateTime &now)
{
    const double days = static_cast<double>(QDate(1899, 12, 30).daysTo(now.date())) +
                        static_cast<double>(now.time().msecsSinceStartOfDay() / 1000) / 86400.0;
    return QString::number(days, 'g', 15);
}

// Full paths that filings have chosen for files whose moves are still to be done (the batch
// filing's workers move them later): a name is free only when neither a file nor a reservation
// has it. Chosen and reserved under one lock, so two filings never choose the same name.
std::mutex g_reservedMutex;
QSet<QString> g_reserved;

// The caller holds g_reservedMutex.
bool pathTaken(const QString &path) { return g_reserved.contains(path) || File_Exists(path); }

// The name itself when no file has it in the folder; otherwise base_stamp.ext, with "_2", "_3",
// ... after the stamp when even that is taken, so that no file is ever replaced. The name chosen
// is reserved in keep (when given) until keep is dropped.
QString freeFiledName(const QString &folder, const QString &name, zym::FiledNameReservation *keep)
{
    std::lock_guard lock(g_reservedMutex);
    QString candidate = name;
    if (pathTaken(folder + name)) {
        const QString base = fleGet_FileNameNoExt(name);
        const QString ext = fleGet_Extension(name);
        const QString stamped = base + QLatin1Char('_') + serialStamp(QDateTime::currentDateTime());
        candidate = stamped + QLatin1Char('.') + ext;
        for (int n = 2; pathTaken(folder + candidate); ++n)
            candidate = stamped + QLatin1Char('_') + QString::number(n) + QLatin1Char('.') + ext;
    }
    if (keep)
        keep->keep(folder + candidate);
    return candidate;
}

// The free full path for a filed file whose name another file took after the plan was made.
QString freeFiledPath(const QString &takenPath)
{
    const QString folder = fleGet_Path(takenPath);
    return folder + freeFiledName(folder, fleGet_FileName(takenPath), nullptr);
}

// Plans the moves of the e-mail's attachment files from the holding folder into the attachment
// folder; a name that a file in that folder or an earlier planned file has takes the unique form.
// With held (the message file moves from the holding area, so its attachments are there too) an
// attachment whose file is not there is gone (plan.gone): it is filed without it. Without (the
// message file stands in a document folder already: filed by an earlier run, or allocated anew) a
// file of the attachment's name in the holding folder moves only when it is the very file the
// attachment's row records; any other is left where it is.
void planAttachments(zym::FilingPlan &plan, const QString &holdingFolder, const QString &attachFolder,
                     zym::FiledNameReservation &names, bool held)
{
    zym::Database *email = EmailDB();
    if (!email)
        return;
    const zym::Result<QList<QVariantMap>> rows =
        email->query(QStringLiteral("SELECT EmailFileID, FileName FROM EmailFile WHERE EmailID = ? ORDER BY EmailFileID"),
                     {plan.emailId});
    if (!rows) {
        ShowErr(QStringLiteral("Fn:- emFileIt_TransferFile_Attachments() ") + rows.errorText());
        return;
    }
    QStringList planned;
    for (const zym::PlannedMove &m : plan.moves)
        planned << m.destination;
    for (const QVariantMap &row : rows.value()) {
        const QString name = zym::valueText(row.value(QStringLiteral("FileName")));
        if (name.isEmpty())
            continue;
        if (!plainFileName(name)) {
            ShowErr(QStringLiteral("Fn:- emFileIt_TransferFile_Attachments() The attachment name \"%1\" does not name a "
                                   "file of the holding folder: it was left where it is.")
                        .arg(name));
            continue;
        }
        const QString source = holdingFolder + name;
        if (!File_Exists(source)) {
            if (held) {
                LogIt(QStringLiteral("Explore Filing - Attachment File DOES NOT Exist - ") + source);
                plan.gone.append({row.value(QStringLiteral("EmailFileID")).toLongLong(), source});
            }
            continue;
        }
        const qint64 emailFileId = row.value(QStringLiteral("EmailFileID")).toLongLong();
        if (const QString refusal = held ? QString() : zym::heldFileRefusal(plan.emailId, emailFileId, source); !refusal.isEmpty()) {
            LogIt(QStringLiteral("Explore Filing - %1 is left where it is: it %2.").arg(source, refusal));
            continue;
        }
        if (!pathInsideHoldingArea(source)) {
            ShowErr(QStringLiteral("Fn:- emFileIt_TransferFile_Attachments() The attachment file \"%1\" leads out of the "
                                   "holding area: it was left where it is.")
                        .arg(source));
            continue;
        }
        std::lock_guard lock(g_reservedMutex);
        QString stored = name;
        if (pathTaken(attachFolder + name) || planned.contains(attachFolder + name))
            stored = fleGet_FileName(File_UniqueName(attachFolder + name));
        for (int n = 2; pathTaken(attachFolder + stored) || planned.contains(attachFolder + stored); ++n)
            stored = fleGet_FileNameNoExt(stored) + QLatin1Char('_') + QString::number(n) + QLatin1Char('.') +
                     fleGet_Extension(stored);
        planned << attachFolder + stored;
        names.keep(attachFolder + stored);
        plan.moves.append({source, attachFolder + stored, emailFileId, {}});
    }
}

// Finds or makes the attachment folder and plans the attachments' moves when attachment filing
// is on for the direction.
void planAttachmentFiling(const zym::FilingRequest &r, const QString &targetFolder, zym::FilingPlan &plan,
                          zym::FiledNameReservation &names, zym::OfficeFolderSet &folders, bool held)
{
    const bool attachments =
        r.inbound ? prmGetf_Explore_FileAttachments_Inbox() : prmGetf_Explore_FileAttachments_SentItems();
    if (!attachments || r.emailId == 0)
        return;
    const QString sub = zym::safePathComponent(r.inbound ? prmGetf_ExploreFolderName_Mail_Inbox_Attach()
                                                         : prmGetf_ExploreFolderName_Mail_SentItems_Attach());
    const QString attachFolder = sub.isEmpty() ? targetFolder : targetFolder + sub + QLatin1Char('/');
    if (!zym::pathInsideFolder(attachFolder, targetFolder)) {
        ShowErr(QStringLiteral("Fn:- emFileIt_TransferFile_Attachments() The attachment folder \"%1\" leads out of \"%2\": "
                               "the attachments stay in the holding area.")
                    .arg(attachFolder, targetFolder));
        return;
    }
    if (makeDocumentFolder(folders, attachFolder))
        planAttachments(plan, emGetf_HoldingFolder(r.inbound, r.mailboxId), attachFolder, names, held);
}

// Whether another e-mail's row names that file: such a file is that e-mail's, never this one's.
bool fileOfAnotherEmail(qint32 emailId, const QString &folder, const QString &name)
{
    zym::Database *email = EmailDB();
    if (!email)
        return true;
    const zym::Result<bool> another = zym::messageFileOfAnotherEmail(*email, emailId, folder + name);
    return !another || another.value();
}

// The message file at path, taken as the e-mail's own, is known as such by its identity from now on.
void recordIdentityAnew(qint32 emailId, const QString &path)
{
    zym::Database *email = EmailDB();
    const zym::files::Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!email || file.get() < 0)
        return;
    const zym::Result<zym::RecordedFile> record = zym::recordedFile(*email, emailId, 0);
    const zym::FileIdentity identity = zym::identityOfOpenFile(file.get());
    if (record && !zym::identityRecorded(record.value(), identity))
        (void)zym::recordFileIdentities(*email, emailId, 0,
                                        zym::identitiesText(zym::identitiesWith(record.value().identities, identity)));
}

bool pointRowAt(qint32 emailId, const QString &folder, const QString &name)
{
    return DB_Email_Execute(QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = ?, LastUpdatedTS = ? "
                                           "WHERE EmailID = ?"),
                            {folder, name, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                             emailId}) != -9;
}

// Plans the moves of the message file and its attachments (w.plan); w.storedName comes back as
// the name the file will have in the target folder. The moves are written down first and the
// rows point at the moved files only once they are all done, so that a run stopped anywhere on
// the way leaves the next run a plan to finish (emFileIt_One_FinishPlan). A file of the holding
// area moves in; so does an e-mail's filed file from the document folder of an earlier
// allocation, when the e-mail was allocated anew. A file anywhere else is never taken.
zym::ExploreWork::Kind emFileIt_TransferFile_Plan(zym::FilingRequest &r, QString holdingFolder, zym::ExploreWork &w)
{
    using Kind = zym::ExploreWork::Kind;
    holdingFolder = zym::trimBlanks(holdingFolder);
    if (!holdingFolder.isEmpty() && !holdingFolder.endsWith(QLatin1Char('/')))
        holdingFolder += QLatin1Char('/');
    const QString targetFolder = zym::withSlash(zym::trimBlanks(w.target));
    const QString fileName = r.emailDocFileName;
    if (!plainFileName(fileName) || !zym::isFullPath(holdingFolder)) {
        r.filingNote = QStringLiteral("its message file \"%1%2\" is not a file of a folder").arg(holdingFolder, fileName);
        return Kind::Failed;
    }
    const QString source = holdingFolder + fileName;
    w.plan.emailId = r.emailId;
    if (!File_Exists(source)) {
        LogIt(QStringLiteral("Explore Filing - File DOES NOT Exist - ") + source);
        return Kind::Missing;
    }
    const bool held = pathInsideHoldingArea(source);
    // The holding folder of the batch's e-mails is opened once for the batch: their files are taken
    // from the folder that was opened.
    if (zym::FilingBatch *batch = zym::FilingBatch::current(); batch && held) {
        if (const zym::Result<zym::files::FolderHandle> opened = batch->sourceFolder(holdingFolder))
            w.folders->keep(holdingFolder, opened.value());
    }
    if (holdingFolder == targetFolder) {
        // An earlier filing moved the file here and then stopped: it is filed already.
        w.storedName = fileName;
    } else if (!held && !pathInsideDocumentRoots(source)) {
        r.filingNote = QStringLiteral("its message file \"%1\" lies outside the holding area and the document folders, "
                                      "so it is not taken from there")
                           .arg(source);
        return Kind::Failed;
    } else if (const QString refusal = held ? QString() : zym::messageFileRefusal(r.emailId, source); !refusal.isEmpty()) {
        // A document folder keeps others' documents too: only the e-mail's own message moves on.
        r.filingNote = QStringLiteral("the file \"%1\" its row names as its message file %2, so it is not taken from there")
                           .arg(source, refusal);
        return Kind::Failed;
    } else {
        LogIt(held ? QStringLiteral("Explore Filing - File Exists - ") + source
                   : QStringLiteral("Explore Filing - Filed File Moves to its New Folder - ") + source);
        if (!makeDocumentFolder(*w.folders, targetFolder))
            return Kind::Failed;
        w.storedName = freeFiledName(targetFolder, w.storedName, w.names.get());
        const QString destination = targetFolder + w.storedName;
        if (!zym::pathInsideFolder(destination, targetFolder)) {
            ShowErr(QStringLiteral("Fn:- emFileIt_TransferFile_One \"%1\" lies outside \"%2\"").arg(destination, targetFolder));
            return Kind::Failed;
        }
        w.plan.moves.append({source, destination, 0, {}});
    }
    planAttachmentFiling(r, targetFolder, w.plan, *w.names, *w.folders, held);
    if (w.plan.moves.isEmpty())
        return Kind::Done;
    w.messageMoves = w.plan.moves.first().emailFileId == 0;
    return Kind::Moves;
}

// Adds more to the e-mail's note.
void addToNote(QString &note, const QString &more)
{
    if (!more.isEmpty())
        note = note.isEmpty() ? more : note + QStringLiteral("; ") + more;
}

// After the planned moves (done: how they went): the name the message file has now. A file at a
// source that is not the e-mail's own holds the e-mail back for a reason that stays: said in its note.
bool emFileIt_TransferFile_Finish(zym::FilingRequest &r, zym::ExploreWork &w, const zym::Status &done)
{
    if (!done && done.error().code == zym::kSourceNotOwn)
        r.filingNote = done.errorText();
    else if (!done)
        ShowErr(QStringLiteral("Fn:- emFileIt_TransferFile_One ") + done.errorText());
    if (w.messageMoves) {
        const QString targetFolder = zym::withSlash(zym::trimBlanks(w.target));
        const QString destination = w.plan.moves.isEmpty() ? targetFolder + w.storedName : w.plan.moves.first().destination;
        w.storedName = fleGet_FileName(destination);
        LogIt(QStringLiteral("Moved in Explore: ") + (done ? QStringLiteral("YES") : QStringLiteral("NO")) +
              QStringLiteral("  Target Destination: ") + destination);
    }
    return done.ok();
}

} // namespace

namespace zym {

void FiledNameReservation::keep(const QString &path)
{
    // The caller holds g_reservedMutex.
    if (!g_reserved.contains(path)) {
        g_reserved.insert(path);
        m_paths << path;
    }
}

FiledNameReservation::~FiledNameReservation()
{
    std::lock_guard lock(g_reservedMutex);
    for (const QString &path : std::as_const(m_paths))
        g_reserved.remove(path);
}

} // namespace zym

QString Getx_FileNameClean(const QString &text)
{
    // Tabs and vertical tabs go with the rest of the list; any other control character a subject
    // or a name brings becomes "_", as in every name built from outside text.
    return zym::withoutControlCharacters(removeEach(text, {QLatin1Char(','), QLatin1Char('.'), QLatin1Char(':'), QLatin1Char('*'), QLatin1Char('?'),
                             QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char('|'), QLatin1Char('#'), QLatin1Char('('),
                             QLatin1Char(')'), QLatin1Char('>'), QLatin1Char('<'), QLatin1Char('&'), QChar(9), QChar(11),
                             QChar(34), QLatin1Char('\'')}));
}

QString Getx_EmailMessageFileName3(const QDateTime &emailDate, const QString &companyName, const QString &initials,
                                   const QString &subject, const QString &jobNo, const QString &staffGroupCode)
{
    const QString subjectPart = subject.left(35);
    const QString companyPart = companyName.left(15);
    if (!emailDate.isValid() || emailDate.date() < QDate(1900, 1, 1))
        ShowErr(QStringLiteral("Invalid Email Date- ") + emailDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const QString date = emailDate.toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = emailDate.toString(QStringLiteral("HHmm"));
    const QString sep = QStringLiteral(" - ");
    QString name;
    if (!staffGroupCode.isEmpty())
        name = jobNo + sep + staffGroupCode + sep + date + sep + subjectPart + QLatin1Char('-') + time;
    else
        name = date + sep + companyPart + sep + initials + sep + subjectPart + QLatin1Char('-') + time;
    return (Getx_FileNameClean(name) + QStringLiteral(".eml")).toLower();
}

void Getf_EmailMessageFileName3(qint32 companyId, qint32 contactId, QString &companyName, QString &initials)
{
    if (companyId == 0)
        return;
    LogIt(QStringLiteral("Finding Contact..."));
    companyName = Getf_CompanyName(companyId);
    if (contactId != 0)
        initials = zym::valueText(Getf_Find2(QStringLiteral("qaCompanyContact"), QStringLiteral("CoCoInit"), contactId,
                                             QStringLiteral("CompanyContactID")));
}

QString filedMessageName(const zym::FilingRequest &r)
{
    QString companyName;
    QString initials;
    Getf_EmailMessageFileName3(r.companyId, r.companyContactId, companyName, initials);
    return Getx_EmailMessageFileName3(r.emailDateTime, companyName, initials, r.subjectForFilename, r.jobNo, r.staffGroupCode);
}

bool Getf_UserIDNo_FromEmail(const QString &address)
{
    if (address.isEmpty())
        return false;
    return zym::isUserAddress(address);
}

zym::ExploreWork emFileIt_One_2_ToExplore_Plan(zym::FilingRequest &r)
{
    zym::ExploreWork w;
    if (gfDebugModeYN)
        ShowMessageList(true, QStringLiteral(" Creating base folders....."), 1);
    for (const QString &base : {Getf_DocPathCompany(), Getf_DocPathJob()})
        if (zym::isFullPath(base) && !Folder_Exists(base))
            Folder_CreatePathAll(base);
    if (!r.fileToExplore) {
        LogIt(QStringLiteral("Explore filing is switched off (FileToExploreYN)."));
        r.filingNote = QStringLiteral("filing into the document folders is switched off (FileToExploreYN)");
        return w;
    }
    ShowMessageList(true, QStringLiteral(" Filing to Explore..."), 1);

    w.storedName = filedMessageName(r);
    w.plannedName = w.storedName;
    const zym::Result<QString> folder = emFileIt_TargetFolder(r);
    if (!folder) {
        r.filingNote = folder.errorText();
        return w;
    }
    w.target = folder.value();
    if (gfDebugModeYN) {
        ShowErr(QStringLiteral("Email from/to ") +
                zym::valueText(Getf_Find_EmailDB(QStringLiteral("Email"), QStringLiteral("ContactEmailAddress"), r.emailId,
                                                 QStringLiteral("EmailID"))) +
                QStringLiteral(" will be filed to: ") + w.target +
                QStringLiteral("  (Email Subject: ") + r.subjectForFilename + QStringLiteral("  JobID: ") +
                QString::number(r.jobId) + QStringLiteral(")"));
        if (ShowConfirm(QStringLiteral("Do you wish to cancel Debug Mode")))
            gfDebugModeYN = false;
    }
    const QString cleaned = Getx_PathNameClean(w.target);
    if (cleaned != w.target) {
        r.filingNote = QStringLiteral("Illegal Path Name - ") + w.target + QStringLiteral(". Change to ") + cleaned;
        return w;
    }
    w.folders = std::make_shared<zym::OfficeFolderSet>(zym::FilingBatch::filingOfficeBases());
    if (!makeDocumentFolder(*w.folders, w.target))
        return w;
    w.kind = emFileIt_TransferFile_Plan(r, r.emailDocPath, w);
    if (w.kind == zym::ExploreWork::Kind::Moves) {
        w.planFolder = filingPlanFolder();
        w.bases = zym::FilingBatch::filingOfficeBases();
        zym::recordPlannedFiles(w.plan);
    }
    return w;
}

bool emFileIt_One_2_ToExplore_Finish(zym::FilingRequest &r, zym::ExploreWork &w, const zym::Status &moved,
                                     QString &filedPath)
{
    using Kind = zym::ExploreWork::Kind;
    if (w.kind == Kind::Failed || (w.kind == Kind::Moves && !emFileIt_TransferFile_Finish(r, w, moved)))
        return false;
    addToNote(r.filingNote, zym::goneAttachmentsNote(w.plan.gone));
    if (w.kind == Kind::Missing) {
        // Nothing was there to move: an earlier filing may have left the file in this folder under
        // its planned name, which counts only when it is the e-mail's own copy (the very file the
        // system moved there, with the message's bytes; where the office's files were copied since,
        // its bytes there); otherwise the rest of the filing goes on without it, unless the place
        // its row names is not in the office as it stands (the e-mail waits: its file may lie
        // under another path).
        w.storedName = w.plannedName;
        if (!File_Exists(w.target + w.storedName) || fileOfAnotherEmail(r.emailId, w.target, w.storedName) ||
            !zym::ownCopyRefusal(r.emailId, 0, w.target + w.storedName, zym::OwnPlace::FilingPlace).isEmpty() ||
            !pointRowAt(r.emailId, w.target, w.storedName)) {
            LogIt(QStringLiteral("Explore Filing - Dest File does NOT Exist!! - ") + w.target + w.storedName);
            if (const QString away = zym::placeNotInOffice(r.emailDocPath); !away.isEmpty()) {
                addToNote(r.filingNote,
                          QStringLiteral("its message file \"%1%2\" was looked for in \"%1\", which %3, so it was not "
                                         "filed. If the office's folders were moved, name them where they are now in the "
                                         "settings (the holding area and the document folders); if the file was moved, put "
                                         "it back there. The next run files it once it is found there.")
                              .arg(r.emailDocPath, r.emailDocFileName, away));
                filedPath.clear();
                return false;
            }
            // Said beside what the note holds already (attachments a left plan found gone).
            addToNote(r.filingNote, QStringLiteral("its message file was missing (%1%2), so it was filed without it")
                                        .arg(r.emailDocPath, r.emailDocFileName));
            filedPath.clear();
            return true;
        }
        recordIdentityAnew(r.emailId, w.target + w.storedName);
    }
    filedPath = w.target + w.storedName;
    LogIt(QStringLiteral("Explore Filing - Dest File DOES Exist!! - ") + filedPath);
    return true;
}

bool emFileIt_One_2_ToExplore(zym::FilingRequest &r, QString &filedPath)
{
    zym::ExploreWork w = emFileIt_One_2_ToExplore_Plan(r);
    zym::Status moved;
    if (w.kind == zym::ExploreWork::Kind::Moves)
        moved = zym::carryOutFilingPlan(w.plan, freeFiledPath, w.folders.get());
    return emFileIt_One_2_ToExplore_Finish(r, w, moved, filedPath);
}

zym::Status emFileIt_One_2_ToExplore_Move(zym::ExploreWork &w)
{
    // Names this move must choose afresh (another program took one meanwhile) are reserved too.
    const std::shared_ptr<zym::FiledNameReservation> names = w.names;
    return zym::moveFilingPlanFiles(
        w.plan,
        [names](const QString &taken) {
            const QString folder = fleGet_Path(taken);
            return folder + freeFiledName(folder, fleGet_FileName(taken), names.get());
        },
        true, w.planFolder, w.bases, w.folders.get());
}

zym::Status emFileIt_One_2_ToExplore_Moved(zym::ExploreWork &w, const zym::Status &moved)
{
    if (!moved && moved.error().code == zym::kPlanLeftToMainThread)
        return zym::carryOutFilingPlan(w.plan, freeFiledPath, w.folders.get());
    if (!moved)
        return moved;
    return zym::saveFilingPlanRows(w.plan);
}

zym::Result<QString> emFileIt_TargetFolder(const zym::FilingRequest &r)
{
    const QString address = zym::valueText(Getf_Find_EmailDB(QStringLiteral("Email"), QStringLiteral("ContactEmailAddress"),
                                                             r.emailId, QStringLiteral("EmailID")));
    bool internal = Getf_UserIDNo_FromEmail(address);
    return Getf_ExploreFolder_Email_Checked(r.companyId, r.jobId, Getf_DocPathDump(), r.inbound, internal,
                                            r.staffGroupCode);
}

bool emFileIt_One_FinishPlan(zym::FilingRequest &r)
{
    // The folder is worked out from the e-mail's allocation as it stands, never taken from the plan.
    // Most e-mails have no plan: anything under the plan's name (a link too) is read and judged.
    struct stat there {};
    const bool planThere = ::lstat(QFile::encodeName(zym::filingPlanPath(r.emailId)).constData(), &there) == 0;
    std::optional<zym::FilingPlace> target;
    if (r.fileToExplore && !r.discard && !r.personal && planThere) {
        const zym::Result<QString> folder = emFileIt_TargetFolder(r);
        if (folder)
            target = zym::FilingPlace{zym::withSlash(folder.value()), filedMessageName(r)};
    }
    // An unfile the filer began and did not finish is finished first: its filed files go.
    const zym::FilingBatch *batch = zym::FilingBatch::current();
    const zym::Status unfiled = batch && batch->unfilesWereFinished() ? zym::Status() : zym::finishLeftUnfile(r.emailId);
    QList<zym::GoneAttachment> gone;
    const zym::Status done = unfiled && planThere ? zym::finishLeftFilingPlan(r.emailId, target, freeFiledPath, &gone) : unfiled;
    addToNote(r.filingNote, zym::goneAttachmentsNote(gone));
    if (!done) {
        // A plan that is not to be trusted is set aside, said once here and kept on the row: the
        // next run files the e-mail from where its rows name its files. Any other failure leaves
        // the plan, which fails the same way on every run until someone looks at it; it holds up
        // this e-mail alone, which says why on its row.
        const QString reason = done.error().code == zym::kPlanRefused
                                   ? zym::setAsideRefusedPlan(r.emailId, done.errorText(), !unfiled.ok())
                                   : done.errorText();
        const QString note = QStringLiteral("the filing an earlier run began could not be finished: ") + reason;
        emFiling_ReportUnfiled(r.emailId,
                               QStringLiteral("Fn:- emFileIt_One_FinishPlan() The e-mail %1 (%2) was not filed: %3")
                                   .arg(r.emailId)
                                   .arg(r.subjectForFilename, note),
                               note);
    }
    return done.ok();
}
