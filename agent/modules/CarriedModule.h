// CarriedModule: a module the agent carries in its own file, loaded from memory when a run needs it.
#pragma once

#include "platform/base/Result.h"

#include <QString>

namespace zym {

// A module's bytes as the program carries them, and the one name it exports.
struct CarriedModule {
    const char *name; // for the loader's list and for errors
    const char *begin;
    const char *end;
    const char *entryName;
};

// Loads the module and calls its entry, which gives the module's table of entry points. An error
// that says why the module could not be loaded; nothing is left loaded then.
Result<const void *> loadCarriedModule(const CarriedModule &module);

// The same for a module whose entry gives a table of type Entry.
template <typename Entry>
Result<const Entry *> loadCarriedModule(const CarriedModule &module)
{
    Result<const void *> loaded = loadCarriedModule(module);
    if (!loaded)
        return loaded.error();
    return static_cast<const Entry *>(loaded.value());
}

// The carried modules (CarriedModulesData.cpp).
extern const CarriedModule kWindowsModule; // the agent's windows and dialogs (Qt Widgets)
extern const CarriedModule kMimeModule;    // the message parser (GMime)
extern const CarriedModule kImapModule;    // the IMAP connection (Qt Network)

} // namespace zym
