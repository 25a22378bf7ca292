// AgentUser: loading the run's user and finding it by the login name.
#include "agent/core/AgentUser.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentRecords.h"

#include "common/Messages.h"
#include "common/RecordAccess.h"
#include "common/SystemHelpers.h"
#include "common/ValueHelpers.h"

namespace {

qint32 wholeNumber(const QVariant &value)
{
    return zym::toLong(zym::leadingNumber(zym::valueText(value))).value_or(0);
}

// Set while the login name is being looked up: the lookup's own log lines and audit fields ask
// for the user again, and must not start a second lookup.
bool g_lookingUp = false;

} // namespace

qint32 Get_UserIDNo()
{
    if (gnUserIDNo != 0 || g_lookingUp)
        return gnUserIDNo;
    struct LookingUp {
        LookingUp() { g_lookingUp = true; }
        ~LookingUp() { g_lookingUp = false; }
    } lookingUp;
    const QString loginName = Get_WindowsUserName();
    if (loginName.isEmpty())
        return 0;
    const qint32 userIdNo = wholeNumber(Nz(Getf_FindValue(QStringLiteral("zmtUser"), QStringLiteral("UserIDNo"), loginName,
                                                          QStringLiteral("WindowsUserID")),
                                           0));
    if (userIdNo != 0)
        zUser_Load(userIdNo);
    return userIdNo;
}

void zUser_Load(qint32 userIdNo)
{
    zym::Database *database = CurrentDB();
    if (!database)
        return;
    const zym::Result<QVariant> found =
        zym::findFirst(*database, QStringLiteral("zmtUser"), QStringLiteral("UserIDNo"), userIdNo, QStringLiteral("UserIDNo"));
    if (!found) {
        ShowErr(found.errorText());
        return;
    }
    if (zym::isEmptyValue(found.value())) {
        gnUserIDNo = 0;
        ShowErr(QStringLiteral("User ID or Password not found for User ID No ") + QString::number(userIdNo));
        return;
    }
    zUser_SetGlobals(found.value());
}

void zUser_SetGlobals(const QVariant &userIdNo) { gnUserIDNo = wholeNumber(Nz(userIdNo, 0)); }
