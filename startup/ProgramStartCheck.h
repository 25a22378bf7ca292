// ProgramStartCheck: whether a new copy of a program starts, shown by starting it before it is put in place.
#pragma once

#include "platform/base/Result.h"
#include "startup/StagedCopy.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace zym {

// A program copied from the server can pass every check of its file and still not start (a copy
// whose writer set its full size first holds zeros where its code should be). So each program that
// carries a version marker is started with the version query (kVersionQueryArgument) and must end
// at once with status 0, answering the version its file carries. Every symbol is bound as it starts
// (LD_BIND_NOW), so that start resolves every symbol a run would, whatever its program and
// libraries ask of the loader.
//
// A copy that takes the place of one of the system's programs (the file at its place is a program
// that carries a marker, or the copy bears one of their names) must be an executable of this
// machine (a copy whose first page is not yet written is none) and carry a marker itself (a whole
// program without one is not the system's), and it is started. A copy that takes the place of a
// library of this machine must be a library of this machine as well (whole, as every copy is): a
// copy that is none would not be laid out below, so that the programs would start with the library
// it replaces.
//
// Each program starts among the libraries it would find where it will run, as the loader finds
// them: the copies among the files, and what the file system holds where its run path
// ("$ORIGIN/...", also "$ORIGIN/../lib") leads, a versioned name that is a link to a file beside it
// kept as that link (so that it leads to the copy where the copy will replace the file), each at
// its place relative to the others, and nothing else. The layout is made of symbolic links in a
// folder of the check's own (no file is copied, whatever the target folder's file system keeps);
// places above the target folder are laid out inside that folder too, the programs standing as
// deep below it as the target folder's own last folders. A program whose run path leads above the
// file system's root cannot be laid out so and is not started. The program is started through the
// loader it names, so that its own folder, as the system shows it to the program, is the loader's:
// every program of the system reads its settings in its own folder, so a copy that does not know
// the query (or does not start far enough to answer it) finds no settings there and no office to
// open. Its home and working folders are an empty folder of the check, it has no display, and it
// ends with the launcher.
//
// A program that does not start is judged with what its loader finds for it: asked to trace what
// it loads, the loader names each library it takes and each it finds nowhere. One that neither the
// files nor this computer hold is this computer's lack, not the copy's (installed, or added to the
// files, it lets the program start). Otherwise the refusal carries what the program drew on of this
// computer (the libraries and loader it took from outside the files, and what leads the loader to
// them), so that a refusal noted for later starts lasts only while those stand as they did.
class ProgramStartCheck {
public:
    // A program starts in well under a second; the limit only ends a copy that hangs, and leaves a
    // slow or busy machine ample time.
    static constexpr std::chrono::seconds kAnswerLimit{60};

    explicit ProgramStartCheck(std::chrono::milliseconds limit = kAnswerLimit);

    // The file names of the system's programs.
    static const QStringList &systemProgramNames();

    // Copies (by their places relative to the target folder) that take the place of one of the
    // system's programs although the file now at their place does not show it: the caller knows
    // it otherwise (an install program has already replaced the file).
    void setReplacesProgram(const QStringList &relatives) { m_replacesProgram = relatives; }
    // Copies (by their places) that will be started as programs (the application's own file),
    // whatever program they are. Such a copy that its maker marked executable (its permissions
    // let it be run), like any copy that takes the place of a program (the file at its place is
    // one), must be an executable of this machine, or a script that names its interpreter: a copy
    // whose first page is not yet written is neither.
    void setExecutables(const QStringList &relatives) { m_executables = relatives; }
    // A program that has not answered after this long is a slow start, of which a waiting user is told.
    static constexpr std::chrono::seconds kSlowStart{1};

    // Called with the shown name of a program whose start is slow (kSlowStart), while it runs, so
    // that a user waiting for it can be told what is going on.
    void setSlowStart(std::function<void(const QString &shownName)> slow) { m_slowStart = std::move(slow); }

    // Checks the copies among the staged files (a StagedCopy's set check), each program started
    // with the libraries it would find at its place, below scratchFolder (an empty folder that the
    // caller removes afterwards); the first that does not start, or nothing. A file in place
    // (its path its place) is started there through the layout, and no copy is made of it.
    std::optional<StagedCopy::Refusal> checkAll(const QList<StagedCopy::Staged> &files, const QString &scratchFolder) const;

private:
    // Starts the program at its place in the layout with the version query; version: what its file carries.
    Status ask(const QString &program, const QString &interpreter, const QString &version, const QString &shownName,
               const QString &scratchFolder) const;
    // Of a program refused by its start (not one that broke off, or could not be run here): what its
    // loader found for it on this computer. A library it needs that neither the files nor this
    // computer hold makes the refusal this computer's (Refusal::here); else what it drew on of this
    // computer, and what leads the loader there, are noted in the refusal (Refusal::local).
    static void judgeOnThisComputer(StagedCopy::Refusal &refusal, const QString &program, const QString &interpreter,
                                    const QList<StagedCopy::Staged> &files, const QString &scratchFolder);
    bool replacesProgram(const StagedCopy::Staged &file) const;
    bool isExecutable(const StagedCopy::Staged &file) const;

    std::chrono::milliseconds m_limit;
    QStringList m_replacesProgram;
    QStringList m_executables;
    std::function<void(const QString &)> m_slowStart;
};

} // namespace zym
