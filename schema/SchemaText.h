// The text of the four schema scripts, compiled in from the generated SchemaText.cpp.
#pragma once

namespace zym::schema_text {

// UTF-8 text of main.sql, email.sql, action.sql and work.sql, exactly as the files hold it.
extern const char mainSql[];
extern const char emailSql[];
extern const char actionSql[];
extern const char workSql[];

} // namespace zym::schema_text
