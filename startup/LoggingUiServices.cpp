// LoggingUiServices: the UI services of an unattended launcher run, which log what a box would show.
#include "startup/LoggingUiServices.h"

namespace zym {

// Turns each box, question and input prompt into one line of its own copy of the log and answers
// at once, so that a run never waits for a person. Status lines and beeps leave no trace.
LoggingUiServices::LoggingUiServices(LauncherLog log) : m_log(std::move(log)) {}

void LoggingUiServices::showBox(UiCallKind kind, const QString &text, const QString &title)
{
    Q_UNUSED(title);
    // Any kind other than Error and Warning is labelled as a message; a warning "Disk full" is
    // logged as "Warning: Disk full".
    const QString label = kind == UiCallKind::Error     ? QStringLiteral("Error: ")
                          : kind == UiCallKind::Warning ? QStringLiteral("Warning: ")
                                                        : QStringLiteral("Message: ");
    m_log.write(label + text);
}

bool LoggingUiServices::askConfirm(const QString &question, const QString &title)
{
    Q_UNUSED(title);
    m_log.write(QStringLiteral("Question, answered No: ") + question);
    return false;
}

std::optional<QString> LoggingUiServices::askInput(const QString &prompt, const QString &title,
                                                   const QString &defaultText, InputEcho echo)
{
    Q_UNUSED(title);
    Q_UNUSED(echo);
    // Only the prompt is logged, not the text handed back. The result always holds a value, even
    // when that text is empty.
    m_log.write(QStringLiteral("Input, answered with the offered text: ") + prompt);
    return defaultText;
}

void LoggingUiServices::setStatusLine(const QString &text)
{
    Q_UNUSED(text);
}

void LoggingUiServices::closeStatusLine() {}

void LoggingUiServices::soundBeep() {}

} // namespace zym
