// IniFile: parsing, look-up and line-keeping writes of profile-string settings files.
#include "platform/ini/IniFile.h"

#include "platform/files/FileOps.h"
#include "platform/files/LockFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zym {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// Writers of one file wait this long for each other before giving up.
constexpr std::chrono::milliseconds kLockWait{10000};

struct Line {
    QString text;   // without its line end
    QString ending; // "\n", "\r\n", or empty for a last line without one
};

// A settings file as lines of text, with what it takes to write it back byte for byte.
struct Document {
    QList<Line> lines;
    bool utf8 = true;
    bool bom = false;
    QString newline = QStringLiteral("\n");
};

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    QString name;          // section or key name, trimmed
    qsizetype equals = -1; // for a key: where its '=' stands
};

Parsed parse(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return {};
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
        const QString name = (close > 0 ? t.mid(1, close - 1) : t.mid(1)).trimmed();
        return {Kind::Section, name, -1};
    }
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
        return {};
    const QString name = text.left(equals).trimmed();
    if (name.isEmpty())
        return {};
    return {Kind::Key, name, equals};
}

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

Document decode(QByteArray bytes)
{
    Document doc;
    if (bytes.startsWith(kUtf8Bom)) {
        doc.bom = true;
        bytes.remove(0, kUtf8Bom.size());
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        doc.utf8 = false;
        text = QString::fromLatin1(bytes);
    }

    bool endingSeen = false;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), start);
        Line line;
        if (lf < 0) {
            line.text = text.mid(start);
            start = text.size();
        } else {
            const bool crlf = lf > start && text.at(lf - 1) == QLatin1Char('\r');
            line.text = text.mid(start, lf - start - (crlf ? 1 : 0));
            line.ending = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
            if (!endingSeen) {
                doc.newline = line.ending;
                endingSeen = true;
            }
            start = lf + 1;
        }
        doc.lines.append(line);
    }
    return doc;
}

QByteArray encode(const Document &doc)
{
    QString text;
    for (const Line &line : doc.lines)
        text += line.text + line.ending;
    QByteArray bytes = doc.utf8 ? text.toUtf8() : text.toLatin1();
    if (doc.bom)
        bytes.prepend(kUtf8Bom);
    return bytes;
}

bool fitsLatin1(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

// Why the text of a settings file is refused (IniFile's bounds); empty when it is not.
QString refusal(const QString &path, const Document &doc)
{
    const auto refused = [&path](const QString &why) {
        return QStringLiteral("The settings file \"%1\" is refused: %2").arg(path, why);
    };
    int sections = 0;
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const QString &text = doc.lines.at(i).text;
        if (text.size() > IniFile::kMaxLineLength)
            return refused(QStringLiteral("line %1 is %2 characters long; a line may hold at most %3")
                               .arg(i + 1)
                               .arg(text.size())
                               .arg(IniFile::kMaxLineLength));
        if (text.trimmed().startsWith(QLatin1Char('[')) && ++sections > IniFile::kMaxSections)
            return refused(QStringLiteral("it has more than %1 sections").arg(IniFile::kMaxSections));
    }
    return QString();
}

// A file as read from the disk: its text, or why it is refused.
struct Loaded {
    Document doc;
    QString refused;
};

// nullopt when the file is missing or cannot be read (a folder, a pipe or anything else that is no
// plain file among them: a pipe in a settings file's place would hold the program up for good).
std::optional<Loaded> loadFromDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const auto closed = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Never read past the size bound, however much the file holds or grows meanwhile.
    Result<QByteArray> bytes = files::readWithin(fd, IniFile::kMaxFileBytes);
    if (!bytes && bytes.error().code == static_cast<int>(files::FileError::TooLarge)) {
        const QString size = st.st_size > IniFile::kMaxFileBytes ? QStringLiteral("it is %1 bytes long").arg(st.st_size)
                                                                   : QStringLiteral("it grew while it was read");
        return Loaded{{},
                      QStringLiteral("The settings file \"%1\" is refused: %2; a settings file may hold at most %3")
                          .arg(path, size)
                          .arg(IniFile::kMaxFileBytes)};
    }
    if (!bytes)
        return std::nullopt;
    Loaded loaded{decode(std::move(bytes).value()), QString()};
    loaded.refused = refusal(path, loaded.doc);
    if (!loaded.refused.isEmpty())
        loaded.doc = Document();
    return loaded;
}

bool sameTime(const timespec &a, const timespec &b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// What tells one version of a file from the next: a writer that renames a new file
// over the old one changes the inode, one that writes in place changes the
// modification time and mostly the size. The change time moves too, also for a
// copy that puts the old modification time back.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};

    bool operator==(const FileStamp &other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && sameTime(modified, other.modified) && sameTime(changed, other.changed);
    }
};

// nullopt when the path cannot be looked at or is not a plain file.
std::optional<FileStamp> stampOf(const QByteArray &nativePath)
{
    struct stat st {};
    if (::stat(nativePath.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// The clock ticks that file times are taken from are coarse, and some file systems
// keep times to the second or two: a file changed in place within that time of the
// previous change can keep its stamp. A file is therefore kept only once its last
// change lies this far behind the moment it was read.
constexpr time_t kSettledSeconds = 2;

bool settled(const FileStamp &stamp, const timespec &readAt)
{
    return stamp.modified.tv_sec + kSettledSeconds < readAt.tv_sec
        && stamp.changed.tv_sec + kSettledSeconds < readAt.tv_sec;
}

// Parsed settings files of this process, by absolute path. An entry serves a read
// only while the file on disk still has the stamp it had when it was parsed; the
// agent looks up hundreds of settings for every message it files.
class DocumentCache {
public:
    static DocumentCache &instance()
    {
        static DocumentCache cache;
        return cache;
    }

    // The file's text, nullptr when it is missing, cannot be read or is refused; refused
    // (when given) is set to why it is refused, or emptied.
    std::shared_ptr<const Document> load(const QString &path, QString *refused = nullptr)
    {
        if (refused)
            refused->clear();
        if (path.isEmpty())
            return nullptr;
        const QString key = QFileInfo(path).absoluteFilePath();
        const QByteArray nativePath = QFile::encodeName(key);
        const std::optional<FileStamp> before = stampOf(nativePath);
        if (!before) {
            forget(key);
            // Not a plain file (or not there): read as before, without keeping anything.
            std::optional<Loaded> loaded = loadFromDisk(path);
            return loaded ? give(Entry{{}, std::make_shared<const Document>(std::move(loaded->doc)), loaded->refused}, refused)
                          : nullptr;
        }
        {
            const QMutexLocker locker(&m_mutex);
            const auto it = m_entries.constFind(key);
            if (it != m_entries.constEnd() && it->stamp == *before)
                return give(*it, refused);
        }

        timespec readAt {};
        ::clock_gettime(CLOCK_REALTIME, &readAt);
        std::optional<Loaded> loaded = loadFromDisk(path);
        if (!loaded) {
            forget(key);
            return nullptr;
        }
        const Entry entry{*before, std::make_shared<const Document>(std::move(loaded->doc)), loaded->refused};
        // A file that changed while it was read, or so recently that a further change
        // might keep its stamp, is read again next time. A refused file is kept too, so
        // that it is not read again at every call.
        const std::optional<FileStamp> after = stampOf(nativePath);
        const QMutexLocker locker(&m_mutex);
        if (after && *after == *before && settled(*before, readAt))
            m_entries.insert(key, entry);
        else
            m_entries.remove(key);
        return give(entry, refused);
    }

    void forget(const QString &path)
    {
        if (path.isEmpty())
            return;
        const QString key = QFileInfo(path).absoluteFilePath();
        const QMutexLocker locker(&m_mutex);
        m_entries.remove(key);
    }

private:
    struct Entry {
        FileStamp stamp;
        std::shared_ptr<const Document> doc;
        QString refused;
    };

    static std::shared_ptr<const Document> give(const Entry &entry, QString *refused)
    {
        if (refused)
            *refused = entry.refused;
        return entry.refused.isEmpty() ? entry.doc : nullptr;
    }

    QMutex m_mutex;
    QHash<QString, Entry> m_entries;
};

// nullptr when the file is missing, cannot be read or is refused.
std::shared_ptr<const Document> load(const QString &path) { return DocumentCache::instance().load(path); }

// Index of the first header line of the section, or -1.
qsizetype findSection(const Document &doc, const QString &section)
{
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const Parsed p = parse(doc.lines.at(i).text);
        if (p.kind == Kind::Section && sameName(p.name, section))
            return i;
    }
    return -1;
}

// The line after the last line of the section that starts at header.
qsizetype sectionEnd(const Document &doc, qsizetype header)
{
    qsizetype i = header + 1;
    while (i < doc.lines.size() && parse(doc.lines.at(i).text).kind != Kind::Section)
        ++i;
    return i;
}

// Index of the first line of the key inside the section, or -1.
qsizetype findKey(const Document &doc, qsizetype header, const QString &key)
{
    const qsizetype end = sectionEnd(doc, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Parsed p = parse(doc.lines.at(i).text);
        if (p.kind == Kind::Key && sameName(p.name, key))
            return i;
    }
    return -1;
}

// What the system's readers make of a stored text (see IniFile::read).
QString shaped(QString value, int bufferLength)
{
    const qsizetype nul = value.indexOf(QChar(u'\0'));
    if (nul >= 0)
        value.truncate(nul);
    value = value.trimmed();
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    const qsizetype room = bufferLength > 0 ? bufferLength - 1 : 0;
    if (value.size() > room) {
        qsizetype cut = room;
        // Never keep half of a character that needs two UTF-16 units.
        if (cut > 0 && value.at(cut - 1).isHighSurrogate())
            --cut;
        value.truncate(cut);
    }
    return value.trimmed();
}

bool holdsLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) || text.contains(QChar(u'\0'));
}

// Names and values that would change the meaning of the file are refused: a line
// break would start a line of its own, and these characters would turn the key line
// into a section header, a comment or a different key.
Status checkNames(const QString &section, const QString &key, const QString &value)
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    if (s.isEmpty() || holdsLineBreak(s) || s.contains(QLatin1Char(']')))
        return makeError(QStringLiteral("Invalid settings section name \"%1\"").arg(section));
    if (k.isEmpty() || holdsLineBreak(k) || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char('['))
        || k.startsWith(QLatin1Char(';')) || k.startsWith(QLatin1Char('#')))
        return makeError(QStringLiteral("Invalid settings key name \"%1\"").arg(key));
    if (holdsLineBreak(value))
        return makeError(QStringLiteral("The value of %1 in [%2] holds a line break").arg(key, section));
    return {};
}

// Appends a line after index `after`, giving the line before it a line end when it lacks one.
void insertLine(Document &doc, qsizetype after, const QString &text)
{
    if (after >= 0 && doc.lines[after].ending.isEmpty())
        doc.lines[after].ending = doc.newline;
    doc.lines.insert(after + 1, Line{text, doc.newline});
}

void setValue(Document &doc, const QString &section, const QString &key, const QString &value)
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    const qsizetype header = findSection(doc, s);
    if (header < 0) {
        if (!doc.lines.isEmpty() && !doc.lines.back().text.trimmed().isEmpty())
            insertLine(doc, doc.lines.size() - 1, QString());
        insertLine(doc, doc.lines.size() - 1, QLatin1Char('[') + s + QLatin1Char(']'));
        insertLine(doc, doc.lines.size() - 1, k + QLatin1Char('=') + value);
        return;
    }

    const qsizetype at = findKey(doc, header, k);
    if (at >= 0) {
        // The key keeps its spelling and the spacing around its '=', as the person who
        // last edited the file left them.
        const QString &old = doc.lines.at(at).text;
        qsizetype keep = parse(old).equals + 1;
        while (keep < old.size() && (old.at(keep) == QLatin1Char(' ') || old.at(keep) == QLatin1Char('\t')))
            ++keep;
        doc.lines[at].text = old.left(keep) + value;
        return;
    }

    // A new key follows the section's last key, so blank lines and comments that lead
    // into the next section stay where they are.
    qsizetype after = header;
    const qsizetype end = sectionEnd(doc, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (parse(doc.lines.at(i).text).kind == Kind::Key)
            after = i;
    }
    insertLine(doc, after, k + QLatin1Char('=') + value);
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QString IniFile::path() const { return m_path; }

QString IniFile::read(const QString &section, const QString &key, const QString &defaultValue, int bufferLength) const
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    if (!s.isEmpty() && !k.isEmpty()) {
        if (const std::shared_ptr<const Document> doc = load(m_path)) {
            const qsizetype header = findSection(*doc, s);
            const qsizetype at = header < 0 ? -1 : findKey(*doc, header, k);
            if (at >= 0) {
                const QString &text = doc->lines.at(at).text;
                return shaped(text.mid(parse(text).equals + 1), bufferLength);
            }
        }
    }
    return shaped(defaultValue, bufferLength);
}

Status IniFile::check() const
{
    QString refused;
    (void)DocumentCache::instance().load(m_path, &refused);
    if (!refused.isEmpty())
        return makeError(refused);
    return {};
}


std::optional<QHash<QString, QString>> IniFile::readSection(const QString &section, int bufferLength) const
{
    const std::shared_ptr<const Document> doc = load(m_path);
    if (!doc)
        return std::nullopt;
    QHash<QString, QString> values;
    const qsizetype header = findSection(*doc, section.trimmed());
    if (header < 0)
        return values;
    const qsizetype end = sectionEnd(*doc, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const QString &text = doc->lines.at(i).text;
        const Parsed p = parse(text);
        // The first line of a name counts, as for read().
        if (p.kind == Kind::Key && !values.contains(p.name.toLower()))
            values.insert(p.name.toLower(), shaped(text.mid(p.equals + 1), bufferLength));
    }
    return values;
}

QString IniFile::shapedValue(const QString &stored, int bufferLength) { return shaped(stored, bufferLength); }

bool IniFile::contains(const QString &section, const QString &key) const
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    if (s.isEmpty() || k.isEmpty())
        return false;
    const std::shared_ptr<const Document> doc = load(m_path);
    if (!doc)
        return false;
    const qsizetype header = findSection(*doc, s);
    return header >= 0 && findKey(*doc, header, k) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList names;
    const std::shared_ptr<const Document> doc = load(m_path);
    if (!doc)
        return names;
    for (const Line &line : doc->lines) {
        const Parsed p = parse(line.text);
        if (p.kind == Kind::Section && !p.name.isEmpty() && !names.contains(p.name, Qt::CaseInsensitive))
            names.append(p.name);
    }
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    const QString s = section.trimmed();
    const std::shared_ptr<const Document> doc = s.isEmpty() ? nullptr : load(m_path);
    if (!doc)
        return names;
    const qsizetype header = findSection(*doc, s);
    if (header < 0)
        return names;
    const qsizetype end = sectionEnd(*doc, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Parsed p = parse(doc->lines.at(i).text);
        if (p.kind == Kind::Key && !names.contains(p.name, Qt::CaseInsensitive))
            names.append(p.name);
    }
    return names;
}

namespace {

void setNewValue(Document &doc, const QString &section, const QString &key, const QString &value)
{
    setValue(doc, section, key, value);
    // A file of the old single-byte kind stays so unless the new text needs more;
    // then the whole file turns to UTF-8, which keeps every other line's text.
    if (!doc.utf8 && !(fitsLatin1(section) && fitsLatin1(key) && fitsLatin1(value)))
        doc.utf8 = true;
}

// Whether writing the values would change the file's text.
bool changes(const Document &doc, const QList<IniValue> &values)
{
    Document after = doc;
    for (const IniValue &value : values)
        setNewValue(after, value.section, value.key, value.value);
    return encode(after) != encode(doc);
}

// A new text takes the file's name in one rename, from a copy beside it that each writer names for
// itself ("<name>.zym-new-XXXXXX"; other programs write the same file). A program killed between
// writing its copy and renaming it leaves the copy: those an hour old or more go at the next write,
// as no writer takes that long.
constexpr char kCopyInfix[] = ".zym-new-";

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString copySuffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
    return suffix;
}

// The file at path replaced whole by bytes, flushed to the disk first; shared as the file it
// replaces was (its group and mode kept, files::renameOver). A link at path is followed: the file
// it names is replaced. The text is written unnamed where the file system allows it, so that only a
// kill between naming the copy and renaming it leaves one.
Status replaceWhole(const QString &path, const QByteArray &bytes)
{
    const QFileInfo link(path);
    const QFileInfo file(link.isSymLink() ? link.symLinkTarget() : path);
    files::removeStaleCopies(file.absolutePath(), file.fileName() + QLatin1String(kCopyInfix) + QLatin1Char('*'));
    QString failure;
    const auto fill = [&bytes, &failure](int fd) {
        if (!files::writeAll(fd, bytes))
            failure = errnoText(errno);
        return failure;
    };
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString copy = file.filePath() + QLatin1String(kCopyInfix) + copySuffix();
        const std::optional<Status> written = files::writeNewFile(copy, files::Flush::Now, fill);
        if (!written)
            break; // the copy cannot be written unnamed here: it is written again, named
        if (!*written && written->error().code == static_cast<int>(files::FileError::AlreadyExists))
            continue;
        if (!*written)
            return makeError(failure.isEmpty() ? written->errorText() : failure);
        const Status renamed = files::renameOver(copy, file.filePath());
        if (!renamed)
            QFile::remove(copy);
        return renamed;
    }
    QTemporaryFile copy(file.filePath() + QLatin1String(kCopyInfix) + QStringLiteral("XXXXXX"));
    if (!copy.open())
        return makeError(copy.errorString());
    // Made private: a new file gets what the mask leaves, as one made by name would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(copy.handle(), 0666 & ~mask) != 0 || copy.write(bytes) != bytes.size() || !copy.flush() || ::fdatasync(copy.handle()) != 0)
        return makeError(copy.errorString().isEmpty() ? QStringLiteral("the new text cannot be written") : copy.errorString());
    copy.close();
    if (const Status renamed = files::renameOver(copy.fileName(), file.filePath()); !renamed)
        return renamed;
    copy.setAutoRemove(false);
    return {};
}

} // namespace

Status IniFile::write(const QString &section, const QString &key, const QString &value)
{
    return write(QList<IniValue>{{section, key, value}});
}

namespace {

QString writeFailure(const QString &path) { return QStringLiteral("Cannot write the settings file \"%1\"").arg(path); }

bool memberOf(gid_t group)
{
    if (::getegid() == group)
        return true;
    std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    return std::find(groups.cbegin(), groups.cend(), group) != groups.cend();
}

// Whether the settings file refuses a write: its owner's write bit is cleared (the read-only
// attribute), or this account may not write it while it is of one of this account's groups (the
// office keeps it from this account). One of a group this account is not in is another account's
// own, as earlier writers left a file they rewrote (in their own group): the file is rewritten by
// rename, which its folder allows, and takes the folder's group (files::renameOver).
bool refusesWriting(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    if ((st.st_mode & S_IWUSR) == 0)
        return true;
    return ::access(QFile::encodeName(path).constData(), W_OK) != 0 && memberOf(st.st_gid);
}

// Where the file's path cannot be written at all: no path, no folder, a folder at the path.
Status pathRefusal(const QString &path)
{
    if (path.isEmpty())
        return makeError(QStringLiteral("Cannot write a settings file: no path given"));
    const QFileInfo info(path);
    if (!info.dir().exists())
        return makeError(writeFailure(path) + QStringLiteral(": the folder \"%1\" does not exist").arg(info.absolutePath()));
    if (info.isDir())
        return makeError(writeFailure(path) + QStringLiteral(": it is a folder"));
    return {};
}

} // namespace

Status IniFile::writable() const
{
    if (Status refused = pathRefusal(m_path); !refused)
        return refused;
    const QFileInfo info(m_path);
    if (info.exists() && refusesWriting(m_path))
        return makeError(writeFailure(m_path) + QStringLiteral(": the file is read-only"));
    // The new text is written beside the file and renamed over it.
    if (::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) != 0)
        return makeError(writeFailure(m_path) + QStringLiteral(": the folder cannot be written"));
    return {};
}

Status IniFile::write(const QList<IniValue> &values)
{
    for (const IniValue &value : values) {
        if (Status ok = checkNames(value.section, value.key, value.value); !ok)
            return ok;
    }
    const QString failed = writeFailure(m_path);
    if (Status refused = pathRefusal(m_path); !refused)
        return refused;
    const QFileInfo info(m_path);

    // Keys that hold their values already leave the file as it is: no lock, no rewrite, no wait
    // for the disk. Nothing is written, so no other writer's key can be undone.
    if (info.exists()) {
        const std::optional<Loaded> current = loadFromDisk(m_path);
        // A file refused for reading is not rewritten either: its text would have to be read whole.
        if (current && !current->refused.isEmpty())
            return makeError(current->refused);
        if (current && !changes(current->doc, values))
            return {};
    }

    // Two programs may write the same file at once (two agent runs, the filer's
    // dialogs); each takes its turn, so no write undoes another's key. The turn is the lock a live
    // program holds on the lock file, never the file: one a killed writer left is taken at once.
    files::LockFile lock(m_path + QStringLiteral(".lock"));
    switch (lock.tryLock(kLockWait)) {
    case files::LockFile::Outcome::Locked:
        break;
    case files::LockFile::Outcome::Busy: {
        const QString holder = lock.holder();
        return makeError(failed + QStringLiteral(": another program holds it") +
                         (holder.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(holder)));
    }
    case files::LockFile::Outcome::Failed:
        return makeError(failed + (lock.refusedWriting() ? QStringLiteral(": the folder cannot be written")
                                                         : QStringLiteral(": ") + lock.errorText()));
    }

    // Looked at only now that the lock is held: another writer may have made the file.
    Document doc;
    const bool existed = QFileInfo::exists(m_path);
    if (existed) {
        if (refusesWriting(m_path))
            return makeError(failed + QStringLiteral(": the file is read-only"));
        // Straight from the disk: a write must start from the file as it is now.
        std::optional<Loaded> existing = loadFromDisk(m_path);
        if (!existing)
            return makeError(failed + QStringLiteral(": it cannot be read"));
        if (!existing->refused.isEmpty())
            return makeError(existing->refused);
        doc = std::move(existing->doc);
    }
    if (existed && !changes(doc, values))
        return {};
    for (const IniValue &value : values)
        setNewValue(doc, value.section, value.key, value.value);
    const QByteArray bytes = encode(doc);

    const Status written = replaceWhole(m_path, bytes);
    DocumentCache::instance().forget(m_path);
    if (!written)
        return makeError(failed + QStringLiteral(": ") + written.errorText());
    return {};
}

} // namespace zym
