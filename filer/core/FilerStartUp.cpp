// FilerStartUp: the start-up sequence of ZymFiler, its data and mail-store checks, and the quit.
#include "filer/core/FilerStartUp.h"

#include "filer/core/AllocationSave.h"
#include "filer/core/DataFiles.h"
#include "filer/core/EmailSchemaUpgrade.h"
#include "filer/core/FavouriteFolders.h"
#include "filer/core/FilerDatabaseSource.h"
#include "filer/core/FilerMailStoreChecks.h"
#include "filer/core/FilerRecordRoutines.h"
#include "filer/core/FilerWindows.h"
#include "filer/core/FilerServices.h"
#include "filer/core/FilerSettings.h"
#include "filer/core/FirstRunSetUp.h"
#include "filer/core/Globals.h"
#include "filer/core/Logon.h"
#include "filer/core/ParamTable.h"
#include "filer/core/ScreenWork.h"
#include "filer/core/ServerDatabase.h"

#include "common/OfficeMove.h"
#include "common/FileHelpers.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/ValueHelpers.h"
#include "common/ZymAgentIni.h"

#include "common/LogWriter.h"
#include "common/MessageService.h"

#include "platform/files/LockFile.h"
#include "platform/ui/LoggingUiServices.h"
#include "platform/ui/UiServices.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// A log file above this size is deleted at start-up; one of exactly this size survives.
constexpr qint64 kLogFileLimit = 200000;

// The Params that hold the support address and telephone number the failure reports name.
const QString kSupportEmailParam = QStringLiteral("SupportEmailAddress");
const QString kSupportTelephoneParam = QStringLiteral("SupportTelephoneNo");

struct StartUpState {
    bool ended = false;
};

StartUpState &state()
{
    static StartUpState s;
    return s;
}

QString &commandLineOverride()
{
    static QString line;
    return line;
}

QString inProgramFolder(QLatin1String name) { return Get_AppPath() + name; }

QString supportLine()
{
    const QString address = zym::valueText(Nz(Get_Param(kSupportEmailParam), QString()));
    const QString telephone = zym::valueText(Nz(Get_Param(kSupportTelephoneParam), QString()));
    return QStringLiteral("Please contact support at ") + address + QStringLiteral(" or call us on ") + telephone +
           QStringLiteral(". Apologies for any inconvenience");
}

// How the steps left the sequence: through zQUIT_2 (nothing more runs), or to the exit step.
enum class StartUpEnd { Ended, Exit };

StartUpEnd endProgram()
{
    zQUIT_2();
    return StartUpEnd::Ended;
}

// Step 21: the mail-store library, at most three attempts. False when the program was ended.
bool mailStoreLibraryChecked(zym::FilerWindows &windows)
{
    if (zOutlookLinkPreCheck())
        return true;
    ShowErr(QStringLiteral("Outlook Link Pre-Check failed!\nYou need to have a full copy of Outlook installed on your PC. "
                           "Zym will now try one or two other settings"));
    // Left on even when a later attempt succeeds: the next start tries the hosted log-on first.
    Set_Param(QStringLiteral("HostedExchangeYN"), -1);
    if (zOutlookLinkPreCheck())
        return true;
    ShowErr(QStringLiteral("Outlook (365) Link Pre-Check also failed!\n"));
    if (!ShowConfirm(QStringLiteral("Do you wish to edit the Settings pages"))) {
        ShowErr(QStringLiteral("Outlook (365) Link Pre-Check also failed!\n") + supportLine());
        return false;
    }
    windows.showFrmOptions(true);
    gnEditMailboxID = gnMailboxID;
    windows.showFrmMailbox_Edit();
    if (zOutlookLinkPreCheck())
        return true;
    ShowErr(QStringLiteral("Sorry - Outlook Settings not valid\n") + supportLine());
    return false;
}

// Step 24: with logging on, a log grown above the limit is started afresh (the filer keeps no archive).
void trimLogFile()
{
    gfLoggingYN = prmGetf_LoggingOnYN();
    if (!gfLoggingYN)
        return;
    if (gsLogFile.isEmpty())
        gsLogFile = prmGetf_LogFilePath(1) + prmGetf_LogFileName();
    if (File_Exists(gsLogFile) && fleGet_FileLen(gsLogFile) > kLogFileLimit)
        File_Delete(gsLogFile);
}

// Step 17: the first start after a program update.
void runUpdateSetUp()
{
    emFolderList_Load();
    // Gone before the rest runs: an update set-up that fails halfway is not repeated at every start.
    File_Delete(inProgramFolder(zym::kNewUpdateMarker));
    zDBStructure_AddFields(false);
    if (gnMailboxID != 0)
        emFiledStatus_Fix(gnMailboxID);
    zym::FilerRecordRoutines::current().zCheckAndSetAllocations(false);
}

// The work files this program holds, by path: each one's lock stays taken until the program ends,
// when the system lets it go, however the program ends.
QHash<QString, std::shared_ptr<zym::files::LockFile>> &heldWorkFiles()
{
    static QHash<QString, std::shared_ptr<zym::files::LockFile>> held;
    return held;
}

// A filing screen keeps its list, its pending allocations and its favourites in the work file of
// its program folder. A second one started from the same folder would share that file: its load
// would empty the first one's list, pending allocations and all, and its quit would empty and
// compact the file under it. So only one runs per work file; a second one says why and ends. The
// screen that holds it is a live program of whichever account: a lock file another account left,
// which this one may not write, is taken all the same once nobody holds it.
bool workFileHeld(const QString &workFile)
{
    if (workFile.isEmpty())
        return true;
    const QString lockPath = workFile + QStringLiteral(".lock");
    if (heldWorkFiles().contains(lockPath))
        return true;
    auto lock = std::make_shared<zym::files::LockFile>(lockPath);
    switch (lock->tryLock()) {
    case zym::files::LockFile::Outcome::Locked:
        heldWorkFiles().insert(lockPath, lock);
        return true;
    case zym::files::LockFile::Outcome::Busy:
        ShowErr(QStringLiteral("Another filing screen is running from this program folder (%1): it uses the work file "
                               "%2, which two screens cannot share without one losing the other's list and allocations. "
                               "This one ends; use the one that is open.")
                    .arg(Get_AppPath(), workFile));
        return false;
    case zym::files::LockFile::Outcome::Failed:
        break;
    }
    // The lock cannot be made at all: a lock file of another account that this one can neither
    // write nor read shows no screen that holds it, and the screen goes on as where none runs; the
    // log says why. (A program folder the user cannot write then ends the start, in the box of the
    // work file's check.)
    LogIt(QStringLiteral("The filing screen goes on without its hold on the work file: ") + lock->errorText());
    return true;
}

StartUpEnd runSteps()
{
    zym::FilerWindows &windows = zym::FilerWindows::current();
    zym::FilerMailStoreChecks &mailStore = zym::FilerMailStoreChecks::current();
    const QString commandLine = zym::filerCommandLine().toUpper();

    gnListMode = 1;
    gfRefreshListYN = true;

    if (commandLine.contains(QLatin1String("PARAMS"))) {
        windows.showFrmParams(true);
        return endProgram();
    }

    // The status window is up before anything that may take a while: a workstation without its
    // work database waits after making it from its template.
    ShowMessage(true, QStringLiteral("Loading Filer ..."));

    const bool fNewPC = File_Exists(inProgramFolder(zym::kNewPCMarker));
    const bool fSite = File_Exists(inProgramFolder(zym::kNewSiteMarker)) || fNewPC;
    gfFirstRunYN = fSite;

    // The hold on the work file comes before the file is opened: a second screen says why and ends
    // without touching the file the first one works in, and the file is this screen's alone when
    // it is judged (and taken over, where another account left it to itself).
    if (!workFileHeld(prmGetf_TempDataFileRef()))
        return endProgram();

    // A work file that can neither be used nor replaced ends the filer here, with its one report.
    const bool endedBefore = zym::filerProgramEnded();
    zSetGlobals_Data();
    if (!endedBefore && zym::filerProgramEnded())
        return StartUpEnd::Ended;
    gfDebugModeYN = Get_ParamINI(QString(), QString(), zym::ini::kParams, zym::ini::kDebugModeYN) == zym::ini::kYes;

    bool fileMissing = false;
    for (const QString &path : {gsTempDBFile, gsEmailDataFile, gsDataFile, prmGetf_ActionDataFileRef()}) {
        if (!File_Exists(path)) {
            ShowErr(path + QStringLiteral(" does not exist!!"));
            fileMissing = true;
        }
    }
    if (fileMissing) {
        zSetDefaultPaths();
        gsDataFile = prmGetf_DataFileRef(true);
        gsEmailDataFile = prmGetf_EmailDataFileRef(true);
        prmGetf_ActionDataFileRef(true);
        if (!File_Exists(gsDataFile)) {
            // The program then lives in this dialog alone and ends when it is closed.
            windows.showFrmParams(false);
            return StartUpEnd::Exit;
        }
    }

    if (!workFileHeld(gsTempDBFile))
        return endProgram();

    if (!zDataPreCheck()) {
        ShowErr(QStringLiteral("Data Pre-Check failed!"));
        return endProgram();
    }
    // An office moved since the programs last ran (its settings with it) shows its e-mails' files
    // where they are now.
    zym::followMovedOffice(zym::FirstRecord::Make);

    if (commandLine.contains(QLatin1String("OPTIONS"))) {
        windows.showFrmOptionsMy(true);
        windows.showFrmOptions(true);
        return endProgram();
    }

    gsImgFolder = QStringLiteral("Folder");
    gsImgSelected = QStringLiteral("selimg");
    gsImgDrag = Getx_DragImageKey();
    gsImgNode = gsImgFolder;
    gfActivateStaffGroupYN = zym::paramSwitch(zym::switches::kActivateStaffGroupYN);
    gfUseDescriptorInFileNameYN = zym::paramSwitch(zym::switches::kUseDescriptorInFileNameYN);

    ShowMessage(true, QStringLiteral("Loading Filer ... Logging on"));

    if (fNewPC)
        zClearLocalTables();

    if (!zLogon(fNewPC)) {
        if (zym::filerProgramEnded())
            return StartUpEnd::Ended;
        zLogon_Auto();
    }

    if (fNewPC && zNewPC_SetUp())
        File_Delete(inProgramFolder(zym::kNewPCMarker));
    if (fSite && zNewSite_SetUp())
        File_Delete(inProgramFolder(zym::kNewSiteMarker));

    if (File_Exists(inProgramFolder(zym::kNewUpdateMarker)))
        runUpdateSetUp();

    // Allocations the last quit could not save are still in the work file: they are saved now.
    if (const qint32 pending = emChanges_PendingCount(); pending > 0) {
        gnPendingAllocations = pending;
        emChanges_Save();
    }

    // A record added for a dialog that the last run ended without closing (killed while a new
    // client's record was open) is taken away, or named, before the screen shows it.
    zym::FilerRecordRoutines::current().zNewRecords_TakeAwayStray();

    ShowMessage(true, QStringLiteral("Loading Filer ..."));

    if (gnMailboxID == 0)
        return endProgram();

    if (commandLine.contains(QLatin1String("EDIT-MAILBOX"))) {
        gnEditMailboxID = gnMailboxID;
        windows.showFrmMailbox_Edit();
        gnEditUserIDNo = gnUserIDNo;
        windows.showFrmUser_Edit();
        return endProgram();
    }

    if (!mailStoreLibraryChecked(windows))
        return endProgram();

    windows.showMDIForm1();
    windows.Filer_ShowAdminMenu();

    if (!mailStore.emTest_MailboxLink(gnMailboxID)) {
        ShowErr(QStringLiteral("Outlook Link for mailbox is not working!"));
        windows.showFrmParams(true);
        windows.showFrmOptions(true);
        windows.showFrmOptionsMy(true);
        if (!mailStore.emTest_MailboxLink(gnMailboxID))
            ShowErr(QStringLiteral("Outlook Link still not working! In 'My Settings' please adjust the mailbox settings "
                                   "and test the link"));
    }

    trimLogFile();

    ShowMessage(true, QStringLiteral("Loading Filter Screen..."));
    windows.showFrmFiler();
    if (gfDebugModeYN)
        LogIt(QStringLiteral("Loading Filer screen - Finished..."));

    if (gfFirstRunYN) {
        windows.zShow_HelpOverview();
        if (ShowConfirm(QStringLiteral("Do you wish to to see the on-line video first (or you can view from 'Help' later)")))
            windows.zShow_VideoHelp();
    } else {
        if (gfDebugModeYN)
            LogIt(QStringLiteral("ShowBannerMessage1..."));
        windows.ShowBannerPage();
        if (gfDebugModeYN)
            LogIt(QStringLiteral("ShowAlertMessageOrFile..."));
        windows.ShowAlertMessageOrFile();
    }
    return StartUpEnd::Exit;
}

} // namespace

void Main()
{
    zym::installFilerServices();
    zym::installFilerDataSource();
    StartUp1();
}

void StartUp1()
{
    StartUpEnd end = StartUpEnd::Exit;
    try {
        end = runSteps();
    } catch (const std::exception &error) {
        ShowErr(QStringLiteral("Fn: StartUp1  ") + QString::fromLocal8Bit(error.what()));
    }
    if (end == StartUpEnd::Ended)
        return;
    ShowMessage(false);
    if (gfDebugModeYN)
        LogIt(QStringLiteral("End Of Start-Up.."));
}

bool zDataPreCheck()
{
    struct File {
        const char *label;
        QString path;
    };
    const File files[] = {
        {"CRM Data File ", prmGetf_DataFileRef()},
        {"Email Data File ", prmGetf_EmailDataFileRef()},
        {"Action Data File ", prmGetf_ActionDataFileRef()},
    };
    bool allThere = true;
    for (const File &file : files) {
        if (!File_Exists(file.path)) {
            ShowErr(QLatin1String(file.label) + file.path + QStringLiteral(" - does not exist!!"));
            allThere = false;
        }
    }
    return allThere;
}

bool zOutlookLinkPreCheck()
{
    ShowMessage(true, QStringLiteral("Checking Outlook Link..    "));
    const zym::Status made = zym::FilerMailStoreChecks::current().emTest_SessionObject();
    if (!made)
        ShowErr(made.errorText());
    return made.ok();
}

void zSetGlobals_Data()
{
    zym::Database *work = TempDB();
    if (work) {
        gsTempDBFile = work->path();
    } else {
        // The check that follows names the file that should be there.
        const QString name = prmGetf_TempFileName();
        gsTempDBFile = name.isEmpty() ? QString() : Get_AppPath() + name;
    }
    gsDataFile = prmGetf_DataFileRef();
    gsEmailDataFile = prmGetf_EmailDataFileRef();
    // Without the main data file there is no Param table to read; the start-up reports the file.
    gnCompanyID = 0;
    if (File_Exists(gsDataFile))
        gnCompanyID = zym::toLong(zym::leadingNumber(zym::valueText(Nz(Get_Param(QStringLiteral("CompanyID")), 0))))
                          .value_or(0);
}

bool zQUIT_RefusedWhileAtWork()
{
    if (!zym::ScreenWork::running())
        return false;
    ShowErr(QStringLiteral("The filer is still at work on the last request; quit when it has ended."));
    return true;
}

namespace {

std::vector<QPointer<QObject>> &windowsThatSave()
{
    static std::vector<QPointer<QObject>> windows;
    return windows;
}

// The windows that save on closing, closed while the data files are still open. Each one that stays
// open because what the user changed in it could not be saved (it said why) is listed in held by
// what the user can do in it, and holds the quit back.
bool closeWindowsThatSave(QStringList *held)
{
    std::vector<QPointer<QObject>> windows;
    windows.swap(windowsThatSave());
    for (const QPointer<QObject> &window : windows) {
        // The window's own close slot: the core knows windows only as objects.
        bool closed = true;
        if (window)
            QMetaObject::invokeMethod(window, "close", Qt::DirectConnection, Q_RETURN_ARG(bool, closed));
        if (window && !closed) {
            QString advice;
            if (!QMetaObject::invokeMethod(window, "quitAdvice", Qt::DirectConnection, Q_RETURN_ARG(QString, advice)))
                advice = window->property("windowTitle").toString();
            held->append(advice);
            windowsThatSave().emplace_back(window);
        }
    }
    return held->isEmpty();
}

// What the filer does while it ends at the system's request: whom it answers, and why it ends.
struct Ending {
    QString why;
    zym::UiServices *previousUi = nullptr;
    zym::MessageRules previousRules;
};

std::optional<Ending> &ending()
{
    static std::optional<Ending> now;
    return now;
}

// Boxes shown while the filer ends reach nobody: each goes to the log as a line, whatever logging
// is set to, and a question is answered No.
zym::UiServices &endingUi()
{
    static zym::LoggingUiServices ui([](const QString &line) { zym::LogWriter::current().writeHeld({line}); });
    return ui;
}

void beginEnding(const QString &why)
{
    if (ending())
        return;
    Ending now;
    now.why = why;
    now.previousUi = zym::UiServices::setCurrent(&endingUi());
    zym::MessageService &messages = zym::MessageService::current();
    now.previousRules = messages.rules();
    // An error's box is its log line now: the same line twice says nothing more.
    zym::MessageRules rules = now.previousRules;
    rules.logErrors = [] { return false; };
    messages.setRules(rules);
    ending() = std::move(now);
    zym::LogWriter::current().writeHeld(
        {QStringLiteral("The filer was asked to end (%1): it saves what it can and ends.").arg(why)});
}

void endEnding()
{
    if (!ending())
        return;
    zym::UiServices::setCurrent(ending()->previousUi);
    zym::MessageService::current().setRules(ending()->previousRules);
    ending().reset();
}

// How the quit was asked for: by the user, with or without "Quit Filer" to answer first, or by the system.
enum class QuitWay { ByUser, ByUserConfirmed, AtSystemRequest };

void quit(QuitWay way)
{
    const bool unattended = way == QuitWay::AtSystemRequest;
    try {
        // Before the question, so the allocations are safe even when the user stays.
        const bool saved = emChanges_Save();
        if (!saved) {
            // The work file keeps them: emptied now, they would be gone unsaved.
            if (!unattended &&
                !ShowConfirm(QStringLiteral("Your allocations could not be saved just now (the message before says why). "
                                            "Quit anyway? They are kept on this workstation and saved when the filer "
                                            "next starts. Answer No to stay and try again.")))
                return;
        } else if (way == QuitWay::ByUserConfirmed && !ShowConfirm(QStringLiteral("Quit Filer"))) {
            return;
        }
        // Ending at the system's request, a window closes whether or not it saved (it logged
        // what it could not): none holds the end back.
        if (QStringList held; !closeWindowsThatSave(&held) && !unattended) {
            ShowErr(QStringLiteral("The filer did not quit: what was changed in these windows could not be saved, as "
                                   "their boxes said:\n") +
                    held.join(QLatin1Char('\n')) + QStringLiteral("\nThen quit again."));
            return;
        }
        if (saved && emChanges_PendingCount() == 0)
            zClear_yyTables();
        zCompact_TempDB(false);
        CurrentDB(false, true);
        EmailDB(true);
        zQUIT_2();
    } catch (const std::exception &error) {
        zym::UiServices::current().message(QString::fromLocal8Bit(error.what()) + QStringLiteral(" zQUIT()"));
    }
}

} // namespace

void closeBeforeQuit(QObject *window)
{
    std::vector<QPointer<QObject>> &windows = windowsThatSave();
    std::erase_if(windows, [](const QPointer<QObject> &left) { return left.isNull(); });
    windows.emplace_back(window);
}

void zQUIT(bool fConfirm)
{
    if (zQUIT_RefusedWhileAtWork())
        return;
    quit(fConfirm ? QuitWay::ByUserConfirmed : QuitWay::ByUser);
}

void zEndAtSystemRequest(const QString &why) { beginEnding(why); }

bool zQUIT_AtSystemRequest()
{
    if (zym::ScreenWork::running())
        return false;
    beginEnding(QStringLiteral("the system asked it to"));
    quit(QuitWay::AtSystemRequest);
    return true;
}

bool filerEndingAtSystemRequest() { return ending().has_value(); }

void zLogUnsavedAtEnd(const QString &window, const QStringList &fields)
{
    QStringList lines;
    const QString why = ending() ? ending()->why : QStringLiteral("the filer ended");
    for (const QString &field : fields)
        lines << QStringLiteral("Not saved as the filer ended (%1): %2: %3").arg(why, window, field);
    if (!lines.isEmpty())
        zym::LogWriter::current().writeHeld(lines);
}

void zQUIT_2()
{
    try {
        adoConnection_Close();
    } catch (const std::exception &error) {
        zym::UiServices::current().message(QString::fromLocal8Bit(error.what()) + QStringLiteral(" zQUIT_2()"));
    }
    state().ended = true;
    // Leaves the window event loop when it runs; a start-up that calls this stops by itself.
    QCoreApplication::exit(0);
}

namespace zym {

QString filerCommandLine()
{
    if (!commandLineOverride().isNull())
        return commandLineOverride();
    const QStringList arguments = QCoreApplication::arguments();
    return arguments.mid(1).join(QLatin1Char(' '));
}

void setFilerCommandLine(const QString &commandLine) { commandLineOverride() = commandLine; }

bool filerProgramEnded() { return state().ended; }

bool filerHoldsWorkFile(const QString &workFile)
{
    return !workFile.isEmpty() && heldWorkFiles().contains(workFile + QStringLiteral(".lock"));
}

void resetFilerProgramEnded()
{
    endEnding();
    const bool ended = std::exchange(state().ended, false);
    // zQUIT_2's exit outside any event loop stays pending in Qt, and every event loop started after
    // it (a dialog's, a wait for a click) would return at once: running the application loop once
    // clears it.
    if (ended && QCoreApplication::instance() != nullptr && QThread::currentThread()->loopLevel() == 0) {
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
    }
}

} // namespace zym
