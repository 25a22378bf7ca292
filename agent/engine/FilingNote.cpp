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
    // A statement that names the field compiles only where the table has it; it reads no row. The
    // schema named: it touches no attached file, which inside a filing batch's transaction would
    // stay locked until the commit. Kept compiled by the handle, so a run asks at the cost of a
    // lookup, where a listing of the table's fields is compiled afresh each time.
    return email.queryValue(QStringLiteral("SELECT FilingNote FROM main.Email LIMIT 0")).ok();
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
