// ParamTable: reading, adding and writing the settings in the Param table of the main data file.
#pragma once

#include <QString>
#include <QVariant>

// The value of the named setting: its text (ParamValueMemo for a memo setting), Null when the row
// holds none. A name without a row gets one (Param_Add) and reads as Null, so the caller's default
// applies; the agent looks again after adding, at most three lookups in all, so a name that cannot
// be added reads as Empty there. Every call reads the table afresh (unless a run keeps a snapshot
// of its settings), so a value written since is seen. A failure is reported as
// "Fn: Get_Param(). " and the error and gives Empty (an invalid QVariant); without the main data
// file the filer reports why, the agent stays quiet (the opening has reported and the run ends).
// The two flags of the shared signature, which asked for a fresh reading, are accepted and need
// nothing more.
QVariant Get_Param(const QString &name, int flag1 = 0, int flag2 = 0);

// Adds a row for the name unless it has one, its type taken from the name (ending "ID": long
// integer; ending "YN": yes/no; holding "Date": date, which wins; else text of 255), with the audit
// fields. An empty name adds nothing. The test and the addition hold the file locked together, so
// two programs never add the same name twice. A failure is reported as "Table: Param.  " and the
// error. Param_Append is the filer's name for it.
void Param_Add(const QString &name);
void Param_Append(const QString &name);

namespace zym {

// While one is open, a setting read that finds no row reads as Null at once and its row is added
// when the scope closes, together with the other names read so, in one transaction of the main
// file (a name that has its row by then is left as it is): a run that reads a dozen settings for
// the first time costs one commit instead of a dozen. Writing a setting adds its row at once, as
// always. Scopes nest; the outermost adds the rows.
class ParamAddsTogether {
public:
    ParamAddsTogether();
    ~ParamAddsTogether();
    ParamAddsTogether(const ParamAddsTogether &) = delete;
    ParamAddsTogether &operator=(const ParamAddsTogether &) = delete;

private:
    bool m_outermost = false;
};

// The value as Get_Param gives it, read afresh, except that a name without a row reads as Null and
// no row is added: a window that shows settings leaves the table as it found it until someone
// changes one. Empty after a reported failure.
QVariant paramWithoutAdding(const QString &name);

} // namespace zym

// Stores the value's text in ParamValue (an Integer as its digits, a Boolean as "True" or
// "False", Null as an empty text), adding the row when the name has none, so the value is never
// lost. Always 0. Name and value are bound, so quotes and any other characters are stored as they
// are. A failing statement is reported as DB_Execute reports ("DB_Execute:- <error>", then
// "SQL:- <statement>"). The filer updates first and adds the row only when nothing changed, after
// checking that a main data file is set ("No Database File set!!"); the agent adds the row first
// and never one for an empty name.
int Set_Param(const QString &name, const QVariant &value);
// The filer: all of Set_Param. The agent: the update alone. true when a row took the value.
bool Set_Param_2(const QString &name, const QVariant &value);

// A value to be stored with the next Set_Param, in the same transaction, so that two settings a
// step writes a moment apart cost one commit of the main file instead of two. Param_WriteHeld
// stores what is still held (the step's end). A value held under a name is stored before that name
// is read again. Stored as Set_Param stores it; when the shared transaction cannot be had or
// committed, each value is stored on its own as Set_Param does.
void Set_Param_Held(const QString &name, const QVariant &value);
void Param_WriteHeld();
// Forgets what is still held, unwritten: for a value whose loss costs nothing, which a step holds
// so that it goes with a write the run makes anyway and never costs a commit of its own.
void Param_DropHeld();
