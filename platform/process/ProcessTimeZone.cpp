// ProcessTimeZone: TZ set to the machine's zone file when the process has none.
#include "platform/process/ProcessTimeZone.h"

#include <cstdlib>
#include <ctime>

namespace zym {

void readTimeZoneOnce()
{
    if (std::getenv("TZ"))
        return;
    ::setenv("TZ", ":/etc/localtime", 0);
    ::tzset();
}

} // namespace zym
