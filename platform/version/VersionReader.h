// Version texts: the running program's own, and the one a program file carries in its marker.
#pragma once

#include <QString>

namespace zym {

// The reader takes a program file in chunks of this size; a marker may straddle two of them.
inline constexpr qint64 kVersionMarkerChunkSize = 64 * 1024;

// The version in the marker that a program file carries (ZYM_EMBED_VERSION_MARKER), four numbers
// joined by "." such as "2.0.0.0"; an empty text when the file is missing, unreadable or has no
// marker. The file is read chunk by chunk, never whole.
QString readVersionMarker(const QString &filePath);

// The version in a marker's own text ("ZYM-VERSION:2.0.0.0;" gives "2.0.0.0"); empty when the text
// is no marker.
QString versionOfMarker(const char *marker);

// The running program's version: major, minor and revision joined by "." ("2.0.0").
QString currentProgramVersion();

// The version this build writes into its program files' markers ("2.0.0.0").
QString currentFileVersion();

} // namespace zym
