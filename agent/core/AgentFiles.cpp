// AgentFiles: the agent's file and folder helpers over the platform's file layer, with the agent's reports.
#include "agent/core/AgentFiles.h"

#include "common/FileHelpers.h"
#include "common/Messages.h"
#include "common/StringHelpers.h"

#include "platform/files/FileOps.h"

#include <QStringList>

namespace {

std::function<QDateTime()> &fileClock()
{
    // Created on the first call and shared by every later one; while it holds no function, now()
    // falls back to the system clock.
    static std::function<QDateTime()> clock;
    return clock;
}

QDateTime now() { return fileClock() ? fileClock()() : QDateTime::currentDateTime(); }

// Where the extension's "." stands in the text; -1 when its last part has none.
qsizetype extensionDot(const QString &name)
{
    // Without a "/" lastIndexOf gives -1, so the last part starts at 0.
    const qsizetype partStart = name.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A "." in a folder's name lies before partStart and does not count: "a.b/file" has its dot at
    // 1 and partStart at 4, which gives -1.
    return dot > partStart ? dot : -1;
}

// base + "_" + number (+ "." + extension), with "_2", "_3", ... added while a file has that name.
QString freeName(const QString &base, qint64 number, const QString &extension)
{
    const QString stem = base + QLatin1Char('_') + QString::number(number);
    const QString tail = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
    QString candidate = stem + tail;
    // A folder of that name makes it taken too. Each try is built from stem again, so the suffixes
    // replace one another instead of piling up.
    for (int counter = 2; zym::files::fileExists(candidate) || zym::files::folderExists(candidate); ++counter)
        candidate = stem + QLatin1Char('_') + QString::number(counter) + tail;
    return candidate;
}

} // namespace

namespace zym {

void setAgentFileClock(std::function<QDateTime()> clock) { fileClock() = std::move(clock); }

} // namespace zym

bool Get_fFileExistsYN(const QString &path) { return File_ExistsYN1(path); }

QString fleGet_FileNameNoExt(const QString &name)
{
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

QString fleGet_Extension(const QString &name)
{
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot + 1);
}

qint32 fleGet_FileTimeNo(const QString &path)
{
    // The missing file is caught here so that its time comes from now(), and with it from a clock
    // set by setAgentFileClock.
    const QTime time = File_ExistsYN1(path) ? fleGet_DateLastModified(path).time() : now().time();
    // Noon is 43200000 ms, times 10000 / 86400000 = 5000. The product outgrows 32 bits, hence the
    // qint64 before multiplying; the division rounds down, so the day's last millisecond still
    // gives 9999.
    return static_cast<qint32>(static_cast<qint64>(time.msecsSinceStartOfDay()) * 10000 / 86400000);
}

QString File_NameAndFileTime(const QString &path)
{
    const qint32 number = fleGet_FileTimeNo(path);
    return freeName(fleGet_FileNameNoExt(path), number, fleGet_Extension(path));
}

QString File_UniqueName(const QString &name)
{
    const qint64 seconds = now().time().msecsSinceStartOfDay() / 1000;
    // Noon gives 43200 * 100000000 / 86400 = 50000000. Calls within the same second get the same
    // number, and then only the suffix from freeName tells existing files apart.
    const qint64 number = seconds * 100000000 / 86400;
    return freeName(fleGet_FileNameNoExt(name), number, fleGet_Extension(name));
}

QString fleGet_Path_Parent(const QString &path)
{
    QString text = zym::trimBlanks(path);
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    // "/" has lost its only character by now, so it leaves here with the empty text, before the
    // report meant for bare names.
    if (text.isEmpty())
        return QString();
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) {
        ShowErr(QStringLiteral("Fn:- fleGet_Path_Parent() Invalid procedure call or argument: \"") + text +
                QStringLiteral("\" has no folder above it"));
        return QString();
    }
    // For "/data" the slash is at 0, so the left part is empty and the added "/" alone names the
    // root.
    return text.left(slash) + QLatin1Char('/');
}

QVariant Folder_ExistsYN(const QString &path)
{
    // An empty path skips the report and is answered by folderExists. An invalid QVariant converts
    // to false, so a caller must test isValid() to tell an unusable path from an absent folder.
    if (const QString problem = zym::pathCharacterProblem(path); !path.isEmpty() && !problem.isEmpty()) {
        ShowErr(problem);
        return QVariant();
    }
    return QVariant(zym::files::folderExists(path));
}

bool File_Move(const QString &source, const QString &destination)
{
    zym::Status moved;
    // The destination is checked before anything is moved, and a bad one takes the same report
    // below as a failed move.
    if (const QString problem = zym::pathCharacterProblem(destination); !problem.isEmpty())
        moved = zym::makeError(problem);
    else
        moved = zym::files::moveFile(source, destination);
    if (moved)
        return true;
    ShowErr(moved.errorText() + QStringLiteral("  Paths: Source-") + source + QStringLiteral(" Dest-") + destination);
    return false;
}

bool File_DeleteYN(const QString &path) { return File_Delete(path); }
