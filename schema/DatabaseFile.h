// Creating new database files from the shipped schema.
#pragma once

#include "platform/base/Result.h"
#include "schema/Schema.h"

#include <QString>

namespace zym {

// Makes a new database file of that kind at path, with every table, view, index and lookup row of
// the schema. An existing file is never touched: the call fails instead. The file appears whole
// or not at all, since it is built beside the target and renamed into place.
Status createDatabaseFile(DatabaseKind kind, const QString &path);

} // namespace zym
