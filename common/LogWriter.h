// LogWriter: appends one line per call to a program's log file, with a fallback file when it is held.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

namespace zym {

// Where a program's log goes and what its lines carry; each program passes its own.
struct LogSettings {
    // Logging is switched on (asked before every line); empty: off.
    std::function<bool()> enabled;
    // Full path of the log file; the program may compute it once and keep it.
    std::function<QString()> logFile;
    // The log folder (ending in "/") and the log file's name, from which the fallback name is made.
    std::function<QString()> logFolder;
    std::function<QString()> logFileName;
    // The number of the user the program works for, shown in every line; empty: 0.
    std::function<qint64()> userIdNo;
    // The time a line carries; empty: the clock.
    std::function<QDateTime()> clock;
    // The number (0 to 99) in the fallback file's name, asked once for the writer; empty: a random
    // one, chosen once.
    std::function<int()> fallbackNumber;
};

// The local time of log lines. The C library looks at the time zone file for every local time it
// gives; the offset from UTC is looked up once instead and kept until the next quarter of an hour
// (UTC), as zones change their offset only at such times. A change of the machine's time zone
// shows from the next quarter of an hour.
class LocalClock {
public:
    QDateTime at(qint64 msecsSinceEpoch);
    QDateTime now();

private:
    qint64 m_from = 0;
    qint64 m_until = 0;
    int m_offsetSeconds = 0;
};

// Lines are appended at the end of the file, so another program may write to the same file in
// between. The log file stays open from one line to the next while the file at the log's path is
// still the one opened: a log renamed, deleted or replaced, or another log path, is opened afresh
// at the next line. Each line reaches the file system before write() returns, as when the file
// was opened for every line. A new log is shared as a new file of its folder is, and a log another
// account made that this one may not write is taken over (takeOver): the accounts that share an
// office write one log. When the file can be neither opened nor taken over the line goes to the
// writer's one fallback file beside it (the log name less its four-character extension, a number
// chosen once, ".txt"); when that fails too the line is lost and "Cannot open file" is reported.
//
// Reports made while a line is being written (a folder that cannot be created, a file that
// cannot be opened) reach ShowErr, which logs them in turn; those nested lines are dropped, so a
// log that cannot be written costs a few boxes per line and never an endless chain.
class LogWriter {
public:
    // The lines of a kept log for which the log's path is looked at; the lines after them learn
    // from a watch on the file that it was moved, deleted or replaced (LogWriter.cpp).
    static constexpr int kPathLookLines = 64;

    explicit LogWriter(LogSettings settings = {});
    ~LogWriter();

    LogWriter(const LogWriter &) = delete;
    LogWriter &operator=(const LogWriter &) = delete;

    void setSettings(LogSettings settings);

    // Appends one line when logging is on (LogWrite). Safe to call from several threads: the
    // lines are written one at a time.
    void write(const QString &text);

    // While a list is given, the lines that write() would write (logging on) go into it instead,
    // in their order; writeHeld() writes them later. nullptr writes again.
    void hold(QStringList *lines);
    // Writes lines whatever the switch says now, in one write: lines kept by hold() (the switch was
    // asked when they came), or lines that belong in the log even with logging off (what a program
    // asked to end could not save). While lines are held, they join those.
    void writeHeld(const QStringList &lines);

    // "dd/mm hh:nn:ss | UserIDNo: n | text".
    static QString formatLine(const QDateTime &time, qint64 userIdNo, const QString &text);
    // The same line as the file holds it: UTF-8, ended by "\n".
    static QByteArray lineBytes(const QDateTime &time, qint64 userIdNo, const QString &text);

    // The writer LogIt uses; one with logging off until a program sets its own.
    static LogWriter &current();
    // Makes a writer current (nullptr: back to the default) and returns the previous one. The
    // caller keeps ownership and keeps it alive while current.
    static LogWriter *setCurrent(LogWriter *writer);

private:
    struct KeptFile;

    void writeLine(const QString &text);
    void writeLines(const QStringList &texts);
    // Appends the line to the file kept open, while it is still the file at logFile.
    bool writeKept(const QString &logFile, const QByteArray &line);
    // Opens the log for appending (making it when missing) and keeps it for the lines after; 0, or
    // the errno of the failed opening.
    int keepOpen(const QString &logFile);
    // Keeps fd, the log open for appending, for the lines after (only while it is the file at logFile).
    void keep(const QString &logFile, int fd);
    // A log this account may not write (another account's): a copy of it with the lines at its end
    // takes its place, shared as the log was (its group and mode, files::shareInPlaceOf), and is
    // kept for the lines after. The log is locked alone while it is copied, so that no line another
    // program writes meanwhile is lost (each line holds a share of that lock, writeKept). Again
    // when another program replaced the log first; Failed when it cannot be read (a link, too
    // large), is read-only (its owner may not write it either) or the copy cannot be put in its
    // place.
    enum class TakeOver { Done, Again, Failed };
    TakeOver takeOver(const QString &logFile, const QByteArray &lines);

    LogSettings m_settings;
    LocalClock m_clock;
    // The start of the lines of the last second written, for the user then: lines of the same
    // second and user start alike.
    qint64 m_prefixSecond = -1;
    qint64 m_prefixUser = 0;
    QByteArray m_prefix;
    std::recursive_mutex m_mutex;
    QStringList *m_held = nullptr;
    bool m_writing = false;
    std::unique_ptr<KeptFile> m_kept;
    // The number of the writer's fallback file, chosen when it is first needed; -1 until then.
    int m_fallbackNumber = -1;
};

} // namespace zym
