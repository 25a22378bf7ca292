// XdgDesktopOpener: the desktop opener that hands targets to xdg-open.
#pragma once

#include "platform/process/DesktopOpener.h"

namespace zym {

// Starts xdg-open (or the opener program given) with the target as its one argument; the
// target never passes through a shell.
class XdgDesktopOpener : public DesktopOpener {
public:
    explicit XdgDesktopOpener(QString openerProgram = QStringLiteral("xdg-open"));

    // An error when the target is empty or the opener program cannot be started; what the opened
    // program then does is not followed.
    Status open(const QString &target) override;

private:
    QString m_openerProgram;
};

} // namespace zym
