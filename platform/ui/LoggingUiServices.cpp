// LoggingUiServices: each box turned into one line for the sink; questions answered by their defaults.
#include "platform/ui/LoggingUiServices.h"

namespace zym {

LoggingUiServices::LoggingUiServices(LineSink sink) : m_sink(std::move(sink)) {}

LoggingUiServices::LineSink LoggingUiServices::streamSink(std::FILE *stream)
{
    // The sink keeps only the pointer, so the stream must stay open for as long as the sink may be
    // called; nothing here closes it.
    return [stream](const QString &line) {
        const QByteArray bytes = line.toLocal8Bit() + '\n';
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
        std::fflush(stream);
    };
}

void LoggingUiServices::writeLine(const QString &kind, const QString &title, const QString &text) const
{
    // Calling an empty std::function would throw, so a missing sink ends the call here.
    if (!m_sink)
        return;
    QString line = kind + QStringLiteral(" (") + title + QStringLiteral("): ") + text;
    // The pair goes first, so that it counts as one break: "a\r\nb" becomes "a / b". With the
    // single characters first it would end as "a  / b", with a stray space from the carriage
    // return. Folding the joined line covers breaks in the title too.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    line.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    m_sink(line);
}

void LoggingUiServices::showBox(UiCallKind kind, const QString &text, const QString &title)
{
    // A kind that none of the three tests matches is labelled as a plain message.
    const QString label = kind == UiCallKind::Error         ? QStringLiteral("Error")
                          : kind == UiCallKind::Warning     ? QStringLiteral("Warning")
                          : kind == UiCallKind::Information ? QStringLiteral("Information")
                                                            : QStringLiteral("Message");
    writeLine(label, title, text);
}

bool LoggingUiServices::askConfirm(const QString &question, const QString &title)
{
    writeLine(QStringLiteral("Question, answered No"), title, question);
    return false;
}

std::optional<QString> LoggingUiServices::askInput(const QString &prompt, const QString &title,
                                                   const QString &defaultText, InputEcho)
{
    // Only the prompt: the offered text may be a password's.
    writeLine(QStringLiteral("Input, answered with the offered text"), title, prompt);
    // The caller sees an accepted answer, even when the offered text is empty; std::nullopt would
    // mean a cancelled box.
    return defaultText;
}

std::optional<QString> LoggingUiServices::askFolder(const QString &title, const QString &startFolder)
{
    // The picker has no message of its own, so the start folder stands in the text's place.
    writeLine(QStringLiteral("Folder picker, cancelled"), title, startFolder);
    return std::nullopt;
}

void LoggingUiServices::setStatusLine(const QString &) {}

void LoggingUiServices::closeStatusLine() {}

void LoggingUiServices::soundBeep() {}

} // namespace zym
