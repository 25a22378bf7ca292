// CopyDownMethods: the three ways of bringing the local copy of an application up to date.
#include "startup/CopyDownMethods.h"

#include "common/FileHelpers.h"
#include "common/PathChecks.h"
#include "common/StringHelpers.h"
#include "platform/files/FileOps.h"
#include "platform/process/ProcessRunner.h"
#include "platform/ui/DisplayAvailable.h"
#include "platform/version/ProgramFile.h"
#include "platform/version/VersionReader.h"
#include "startup/CopyDownDriver.h"
#include "startup/LauncherContext.h"
#include "startup/ProgramStartCheck.h"
#include "startup/ShareAccess.h"
#include "startup/StagedCopy.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <memory>

namespace zym {

ProgramStartCheck startCheckTelling(LauncherContext &context, const QString &saying)
{
    ProgramStartCheck check;
    if (context.settings().Get_DisplayCopyDownMsgYN()) {
        const LauncherMessages &messages = context.messages();
        check.setSlowStart([&messages, saying](const QString &program) {
            messages.ShowMessage(true, saying.arg(QFileInfo(program).fileName()));
        });
    }
    return check;
}

namespace {

// Whether the file is a script that names its interpreter ("#!").
bool isScript(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "#!";
}

// A program is put in place so that it can be run, whatever permissions its file had on the share (a
// copy made there by hand may have lost them): whoever may read it may run it.
Status runnable(const QString &path)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0 || ::chmod(native.constData(), (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2)) != 0)
        return makeError(QStringLiteral("The copy \"%1\" cannot be made runnable: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    return {};
}

// A copy-down puts no program in place that could not start: every program or library must be
// whole (a copy still being written to the share is not), the application's own file must not be
// empty, and every program of the system must start and answer its version from the staging
// folder. The application's file and the trigger file go in last, and the one of them that the
// next start's version check reads goes in after the other: a copy-down cut off before its last
// rename then still reads as out of date, and the next start completes it. replacesProgram: copies
// that take the place of a program of the system, which the file at their place no longer shows.
// With the copy-down messages on, a user waiting for the check is told of it.
void checkAndOrder(LauncherContext &context, StagedCopy &copy, const QString &codeFile, const QString &triggerFile,
                   bool checkReadsTrigger, const QStringList &replacesProgram = {})
{
    // The application's file is started as a program, unless the runner opens it: whatever the
    // file, it must be an executable of this machine.
    const QStringList executables =
        !codeFile.isEmpty() && !context.settings().Get_fUseAccessExeYN() ? QStringList{codeFile} : QStringList();
    copy.setChecker([codeFile, executables](const QString &source, const QString &relative, const QString &staged) -> Status {
        if (!codeFile.isEmpty() && relative == codeFile && QFileInfo(staged).size() == 0)
            return makeError(QStringLiteral("The program file \"%1\" is empty.").arg(source));
        ZYM_TRY(checkProgramWhole(staged, source));
        if (programFileKind(staged) == ProgramFileKind::Program || (executables.contains(relative) && isScript(staged)))
            return runnable(staged);
        return {};
    });
    ProgramStartCheck check =
        startCheckTelling(context, QStringLiteral("Checking the new program %1 before it is put in place..."));
    check.setReplacesProgram(replacesProgram);
    check.setExecutables(executables);
    copy.setSetChecker([check](const QList<StagedCopy::Staged> &files, const QString &scratchFolder) {
        return check.checkAll(files, scratchFolder);
    });
    copy.placeLast(checkReadsTrigger ? QStringList{codeFile, triggerFile} : QStringList{triggerFile, codeFile});
}

// What the user is told of a copy-down that failed. A target folder that cannot take the copy is
// named as such, with what the administrator can do: no file of it was the trouble.
QString failureText(const StagedCopy::Failure &failure, const QString &fileText)
{
    const QString notUpdated = QStringLiteral("\nThe program in this folder cannot be updated; it is started as it is. "
                                              "Please ask your administrator to ");
    switch (failure.kind) {
    case StagedCopy::Failure::Kind::Folder:
        return failure.reason + notUpdated + QStringLiteral("let you write to the folder.");
    case StagedCopy::Failure::Kind::NoHardLinks:
        return failure.reason + notUpdated +
               QStringLiteral("put the local folder (LocalPath in StartUp.Ini) on a file system that keeps hard links, "
                              "as this computer's own disk does.");
    case StagedCopy::Failure::Kind::File:
    case StagedCopy::Failure::Kind::Share:
    case StagedCopy::Failure::Kind::Unsettled:
        break;
    }
    return fileText + QLatin1Char('\n') + failure.reason;
}

// What the user is told of a copy-down of the listed files that failed. Where it copied the whole
// release (only: none named) and refused it for what it is (StagedCopy::Failure::release), the
// release as the settings name it (release) is noted as refused, so that the starts after neither
// copy it nor say more of it than a line of the log while it and what it was judged by stand as they
// did, and the message says so.
QString releaseFailureText(const StagedCopy::Failure &failure, const QString &fileText, const QString &localPath,
                           const QStringList &only, const QString &release)
{
    const QString text = failureText(failure, fileText);
    if (failure.release.isEmpty() || !only.isEmpty())
        return text;
    return text + CopyDownDriver::noteRefusedRelease(localPath, RefusedRecord::Note{release, failure.reason, failure.release, failure.local});
}

// A file of the server is copied through the share's wait, only once it has stood unchanged for
// the settings' settle age, and the copy placed notes where it came from. Files this computer has
// not seen stand so long yet are watched in this start for what is left of it, the status line
// saying so.
void fromShare(LauncherContext &context, StagedCopy &copy)
{
    copy.setSettleAge(std::chrono::seconds(context.settings().Get_SettleSecs()));
    copy.setDamagedAge(std::chrono::seconds(context.settings().Get_DamagedAfterSecs()));
    copy.setShare(&context.share());
    copy.recordSources(true);
    const LauncherMessages &messages = context.messages();
    copy.setWatch(StagedCopy::Watch{[&messages](const QString &text) { messages.ShowMessage(true, text); }, {}});
}

// What the copy found besides its work goes to the log.
void logNotes(LauncherContext &context, const StagedCopy &copy)
{
    for (const QString &note : copy.logged())
        context.messages().LogLine(note);
    for (const QString &note : copy.notes())
        context.messages().LogWarning(note);
}

// A file of the share still being written holds the copy-down back until a later start: nobody
// needs to act, so the log alone says which file.
bool logHeldBack(LauncherContext &context, const StagedCopy::Failure &failure)
{
    if (failure.kind != StagedCopy::Failure::Kind::Unsettled)
        return false;
    QString text = failure.reason;
    if (!text.contains(QStringLiteral("at a later start")))
        text += QStringLiteral(" It is copied down at a later start.");
    context.messages().LogLine(QStringLiteral("The copy-down waits: ") + text);
    return true;
}

// Whether a failed copy is the method's to tell of: a share that did not answer is told of by the
// start, once, with what it starts instead.
bool toldByTheStart(const StagedCopy::Failure &failure) { return failure.kind == StagedCopy::Failure::Kind::Share; }

// Creates one folder level; an existing folder is no error, and any other failure shows up when a
// file is copied into the folder.
void createOneLevel(const QString &folder)
{
    if (!files::folderExists(folder))
        (void)files::createFolder(folder);
}

} // namespace

CopyDownMethods::CopyDownMethods(LauncherContext &context) : m_context(context) {}

QList<CopyDownMethods::ListedFile> CopyDownMethods::listedFiles(const QString &serverPath, const QString &codeFile) const
{
    const QString server = withSlash(serverPath.trimmed());
    const int method = m_context.settings().Get_CopyDownMethod();
    QList<ListedFile> listed;
    if (method == 2 || method == 3) {
        for (int n = 1; n <= (method == 2 ? kMethod2Files : kMethod3Files); ++n) {
            const QString entry = m_context.settings().Get_CopyDownFile(n);
            const QString relative = method == 2 ? entry : CopyDown3_Destination(entry);
            if (!entry.isEmpty() && isInsideEntry(entry) && isInsideEntry(relative))
                listed.append({server + entry, relative});
        }
    }
    const bool hasCode = std::any_of(listed.cbegin(), listed.cend(), [&](const ListedFile &file) { return file.relative == codeFile; });
    if (!codeFile.isEmpty() && isInsideEntry(codeFile) && !hasCode)
        listed.append({server + codeFile, codeFile});
    return listed;
}

QString CopyDownMethods::releaseNamed(const QString &serverPath) const
{
    const StartUpSettings &settings = m_context.settings();
    const int method = settings.Get_CopyDownMethod();
    QStringList named{QStringLiteral("server=") + withSlash(serverPath.trimmed()), QStringLiteral("method=%1").arg(method)};
    const int listed = method == 2 ? kMethod2Files : method == 3 ? kMethod3Files : 0;
    for (int n = 1; n <= listed; ++n) {
        if (const QString entry = settings.Get_CopyDownFile(n); !entry.isEmpty())
            named << QStringLiteral("File%1=").arg(n) + entry;
    }
    named << QStringLiteral("Codefile=") + settings.Get_Codefile() << QStringLiteral("TriggerFile=") + settings.Get_TriggerFile()
          << QStringLiteral("IsUpToDateMethod=") + settings.Get_IsUpToDateMethod();
    return named.join(QLatin1Char('\n'));
}

QStringList CopyDownMethods::releaseSources(const QString &serverPath) const
{
    const QString server = withSlash(serverPath.trimmed());
    const int method = m_context.settings().Get_CopyDownMethod();
    const int listed = method == 2 ? kMethod2Files : method == 3 ? kMethod3Files : 0;
    QStringList sources;
    for (int n = 1; n <= listed; ++n) {
        if (const QString entry = m_context.settings().Get_CopyDownFile(n); !entry.isEmpty())
            sources << server + entry;
    }
    return sources;
}

bool CopyDownMethods::CopyDown_Again(const QString &serverPath, const QString &localPath, const QStringList &relatives)
{
    switch (m_context.settings().Get_CopyDownMethod()) {
    case 2:
        return CopyDown2_Files(serverPath, localPath, QString(), QString(), relatives);
    case 3:
        return CopyDown3_All(serverPath, localPath, relatives);
    default:
        return false;
    }
}

bool CopyDownMethods::CopyDown1(const QString &localPath, const QString &codeFile)
{
    const LauncherMessages &messages = m_context.messages();
    const QString installProgram = m_context.files().Get_AppPathSlash() + m_context.settings().Get_InstallFile();
    if (!m_context.files().File_Exists(installProgram)) {
        messages.ShowWarning(installProgram + QStringLiteral(" does not exist - Copy down Failed"));
        return false;
    }
    // The install program replaces the application's file and its version file (the trigger file)
    // where they lie: a copy of each working one waits beside it until the installed program is
    // shown to start, so that a put-back leaves the set as it was and the next start tries again.
    const QString local = withSlash(localPath.trimmed());
    const QString codePath = codeFile.isEmpty() ? QString() : local + codeFile;
    const QString versionFile = m_context.settings().Get_TriggerFile();
    const QString versionPath = isInsideEntry(versionFile) ? local + versionFile : QString();
    const bool hadVersion = !versionPath.isEmpty() && files::fileExists(versionPath);
    const auto keep = [&](const QString &path, const QString &relative, const QString &what) {
        auto kept = std::make_unique<StagedCopy>(local);
        kept->add(path, relative);
        if (kept->stage())
            return kept;
        messages.ShowWarning(failureText(kept->lastFailure(), what + path +
                                                                  QStringLiteral(" cannot be kept while the install program runs - Copy down Failed")));
        return std::unique_ptr<StagedCopy>();
    };
    std::unique_ptr<StagedCopy> working;
    QStringList replacesProgram;
    if (!codePath.isEmpty() && files::fileExists(codePath)) {
        if (!readVersionMarker(codePath).isEmpty())
            replacesProgram << codeFile;
        working = keep(codePath, codeFile, QStringLiteral("The working program "));
        if (!working)
            return false;
    }
    std::unique_ptr<StagedCopy> workingVersion;
    if (hadVersion) {
        workingVersion = keep(versionPath, versionFile, QStringLiteral("The version file "));
        if (!workingVersion)
            return false;
    }
    const bool installed = runInstallProgram(installProgram);
    if (codePath.isEmpty() || !files::fileExists(codePath))
        return installed;
    // The installed file is tried as a copy-down tries a copy: from a staging folder, untouched.
    StagedCopy tried(local);
    tried.add(codePath, codeFile);
    checkAndOrder(m_context, tried, codeFile, QString(), false, replacesProgram);
    if (tried.stage())
        return installed;
    QString text = installProgram + QStringLiteral(" installed a program that cannot start - Copy down Failed\n") +
                   tried.lastFailure().reason;
    // The version file goes back first: cut off before the program follows, the set still reads as
    // out of date and the next start installs again. One that was not there before goes again.
    if (!versionPath.isEmpty()) {
        Status restored;
        if (workingVersion)
            restored = workingVersion->commit();
        else if (files::fileExists(versionPath))
            restored = files::deleteFile(versionPath, files::Force::Yes);
        text += restored ? QStringLiteral("\nThe version file %1 is put back as it was.").arg(versionPath)
                         : QStringLiteral("\nThe version file %1 cannot be put back: %2").arg(versionPath, restored.errorText());
    }
    if (working) {
        const Result<void> restored = working->commit();
        text += restored ? QStringLiteral("\nThe working program is put back in its place.")
                         : QStringLiteral("\nThe working program cannot be put back: ") + restored.errorText();
    }
    messages.ShowWarning(text);
    return false;
}

bool CopyDownMethods::runInstallProgram(const QString &installProgram)
{
    const LauncherMessages &messages = m_context.messages();
    // The application must not start while its files are still being installed, so the launcher
    // waits for the install program to end.
    ProcessOptions options;
    options.windowStyle = WindowStyle::Hidden;
    const Result<int> ran = ProcessRunner::runAndWait(installProgram, {}, options);
    // Started without a display (by cron), a program that opens a window ends at once, crashed or
    // with an error: the administrator is told what it lacked, and what runs without one.
    const QString noDisplay =
        displayAvailable() ? QString()
                           : QStringLiteral("\nIt was started without a display, and an install program that shows a window "
                                            "needs one. Where the launcher runs without a display, InstallFile must name a "
                                            "program that installs without a window, such as a script that runs the "
                                            "installer with AUTO_DOWNLOAD.");
    if (!ran) {
        messages.ShowWarning(installProgram + QStringLiteral(" failed to execute!") + QLatin1Char('\n') +
                             ran.errorText() + (ran.error().code == int(ProcessFailure::Crashed) ? noDisplay : QString()));
        return false;
    }
    if (ran.value() != 0) {
        messages.ShowWarning(installProgram + QStringLiteral(" ended with exit code %1 - Copy down Failed").arg(ran.value()) +
                             noDisplay);
        return false;
    }
    return true;
}

bool CopyDownMethods::CopyDown2_Files(const QString &serverPath, const QString &localPath,
                                      const QString &serverTriggerPath, const QString &localTriggerPath,
                                      const QStringList &only)
{
    const QString local = withSlash(localPath.trimmed());
    const QString server = withSlash(serverPath.trimmed());
    createOneLevel(local);
    m_heldBack = false;

    // The trigger file carries the version that the next start compares, and is put where that
    // comparison reads it, after the files it tells of: it is copied with them, judged (and
    // watched) with them in the same start, so that one start brings a release down whole, and put
    // back with them where the set is put back, so that it says what the folder holds. It is
    // written only inside the local folder. When the check compares the programs' own versions
    // instead, a server without the file lacks nothing. One whose folder is missing is copied on
    // its own after the others, and the box of its failed copy asks for the folder.
    const bool readsTrigger = CopyDownDriver::readsTriggerFile(m_context.settings().Get_IsUpToDateMethod());
    const QString relativeTrigger = localTriggerPath.startsWith(local) ? localTriggerPath.mid(local.size()) : QString();
    bool withTrigger = only.isEmpty() && !fleGet_FileName(serverTriggerPath).isEmpty() && isInsideEntry(relativeTrigger);
    if (withTrigger && !readsTrigger) {
        const std::optional<bool> there = m_context.share().run(QStringLiteral("looking for \"%1\"").arg(serverTriggerPath),
                                                                &ShareAccess::fileExists, serverTriggerPath);
        // A share that does not answer has said so, and nothing is copied from it.
        if (!there)
            return false;
        withTrigger = *there;
    }
    const bool triggerApart = withTrigger && !files::folderExists(fleGet_Path(localTriggerPath));

    StagedCopy copy(local);
    fromShare(m_context, copy);
    checkAndOrder(m_context, copy, m_context.settings().Get_Codefile(), m_context.settings().Get_TriggerFile(), readsTrigger);
    bool triggerListed = false;
    for (int n = 1; n <= kMethod2Files; ++n) {
        const QString entry = m_context.settings().Get_CopyDownFile(n);
        if (!entry.isEmpty() && (only.isEmpty() || only.contains(entry)))
            copy.add(server + entry, entry);
        triggerListed = triggerListed || (!entry.isEmpty() && entry == relativeTrigger);
    }
    // A listed one is a file of the set, and takes its place in the order of the set's moves.
    if (withTrigger && !triggerApart && !triggerListed) {
        copy.add(serverTriggerPath, relativeTrigger);
        copy.placeAfterwards(relativeTrigger);
    }
    Result<void> done = copy.stage();
    if (done)
        done = copy.commit();
    logNotes(m_context, copy);
    if (!done) {
        const StagedCopy::Failure failure = copy.lastFailure();
        m_heldBack = logHeldBack(m_context, failure);
        const QString fileText = QStringLiteral("Copy Error: Source: ") + failure.source + QStringLiteral("   Dest: ") + failure.destination;
        if (!m_heldBack && !toldByTheStart(failure))
            m_context.messages().ShowWarning(releaseFailureText(failure, fileText, local, only, releaseNamed(server)));
        return false;
    }
    if (triggerApart)
        CopyDown_CopyFile(serverTriggerPath, localTriggerPath);
    return true;
}

bool CopyDownMethods::CopyDown_CopyFile(const QString &source, const QString &destination)
{
    StagedCopy copy(fleGet_Path(destination));
    fromShare(m_context, copy);
    copy.add(source, fleGet_FileName(destination));
    Result<void> copied = copy.stage();
    if (copied)
        copied = copy.commit();
    logNotes(m_context, copy);
    if (!copied && (logHeldBack(m_context, copy.lastFailure()) || toldByTheStart(copy.lastFailure())))
        return false;
    if (!copied) {
        m_context.messages().ShowWarning(QStringLiteral("Copy Error: Source: ") + source + QStringLiteral("   Dest: ") +
                                         destination + QLatin1Char('\n') + copied.errorText());
        return false;
    }
    return true;
}

QString CopyDownMethods::CopyDown3_Destination(const QString &entry)
{
    const QString folder = strGet_BeforeSlash(entry);
    const QString name = fleGet_FileName(entry);
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

bool CopyDownMethods::CopyDown3_Folders(const QString &localPath)
{
    const QString local = withSlash(localPath);
    createOneLevel(local);
    for (int n = 1; n <= StartUpSettings::kCopyDownFolderKeys; ++n) {
        const QString entry = m_context.settings().Get_CopyDownFolder(n);
        if (entry.isEmpty())
            continue;
        if (!isInsideEntry(entry)) {
            m_context.messages().ShowWarning(QStringLiteral("Folder%1 \"%2\" is not a folder inside ").arg(n).arg(entry) +
                                             local);
            continue;
        }
        createOneLevel(local + entry);
    }
    return true;
}

void CopyDownMethods::CopyDown3_One(StagedCopy &copy, const QString &entry, const QString &serverPath,
                                    const QString &localPath, const QString &note)
{
    const QString local = withSlash(localPath);
    // The entry's first folder level is made as needed, as a copy into a folder does.
    const QString folder = strGet_BeforeSlash(entry);
    if (!folder.isEmpty() && isInsideEntry(entry))
        createOneLevel(local + folder);
    copy.add(withSlash(serverPath) + entry, CopyDown3_Destination(entry), note);
}

bool CopyDownMethods::CopyDown3_All(const QString &serverPath, const QString &localPath, const QStringList &only)
{
    const QString local = withSlash(localPath.trimmed());
    const QString server = withSlash(serverPath.trimmed());
    CopyDown3_Folders(local);

    StagedCopy copy(local);
    fromShare(m_context, copy);
    checkAndOrder(m_context, copy, m_context.settings().Get_Codefile(), m_context.settings().Get_TriggerFile(),
                  CopyDownDriver::readsTriggerFile(m_context.settings().Get_IsUpToDateMethod()));
    int counter = 0;
    for (int n = 1; n <= kMethod3Files; ++n) {
        const QString entry = m_context.settings().Get_CopyDownFile(n);
        if (entry.isEmpty() || (!only.isEmpty() && !only.contains(CopyDown3_Destination(entry))))
            continue;
        ++counter;
        CopyDown3_One(copy, entry, server, local, QStringLiteral("Installing updated files - %1 - ").arg(counter) + entry);
    }
    const LauncherMessages &messages = m_context.messages();
    Result<void> done = copy.stage([&](const QString &note) { messages.ShowMessage(true, note); });
    if (done)
        done = copy.commit();
    logNotes(m_context, copy);
    messages.ShowMessage(false);
    m_heldBack = false;
    if (!done) {
        const StagedCopy::Failure failure = copy.lastFailure();
        m_heldBack = logHeldBack(m_context, failure);
        const QString fileText = QStringLiteral("Copy Down Failed for ") + failure.source + QStringLiteral(" to ") + failure.destination;
        if (!m_heldBack && !toldByTheStart(failure))
            messages.ShowWarning(releaseFailureText(failure, fileText, local, only, releaseNamed(server)));
        return false;
    }
    return true;
}

} // namespace zym
