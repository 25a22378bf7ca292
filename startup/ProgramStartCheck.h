// ProgramStartCheck: whether a new copy of a program starts, shown by starting it before it is put in place.
#pragma once

#include "platform/base/Result.h"
#include "startup/StagedCopy.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace zym {

// A program copied from the server can pass every check of its file and still not start (a copy
// whose writer set its full size first holds zeros where its code should be). So each program that
// carries a version marker is started with the version query (kVersionQueryArgument) and must end
// at once with status 0, answering the version its file carries.
//
// The copy is started from a folder of its own that holds it and the libraries beside it, each at
// its place relative to the others, and nothing else: every program of the system reads its
// settings in its own folder, so a copy that does not know the query (or does not start far enough
// to answer it) finds no settings there and no office to open. Its home and configuration folders
// are empty folders of the check, and it has no display.
class ProgramStartCheck {
public:
    // A program starts in well under a second; the limit only ends a copy that hangs, and leaves a
    // slow or busy machine ample time.
    static constexpr std::chrono::seconds kAnswerLimit{60};

    explicit ProgramStartCheck(std::chrono::milliseconds limit = kAnswerLimit);

    // Lays the programs and libraries among the staged copies out below scratchFolder (an empty
    // folder that the caller removes afterwards) and starts each program that carries a version
    // marker; the first that does not start, or nothing. Made to be a StagedCopy's set check.
    std::optional<StagedCopy::Refusal> checkAll(const QList<StagedCopy::Staged> &files, const QString &scratchFolder) const;

private:
    Status ask(const QString &program, const QString &shownName, const QString &scratchFolder) const;

    std::chrono::milliseconds m_limit;
};

} // namespace zym
