// SilentUiServices: the UI services of an unattended run, which show nothing and never wait.
#pragma once

#include "platform/ui/UiServices.h"

namespace zym {

// Shows no box and no status window. A question gets the answer that pressing Enter at once would
// give: No for a confirmation (its default button), the offered text for an input box.
class SilentUiServices : public UiServices {
protected:
    void showBox(UiCallKind kind, const QString &text, const QString &title) override;
    bool askConfirm(const QString &question, const QString &title) override;
    std::optional<QString> askInput(const QString &prompt, const QString &title, const QString &defaultText,
                                    InputEcho echo) override;
    void setStatusLine(const QString &text) override;
    void closeStatusLine() override;
    void soundBeep() override;
};

} // namespace zym
