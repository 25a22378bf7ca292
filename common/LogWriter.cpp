// LogWriter: the log line, the main file and its fallback, and the guard against report loops.
#include "common/LogWriter.h"

#include "common/FileHelpers.h"
#include "common/Messages.h"

#include <QRandomGenerator>

#include <atomic>
#include <utility>

namespace zym {

namespace {

std::atomic<LogWriter *> g_current{nullptr};

LogWriter &defaultWriter()
{
    static LogWriter writer;
    return writer;
}

} // namespace

LogWriter::LogWriter(LogSettings settings) : m_settings(std::move(settings)) {}

void LogWriter::setSettings(LogSettings settings) { m_settings = std::move(settings); }

QString LogWriter::formatLine(const QDateTime &time, qint64 userIdNo, const QString &text)
{
    return time.toString(QStringLiteral("dd/MM HH:mm:ss")) + QStringLiteral(" | UserIDNo: ")
           + QString::number(userIdNo) + QStringLiteral(" | ") + text;
}

void LogWriter::write(const QString &text)
{
    if (m_writing)
        return;
    if (!m_settings.enabled || !m_settings.enabled())
        return;
    struct Busy {
        bool &flag;
        explicit Busy(bool &f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(m_writing);
    writeLine(text);
}

void LogWriter::writeLine(const QString &text)
{
    const QString logFile = m_settings.logFile ? m_settings.logFile() : QString();
    if (logFile.isEmpty())
        return;

    if (!File_Exists(logFile)) {
        Folder_CreatePath(fleGet_Path(logFile));
        File_Create(logFile);
    }

    int number = File_Open2(logFile, QStringLiteral("Append"), true);
    QString fallback;
    if (number == 0) {
        const QString name = m_settings.logFileName ? m_settings.logFileName() : QString();
        // A name too short to lose its extension leaves no fallback: the line is lost quietly.
        if (name.size() < 4)
            return;
        const int n = m_settings.fallbackNumber ? m_settings.fallbackNumber()
                                                : static_cast<int>(QRandomGenerator::global()->bounded(100));
        const QString folder = m_settings.logFolder ? m_settings.logFolder() : fleGet_Path(logFile);
        fallback = folder + name.left(name.size() - 4) + QString::number(n) + QStringLiteral(".txt");
        number = File_Open2(fallback, QStringLiteral("Append"), false);
    }

    if (number == 0) {
        ShowErr(QStringLiteral("Cannot open file ") + fallback + QStringLiteral("!!!!"));
        return;
    }
    const QDateTime now = m_settings.clock ? m_settings.clock() : QDateTime::currentDateTime();
    const qint64 user = m_settings.userIdNo ? m_settings.userIdNo() : 0;
    File_PrintLine(number, formatLine(now, user, text), false);
    File_Close(number);
}

LogWriter &LogWriter::current()
{
    LogWriter *writer = g_current.load();
    return writer ? *writer : defaultWriter();
}

LogWriter *LogWriter::setCurrent(LogWriter *writer) { return g_current.exchange(writer); }

} // namespace zym
