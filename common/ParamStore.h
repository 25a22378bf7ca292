// ParamStore: the name/value settings table Param of the main data file: reading, adding and writing one setting.
#pragma once

#include "common/RecordAccess.h"
#include "platform/base/Result.h"
#include "platform/db/Database.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

namespace zym {

// Param holds one row per setting: ParamName (compared without case), the value as text in
// ParamValue (or ParamValueMemo for type 12), and a data type numbered as the desktop database's
// field types: 1 yes/no, 4 long integer, 8 date, 10 text (precision 255), 12 memo. Names and values
// always travel as bound parameters, so any text, quotes included, is stored as it is.
class ParamStore {
public:
    static constexpr int kTypeYesNo = 1;
    static constexpr int kTypeLong = 4;
    static constexpr int kTypeDate = 8;
    static constexpr int kTypeText = 10;
    static constexpr int kTypeMemo = 12;

    // The type and precision a new row gets from its name: ending "ID" a long integer, ending
    // "YN" a yes/no, holding "Date" anywhere a date (which wins), else text of 255; case counts.
    static std::pair<int, int> typeFromName(const QString &name);

    // The value of the first row with that name: ParamValueMemo for type 12, else ParamValue (Null
    // when it holds nothing); nullopt when no row has the name.
    static Result<std::optional<QVariant>> read(Database &mainData, const QString &name);
    // Every row's name and value (as read gives it), in the order of ParamID.
    static Result<QList<std::pair<QString, QVariant>>> readAll(Database &mainData);

    // Adds a row for the name, typed by its name and stamped with the audit fields, unless one
    // exists; an empty name adds nothing. The test and the addition hold the file locked
    // together, so two programs never add the same name twice. true when a row was added.
    static Result<bool> appendIfMissing(Database &mainData, const QString &name, const AuditRules &audit);

    // Sets ParamValue of every row with that name to the value's text (Null as an empty text, an
    // Integer as its digits, a Boolean as "True" or "False", a date in ISO form) and returns the
    // rows changed: 0 when the name has no row. The audit fields stay as they are.
    static Result<qint64> writeValue(Database &mainData, const QString &name, const QVariant &value);

    // Stores the value as writeValue does, adding the row first when the name has none, so the
    // value is never lost; all of it or nothing. The error says why nothing was stored.
    static Status store(Database &mainData, const QString &name, const QVariant &value, const AuditRules &audit);

    // The text a value is stored as.
    static QString storedText(const QVariant &value);
};

} // namespace zym
