// ProgramStartCheck: whether a new copy of a program starts, shown by starting it before it is put in place.
#include "startup/ProgramStartCheck.h"

#include "common/StringHelpers.h"
#include "platform/files/FileOps.h"
#include "platform/process/ProcessRunner.h"
#include "platform/version/ProgramFile.h"
#include "platform/version/VersionQuery.h"
#include "platform/version/VersionReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace zym {

namespace {

// A second name for a copy in the check's folder: a link where the file system keeps them, else a
// copy of its own.
Status placeForCheck(const QString &path, const QString &place)
{
    if (!QDir().mkpath(QFileInfo(place).absolutePath()))
        return makeError(QStringLiteral("The folder for checking \"%1\" cannot be made.").arg(place));
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(place).constData()) == 0)
        return {};
    return files::copyFile(path, place, files::Overwrite::No);
}

// The first line the copy wrote on an output, for the reason shown to the user.
QString firstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(file.readLine(4096)).trimmed();
}

} // namespace

ProgramStartCheck::ProgramStartCheck(std::chrono::milliseconds limit) : m_limit(limit) {}

std::optional<StagedCopy::Refusal> ProgramStartCheck::checkAll(const QList<StagedCopy::Staged> &files,
                                                               const QString &scratchFolder) const
{
    const QString runFolder = withSlash(scratchFolder) + QStringLiteral("run/");
    QList<qsizetype> programs;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const ProgramFileKind kind = programFileKind(files.at(i).path);
        if (kind == ProgramFileKind::Other)
            continue;
        if (const Status placed = placeForCheck(files.at(i).path, runFolder + files.at(i).relative); !placed)
            return StagedCopy::Refusal{i, placed.errorText()};
        if (kind == ProgramFileKind::Program)
            programs << i;
    }
    for (const qsizetype i : programs) {
        if (const Status started = ask(runFolder + files.at(i).relative, files.at(i).source, scratchFolder); !started)
            return StagedCopy::Refusal{i, started.errorText()};
    }
    return std::nullopt;
}

Status ProgramStartCheck::ask(const QString &program, const QString &shownName, const QString &scratchFolder) const
{
    // A program without a marker is not one of the system's: there is no question it is known to answer.
    const QString version = readVersionMarker(program);
    if (version.isEmpty())
        return {};

    const QString scratch = withSlash(scratchFolder);
    const QString home = scratch + QStringLiteral("home");
    QDir().mkpath(home);
    ProcessOptions options;
    options.windowStyle = WindowStyle::Hidden;
    options.workingFolder = QFileInfo(program).absolutePath();
    options.timeout = m_limit;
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
    const Result<int> ran = ProcessRunner::runAndWait(program, {QString::fromLatin1(kVersionQueryArgument)}, options);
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
