// LoggingUiServices: the UI services of an unattended run, which write each box as one line to a sink.
#pragma once

#include "platform/ui/UiServices.h"

#include <cstdio>
#include <functional>

namespace zym {

// Shows nothing and never waits. Each box, question and input box becomes one line handed to the
// sink, "<kind> (<title>): <text>", its own line breaks folded into " / " so that a log or the
// error output keeps one line per box. A question gets the answer its default button gives, No;
// an input box gets the offered text; the folder picker is cancelled. The status line and the beep leave no trace.
//
// The sink decides where the lines go: the installer passes its error output (streamSink), where
// the program that started it or cron's mail finds them; the launcher passes its log file.
class LoggingUiServices : public UiServices {
public:
    using LineSink = std::function<void(const QString &line)>;

    // An empty sink drops every line.
    explicit LoggingUiServices(LineSink sink);

    // A sink that writes each line to the stream in the local encoding and flushes it at once,
    // so the line is there even when the program ends abruptly.
    static LineSink streamSink(std::FILE *stream);

protected:
    void showBox(UiCallKind kind, const QString &text, const QString &title) override;
    bool askConfirm(const QString &question, const QString &title) override;
    std::optional<QString> askInput(const QString &prompt, const QString &title, const QString &defaultText,
                                    InputEcho echo) override;
    std::optional<QString> askFolder(const QString &title, const QString &startFolder) override;
    void setStatusLine(const QString &text) override;
    void closeStatusLine() override;
    void soundBeep() override;

private:
    void writeLine(const QString &kind, const QString &title, const QString &text) const;

    LineSink m_sink;
};

} // namespace zym
