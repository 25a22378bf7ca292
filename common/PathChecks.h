// PathChecks: whether a name or a relative entry from the settings stays inside the folder it is joined to.
#pragma once

#include <QString>

namespace zym {

// Whether a name can stand for one file directly inside a folder: not empty, not "." or "..", no
// "/" or "\" and no control characters. Such a name never leads a write outside the folder.
bool isPlainFileName(const QString &name);

// Whether a relative entry of a file or folder list names something inside the folder it is
// joined to: not empty, not absolute, and no empty, "." or ".." component.
bool isInsideEntry(const QString &entry);

} // namespace zym
