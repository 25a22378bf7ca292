// WindowsModule: the window module, loaded from the program's own file.
#include "agent/windows/WindowsModule.h"

#include "agent/modules/CarriedModule.h"

namespace zym {

Result<const AgentWindowsEntry *> loadAgentWindows()
{
    Result<const AgentWindowsEntry *> loaded = loadCarriedModule<AgentWindowsEntry>(kWindowsModule);
    if (!loaded)
        return makeError(QStringLiteral("The agent's windows cannot be loaded: ") + loaded.errorText());
    return loaded;
}

} // namespace zym
