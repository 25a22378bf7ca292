// FilingPlanText: the JSON form of a filing plan file, and the files the plans left in the plans' folder take from.
#include "common/FilingPlanText.h"

#include "common/DataFiles.h"
#include "common/DocumentFolders.h"
#include "common/OfficeMove.h"
#include "platform/files/FileOps.h"
#include "platform/files/FolderHandle.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

#include <unistd.h>

namespace zym {

namespace {

// Turns an e-mail's id and its moves into JSON and back, and gathers the files that plans still
// lying in the plans' folder take from. Writer and reader share these field names, so changing one
// makes plan files already on disk read with that field missing. The folder scan passes each
// plan's bytes through the same reader, then translates every source to where the office keeps it
// now.
const QString kEmailId = QStringLiteral("EmailID");
const QString kMoves = QStringLiteral("Moves");
const QString kSource = QStringLiteral("Source");
const QString kDestination = QStringLiteral("Destination");
const QString kEmailFileId = QStringLiteral("EmailFileID");

} // namespace

QByteArray filingPlanText(qint64 emailId, const QList<PlannedMove> &moves)
{
    QJsonArray list;
    for (const PlannedMove &m : moves)
        list.append(QJsonObject{{kSource, m.source}, {kDestination, m.destination}, {kEmailFileId, m.emailFileId}});
    return QJsonDocument(QJsonObject{{kEmailId, emailId}, {kMoves, list}}).toJson();
}

// Only text whose top level is no JSON object gives nothing. Missing or wrongly typed fields fall
// back to 0, an empty text or no moves, so "{}" yields a plan with id 0 and an empty list, and
// callers must check the values themselves.
std::optional<PlanText> filingPlanFromText(const QByteArray &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    PlanText plan;
    plan.emailId = root.value(kEmailId).toInteger();
    for (const QJsonValue &value : root.value(kMoves).toArray()) {
        const QJsonObject m = value.toObject();
        // The identity stays null, since the text carries none.
        plan.moves.append({m.value(kSource).toString(), m.value(kDestination).toString(), m.value(kEmailFileId).toInteger(), {}});
    }
    return plan;
}

QList<LeftPlanSource> sourcesOfLeftPlans()
{
    QList<LeftPlanSource> sources;
    std::optional<OfficeFolderMoves> moved;
    const QString folder = filingPlanFolder();
    // Opened from the holding area above it, with no link followed.
    const Result<files::FolderHandle> plans =
        files::FolderHandle::open(QFileInfo(folder.chopped(1)).path() + QLatin1Char('/'), folder);
    if (!plans)
        return sources;
    for (const QString &name : plans.value().names().valueOr({})) {
        if (!name.endsWith(QLatin1String(".plan")) && !name.endsWith(QLatin1String(".unfile")))
            continue;
        bool number = false;
        // The id comes from the name up to the first dot, not from the EmailID in the text:
        // "123.plan" gives 123, while "abc.plan" leaves number false and is skipped.
        const qint64 emailId = name.section(QLatin1Char('.'), 0, 0).toLongLong(&number);
        const Result<int> opened = plans.value().openRead(name);
        if (!number || !opened)
            continue;
        const Result<QByteArray> text = files::readWithin(opened.value(), kMostPlanBytes);
        ::close(opened.value());
        const std::optional<PlanText> plan = text ? filingPlanFromText(text.value()) : std::nullopt;
        if (!plan)
            continue;
        // Read where the office keeps its files now, as the agent reads the plan (OfficeFolderMoves).
        if (!moved) {
            // Read once, at the first plan that parses, so a folder without plans costs no
            // database read.
            Database *email = EmailDB();
            moved = email ? OfficeFolderMoves::read(*email) : OfficeFolderMoves();
        }
        for (const PlannedMove &m : plan->moves)
            sources.append({emailId, moved->placeNow(m.source)});
    }
    return sources;
}

} // namespace zym
