// UnattendedUiServices: the boxes of an unattended installer run, written to standard error instead of shown.
#include "installer/UnattendedUiServices.h"

namespace zym::installer {

UnattendedUiServices::UnattendedUiServices(std::FILE *stream) : m_stream(stream) {}

void UnattendedUiServices::writeLine(const QString &title, const QString &text)
{
    // One line per box, however many lines its text had.
    QString line = title + QStringLiteral(": ") + text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    line.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), m_stream);
    std::fflush(m_stream);
}

void UnattendedUiServices::showBox(UiCallKind, const QString &text, const QString &title)
{
    writeLine(title, text);
}

bool UnattendedUiServices::askConfirm(const QString &question, const QString &title)
{
    writeLine(title, question + QStringLiteral(" (answered No: unattended run)"));
    return false;
}

std::optional<QString> UnattendedUiServices::askInput(const QString &, const QString &, const QString &defaultText,
                                                      InputEcho)
{
    return defaultText;
}

void UnattendedUiServices::setStatusLine(const QString &) {}

void UnattendedUiServices::closeStatusLine() {}

void UnattendedUiServices::soundBeep() {}

} // namespace zym::installer
