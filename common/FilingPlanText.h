// FilingPlanText: what a filing plan file holds, the e-mail and the moves of its files, as the agent and the filer write it and the agent reads it.
#pragma once

#include "common/FileIdentity.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace zym {

// One file of the e-mail: where it lies in the holding area and where it goes.
struct PlannedMove {
    QString source;
    QString destination;
    qint64 emailFileId = 0; // the attachment's EmailFile row; 0 for the message file
    // Once the move is done (or found done): the file at the destination, which the rows record as
    // the e-mail's own. Never written into the plan's file: a plan proves nothing of the files it
    // names, as anyone who can write the holding area can write one.
    FileIdentity identity;
};

// The plan's text: the e-mail's id and its moves in their order.
QByteArray filingPlanText(qint64 emailId, const QList<PlannedMove> &moves);

// What a plan's text names, as it stands: nothing when it is no plan at all. Whether its moves are
// ones filing makes is the reader's to judge.
struct PlanText {
    qint64 emailId = 0;
    QList<PlannedMove> moves;
};
std::optional<PlanText> filingPlanFromText(const QByteArray &text);

// The largest plan file that is read: far beyond the moves of any e-mail. A larger one is refused
// by name without being read.
constexpr qint64 kMostPlanBytes = 16 * 1024 * 1024;

// A file that a plan left in the plans' folder (filingPlanFolder) still takes from: the source of one
// of its moves, and the e-mail the plan's name gives.
struct LeftPlanSource {
    qint64 emailId = 0;
    QString source;
};
// The sources of the filing and unfile plans ("<id>.plan", "<id>.unfile") in the plans' folder: the
// files that a run or an unfile stopped part way still means to move, or to put back there. Plans set
// aside as refused, which no run carries out, and spare or half-written plan files are not read; a
// plan that cannot be read (no plain file, larger than kMostPlanBytes, no plan's text) names nothing.
QList<LeftPlanSource> sourcesOfLeftPlans();

} // namespace zym
