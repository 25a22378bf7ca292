// Log: LogIt and LogWrite over the current log writer.
#include "common/Log.h"

#include "common/LogWriter.h"

#include "platform/ui/UiServices.h"

#include <exception>

void LogIt(const QString &text)
{
    try {
        LogWrite(text);
    } catch (const std::exception &e) {
        zym::UiServices::current().message(QString::fromLocal8Bit(e.what()));
    }
}

void LogWrite(const QString &text) { zym::LogWriter::current().write(text); }
