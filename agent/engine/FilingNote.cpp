// FilingNote: the once-per-run report of an e-mail that cannot be filed, and its reason on the row.
#include "agent/engine/FilingNote.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentLog.h"
#include "agent/core/AgentSqlExecute.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/ValueHelpers.h"

#include "platform/db/Database.h"

namespace {

bool hasFilingNoteField(zym::Database &email)
{
    // The e-mail file's own table, from the schema the handle holds: no statement, no lock on
    // the attached files.
    return email.hasColumn(QStringLiteral("main"), QStringLiteral("Email"), QStringLiteral("FilingNote"));
}

} // namespace

void emFiling_ReportUnfiled(qint32 emailId, const QString &text, const QString &note)
{
    // With the rest of the filing's lines, and under AUTO whatever the logging switch says: nobody
    // sees the warning then.
    if (gfAutoYN)
        LogIt_Always(text);
    else
        LogIt(text);
    ShowWarning(text);
    Email_FilingNote_Update(emailId, note);
}

void Email_FilingNote_Update(qint32 emailId, const QString &note)
{
    zym::Database *email = EmailDB();
    if (emailId == 0 || !email || !hasFilingNoteField(*email))
        return;
    const QVariant value = note.isEmpty() ? zym::nullValue() : QVariant(note);
    DB_Email_Execute(QStringLiteral("UPDATE Email SET FilingNote = ? WHERE EmailID = ? AND FilingNote IS NOT ?"),
                     {value, emailId, value});
}
