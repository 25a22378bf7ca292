// FieldLimits: what a setting or record field can hold where the file system or the value's type sets a limit.
#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace zym {

// The limits a field's value must keep to, beyond what its column type checks by itself.
enum class FieldLimit {
    None,
    // The name of one folder: at most 255 bytes as the file system stores names (UTF-8).
    FolderName,
    // A folder path: each of its folder names as above, and at most 4095 bytes in all.
    Path,
    // A date that exists: yyyy-MM-dd, with a time HH:mm:ss after a blank or a "T" if wanted.
    Date,
    // A number of days counted back from today: a whole number from 0 up to the days back to
    // 1 January of the year 1, so that the day it reaches is still a date.
    DayCount,
};

// Why the text does not keep to the limit, as "what is allowed" for a message ("a whole number of
// days from 0 to 739000"); nullopt when it does. An empty text is always allowed: it leaves the
// value unset, which each reader handles.
std::optional<QString> fieldLimitRefusal(FieldLimit limit, const QString &text, const QDate &today = QDate::currentDate());

// A 32-bit whole number (the range of a Long field): why the number text is not one, or nullopt.
std::optional<QString> longFieldRefusal(const QString &numberText);

// The line that refuses a value: "<label>: "<text>" is not allowed: <what is allowed>", a long text
// shortened.
QString fieldRefusalLine(const QString &label, const QString &text, const QString &allowed);

} // namespace zym
