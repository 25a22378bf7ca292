// The schema of the four database files: their SQL scripts, default file names and table names.
#pragma once

#include <QString>
#include <QStringList>

namespace zym {

// The four kinds of database file. Work is the per-workstation work database; one template serves
// the filer and the agent.
enum class DatabaseKind { Main, Email, Action, Work };

// The script that creates a new, empty file of that kind: tables, views, unique indexes and the rows
// of the lookup tables. Statements end with ";" at the end of a line; comments start with "--".
// The text holds no trigger, so it runs through sqlite3_exec or the sqlite3 shell as it stands.
QString schemaSql(DatabaseKind kind);

// The file name a new file of that kind gets when the settings name none ("CrmData.db",
// "ZymData.db", "Data_Action.db", "ZymTemp.db").
QString defaultFileName(DatabaseKind kind);

// The tables the script creates, in the order it creates them (views are not tables).
QStringList tableNames(DatabaseKind kind);

} // namespace zym
