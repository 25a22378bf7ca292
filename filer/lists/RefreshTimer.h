// RefreshTimer: the filing screen's minute count and the interval at which it rebuilds its list.
#pragma once

#include <QtGlobal>

namespace zym {

// The setting that holds the minutes between automatic rebuilds of the list.
inline constexpr char kRefreshIntervalSetting[] = "EmailListRefreshIntervalMinutes";
inline constexpr qint32 kRefreshIntervalDefault = 30;

// The screen's refresh count; all 0 until the screen sets it up.
struct RefreshCount {
    qint32 stepMins = 0;     // minutes counted per tick
    qint32 intervalMins = 0; // minutes between rebuilds
    qint32 minsCount = 0;    // minutes counted since the last rebuild

    // One tick: adds the step; true, with the count back at 0, once the count has passed the
    // interval. So rebuilds come every interval plus one ticks, and every tick when the interval
    // is below 0.
    bool tick();
};

} // namespace zym

// The minutes between automatic rebuilds: the logged-on mailbox's EmailListRefreshIntervalMinutes,
// else the Param of that name (each rounded to a whole number, a missing value as 0), else 30,
// which is then stored in Param (the mailbox row is not written).
qint32 zTimer_IntervalMins(qint32 mailboxId);
