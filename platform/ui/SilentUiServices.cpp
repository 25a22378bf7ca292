// SilentUiServices: every call returns at once with the default answer.
#include "platform/ui/SilentUiServices.h"

namespace zym {

void SilentUiServices::showBox(UiCallKind, const QString &, const QString &) {}

bool SilentUiServices::askConfirm(const QString &, const QString &)
{
    return false;
}

std::optional<QString> SilentUiServices::askInput(const QString &, const QString &, const QString &defaultText,
                                                  InputEcho)
{
    return defaultText;
}

void SilentUiServices::setStatusLine(const QString &) {}

void SilentUiServices::closeStatusLine() {}

void SilentUiServices::soundBeep() {}

} // namespace zym
