// XdgDesktopOpener: the desktop opener that hands targets to xdg-open.
#pragma once

#include "platform/process/DesktopOpener.h"

namespace zym {

// Starts xdg-open (or the opener program given) with the target as its one argument; the
// target never passes through a shell.
class XdgDesktopOpener : public DesktopOpener {
public:
    explicit XdgDesktopOpener(QString openerProgram = QStringLiteral("xdg-open"));

    // An error when the target is empty or the opener program cannot be started. The opener runs
    // on after open() has returned (and after the caller has ended, when it outlives it); when it
    // then fails (no program for the file, say), the last line of its error output goes to
    // DesktopOpener::reportFailure, once the caller's event loop notices the end.
    Status open(const QString &target) override;

private:
    QString m_openerProgram;
};

} // namespace zym
