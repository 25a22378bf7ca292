// Log: the routines through which every part of a program writes its log.
#pragma once

#include <QString>

// Writes one line to the log through the current log writer (zym::LogWriter::current()).
void LogIt(const QString &text);
// The writer's own step; LogIt calls it.
void LogWrite(const QString &text);
