// ParamTable: the filer's reading and writing of the settings in the Param table of the main data file.
#pragma once

#include <QString>
#include <QVariant>

// The value of the named setting: its text (ParamValueMemo for a memo setting), Null when the row
// holds none. A name without a row gets one (Param_Append) and reads as Null, so the caller's
// default applies; an empty name adds nothing and reads as Null. Empty (an invalid QVariant) after
// a failure, reported as "Fn: Get_Param(). " and the error. Every call reads the table afresh, so
// a value written since is always seen; the two reset flags, which asked for a fresh reading, are
// accepted and need nothing more.
QVariant Get_Param(const QString &name, int reset1 = 0, int reset2 = 0);

// Adds a row for the name unless it has one, its type taken from the name (ending "ID": long
// integer; ending "YN": yes/no; holding "Date": date, which wins; else text), with the audit
// fields. An empty name adds nothing. A failure is reported as "Table: Param.  " and the error.
void Param_Append(const QString &name);

// Stores the value's text in ParamValue (an Integer as its digits, a Boolean as "True" or
// "False", Null as an empty text), adding the row first when the name has none. Always 0.
// Name and value are bound, so quotes and any other characters are stored as they are.
int Set_Param(const QString &name, const QVariant &value);
int Set_Param_2(const QString &name, const QVariant &value);
