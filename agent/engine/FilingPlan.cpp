// FilingPlan: writes an e-mail's planned file moves down, carries them out, points the rows at the moved files, and finishes a plan that a stopped run left.
#include "agent/engine/FilingPlan.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentLog.h"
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
#include "common/OfficeMove.h"
#include "common/PathChecks.h"
#include "platform/db/Database.h"
#include "platform/files/Descriptor.h"
#include "platform/files/FileOps.h"
#include "platform/files/FolderHandle.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <cerrno>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym {

namespace {

// The error codes of readFilingPlan (kPlanRefused, a plan that is not to be trusted, is in the header).
constexpr int kPlanUnreadable = 1;     // the file is not a plan at all
constexpr int kPlanFolderRefused = 4;  // the plans' folder is no folder of its own: no plan there is touched

// On a worker thread, the folder the main thread gave: the setting that names it is read there only.
thread_local QString t_givenPlanFolder;

QString planFolder() { return t_givenPlanFolder.isEmpty() ? filingPlanFolder() : t_givenPlanFolder; }

const QString kNextPlanSuffix = QStringLiteral(".new");

const QString kSpareSuffix = QStringLiteral(".spare");

// How the name of an unfile's plan ends (unfilePlanFileName).
const QString kUnfileSuffix = QStringLiteral(".unfile");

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
//
// The folder opened last is kept for the next plan, and given again while the name at its path
// (one step below the holding area, whose own path is the administrator's) is that very folder and
// no link: a folder taken away and made again, or a link put in its place, is opened anew.
struct OpenPlanFolder {
    QString path;
    files::FolderHandle handle;
    dev_t device = 0;
    ino_t inode = 0;
};
std::mutex g_openPlanFolderMutex;
std::optional<OpenPlanFolder> g_openPlanFolder;

Result<files::FolderHandle> openPlanFolder(const QString &folder, files::FolderHandle::Make make)
{
    const QString clean = withSlash(folder);
    struct stat there {};
    if (::lstat(QFile::encodeName(clean.chopped(1)).constData(), &there) == 0 && S_ISDIR(there.st_mode)) {
        std::lock_guard lock(g_openPlanFolderMutex);
        if (g_openPlanFolder && g_openPlanFolder->path == clean && g_openPlanFolder->device == there.st_dev &&
            g_openPlanFolder->inode == there.st_ino)
            return g_openPlanFolder->handle;
    }
    const QString holdingArea = QFileInfo(clean.chopped(1)).path() + QLatin1Char('/');
    Result<files::FolderHandle> opened = files::FolderHandle::open(holdingArea, clean, make);
    if (opened) {
        struct stat st {};
        if (::fstat(opened.value().fd(), &st) == 0) {
            std::lock_guard lock(g_openPlanFolderMutex);
            g_openPlanFolder = OpenPlanFolder{clean, opened.value(), st.st_dev, st.st_ino};
        }
    }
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
    const QByteArray text = filingPlanText(plan.emailId, plan.moves);
    const QString folder = planFolder();
    const Result<files::FolderHandle> plans = openPlanFolder(folder, files::FolderHandle::Make::Yes);
    if (!plans)
        return plans.error().code == kPlanFolderRefused
                   ? plans.error()
                   : makeError(QStringLiteral("Cannot create the folder %1 for the filing plans").arg(folder));
    return writePlanText(plans.value(), plan.emailId, text, inBatch);
}

// Whether another e-mail's row names that very file (its folder and name): as its message file, or
// as an attachment. A file of the same name elsewhere is no other e-mail's. Where the rows cannot
// tell, the file counts as another's.
bool anotherEmailsFile(qint64 emailId, const QString &path)
{
    Database *email = EmailDB();
    if (!email)
        return true;
    const Result<bool> another = fileOfAnotherEmail(*email, emailId, path);
    return !another || another.value();
}

// The plan's file: the e-mail's filing plan, or its unfile plan.
QString planNameOf(const FilingPlan &plan)
{
    return plan.unfile ? unfilePlanFileName(plan.emailId) : filingPlanFileName(plan.emailId);
}
QString planPathOf(const FilingPlan &plan) { return planFolder() + planNameOf(plan); }

Error leftAlone(const FilingPlan &plan, const QString &path, const QString &refusal)
{
    return makeError(QStringLiteral("The filing plan %1 names %2, which %3").arg(planPathOf(plan), path, refusal), kPlanRefused);
}

Error leftToMainThread(const QString &path)
{
    return makeError(QStringLiteral("Whether %1 is the e-mail's file is told by its rows").arg(path), kPlanLeftToMainThread);
}

// What the e-mail's rows record of the move's file: on a worker what the main thread read for it
// (without it the move is left to the main thread), on the main thread the rows as they are now.
Result<RecordedFile> recordOf(const FilingPlan &plan, const PlannedMove &m, bool onWorker)
{
    if (onWorker) {
        const auto found = plan.recorded.constFind(m.emailFileId);
        if (found == plan.recorded.cend())
            return leftToMainThread(m.source);
        return *found;
    }
    Database *email = EmailDB();
    if (!email)
        return makeError(QStringLiteral("The e-mail data file is not open"));
    return recordedFile(*email, plan.emailId, m.emailFileId);
}

// Why the file at name in the folder, where the e-mail's rows name the move's file, is not the file
// they record (heldFileRefusal: the bytes recorded of it); empty when it is, and identity then says
// which file it is.
Result<QString> notRecordedFile(const RecordedFile &record, const files::FolderHandle &folder, const QString &name,
                                FileIdentity *identity = nullptr)
{
    const Result<int> opened = folder.openRead(name);
    if (!opened && opened.error().code == static_cast<int>(files::FileError::Link))
        return QStringLiteral("is a link, not a file");
    if (!opened)
        return opened.error();
    const files::Descriptor file(opened.value());
    if (identity)
        *identity = identityOfOpenFile(file.get());
    return heldFileRefusal(record, file.get());
}

// The sources other e-mails' left plans take from (sourcesOfLeftPlans): read once for a filing
// batch, else now.
QList<LeftPlanSource> leftPlansSources()
{
    if (FilingBatch *batch = FilingBatch::current())
        return batch->leftPlanSources();
    return sourcesOfLeftPlans();
}

// Whether another e-mail's row or left plan names the file at path (holdingNameHeld): such a file
// is that e-mail's, never this one's, whatever it holds. Where the rows cannot tell, it counts as
// another's.
bool heldForAnother(qint64 emailId, const QString &path)
{
    Database *email = EmailDB();
    return !email || holdingNameHeld(*email, emailId, path, leftPlansSources());
}

// Adds identities to those the e-mail's row records of the move's file, and puts them on the disk
// at once: inside a filing batch by committing the batch as it stands (FilingBatch::saveNow),
// elsewhere in a transaction of their own.
Status recordOwnNow(const FilingPlan &plan, const PlannedMove &m, const QList<FileIdentity> &identities)
{
    Database *email = EmailDB();
    if (!email)
        return makeError(QStringLiteral("The e-mail data file is not open"));
    FilingBatch *batch = FilingBatch::current();
    std::optional<WriteScope> scope;
    if (!batch) {
        scope.emplace(*email, m.emailFileId == 0 ? QStringLiteral("Email") : QStringLiteral("EmailFile"));
        ZYM_TRY(scope->started());
    }
    ZYM_TRY_ASSIGN(const RecordedFile record, recordedFile(*email, plan.emailId, m.emailFileId));
    QList<FileIdentity> own = record.identities;
    for (const FileIdentity &identity : identities)
        own = identitiesWith(own, identity);
    ZYM_TRY(recordFileIdentities(*email, plan.emailId, m.emailFileId, identitiesText(own)));
    return batch ? batch->saveNow() : scope->commit();
}

// A file at a move's source that is not the e-mail's: it stays where it is, and the e-mail waits.
Error sourceNotOwn(const QString &path, const QString &refusal)
{
    return makeError(QStringLiteral("the file \"%1\" its row names as one of its files %2, so it was left where it is "
                                    "and the e-mail was not filed")
                         .arg(path, refusal),
                     kSourceNotOwn);
}

// The name an earlier version of filing kept the e-mail's holding file under while a move across
// file systems was on its way ("<name>.moving"); anyone who can write the holding area can make one
// too. Filing makes none now: what the rows record of each copy tells it from any other file.
QString asideName(const QString &name) { return name + QStringLiteral(".moving"); }

// Whether name is the name filing gives a file it was to give given: that name, or the free name it
// takes when that one is taken (the text before its first ".", "_" and more, with its extension).
bool filingsName(const QString &name, const QString &given)
{
    if (name == given)
        return true;
    const QString extension = given.section(QLatin1Char('.'), -1);
    return !given.isEmpty() && name.startsWith(given.section(QLatin1Char('.'), 0, 0) + QLatin1Char('_')) &&
           name.section(QLatin1Char('.'), -1) == extension;
}

// Where the file at the move's destination lies: where filing itself puts it, when the plan is
// carried out into the folder filing uses now (plan.place) and the destination lies there (an
// attachment also in a folder below it) under the name filing gives the file (the message file's
// name, an attachment the name it has at its source, or the free names filing takes for them).
OwnPlace placeOf(const FilingPlan &plan, const PlannedMove &m)
{
    if (!plan.place || !pathTextInsideFolder(m.destination, plan.place->folder))
        return OwnPlace::Elsewhere;
    const auto [folder, name] = officeFileParts(m.destination);
    if (m.emailFileId == 0)
        return withSlash(QDir::cleanPath(folder)) == withSlash(QDir::cleanPath(plan.place->folder)) &&
                       filingsName(name, plan.place->messageName)
                   ? OwnPlace::FilingPlace
                   : OwnPlace::Elsewhere;
    return filingsName(name, officeFileParts(m.source).second) ? OwnPlace::FilingPlace : OwnPlace::Elsewhere;
}

// Why the file at name in the folder is not the e-mail's own copy of the move's file (the very file
// the system made or moved for it, with its bytes, or one where filing puts it once the office's
// files were copied: ownCopyRefusal); empty when it is, and identity then says which file it is. A
// file another e-mail's row names is that e-mail's, never this one's. A file taken for the e-mail's
// whose identity the rows lack has it recorded anew before anything moves it.
QString notOwnCopy(const FilingPlan &plan, const PlannedMove &m, const files::FolderHandle &folder, const QString &name,
                   FileIdentity *identity = nullptr, OwnPlace place = OwnPlace::Elsewhere)
{
    if (anotherEmailsFile(plan.emailId, folder.filePath(name)))
        return QStringLiteral("is a file of another e-mail");
    Database *email = EmailDB();
    if (!email)
        return QStringLiteral("cannot be checked: the e-mail data file is not open");
    const Result<RecordedFile> record = recordedFile(*email, plan.emailId, m.emailFileId);
    if (!record)
        return QStringLiteral("cannot be checked: %1").arg(record.errorText());
    const Result<int> opened = folder.openRead(name);
    if (!opened && opened.error().code == static_cast<int>(files::FileError::Link))
        return QStringLiteral("is a link, not a file");
    if (!opened)
        return QStringLiteral("cannot be read: %1").arg(opened.errorText());
    const QString refusal = ownCopyRefusal(record.value(), opened.value(), place);
    const FileIdentity found = identityOfOpenFile(opened.value());
    ::close(opened.value());
    if (identity)
        *identity = found;
    if (refusal.isEmpty() && !identityRecorded(record.value(), found)) {
        if (const Status recorded = recordOwnNow(plan, m, {found}); !recorded)
            return QStringLiteral("cannot be recorded as the e-mail's own file: %1").arg(recorded.errorText());
    }
    return refusal;
}

// Removes the file at name in the folder only while it is the e-mail's own copy of the move's file
// (notOwnCopy's test, made on the file as it goes).
Status removeOwnCopy(const FilingPlan &plan, const PlannedMove &m, const files::FolderHandle &folder, const QString &name)
{
    Database *email = EmailDB();
    if (!email)
        return makeError(QStringLiteral("The e-mail data file is not open"));
    ZYM_TRY_ASSIGN(const RecordedFile record, recordedFile(*email, plan.emailId, m.emailFileId));
    return folder.removeIf(name, [&record](int fd) { return ownCopyRefusal(record, fd).isEmpty(); });
}

// Moves the e-mail's file from to the folder to, between two file systems: a copy and a removal.
// The copy is known to the e-mail's rows (recordOwnNow) before it takes its name, and the original
// goes only once the copy stands, while it is still the file that was copied: a run stopped anywhere
// on the way leaves the file at one place, or the original and a copy that the rows name as the
// e-mail's own, which the next run tells from any other file of the same bytes. The original and
// the copy are held open from the copy on, so that no file made meanwhile takes their inodes: what
// is removed is the very file copied, or made, also on a file system that gives no marks. The
// original copied must be the file the rows record (record: heldFileRefusal, its bytes checked
// before), or no copy is made.
// The copy's identity comes back in copied.
Status copyAcross(const FilingPlan &plan, const PlannedMove &m, const RecordedFile &record, const files::FolderHandle &from,
                  const QString &fromName, const files::FolderHandle &to, const QString &toName, FileIdentity &copied)
{
    // Left where it is: the system did not make it, and it holds up nothing.
    if (const Result<std::optional<files::FolderHandle::Entry>> aside = from.look(asideName(fromName)); aside && aside.value())
        LogIt(QStringLiteral("%1 was not made by the system for this move: it is left where it is.")
                  .arg(from.filePath(asideName(fromName))));
    FileIdentity original;
    files::Descriptor heldOriginal;
    files::Descriptor heldCopy;
    QString notOwn;
    const Status made = from.copy(fromName, to, toName, [&](int source, int copy) -> QString {
        notOwn = heldFileRefusal(record, source, HeldBytes::Checked);
        if (!notOwn.isEmpty())
            return notOwn;
        heldOriginal.reset(::fcntl(source, F_DUPFD_CLOEXEC, 0));
        heldCopy.reset(::fcntl(copy, F_DUPFD_CLOEXEC, 0));
        if (heldOriginal.get() < 0 || heldCopy.get() < 0)
            return QStringLiteral("the copy or its original cannot be held: %1").arg(qt_error_string(errno));
        original = identityOfOpenFile(source);
        copied = identityOfOpenFile(copy);
        if (original.isNull() || copied.isNull())
            return QStringLiteral("the copy or its original cannot be told apart from other files");
        const Status recorded = recordOwnNow(plan, m, {original, copied});
        return recorded ? QString() : QStringLiteral("the copy could not be recorded: %1").arg(recorded.errorText());
    });
    if (!made)
        return notOwn.isEmpty() ? made.error() : sourceNotOwn(from.filePath(fromName), notOwn);
    const Status removed = from.removeIf(fromName, [&original](int fd) { return identityOfOpenFile(fd) == original; });
    if (removed || removed.error().code == static_cast<int>(files::FileError::NotFound))
        return Ok();
    if (removed.error().code == static_cast<int>(files::FileError::NotOwn)) {
        // Another file has taken the original's name since it was copied: it stays, the copy is the
        // e-mail's file.
        LogIt(QStringLiteral("%1 is no longer the file that was copied to %2: it is left where it is.")
                  .arg(from.filePath(fromName), to.filePath(toName)));
        return Ok();
    }
    // A move is done or not done: the copy whose original cannot go is taken back.
    (void)to.removeIf(toName, [&copied](int fd) { return identityOfOpenFile(fd) == copied; });
    return removed.error();
}

// Moves the e-mail's file at from to to: a rename on one file system, which keeps the file, else a
// copy and a removal (copyAcross); only while the file at from is the very file the e-mail's rows
// record (heldFileRefusal; its bytes were checked before the plan's first move: checkSource,
// checkTaken), else it is left where it is (kSourceNotOwn). identity: the file's
// identity where it stands now, marks included. On a worker a move between file systems, which
// records its copy in the rows first, is left to the main thread.
Status moveFile(const FilingPlan &plan, const PlannedMove &m, OfficeFolderSet &folders, const QString &from,
                const QString &to, bool onWorker, FileIdentity &identity)
{
    const auto [fromPath, fromName] = officeFileParts(from);
    const auto [toPath, toName] = officeFileParts(to);
    ZYM_TRY_ASSIGN(const files::FolderHandle source, folders.folder(fromPath));
    ZYM_TRY_ASSIGN(const files::FolderHandle target, folders.folder(toPath, files::FolderHandle::Make::Yes));
    ZYM_TRY_ASSIGN(const RecordedFile record, recordOf(plan, m, onWorker));
    if (source.device() != target.device()) {
        if (onWorker)
            return leftToMainThread(to);
        return copyAcross(plan, m, record, source, fromName, target, toName, identity);
    }
    // The marks are the file's own, and only an open file tells them all.
    ZYM_TRY_ASSIGN(const int opened, source.openRead(fromName));
    const files::Descriptor file(opened);
    if (const QString refusal = heldFileRefusal(record, file.get(), HeldBytes::Checked); !refusal.isEmpty())
        return sourceNotOwn(source.filePath(fromName), refusal);
    identity = identityOfOpenFile(file.get());
    ZYM_TRY(source.rename(fromName, target, toName));
    if (target.isAt(toName, file.get()))
        return Ok();
    // Another file took the name between the check and the rename: it goes back, unmoved.
    (void)target.rename(toName, source, fromName);
    return sourceNotOwn(source.filePath(fromName), QStringLiteral("was replaced by another file as it was moved"));
}

// Where the source's file is missing and an earlier version of filing (or a hand) left the e-mail's
// own file under the aside name beside it, it takes its name back; anything else under that name is
// left where it is and said in the log. True when the file was taken back.
Result<bool> takeBackAside(const FilingPlan &plan, const PlannedMove &m, OfficeFolderSet &folders)
{
    const auto [fromPath, fromName] = officeFileParts(m.source);
    const Result<files::FolderHandle> source = folders.folder(fromPath);
    if (!source)
        return false;
    ZYM_TRY_ASSIGN(const std::optional<files::FolderHandle::Entry> there, source.value().look(fromName));
    ZYM_TRY_ASSIGN(const std::optional<files::FolderHandle::Entry> aside, source.value().look(asideName(fromName)));
    if (there || !aside)
        return false;
    if (const QString refusal = notOwnCopy(plan, m, source.value(), asideName(fromName)); !refusal.isEmpty()) {
        LogIt(QStringLiteral("%1 is left where it is: it %2.").arg(source.value().filePath(asideName(fromName)), refusal));
        return false;
    }
    ZYM_TRY(source.value().rename(asideName(fromName), source.value(), fromName));
    LogIt(QStringLiteral("%1 is the e-mail's own file: it took its name %2 back.")
              .arg(source.value().filePath(asideName(fromName)), fromName));
    return true;
}

// The file (or link) that stands at the path; nothing when nothing does: a folder there is no file
// a move could take, and the move into its name fails.
Result<std::optional<files::FolderHandle::Entry>> fileAt(OfficeFolderSet &folders, const QString &path)
{
    ZYM_TRY_ASSIGN(std::optional<files::FolderHandle::Entry> there, folders.look(path));
    if (there && there->kind == files::FolderHandle::Entry::Kind::Folder)
        there.reset();
    return there;
}

// What a plan is checked for before its first move.
enum class PlanUse {
    Fresh,    // a plan just made: its moves are still to do
    CarryOut, // a plan a stopped run left, finished
    PutBack,  // a plan a stopped run or unfile left, its files put back where the rows name them
};

// Before the first move of a plan: a file at the move's source, where the e-mail's rows name it,
// must hold the bytes they record (heldFileRefusal), and no other e-mail's row or left plan may name
// it (heldForAnother; on a worker the main thread judged that: recordPlannedFiles). One that is
// not stays where it is and the plan goes no further (kSourceNotOwn), unless the e-mail's own copy
// stands at the destination already where the plan is finished (a run stopped after that move, and
// another file took the source's name since: the move is done), or does not where it is put back
// (nothing of the e-mail's is there to go back). A file taken whose identity the rows lack (the
// office's files copied, restored or saved again since) has it recorded before it moves, so that a
// run stopped after the move finds the moved file known as the e-mail's; on a worker that is left
// to the main thread.
Status checkSource(const FilingPlan &plan, const PlannedMove &m, OfficeFolderSet &folders, bool onWorker, PlanUse use)
{
    ZYM_TRY_ASSIGN(const std::optional<files::FolderHandle::Entry> atSource, fileAt(folders, m.source));
    if (!atSource)
        return Ok();
    const auto [fromPath, fromName] = officeFileParts(m.source);
    ZYM_TRY_ASSIGN(const files::FolderHandle source, folders.folder(fromPath));
    ZYM_TRY_ASSIGN(const RecordedFile record, recordOf(plan, m, onWorker));
    FileIdentity identity;
    ZYM_TRY_ASSIGN(QString refusal, notRecordedFile(record, source, fromName, &identity));
    if (refusal.isEmpty() && !onWorker && heldForAnother(plan.emailId, m.source))
        refusal = QStringLiteral("is a file of another e-mail (its row, or a filing plan left for it, names that file)");
    if (refusal.isEmpty()) {
        if (!record.content || identityRecorded(record, identity))
            return Ok();
        if (onWorker)
            return leftToMainThread(m.source);
        return recordOwnNow(plan, m, {identity});
    }
    if (use != PlanUse::Fresh && !onWorker) {
        ZYM_TRY_ASSIGN(const std::optional<files::FolderHandle::Entry> atDestination, fileAt(folders, m.destination));
        const auto [toPath, toName] = officeFileParts(m.destination);
        const Result<files::FolderHandle> target = folders.folder(toPath);
        const OwnPlace place = use == PlanUse::CarryOut ? placeOf(plan, m) : OwnPlace::Elsewhere;
        const bool ownCopyThere =
            atDestination && target && notOwnCopy(plan, m, target.value(), toName, nullptr, place).isEmpty();
        if (ownCopyThere == (use == PlanUse::CarryOut))
            return Ok();
    }
    return sourceNotOwn(m.source, refusal);
}

// Before the first move of a plan a stopped run left (carried out, or put back): its sources are
// checked (checkSource), and a file the move would take from its destination (its source empty,
// also once the e-mail's own file set aside under the aside name has taken its name back) must be
// the e-mail's own copy; otherwise the plan is refused.
Status checkTaken(const FilingPlan &plan, PlannedMove &m, OfficeFolderSet &folders, PlanUse use)
{
    ZYM_TRY(takeBackAside(plan, m, folders));
    ZYM_TRY(checkSource(plan, m, folders, false, use));
    ZYM_TRY_ASSIGN(const std::optional<files::FolderHandle::Entry> atSource, fileAt(folders, m.source));
    ZYM_TRY_ASSIGN(const std::optional<files::FolderHandle::Entry> atDestination, fileAt(folders, m.destination));
    if (atSource || !atDestination)
        return Ok();
    const auto [toPath, toName] = officeFileParts(m.destination);
    ZYM_TRY_ASSIGN(const files::FolderHandle target, folders.folder(toPath));
    const OwnPlace place = use == PlanUse::CarryOut ? placeOf(plan, m) : OwnPlace::Elsewhere;
    if (const QString refusal = notOwnCopy(plan, m, target, toName, nullptr, place); !refusal.isEmpty())
        return leftAlone(plan, m.destination, refusal);
    return Ok();
}

// Where the file at the move's source and the one at its destination are both the e-mail's own (a
// move across file systems or an unfile stopped between its copy and the removal; a move done, and
// a copy of the e-mail's file restored at its source since, whose identity the check before the
// first move recorded), the copy at the destination goes; true when it went.
Result<bool> dropCopyBesideOriginal(const FilingPlan &plan, const PlannedMove &m, OfficeFolderSet &folders)
{
    const auto [fromPath, fromName] = officeFileParts(m.source);
    const auto [toPath, toName] = officeFileParts(m.destination);
    ZYM_TRY_ASSIGN(const files::FolderHandle source, folders.folder(fromPath));
    ZYM_TRY_ASSIGN(const files::FolderHandle target, folders.folder(toPath));
    if (!notOwnCopy(plan, m, target, toName).isEmpty() || !notOwnCopy(plan, m, source, fromName).isEmpty())
        return false;
    ZYM_TRY(removeOwnCopy(plan, m, target, toName));
    return true;
}

// Does one move, or finds it done; false for an attachment found at neither place. A file found at
// the destination is taken as moved only when it is the e-mail's own copy (notOwnCopy): the very
// file the system wrote or moved for it, with its bytes; while the source is there too, the file at
// the destination is another's, whatever it holds, and the move takes a free name, unless both are
// the e-mail's own (a move across file systems or an unfile stopped between its copy and the
// removal): the copy at the destination goes, and the file is moved again. Away from the main thread
// (onWorker) what needs the rows is left to the main thread, which alone may ask them
// (kPlanLeftToMainThread).
Result<bool> carryOut(FilingPlan &plan, PlannedMove &move, const FreePath &freePath, bool inBatch, bool onWorker,
                      OfficeFolderSet &folders)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        ZYM_TRY_ASSIGN(const std::optional<files::FolderHandle::Entry> atSource, fileAt(folders, move.source));
        ZYM_TRY_ASSIGN(const std::optional<files::FolderHandle::Entry> atDestination, fileAt(folders, move.destination));
        const auto [toPath, toName] = officeFileParts(move.destination);
        if (!atSource) {
            if (onWorker)
                return leftToMainThread(move.destination);
            ZYM_TRY_ASSIGN(const bool takenBack, takeBackAside(plan, move, folders));
            if (takenBack)
                continue;
            if (atDestination) {
                ZYM_TRY_ASSIGN(const files::FolderHandle target, folders.folder(toPath));
                if (const QString refusal = notOwnCopy(plan, move, target, toName, &move.identity, placeOf(plan, move));
                    !refusal.isEmpty())
                    return leftAlone(plan, move.destination, refusal);
                return true;
            }
            if (move.emailFileId != 0)
                return false;
            return makeError(QStringLiteral("The message file %1 is in neither the holding area nor its document folder (%2)")
                                 .arg(move.source, move.destination));
        }
        if (atDestination) {
            if (!onWorker) {
                // A file at the source that is not the e-mail's stays where it is: the e-mail's own
                // copy stands at the destination already (a run stopped after this move, and
                // another file took the source's name since), so the move is done. Without that
                // copy the e-mail waits (checkTaken let no other plan come this far).
                const auto [fromPath, fromName] = officeFileParts(move.source);
                ZYM_TRY_ASSIGN(const files::FolderHandle source, folders.folder(fromPath));
                ZYM_TRY_ASSIGN(const RecordedFile record, recordOf(plan, move, false));
                ZYM_TRY_ASSIGN(QString refusal, notRecordedFile(record, source, fromName));
                if (refusal.isEmpty() && heldForAnother(plan.emailId, move.source))
                    refusal = QStringLiteral("is a file of another e-mail (its row, or a filing plan left for it, names that "
                                             "file)");
                if (!refusal.isEmpty()) {
                    ZYM_TRY_ASSIGN(const files::FolderHandle target, folders.folder(toPath));
                    if (!notOwnCopy(plan, move, target, toName, &move.identity, placeOf(plan, move)).isEmpty())
                        return sourceNotOwn(move.source, refusal);
                    LogIt_Report(QStringLiteral("%1 is not the e-mail's own file: it %2. It is left where it is: the e-mail's "
                                                "own file stands at %3 already.")
                                     .arg(move.source, refusal, move.destination));
                    return true;
                }
                ZYM_TRY_ASSIGN(const bool dropped, dropCopyBesideOriginal(plan, move, folders));
                if (dropped)
                    continue;
            }
            move.destination = freePath(move.destination);
            ZYM_TRY(writePlan(plan, inBatch));
            continue;
        }
        // A filed message file moves on from a document folder, where others keep their documents,
        // only when it is the e-mail's by its bytes; the holding area holds only what the import
        // wrote there. A worker carries out a plan the main thread has just made, which checked
        // that (emFileIt_TransferFile_Plan), and reads no setting.
        if (!onWorker && move.emailFileId == 0 && !pathInsideHoldingArea(move.source)) {
            if (const QString refusal = messageFileRefusal(plan.emailId, move.source); !refusal.isEmpty())
                return leftAlone(plan, move.source, refusal);
        }
        const Status moved = moveFile(plan, move, folders, move.source, move.destination, onWorker, move.identity);
        if (moved)
            return true;
        if (moved.error().code != static_cast<int>(files::FileError::AlreadyExists))
            return moved.error();
    }
    return makeError(QStringLiteral("No free name for %1").arg(move.destination));
}

QString now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// The e-mail's row names the filed message file, each attachment row its file's name, and each the
// very file that stands there now as the e-mail's own.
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
        const QVariant identity =
            m.identity.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(identitiesText({m.identity}));
        Result<qint64> done = m.emailFileId == 0
            ? email->execute(QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = ?, "
                                            "EmailDocIdentity = coalesce(?, EmailDocIdentity), LastUpdatedTS = ? "
                                            "WHERE EmailID = ?"),
                             {withSlash(to.path()), to.fileName(), identity, stamp, plan.emailId})
            : email->execute(QStringLiteral("UPDATE EmailFile SET FileName = ?, FileIdentity = coalesce(?, FileIdentity), "
                                            "LastUpdatedTS = ?, LastUpdatedBYUserID = ? "
                                            "WHERE EmailFileID = ? AND EmailID = ? AND (FileName IS NOT ? OR "
                                            "FileIdentity IS NOT coalesce(?, FileIdentity))"),
                             {to.fileName(), identity, stamp, user, m.emailFileId, plan.emailId, to.fileName(), identity});
        if (!done)
            return done.error();
    }
    ZYM_TRY(forgetGoneAttachments(plan));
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

namespace {

// The plan in the plans' folder under name (the e-mail's filing or unfile plan), as readFilingPlan
// reads it.
Result<std::optional<FilingPlan>> readPlanFile(qint64 emailId, const QString &name)
{
    const QString path = planFolder() + name;
    const Result<files::FolderHandle> plans = openPlanFolder(planFolder(), files::FolderHandle::Make::No);
    if (!plans && plans.error().code == static_cast<int>(files::FileError::NotFound))
        return std::optional<FilingPlan>();
    if (!plans)
        return plans.error();
    // Most e-mails have none: looked at first, so that nothing is opened for them.
    if (const Result<std::optional<files::FolderHandle::Entry>> there = plans.value().look(name); there && !there.value())
        return std::optional<FilingPlan>();
    // Opened without following a link and without waiting on a pipe; only a plain file of a
    // plan's size is read at all.
    const Result<int> opened = plans.value().openRead(name);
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
    const std::optional<PlanText> read = filingPlanFromText(text);
    if (!read)
        return makeError(QStringLiteral("The filing plan %1 cannot be read").arg(path), kPlanUnreadable);
    FilingPlan plan;
    plan.emailId = read->emailId;
    plan.written = true;
    plan.unfile = name == unfilePlanFileName(emailId);
    // A plan written before the office moved names its files under the folders named then: they
    // are read where the office keeps them now.
    Database *email = EmailDB();
    const OfficeFolderMoves moved = email ? OfficeFolderMoves::read(*email) : OfficeFolderMoves();
    for (PlannedMove move : read->moves) {
        move.source = moved.placeNow(move.source);
        move.destination = moved.placeNow(move.destination);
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

} // namespace

Result<std::optional<FilingPlan>> readFilingPlan(qint64 emailId) { return readPlanFile(emailId, filingPlanFileName(emailId)); }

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

Status deletePlan(const FilingPlan &plan)
{
    const Result<files::FolderHandle> plans = openPlanFolder(planFolder(), files::FolderHandle::Make::No);
    const Status removed = plans ? plans.value().remove(planNameOf(plan)) : Status(plans.error());
    if (!removed && removed.error().code != static_cast<int>(files::FileError::NotFound))
        return makeError(QStringLiteral("Cannot delete the finished filing plan %1").arg(planPathOf(plan)));
    return Ok();
}

// The files of a plan whose moves were not saved go back to the sources the rows still name. A
// file goes back only from a destination whose source is empty, and only when it is the e-mail's own
// copy (notOwnCopy: the very file the system moved there, with its bytes): a file that merely holds
// the same bytes is another's (a company may keep the very bytes an e-mail brought), and a plan
// that would take one is refused whole. Where the source and a copy of it at the destination are
// both the e-mail's own (a move across file systems stopped between its copy and the removal), the
// copy goes.
Status putBack(FilingPlan &plan)
{
    OfficeFolderSet folders(bases());
    for (PlannedMove &m : plan.moves)
        ZYM_TRY(checkTaken(plan, m, folders, PlanUse::PutBack));
    for (PlannedMove &m : plan.moves) {
        ZYM_TRY_ASSIGN(const std::optional<files::FolderHandle::Entry> atSource, fileAt(folders, m.source));
        ZYM_TRY_ASSIGN(const std::optional<files::FolderHandle::Entry> atDestination, fileAt(folders, m.destination));
        if (!atDestination)
            continue;
        if (atSource) {
            ZYM_TRY(dropCopyBesideOriginal(plan, m, folders));
            continue;
        }
        FileIdentity identity;
        ZYM_TRY(moveFile(plan, m, folders, m.destination, m.source, false, identity));
        // The row names the source, and from now on this file there alone.
        if (Database *email = EmailDB())
            ZYM_TRY(recordFileIdentities(*email, plan.emailId, m.emailFileId, identitiesText({identity})));
    }
    for (const PlannedMove &m : plan.moves) {
        const auto [fromPath, fromName] = officeFileParts(m.source);
        if (const Result<files::FolderHandle> source = folders.folder(fromPath))
            ZYM_TRY(source.value().flushFileSystem());
    }
    return deletePlan(plan);
}

} // namespace

Status finishLeftFilingPlan(qint64 emailId, const std::optional<FilingPlace> &place, const FreePath &freePath,
                            QList<GoneAttachment> *gone)
{
    ZYM_TRY_ASSIGN(const std::optional<FilingPlan> left, readFilingPlan(emailId));
    if (!left)
        return Ok();
    FilingPlan plan = *left;
    const QString path = filingPlanPath(emailId);
    const auto carriedOut = [&] {
        LogIt(QStringLiteral("Finishing the filing that an earlier run began: ") + path);
        plan.place = place;
        const Status done = carryOutFilingPlan(plan, freePath);
        if (done && gone)
            *gone << plan.gone;
        return done;
    };
    switch (leftPlanState(plan)) {
    case LeftPlan::Saved:
        return deletePlan(plan);
    case LeftPlan::AttachmentsOnly:
        return carriedOut();
    case LeftPlan::NotSaved:
        if (place && destinationsInside(plan, withSlash(place->folder)))
            return carriedOut();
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

Status finishLeftUnfile(qint64 emailId)
{
    ZYM_TRY_ASSIGN(const std::optional<FilingPlan> left, readPlanFile(emailId, unfilePlanFileName(emailId)));
    if (!left)
        return Ok();
    FilingPlan plan = *left;
    switch (leftPlanState(plan)) {
    case LeftPlan::Saved:
        // The unfile ended before its rows named the copies: the e-mail is filed as it was.
        return deletePlan(plan);
    case LeftPlan::AttachmentsOnly:
    case LeftPlan::NotSaved:
        LogIt(QStringLiteral("Finishing the unfile that the filer began: ") + planPathOf(plan));
        return putBack(plan);
    case LeftPlan::Foreign:
        break;
    }
    return makeError(QStringLiteral("The filing plan %1 does not describe the files of the e-mail %2").arg(planPathOf(plan)).arg(emailId),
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
               name.endsWith(kSpareSuffix, Qt::CaseInsensitive) || name.endsWith(kUnfileSuffix, Qt::CaseInsensitive);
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
        if (name == unfilePlanFileName(emailId)) {
            // An unfile the filer began is finished whatever the e-mail's status: it only takes the
            // filed files away that its copies replace.
            const Status finished = finishLeftUnfile(emailId);
            if (!finished)
                ShowErr(QStringLiteral("Fn:- clearFinishedFilingPlans() ") +
                        (finished.error().code == kPlanRefused ? setAsideRefusedPlan(emailId, finished.errorText(), true)
                                                               : finished.errorText()));
            continue;
        }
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
        QList<GoneAttachment> missing;
        const Status finished = finishLeftFilingPlan(emailId, std::nullopt, [](const QString &taken) { return taken; }, &missing);
        if (finished && !missing.isEmpty())
            Email_FilingNote_Update(static_cast<qint32>(emailId), goneAttachmentsNote(missing));
        if (!finished && finished.error().code == kSourceNotOwn) {
            // A reason that stays from run to run, not an error of the run: said once a run and
            // kept on the row, the e-mail's files staying where the plan left them until that file
            // has gone.
            static QSet<qint64> said;
            if (!said.contains(emailId)) {
                said.insert(emailId);
                emFiling_ReportUnfiled(static_cast<qint32>(emailId),
                                       QStringLiteral("Fn:- clearFinishedFilingPlans() The files of the e-mail %1 were not put "
                                                      "back: %2")
                                           .arg(emailId)
                                           .arg(finished.errorText()),
                                       finished.errorText());
            }
            continue;
        }
        if (!finished)
            ShowErr(QStringLiteral("Fn:- clearFinishedFilingPlans() ") +
                    (finished.error().code == kPlanRefused ? setAsideRefusedPlan(emailId, finished.errorText())
                                                           : finished.errorText()));
    }
    dropMootRefusedPlans(mailboxId);
}

QString setAsideRefusedPlan(qint64 emailId, const QString &reason, bool unfile)
{
    const QString name = unfile ? unfilePlanFileName(emailId) : filingPlanFileName(emailId);
    const Result<files::FolderHandle> plans = openPlanFolder(planFolder(), files::FolderHandle::Make::No);
    if (!plans)
        return reason + QStringLiteral(": it was left alone. ") + plans.errorText();
    // The name tells when; a second refusal in the same second takes a number after it.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n <= 100; ++n) {
        const QString keptName =
            name + kSetAsideSuffix + stamp + (n == 1 ? QString() : QLatin1Char('-') + QString::number(n));
        if (const Status moved = plans.value().rename(name, plans.value(), keptName); !moved) {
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

namespace {

// Whether every destination of the plan holds the e-mail's own copy of the move's file (notOwnCopy).
bool destinationsHoldOwnCopies(const FilingPlan &plan)
{
    OfficeFolderSet folders(bases());
    for (const PlannedMove &m : plan.moves) {
        const auto [toPath, toName] = officeFileParts(m.destination);
        const Result<files::FolderHandle> target = folders.folder(toPath);
        if (!target || !notOwnCopy(plan, m, target.value(), toName).isEmpty())
            return false;
    }
    return true;
}

} // namespace

void dropMootRefusedPlans(qint32 mailboxId)
{
    Database *email = EmailDB();
    if (!email)
        return;
    const Result<files::FolderHandle> opened = openPlanFolder(planFolder(), files::FolderHandle::Make::No);
    if (!opened)
        return;
    const files::FolderHandle &planFiles = opened.value();
    QStringList names = planFiles.names().valueOr({});
    names.removeIf([](const QString &name) { return !name.contains(kSetAsideSuffix); });
    names.sort();
    for (const QString &name : std::as_const(names)) {
        bool number = false;
        const qint64 emailId = name.section(QLatin1Char('.'), 0, 0).toLongLong(&number);
        if (!number || !name.startsWith(filingPlanFileName(emailId) + kSetAsideSuffix))
            continue;
        const Result<QList<QVariantMap>> rows =
            email->query(QStringLiteral("SELECT MailboxID, FiledStatusID FROM Email WHERE EmailID = ?"), {emailId});
        if (!rows || rows.value().isEmpty())
            continue;
        const QVariantMap &row = rows.value().first();
        if (row.value(QStringLiteral("MailboxID")).toInt() != mailboxId || row.value(QStringLiteral("FiledStatusID")).toInt() != 2)
            continue;
        // A filing or unfile under way is the e-mail's own business first.
        const auto there = [&](const QString &file) {
            const Result<std::optional<files::FolderHandle::Entry>> entry = planFiles.look(file);
            return !entry || entry.value().has_value();
        };
        if (there(filingPlanFileName(emailId)) || there(unfilePlanFileName(emailId)))
            continue;
        // Read with every check a left plan passes: one that cannot be a plan of the e-mail is no
        // refusal a filing can make moot.
        const Result<std::optional<FilingPlan>> plan = readPlanFile(emailId, name);
        if (!plan || !plan.value())
            continue;
        if (leftPlanState(*plan.value()) != LeftPlan::Saved || !destinationsHoldOwnCopies(*plan.value()))
            continue;
        if (planFiles.remove(name))
            LogIt(QStringLiteral("The filing plan %1, refused earlier, was taken away: the e-mail %2 is filed since, its files "
                                 "where that plan meant them to go.")
                      .arg(planFiles.filePath(name))
                      .arg(emailId));
    }
}

namespace {

// The plans' folders of the plans given, each opened once; a folder that cannot be opened is left
// out (NotFound: the plans in it are gone with it).
QHash<QString, Result<files::FolderHandle>> planFoldersOf(const QStringList &planPaths)
{
    QHash<QString, Result<files::FolderHandle>> folders;
    for (const QString &path : planPaths) {
        const QString folder = QFileInfo(path).path() + QLatin1Char('/');
        if (!folders.contains(folder))
            folders.insert(folder, openPlanFolder(folder, files::FolderHandle::Make::No));
    }
    return folders;
}

bool finishPlanIn(const Result<files::FolderHandle> &plans, const QString &planPath)
{
    const QFileInfo plan(planPath);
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

} // namespace

bool finishFilingPlan(const QString &planPath) { return finishFilingPlans({planPath}).isEmpty(); }

QStringList finishFilingPlans(const QStringList &planPaths)
{
    const QHash<QString, Result<files::FolderHandle>> folders = planFoldersOf(planPaths);
    QStringList failed;
    for (const QString &path : planPaths) {
        if (!finishPlanIn(*folders.constFind(QFileInfo(path).path() + QLatin1Char('/')), path))
            failed << path;
    }
    return failed;
}

void dropSparePlans()
{
    std::lock_guard lock(g_planFilesMutex);
    const QHash<QString, Result<files::FolderHandle>> folders = planFoldersOf(g_sparePlans);
    for (const QString &spare : std::as_const(g_sparePlans)) {
        const Result<files::FolderHandle> &plans = *folders.constFind(QFileInfo(spare).path() + QLatin1Char('/'));
        if (plans)
            (void)plans.value().remove(QFileInfo(spare).fileName());
    }
    g_sparePlans.clear();
}

Status moveFilingPlanFiles(FilingPlan &plan, const FreePath &freePath, bool inBatch, const QString &workerPlanFolder,
                           const QStringList &workerBases, OfficeFolderSet *planFolders)
{
    const bool onWorker = !workerPlanFolder.isEmpty();
    t_givenPlanFolder = workerPlanFolder;
    t_bases = onWorker ? workerBases : FilingBatch::filingOfficeBases();
    const auto given = qScopeGuard([] {
        t_givenPlanFolder.clear();
        t_bases.clear();
    });
    // Each folder of the plan is opened once, from the office's base folders, for all its moves.
    std::optional<OfficeFolderSet> own;
    if (!planFolders)
        own.emplace(bases());
    OfficeFolderSet &folders = planFolders ? *planFolders : *own;
    // A plan read from its file stands there as it was written. One a stopped run left is checked
    // whole before its first move: a file it would take from a destination whose source is empty
    // must be the e-mail's own copy, or nothing of the plan is done.
    if (plan.written && !onWorker) {
        for (PlannedMove &m : plan.moves)
            ZYM_TRY(checkTaken(plan, m, folders, PlanUse::CarryOut));
    }
    if (!plan.written) {
        // Nothing is written down, and nothing moved, for a plan one of whose files is not the
        // e-mail's.
        for (const PlannedMove &m : std::as_const(plan.moves))
            ZYM_TRY(checkSource(plan, m, folders, onWorker, PlanUse::Fresh));
        ZYM_TRY(writePlan(plan, inBatch));
        plan.written = true;
    }
    for (qsizetype i = 0; i < plan.moves.size();) {
        ZYM_TRY_ASSIGN(const bool moved, carryOut(plan, plan.moves[i], freePath, inBatch, onWorker, folders));
        if (moved) {
            ++i;
        } else {
            plan.gone.append({plan.moves[i].emailFileId, plan.moves[i].source});
            plan.moves.removeAt(i);
        }
    }
    return Ok();
}

Status carryOutFilingPlan(FilingPlan &plan, const FreePath &freePath, OfficeFolderSet *folders)
{
    ZYM_TRY(moveFilingPlanFiles(plan, freePath, FilingBatch::current() != nullptr, QString(), {}, folders));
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

void recordPlannedFiles(FilingPlan &plan)
{
    Database *email = EmailDB();
    if (!email)
        return;
    for (const PlannedMove &m : std::as_const(plan.moves)) {
        if (heldForAnother(plan.emailId, m.source))
            continue;
        if (const Result<RecordedFile> record = recordedFile(*email, plan.emailId, m.emailFileId))
            plan.recorded.insert(m.emailFileId, record.value());
    }
}

void recordHeldFilesAnew(qint32 mailboxId, const QList<qint64> &emailIds)
{
    Database *email = EmailDB();
    if (!email || emailIds.isEmpty())
        return;
    // The files the e-mails' rows name, with what the rows record of each: the message file where
    // its row names it, each attachment in the e-mail's holding folder (where filing takes it from).
    struct Named {
        qint64 emailId = 0;
        qint64 emailFileId = 0;
        QString path;
        RecordedFile record;
    };
    QList<Named> named;
    const QSet<qint64> wanted(emailIds.cbegin(), emailIds.cend());
    const Result<QList<QVariantMap>> messages = email->query(
        QStringLiteral("SELECT EmailID, EmailDocPath, EmailDocFileName, EmailDocSHA256, EmailDocSize, EmailDocIdentity "
                       "FROM Email WHERE MailboxID = ? AND FiledStatusID = 1"),
        {mailboxId});
    const Result<QList<QVariantMap>> attachments = email->query(
        QStringLiteral("SELECT f.EmailID, f.EmailFileID, f.FileName, f.FileSHA256, f.FileSize, f.FileIdentity, e.InboundYN "
                       "FROM EmailFile f JOIN Email e ON e.EmailID = f.EmailID "
                       "WHERE e.MailboxID = ? AND e.FiledStatusID = 1 AND f.FileName IS NOT NULL"),
        {mailboxId});
    if (!messages || !attachments)
        return;
    const auto recordIn = [](const QVariantMap &row, const QString &digest, const QString &size, const QString &identity) {
        RecordedFile record;
        if (const QString sha = row.value(digest).toString(); !sha.isEmpty())
            record.content = FileContent{sha.toLower(), row.value(size).toLongLong()};
        record.identities = identitiesFromText(row.value(identity).toString());
        return record;
    };
    for (const QVariantMap &row : messages.value()) {
        const qint64 emailId = row.value(QStringLiteral("EmailID")).toLongLong();
        if (wanted.contains(emailId))
            named.append({emailId, 0,
                          withSlash(row.value(QStringLiteral("EmailDocPath")).toString()) +
                              row.value(QStringLiteral("EmailDocFileName")).toString(),
                          recordIn(row, QStringLiteral("EmailDocSHA256"), QStringLiteral("EmailDocSize"),
                                   QStringLiteral("EmailDocIdentity"))});
    }
    const QString inbound = emGetf_HoldingFolder(true, mailboxId);
    const QString outbound = emGetf_HoldingFolder(false, mailboxId);
    for (const QVariantMap &row : attachments.value()) {
        const qint64 emailId = row.value(QStringLiteral("EmailID")).toLongLong();
        const QString name = row.value(QStringLiteral("FileName")).toString();
        if (wanted.contains(emailId) && isPlainFileName(name))
            named.append({emailId, row.value(QStringLiteral("EmailFileID")).toLongLong(),
                          (row.value(QStringLiteral("InboundYN")).toInt() != 0 ? inbound : outbound) + name,
                          recordIn(row, QStringLiteral("FileSHA256"), QStringLiteral("FileSize"), QStringLiteral("FileIdentity"))});
    }
    QList<std::pair<Named, FileIdentity>> anew;
    // Each folder opened once from the office's base folders, no link followed, as filing opens it.
    OfficeFolderSet folders(officeBaseFolders());
    for (const Named &file : std::as_const(named)) {
        // Nothing recorded of its bytes: nothing tells the file, and it is taken as it lies.
        if (!file.record.content)
            continue;
        const auto [folderPath, name] = officeFileParts(file.path);
        const Result<files::FolderHandle> folder = folders.folder(folderPath);
        const Result<int> opened = folder ? folder.value().openRead(name) : Result<int>(folder.error());
        if (!opened)
            continue;
        const files::Descriptor held(opened.value());
        const FileIdentity identity = identityOfOpenFile(held.get());
        // Most runs: every file is the one recorded, and nothing is read.
        if (identity.isNull() || identityRecorded(file.record, identity))
            continue;
        if (!heldFileRefusal(file.record, held.get()).isEmpty() || heldForAnother(file.emailId, file.path))
            continue;
        anew.append({file, identity});
    }
    if (anew.isEmpty())
        return;
    WriteScope scope(*email, QStringLiteral("Email"));
    Status done = scope.started();
    for (const auto &[file, identity] : std::as_const(anew)) {
        if (!done)
            break;
        done = recordFileIdentities(*email, file.emailId, file.emailFileId,
                                    identitiesText(identitiesWith(file.record.identities, identity)));
    }
    if (done)
        done = scope.commit();
    if (!done) {
        ShowErr(QStringLiteral("Fn:- emFileIt_All() The new identities of files of e-mails waiting to be filed could not be "
                               "recorded: %1")
                    .arg(done.errorText()));
        return;
    }
    LogIt(QStringLiteral("%1 files of e-mails waiting to be filed stand where their rows name them with the bytes recorded of "
                         "them, as new files (the office's files were copied, restored or saved again): their identities "
                         "were recorded anew.")
              .arg(anew.size()));
}

Status forgetGoneAttachments(const FilingPlan &plan)
{
    if (plan.gone.isEmpty())
        return Ok();
    Database *email = EmailDB();
    if (!email)
        return makeError(QStringLiteral("The e-mail data file is not open"));
    const QString stamp = now();
    const qint32 user = Get_UserIDNo();
    for (const GoneAttachment &g : plan.gone) {
        const Result<qint64> done = email->execute(
            QStringLiteral("UPDATE EmailFile SET FileName = NULL, LastUpdatedTS = ?, LastUpdatedBYUserID = ? "
                           "WHERE EmailFileID = ? AND EmailID = ? AND FileName = ?"),
            {stamp, user, g.emailFileId, plan.emailId, QFileInfo(g.path).fileName()});
        if (!done)
            return done.error();
        if (done.value() > 0)
            LogIt_Report(QStringLiteral("The attachment file %1 of the e-mail %2 was missing when the e-mail was filed: it was filed "
                                 "without it, and the attachment's row names no file from now on.")
                      .arg(g.path)
                      .arg(plan.emailId));
    }
    return Ok();
}

QString goneAttachmentsNote(const QList<GoneAttachment> &gone)
{
    QStringList files;
    for (const GoneAttachment &g : gone)
        files << QStringLiteral("\"%1\"").arg(g.path);
    if (files.isEmpty())
        return QString();
    return (files.size() == 1 ? QStringLiteral("its attachment file %1 was missing, so it was filed without it")
                              : QStringLiteral("its attachment files %1 were missing, so it was filed without them"))
        .arg(files.join(QStringLiteral(", ")));
}

} // namespace zym
