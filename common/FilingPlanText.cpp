// FilingPlanText: the JSON form of a filing plan file.
#include "common/FilingPlanText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zym {

namespace {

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
        plan.moves.append({m.value(kSource).toString(), m.value(kDestination).toString(), m.value(kEmailFileId).toInteger(), {}});
    }
    return plan;
}

} // namespace zym
