// RecordAccess: adding, changing and deleting one row with its audit fields, next key numbers, one-field lookups and row counts.
#pragma once

#include "platform/base/Result.h"
#include "platform/db/Database.h"

#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace zym {

// The audit fields the record helpers stamp. A table without some of them gets the others.
inline constexpr QLatin1String kCreatedTS("CreatedTS");
inline constexpr QLatin1String kCreatedByUserID("CreatedByUserID");
inline constexpr QLatin1String kLastUpdatedTS("LastUpdatedTS");
inline constexpr QLatin1String kLastUpdatedBYUserID("LastUpdatedBYUserID");

// Who and when, and how each program treats a user number of 0 (nobody logged on yet).
struct AuditRules {
    // The number of the user the program works for; empty: 0.
    std::function<qint64()> userIdNo;
    // The user fields of a new row are written also when the number is 0 (the agent); otherwise
    // they keep the table's default then (the filer).
    bool appendWritesZeroUser = false;
    // LastUpdatedBYUserID of a changed row is written also when the number is 0 (the filer);
    // otherwise it keeps its value then (the agent).
    bool updateWritesZeroUser = true;
    // The time stamped; empty: the clock, local time.
    std::function<QDateTime()> clock;
};

// The fields an added row gets besides its key and audit fields. An empty field name, or a
// number of 0, leaves that field at the table's default.
struct AppendFields {
    QString textField;
    QString textValue;
    QString numberField1;
    qint64 numberValue1 = 0;
    QString numberField2;
    qint64 numberValue2 = 0;
};

// Sources. A lookup, count or next-key source is a table (or view) name, optionally with its
// attached schema ("work.yyFile"), or a query text that starts with SELECT. Query texts are the
// programs' own SQL; values from outside never go into them.

// The fields of a table in their order; an error when there is no such table.
Result<QStringList> tableFields(Database &database, const QString &table);

// Whether the file (or the attached schema the name carries) has a table of that name, without
// regard to case.
Result<bool> tableExists(Database &database, const QString &table);

// Adds a row stamped with CreatedTS and LastUpdatedTS, and with CreatedByUserID and
// LastUpdatedBYUserID as the rules say, and returns its key. An auto-numbered key is the one the
// file assigns; otherwise the key is the next key number, taken and written inside one scope
// that holds the table's file locked, so that two programs never take the same number. Nothing
// is left behind on a failure.
Result<qint64> appendRecord(Database &database, const QString &table, const QString &keyField, bool autoNumbered,
                            const AppendFields &fields, const AuditRules &audit);

// Sets one field of the first row (in the table's order) whose key field holds keyValue, and
// stamps LastUpdatedTS and LastUpdatedBYUserID where the table has them. false when no row has
// that key: nothing is changed then. A Null value makes the field Null.
Result<bool> updateRecord(Database &database, const QString &table, const QString &keyField, qint64 keyValue,
                          const QString &field, const QVariant &value, const AuditRules &audit);

// Deletes the first row whose key field holds keyValue; false when there is none.
Result<bool> deleteRecord(Database &database, const QString &table, const QString &keyField, qint64 keyValue);

// How the last key of a source is read as a number.
enum class KeyNumberReading {
    Whole,   // the value must be a number (a text that is a number counts); anything else fails
    Leading, // the number the value's text begins with; 0 when it begins with none
};

// The next key number: 1 when the source has no rows, else the key field of its last row (Null
// counting as 0) plus 1. A table source is taken in the key's order; a source is a query text
// only when its first six characters are exactly "SELECT", and then its rows count in the order
// the query gives them.
Result<qint64> nextId(Database &database, const QString &source, const QString &keyField, KeyNumberReading reading);

// The value of resultField in the first row of the source whose keyField equals keyValue: the
// field's value (Null when it holds none), or Empty (an invalid QVariant) when keyValue is Null or
// Empty, when the source has no keyField, or when no row matches. The value is bound, so any text
// can be looked for; numbers and digit texts find each other, and text comparisons follow the
// field's collation (names compare without case). An error when the source cannot be opened, or
// when the row found has no resultField.
Result<QVariant> findFirst(Database &database, const QString &source, const QString &resultField,
                           const QVariant &keyValue, const QString &keyField);

// The fields of a source, read by opening it; an error when it cannot be opened.
Result<QStringList> sourceFields(Database &database, const QString &source);

// The number of rows of the source.
Result<qint64> recordCount(Database &database, const QString &source);

// The query text of a source: a table name becomes "SELECT * FROM [name]", a query text loses a
// closing ";". An error for anything else.
Result<QString> sourceQuery(const QString &source);

// The contacts with their full name and initials ("qaCompanyContact"): FullName is the first and
// last name run together, CoCoInit their first letters (Null when both names are Null). The
// lookups use this text wherever a source names qaCompanyContact, so the saved query need not
// exist in the file.
QString companyContactQuery();

} // namespace zym
