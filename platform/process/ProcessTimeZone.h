// ProcessTimeZone: the machine's time zone read once per process instead of at every local time.
#pragma once

namespace zym {

// Without TZ the C library looks at /etc/localtime again for every local time it gives (a stat each
// time, and the whole file when it has changed); with TZ naming that file it reads it once. So a
// process that has no TZ of its own gets TZ=":/etc/localtime", which names the same zone: a change
// of the machine's zone shows from the next start. A TZ given is left as it is. Call it first
// thing in main, before any thread starts.
void readTimeZoneOnce();

} // namespace zym
