// WindowsModuleData: the agent's window module, carried inside the program so that the agent stays
// one file wherever it is copied.
#ifndef ZYM_AGENT_WINDOWS_MODULE_FILE
#error "ZYM_AGENT_WINDOWS_MODULE_FILE names the module to carry"
#endif

// The module's SHA-256, written when the module is built: it stands in the text below so that
// this source changes with the module (the assembler reads the module, the compiler cache only
// this text).
#include "ZymAgentWindowsStamp.h"

__asm__("/* module sha256 " ZYM_AGENT_WINDOWS_MODULE_SHA256 " */\n"
        ".section .rodata\n"
        ".balign 64\n"
        ".globl zym_agent_windows_module_begin\n"
        ".hidden zym_agent_windows_module_begin\n"
        "zym_agent_windows_module_begin:\n"
        ".incbin \"" ZYM_AGENT_WINDOWS_MODULE_FILE "\"\n"
        ".globl zym_agent_windows_module_end\n"
        ".hidden zym_agent_windows_module_end\n"
        "zym_agent_windows_module_end:\n"
        ".previous\n");
