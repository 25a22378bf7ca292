// LogWriter: the log line, the main file and its fallback, and the guard against report loops.
#include "common/LogWriter.h"

#include "common/FileHelpers.h"
#include "common/Messages.h"

#include <QFile>
#include <QRandomGenerator>

#include <atomic>
#include <utility>

#include <sys/stat.h>

namespace zym {

namespace {

std::atomic<LogWriter *> g_current{nullptr};

LogWriter &defaultWriter()
{
    static LogWriter writer;
    return writer;
}

} // namespace

struct LogWriter::KeptFile {
    QString path;
    QFile file;
    dev_t device = 0;
    ino_t inode = 0;
};

LogWriter::LogWriter(LogSettings settings) : m_settings(std::move(settings)) {}

LogWriter::~LogWriter() = default;

void LogWriter::setSettings(LogSettings settings)
{
    m_settings = std::move(settings);
    m_kept.reset();
}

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
    const QDateTime now = m_settings.clock ? m_settings.clock() : QDateTime::currentDateTime();
    const qint64 user = m_settings.userIdNo ? m_settings.userIdNo() : 0;
    const QString line = formatLine(now, user, text);
    if (writeKept(logFile, (line + QLatin1Char('\n')).toUtf8()))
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
    const bool written = File_PrintLine(number, line, false);
    File_Close(number);
    // A line that went to the fallback file leaves the main file to be tried afresh next time.
    if (written && fallback.isEmpty())
        keepOpen(logFile);
}

bool LogWriter::writeKept(const QString &logFile, const QByteArray &line)
{
    if (!m_kept)
        return false;
    struct stat st {};
    if (m_kept->path != logFile || ::stat(QFile::encodeName(logFile).constData(), &st) != 0
        || st.st_dev != m_kept->device || st.st_ino != m_kept->inode) {
        m_kept.reset();
        return false;
    }
    if (m_kept->file.write(line) == line.size() && m_kept->file.flush())
        return true;
    // The line is written again the way the first line was, which reports what goes wrong.
    m_kept.reset();
    return false;
}

void LogWriter::keepOpen(const QString &logFile)
{
    auto kept = std::make_unique<KeptFile>();
    kept->path = logFile;
    kept->file.setFileName(logFile);
    struct stat st {};
    // Opened without creating: a log that is gone again is made by the next line's usual way.
    if (!kept->file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly)
        || ::fstat(kept->file.handle(), &st) != 0)
        return;
    kept->device = st.st_dev;
    kept->inode = st.st_ino;
    m_kept = std::move(kept);
}

LogWriter &LogWriter::current()
{
    LogWriter *writer = g_current.load();
    return writer ? *writer : defaultWriter();
}

LogWriter *LogWriter::setCurrent(LogWriter *writer) { return g_current.exchange(writer); }

} // namespace zym
