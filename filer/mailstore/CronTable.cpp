// CronTable: reading and writing the crontab, finding entries by their marker comment, quoting and schedules.
#include "filer/mailstore/CronTable.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace zym {

namespace {

// Adds, replaces, finds and deletes task entries in a crontab, held either in a plain file or
// behind the crontab program. A change reads the whole table as bytes, splits it into lines, drops
// the task's own lines and writes the rest back, with the new entry at the end when one is set. An
// entry is a marker comment followed by its schedule line, and it is the command in the schedule
// line that identifies it, parsed much as cron and the shell would. The interval helpers turn a
// number of minutes into a schedule that cron can repeat evenly.
const QString kMarkerPrefix = QStringLiteral("# zym-task: ");

CronTableTarget &processTarget()
{
    static CronTableTarget t;
    return t;
}

// Compares the whole name between the prefix and the first " | ", or up to the line's end without
// a bar, so a task called "Filer2" does not match a marker for "Filer20".
bool isMarkerOf(const QByteArray &line, const QString &taskName)
{
    const QByteArray prefix = kMarkerPrefix.toUtf8();
    if (!line.startsWith(prefix))
        return false;
    const QByteArray rest = line.mid(prefix.size());
    const qsizetype bar = rest.indexOf(" | ");
    return (bar < 0 ? rest : rest.left(bar)).trimmed() == taskName.toUtf8();
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The command cron hands to the shell for a line: what follows the five time fields (or one "@"
// word), up to the first "%" that no backslash escapes ("\%" gives "%"). Blank lines, comments
// and variable settings have none.
std::optional<QByteArray> cronCommand(const QByteArray &line)
{
    qsizetype at = 0;
    while (at < line.size() && isBlank(line.at(at)))
        ++at;
    if (at == line.size() || line.at(at) == '#')
        return std::nullopt;
    const int fields = line.at(at) == '@' ? 1 : 5;
    for (int field = 0; field < fields; ++field) {
        const qsizetype start = at;
        while (at < line.size() && !isBlank(line.at(at)))
            ++at;
        // An empty field means the line ended too early to be an entry; a "=" in a field marks a
        // variable setting such as "MAILTO=me".
        if (at == start || line.mid(start, at - start).contains('='))
            return std::nullopt;
        while (at < line.size() && isBlank(line.at(at)))
            ++at;
    }
    QByteArray command;
    for (; at < line.size(); ++at) {
        const char c = line.at(at);
        if (c == '%')
            break;
        // Skips just the backslash, so the "%" is added as a plain character; a backslash before
        // anything else stays for shellWords to handle.
        if (c == '\\' && at + 1 < line.size() && line.at(at + 1) == '%')
            ++at;
        command += line.at(at);
    }
    return command;
}

// The words the shell makes of a plain program call: blanks part them, quotes and backslashes are
// taken away, and a "#" that begins a word begins a comment. A command that the shell would do
// more with (expansions, redirections, pipes, lists) is no plain call and has none.
std::optional<QList<QByteArray>> shellWords(const QByteArray &command)
{
    static const QByteArray kSpecial = QByteArrayLiteral(";&|<>()$`*?[");
    QList<QByteArray> words;
    QByteArray word;
    // Kept apart from word being empty, so that a quoted empty argument ('') still counts as a
    // word.
    bool inWord = false;
    for (qsizetype at = 0; at < command.size(); ++at) {
        const char c = command.at(at);
        if (isBlank(c) || c == '\n') {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else if (c == '#' && !inWord) {
            break;
        } else if (c == '\'') {
            // Nothing is special between single quotes, not even a backslash. The quoted form
            // 'it'\''s' thus comes out as the single word it's: two quoted pieces with an escaped
            // quote between them.
            const qsizetype close = command.indexOf('\'', at + 1);
            if (close < 0)
                return std::nullopt;
            word += command.mid(at + 1, close - at - 1);
            at = close;
            inWord = true;
        } else if (c == '"') {
            for (++at;; ++at) {
                // The end test has to come first, as it keeps at() within the command when the
                // closing quote is missing.
                if (at == command.size() || command.at(at) == '$' || command.at(at) == '`')
                    return std::nullopt;
                if (command.at(at) == '"')
                    break;
                // Inside double quotes a backslash is taken away only before these four
                // characters; before others it remains part of the word.
                if (command.at(at) == '\\' && at + 1 < command.size() && QByteArray("$`\"\\").contains(command.at(at + 1)))
                    ++at;
                word += command.at(at);
            }
            inWord = true;
        } else if (c == '\\') {
            if (++at == command.size())
                return std::nullopt;
            word += command.at(at);
            // A "~" is expanded by the shell at the start of a word, but is an ordinary character
            // further in.
            inWord = true;
        } else if (kSpecial.contains(c) || (c == '~' && !inWord)) {
            return std::nullopt;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

// A line that cron runs as the task's program with an argument that begins with the task's key.
bool isCommandOf(const QByteArray &line, const CronTask &task)
{
    // Every word starts with an empty key, so without this test a task lacking one would claim any
    // line that runs its program with an argument.
    if (task.program.isEmpty() || task.commandKey.isEmpty())
        return false;
    const std::optional<QByteArray> command = cronCommand(line);
    const std::optional<QList<QByteArray>> words = command ? shellWords(*command) : std::nullopt;
    if (!words || words->size() < 2)
        return false;
    const QByteArray &program = words->constFirst();
    // Without a slash lastIndexOf gives -1, so mid(0) compares the whole word.
    if (program.mid(program.lastIndexOf('/') + 1) != task.program.toUtf8())
        return false;
    const QByteArray key = task.commandKey.toUtf8();
    // A key ending in "MAILBOXID=" matches both "...MAILBOXID=7" and "...MAILBOXID=12", so setting
    // the task for another mailbox replaces the entry instead of adding a second one.
    return std::any_of(words->cbegin() + 1, words->cend(), [&](const QByteArray &word) { return word.startsWith(key); });
}

// The table's lines and whether its last one ended with a line break; joined again by joinTable,
// they give back the same bytes.
struct TableLines {
    QList<QByteArray> lines;
    bool endsWithBreak = true;
};

TableLines splitTable(const QByteArray &table)
{
    TableLines split;
    if (table.isEmpty())
        return split;
    split.lines = table.split('\n');
    split.endsWithBreak = table.endsWith('\n');
    // Splitting "a\nb\n" gives "a", "b" and an empty piece; that last piece is no line, and the
    // flag remembers the break instead.
    if (split.endsWithBreak)
        split.lines.removeLast();
    return split;
}

QByteArray joinTable(const TableLines &table)
{
    if (table.lines.isEmpty())
        return QByteArray();
    QByteArray joined = table.lines.join('\n');
    if (table.endsWithBreak)
        joined += '\n';
    return joined;
}

// The table without the task's lines: its schedule lines, each with its marker right above it.
TableLines withoutTask(const TableLines &table, const CronTask &task, bool *found)
{
    TableLines kept;
    kept.endsWithBreak = table.endsWithBreak;
    *found = false;
    const qsizetype count = table.lines.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray &line = table.lines.at(i);
        // The command decides: a schedule line goes even without a marker above it, while a marker
        // goes only if the task's command is right below, so a marker standing alone stays.
        // Repeated entries of the task are all removed.
        const bool own = isCommandOf(line, task) ||
                         (isMarkerOf(line, task.name) && i + 1 < count && isCommandOf(table.lines.at(i + 1), task));
        if (!own) {
            kept.lines.append(line);
            continue;
        }
        *found = true;
        // A table whose last line is taken away ends as the one before it did: with its line break.
        if (i + 1 == count)
            kept.endsWithBreak = true;
    }
    return kept;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

// Each table works on the target it was given when made; a later setTarget affects only tables
// made from target() afterwards.
CronTable::CronTable(CronTableTarget target) : m_target(std::move(target)) {}

const CronTableTarget &CronTable::target() { return processTarget(); }

void CronTable::setTarget(const CronTableTarget &target) { processTarget() = target; }

// Gives the raw bytes, so that lines of others can be written back unchanged even if they are not
// valid UTF-8. A table that does not exist yet counts as empty, not as a failure.
Result<QByteArray> CronTable::readBytes() const
{
    // A file name in the target takes precedence; the crontab program is run only when it is
    // empty.
    if (!m_target.file.isEmpty()) {
        QFile file(m_target.file);
        if (!file.exists())
            return QByteArray();
        if (!file.open(QIODevice::ReadOnly))
            return makeError(QStringLiteral("The crontab %1 cannot be read: %2").arg(file.fileName(), file.errorString()));
        return file.readAll();
    }
    QProcess process;
    process.start(m_target.crontabProgram, {QStringLiteral("-l")});
    // Waits at most 30 seconds; waitForFinished is also false when the program could not be
    // started.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return makeError(QStringLiteral("The crontab program %1 could not be run: %2")
                             .arg(m_target.crontabProgram, process.errorString()));
    if (process.exitCode() != 0) {
        const QString error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        // For a user without a table the program ends with an error status, so its message is what
        // tells this case from a real failure.
        if (error.contains(QStringLiteral("no crontab"), Qt::CaseInsensitive))
            return QByteArray();
        return makeError(QStringLiteral("The crontab could not be read: ") + error);
    }
    return process.readAllStandardOutput();
}

Result<QStringList> CronTable::read() const
{
    Result<QByteArray> table = readBytes();
    if (!table)
        return table.error();
    QStringList lines;
    for (const QByteArray &line : splitTable(table.value()).lines)
        lines.append(QString::fromUtf8(line));
    return lines;
}

Status CronTable::writeBytes(const QByteArray &text) const
{
    if (!m_target.file.isEmpty()) {
        // QSaveFile replaces the old file only at commit, so a failed write leaves the previous
        // table in place.
        QSaveFile file(m_target.file);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
            return makeError(QStringLiteral("The crontab %1 cannot be written: %2").arg(m_target.file, file.errorString()));
        return {};
    }
    QTemporaryFile temporary;
    if (!temporary.open() || temporary.write(text) != text.size() || !temporary.flush())
        return makeError(QStringLiteral("The new crontab could not be prepared: ") + temporary.errorString());
    // Closing does not remove the file; that happens when the object is destroyed, so it has to
    // live until the crontab program has read it.
    temporary.close();
    QProcess process;
    process.start(m_target.crontabProgram, {temporary.fileName()});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return makeError(QStringLiteral("The crontab could not be written: ") +
                         QString::fromLocal8Bit(process.readAllStandardError()).trimmed() + process.errorString());
    return {};
}

Status CronTable::setTask(const CronTask &task, const QString &description, const QString &schedule,
                          const QString &program, const QStringList &arguments) const
{
    // One line per entry: a line break would start a second, unintended command.
    for (const QString &part : QStringList{task.name, description, schedule, program} + arguments) {
        if (hasLineBreak(part))
            return makeError(QStringLiteral("A scheduled task cannot hold a line break: ") + part.simplified());
    }
    QString command = shellQuoted(program);
    for (const QString &argument : arguments)
        command += QLatin1Char(' ') + shellQuoted(argument);
    const QByteArray line = (schedule + QLatin1Char(' ') + command).toUtf8();
    // Tested with the same rule that later finds the entry. A program whose file name differs from
    // task.program, or arguments without the key, would leave an entry that neither deleteTask nor
    // the next setTask could remove.
    if (!isCommandOf(line, task))
        return makeError(QStringLiteral("The scheduled task \"%1\" would not be known again by its command").arg(task.name));
    // A failed read must end here: going on with an empty table would overwrite the user's other
    // entries.
    Result<QByteArray> table = readBytes();
    if (!table)
        return table.error();
    bool found = false;
    TableLines kept = withoutTask(splitTable(table.value()), task, &found);
    // The entry starts on a line of its own, even after a last line without its line break.
    kept.endsWithBreak = true;
    // The marker goes directly above its schedule line, where withoutTask looks for it.
    kept.lines.append(markerLine(task.name, description).toUtf8());
    kept.lines.append(line);
    return writeBytes(joinTable(kept));
}

Status CronTable::deleteTask(const CronTask &task) const
{
    Result<QByteArray> table = readBytes();
    if (!table)
        return table.error();
    bool found = false;
    const TableLines kept = withoutTask(splitTable(table.value()), task, &found);
    // Returns before writing, so the table is left untouched when there is nothing to delete.
    if (!found)
        return makeError(QStringLiteral("The scheduled task \"%1\" does not exist").arg(task.name));
    return writeBytes(joinTable(kept));
}

// Gives the first matching schedule line, or an empty string when the task is not there; an error
// means the table could not be read.
Result<QString> CronTable::taskLine(const CronTask &task) const
{
    Result<QByteArray> table = readBytes();
    if (!table)
        return table.error();
    for (const QByteArray &line : splitTable(table.value()).lines) {
        if (isCommandOf(line, task))
            return QString::fromUtf8(line);
    }
    return QString();
}

QString CronTable::shellQuoted(const QString &argument)
{
    QString quoted = argument;
    // Closes the quotes, adds an escaped quote and opens them again, since single quotes cannot
    // contain one.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    // Cron ends the command at a bare "%", even within quotes. So 50% becomes '50\%', and the
    // backslash is gone again before the shell sees it.
    quoted.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString CronTable::markerLine(const QString &taskName, const QString &description)
{
    return kMarkerPrefix + taskName + QStringLiteral(" | ") + description;
}

// Cron's fields start again each hour and each day, so only steps that divide 60 minutes or 24
// hours repeat evenly; other values go to the nearest such step.
int CronTable::cronInterval(int minutes)
{
    static constexpr std::array<int, 12> kMinuteSteps{1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30, 60};
    static constexpr std::array<int, 8> kHourSteps{1, 2, 3, 4, 6, 8, 12, 24};
    auto nearest = [](const auto &steps, int wanted) {
        int best = steps.front();
        for (int step : steps) {
            // Strictly less, so a tie keeps the smaller step: 45 is as far from 30 as from 60 and
            // gives 30.
            if (std::abs(step - wanted) < std::abs(best - wanted))
                best = step;
        }
        return best;
    };
    if (minutes < 1)
        return 1;
    if (minutes <= 60)
        return nearest(kMinuteSteps, minutes);
    if (minutes >= 24 * 60)
        return 24 * 60;
    // Rounds to whole hours first: 100 minutes give 130 / 60 = 2 hours, 90 give 120 / 60 - 1 = 1.
    // The hours then go to a step, so 300 minutes are 5 hours, which tie between 4 and 6 and end
    // as 240.
    const int hours = (minutes + 30) / 60 - ((minutes % 60) == 30 ? 1 : 0); // a half hour goes down
    return nearest(kHourSteps, hours) * 60;
}

QString CronTable::repeatSchedule(int minutes, QTime start)
{
    const int interval = cronInterval(minutes);
    // Below an hour the start's hour has no effect: the task runs round the clock, and only the
    // minute sets its offset.
    if (interval < 60) {
        if (start.minute() % interval == 0)
            return QStringLiteral("*/%1 * * * *").arg(interval);
        QStringList minuteList;
        for (int minute = start.minute() % interval; minute < 60; minute += interval)
            minuteList.append(QString::number(minute));
        return minuteList.join(QLatin1Char(',')) + QStringLiteral(" * * * *");
    }
    const int hours = interval / 60;
    QStringList hourList;
    // The remainder extends the series back to the start of the day: from 07:00 every 2 hours, 7 %
    // 2 = 1 gives the hours 1,3,5 up to 23. With 1440 minutes just hour 7 is left, giving "0 7 * *
    // *".
    for (int hour = start.hour() % hours; hour < 24; hour += hours)
        hourList.append(QString::number(hour));
    return QString::number(start.minute()) + QLatin1Char(' ') + hourList.join(QLatin1Char(',')) +
           QStringLiteral(" * * *");
}

} // namespace zym
