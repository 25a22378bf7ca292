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
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <memory>

namespace zym {

namespace {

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

// The libraries a program or library at relative (its file at path) finds through its run path
// inside the target folder: the copies among the files first, then what the target folder holds.
// Each found one goes into layout (relative place to file), and its own libraries after it.
void addLibraries(const QString &relative, const QString &path, const QHash<QString, QString> &staged,
                  const QString &targetRoot, QHash<QString, QString> &layout)
{
    const ProgramLinks links = programLinks(path);
    for (const QString &name : links.needed) {
        if (!isPlainFileName(name))
            continue;
        for (QString folder : links.searchFolders) {
            if (!folder.contains(QLatin1String("$ORIGIN")) && !folder.contains(QLatin1String("${ORIGIN}")))
                continue;
            folder.replace(QLatin1String("${ORIGIN}"), QLatin1String("$ORIGIN"));
            // "$ORIGIN" is the object's own folder; relative to the target folder it is this.
            const QString place =
                QDir::cleanPath(folderOf(relative) + QString(folder).replace(QLatin1String("$ORIGIN"), QLatin1String(".")) +
                                QLatin1Char('/') + name);
            if (!isInsideEntry(place))
                continue;
            if (layout.contains(place))
                break;
            QString file = staged.value(place);
            if (file.isEmpty() && !targetRoot.isEmpty() && files::fileExists(targetRoot + place))
                file = targetRoot + place;
            if (file.isEmpty())
                continue;
            layout.insert(place, file);
            addLibraries(place, file, staged, targetRoot, layout);
            break;
        }
    }
}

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

std::optional<StagedCopy::Refusal> ProgramStartCheck::checkAll(const QList<StagedCopy::Staged> &files,
                                                               const QString &scratchFolder) const
{
    // A program of the system without its marker is one still being written.
    QMap<qsizetype, QString> versions;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const StagedCopy::Staged &file = files.at(i);
        const ProgramFileKind kind = programFileKind(file.path);
        const bool stands = replacesProgram(file);
        if (kind != ProgramFileKind::Program && !stands)
            continue;
        const QString version = readVersionMarker(file.path);
        if (version.isEmpty() && stands)
            return StagedCopy::Refusal{i, QStringLiteral("The program \"%1\" cannot start: its file carries no version "
                                                         "marker, as every program of the system does; it is not yet "
                                                         "wholly written.")
                                              .arg(file.source)};
        // A program without a marker is not one of the system's: there is no question it is known to answer.
        if (kind == ProgramFileKind::Program && !version.isEmpty())
            versions.insert(i, version);
    }
    if (versions.isEmpty())
        return std::nullopt;

    // Where the programs will run: the copies at their places, and what the target folder holds
    // besides them.
    QHash<QString, QString> staged;
    for (const StagedCopy::Staged &file : files) {
        if (programFileKind(file.path) != ProgramFileKind::Other)
            staged.insert(QDir::cleanPath(file.relative), file.path);
    }
    QHash<QString, QString> layout = staged;
    for (auto it = versions.cbegin(); it != versions.cend(); ++it) {
        const StagedCopy::Staged &file = files.at(it.key());
        const QString root = file.target.endsWith(file.relative) ? file.target.chopped(file.relative.size()) : QString();
        addLibraries(QDir::cleanPath(file.relative), file.path, staged, root, layout);
    }

    const LayoutFolder folder(scratchFolder);
    if (folder.path().isEmpty())
        return StagedCopy::Refusal{-1, QStringLiteral("No folder can be made for checking the programs.")};
    QHash<QString, QString> interpreters;
    for (auto it = versions.cbegin(); it != versions.cend(); ++it)
        interpreters.insert(QDir::cleanPath(files.at(it.key()).relative), programLinks(files.at(it.key()).path).interpreter);
    for (auto it = layout.cbegin(); it != layout.cend(); ++it) {
        const bool throughLoader = !interpreters.contains(it.key()) || !interpreters.value(it.key()).isEmpty();
        if (const Status placed = placeForCheck(it.value(), folder.path() + it.key(), throughLoader); !placed) {
            const auto refused = std::find_if(files.cbegin(), files.cend(), [&](const StagedCopy::Staged &file) {
                return QDir::cleanPath(file.relative) == it.key();
            });
            return StagedCopy::Refusal{refused == files.cend() ? -1 : qsizetype(refused - files.cbegin()), placed.errorText()};
        }
    }
    for (auto it = versions.cbegin(); it != versions.cend(); ++it) {
        const StagedCopy::Staged &file = files.at(it.key());
        const QString relative = QDir::cleanPath(file.relative);
        if (const Status started =
                ask(folder.path() + relative, interpreters.value(relative), it.value(), file.source, scratchFolder);
            !started)
            return StagedCopy::Refusal{it.key(), started.errorText()};
    }
    return std::nullopt;
}

Status ProgramStartCheck::ask(const QString &program, const QString &interpreter, const QString &version,
                              const QString &shownName, const QString &scratchFolder) const
{
    const QString scratch = withSlash(scratchFolder);
    const QString home = scratch + QStringLiteral("home");
    QDir().mkpath(home);
    ProcessOptions options;
    options.windowStyle = WindowStyle::Hidden;
    options.workingFolder = home;
    options.timeout = m_limit;
    options.endsWithCaller = true;
    if (m_slowStart) {
        options.noticeAfter = kSlowStart;
        options.notice = [this, shownName] { m_slowStart(shownName); };
    }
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
    };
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
                                                      "wholly written).") + saying);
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
