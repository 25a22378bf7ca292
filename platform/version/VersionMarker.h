// ZYM_EMBED_VERSION_MARKER: the version text each program carries in its file for the version reader.
#pragma once

#include "platform/version/ProjectVersion.h"

// The marker reads "ZYM-VERSION:" then the four-number file version then ";". The reader accepts
// only a short run of version characters between the two, so stray bytes that happen to spell the
// prefix are not taken for a version.
#define ZYM_VERSION_MARKER_PREFIX "ZYM-VERSION:"
#define ZYM_VERSION_MARKER_END ";"

// "used" keeps the compiler from dropping the unreferenced array; "retain" keeps a linker that
// collects unused sections from dropping it.
#if defined(__has_attribute)
#if __has_attribute(retain)
#define ZYM_VERSION_MARKER_KEEP __attribute__((used, retain))
#endif
#endif
#ifndef ZYM_VERSION_MARKER_KEEP
#define ZYM_VERSION_MARKER_KEEP __attribute__((used))
#endif

// Written once, at namespace scope, in the source file that holds a program's main().
#define ZYM_EMBED_VERSION_MARKER()                                                                                    \
    ZYM_VERSION_MARKER_KEEP static const char zymVersionMarker[] =                                                    \
        ZYM_VERSION_MARKER_PREFIX ZYM_FILE_VERSION_TEXT ZYM_VERSION_MARKER_END
