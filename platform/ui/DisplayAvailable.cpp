// DisplayAvailable: the display read from the environment.
#include "platform/ui/DisplayAvailable.h"

#include <QtGlobal>

namespace zym {

bool displayAvailable()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace zym
