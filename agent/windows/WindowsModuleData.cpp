// WindowsModuleData: the agent's window module, carried inside the program so that the agent stays
// one file wherever it is copied.
#ifndef ZYM_AGENT_WINDOWS_MODULE_FILE
#error "ZYM_AGENT_WINDOWS_MODULE_FILE names the module to carry"
#endif

__asm__(".section .rodata\n"
        ".balign 64\n"
        ".globl zym_agent_windows_module_begin\n"
        ".hidden zym_agent_windows_module_begin\n"
        "zym_agent_windows_module_begin:\n"
        ".incbin \"" ZYM_AGENT_WINDOWS_MODULE_FILE "\"\n"
        ".globl zym_agent_windows_module_end\n"
        ".hidden zym_agent_windows_module_end\n"
        "zym_agent_windows_module_end:\n"
        ".previous\n");
