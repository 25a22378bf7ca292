// DesktopOpener: opening a file, folder or web address in the program the desktop chooses for it.
#pragma once

#include "platform/base/Result.h"

#include <QString>

#include <functional>

namespace zym {

// Opens a document, a folder or an address with the program the user's desktop associates with
// it, and returns without waiting for that program. Tests put a recording opener in its place.
class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;

    virtual Status open(const QString &target) = 0;

    // The opener the process uses now: the desktop's own (xdg-open) until another is set.
    static DesktopOpener &current();
    // Makes an opener current (nullptr: back to the desktop's own) and returns the previous one.
    // The caller keeps ownership and keeps it alive while current.
    static DesktopOpener *setCurrent(DesktopOpener *opener);

    // Where a failure that comes after open() has returned is reported (the desktop had no program
    // for the file, say): a program with windows shows it to its user. Unset (or set to nothing):
    // on the error output.
    static void setFailureReport(std::function<void(const QString &)> report);
    static void reportFailure(const QString &text);
};

} // namespace zym
