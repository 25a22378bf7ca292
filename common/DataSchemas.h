// DataSchemas: the fixed names under which each handle reaches the other data files in its SQL.
#pragma once

#include "schema/Schema.h"

#include <QLatin1String>

namespace zym {

// Every cached handle of the filer and the agent is a connection to one data file with the other
// three files ATTACHed to it, each always under the same schema name. SQL run on a handle names
// its own file's tables plainly and another file's tables with that file's schema name:
//
//     on the e-mail handle:  UPDATE Email SET ... FROM work.yyEmail_List AS l WHERE ...
//     on the work handle:    INSERT INTO yyEmail_List (...) SELECT ... FROM email.Email
//     on the main handle:    SELECT ... FROM Company JOIN action.Action USING (CompanyID)
//
// A handle never attaches its own file, so "crm.Company" fails on the main handle itself: write
// the plain table name there. "main" and "temp" are SQLite's own names, hence "crm" and "work".
inline constexpr QLatin1String kSchemaMain("crm");      // main (CRM) data: Company, Param, zmtUser, ...
inline constexpr QLatin1String kSchemaEmail("email");   // e-mail data: Email, zmtMailbox, ...
inline constexpr QLatin1String kSchemaAction("action"); // action data: Action, ActionFile, ...
inline constexpr QLatin1String kSchemaWork("work");     // the program's work database: yyEmail_List, ...

inline QLatin1String attachedSchemaName(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::Main:
        return kSchemaMain;
    case DatabaseKind::Email:
        return kSchemaEmail;
    case DatabaseKind::Action:
        return kSchemaAction;
    case DatabaseKind::Work:
        break;
    }
    return kSchemaWork;
}

inline constexpr DatabaseKind kAllDatabaseKinds[] = {DatabaseKind::Main, DatabaseKind::Email, DatabaseKind::Action,
                                                     DatabaseKind::Work};

} // namespace zym
