// ParamStore: the name/value settings table Param of the main data file: reading, adding and writing one setting.
#include "common/ParamStore.h"

#include "common/ValueHelpers.h"
#include "common/WriteScope.h"

namespace zym {

namespace {

// Keeps settings as text in Param rows, reached by name through bound SQL. Reading picks the value
// column from the row's stored type, while writing goes through an UPDATE whose row count tells
// whether the name exists. Storing builds on that count: update, add a typed row if nothing
// changed, then update again, all inside one WriteScope. Errors travel back as Result or Status,
// and a scope left before its commit is how a half-done change is given up.
const QString kParamTable = QStringLiteral("Param");
const QString kParamID = QStringLiteral("ParamID");
const QString kParamName = QStringLiteral("ParamName");

// A row's value: ParamValueMemo for a memo, else ParamValue; Null when it holds nothing.
QVariant rowValue(const QVariant &typeId, const QVariant &text, const QVariant &memo)
{
    // A Null type converts to 0, so such a row is read from ParamValue like any type but memo.
    const QVariant &value = typeId.toInt() == ParamStore::kTypeMemo ? memo : text;
    return value.isNull() ? nullValue() : value;
}

} // namespace

std::pair<int, int> ParamStore::typeFromName(const QString &name)
{
    // The tests run in order and a later match replaces an earlier one: "StartDateID" first
    // becomes a long integer, then ends as a date with precision 0.
    std::pair<int, int> type{kTypeText, 255};
    if (name.endsWith(QLatin1String("ID")))
        type = {kTypeLong, 0};
    if (name.endsWith(QLatin1String("YN")))
        type = {kTypeYesNo, 0};
    if (name.contains(QLatin1String("Date")))
        type = {kTypeDate, 0};
    return type;
}

Result<std::optional<QVariant>> ParamStore::read(Database &mainData, const QString &name)
{
    // Where several rows share a name, the lowest ParamID decides, so repeated reads agree.
    Result<QList<QVariantMap>> rows = mainData.query(
        QStringLiteral("SELECT ParamValue, ParamValueMemo, ParamDataTypeID FROM Param WHERE ParamName = ? "
                       "ORDER BY ParamID LIMIT 1"),
        {name});
    if (!rows)
        return rows.error();
    if (rows.value().isEmpty())
        return std::optional<QVariant>();
    const QVariantMap &row = rows.value().first();
    return std::optional<QVariant>(rowValue(row.value(QStringLiteral("ParamDataTypeID")),
                                            row.value(QStringLiteral("ParamValue")),
                                            row.value(QStringLiteral("ParamValueMemo"))));
}

Result<QList<std::pair<QString, QVariant>>> ParamStore::readAll(Database &mainData)
{
    Result<Cursor> rows = mainData.cursor(
        QStringLiteral("SELECT ParamName, ParamValue, ParamValueMemo, ParamDataTypeID FROM Param ORDER BY ParamID"));
    if (!rows)
        return rows.error();
    Cursor &row = rows.value();
    QList<std::pair<QString, QVariant>> values;
    while (row.next())
        values.emplace_back(row.value(0).toString(), rowValue(row.value(3), row.value(1), row.value(2)));
    // The loop also ends when a step fails; without this check a list cut short would pass for the
    // whole table.
    if (Status walked = row.status(); !walked)
        return walked.error();
    return values;
}

Result<bool> ParamStore::appendIfMissing(Database &mainData, const QString &name, const AuditRules &audit)
{
    if (name.isEmpty())
        return false;
    // The scope opens before the count, so that no other writer can add the name between the test
    // and the insert.
    WriteScope scope(mainData, kParamTable);
    if (!scope.started())
        return scope.started().error();
    Result<QVariant> count = mainData.queryValue(QStringLiteral("SELECT COUNT(*) FROM Param WHERE ParamName = ?"), {name});
    if (!count)
        return count.error();
    if (count.value().toLongLong() > 0)
        return false;

    AppendFields fields;
    fields.textField = kParamName;
    fields.textValue = name;
    const Result<qint64> id = appendRecord(mainData, kParamTable, kParamID, true, fields, audit);
    if (!id)
        return id.error();
    // The new row carries only its name and audit fields so far; type and precision follow by its
    // id. "JobID" gets 4 and 0. A failure here returns before the commit, so no untyped row is
    // kept.
    const auto [typeId, precision] = typeFromName(name);
    for (const auto &[field, value] : {std::pair<QString, int>{QStringLiteral("ParamDataTypeID"), typeId},
                                       std::pair<QString, int>{QStringLiteral("ParamDataTypePrecision"), precision}}) {
        const Result<bool> typed = updateRecord(mainData, kParamTable, kParamID, id.value(), field, value, audit);
        if (!typed)
            return typed.error();
    }
    if (Status saved = scope.commit(); !saved)
        return saved.error();
    return true;
}

Result<qint64> ParamStore::writeValue(Database &mainData, const QString &name, const QVariant &value)
{
    return executeWhole(mainData, QStringLiteral("UPDATE Param SET ParamValue = ? WHERE ParamName = ?"),
                        {storedText(value), name});
}

Status ParamStore::store(Database &mainData, const QString &name, const QVariant &value, const AuditRules &audit)
{
    WriteScope scope(mainData, kParamTable);
    if (!scope.started())
        return scope.started();
    Result<qint64> changed = writeValue(mainData, name, value);
    // Zero rows changed means the name has no row. For a missing "AutoFileYN" the first update
    // gives 0, the row is added as yes/no, and the second update gives 1.
    if (changed && changed.value() == 0) {
        if (const Result<bool> added = appendIfMissing(mainData, name, audit); !added)
            return added.error();
        changed = writeValue(mainData, name, value);
    }
    if (!changed)
        return changed.error();
    // Reached for an empty name without a row, since appendIfMissing adds nothing for it and
    // reports no error.
    if (changed.value() == 0)
        return makeError(QStringLiteral("The setting %1 has no row in Param to take its value").arg(name));
    return scope.commit();
}

QString ParamStore::storedText(const QVariant &value)
{
    const QString text = valueText(value);
    // A null QString differs from an empty one in Qt; the literal is empty but not null, so the
    // bound value is a text.
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace zym
