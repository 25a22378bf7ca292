// SqlNames: checking and quoting the table and field names that go into SQL text.
#pragma once

#include "platform/base/Result.h"

#include <QString>

namespace zym {

// Table and field names reach SQL text only as checked names: letters, digits and "_", not
// starting with a digit; a table name may carry an attached schema in front ("work.yyFile").
bool isSqlName(const QString &name);
bool isSqlTableName(const QString &name);

// The name in brackets, each part apart ([work].[yyFile]); an error for a name that fails the check
// above, in words a user can act on. Brackets, not double quotes: SQLite reads a double-quoted name
// that matches no column as a text literal, so a misspelt field would quietly compare with its own
// name instead of failing.
Result<QString> quotedFieldName(const QString &name);
Result<QString> quotedTableName(const QString &name);

// The schema part of a table name ("main" when it has none) and the bare table name.
QString schemaOfTable(const QString &name);
QString bareTableName(const QString &name);

} // namespace zym
