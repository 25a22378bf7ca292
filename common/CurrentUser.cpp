// CurrentUser: finding the current user by the login name and loading a user by number, under the program's rules.
#include "common/CurrentUser.h"

#include "common/DataFiles.h"
#include "common/Messages.h"
#include "common/ProgramRules.h"
#include "common/ProgramState.h"
#include "common/RecordAccess.h"
#include "common/RecordHelpers.h"
#include "common/SystemHelpers.h"
#include "common/ValueHelpers.h"

#include "platform/ui/UiServices.h"

namespace {

// Null counts as 0, and so does text that toLong cannot turn into a number; callers here read 0 as
// no user.
qint32 wholeNumber(const QVariant &value)
{
    return zym::toLong(zym::leadingNumber(zym::valueText(Nz(value, 0)))).value_or(0);
}

QString mainNotOpen() { return zym::openFailureText(zym::DatabaseKind::Main, QStringLiteral("The main data file is not open")); }

// Searches without loading anything; 0 covers an empty login name, a missing row and, under the
// filer's rules, a main data file that is not open.
qint32 lookUpLoginName()
{
    const bool filerWay = zym::programRules().userLookupTrimsAndReports;
    QString loginName = Get_WindowsUserName();
    if (filerWay)
        loginName = loginName.trimmed();
    // Leaves before the search, so that a zmtUser row with a blank WindowsUserID can never match.
    if (loginName.isEmpty())
        return 0;
    if (!filerWay)
        return wholeNumber(Getf_FindValue(QStringLiteral("zmtUser"), QStringLiteral("UserIDNo"), loginName,
                                          QStringLiteral("WindowsUserID")));
    // Fetching the handle here lets a closed data file be reported apart from a name without a
    // row.
    zym::Database *mainData = CurrentDB();
    if (!mainData) {
        zym::UiServices::current().message(mainNotOpen() + QStringLiteral(" Get_UserIDNo()"));
        return 0;
    }
    return wholeNumber(Getf_FindValue_DB(mainData, QStringLiteral("zmtUser"), QStringLiteral("UserIDNo"), loginName,
                                         QStringLiteral("WindowsUserID")));
}

} // namespace

qint32 Get_UserIDNo()
{
    zym::ProgramState &state = zym::g_programState;
    if (state.currentUserIdNo != 0 || state.lookingUpUser)
        return state.currentUserIdNo;
    // The lookup's own log lines and audit fields ask for the user again, and must not start a
    // second lookup.
    struct LookingUp {
        // The flag stays up through zUser_Load as well, and the destructor lowers it on every way
        // out; left up, it would stop all later lookups.
        LookingUp() { zym::g_programState.lookingUpUser = true; }
        ~LookingUp() { zym::g_programState.lookingUpUser = false; }
    } lookingUp;
    const qint32 userIdNo = lookUpLoginName();
    if (userIdNo != 0)
        zUser_Load(userIdNo);
    // This is the number found, even if zUser_Load failed and left currentUserIdNo at 0; the next
    // call then searches again.
    return userIdNo;
}

void zUser_Load(qint32 userIdNo)
{
    const zym::ProgramRules &rules = zym::programRules();
    if (userIdNo == 0 && !rules.userZeroLoads)
        return;
    zym::Database *mainData = CurrentDB();
    if (!mainData) {
        if (rules.userLookupTrimsAndReports)
            ShowErr(mainNotOpen());
        return;
    }
    const zym::Result<QVariant> found = zym::findFirst(*mainData, QStringLiteral("zmtUser"), QStringLiteral("UserIDNo"),
                                                       userIdNo, QStringLiteral("UserIDNo"));
    // A failed query says nothing about whether the row exists, so the current user is kept,
    // unlike the empty result below.
    if (!found) {
        ShowErr(found.errorText());
        return;
    }
    if (zym::isEmptyValue(found.value())) {
        // Emptied before the report, so that nothing the report reads from the state still names
        // the former user.
        zym::g_programState.currentUserIdNo = 0;
        ShowErr(rules.userNotFoundNamesNumber
                    ? QStringLiteral("User ID or Password not found for User ID No ") + QString::number(userIdNo)
                    : QStringLiteral("User ID or Password not found."));
        return;
    }
    zUser_SetGlobals(found.value());
}

void zUser_SetGlobals(const QVariant &userIdNo) { zym::g_programState.currentUserIdNo = wholeNumber(userIdNo); }

namespace zym {

void clearCurrentUser()
{
    g_programState.currentUserIdNo = 0;
    g_programState.lookingUpUser = false;
}

} // namespace zym
