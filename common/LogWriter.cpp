// LogWriter: the log line, the main file and its fallback, and the guard against report loops.
#include "common/LogWriter.h"

#include "common/FileHelpers.h"
#include "common/Messages.h"

#include "platform/files/Descriptor.h"
#include "platform/files/FileOps.h"
#include "platform/files/FolderHandle.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <atomic>
#include <chrono>
#include <utility>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/file.h>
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

// The most of another account's log copied into the log that takes its place; a log larger than
// this is not taken over (its lines go to the fallback file).
constexpr qint64 kMostLogTakenOver = 64 * 1024 * 1024;
// How long a line waits for a copy of the log another program is making to take the log's place.
constexpr std::chrono::milliseconds kTakeOverWait{5000};

// Takes the kernel's lock on the open log (shared by every line written, alone by a copy that takes
// its place), waiting at most wait for it.
bool lockLog(int fd, int kind, std::chrono::milliseconds wait)
{
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, kind | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        QThread::msleep(5);
    }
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
    files::Descriptor file; // open for appending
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
    // The file is opened (made when missing) once, for this line and the ones after it. A log this
    // account may not write (another account's) is taken over: a copy of it with the lines takes its
    // place. Where neither can be done the line is written the usual way, which reports what goes
    // wrong and falls back.
    if (pathCharacterProblem(logFile).isEmpty()) {
        // A log replaced between its opening and the line is opened again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int refused = keepOpen(logFile);
            if (refused == 0) {
                if (writeKept(logFile, bytes))
                    return;
                continue;
            }
            if (refused != EACCES && refused != EPERM)
                break;
            const TakeOver taken = takeOver(logFile, bytes);
            if (taken == TakeOver::Done)
                return;
            if (taken == TakeOver::Failed)
                break;
        }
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
        // One fallback file for the writer's lines, so that the lines of a run stay together.
        if (m_fallbackNumber < 0)
            m_fallbackNumber = m_settings.fallbackNumber ? m_settings.fallbackNumber()
                                                         : static_cast<int>(QRandomGenerator::global()->bounded(100));
        const QString folder = m_settings.logFolder ? m_settings.logFolder() : fleGet_Path(logFile);
        fallback = folder + name.left(name.size() - 4) + QString::number(m_fallbackNumber) + QStringLiteral(".txt");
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
    if (m_kept->path != logFile) {
        m_kept.reset();
        return false;
    }
    // Each line holds a share of the kernel's lock on the log while it looks whether the file is
    // still the log and writes: a copy of the log made to take its place (takeOver) is made only
    // while no line is being written, so that none goes to the file the copy leaves behind.
    const int fd = m_kept->file.get();
    if (!lockLog(fd, LOCK_SH, kTakeOverWait)) {
        m_kept.reset();
        return false;
    }
    const bool written = m_kept->stillAtPath() && files::writeAll(fd, line);
    (void)::flock(fd, LOCK_UN);
    if (written)
        return true;
    // The line is written again the way the first line was, which reports what goes wrong.
    m_kept.reset();
    return false;
}

int LogWriter::keepOpen(const QString &logFile)
{
    // A new log is shared as any new file of its folder is.
    const int fd = files::openAppending(logFile);
    if (fd < 0)
        return errno;
    keep(logFile, fd);
    return 0;
}

void LogWriter::keep(const QString &logFile, int fd)
{
    auto kept = std::make_unique<KeptFile>();
    kept->path = logFile;
    kept->file.reset(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return;
    kept->device = st.st_dev;
    kept->inode = st.st_ino;
    // The path must still lead to the file opened, or it changed in between and the next line
    // looks again.
    if (!kept->atPath())
        return;
    m_kept = std::move(kept);
}

LogWriter::TakeOver LogWriter::takeOver(const QString &logFile, const QByteArray &lines)
{
    const QFileInfo info(logFile);
    const QString folderPath = info.absolutePath() + QLatin1Char('/');
    const QString name = info.fileName();
    const Result<files::FolderHandle> folder = files::FolderHandle::open(folderPath, folderPath);
    if (!folder)
        return TakeOver::Failed;
    // Only a plain file is taken over: a link or anything else at the log's name stays as it is.
    const Result<int> opened = folder.value().openRead(name);
    if (!opened)
        return TakeOver::Failed;
    const files::Descriptor log(opened.value());
    // A log made read-only (its owner may not write it either) stays so: the lines go to the fallback.
    struct stat st {};
    if (::fstat(log.get(), &st) != 0 || (st.st_mode & S_IWUSR) == 0)
        return TakeOver::Failed;
    // Alone with the log, no line of another program is on its way into it; one that comes
    // meanwhile waits, and then finds the log replaced and goes to the copy.
    if (!lockLog(log.get(), LOCK_EX, kTakeOverWait))
        return TakeOver::Failed;
    if (!folder.value().isAt(name, log.get()))
        return TakeOver::Again;
    const Result<QByteArray> text = files::readWithin(log.get(), kMostLogTakenOver);
    if (!text)
        return TakeOver::Failed;
    const Result<int> made = folder.value().replaceWithNew(name, [&](int fd) {
        return files::writeAll(fd, text.value()) && files::writeAll(fd, lines) ? QString() : qt_error_string(errno);
    });
    if (!made)
        return TakeOver::Failed;
    const int flags = ::fcntl(made.value(), F_GETFL);
    if (flags < 0 || ::fcntl(made.value(), F_SETFL, flags | O_APPEND) != 0) {
        ::close(made.value());
        return TakeOver::Done;
    }
    keep(logFile, made.value());
    return TakeOver::Done;
}

LogWriter &LogWriter::current()
{
    LogWriter *writer = g_current.load();
    return writer ? *writer : defaultWriter();
}

LogWriter *LogWriter::setCurrent(LogWriter *writer) { return g_current.exchange(writer); }

} // namespace zym
