// AgentParams: the agent's reading, adding and writing of settings in the Param table of the main data file.
#pragma once

#include <QString>
#include <QVariant>

// The value of the setting: ParamValueMemo for type 12, else ParamValue; Null when the row has no
// value. Each call reads the table afresh through a handle of its own, so a value written a moment
// before, by this run or another program, is seen. A name without a row is added (Param_Add) and
// looked up again, at most three lookups in all: a name just added reads as Null, so its getter's
// default applies; a name that cannot be added reads as Empty. A failure is reported as
// "Fn: Get_Param(). <error>" and gives Empty. The two flags of the shared signature are accepted
// and not used.
QVariant Get_Param(const QString &name, int flag1 = 0, int flag2 = 0);

// Stores the value's text (Null as an empty text) as the setting's ParamValue. A name without a
// row gets one first (Param_Add), so the value is never lost; an empty name stores nothing. A
// failure is reported as the agent's DB_Execute reports ("DB_Execute:- <error>", then
// "SQL:- <statement>") and the value is not stored. Name and value are bound, so any text is
// stored as it is.
void Set_Param(const QString &name, const QVariant &value);
// The update alone: true when a row took the value.
bool Set_Param_2(const QString &name, const QVariant &value);

// Adds a Param row for the name (typed by it: ending "ID" a long integer, ending "YN" a yes/no,
// holding "Date" a date, else text of 255) with its audit fields, unless one exists; an empty name
// adds nothing. A failure is reported as "Table: Param.  <error>".
void Param_Add(const QString &name);
