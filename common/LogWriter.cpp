// LogWriter: the log line, the main file and its fallback, and the guard against report loops.
#include "common/LogWriter.h"

#include "common/FileHelpers.h"
#include "common/Messages.h"

#include <QFile>
#include <QRandomGenerator>

#include <atomic>
#include <utility>

#include <cerrno>
#include <climits>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym {

namespace {

std::atomic<LogWriter *> g_current{nullptr};

LogWriter &defaultWriter()
{
    static LogWriter writer;
    return writer;
}

} // namespace

// The log kept open. Each line first makes sure the file kept is still the one at the log's path,
// as renaming, deleting or replacing the file at the path opens the log afresh. For the first
// kPathLookLines lines it looks at the path (a stat walks it); from then on a watch on the file tells:
// renaming, deleting or replacing it queues an event on the watch before that call returns, so a
// line finds out with one read. Taking a watch down costs the program's end some ten milliseconds
// of waiting in the kernel, which only a log of many lines wins back: a short run, as one that
// finds no new mail, never takes one. Where no watch can be had the path is looked at for each line.
struct LogWriter::KeptFile {
    QString path;
    QFile file;
    dev_t device = 0;
    ino_t inode = 0;
    int watch = -1;
    int linesChecked = 0;

    ~KeptFile()
    {
        if (watch >= 0)
            ::close(watch);
    }
    // Whether the file kept is the one at the path.
    bool atPath() const
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
    }
    // Whether the file kept is still the one at the path, before a line goes to it.
    bool stillAtPath()
    {
        if (watch >= 0) {
            char events[sizeof(inotify_event) + NAME_MAX + 1];
            const ssize_t n = ::read(watch, events, sizeof events);
            return n < 0 && errno == EAGAIN;
        }
        if (++linesChecked > kPathLookLines)
            takeWatch();
        return atPath();
    }
    // Sets the watch on the path; the stat after it tells that the watch is on the file kept.
    void takeWatch()
    {
        linesChecked = 0;
        watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch >= 0
            && ::inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF) < 0) {
            ::close(watch);
            watch = -1;
        }
    }
};

QDateTime LocalClock::at(qint64 msecsSinceEpoch)
{
    constexpr qint64 kQuarterHour = 15 * 60 * 1000;
    if (msecsSinceEpoch < m_from || msecsSinceEpoch >= m_until) {
        m_offsetSeconds = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).offsetFromUtc();
        m_from = msecsSinceEpoch - (((msecsSinceEpoch % kQuarterHour) + kQuarterHour) % kQuarterHour);
        m_until = m_from + kQuarterHour;
    }
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::OffsetFromUTC, m_offsetSeconds);
}

QDateTime LocalClock::now() { return at(QDateTime::currentMSecsSinceEpoch()); }

LogWriter::LogWriter(LogSettings settings) : m_settings(std::move(settings)) {}

LogWriter::~LogWriter() = default;

void LogWriter::setSettings(LogSettings settings)
{
    m_settings = std::move(settings);
    m_kept.reset();
}

namespace {

// "dd/MM HH:mm:ss | UserIDNo: n | ", put together by hand: a format text is parsed again at every
// call. Without a valid time the time is left out.
QByteArray linePrefix(const QDateTime &time, qint64 userIdNo)
{
    QByteArray prefix;
    prefix.reserve(48);
    if (time.isValid()) {
        const QDate date = time.date();
        const QTime clock = time.time();
        const int parts[] = {date.day(), date.month(), clock.hour(), clock.minute(), clock.second()};
        const char separators[] = {'/', ' ', ':', ':', ' '};
        char stamp[15];
        for (int i = 0; i < 5; ++i) {
            stamp[i * 3] = char('0' + parts[i] / 10);
            stamp[i * 3 + 1] = char('0' + parts[i] % 10);
            stamp[i * 3 + 2] = separators[i];
        }
        prefix.append(stamp, 14);
    }
    prefix.append(" | UserIDNo: ");
    prefix.append(QByteArray::number(userIdNo));
    prefix.append(" | ");
    return prefix;
}

} // namespace

QString LogWriter::formatLine(const QDateTime &time, qint64 userIdNo, const QString &text)
{
    return QString::fromLatin1(linePrefix(time, userIdNo)) + text;
}

QByteArray LogWriter::lineBytes(const QDateTime &time, qint64 userIdNo, const QString &text)
{
    // Made as the bytes that go to the file, without the line as a text in between.
    QByteArray bytes = linePrefix(time, userIdNo);
    bytes.append(text.toUtf8());
    bytes.append('\n');
    return bytes;
}

namespace {

struct Busy {
    bool &flag;
    explicit Busy(bool &f) : flag(f) { flag = true; }
    ~Busy() { flag = false; }
};

} // namespace

void LogWriter::write(const QString &text)
{
    std::lock_guard lock(m_mutex);
    if (m_writing)
        return;
    if (!m_settings.enabled || !m_settings.enabled())
        return;
    if (m_held) {
        m_held->append(text);
        return;
    }
    Busy busy(m_writing);
    writeLine(text);
}

void LogWriter::hold(QStringList *lines)
{
    std::lock_guard lock(m_mutex);
    m_held = lines;
}

void LogWriter::writeHeld(const QStringList &lines)
{
    std::lock_guard lock(m_mutex);
    if (m_held) {
        *m_held += lines;
        return;
    }
    if (m_writing)
        return;
    Busy busy(m_writing);
    if (!lines.isEmpty())
        writeLines(lines);
}

void LogWriter::writeLine(const QString &text) { writeLines({text}); }

void LogWriter::writeLines(const QStringList &texts)
{
    const QString logFile = m_settings.logFile ? m_settings.logFile() : QString();
    if (logFile.isEmpty())
        return;
    const qint64 user = m_settings.userIdNo ? m_settings.userIdNo() : 0;
    QDateTime now;
    QByteArray prefix;
    if (m_settings.clock) {
        now = m_settings.clock();
        prefix = linePrefix(now, user);
    } else {
        // The local time changes its offset only at a whole second, so a second's lines share
        // their start.
        const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
        const qint64 second = msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000;
        now = m_clock.at(msecs);
        if (second != m_prefixSecond || user != m_prefixUser) {
            m_prefix = linePrefix(now, user);
            m_prefixSecond = second;
            m_prefixUser = user;
        }
        prefix = m_prefix;
    }
    // Several lines go in one write, made as the bytes the file holds.
    QByteArray bytes;
    for (const QString &text : texts) {
        bytes.append(prefix);
        bytes.append(text.toUtf8());
        bytes.append('\n');
    }
    if (writeKept(logFile, bytes))
        return;

    if (!File_Exists(logFile))
        Folder_CreatePath(fleGet_Path(logFile));
    // The file is opened (made when missing) once, for this line and the ones after it. Where that
    // fails the line is written the usual way, which reports what goes wrong and falls back.
    if (pathCharacterProblem(logFile).isEmpty()) {
        keepOpen(logFile);
        if (writeKept(logFile, bytes))
            return;
    }
    if (!File_Exists(logFile))
        File_Create(logFile);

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
    QStringList lines;
    for (const QString &text : texts)
        lines << formatLine(now, user, text);
    File_PrintLine(number, lines.join(QLatin1Char('\n')), false);
    File_Close(number);
}

bool LogWriter::writeKept(const QString &logFile, const QByteArray &line)
{
    if (!m_kept)
        return false;
    if (m_kept->path != logFile || !m_kept->stillAtPath()) {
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
    if (!kept->file.open(QIODevice::WriteOnly | QIODevice::Append)
        || ::fstat(kept->file.handle(), &st) != 0)
        return;
    kept->device = st.st_dev;
    kept->inode = st.st_ino;
    // The path must still lead to the file opened, or it changed in between and the next line
    // looks again.
    if (!kept->atPath())
        return;
    m_kept = std::move(kept);
}

LogWriter &LogWriter::current()
{
    LogWriter *writer = g_current.load();
    return writer ? *writer : defaultWriter();
}

LogWriter *LogWriter::setCurrent(LogWriter *writer) { return g_current.exchange(writer); }

} // namespace zym
