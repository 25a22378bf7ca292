// UnattendedUiServices: the boxes of an unattended installer run, written to standard error instead of shown.
#pragma once

#include "platform/ui/UiServices.h"

#include <cstdio>

namespace zym::installer {

// An unattended run has no display and nobody to close a box, so each box becomes one line on
// the error output, where the program that started the installer (or cron's mail) finds it.
// A question gets the default answer, No; nothing ever waits.
class UnattendedUiServices : public UiServices {
public:
    // The stream the lines go to; standard error unless a test gives another.
    explicit UnattendedUiServices(std::FILE *stream = stderr);

protected:
    void showBox(UiCallKind kind, const QString &text, const QString &title) override;
    bool askConfirm(const QString &question, const QString &title) override;
    std::optional<QString> askInput(const QString &prompt, const QString &title, const QString &defaultText,
                                    InputEcho echo) override;
    void setStatusLine(const QString &text) override;
    void closeStatusLine() override;
    void soundBeep() override;

private:
    void writeLine(const QString &title, const QString &text);

    std::FILE *m_stream;
};

} // namespace zym::installer
