// RecordAccess: adding, changing and deleting one row with its audit fields, next key numbers, one-field lookups and row counts.
#include "common/RecordAccess.h"

#include "common/SqlNames.h"
#include "common/ValueHelpers.h"
#include "common/WriteScope.h"

#include "platform/db/DbError.h"

#include <cmath>

namespace zym {

namespace {

// Compares without case, as SQLite does with column names, so a table that spells a field
// createdts still gets its stamp.
bool hasField(const QStringList &fields, const QString &name)
{
    return fields.contains(name, Qt::CaseInsensitive);
}

// The field as the source spells it; empty when it has none.
QString sourceSpelling(const QStringList &fields, const QString &name)
{
    // nextId and findFirst use this to get from the caller's spelling to the one the cursor
    // reports, because indexOf on the column list is case-sensitive.
    for (const QString &field : fields) {
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return field;
    }
    return QString();
}

QDateTime stampTime(const AuditRules &audit)
{
    // An unset clock falls back to the computer's local time; a caller that sets one decides the
    // stamp itself.
    return audit.clock ? audit.clock() : QDateTime::currentDateTime();
}

qint64 stampUser(const AuditRules &audit)
{
    // With no userIdNo function the number is 0, and the two ZeroUser rules then decide whether
    // the user fields are written.
    return audit.userIdNo ? audit.userIdNo() : 0;
}

// An empty text is stored as an empty text, not as Null.
QString storedText(const QString &text)
{
    // A null QString would be bound as Null; the empty literal keeps it a text.
    return text.isNull() ? QStringLiteral("") : text;
}

bool isNumberType(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// The rows of a table in the order they were added; a view has no such order and is taken as it comes.
QString firstRowOf(const QString &quotedTable, const QString &quotedKey)
{
    // Holds one placeholder, for the key value. Several rows may share a key, so update and delete
    // go through the rowid this gives and touch one row at most.
    return QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ? ORDER BY rowid LIMIT 1").arg(quotedTable, quotedKey);
}

Result<QStringList> queryFields(Database &database, const QString &query)
{
    // LIMIT 0 makes SQLite prepare the query and name its columns without fetching a row. The
    // query stands in parentheses, so its text must not end with a semicolon; sourceQuery sees to
    // that.
    Result<Cursor> opened = database.cursor(QStringLiteral("SELECT * FROM (%1) LIMIT 0").arg(query));
    if (!opened)
        return opened.error();
    return opened.value().columnNames();
}

} // namespace

Result<QStringList> tableFields(Database &database, const QString &table)
{
    // Tested first so that a malformed name is reported as such and not as a missing table.
    if (!isSqlTableName(table))
        return makeDbError(DbErrorKind::Other, QStringLiteral("\"%1\" is not a valid table name").arg(table));
    Result<QList<QVariantMap>> rows = database.query(QStringLiteral("SELECT name FROM pragma_table_info(?, ?)"),
                                                     {bareTableName(table), schemaOfTable(table)});
    if (!rows)
        return rows.error();
    if (rows.value().isEmpty())
        return makeDbError(DbErrorKind::Other, QStringLiteral("no such table: %1").arg(table));
    QStringList names;
    for (const QVariantMap &row : rows.value())
        names << row.value(QStringLiteral("name")).toString();
    return names;
}

Result<bool> tableExists(Database &database, const QString &table)
{
    // A malformed name cannot belong to a table, so the answer is false here, where tableFields
    // gives an error.
    if (!isSqlTableName(table))
        return false;
    const Result<QString> schema = quotedFieldName(schemaOfTable(table));
    if (!schema)
        return schema.error();
    // A schema cannot be a bound value, so it is quoted into the text; the table name is bound.
    // Views are not counted, because only rows of type table are asked for.
    Result<QVariant> count = database.queryValue(
        QStringLiteral("SELECT COUNT(*) FROM %1.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE")
            .arg(schema.value()),
        {bareTableName(table)});
    if (!count)
        return count.error();
    return count.value().toLongLong() > 0;
}

Result<qint64> appendRecord(Database &database, const QString &table, const QString &keyField, bool autoNumbered,
                            const AppendFields &fields, const AuditRules &audit)
{
    // Both names are checked before the scope is opened, so a bad name fails without taking the
    // lock.
    const Result<QString> quotedTable = quotedTableName(table);
    if (!quotedTable)
        return quotedTable.error();
    const Result<QString> quotedKey = quotedFieldName(keyField);
    if (!quotedKey)
        return quotedKey.error();

    // The scope must start before nextId reads the last key and end after the insert. Each return
    // before the commit leaves it uncommitted.
    WriteScope scope(database, table);
    if (!scope.started())
        return scope.started().error();
    const Result<QStringList> known = tableFields(database, table);
    if (!known)
        return known.error();

    QStringList columns;
    QVariantList values;
    // Keeps the two lists in step: the value at each position belongs to the column at the same
    // position. Nothing is appended when the name is refused.
    auto add = [&](const QString &field, const QVariant &value) -> Status {
        const Result<QString> quoted = quotedFieldName(field);
        if (!quoted)
            return quoted.error();
        columns << quoted.value();
        values << value;
        return {};
    };

    // The key is read inside the scope opened above. keyField has already passed quotedFieldName,
    // so the result of add needs no test here.
    if (!autoNumbered) {
        const Result<qint64> next = nextId(database, table, keyField, KeyNumberReading::Whole);
        if (!next)
            return next.error();
        (void)add(keyField, next.value());
    }
    // Taken once, so CreatedTS and LastUpdatedTS of a new row are equal.
    const QDateTime now = stampTime(audit);
    const qint64 user = stampUser(audit);
    // With user 0 and appendWritesZeroUser false, both user fields are left out of the statement
    // and take the table's defaults; the two time stamps are written all the same.
    const bool writeUser = user != 0 || audit.appendWritesZeroUser;
    if (hasField(known.value(), kCreatedTS))
        (void)add(kCreatedTS, now);
    if (writeUser && hasField(known.value(), kCreatedByUserID))
        (void)add(kCreatedByUserID, user);
    if (hasField(known.value(), kLastUpdatedTS))
        (void)add(kLastUpdatedTS, now);
    if (writeUser && hasField(known.value(), kLastUpdatedBYUserID))
        (void)add(kLastUpdatedBYUserID, user);
    if (!fields.textField.isEmpty()) {
        if (Status added = add(fields.textField, storedText(fields.textValue)); !added)
            return added.error();
    }
    // A 0 is left out, not written. Batch_Append with type 0, for example, leaves BatchTypeID at
    // its default.
    if (fields.numberValue1 != 0) {
        if (Status added = add(fields.numberField1, fields.numberValue1); !added)
            return added.error();
    }
    if (fields.numberValue2 != 0) {
        if (Status added = add(fields.numberField2, fields.numberValue2); !added)
            return added.error();
    }

    // SQLite accepts no empty column list, so an auto-numbered row with nothing to set needs
    // DEFAULT VALUES. Otherwise there is one question mark for each column: three columns give "?,
    // ?, ?".
    const QString sql = columns.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedTable.value())
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(quotedTable.value(), columns.join(QStringLiteral(", ")),
                   QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    if (Result<qint64> inserted = database.execute(sql, values); !inserted)
        return inserted.error();
    // lastInsertId is the rowid, which need not be the key field, so the key is read back from the
    // new row. This also covers a key that the file assigned.
    Result<QVariant> key = database.queryValue(
        QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(quotedKey.value(), quotedTable.value()),
        {database.lastInsertId()});
    if (!key)
        return key.error();
    // The key is returned only once the commit has succeeded, so a caller does not get the key of
    // a row that was not saved.
    if (Status saved = scope.commit(); !saved)
        return saved.error();
    return key.value().toLongLong();
}

Result<bool> updateRecord(Database &database, const QString &table, const QString &keyField, qint64 keyValue,
                          const QString &field, const QVariant &value, const AuditRules &audit)
{
    const Result<QString> quotedTable = quotedTableName(table);
    if (!quotedTable)
        return quotedTable.error();
    const Result<QString> quotedKey = quotedFieldName(keyField);
    if (!quotedKey)
        return quotedKey.error();
    const Result<QString> quotedField = quotedFieldName(field);
    if (!quotedField)
        return quotedField.error();

    // The fields are read before the row is written: the file is locked first, so that the write
    // waits for another program's instead of failing at once.
    WriteScope scope(database, table);
    if (!scope.started())
        return scope.started().error();
    const Result<QStringList> known = tableFields(database, table);
    if (!known)
        return known.error();

    // The values are bound by position: the field's value, then the stamps in the order they are
    // added, then the key for the inner SELECT. A new assignment must append its text and its
    // value together, before keyValue.
    QStringList assignments{quotedField.value() + QStringLiteral(" = ?")};
    QVariantList values{value};
    const qint64 user = stampUser(audit);
    // The caller's own value wins where it sets an audit field itself.
    if (hasField(known.value(), kLastUpdatedTS) && field.compare(kLastUpdatedTS, Qt::CaseInsensitive) != 0) {
        assignments << QStringLiteral("[%1] = ?").arg(kLastUpdatedTS);
        values << stampTime(audit);
    }
    // With user 0 and updateWritesZeroUser false, the row keeps the user of its last change,
    // though LastUpdatedTS still moves on.
    if ((user != 0 || audit.updateWritesZeroUser) && hasField(known.value(), kLastUpdatedBYUserID) &&
        field.compare(kLastUpdatedBYUserID, Qt::CaseInsensitive) != 0) {
        assignments << QStringLiteral("[%1] = ?").arg(kLastUpdatedBYUserID);
        values << user;
    }
    values << keyValue;
    // When no row has the key, the inner SELECT gives Null, rowid = Null matches nothing, and the
    // count of changed rows is 0.
    Result<qint64> changed = database.execute(
        QStringLiteral("UPDATE %1 SET %2 WHERE rowid = (%3)")
            .arg(quotedTable.value(), assignments.join(QStringLiteral(", ")), firstRowOf(quotedTable.value(), quotedKey.value())),
        values);
    if (!changed)
        return changed.error();
    if (Status saved = scope.commit(); !saved)
        return saved.error();
    return changed.value() > 0;
}

Result<bool> deleteRecord(Database &database, const QString &table, const QString &keyField, qint64 keyValue)
{
    const Result<QString> quotedTable = quotedTableName(table);
    if (!quotedTable)
        return quotedTable.error();
    const Result<QString> quotedKey = quotedFieldName(keyField);
    if (!quotedKey)
        return quotedKey.error();
    // Needs no list of fields beforehand, unlike append and update, so it opens no WriteScope of
    // its own and leaves the single statement to executeWhole.
    Result<qint64> changed = executeWhole(
        database,
        QStringLiteral("DELETE FROM %1 WHERE rowid = (%2)").arg(quotedTable.value(), firstRowOf(quotedTable.value(), quotedKey.value())),
        {keyValue});
    if (!changed)
        return changed.error();
    return changed.value() > 0;
}

Result<qint64> nextId(Database &database, const QString &source, const QString &keyField, KeyNumberReading reading)
{
    QVariant last;
    // The two branches can differ on the same rows. With keys 3, 9 and 5 in that order, a query
    // text gives 6, from its last row, and a table name gives 10, from the largest key.
    if (source.left(6) == QLatin1String("SELECT")) {
        const Result<QString> query = sourceQuery(source);
        if (!query)
            return query.error();
        Result<Cursor> rows = database.cursor(query.value());
        if (!rows)
            return rows.error();
        Cursor &cursor = rows.value();
        const int column = static_cast<int>(cursor.columnNames().indexOf(
            sourceSpelling(cursor.columnNames(), keyField)));
        // The field is looked up before the rows are walked, so a wrong name fails even when the
        // query gives no rows. The empty test keeps an empty keyField from matching a column
        // without a name.
        if (column < 0 || keyField.isEmpty())
            return makeDbError(DbErrorKind::Other, QStringLiteral("no such column: %1").arg(keyField));
        bool any = false;
        // All rows are read because only the end of the walk shows which one is last; last is
        // overwritten on the way.
        while (cursor.next()) {
            any = true;
            last = cursor.value(column);
        }
        // next() ends the loop on a failure as well as at the end, so the status is tested before
        // the last value is used.
        if (Status walked = cursor.status(); !walked)
            return walked.error();
        if (!any)
            return qint64(1);
    } else {
        const Result<QString> quotedTable = quotedTableName(source);
        if (!quotedTable)
            return quotedTable.error();
        const Result<QString> quotedKey = quotedFieldName(keyField);
        if (!quotedKey)
            return quotedKey.error();
        // The last row in the key's order holds the largest key; an empty table gives Null, and so 1.
        Result<QVariant> largest = database.queryValue(
            QStringLiteral("SELECT MAX(%1) FROM %2").arg(quotedKey.value(), quotedTable.value()));
        if (!largest)
            return largest.error();
        last = largest.value();
    }

    double number = 0.0;
    // A Null in the last row, or MAX over no rows, counts as 0 and so gives 1.
    if (!last.isValid() || last.isNull()) {
        number = 0.0;
    } else if (isNumberType(last)) {
        number = last.toDouble();
    } else if (reading == KeyNumberReading::Leading) {
        // A key text of 12a counts as 12 and gives 13 here, while the Whole reading below refuses
        // it.
        number = leadingNumber(last.toString());
    } else {
        const std::optional<double> whole = strictNumber(last.toString());
        if (!whole)
            return makeDbError(DbErrorKind::Other,
                               QStringLiteral("Type mismatch: the last %1 (%2) is not a number").arg(keyField, last.toString()));
        number = *whole;
    }
    // A fraction is rounded to the nearest whole number before 1 is added: 4.6 becomes 5 and gives
    // 6, 2.5 becomes 3 and gives 4.
    return static_cast<qint64>(std::llround(number)) + 1;
}

Result<QVariant> findFirst(Database &database, const QString &source, const QString &resultField,
                           const QVariant &keyValue, const QString &keyField)
{
    const Result<QString> query = sourceQuery(source);
    // The two field names are put between brackets in the statement, so only names that pass
    // isSqlName may take this way.
    if (!query)
        return query.error();
    // The row's one field by a statement that names it, which the database keeps prepared. A read
    // that succeeds shows the source and both fields there; any failure goes the way below, which
    // tells what is wrong, unless the file is held by another program (waiting twice tells nothing).
    if (keyValue.isValid() && !keyValue.isNull() && isSqlName(keyField) && isSqlName(resultField)) {
        // A table is read by a statement on the table itself: SQLite prepares it without first
        // making a query of all the table's columns.
        const Result<QString> table = quotedTableName(source.trimmed());
        // A table name and the query that sourceQuery makes of it match here; a caller's own
        // SELECT does not, and is read as a subquery.
        const bool onTable = table && query.value() == QStringLiteral("SELECT * FROM ") + table.value();
        // All texts go in by one arg call, which replaces in a single pass, so a percent sign with
        // a digit inside the source query, as in a LIKE pattern, stays as it is.
        Result<QList<QVariantMap>> rows = database.query(
            onTable ? QStringLiteral("SELECT [%3] FROM %1 WHERE [%2] = ? LIMIT 1").arg(table.value(), keyField, resultField)
                    : QStringLiteral("SELECT zym_source.[%3] FROM (%1) AS zym_source WHERE zym_source.[%2] = ? LIMIT 1")
                          .arg(query.value(), keyField, resultField),
            {keyValue});
        if (rows) {
            if (rows.value().isEmpty())
                return QVariant();
            // The row has a single column, so it is taken by position; the spelling the database
            // reports for it does not matter.
            const QVariant value = rows.value().first().cbegin().value();
            // A row found with a Null field gives Null, which is a valid QVariant, while no row
            // gives an invalid one. Callers can tell the two apart.
            return value.isNull() ? nullValue() : value;
        }
        if (dbErrorKind(rows.error()) == DbErrorKind::FileLocked)
            return rows.error();
    }
    // The source is opened before anything else, so a source that cannot be read is reported
    // whatever the key.
    const Result<QStringList> fields = queryFields(database, query.value());
    if (!fields)
        return fields.error();
    if (!keyValue.isValid() || keyValue.isNull())
        return QVariant();
    // A keyField the source lacks made the statement above fail; it ends here as Empty, not as an
    // error.
    const QString key = sourceSpelling(fields.value(), keyField);
    if (key.isEmpty() || !isSqlName(key))
        return QVariant();
    // Selects all columns so that a missing resultField does not fail the statement: with no
    // matching row the answer is Empty, and with one the loop below finds no such name and gives
    // the error.
    Result<QList<QVariantMap>> rows = database.query(
        QStringLiteral("SELECT * FROM (%1) AS zym_source WHERE zym_source.[%2] = ? LIMIT 1").arg(query.value(), key),
        {keyValue});
    if (!rows)
        return rows.error();
    if (rows.value().isEmpty())
        return QVariant();
    const QVariantMap &row = rows.value().first();
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (it.key().compare(resultField, Qt::CaseInsensitive) == 0)
            return it.value().isNull() ? nullValue() : it.value();
    }
    return makeDbError(DbErrorKind::Other, QStringLiteral("Item not found in this collection: no field %1").arg(resultField));
}

Result<QStringList> sourceFields(Database &database, const QString &source)
{
    const Result<QString> query = sourceQuery(source);
    if (!query)
        return query.error();
    return queryFields(database, query.value());
}

Result<qint64> recordCount(Database &database, const QString &source)
{
    const Result<QString> query = sourceQuery(source);
    if (!query)
        return query.error();
    // Counts the rows the query gives, so a LIMIT or DISTINCT in the source counts too.
    Result<QVariant> count = database.queryValue(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(query.value()));
    if (!count)
        return count.error();
    return count.value().toLongLong();
}

Result<QString> sourceQuery(const QString &source)
{
    QString text = source.trimmed();
    // The seventh character must be a blank, so a table called Selections is taken as a table and
    // not as a query.
    if (text.left(6).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0 &&
        (text.size() == 6 || text.at(6).isSpace())) {
        // The text is put in parentheses by the callers, where a semicolon would be a syntax
        // error. The trim after each cut also handles several semicolons with blanks between them.
        while (text.endsWith(QLatin1Char(';')))
            text = text.chopped(1).trimmed();
        return text;
    }
    const Result<QString> table = quotedTableName(text);
    if (!table)
        return makeDbError(DbErrorKind::Other, QStringLiteral("\"%1\" is neither a table name nor a query").arg(source));
    return QStringLiteral("SELECT * FROM ") + table.value();
}

QString companyContactQuery()
{
    // Ann and Lee give AnnLee and AL; a Null first name with Lee gives Lee and L. With both Null,
    // FullName is an empty text and CoCoInit is Null. The coalesce calls are needed because
    // joining with Null gives Null in SQLite.
    return QStringLiteral(
        "SELECT CompanyContact.CompanyContactID"
        " , trim(coalesce(CompanyContact.FirstName, '') || '' || coalesce(CompanyContact.LastName, '')) AS FullName"
        " , CompanyContact.FirstName"
        " , CompanyContact.LastName"
        " , CASE WHEN CompanyContact.FirstName IS NULL AND CompanyContact.LastName IS NULL THEN NULL"
        " ELSE coalesce(substr(CompanyContact.FirstName, 1, 1), '') || coalesce(substr(CompanyContact.LastName, 1, 1), '')"
        " END AS CoCoInit"
        " FROM CompanyContact");
}

} // namespace zym
