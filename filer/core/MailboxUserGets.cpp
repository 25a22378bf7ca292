// MailboxUserGets: a mailbox's store name, the current mailbox, and the logged-on user's level and id.
#include "filer/core/MailboxUserGets.h"

#include "filer/core/DataFiles.h"
#include "filer/core/Globals.h"
#include "filer/core/RecordHelpers.h"

#include "common/ValueHelpers.h"

QString prmGetf_EmailStore(qint32 mailboxId)
{
    return zym::valueText(Nz(Getf_Find_DB(EmailDB(), QStringLiteral("zmtMailbox"), QStringLiteral("EmailStore"), mailboxId,
                                          QStringLiteral("MailboxID")),
                             QString()));
}

qint32 Get_MailboxID() { return gnMailboxID; }

qint32 Get_UserIDLEvelID() { return gnUserLevelID; }

QString Get_UserID() { return gsUserID; }

namespace zym {

void clearFilerUserCache() { clearCurrentUser(); }

} // namespace zym
