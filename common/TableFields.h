// TableFields: adding a field that an older data file's table lacks.
#pragma once

#include "platform/base/Result.h"

#include <QString>

namespace zym {

class Database;

// A field some data files made by earlier versions lack, with its SQL column definition as the
// shipped schema gives it ("INTEGER", "TEXT COLLATE NOCASE", "INTEGER NOT NULL DEFAULT 0").
struct TableField {
    const char *table;
    const char *field;
    const char *definition;
};

// Adds the field to a table of the main schema when the table lacks it (fields are matched without
// case, as SQLite matches them): true when added, false when it was there already. A name that is
// no plain SQL name, or a table that is not there ("no such table: <table>"), is an error.
Result<bool> addMissingField(Database &db, const QString &table, const QString &field, const QString &definition);

} // namespace zym
