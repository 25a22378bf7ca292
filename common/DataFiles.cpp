// DataFiles: where the data files lie, their cached handles, how a failed opening is reported, and the work database from its template.
#include "common/DataFiles.h"

#include "common/FileHelpers.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/ProgramRules.h"
#include "common/ProgramState.h"
#include "common/StringHelpers.h"
#include "common/SystemHelpers.h"
#include "common/ZymAgentIni.h"

#include "schema/Schema.h"

#include "platform/db/DbError.h"
#include "platform/files/FileOps.h"
#include "platform/ui/UiServices.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using zym::DatabaseKind;

QString dataLink(QLatin1String key) { return Get_ParamINI(QString(), QString(), zym::ini::kDataLink, key); }

// "/" added whatever the value, so an empty one gives "/".
QString slashEnded(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

double &templatePause()
{
    static double seconds = 7.0;
    return seconds;
}

std::unique_ptr<zym::Database> &mailboxHandle()
{
    static std::unique_ptr<zym::Database> handle;
    return handle;
}

// Where the work database is copied from.
QString workTemplatePath()
{
    switch (zym::programRules().workTemplate) {
    case zym::ProgramRules::WorkTemplate::ProgramFolderTempPrefix:
        break;
    case zym::ProgramRules::WorkTemplate::CodeFolder:
        return prmGetf_CodeFilePath() + prmGetf_TempFileName();
    }
    return Get_AppPath() + prmGetf_TempTemplateFileName();
}

// Why an error of the work database makes it unusable: empty for a file another program holds
// locked (it is in use, so it is not judged).
QString problemOf(const zym::Error &error)
{
    return zym::dbErrorKind(error) == zym::DbErrorKind::FileLocked ? QString() : error.text;
}

// Why the open work database cannot be used: empty when it reads back whole and holds every table
// of its kind, and also when another program holds it locked. A file in use answers at once that
// it is locked, rather than after the usual wait.
QString workProblem(zym::Database &work)
{
    const int wait = work.busyTimeout();
    work.setBusyTimeout(0);
    const auto restore = qScopeGuard([&work, wait] { work.setBusyTimeout(wait); });
    const zym::Result<QVariant> check = work.queryValue(QStringLiteral("PRAGMA quick_check(1)"));
    if (!check)
        return problemOf(check.error());
    // SQLite's finding comes on several lines; the report takes it as one.
    if (check.value().toString() != QLatin1String("ok"))
        return check.value().toString().simplified();
    // One listing of the file's tables, rather than a question for each table of its kind.
    const zym::Result<QList<QVariantMap>> rows =
        work.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    if (!rows)
        return problemOf(rows.error());
    QSet<QString> present;
    for (const QVariantMap &row : rows.value())
        present.insert(row.value(QStringLiteral("name")).toString());
    // A file without any table (cut to nothing) is empty, as the user sees it; a damaged one names
    // the table it lacks, for whoever looks into it.
    if (present.isEmpty())
        return QStringLiteral("it is empty");
    for (const QString &table : zym::tableNames(DatabaseKind::Work)) {
        if (!present.contains(table))
            return QStringLiteral("it has no table %1").arg(table);
    }
    return QString();
}

// A work database that the agent judged usable and then used is noted, as its last run closed it,
// on the file itself: a run that finds it as it was noted (the same file, size and time of its last
// change) does not read it through again. A file changed since by anyone, replaced, copied in, or
// one whose last writer left a journal behind is judged afresh.
const char kSoundAsLeft[] = "user.zym.work-sound-as-left";

// Whether the work database the run has open was judged usable (or found as noted) when it opened.
bool &workJudgedSound()
{
    static bool sound = false;
    return sound;
}

// The work file as it stands: which file it is, its size and the time of its last change; empty
// where it cannot be read.
QByteArray workFileState(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QByteArray();
    return QByteArray::number(static_cast<qulonglong>(st.st_dev)) + ':' + QByteArray::number(static_cast<qulonglong>(st.st_ino)) +
           ':' + QByteArray::number(static_cast<qlonglong>(st.st_size)) + ':' +
           QByteArray::number(static_cast<qlonglong>(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(static_cast<qlonglong>(st.st_mtim.tv_nsec));
}

QByteArray notedWorkFileState(const QString &path)
{
    char noted[128];
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), kSoundAsLeft, noted, sizeof noted);
    return size > 0 ? QByteArray(noted, static_cast<qsizetype>(size)) : QByteArray();
}

bool workFileAsNoted(const QString &path)
{
    const QByteArray noted = notedWorkFileState(path);
    return !noted.isEmpty() && noted == workFileState(path);
}

// Notes the closed work file as it is now, unless it is noted so already or its journal holds a
// transaction. Where the file system keeps no such note, every run judges the file.
void noteWorkFileAsLeft(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path + QStringLiteral("-journal")).size() > 0)
        return;
    const QByteArray state = workFileState(path);
    if (state.isEmpty() || state == notedWorkFileState(path))
        return;
    (void)::setxattr(QFile::encodeName(path).constData(), kSoundAsLeft, state.constData(), static_cast<size_t>(state.size()), 0);
}

// The same for the work database at path, on a handle of its own.
QString workFileProblem(const QString &path)
{
    zym::DatabaseOptions options;
    options.busyTimeoutMs = 0;
    zym::Result<zym::Database> opened = zym::Database::open(path, options);
    if (!opened)
        return problemOf(opened.error());
    return workProblem(opened.value());
}

// The work file and its template (workFileState of each, with the work file's path) as they were
// when the work file was found unusable and could not be replaced: while both stay so, the work
// file is neither judged and reported again nor opened.
QByteArray &unusableWorkLeft()
{
    static QByteArray left;
    return left;
}

QByteArray unusableWorkKey(const QString &path)
{
    return QFile::encodeName(path) + '|' + workFileState(path) + '|' + workFileState(workTemplatePath());
}

// The one report of a work database that cannot be had: the run is asked to stop, as it could do
// nothing without it (the filing screen ends).
void reportUnusableWork(const QString &text)
{
    ShowErr(text);
    if (const auto &endRun = zym::programRules().endRun)
        endRun(QStringLiteral("the work database cannot be used"));
}

// How the write probes are named: the mark, then whose it is (FileOps.h).
constexpr char kWriteProbeMark[] = ".zym-write-probe-";

// Whether this program may make files in the folder: one is made there and removed again, as the
// database's journal, the work file's lock and its compacted copy are. The probe is a temporary
// file of the run's own, held locked until it goes; the probes that runs killed on the way left
// are cleared first.
bool folderTakesNewFiles(const QString &folder, QString *why)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const auto closed = qScopeGuard([dir] { ::close(dir); });
    zym::files::removeTemporariesOfEndedRuns(dir, [](const QByteArray &name) { return name.startsWith(kWriteProbeMark); });
    const zym::Result<std::pair<QByteArray, int>> probe = zym::files::makeOwnTemporary(dir, kWriteProbeMark, QString());
    if (!probe) {
        *why = probe.errorText().section(QStringLiteral(": "), 1);
        return false;
    }
    ::unlinkat(dir, probe.value().first.constData(), 0);
    ::close(probe.value().second);
    return true;
}

// Why the work database at path cannot be had at all, as its report: the file and what to do.
// Something else than a file of its own stands at its name (a folder, a link, a second name of its
// template), it is missing without a template to make it from, or the program folder does not take
// the files written beside it. Empty when it can be opened or made from its template.
QString workFileRefusal(const QString &path)
{
    const QString source = workTemplatePath();
    const QString work = QStringLiteral("The work database ") + path;
    const QString madeAfresh = QStringLiteral("; the next start makes the work database afresh from its template ") + source +
                               QLatin1Char('.');
    struct stat file {};
    if (::lstat(QFile::encodeName(path).constData(), &file) == 0) {
        if (S_ISLNK(file.st_mode))
            return work + QStringLiteral(" is a link to %1, not a file of its own: the program would write its work into "
                                         "that file. Delete the link %2")
                              .arg(QFileInfo(path).symLinkTarget(), path) +
                   madeAfresh;
        if (S_ISDIR(file.st_mode))
            return work + QStringLiteral(" is a folder, not a file. Move the folder %1 elsewhere or delete it").arg(path) +
                   madeAfresh;
        if (!S_ISREG(file.st_mode))
            return work + QStringLiteral(" is not a file. Remove %1").arg(path) + madeAfresh;
        struct stat original {};
        if (::stat(QFile::encodeName(source).constData(), &original) == 0 && original.st_dev == file.st_dev &&
            original.st_ino == file.st_ino)
            return work + QStringLiteral(" is its template %1 under a second name: the program would write its work "
                                         "into the template. Delete %2")
                              .arg(source, path) +
                   madeAfresh;
    } else if (errno == ENOENT) {
        if (!QFileInfo(source).isFile())
            return work + QStringLiteral(" is missing, and its template %1 is not there to make it from. Copy the template "
                                         "into %2 from the program's installation (or install the program again), then "
                                         "start it again.")
                              .arg(source, QFileInfo(source).absolutePath());
    } else {
        return work + QStringLiteral(" cannot be looked at (%1). Ask the administrator to let the user %2 reach it, then "
                                     "start the program again.")
                          .arg(QString::fromLocal8Bit(std::strerror(errno)), Get_WindowsUserName());
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (QString why; !folderTakesNewFiles(folder, &why))
        return QStringLiteral("The program folder %1 cannot be written to by the user %2 (%3), and the program keeps its "
                              "work database %4 there, with the files it writes beside it. Ask the administrator to let "
                              "%2 write to %1 (or install the program in a folder of the user's own), then start it "
                              "again.")
            .arg(folder, Get_WindowsUserName(), why, path);
    return QString();
}

// Whether the file at path is another account's to write: a plain file this account may read and
// not write, which its owner may write (one its owner may not write either is read-only on purpose).
bool anotherAccountsToWrite(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat file {};
    return ::lstat(native.constData(), &file) == 0 && S_ISREG(file.st_mode) && (file.st_mode & S_IWUSR) != 0 &&
           ::access(native.constData(), W_OK) != 0 && ::access(native.constData(), R_OK) == 0;
}

// A work database, or the journal that stays beside it, that another account made and this one may
// not write (as earlier versions left them: the account's own, of its own group, 0644) is taken
// over while this program holds the work database alone, before it is opened: a copy of each, shared
// as the file was (Sharing.h: the group of the folder where the file's own is not this account's to
// give, and what the group may read it may write), takes its place, so that nothing in the work
// database (pending allocations among them) is lost. A journal that holds a transaction, which only
// a writer can roll back, leaves both as they are.
void takeOverWorkFile(const QString &path)
{
    const auto &holds = zym::programRules().holdsWorkFileAlone;
    const QString journal = path + QStringLiteral("-journal");
    if (!holds || !holds(path) || QFileInfo(journal).size() > 0)
        return;
    for (const QString &file : {path, journal}) {
        if (!anotherAccountsToWrite(file))
            continue;
        // A copy a start that stopped half-way left is never the file itself: it can go.
        const QString copy = file + QStringLiteral(".takeover");
        QFile::remove(copy);
        zym::Status taken = zym::files::copyFile(file, copy, zym::files::Overwrite::No);
        if (taken)
            taken = zym::files::renameOver(copy, file);
        if (!taken) {
            QFile::remove(copy);
            LogIt(QStringLiteral("The file ") + file + QStringLiteral(" cannot be taken over: ") + taken.errorText());
            return;
        }
        LogIt(QStringLiteral("The file ") + file +
              QStringLiteral(" was another account's to write: a copy of it, shared with the other accounts as it was, "
                             "takes its place."));
    }
}

// A work database that cannot be used (why: problem) is replaced from its template, and the run
// told so; where that fails the run is asked to stop, as it could import nothing. Whether the file
// was replaced.
bool replaceUnusableWorkFile(const QString &path, const QString &problem)
{
    const zym::ProgramRules &rules = zym::programRules();
    const QString source = workTemplatePath();
    const QString unusable = QStringLiteral("The work database ") + path + QStringLiteral(" cannot be used (") + problem +
                             QLatin1Char(')');
    const auto fail = [](const QString &text) { reportUnusableWork(text); };
    const zym::Status copied = zym::files::copyFile(source, path, zym::files::Overwrite::Yes);
    if (!copied) {
        fail(unusable + QStringLiteral(", and it cannot be replaced from its template ") + source + QStringLiteral(": ") +
             copied.errorText());
        return false;
    }
    zWait(templatePause());
    if (const QString still = workFileProblem(path); !still.isEmpty()) {
        fail(unusable + QStringLiteral(", and its template ") + source + QStringLiteral(" cannot be used either (") + still +
             QStringLiteral(")."));
        return false;
    }
    const QString replaced = unusable + QStringLiteral("; it was replaced from its template ") + source + QLatin1Char('.');
    // A program without a line of its own for the run (the filing screen) tells the user in a box.
    if (rules.notice)
        rules.notice(replaced);
    else
        zym::UiServices::current().message(replaced);
    return true;
}

// A workstation without its work database gets a fresh one from its template.
// One that is there is judged once opened (TempDB).
void prepareWorkFile(const QString &path)
{
    if (File_Exists(path))
        return;
    switch (zym::programRules().workTemplate) {
    case zym::ProgramRules::WorkTemplate::ProgramFolderTempPrefix:
        File_Copy(workTemplatePath(), path);
        zWait(templatePause());
        if (!File_Exists(path))
            ShowErr(path + QStringLiteral(" does not exist!!"));
        return;
    case zym::ProgramRules::WorkTemplate::CodeFolder:
        if (File_Copy(workTemplatePath(), path))
            zWait(templatePause());
        return;
    }
}

zym::DataFileRules makeRules()
{
    zym::DataFileRules rules;
    rules.path = [](DatabaseKind kind) {
        switch (kind) {
        case DatabaseKind::Main:
            return prmGetf_DataFileRef();
        case DatabaseKind::Email:
            return prmGetf_EmailDataFileRef();
        case DatabaseKind::Action:
            return prmGetf_ActionDataFileRef();
        case DatabaseKind::Work:
            break;
        }
        return prmGetf_TempDataFileRef();
    };
    rules.beforeOpen = [](DatabaseKind kind, const QString &path) {
        if (kind == DatabaseKind::Work)
            prepareWorkFile(path);
    };
    return rules;
}

bool failureEndsRun(DatabaseKind kind)
{
    return zym::programRules().dataFileFailureEndsRun && (kind == DatabaseKind::Main || kind == DatabaseKind::Action);
}

// The main and the action file hold what every step of a run reads and writes.
void endRunOnFailure(DatabaseKind kind, const zym::Error &error)
{
    const QString path = kind == DatabaseKind::Main ? prmGetf_DataFileRef() : prmGetf_ActionDataFileRef();
    // Set first: the report's own log line asks for the user, whose lookup must not try the file again.
    zym::g_programState.dataFileOpenFailed = true;
    if (zym::dbErrorKind(error) != zym::DbErrorKind::FileLocked)
        ShowErr(error.text);
    LogIt(QStringLiteral("Failed open database - ") + path);
    if (const auto &endRun = zym::programRules().endRun)
        endRun(QStringLiteral("the data file ") + path + QStringLiteral(" could not be opened"));
}

QString handleName(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::Main:
        return QStringLiteral("CurrentDB()");
    case DatabaseKind::Email:
        return QStringLiteral("EmailDB()");
    case DatabaseKind::Action:
        return QStringLiteral("ActionDB()");
    case DatabaseKind::Work:
        break;
    }
    return QStringLiteral("TempDB()");
}

void reportOpenFailure(DatabaseKind kind, const zym::Error &error)
{
    if (failureEndsRun(kind)) {
        endRunOnFailure(kind, error);
        return;
    }
    // The main file's lock stays silent (another program holds it for a moment; the caller's own
    // report follows); the other files report in a plain box naming the handle.
    if (kind == DatabaseKind::Main) {
        if (zym::dbErrorKind(error) != zym::DbErrorKind::FileLocked)
            ShowErr(error.text);
        return;
    }
    zym::UiServices::current().message(error.text + QLatin1Char(' ') + handleName(kind));
}

zym::Database *cachedHandle(DatabaseKind kind, bool reset)
{
    zym::DataFileRegistry &files = zym::dataFiles();
    if (reset) {
        files.release(kind);
        return nullptr;
    }
    if (failureEndsRun(kind)) {
        if (zym::Database *open = files.cached(kind))
            return files.handle(kind).valueOr(open);
        if (zym::g_programState.dataFileOpenFailed)
            return nullptr;
    }
    zym::Result<zym::Database *> handle = files.handle(kind);
    if (!handle) {
        reportOpenFailure(kind, handle.error());
        return nullptr;
    }
    return handle.value();
}

} // namespace

QString prmGetf_DataFilePath() { return slashEnded(dataLink(zym::ini::kDataFilePath)); }

QString prmGetf_DataFilePath_2() { return zym::withSlash(dataLink(zym::ini::kDataFilePath)); }

QString prmGetf_DataFilePath2() { return prmGetf_DataFilePath(); }

QString prmGetf_DataFileName() { return dataLink(zym::ini::kDataFileName); }

QString prmGetf_DataFileRef(bool /*reset*/) { return prmGetf_DataFilePath() + prmGetf_DataFileName(); }

QString prmGetf_DataFileName_Action()
{
    const QString name = dataLink(zym::ini::kDataFileName_Action);
    return name.isEmpty() ? QString(zym::programRules().defaultActionFileName) : name;
}

QString prmGetf_ActionDataFileRef(bool /*reset*/) { return prmGetf_DataFilePath() + prmGetf_DataFileName_Action(); }

QString prmGetf_ZymDataPath() { return zym::withSlash(dataLink(zym::ini::kZymDataPath)); }

QString prmGetf_ZymDataFileName() { return dataLink(zym::ini::kZymDataFileName); }

QString prmGetf_EmailDataFileRef(bool /*reset*/) { return prmGetf_ZymDataPath() + prmGetf_ZymDataFileName(); }

QString prmGetf_EmailDataFileRef2() { return prmGetf_EmailDataFileRef(); }

QString prmGetf_MailboxDataFileRef() { return prmGetf_EmailDataFileRef2(); }

QString prmGetf_TempFileName() { return dataLink(zym::ini::kTempFileName); }

QString prmGetf_TempTemplateFileName() { return QStringLiteral("TEMP") + prmGetf_TempFileName(); }

QString prmGetf_TempDataFileRef()
{
    const QString name = prmGetf_TempFileName();
    return name.isEmpty() ? QString() : Get_AppPath() + name;
}

QString Getf_TempDBFileRef() { return gsTempDBFile; }

QString prmGetf_CodeFilePath()
{
    const QString value = dataLink(zym::ini::kCodeFilePath);
    const QString trimmed = zym::trimBlanks(value);
    return trimmed.endsWith(QLatin1Char('/')) ? value : trimmed + QLatin1Char('/');
}

zym::Database *CurrentDB(bool /*newHandle*/, bool reset) { return cachedHandle(DatabaseKind::Main, reset); }

zym::Database *TempDB(bool /*newHandle*/, bool reset)
{
    // The agent judges a work database it opens on the handle it opens: one that cannot be used
    // is let go, replaced from its template and opened afresh below.
    zym::DataFileRegistry &files = zym::dataFiles();
    if (!reset && !files.cached(DatabaseKind::Work) && zym::programRules().unusableWorkReplaced) {
        const QString path = prmGetf_TempDataFileRef();
        if (!path.isEmpty() && unusableWorkLeft() == unusableWorkKey(path))
            return nullptr;
        // Neither opened nor made: what stands at its name is not the program's to write, or it
        // cannot be had at all.
        if (const QString refused = path.isEmpty() ? QString() : workFileRefusal(path); !refused.isEmpty()) {
            unusableWorkLeft() = unusableWorkKey(path);
            reportUnusableWork(refused);
            return nullptr;
        }
        // A copy just made is the template as it is: opened as it comes, as it always was.
        if (!path.isEmpty() && !File_Exists(path)) {
            // A workstation without its work database gets a fresh one from its template.
            if (const zym::Status copied = zym::files::copyFile(workTemplatePath(), path, zym::files::Overwrite::No); !copied) {
                unusableWorkLeft() = unusableWorkKey(path);
                reportUnusableWork(QStringLiteral("The work database ") + path + QStringLiteral(" is missing and cannot be "
                                                                                                "made from its template ") +
                                   workTemplatePath() + QStringLiteral(": ") + copied.errorText() +
                                   QStringLiteral(". Put that right, then start the program again."));
                return nullptr;
            }
            zWait(templatePause());
        } else if (!path.isEmpty()) {
            takeOverWorkFile(path);
            const zym::Result<zym::Database *> opened = files.handle(DatabaseKind::Work);
            const QString problem =
                opened ? (workFileAsNoted(path) ? QString() : workProblem(*opened.value())) : problemOf(opened.error());
            workJudgedSound() = opened && problem.isEmpty();
            if (!problem.isEmpty()) {
                files.release(DatabaseKind::Work);
                // A file judged unusable and left so is not opened after all: every statement on it
                // would fail again, each in a report of its own, after the one that said why.
                if (!replaceUnusableWorkFile(path, problem)) {
                    unusableWorkLeft() = unusableWorkKey(path);
                    return nullptr;
                }
            } else if (!opened) {
                // Held locked by another program: reported as any failed opening, without waiting again.
                reportOpenFailure(DatabaseKind::Work, opened.error());
                return nullptr;
            }
        }
    }
    zym::Database *work = cachedHandle(DatabaseKind::Work, reset);
    if (work)
        gsTempDBFile = work->path();
    return work;
}

zym::Database *EmailDB(bool reset) { return cachedHandle(DatabaseKind::Email, reset); }

zym::Database *ActionDB(bool reset) { return cachedHandle(DatabaseKind::Action, reset); }

zym::Database *MailboxDB()
{
    if (!zym::programRules().mailboxHandleOfItsOwn)
        return EmailDB();
    if (std::unique_ptr<zym::Database> &handle = mailboxHandle())
        return handle.get();
    const QString path = prmGetf_MailboxDataFileRef();
    if (!File_ExistsYN1(path))
        zym::UiServices::current().message(QStringLiteral("Mailbox Data File: ") + path + QStringLiteral(" does not exist!!"));
    const zym::Result<zym::Database *> opened = zym::mailboxDatabase();
    if (!opened) {
        ShowErr(QStringLiteral("MailboxDB() error on file ") + path + QStringLiteral(": Error: ") + opened.errorText());
        return nullptr;
    }
    return opened.value();
}

std::unique_ptr<zym::Database> CurrentDB_NewHandle()
{
    if (zym::g_programState.dataFileOpenFailed)
        return nullptr;
    zym::Result<std::unique_ptr<zym::Database>> opened = zym::dataFiles().openSeparate(DatabaseKind::Main);
    if (!opened) {
        reportOpenFailure(DatabaseKind::Main, opened.error());
        return nullptr;
    }
    return std::move(opened).value();
}

zym::Database *CurrentDB_Lookup() { return zym::g_programState.dataFileOpenFailed ? nullptr : CurrentDB(); }

namespace zym {

DataFileRegistry &dataFiles()
{
    // Never destroyed: the program closes its handles at its end (closeDataFiles), and a registry
    // torn down after the application object would outlive Qt's connection list.
    static DataFileRegistry *registry = new DataFileRegistry(makeRules());
    return *registry;
}

DataFileRules dataFileRules() { return makeRules(); }

void closeDataFiles()
{
    mailboxHandle().reset();
    // A work database still open at the end that was judged usable when the run opened it (or found
    // as the run before left it) has been changed since only by this run.
    const bool workUsed = programRules().unusableWorkReplaced && workJudgedSound() && dataFiles().cached(DatabaseKind::Work);
    workJudgedSound() = false;
    dataFiles().releaseAll();
    if (workUsed)
        noteWorkFileAsLeft(Getf_TempDBFileRef());
}

void setWorkTemplatePause(double seconds) { templatePause() = seconds; }

Result<Database *> mailboxDatabase()
{
    if (!programRules().mailboxHandleOfItsOwn) {
        if (Database *email = EmailDB())
            return email;
        return makeError(openFailureText(DatabaseKind::Email, QStringLiteral("The data file is not open")));
    }
    std::unique_ptr<Database> &handle = mailboxHandle();
    if (!handle) {
        // The mailbox lookups read the mailbox rows of the e-mail file alone.
        Result<std::unique_ptr<Database>> opened = dataFiles().openAlone(DatabaseKind::Email);
        if (!opened)
            return opened.error();
        handle = std::move(opened).value();
    }
    return handle.get();
}

QString openFailureText(DatabaseKind kind, const QString &fallback)
{
    const QString text = dataFiles().lastOpenError(kind).text;
    return text.isEmpty() ? fallback : text;
}

} // namespace zym
