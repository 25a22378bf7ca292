# Shared build settings: warnings, Qt defines and helpers for libraries, programs and tests.

add_library(zym_build_flags INTERFACE)
target_compile_options(zym_build_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
  -Wformat=2 -Wimplicit-fallthrough)
if(ZYM_WERROR)
  target_compile_options(zym_build_flags INTERFACE -Werror)
endif()
target_compile_definitions(zym_build_flags INTERFACE
  QT_NO_KEYWORDS
  QT_DISABLE_DEPRECATED_BEFORE=0x060000)
target_include_directories(zym_build_flags INTERFACE ${PROJECT_SOURCE_DIR})

# zym_library(name SOURCES ... LIBS ...): a static library of the system.
function(zym_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC zym_build_flags ${ARG_LIBS})
endfunction()

# zym_program(name SOURCES ... LIBS ...): one of the shipped programs. Each is bound at once
# (-z now): the loader resolves every symbol when the program starts, not at its first call, so a
# copy whose symbol tables are damaged fails at its start, where the launcher's check of a new copy
# sees it, and not in the middle of a run.
function(zym_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE zym_build_flags ${ARG_LIBS})
  target_link_options(${name} PRIVATE LINKER:-z,now)
endfunction()

# zym_test(name SOURCES ... LIBS ...): a GoogleTest program registered with CTest.
# Tests run on Qt's offscreen platform so that no test ever needs a display.
function(zym_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE zym_build_flags zym_testsupport ${ARG_LIBS} GTest::gtest)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

include(GoogleTest)
