# Writes a header that names a carried module's SHA-256, so that the source which carries the
# module changes, for the compiler and its cache, whenever the module does.
file(SHA256 "${MODULE}" hash)
set(text "#define ${MACRO} \"${hash}\"\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE "${OUT}" "${text}")
endif()
