// FilingPlan: writes an e-mail's planned file moves down, carries them out, points the rows at the moved files, and finishes a plan that a stopped run left.
#include "agent/engine/FilingPlan.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/engine/FileSpecial.h"
#include "agent/engine/FilingBatch.h"
#include "agent/engine/FilingNote.h"

#include "common/CurrentUser.h"
#include "common/Log.h"
#include "common/mail/EmailFileProof.h"
#include "common/Messages.h"
#include "common/DocumentFolders.h"
#include "common/SafePath.h"
#include "common/StringHelpers.h"
#include "common/WriteScope.h"
#include "common/OfficeFolders.h"
#include "platform/db/Database.h"
#include "platform/files/FileOps.h"
#include "platform/files/FolderHandle.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <cerrno>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace zym {

namespace {

const QString kEmailId = QStringLiteral("EmailID");
const QString kMoves = QStringLiteral("Moves");
const QString kSource = QStringLiteral("Source");
const QString kDestination = QStringLiteral("Destination");
const QString kEmailFileId = QStringLiteral("EmailFileID");

// The error codes of readFilingPlan (kPlanRefused, a plan that is not to be trusted, is in the header).
constexpr int kPlanUnreadable = 1;     // the file is not a plan at all
constexpr int kPlanFolderRefused = 4;  // the plans' folder is no folder of its own: no plan there is touched

// On a worker thread, the folder the main thread gave: the setting that names it is read there only.
thread_local QString t_givenPlanFolder;

QString planFolder() { return t_givenPlanFolder.isEmpty() ? filingPlanFolder() : t_givenPlanFolder; }

const QString kNextPlanSuffix = QStringLiteral(".new");

const QString kSpareSuffix = QStringLiteral(".spare");

// What a refused plan's name takes on when it is set aside (setAsideRefusedPlan), with the time:
// a name that ends in none of the suffixes the runs read.
const QString kSetAsideSuffix = QStringLiteral(".refused-");

// On a worker thread, the office's base folders the main thread gave; on the main thread those of
// the plan being carried out. Every move and removal of a plan goes through folders opened from
// them with no link followed (openOfficeFolder).
thread_local QStringList t_bases;

QStringList bases() { return t_bases.isEmpty() ? FilingBatch::filingOfficeBases() : t_bases; }

// Files of finished plans that the next plans of this program's filing batch are written over.
QStringList g_sparePlans;

// The one above: plans are written on the batch filing's worker threads too.
std::mutex g_planFilesMutex;

std::optional<QString> takeSparePlan()
{
    std::lock_guard lock(g_planFilesMutex);
    if (g_sparePlans.isEmpty())
        return std::nullopt;
    return g_sparePlans.takeLast();
}

// The plan folder at path opened from the holding area above it, with no link followed: the folder
// of a plan, and of the files it names, never leads out of the holding area. A link or a file in
// its place is refused (kPlanFolderRefused); with Make::No a folder not there yet is NotFound.
Result<files::FolderHandle> openPlanFolder(const QString &folder, files::FolderHandle::Make make)
{
    const QString clean = withSlash(folder);
    const QString holdingArea = QFileInfo(clean.chopped(1)).path() + QLatin1Char('/');
    Result<files::FolderHandle> opened = files::FolderHandle::open(holdingArea, clean, make);
    if (opened || opened.error().code == static_cast<int>(files::FileError::NotFound))
        return opened;
    if (opened.error().code == static_cast<int>(files::FileError::Link) ||
        opened.error().code == static_cast<int>(files::FileError::NotAFolder))
        return makeError(QStringLiteral("The folder %1 for the filing plans is a link or a file, not a folder: no plan is "
                                        "written, read or cleared there")
                             .arg(folder),
                         kPlanFolderRefused);
    return makeError(QStringLiteral("Cannot open the folder %1 for the filing plans: %2").arg(folder, opened.errorText()),
                     kPlanFolderRefused);
}

QString nextPlanName(qint64 emailId) { return filingPlanFileName(emailId) + kNextPlanSuffix; }

// Writes text over the spare plan file and gives it the plan's name. The spare is first renamed
// to the e-mail's one staging name, so no other program can take it while it is written, and a
// run stopped on the way leaves at most that file (see writePlan). Only a plain file with that one
// name is written over: a second name of another file (any document of the office) or a link put
// in the spare's place is taken away by its name alone. False when the spare has gone (another
// program cleared it) or any step fails: the plan is then written as a new file.
bool writeOverSpare(const files::FolderHandle &plans, const QString &spare, qint64 emailId, const QByteArray &text)
{
    const QString staging = nextPlanName(emailId);
    if (!plans.rename(QFileInfo(spare).fileName(), plans, staging, files::FolderHandle::Replace::Yes))
        return false;
    const Result<int> opened = plans.openOwn(staging);
    bool written = opened && ::pwrite(opened.value(), text.constData(), static_cast<size_t>(text.size()), 0) == text.size() &&
                   ::ftruncate(opened.value(), text.size()) == 0;
    if (opened && ::close(opened.value()) != 0)
        written = false;
    if (written && plans.rename(staging, plans, filingPlanFileName(emailId)))
        return true;
    (void)plans.remove(staging);
    return false;
}

QString writeText(int fd, const QByteArray &text, const QString &path)
{
    return files::writeAll(fd, text) ? QString()
                                     : QStringLiteral("Cannot write the filing plan %1: %2").arg(path, qt_error_string(errno));
}

// Written whole under its name or not at all, always as a new file. Inside a filing batch a new
// plan is left to the system's write-back: the batch flushes it with the moved files before its
// commit, and a plan only matters to a run that stopped before that commit. Elsewhere, and when it
// replaces a plan, it is synced before the first move.
Status writePlanText(const files::FolderHandle &plans, qint64 emailId, const QByteArray &text, bool inBatch)
{
    const QString path = filingPlanPath(emailId);
    const QString name = filingPlanFileName(emailId);
    const auto notThere = [&] {
        const Result<std::optional<files::FolderHandle::Entry>> there = plans.look(name);
        return there && !there.value();
    };
    if (inBatch && notThere()) {
        while (const std::optional<QString> spare = takeSparePlan()) {
            if (writeOverSpare(plans, *spare, emailId, text))
                return Ok();
        }
        return plans.writeNew(name, files::Flush::Later, [&](int fd) { return writeText(fd, text, path); });
    }
    // Written beside the plan under the one name the e-mail has for it, synced, and renamed over
    // it: a run stopped on the way leaves at most that file, which the e-mail's next plan writes
    // over and the mailbox's next run deletes (clearFinishedFilingPlans). What stands under that
    // name is taken away first and the file made anew, never opened: a link put there would lead
    // the write to whatever file it names.
    const QString next = nextPlanName(emailId);
    (void)plans.remove(next);
    if (const Status written = plans.writeNew(next, files::Flush::Now, [&](int fd) { return writeText(fd, text, path); }); !written)
        return makeError(QStringLiteral("Cannot write the filing plan %1: %2").arg(plans.filePath(next), written.errorText()));
    if (const Status named = plans.rename(next, plans, name, files::FolderHandle::Replace::Yes); !named)
        return makeError(QStringLiteral("Cannot write the filing plan %1: %2").arg(path, named.errorText()));
    return Ok();
}

// The plans' folder is made when a plan is written into it, through the holding area, with no
// link followed.
Status writePlan(const FilingPlan &plan, bool inBatch)
{
    QJsonArray moves;
    for (const PlannedMove &m : plan.moves)
        moves.append(QJsonObject{{kSource, m.source}, {kDestination, m.destination}, {kEmailFileId, m.emailFileId}});
    const QByteArray text = QJsonDocument(QJsonObject{{kEmailId, plan.emailId}, {kMoves, moves}}).toJson();
    const QString folder = planFolder();
    const Result<files::FolderHandle> plans = openPlanFolder(folder, files::FolderHandle::Make::Yes);
    if (!plans)
        return plans.error().code == kPlanFolderRefused
                   ? plans.error()
                   : makeError(QStringLiteral("Cannot create the folder %1 for the filing plans").arg(folder));
    return writePlanText(plans.value(), plan.emailId, text, inBatch);
}

// Whether another e-mail's row names the file: as its message file, or as an attachment.
bool fileOfAnotherEmail(qint64 emailId, const QString &path)
{
    Database *email = EmailDB();
    if (!email)
        return true;
    const Result<bool> message = messageFileOfAnotherEmail(*email, emailId, path);
    if (!message || message.value())
        return true;
    const Result<QVariant> attachment = email->queryValue(
        QStringLiteral("SELECT COUNT(*) FROM EmailFile WHERE FileName = ? AND EmailID <> ?"), {QFileInfo(path).fileName(), emailId});
    return !attachment || attachment.value().toLongLong() > 0;
}

// Where the e-mail's message file may lie while a plan of it is carried out: where its move takes
// it from and puts it, and where the e-mail's row names it. An attachment imported before its
// bytes were recorded is told by the message's attachments.
QStringList messageFilePlaces(const FilingPlan &plan)
{
    QStringList places;
    for (const PlannedMove &m : plan.moves) {
        if (m.emailFileId == 0)
            places << m.destination << m.source;
    }
    if (Database *email = EmailDB()) {
        const Result<QList<QVariantMap>> rows = email->query(
            QStringLiteral("SELECT EmailDocPath, EmailDocFileName FROM Email WHERE EmailID = ?"), {plan.emailId});
        if (rows && !rows.value().isEmpty())
            places << withSlash(rows.value().first().value(QStringLiteral("EmailDocPath")).toString()) +
                          rows.value().first().value(QStringLiteral("EmailDocFileName")).toString();
    }
    places.removeDuplicates();
    return places;
}

// Why the file at path is not the file the move is of (the e-mail's message file, or the
// attachment of the move's row): empty when its bytes prove that it is. A plan file proves nothing
// of the files it names; the e-mail's rows recorded their bytes when the import wrote them.
QString notTheMovesFile(const FilingPlan &plan, const PlannedMove &m, const QString &path)
{
    return m.emailFileId == 0 ? messageFileRefusal(plan.emailId, path)
                              : attachmentFileRefusal(plan.emailId, m.emailFileId, path, messageFilePlaces(plan));
}

Error leftAlone(const FilingPlan &plan, const QString &path, const QString &refusal)
{
    return makeError(QStringLiteral("The filing plan %1 names %2, which %3").arg(filingPlanPath(plan.emailId), path, refusal),
                     kPlanRefused);
}

Error leftToMainThread(const QString &path)
{
    return makeError(QStringLiteral("Whether %1 is the e-mail's file is told by its rows").arg(path), kPlanLeftToMainThread);
}

// Where a move across file systems keeps the e-mail's file of the holding area while it is on its
// way, beside its holding name: the original on its way out, or the copy on its way back. A rename
// cannot cross file systems, so such a move is a copy and a removal; a run stopped between the two
// would leave the file at both places, where the next run could not tell the copy from another
// file of the same bytes in the document folder. With the holding side's file aside under this
// name meanwhile, a stopped move leaves the file at one place of its own and a copy aside.
QString asideName(const QString &held) { return held + QStringLiteral(".moving"); }

// Whether the path lies in the holding area, told from the plans' folder in it (filingPlanFolder),
// so that a worker given that folder reads no setting.
bool inHoldingArea(const QString &path)
{
    const QString plans = planFolder();
    const QString folder = QStringLiteral("Filing/");
    return plans.endsWith(folder) && pathInsideFolder(path, plans.chopped(folder.size()));
}

// Whether a rename moves the file at from to to: both folders lie on one file system.
bool renameMoves(const QString &from, const QString &to)
{
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(QFileInfo(from).path()).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(QFileInfo(to).path()).constData(), &second) == 0 && first.st_dev == second.st_dev;
}

// Moves the e-mail's file from the holding area into a document folder; across file systems the
// original is set aside first and goes only once its copy stands at the destination.
Status moveOut(const QString &held, const QString &filed)
{
    if (!inHoldingArea(held) || renameMoves(held, filed))
        return moveOfficeFile(held, filed, bases());
    const QString aside = asideName(held);
    ZYM_TRY(moveOfficeFile(held, aside, bases()));
    if (const Status copied = copyOfficeFile(aside, filed, bases()); !copied) {
        (void)moveOfficeFile(aside, held, bases());
        return copied;
    }
    return removeOfficeFile(aside, bases());
}

// Moves the e-mail's file from a document folder back into the holding area; across file systems
// it is copied aside first, and takes its holding name only once the original has gone.
Status moveBack(const QString &filed, const QString &held)
{
    if (!inHoldingArea(held) || renameMoves(filed, held))
        return moveOfficeFile(filed, held, bases());
    const QString aside = asideName(held);
    ZYM_TRY(copyOfficeFile(filed, aside, bases()));
    ZYM_TRY(removeOfficeFile(filed, bases()));
    return moveOfficeFile(aside, held, bases());
}

// Finishes what a stopped move across file systems left aside (moveOut, moveBack) while the holding
// name is free: with no file at the destination the file aside takes its holding name back (the
// move out stopped before its copy stood, or the move back after the original went); with the file
// still at the destination, the file aside is a copy of it and goes, once it holds the same bytes.
// Anything else aside is left where it is.
Status recoverAside(const PlannedMove &m)
{
    const QString aside = asideName(m.source);
    if (!inHoldingArea(aside) || !files::fileExists(aside) || files::fileExists(m.source))
        return Ok();
    if (!files::fileExists(m.destination))
        return moveOfficeFile(aside, m.source, bases());
    if (files::sameContent(aside, m.destination))
        return removeOfficeFile(aside, bases());
    return Ok();
}

// Does one move, or finds it done; false for an attachment found at neither place. Away from the
// main thread (onWorker) a move that needs the rows to tell whether a file is the e-mail's is left
// to the main thread, which alone may ask them (kPlanLeftToMainThread).
Result<bool> carryOut(FilingPlan &plan, PlannedMove &move, const FreePath &freePath, bool inBatch, bool onWorker)
{
    ZYM_TRY(recoverAside(move));
    for (int attempt = 0; attempt < 3; ++attempt) {
        const bool atSource = files::fileExists(move.source);
        const bool atDestination = files::fileExists(move.destination);
        // Done before: only when the file there holds the e-mail's file's bytes, and is no other
        // e-mail's.
        if (!atSource && atDestination) {
            if (onWorker)
                return leftToMainThread(move.destination);
            if (fileOfAnotherEmail(plan.emailId, move.destination))
                return leftAlone(plan, move.destination, QStringLiteral("is a file of another e-mail"));
            if (const QString refusal = notTheMovesFile(plan, move, move.destination); !refusal.isEmpty())
                return leftAlone(plan, move.destination, refusal);
            return true;
        }
        if (!atSource) {
            if (move.emailFileId != 0)
                return false;
            return makeError(QStringLiteral("The message file %1 is in neither the holding area nor its document folder (%2)")
                                 .arg(move.source, move.destination));
        }
        if (atDestination) {
            // While the e-mail's own copy is at the source, the file at the destination is another's,
            // whatever it holds: equal bytes show what a file holds, not that it is the copy filing
            // put there (a company may keep the very bytes an e-mail brought). It stays, and the
            // move takes a free name; only a destination whose source is gone is taken as moved.
            move.destination = freePath(move.destination);
            ZYM_TRY(writePlan(plan, inBatch));
            continue;
        }
        // A filed message file moves on from a document folder, where others keep their documents,
        // only when it is the e-mail's by its bytes; the holding area holds only what the import
        // wrote there. A worker carries out a plan the main thread has just made, which checked
        // that (emFileIt_TransferFile_Plan), and reads no setting.
        if (!onWorker && move.emailFileId == 0 && !pathInsideHoldingArea(move.source)) {
            if (const QString refusal = notTheMovesFile(plan, move, move.source); !refusal.isEmpty())
                return leftAlone(plan, move.source, refusal);
        }
        const Status moved = moveOut(move.source, move.destination);
        if (moved)
            return true;
        if (moved.error().code != static_cast<int>(files::FileError::AlreadyExists))
            return moved.error();
    }
    return makeError(QStringLiteral("No free name for %1").arg(move.destination));
}

QString now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// The e-mail's row names the filed message file, each attachment row its file's name.
Status pointRows(const FilingPlan &plan)
{
    Database *email = EmailDB();
    if (!email)
        return makeError(QStringLiteral("The e-mail data file is not open"));
    WriteScope scope(*email, QStringLiteral("Email"));
    ZYM_TRY(scope.started());
    const QString stamp = now();
    const qint32 user = Get_UserIDNo();
    for (const PlannedMove &m : plan.moves) {
        const QFileInfo to(m.destination);
        Result<qint64> done = m.emailFileId == 0
            ? email->execute(QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = ?, LastUpdatedTS = ? "
                                            "WHERE EmailID = ?"),
                             {withSlash(to.path()), to.fileName(), stamp, plan.emailId})
            : email->execute(QStringLiteral("UPDATE EmailFile SET FileName = ?, LastUpdatedTS = ?, LastUpdatedBYUserID = ? "
                                            "WHERE EmailFileID = ? AND EmailID = ? AND FileName IS NOT ?"),
                             {to.fileName(), stamp, user, m.emailFileId, plan.emailId, to.fileName()});
        if (!done)
            return done.error();
    }
    return scope.commit();
}

// Whether every destination of the plan lies inside the folder.
bool destinationsInside(const FilingPlan &plan, const QString &folder)
{
    for (const PlannedMove &m : plan.moves) {
        if (!pathInsideFolder(m.destination, folder))
            return false;
    }
    return true;
}

} // namespace

QString filingPlanPath(qint64 emailId) { return planFolder() + filingPlanFileName(emailId); }

Result<std::optional<FilingPlan>> readFilingPlan(qint64 emailId)
{
    const QString path = filingPlanPath(emailId);
    const Result<files::FolderHandle> plans = openPlanFolder(planFolder(), files::FolderHandle::Make::No);
    if (!plans && plans.error().code == static_cast<int>(files::FileError::NotFound))
        return std::optional<FilingPlan>();
    if (!plans)
        return plans.error();
    // Opened without following a link and without waiting on a pipe; only a plain file of a
    // plan's size is read at all.
    const Result<int> opened = plans.value().openRead(filingPlanFileName(emailId));
    if (!opened && opened.error().code == static_cast<int>(files::FileError::NotFound))
        return std::optional<FilingPlan>();
    if (!opened && opened.error().code == static_cast<int>(files::FileError::Link))
        return makeError(QStringLiteral("The filing plan %1 is a link: it was not read").arg(path), kPlanRefused);
    if (!opened && opened.error().code == static_cast<int>(files::FileError::NotAFile))
        return makeError(QStringLiteral("The filing plan %1 is not a file: it was not read").arg(path), kPlanRefused);
    if (!opened)
        return makeError(QStringLiteral("Cannot read the filing plan %1: %2").arg(path, opened.errorText()), kPlanUnreadable);
    const int fd = opened.value();
    const auto closed = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return makeError(QStringLiteral("Cannot read the filing plan %1: %2").arg(path, qt_error_string(errno)), kPlanUnreadable);
    if (st.st_size > kMostPlanBytes)
        return makeError(QStringLiteral("The filing plan %1 is %2 bytes long, more than any filing plan (%3 bytes): it was "
                                        "not read")
                             .arg(path)
                             .arg(st.st_size)
                             .arg(kMostPlanBytes),
                         kPlanRefused);
    QByteArray text(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, static_cast<size_t>(text.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return makeError(QStringLiteral("Cannot read the filing plan %1: %2").arg(path, qt_error_string(errno)),
                             kPlanUnreadable);
        if (n == 0)
            break;
        got += n;
    }
    text.truncate(got);
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return makeError(QStringLiteral("The filing plan %1 cannot be read").arg(path), kPlanUnreadable);
    const QJsonObject root = document.object();
    FilingPlan plan;
    plan.emailId = root.value(kEmailId).toInteger();
    plan.written = true;
    for (const QJsonValue &value : root.value(kMoves).toArray()) {
        const QJsonObject m = value.toObject();
        PlannedMove move{m.value(kSource).toString(), m.value(kDestination).toString(), m.value(kEmailFileId).toInteger()};
        // A plan only ever takes files out of the holding area, or moves a filed message file from
        // one document folder to another (an e-mail allocated anew), and always into a document
        // folder.
        const bool fromDocuments = move.emailFileId == 0 && pathInsideDocumentRoots(move.source);
        if ((!pathInsideHoldingArea(move.source) && !fromDocuments) || !isFullPath(move.destination) ||
            QFileInfo(move.destination).fileName().isEmpty() || !pathInsideDocumentRoots(move.destination))
            return makeError(QStringLiteral("The filing plan %1 names a move that filing never plans: %2 to %3")
                                 .arg(path, move.source, move.destination),
                             kPlanRefused);
        plan.moves.append(move);
    }
    if (plan.emailId != emailId || plan.moves.isEmpty())
        return makeError(QStringLiteral("The filing plan %1 is not a plan of the e-mail %2").arg(path).arg(emailId),
                         kPlanRefused);
    return std::optional<FilingPlan>(std::move(plan));
}

LeftPlan leftPlanState(const FilingPlan &plan)
{
    Database *email = EmailDB();
    if (!email)
        return LeftPlan::Foreign;
    const Result<QList<QVariantMap>> rows = email->query(
        QStringLiteral("SELECT EmailDocPath, EmailDocFileName, InboundYN, MailboxID FROM Email WHERE EmailID = ?"),
        {plan.emailId});
    if (!rows || rows.value().isEmpty())
        return LeftPlan::Foreign;
    const QVariantMap &row = rows.value().first();
    const QString folder = withSlash(row.value(QStringLiteral("EmailDocPath")).toString());
    const QString named = folder + row.value(QStringLiteral("EmailDocFileName")).toString();
    // Filing takes the attachments from the e-mail's holding folder, and files them beside the
    // message file or in a folder below it.
    const QString holdingFolder = emGetf_HoldingFolder(row.value(QStringLiteral("InboundYN")).toInt() != 0,
                                                       row.value(QStringLiteral("MailboxID")).toInt());
    bool saved = true;
    bool notSaved = true;
    bool message = false;
    for (const PlannedMove &m : plan.moves) {
        if (m.emailFileId == 0) {
            message = true;
            saved = saved && named == m.destination;
            notSaved = notSaved && named == m.source;
            continue;
        }
        // An attachment move takes this e-mail's own file, under the name its row gives it.
        const Result<QVariant> name = email->queryValue(
            QStringLiteral("SELECT FileName FROM EmailFile WHERE EmailFileID = ? AND EmailID = ?"), {m.emailFileId, plan.emailId});
        if (!name || name.value().isNull())
            return LeftPlan::Foreign;
        const QString fileName = name.value().toString();
        saved = saved && fileName == QFileInfo(m.destination).fileName();
        notSaved = notSaved && m.source == holdingFolder + fileName;
    }
    if (!message) {
        // The message file stands in its folder already: the attachments go beside it or below.
        return (saved || notSaved) && destinationsInside(plan, folder) ? LeftPlan::AttachmentsOnly : LeftPlan::Foreign;
    }
    const QString messageFolder = QFileInfo(plan.moves.first().destination).path() + QLatin1Char('/');
    if (plan.moves.first().emailFileId != 0 || !destinationsInside(plan, messageFolder))
        return LeftPlan::Foreign;
    if (saved)
        return LeftPlan::Saved;
    return notSaved ? LeftPlan::NotSaved : LeftPlan::Foreign;
}

namespace {

Status deletePlan(qint64 emailId)
{
    const Result<files::FolderHandle> plans = openPlanFolder(planFolder(), files::FolderHandle::Make::No);
    const Status removed = plans ? plans.value().remove(filingPlanFileName(emailId)) : Status(plans.error());
    if (!removed && removed.error().code != static_cast<int>(files::FileError::NotFound))
        return makeError(QStringLiteral("Cannot delete the finished filing plan %1").arg(filingPlanPath(emailId)));
    return Ok();
}

// The files of a plan whose moves were not saved go back to the sources the rows still name. A
// file goes back only from a destination whose source is empty: while the e-mail's own copy is at
// the source, the file at the destination stays where it is, whatever it holds (equal bytes show
// what a file holds, not that it is the copy filing put there: a company may keep the very bytes
// an e-mail brought). A plan that would take back a file that is not the e-mail's is refused whole.
Status putBack(const FilingPlan &plan)
{
    for (const PlannedMove &m : plan.moves)
        ZYM_TRY(recoverAside(m));
    for (const PlannedMove &m : plan.moves) {
        if (!files::fileExists(m.destination) || files::fileExists(m.source))
            continue;
        if (fileOfAnotherEmail(plan.emailId, m.destination))
            return leftAlone(plan, m.destination, QStringLiteral("is a file of another e-mail"));
        if (const QString refusal = notTheMovesFile(plan, m, m.destination); !refusal.isEmpty())
            return leftAlone(plan, m.destination, refusal);
    }
    for (const PlannedMove &m : plan.moves) {
        if (files::fileExists(m.destination) && !files::fileExists(m.source))
            ZYM_TRY(moveBack(m.destination, m.source));
    }
    for (const PlannedMove &m : plan.moves)
        ZYM_TRY(files::flushFileSystem(QFileInfo(m.source).path()));
    return deletePlan(plan.emailId);
}

} // namespace

Status finishLeftFilingPlan(qint64 emailId, const std::optional<QString> &targetFolder, const FreePath &freePath)
{
    ZYM_TRY_ASSIGN(const std::optional<FilingPlan> left, readFilingPlan(emailId));
    if (!left)
        return Ok();
    FilingPlan plan = *left;
    const QString path = filingPlanPath(emailId);
    switch (leftPlanState(plan)) {
    case LeftPlan::Saved:
        return deletePlan(emailId);
    case LeftPlan::AttachmentsOnly:
        LogIt(QStringLiteral("Finishing the filing that an earlier run began: ") + path);
        return carryOutFilingPlan(plan, freePath);
    case LeftPlan::NotSaved:
        if (targetFolder && destinationsInside(plan, withSlash(*targetFolder))) {
            LogIt(QStringLiteral("Finishing the filing that an earlier run began: ") + path);
            return carryOutFilingPlan(plan, freePath);
        }
        // The e-mail has been allocated anew, or not at all, since: its files go back to where its
        // rows name them, and the e-mail is filed (or not) from there.
        LogIt(QStringLiteral("The filing that an earlier run began no longer fits the e-mail's allocation; its files "
                             "go back: ") +
              path);
        return putBack(plan);
    case LeftPlan::Foreign:
        break;
    }
    return makeError(QStringLiteral("The filing plan %1 does not describe the files of the e-mail %2").arg(path).arg(emailId),
                     kPlanRefused);
}

void clearFinishedFilingPlans(qint32 mailboxId)
{
    Database *email = EmailDB();
    if (!email)
        return;
    const QString folder = planFolder();
    const Result<files::FolderHandle> opened = openPlanFolder(folder, files::FolderHandle::Make::No);
    if (!opened) {
        if (opened.error().code != static_cast<int>(files::FileError::NotFound))
            ShowErr(QStringLiteral("Fn:- clearFinishedFilingPlans() ") + opened.errorText());
        return;
    }
    const files::FolderHandle &planFiles = opened.value();
    // The names are picked here rather than by the listing's name filters, which build a pattern
    // matcher on every call; like those filters, the ends are matched whatever their case.
    const auto isPlanFile = [](const QString &name) {
        const QLatin1String plan(".plan");
        return name.endsWith(plan, Qt::CaseInsensitive) || name.endsWith(plan + kNextPlanSuffix, Qt::CaseInsensitive) ||
               name.endsWith(kSpareSuffix, Qt::CaseInsensitive);
    };
    QStringList plans = planFiles.names().valueOr({});
    plans.removeIf([&](const QString &name) {
        if (!isPlanFile(name))
            return true;
        const Result<std::optional<files::FolderHandle::Entry>> entry = planFiles.look(name);
        return !entry || !entry.value() || entry.value()->kind == files::FolderHandle::Entry::Kind::Folder;
    });
    plans.sort();
    for (const QString &name : plans) {
        if (name.endsWith(kSpareSuffix)) {
            (void)planFiles.remove(name);
            continue;
        }
        bool number = false;
        const qint64 emailId = name.section(QLatin1Char('.'), 0, 0).toLongLong(&number);
        if (!number)
            continue;
        const Result<QList<QVariantMap>> rows = email->query(
            QStringLiteral("SELECT MailboxID, FiledStatusID FROM Email WHERE EmailID = ?"), {emailId});
        if (!rows)
            continue;
        const bool gone = rows.value().isEmpty();
        const QVariantMap row = gone ? QVariantMap() : rows.value().first();
        const bool ready = !gone && row.value(QStringLiteral("FiledStatusID")).toInt() == 1;
        const bool own = gone || row.value(QStringLiteral("MailboxID")).toInt() == mailboxId;
        // Another mailbox's run may be filing the e-mail now.
        if (!own && ready)
            continue;
        if (name.endsWith(kNextPlanSuffix)) {
            // Written only while its plan is written; a run that stopped on the way left it.
            (void)planFiles.remove(name);
            continue;
        }
        if (gone) {
            (void)planFiles.remove(name);
            continue;
        }
        if (!own)
            continue;
        const Result<std::optional<FilingPlan>> plan = readFilingPlan(emailId);
        if (!plan) {
            // One that cannot even be read moves nothing; it is left only to the e-mail's filing.
            // One that is not to be trusted is set aside, whoever's e-mail it names.
            if (plan.error().code == kPlanUnreadable && !ready)
                (void)planFiles.remove(name);
            else if (plan.error().code == kPlanRefused)
                ShowErr(QStringLiteral("Fn:- clearFinishedFilingPlans() ") + setAsideRefusedPlan(emailId, plan.errorText()));
            else if (plan.error().code != kPlanUnreadable)
                ShowErr(QStringLiteral("Fn:- clearFinishedFilingPlans() ") + plan.errorText() +
                        QStringLiteral(": it was left alone."));
            continue;
        }
        if (!plan.value())
            continue;
        const LeftPlan state = leftPlanState(*plan.value());
        if (ready && state != LeftPlan::Saved)
            continue;
        const Status finished = finishLeftFilingPlan(emailId, std::nullopt, [](const QString &taken) { return taken; });
        if (!finished)
            ShowErr(QStringLiteral("Fn:- clearFinishedFilingPlans() ") +
                    (finished.error().code == kPlanRefused ? setAsideRefusedPlan(emailId, finished.errorText())
                                                           : finished.errorText()));
    }
}

QString setAsideRefusedPlan(qint64 emailId, const QString &reason)
{
    const Result<files::FolderHandle> plans = openPlanFolder(planFolder(), files::FolderHandle::Make::No);
    if (!plans)
        return reason + QStringLiteral(": it was left alone. ") + plans.errorText();
    // The name tells when; a second refusal in the same second takes a number after it.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n <= 100; ++n) {
        const QString keptName =
            filingPlanFileName(emailId) + kSetAsideSuffix + stamp + (n == 1 ? QString() : QLatin1Char('-') + QString::number(n));
        if (const Status moved = plans.value().rename(filingPlanFileName(emailId), plans.value(), keptName); !moved) {
            if (moved.error().code == static_cast<int>(files::FileError::AlreadyExists))
                continue;
            return reason + QStringLiteral(": it was left alone, as it could not be set aside: %1").arg(moved.errorText());
        }
        const QString kept = plans.value().filePath(keptName);
        const QString text = reason + QStringLiteral(". The plan was set aside as %1 for the administrator: no run reads it "
                                                     "again, and it holds up the e-mail no longer.")
                                          .arg(kept);
        Email_FilingNote_Update(static_cast<qint32>(emailId),
                                QStringLiteral("its filing plan was refused and set aside as %1: %2").arg(kept, reason));
        return text;
    }
    return reason + QStringLiteral(": it was left alone, as every name to set it aside under was taken.");
}

bool finishFilingPlan(const QString &planPath)
{
    const QFileInfo plan(planPath);
    const Result<files::FolderHandle> plans = openPlanFolder(plan.path() + QLatin1Char('/'), files::FolderHandle::Make::No);
    if (!plans)
        return plans.error().code == static_cast<int>(files::FileError::NotFound);
    std::unique_lock lock(g_planFilesMutex);
    if (FilingBatch::current() && planPath.endsWith(QLatin1String(".plan")) && g_sparePlans.size() < FilingBatch::kMostEmails) {
        const QString spare = planPath.chopped(5) + kSpareSuffix;
        if (plans.value().rename(plan.fileName(), plans.value(), QFileInfo(spare).fileName())) {
            g_sparePlans << spare;
            return true;
        }
    }
    lock.unlock();
    const Status removed = plans.value().remove(plan.fileName());
    return removed || removed.error().code == static_cast<int>(files::FileError::NotFound);
}

void dropSparePlans()
{
    std::lock_guard lock(g_planFilesMutex);
    for (const QString &spare : std::as_const(g_sparePlans)) {
        const QFileInfo file(spare);
        if (const Result<files::FolderHandle> plans = openPlanFolder(file.path() + QLatin1Char('/'), files::FolderHandle::Make::No))
            (void)plans.value().remove(file.fileName());
    }
    g_sparePlans.clear();
}

Status moveFilingPlanFiles(FilingPlan &plan, const FreePath &freePath, bool inBatch, const QString &workerPlanFolder,
                           const QStringList &workerBases)
{
    const bool onWorker = !workerPlanFolder.isEmpty();
    t_givenPlanFolder = workerPlanFolder;
    t_bases = onWorker ? workerBases : FilingBatch::filingOfficeBases();
    const auto given = qScopeGuard([] {
        t_givenPlanFolder.clear();
        t_bases.clear();
    });
    // A plan read from its file stands there as it was written.
    if (!plan.written) {
        ZYM_TRY(writePlan(plan, inBatch));
        plan.written = true;
    }
    for (qsizetype i = 0; i < plan.moves.size();) {
        ZYM_TRY_ASSIGN(const bool moved, carryOut(plan, plan.moves[i], freePath, inBatch, onWorker));
        if (moved)
            ++i;
        else
            plan.moves.removeAt(i);
    }
    return Ok();
}

Status carryOutFilingPlan(FilingPlan &plan, const FreePath &freePath)
{
    ZYM_TRY(moveFilingPlanFiles(plan, freePath, FilingBatch::current() != nullptr, QString()));
    return saveFilingPlanRows(plan);
}

Status saveFilingPlanRows(const FilingPlan &plan)
{
    ZYM_TRY(pointRows(plan));
    if (FilingBatch *batch = FilingBatch::current()) {
        QStringList folders{planFolder()};
        for (const PlannedMove &m : std::as_const(plan.moves))
            folders << QFileInfo(m.destination).path();
        batch->keepPlan(filingPlanPath(plan.emailId), folders);
        return Ok();
    }
    const Result<files::FolderHandle> plans = openPlanFolder(planFolder(), files::FolderHandle::Make::No);
    if (!plans || !plans.value().remove(filingPlanFileName(plan.emailId)))
        return makeError(QStringLiteral("Cannot delete the finished filing plan %1").arg(filingPlanPath(plan.emailId)));
    return Ok();
}

} // namespace zym
