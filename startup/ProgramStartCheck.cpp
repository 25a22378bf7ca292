// ProgramStartCheck: whether a new copy of a program starts, shown by starting it before it is put in place.
#include "startup/ProgramStartCheck.h"

#include "common/PathChecks.h"
#include "common/StringHelpers.h"
#include "platform/files/FileOps.h"
#include "platform/process/ProcessRunner.h"
#include "platform/version/ProgramFile.h"
#include "platform/version/VersionQuery.h"
#include "platform/version/VersionReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace zym {

namespace {

// The code of a start that broke off, as a copy not yet wholly written does.
constexpr int kBrokeOff = 1;
// The code of a program that this computer could not start, or that was ended from outside: its
// start tells nothing of its file.
constexpr int kNotRunHere = 2;

// Whether the file is a script that names its interpreter ("#!"), which the system starts as well.
bool startsAsScript(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "#!";
}

// The first line the copy wrote on an output, for the reason shown to the user.
QString firstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(file.readLine(4096)).trimmed();
}

QString folderOf(const QString &relative)
{
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relative.left(slash + 1);
}

// How many folder levels a place (relative to the target folder, cleaned) rises above it.
int levelsAbove(const QString &place)
{
    int levels = 0;
    for (const QString &part : place.split(QLatin1Char('/'))) {
        if (part != QLatin1String(".."))
            break;
        ++levels;
    }
    return levels;
}

// The target folder's own folders, from the file system's root.
QStringList partsOf(const QString &folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// What one place of the layout holds: a file (a link to it), or a link of the target folder's
// own, with the same text, where a versioned name leads to the file of another.
struct LayoutPlace {
    QString file;
    QString linkText;
};

// The places where the loader finds what a program or library needs through its run path, relative
// to the target folder (a place may lie above it, as "$ORIGIN/../lib" leads), each with what it
// will hold there: the copies among the files first, then what the file system holds, a link of
// the target folder followed as the loader follows it. Whether every library its run path leads to
// could be laid out so.
class LoaderView {
public:
    LoaderView(const QHash<QString, QString> &staged, const QString &targetRoot)
        : m_staged(staged), m_targetRoot(targetRoot), m_rootDepth(targetRoot.isEmpty() ? 0 : int(partsOf(targetRoot).size()))
    {
        for (auto it = staged.cbegin(); it != staged.cend(); ++it)
            m_places.insert(it.key(), LayoutPlace{it.value(), QString()});
    }

    // Lays out what the object at relative (its file at path) needs; false when a library its run
    // path leads to lies where no layout can reach (above the file system's root).
    bool add(const QString &relative, const QString &path)
    {
        bool reached = true;
        const ProgramLinks links = programLinks(path);
        for (const QString &name : links.needed) {
            if (!isPlainFileName(name))
                continue;
            for (QString folder : links.searchFolders) {
                if (!folder.contains(QLatin1String("$ORIGIN")) && !folder.contains(QLatin1String("${ORIGIN}")))
                    continue;
                folder.replace(QLatin1String("${ORIGIN}"), QLatin1String("$ORIGIN"));
                // "$ORIGIN" is the object's own folder; relative to the target folder it is this.
                const QString place = QDir::cleanPath(
                    folderOf(relative) + QString(folder).replace(QLatin1String("$ORIGIN"), QLatin1String(".")) +
                    QLatin1Char('/') + name);
                if (place.startsWith(QLatin1Char('/')) || place == QLatin1String(".."))
                    continue;
                if (levelsAbove(place) > m_rootDepth) {
                    reached = false;
                    continue;
                }
                if (find(place, 0))
                    break;
            }
        }
        return reached;
    }

    const QHash<QString, LayoutPlace> &places() const { return m_places; }
    // The most levels any place rises above the target folder.
    int levelsNeeded() const
    {
        int levels = 0;
        for (auto it = m_places.cbegin(); it != m_places.cend(); ++it)
            levels = std::max(levels, levelsAbove(it.key()));
        return levels;
    }

private:
    // Whether something stands at the place for the loader; laid out with what it needs when it does.
    bool find(const QString &place, int hops)
    {
        if (m_visited.contains(place))
            return m_places.contains(place);
        m_visited.insert(place);
        if (m_staged.contains(place)) {
            add(place, m_staged.value(place));
            return true;
        }
        if (m_targetRoot.isEmpty())
            return false;
        const QString real = QDir::cleanPath(m_targetRoot + place);
        const QFileInfo info(real);
        // A versioned name is a link to the file of another name beside it, which may be among the
        // copies: the loader goes where the link leads once the copies are in place.
        if (info.isSymLink() && hops < 8) {
            const QString written = QFile::decodeName(readLinkText(real));
            if (!written.isEmpty() && !written.startsWith(QLatin1Char('/'))) {
                const QString linked = QDir::cleanPath(folderOf(place) + written);
                if (!linked.startsWith(QLatin1Char('/')) && levelsAbove(linked) <= m_rootDepth) {
                    m_places.insert(place, LayoutPlace{QString(), written});
                    if (find(linked, hops + 1))
                        return true;
                    m_places.remove(place);
                    return false;
                }
            }
        }
        if (!info.isFile())
            return false;
        m_places.insert(place, LayoutPlace{real, QString()});
        add(place, real);
        return true;
    }

    static QByteArray readLinkText(const QString &path)
    {
        QByteArray buffer(4096, Qt::Uninitialized);
        const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer.data(), size_t(buffer.size()));
        return length > 0 ? buffer.left(length) : QByteArray();
    }

    const QHash<QString, QString> &m_staged;
    QString m_targetRoot;
    int m_rootDepth;
    QHash<QString, LayoutPlace> m_places;
    QSet<QString> m_visited;
};

// A folder for the layout in which symbolic links can be made: the run folder in the scratch
// folder, or, on a file system that keeps none (FAT), one in the system's temporary folder.
class LayoutFolder {
public:
    explicit LayoutFolder(const QString &scratchFolder)
    {
        m_path = withSlash(scratchFolder) + QStringLiteral("run/");
        if (canLink(m_path))
            return;
        m_elsewhere = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zym-check-XXXXXX"));
        m_path = m_elsewhere->isValid() ? withSlash(m_elsewhere->path()) : QString();
    }
    // Empty when no folder can take the layout.
    QString path() const { return m_path; }

private:
    static bool canLink(const QString &folder)
    {
        if (!QDir().mkpath(folder))
            return false;
        const QByteArray probe = QFile::encodeName(folder + QStringLiteral(".link-probe"));
        const bool made = ::symlink("probe", probe.constData()) == 0;
        ::unlink(probe.constData());
        return made;
    }

    QString m_path;
    std::unique_ptr<QTemporaryDir> m_elsewhere;
};

// A second name for a file in the layout: a symbolic link, which the loader follows without
// taking the link's target for the program's folder. A program the loader does not start (one
// that names no loader) would see the target's folder through a link: it gets a hard link, or a
// copy of its own.
Status placeForCheck(const QString &file, const QString &place, bool startedThroughLoader)
{
    if (!QDir().mkpath(QFileInfo(place).absolutePath()))
        return makeError(QStringLiteral("The folder for checking \"%1\" cannot be made.").arg(place));
    const QByteArray from = QFile::encodeName(QFileInfo(file).absoluteFilePath());
    const QByteArray to = QFile::encodeName(place);
    if (startedThroughLoader && ::symlink(from.constData(), to.constData()) == 0)
        return {};
    if (!startedThroughLoader && ::link(from.constData(), to.constData()) == 0)
        return {};
    return files::copyFile(file, place, files::Overwrite::No);
}

// How the check starts a program: hidden, in an empty home folder of the check's own that is its
// working folder, with no display, every symbol bound as it starts, its outputs into files of the
// scratch folder. The rest of the launcher's environment (the folders the loader searches among
// them) passes on, as to a run.
ProcessOptions startOptions(const QString &scratchFolder, std::chrono::milliseconds limit)
{
    const QString scratch = withSlash(scratchFolder);
    const QString home = scratch + QStringLiteral("home");
    QDir().mkpath(home);
    ProcessOptions options;
    options.windowStyle = WindowStyle::Hidden;
    options.workingFolder = home;
    options.timeout = limit;
    options.endsWithCaller = true;
    options.outputFile = scratch + QStringLiteral("answer.txt");
    options.errorFile = scratch + QStringLiteral("errors.txt");
    options.environment = {
        {QStringLiteral("DISPLAY"), QString()},
        {QStringLiteral("WAYLAND_DISPLAY"), QString()},
        {QStringLiteral("QT_QPA_PLATFORM"), QString()},
        {QStringLiteral("HOME"), home},
        {QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config")},
        {QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache")},
        {QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share")},
        {QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state")},
        // Every symbol the program and its libraries need is bound as it starts, not when first
        // called: a library that lacks one the version query never calls fails here, not at a run.
        {QStringLiteral("LD_BIND_NOW"), QStringLiteral("1")},
    };
    return options;
}

// What the loader takes to start a program, as it tells it when asked to trace the objects it loads
// (each "name => path", "name => not found", or a path of its own): the files it found, and the
// names it found nowhere.
struct LoaderTrace {
    QStringList found;
    QStringList missing;
};

// The trace of the program at its place in the layout, started through its loader as the query
// starts it; nothing when the loader could not be asked.
std::optional<LoaderTrace> traceLoader(const QString &program, const QString &interpreter, const QString &scratchFolder)
{
    ProcessOptions options = startOptions(scratchFolder, ProgramStartCheck::kAnswerLimit);
    options.outputFile = withSlash(scratchFolder) + QStringLiteral("loaded.txt");
    options.errorFile = withSlash(scratchFolder) + QStringLiteral("loaded-errors.txt");
    options.environment.append({QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1")});
    // With the query's argument: a loader that does not trace runs the query once more, no more.
    const Result<int> ran = ProcessRunner::runAndWait(interpreter, {program, QString::fromLatin1(kVersionQueryArgument)}, options);
    QFile output(options.outputFile);
    if (!ran || ran.value() != 0 || !output.open(QIODevice::ReadOnly))
        return std::nullopt;
    LoaderTrace trace;
    for (const QByteArray &raw : output.readAll().split('\n')) {
        const QString line = QString::fromLocal8Bit(raw).trimmed();
        const qsizetype arrow = line.indexOf(QLatin1String(" => "));
        QString path = arrow < 0 ? line : line.mid(arrow + 4);
        if (arrow >= 0 && path == QLatin1String("not found")) {
            trace.missing << line.left(arrow);
            continue;
        }
        const qsizetype address = path.lastIndexOf(QLatin1String(" (0x"));
        if (address >= 0)
            path.truncate(address);
        if (path.startsWith(QLatin1Char('/')))
            trace.found << path;
    }
    return trace;
}

// What leads this computer's loader to the libraries a program does not find beside it: the
// variables that name folders and libraries for it, those folders, and its own files.
QStringList loaderSettings()
{
    QStringList settings{QStringLiteral("$LD_LIBRARY_PATH"), QStringLiteral("$LD_PRELOAD"), QStringLiteral("/etc/ld.so.cache"),
                         QStringLiteral("/etc/ld.so.preload")};
    for (const QString &folder : qEnvironmentVariable("LD_LIBRARY_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            settings << QDir::cleanPath(folder);
    }
    return settings;
}

} // namespace

ProgramStartCheck::ProgramStartCheck(std::chrono::milliseconds limit) : m_limit(limit) {}

const QStringList &ProgramStartCheck::systemProgramNames()
{
    static const QStringList names{QStringLiteral("ZymFiler"), QStringLiteral("ZymAgent"), QStringLiteral("startup"),
                                   QStringLiteral("installer"), QStringLiteral("Ferrycopy")};
    return names;
}

bool ProgramStartCheck::replacesProgram(const StagedCopy::Staged &file) const
{
    if (m_replacesProgram.contains(file.relative) || systemProgramNames().contains(QFileInfo(file.relative).fileName()))
        return true;
    return !file.target.isEmpty() && programFileKind(file.target) == ProgramFileKind::Program &&
           !readVersionMarker(file.target).isEmpty();
}

bool ProgramStartCheck::isExecutable(const StagedCopy::Staged &file) const
{
    struct stat st {};
    const bool markedExecutable = ::stat(QFile::encodeName(file.path).constData(), &st) == 0 && (st.st_mode & 0111) != 0;
    return (markedExecutable && m_executables.contains(file.relative)) ||
           (!file.target.isEmpty() && programFileKind(file.target) == ProgramFileKind::Program);
}

std::optional<StagedCopy::Refusal> ProgramStartCheck::checkAll(const QList<StagedCopy::Staged> &files,
                                                               const QString &scratchFolder) const
{
    // Whatever takes the place of one of the system's programs is a program of this machine and
    // of this system: it carries the marker, and it is started.
    QMap<qsizetype, QString> versions;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const StagedCopy::Staged &file = files.at(i);
        // A library of this machine is replaced only by one (a program in its place is judged as a
        // program, below): the programs are started below with what the loader finds, and a copy
        // that is no library (its first page not yet written, a server's page of text in its
        // place) is not among it, so that they would start with the library it replaces, and fail
        // at every run once it is in place.
        if (file.path != file.target && !file.target.isEmpty() && programFileKind(file.target) == ProgramFileKind::Library &&
            isSharedObjectOfThisMachine(file.target) && !isSharedObjectOfThisMachine(file.path)) {
            const bool noLibrary = programFileKind(file.path) == ProgramFileKind::Other;
            return StagedCopy::Refusal{i,
                                       QStringLiteral("The library \"%1\" cannot take the place of \"%2\": it is not a "
                                                      "library of this machine (%3), as the file it replaces is.")
                                           .arg(file.source, file.target,
                                                noLibrary ? QStringLiteral("its first bytes are not those of a library")
                                                          : QStringLiteral("this computer's loader does not load it as a library")),
                                       noLibrary};
        }
        const ProgramFileKind kind = programFileKind(file.path);
        const bool stands = replacesProgram(file);
        const bool executable = isExecutable(file);
        if (kind != ProgramFileKind::Program && !stands && !executable)
            continue;
        const QString refused = QStringLiteral("The program \"%1\" cannot start: ").arg(file.source);
        const bool runs = isExecutableOfThisMachine(file.path) || (!stands && startsAsScript(file.path));
        if ((stands || executable) && !runs)
            return StagedCopy::Refusal{i,
                                       refused + QStringLiteral("it is not an executable of this machine (%1).")
                                                     .arg(kind == ProgramFileKind::Other
                                                              ? QStringLiteral("its first bytes are not those of a program")
                                                              : QStringLiteral("it is not made for this computer's processor")),
                                       kind == ProgramFileKind::Other};
        const QString version = readVersionMarker(file.path);
        if (version.isEmpty() && stands)
            return StagedCopy::Refusal{i, refused + QStringLiteral("it is not a program of this system: its file carries no "
                                                                   "version marker, as each of the system's programs does.")};
        // A program without a marker is not one of the system's: there is no question it is known to answer.
        if (!version.isEmpty())
            versions.insert(i, version);
    }
    if (versions.isEmpty())
        return std::nullopt;

    // Where the programs will run: the copies at their places, and what the file system holds
    // around them, as the loader finds it.
    QHash<QString, QString> staged;
    QString targetRoot;
    for (const StagedCopy::Staged &file : files) {
        if (programFileKind(file.path) != ProgramFileKind::Other)
            staged.insert(QDir::cleanPath(file.relative), file.path);
        if (targetRoot.isEmpty() && !file.target.isEmpty() && file.target.endsWith(file.relative))
            targetRoot = file.target.chopped(file.relative.size());
    }
    LoaderView view(staged, targetRoot);
    QSet<qsizetype> unreached;
    for (auto it = versions.cbegin(); it != versions.cend(); ++it) {
        const StagedCopy::Staged &file = files.at(it.key());
        if (!view.add(QDir::cleanPath(file.relative), file.path))
            unreached.insert(it.key());
    }

    const LayoutFolder folder(scratchFolder);
    if (folder.path().isEmpty())
        return StagedCopy::Refusal{-1, QStringLiteral("No folder can be made for checking the programs.")};
    // A place above the target folder ("$ORIGIN/../lib") is laid out inside the check's folder: the
    // programs stand as deep below it as the target folder's own last folders.
    const int levels = view.levelsNeeded();
    const QString base = folder.path() + (levels > 0 ? partsOf(targetRoot).mid(partsOf(targetRoot).size() - levels).join(QLatin1Char('/')) +
                                                           QLatin1Char('/')
                                                     : QString());
    const auto placeOf = [&](const QString &relative) -> QString {
        const QString at = QDir::cleanPath(base + relative);
        return at.startsWith(folder.path()) ? at : QString();
    };
    QHash<QString, QString> interpreters;
    for (auto it = versions.cbegin(); it != versions.cend(); ++it)
        interpreters.insert(QDir::cleanPath(files.at(it.key()).relative), programLinks(files.at(it.key()).path).interpreter);
    for (auto it = view.places().cbegin(); it != view.places().cend(); ++it) {
        const QString at = placeOf(it.key());
        // here: the layout could not be made on this computer's disk, which tells nothing of the file.
        const auto refusal = [&](const QString &reason, bool here) {
            const auto refused = std::find_if(files.cbegin(), files.cend(), [&](const StagedCopy::Staged &file) {
                return QDir::cleanPath(file.relative) == it.key();
            });
            return StagedCopy::Refusal{refused == files.cend() ? -1 : qsizetype(refused - files.cbegin()), reason, false, here};
        };
        if (at.isEmpty())
            return refusal(QStringLiteral("\"%1\" cannot be laid out for the check.").arg(it.key()), false);
        if (!it.value().linkText.isEmpty()) {
            if (!QDir().mkpath(QFileInfo(at).absolutePath()) ||
                ::symlink(QFile::encodeName(it.value().linkText).constData(), QFile::encodeName(at).constData()) != 0)
                return refusal(QStringLiteral("The folder for checking \"%1\" cannot be made.").arg(at), true);
            continue;
        }
        const bool throughLoader = !interpreters.contains(it.key()) || !interpreters.value(it.key()).isEmpty();
        if (const Status placed = placeForCheck(it.value().file, at, throughLoader); !placed)
            return refusal(placed.errorText(), true);
    }
    for (auto it = versions.cbegin(); it != versions.cend(); ++it) {
        // A program whose libraries lie where no layout reaches is not started: nothing could be
        // told of it by its start here.
        if (unreached.contains(it.key()))
            continue;
        const StagedCopy::Staged &file = files.at(it.key());
        const QString relative = QDir::cleanPath(file.relative);
        const Status started = ask(placeOf(relative), interpreters.value(relative), it.value(), file.source, scratchFolder);
        if (started)
            continue;
        StagedCopy::Refusal refusal{it.key(), started.errorText(), started.error().code == kBrokeOff,
                                    started.error().code == kNotRunHere};
        if (!refusal.unwritten && !refusal.here)
            judgeOnThisComputer(refusal, placeOf(relative), interpreters.value(relative), files, scratchFolder);
        return refusal;
    }
    return std::nullopt;
}

void ProgramStartCheck::judgeOnThisComputer(StagedCopy::Refusal &refusal, const QString &program, const QString &interpreter,
                                            const QList<StagedCopy::Staged> &files, const QString &scratchFolder)
{
    // A program that names no loader is started by the system alone, and draws on no library.
    if (interpreter.isEmpty())
        return;
    const std::optional<LoaderTrace> trace = traceLoader(program, interpreter, scratchFolder);
    if (!trace) {
        refusal.here = true;
        refusal.reason += QStringLiteral(" What it needs of this computer could not be told; it is tried again at the next start.");
        return;
    }
    QSet<QString> names;
    QSet<QString> copies;
    for (const StagedCopy::Staged &file : files) {
        names.insert(QFileInfo(file.relative).fileName());
        copies.insert(QFileInfo(file.path).canonicalFilePath());
    }
    // A library it needs that the files do not hold and this computer has nowhere its loader looks
    // is this computer's lack: installed, or added to the files, it lets the program start.
    QStringList lacking;
    for (const QString &name : trace->missing) {
        if (!names.contains(name) && !lacking.contains(QLatin1Char('"') + name + QLatin1Char('"')))
            lacking << QLatin1Char('"') + name + QLatin1Char('"');
    }
    if (!lacking.isEmpty()) {
        refusal.here = true;
        refusal.reason += QStringLiteral(" This computer has no %1, which the program needs and which is not among the files "
                                         "of the release: the release is tried again at every start, and comes down once %2 "
                                         "installed on this computer or added to the release.")
                              .arg(lacking.join(QStringLiteral(", ")),
                                   lacking.size() == 1 ? QStringLiteral("it is") : QStringLiteral("they are"));
        return;
    }
    for (const QString &path : trace->found) {
        const QString real = QFileInfo(path).canonicalFilePath();
        if (!real.isEmpty() && !copies.contains(real))
            refusal.local << LocalStanding::of(real);
    }
    for (const QString &setting : loaderSettings())
        refusal.local << LocalStanding::of(setting);
}

Status ProgramStartCheck::ask(const QString &program, const QString &interpreter, const QString &version,
                              const QString &shownName, const QString &scratchFolder) const
{
    ProcessOptions options = startOptions(scratchFolder, m_limit);
    if (m_slowStart) {
        options.noticeAfter = kSlowStart;
        options.notice = [this, shownName] { m_slowStart(shownName); };
    }
    const QString refused = QStringLiteral("The program \"%1\" cannot start: ").arg(shownName);
    const QString query = QString::fromLatin1(kVersionQueryArgument);
    // A program that names a loader is started through it, as the system would start it.
    const Result<int> ran = interpreter.isEmpty()
                                ? ProcessRunner::runAndWait(program, {query}, options)
                                : ProcessRunner::runAndWait(interpreter, {program, query}, options);
    const QString said = firstLine(options.errorFile);
    const QString saying = said.isEmpty() ? QString() : QStringLiteral(" It said: \"%1\"").arg(said);
    if (!ran) {
        switch (static_cast<ProcessFailure>(ran.error().code)) {
        case ProcessFailure::TimedOut:
            return makeError(refused + QStringLiteral("it did not answer its version query within %1 seconds.")
                                           .arg(double(m_limit.count()) / 1000.0) + saying);
        case ProcessFailure::Crashed:
            return makeError(refused + QStringLiteral("it broke off when started (the file is damaged or not yet "
                                                      "wholly written).") + saying,
                             kBrokeOff);
        case ProcessFailure::NotStarted:
        case ProcessFailure::Stopped:
            return makeError(refused + ran.errorText() + saying +
                                 QStringLiteral(" The check could not be made on this computer; it is made again at the next start."),
                             kNotRunHere);
        default:
            return makeError(refused + ran.errorText() + saying);
        }
    }
    if (ran.value() != 0)
        return makeError(refused + QStringLiteral("it ended with status %1 when asked its version.").arg(ran.value()) + saying);
    const QString answer = firstLine(options.outputFile);
    if (answer != version)
        return makeError(refused + QStringLiteral("asked its version, it answered \"%1\", and its file carries %2.")
                                       .arg(answer, version) + saying);
    return {};
}

} // namespace zym
