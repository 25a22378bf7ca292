// RefreshTimer: the minute count and the interval rule of the list's refresh.
#include "filer/lists/RefreshTimer.h"

#include "common/MailboxSettings.h"
#include "common/ParamTable.h"
#include "common/ValueHelpers.h"

namespace zym {

bool RefreshCount::tick()
{
    minsCount += stepMins;
    // The comparison is strict, so reaching the interval is not enough. With a step of 5 and an
    // interval of 30, the sixth tick gives 30 and returns false; the seventh gives 35 and returns
    // true.
    if (minsCount <= intervalMins)
        return false;
    minsCount = 0;
    return true;
}

namespace {

qint32 wholeMinutes(const QVariant &value)
{
    if (isNullValue(value) || isEmptyValue(value))
        return 0;
    return toLong(leadingNumber(value.toString())).value_or(0);
}

} // namespace

} // namespace zym

qint32 zTimer_IntervalMins(qint32 mailboxId)
{
    const QString setting = QLatin1String(zym::kRefreshIntervalSetting);
    qint32 minutes = zym::wholeMinutes(prmGetf_Mailbox_FieldValue2(mailboxId, setting));
    // A stored 0 is treated like a missing value and falls through to Param, then to the default.
    // A negative number stops the search and is returned as it is.
    if (minutes == 0)
        minutes = zym::wholeMinutes(Get_Param(setting));
    if (minutes == 0) {
        minutes = zym::kRefreshIntervalDefault;
        Set_Param(setting, minutes);
    }
    return minutes;
}
