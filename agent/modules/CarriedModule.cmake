# Modules the agent carries inside its own file (still one file for the installer and the
# launcher) and loads from memory when a run needs them.

set(zym_carried_module_stamps ${CMAKE_BINARY_DIR}/agent/modules/stamp)
set(zym_carried_module_script ${CMAKE_CURRENT_LIST_DIR}/ModuleStamp.cmake)

# zym_carried_module(target MACRO): the module target without its debug information, as the
# program carries it, and a header defining MACRO as the module's SHA-256. The program's source
# that carries the module includes that header: the assembler reads the module itself, which the
# compiler cache never sees, so the header is what makes a changed module compile anew. Sets
# <target>_carried to the stripped file and <target>_stamp to the header, in the caller's scope.
function(zym_carried_module target macro)
  set(carried ${CMAKE_CURRENT_BINARY_DIR}/${target}.carried.so)
  set(stamp ${zym_carried_module_stamps}/${target}Stamp.h)
  add_custom_command(OUTPUT ${carried} ${stamp}
    COMMAND ${CMAKE_OBJCOPY} --strip-debug $<TARGET_FILE:${target}> ${carried}
    COMMAND ${CMAKE_COMMAND} -DMODULE=${carried} -DOUT=${stamp} -DMACRO=${macro} -P ${zym_carried_module_script}
    DEPENDS ${target} ${zym_carried_module_script}
    VERBATIM)
  add_custom_target(${target}_carried DEPENDS ${carried} ${stamp})
  set(${target}_carried ${carried} PARENT_SCOPE)
  set(${target}_stamp ${stamp} PARENT_SCOPE)
endfunction()
