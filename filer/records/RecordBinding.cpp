// RecordBinding: bound names, the dialog's row, writing its changed fields together, and combo rows.
#include "filer/records/RecordBinding.h"

#include "filer/core/RecordHelpers.h"

#include "common/ProgramRules.h"
#include "common/RecordAccess.h"
#include "common/SqlNames.h"
#include "common/ValueHelpers.h"
#include "common/WriteScope.h"

#include <QHash>

namespace {

// Dialog controls are tied to record fields by name: a three-letter prefix admits a control and
// the rest of its name is the field. Reading takes one row as a map, which boundValue searches
// without case. Saving first drops texts that do not fit their field, then takes the write lock,
// rereads the row, drops changes whose field moved on meanwhile, writes the rest field by field
// and commits once. Combo lists are read separately through the same lookup.
const QString kLoadPrefixes[] = {QStringLiteral("txt"), QStringLiteral("cbo"), QStringLiteral("chk"),
                                 QStringLiteral("ttt")};

// The saving flag changes the answer for "ttt" alone: "txtName" passes both ways, "tttName" only
// for loading, and "TxtName" or a name shorter than three characters neither way.
bool hasPrefix(const QString &name, bool saving)
{
    const QString prefix = name.left(3);
    for (const QString &known : kLoadPrefixes) {
        if (prefix == known)
            return !(saving && known == QLatin1String("ttt"));
    }
    return false;
}

// SQLite gives a column numeric affinity unless its declared type names text or blobs.
bool isNumberType(const QString &declared)
{
    const QString type = declared.toUpper();
    // An empty type also comes from a field missing in the looked-up types, so such a field counts
    // as text and skips the number check.
    if (type.isEmpty() || type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
        type.contains(QLatin1String("TEXT")) || type.contains(QLatin1String("BLOB")))
        return false;
    return true;
}

// The declared types of a table's fields, by upper-cased name.
zym::Result<QHash<QString, QString>> fieldTypes(zym::Database &database, const QString &table)
{
    zym::Result<QList<QVariantMap>> rows =
        database.query(QStringLiteral("SELECT name, type FROM pragma_table_info(?, ?)"),
                       {zym::bareTableName(table), zym::schemaOfTable(table)});
    if (!rows)
        return rows.error();
    QHash<QString, QString> types;
    // Keys are upper-cased because writeBoundFields looks them up with the change's field
    // upper-cased too.
    for (const QVariantMap &row : rows.value())
        types.insert(row.value(QStringLiteral("name")).toString().toUpper(), row.value(QStringLiteral("type")).toString());
    return types;
}

} // namespace

bool frmCtl_IsLoadName(const QString &controlName) { return hasPrefix(controlName, false); }

bool frmCtl_IsSaveName(const QString &controlName) { return hasPrefix(controlName, true); }

namespace zym {

// The prefix is not checked here: "txtJobName" gives "JobName", and a name of three characters or
// fewer gives an empty text.
QString boundField(const QString &controlName) { return controlName.mid(3); }

Result<QVariantMap> readBoundRecord(Database &database, const QString &source, const QString &keyField,
                                    qint64 keyValue)
{
    QList<QVariantMap> rows;
    // In this branch keyField and keyValue play no part; the query itself must pick the row, and
    // its first row is taken.
    if (source.contains(QLatin1String("SELECT"))) {
        ZYM_TRY_ASSIGN(rows, database.query(source));
    } else {
        QString table;
        QString key;
        ZYM_TRY_ASSIGN(table, quotedTableName(source));
        ZYM_TRY_ASSIGN(key, quotedFieldName(keyField));
        // Names cannot be bound, so they are quoted into the text while the key is bound. If
        // several rows share the key, the lowest rowid wins, which keeps the choice stable.
        ZYM_TRY_ASSIGN(rows, database.query(
                                 QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY rowid LIMIT 1").arg(table, key),
                                 {keyValue}));
    }
    if (rows.isEmpty())
        return makeError(QStringLiteral("No current record."));
    return rows.first();
}

std::optional<QVariant> boundValue(const QVariantMap &row, const QString &field)
{
    // The map's own lookup minds case, hence the scan. A field holding Null still returns a value,
    // a null one; nullopt means the field is absent.
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        if (it.key().compare(field, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return std::nullopt;
}

Result<BoundSave> writeBoundFields(Database &database, const QString &table, const QString &keyField, qint64 keyValue,
                                   const QList<FieldChange> &changes)
{
    BoundSave saved;
    const Result<QHash<QString, QString>> types = fieldTypes(database, table);
    if (!types)
        return types.error();

    QList<FieldChange> fitting;
    for (const FieldChange &change : changes) {
        // Only texts go through the checks below; a key, 0 or 1, or Null is passed on as it is.
        const bool text = change.value.typeId() == QMetaType::QString;
        const QString label = change.label.isEmpty() ? change.field : change.label;
        const QString declared = types.value().value(change.field.toUpper());
        if (text && isNumberType(declared) && !strictNumber(change.value.toString())) {
            saved.refused << QStringLiteral("%1: \"%2\" is not a number").arg(label, change.value.toString());
            saved.leftOut << change.field;
            continue;
        }
        std::optional<QString> refusal;
        if (text)
            refusal = fieldLimitRefusal(change.limit, change.value.toString());
        // Asked only when the limit raised nothing, so a change gets one reason. In an INTEGER
        // field 3000000000 is a number, yet past 2147483647, and is refused here.
        if (text && !refusal && declared.toUpper().contains(QLatin1String("INT")))
            refusal = longFieldRefusal(change.value.toString());
        if (refusal) {
            saved.refused << fieldRefusalLine(label, change.value.toString(), *refusal);
            saved.leftOut << change.field;
            continue;
        }
        fitting << change;
    }

    WriteScope scope(database, table);
    if (!scope.started())
        return scope.started().error();
    // An empty save still tells whether the row is there.
    if (fitting.isEmpty()) {
        // Looking up the key field by its own value gives an empty result when no row has it.
        // Nothing was written, so no commit is needed.
        const Result<QVariant> found = findFirst(database, table, keyField, keyValue, keyField);
        if (!found)
            return found.error();
        saved.rowFound = !isEmptyValue(found.value());
        return saved;
    }
    // The row as it stands under the write lock: a field someone else changed since the dialog
    // loaded it keeps that change.
    const Result<QVariantMap> stored = readBoundRecord(database, table, keyField, keyValue);
    if (!stored)
        return saved; // the row is gone: nothing is written
    // Walking backwards keeps the indexes still to come valid after a removal. Prepending restores
    // the dialog's order in changedMeanwhile, while leftOut gets these fields last to first.
    for (qsizetype i = fitting.size() - 1; i >= 0; --i) {
        const FieldChange &change = fitting.at(i);
        const std::optional<QVariant> now = boundValue(stored.value(), change.field);
        // Say the dialog loaded "A" and the user typed "B": a stored "A" or "B" lets the change
        // through, a stored "C" leaves it out.
        if (!change.asLoaded || !now || change.asLoaded(*now) || valueText(*now) == valueText(change.value))
            continue;
        const QString label = change.label.isEmpty() ? change.field : change.label;
        const QString shown = change.shown ? change.shown(*now) : QStringLiteral("\"%1\"").arg(valueText(*now));
        saved.changedMeanwhile.prepend(QStringLiteral("%1: now %2").arg(label, shown));
        saved.storedMeanwhile.insert(change.field, *now);
        saved.leftOut << change.field;
        // Removal comes last because change refers into this list and is not usable afterwards.
        fitting.removeAt(i);
    }
    if (fitting.isEmpty()) {
        saved.rowFound = true;
        return saved;
    }
    for (const FieldChange &change : fitting) {
        const Result<bool> written =
            updateRecord(database, table, keyField, keyValue, change.field, change.value, programAuditRules());
        // Leaving before the commit gives up the fields already written in this loop, which keeps
        // the save all or nothing.
        if (!written)
            return written.error();
        if (!written.value())
            return saved; // the row is gone: the scope takes nothing back because nothing was written
        saved.rowFound = true;
    }
    if (Status committed = scope.commit(); !committed)
        return committed.error();
    return saved;
}

Result<QList<ComboRow>> readComboRows(Database &database, const QString &source, const QString &keyField,
                                      const QString &textField, const QVariantList &binds)
{
    QString query = source;
    if (source.left(6).toUpper() != QLatin1String("SELECT")) {
        QString table;
        QString order;
        ZYM_TRY_ASSIGN(table, quotedTableName(source));
        ZYM_TRY_ASSIGN(order, quotedFieldName(textField));
        query = QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, order);
    }
    QList<QVariantMap> rows;
    ZYM_TRY_ASSIGN(rows, database.query(query, binds));
    QList<ComboRow> entries;
    for (const QVariantMap &row : rows) {
        const std::optional<QVariant> key = boundValue(row, keyField);
        const std::optional<QVariant> text = boundValue(row, textField);
        // A missing column is an error, unlike an empty text, which only skips its row. It is
        // noticed only when the source gives at least one row.
        if (!key || !text)
            return makeError(QStringLiteral("Item not found in this collection: %1")
                                 .arg(!key ? keyField : textField));
        ComboRow entry;
        entry.text = valueText(text.value());
        if (entry.text.isEmpty())
            continue;
        entry.key = static_cast<qint32>(Nz(key.value(), 0).toLongLong());
        entries << entry;
    }
    return entries;
}

} // namespace zym
