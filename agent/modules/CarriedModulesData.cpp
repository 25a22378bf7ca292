// CarriedModulesData: the agent's modules, carried inside the program so that the agent stays one
// file wherever it is copied.
#include "agent/modules/CarriedModule.h"

#include "agent/modules/MailPartsEntry.h"
#include "agent/windows/AgentWindowsEntry.h"

#if !defined(ZYM_AGENT_WINDOWS_MODULE_FILE) || !defined(ZYM_AGENT_MIME_MODULE_FILE) || !defined(ZYM_AGENT_IMAP_MODULE_FILE)
#error "the ZYM_AGENT_*_MODULE_FILE definitions name the modules to carry"
#endif

// Each module's SHA-256, written when the module is built: it stands in the text below so that
// this source changes with the module (the assembler reads the module, the compiler cache only
// this text).
#include "ZymAgentImapStamp.h"
#include "ZymAgentMimeStamp.h"
#include "ZymAgentWindowsStamp.h"

#define ZYM_CARRY(symbol, file, sha256)                                                                                \
    __asm__("/* " #symbol " sha256 " sha256 " */\n"                                                                    \
            ".section .rodata\n"                                                                                       \
            ".balign 64\n"                                                                                             \
            ".globl " #symbol "_begin\n"                                                                               \
            ".hidden " #symbol "_begin\n" #symbol "_begin:\n"                                                          \
            ".incbin \"" file "\"\n"                                                                                   \
            ".globl " #symbol "_end\n"                                                                                 \
            ".hidden " #symbol "_end\n" #symbol "_end:\n"                                                              \
            ".previous\n");                                                                                            \
    extern "C" const char symbol##_begin[];                                                                            \
    extern "C" const char symbol##_end[]

ZYM_CARRY(zym_agent_windows_module, ZYM_AGENT_WINDOWS_MODULE_FILE, ZYM_AGENT_WINDOWS_MODULE_SHA256);
ZYM_CARRY(zym_agent_mime_module, ZYM_AGENT_MIME_MODULE_FILE, ZYM_AGENT_MIME_MODULE_SHA256);
ZYM_CARRY(zym_agent_imap_module, ZYM_AGENT_IMAP_MODULE_FILE, ZYM_AGENT_IMAP_MODULE_SHA256);

namespace zym {

const CarriedModule kWindowsModule{"ZymAgentWindows", zym_agent_windows_module_begin, zym_agent_windows_module_end,
                                   ZYM_AGENT_WINDOWS_ENTRY};
const CarriedModule kMimeModule{"ZymAgentMime", zym_agent_mime_module_begin, zym_agent_mime_module_end,
                                ZYM_AGENT_MIME_ENTRY};
const CarriedModule kImapModule{"ZymAgentImap", zym_agent_imap_module_begin, zym_agent_imap_module_end,
                                ZYM_AGENT_IMAP_ENTRY};

} // namespace zym
