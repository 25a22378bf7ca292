// FileHelpers: the file and folder routines over the platform's file layer, with their reports.
#include "common/FileHelpers.h"

#include "common/Log.h"
#include "common/Messages.h"
#include "common/StringHelpers.h"
#include "common/TextFileTable.h"

#include "platform/files/FileOps.h"
#include "platform/process/ProgramFolder.h"
#include "platform/ui/UiServices.h"
#include "platform/version/VersionReader.h"

#include <QCoreApplication>

namespace zym {

namespace {

// Gives callers plain file and folder routines that answer with a bool, a number or a text, and
// turns the errors of zym::files into messages or log lines. Two process-wide values steer them:
// the rules, which decide how a failed rename or copy is reported and how a missing file is dated,
// and the override of the program's folder. Neither has a lock, so set them before other threads
// call in here. Paths to be opened or created, and the destinations of renames and copies, first
// pass pathCharacterProblem.
FileHelperRules &rulesStore()
{
    static FileHelperRules rules;
    return rules;
}

QString &appPathOverride()
{
    static QString folder;
    return folder;
}

} // namespace

void setFileHelperRules(const FileHelperRules &rules) { rulesStore() = rules; }

// This is a reference to the shared rules, not a copy: a later setFileHelperRules shows through
// it.
const FileHelperRules &fileHelperRules() { return rulesStore(); }

// An empty folder switches the override off again. The closing "/" need not be given, as
// Get_AppPathSlash adds it on reading.
void setAppPathOverride(const QString &folder) { appPathOverride() = folder; }

// Day 0 of OLE Automation dates, used here as the date of a file that has none to give.
QDateTime zeroDateTime() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

QString pathCharacterProblem(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("No path was given");
    for (const QChar c : path) {
        // The first control character found ends the check, and each occurrence of it is shown as
        // "?": a tab between "a" and "b" gives "a?b" and code 9.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            return QStringLiteral("The path \"%1\" holds a character a file name cannot hold (code %2)")
                .arg(QString(path).replace(c, QLatin1Char('?')))
                .arg(c.unicode());
        }
    }
    return QString();
}

} // namespace zym

QString Get_AppPathSlash()
{
    // The override is looked at first, so it also works before the application object exists.
    const QString &folder = zym::appPathOverride();
    if (!folder.isEmpty())
        return zym::withSlash(folder);
    // Returning before the static below is reached matters: a call made too early gets an empty
    // text, but does not fix that empty text for the rest of the process.
    if (!QCoreApplication::instance()) {
        zym::UiServices &ui = zym::UiServices::current();
        ui.beep();
        ui.message(QStringLiteral("Get_AppPathSlash() - the program's folder is not known before the program has started"));
        return QString();
    }
    // The program's folder stays the same for the life of the process; settings are read there
    // many times in a run. It is the folder the running file was started from, even when a new
    // release has since been put in place over that file.
    static const QString programFolder = [] {
        const QString running = zym::runningProgramFolder();
        return zym::withSlash(running.isEmpty() ? QCoreApplication::applicationDirPath() : running);
    }();
    return programFolder;
}

QString Get_AppPath()
{
    return Get_AppPathSlash();
}

QString fleGet_Path_Last(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b.txt" gives "b.txt", "/a/" gives an empty text, and a text without "/" comes back
    // whole.
    return slash < 0 ? path : path.mid(slash + 1);
}

QString fleGet_FileName(const QString &path) { return fleGet_Path_Last(path); }

// What is left keeps its "/": "/a/b.txt" gives "/a/", a bare name gives an empty text. This part
// and fleGet_FileName joined make the path again.
QString fleGet_Path(const QString &path) { return path.left(path.size() - fleGet_FileName(path).size()); }

QString fleGet_ParentFolder(const QString &path)
{
    QString folder = zym::trimBlanks(path);
    // Without this, "/a/b/" would be its own parent, because the part after its last "/" is empty.
    // With it the result is "/a/".
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    // Only a folder just below the root, or a bare name, has nothing before its last "/".
    const QString parent = fleGet_Path(folder);
    // "/" itself was cut to an empty text above, so the parent of the root is the root.
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

bool File_Exists(const QString &path) { return zym::files::fileExists(path); }

bool Folder_Exists(const QString &path) { return zym::files::folderExists(path); }

QString fleGet_FileVersion(const QString &path)
{
    if (!File_Exists(path))
        return QString();
    return zym::readVersionMarker(path);
}

qint64 fleGet_FileSize(const QString &path)
{
    // A missing file gives 0 without a message, so 0 does not tell a missing file from an empty
    // one; use File_Exists for that.
    if (!File_Exists(path))
        return 0;
    const zym::Result<qint64> size = zym::files::fileSize(path);
    if (!size) {
        ShowErr(size.errorText());
        return 0;
    }
    return size.value();
}

qint64 fleGet_FileLen(const QString &path)
{
    // There is no test for the file first, unlike in fleGet_FileSize, so any error from the size
    // query is reported.
    const zym::Result<qint64> size = zym::files::fileSize(path);
    if (!size) {
        ShowErr(size.errorText());
        return 0;
    }
    return size.value();
}

QDateTime fleGet_DateLastModified(const QString &path)
{
    if (!File_Exists(path)) {
        // Only the time of day is the current one: at 14:05 a missing file is dated 1899-12-30
        // 14:05, not today.
        if (zym::fileHelperRules().missingFileDatedNow)
            return QDateTime(zym::zeroDateTime().date(), QTime::currentTime());
        return zym::zeroDateTime();
    }
    const zym::Result<QDateTime> time = zym::files::lastModified(path);
    if (!time) {
        ShowErr(time.errorText());
        return zym::zeroDateTime();
    }
    return time.value();
}

int File_Open2(const QString &path, const QString &mode, bool showErrors)
{
    zym::TextFileTable::Mode openMode;
    if (mode == QLatin1String("Input"))
        openMode = zym::TextFileTable::Mode::Input;
    else if (mode == QLatin1String("Output"))
        openMode = zym::TextFileTable::Mode::Output;
    else if (mode == QLatin1String("Append"))
        openMode = zym::TextFileTable::Mode::Append;
    else {
        // The mode words are compared with their case, so "input" ends here. This is reported even
        // when showErrors is false.
        ShowErr(mode + QStringLiteral(" is not supported!"));
        return 0;
    }

    QString problem = zym::pathCharacterProblem(path);
    if (problem.isEmpty()) {
        const zym::Result<int> opened = zym::TextFileTable::instance().open(path, openMode);
        if (opened)
            return opened.value();
        problem = opened.errorText();
    }
    if (showErrors)
        ShowWarning(problem + QStringLiteral(" File_Open2: ") + path);
    // 0 stands for "not opened"; File_Create and other callers must test for it before using the
    // number.
    return 0;
}

bool File_PrintLine(int fileNumber, const QString &text, bool showErrors)
{
    const zym::Status written = zym::TextFileTable::instance().printLine(fileNumber, text);
    if (!written && showErrors)
        ShowErr(written.errorText());
    return written.ok();
}

void File_Close(int fileNumber, bool /*showErrors*/) { zym::TextFileTable::instance().close(fileNumber); }

bool File_Create(const QString &path)
{
    const int number = File_Open2(path, QStringLiteral("Output"), true);
    if (number == 0) {
        // File_Open2 has already warned with the cause, so a failure here gives two messages.
        ShowErr(QStringLiteral("Could not create ") + path);
        return false;
    }
    File_Close(number);
    return true;
}

bool File_Delete(const QString &path)
{
    // Nothing is reported on either way out; a caller that needs to know must look at the result.
    if (!zym::pathCharacterProblem(path).isEmpty())
        return false;
    return zym::files::deleteFile(path, zym::files::Force::No).ok();
}

bool File_Rename(const QString &source, const QString &destination)
{
    return File_Rename(source, destination, zym::fileHelperRules());
}

bool File_Rename(const QString &source, const QString &destination, const zym::FileHelperRules &rules)
{
    zym::Status moved;
    // Only the destination is checked, being the name about to be made; the source goes to
    // moveFile as it is.
    const QString problem = zym::pathCharacterProblem(destination);
    if (problem.isEmpty())
        moved = zym::files::moveFile(source, destination);
    else
        moved = zym::makeError(problem);
    if (moved)
        return true;
    // A report function in the rules goes before the reports setting and gets the error text
    // alone, without the two paths. Without one, Agent shows a message, and otherwise the failure
    // is only logged, so the user sees nothing.
    if (rules.report) {
        rules.report(moved.errorText());
    } else if (rules.reports == zym::FileHelperRules::Reports::Agent) {
        ShowErr(moved.errorText() + QStringLiteral("  File_Rename:- ") + source + QStringLiteral(" , ") + destination);
    } else {
        LogIt(QStringLiteral("Fn: File_Rename() ") + moved.errorText());
        LogIt(source + QStringLiteral(" , ") + destination);
    }
    return false;
}

bool File_Copy(const QString &source, const QString &destination)
{
    return File_Copy(source, destination, zym::fileHelperRules());
}

bool File_Copy(const QString &source, const QString &destination, const zym::FileHelperRules &rules)
{
    zym::Status copied;
    const QString problem = zym::pathCharacterProblem(destination);
    if (problem.isEmpty())
        copied = zym::files::copyFile(source, destination, zym::files::Overwrite::Yes);
    else
        copied = zym::makeError(problem);
    if (copied)
        return true;
    if (rules.report) {
        rules.report(copied.errorText());
        return false;
    }
    // Filer gets two messages, the paths and then the cause; otherwise the cause alone is shown.
    // Unlike a failed rename, a failed copy is not sent to the log here.
    if (rules.reports == zym::FileHelperRules::Reports::Filer)
        ShowErr(QStringLiteral("Fn: File_Copy. Source: ") + source + QStringLiteral("   Dest: ") + destination);
    ShowErr(copied.errorText());
    return false;
}

bool Folder_Create(const QString &path)
{
    const QString folder = zym::trimBlanks(path);
    if (const QString problem = zym::pathCharacterProblem(folder); !problem.isEmpty()) {
        ShowErr(problem + QStringLiteral(".  ") + folder);
        return false;
    }
    // An existing folder counts as success but brings a warning, so callers that want quiet test
    // Folder_Exists first, as the two path routines below do.
    if (Folder_Exists(folder)) {
        // Another program (a second agent run, the filer) made it between the caller's test and now.
        ShowWarning(QStringLiteral("Folder already exists!!"));
        return true;
    }
    const zym::Status created = zym::files::createFolder(folder);
    if (!created) {
        ShowErr(created.errorText() + QStringLiteral(".  ") + folder);
        return false;
    }
    return true;
}

bool Folder_CreatePath(const QString &path)
{
    if (Folder_Exists(path))
        return true;
    if (path.isEmpty())
        return false;
    if (const QString problem = zym::pathCharacterProblem(path); !problem.isEmpty()) {
        ShowErr(problem + QStringLiteral(". ") + path);
        return false;
    }
    const QString parent = fleGet_ParentFolder(path);
    // A parent of one character is the root: there is nothing above it to make.
    if (zym::trimBlanks(parent).size() > 1 && !Folder_Exists(parent))
        Folder_Create(parent);
    // The results of both Folder_Create calls are left aside: the test that follows decides, so a
    // folder that another program made in the meantime counts as success.
    Folder_Create(path);
    return Folder_Exists(path);
}

bool File_ExistsYN1(const QString &path)
{
    if (path.isEmpty())
        return false;
    // Unlike File_Exists, this reports a path with a control character; an empty path is just
    // false.
    if (const QString problem = zym::pathCharacterProblem(path); !problem.isEmpty()) {
        ShowErr(QStringLiteral("Fn: File_ExistsYN1(): ") + path + QStringLiteral(" - ") + problem);
        return false;
    }
    return zym::files::fileExists(path);
}

bool Folder_CreatePathAll(const QString &path)
{
    const QString folder = zym::trimBlanks(path);
    if (folder.isEmpty())
        return false;
    if (Folder_Exists(folder))
        return true;
    if (const QString problem = zym::pathCharacterProblem(folder); !problem.isEmpty()) {
        ShowErr(problem + QStringLiteral(". ") + folder);
        return false;
    }
    // The missing levels, deepest last.
    QStringList missing;
    // With only "/a" there, "/a/b/c" is noted first, then its parent "/a/b/", and "/a/" ends the
    // climb. Prepending leaves the list as "/a/b/", "/a/b/c", the order in which they must be
    // made.
    for (QString level = folder; !level.isEmpty() && !Folder_Exists(level);) {
        missing.prepend(level);
        const QString parent = fleGet_ParentFolder(level);
        // The climb also ends at the root, which is what the topmost name of a relative path gives
        // as its parent. The second test keeps a level that is its own parent from looping for
        // ever.
        if (parent.size() <= 1 || parent == level)
            break;
        level = parent;
    }
    for (const QString &level : missing) {
        // Once a level fails, the deeper ones have nothing to lie in; stopping here also spares
        // the user a message for each of them.
        if (!Folder_Create(level))
            break;
    }
    return Folder_Exists(folder);
}
