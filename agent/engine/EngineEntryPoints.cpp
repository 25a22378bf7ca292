// EngineEntryPoints: the engine's entry points, which so far only log that their work is not built yet.
#include "agent/engine/EngineEntryPoints.h"

#include "common/Log.h"

namespace {

void notBuiltYet(const QString &routine, const QString &what)
{
    LogIt(routine + QStringLiteral(": ") + what + QStringLiteral(" is not built into this agent yet; nothing was done."));
}

} // namespace

void emEmails_Import_One(qint32 mailboxId, const zym::SessionRef & /*session*/)
{
    notBuiltYet(QStringLiteral("emEmails_Import_One"), QStringLiteral("The import for mailbox %1").arg(mailboxId));
}

void emFileIt_All(qint32 mailboxId)
{
    notBuiltYet(QStringLiteral("emFileIt_All"), QStringLiteral("Filing the ready e-mails of mailbox %1").arg(mailboxId));
}

void emFileIt_One_A() { notBuiltYet(QStringLiteral("emFileIt_One_A"), QStringLiteral("Filing from the hand-off record")); }

void emCheck_Integrity(qint32 mailboxId)
{
    notBuiltYet(QStringLiteral("emCheck_Integrity"), QStringLiteral("The integrity check of mailbox %1").arg(mailboxId));
}
