// Version numbers: version files read as their makers write them, the dotted comparison of the copy-down checks
// and the decimal value of the on-line check.
#include "common/VersionNumbers.h"

#include "common/SafePath.h"
#include "platform/files/FileOps.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym {

namespace {

// The numbers of the leading dotted run, each without its leading zeros.
QStringList dottedNumbers(const QString &text)
{
    const QString t = text.trimmed();
    QStringList numbers;
    QString current;
    bool any = false;
    for (const QChar c : t) {
        if (c.isDigit() && c.unicode() < 128) {
            current += c;
            any = true;
        } else if (c == QLatin1Char('.') && !current.isEmpty()) {
            numbers << current;
            current.clear();
        } else {
            break;
        }
    }
    if (!current.isEmpty())
        numbers << current;
    if (!any)
        return {};
    for (QString &number : numbers) {
        while (number.size() > 1 && number.front() == QLatin1Char('0'))
            number.remove(0, 1);
    }
    return numbers;
}

// A version file is a line or two; more than this is no version file, and is not read to its end.
constexpr qint64 kMaxVersionFileBytes = 64 * 1024;
// How much of a line that is no version number its error quotes.
constexpr qsizetype kQuotedLineLength = 40;
// How many of a file's first bytes an error quotes when its text does not show as text.
constexpr qsizetype kQuotedBytes = 16;

// A line with a character that does not show (a NUL of a text in an encoding not read here, such
// as UTF-32): quoted as text it would read as something else.
bool holdsHiddenCharacter(const QString &line)
{
    return std::any_of(line.cbegin(), line.cend(), [](QChar c) { return c != QLatin1Char('\t') && isControlCharacter(c); });
}

// The first bytes in hexadecimal, as an error shows what cannot be shown as text.
QString quotedBytes(const QByteArray &bytes)
{
    const QString shown = QString::fromLatin1(bytes.left(kQuotedBytes).toHex(' ').toUpper());
    return bytes.size() > kQuotedBytes ? shown + QStringLiteral(" ...") : shown;
}

// The text of a version file's bytes. Without a byte-order mark, UTF-16 shows in a zero byte beside
// the first character, which in a version file is a digit, a letter, a blank or a line end.
QString decodedVersionText(const QByteArray &bytes)
{
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        encoding = QStringConverter::Utf16LE;
    else if (bytes.startsWith("\xFE\xFF"))
        encoding = QStringConverter::Utf16BE;
    else if (bytes.size() >= 2 && bytes.at(0) != 0 && bytes.at(1) == 0)
        encoding = QStringConverter::Utf16LE;
    else if (bytes.size() >= 2 && bytes.at(0) == 0 && bytes.at(1) != 0)
        encoding = QStringConverter::Utf16BE;
    // The decoder drops the byte-order mark of its encoding; stateless, it ends a sequence cut
    // short at the end as a wrong character instead of holding it back for more bytes.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

int compareNumberTexts(const QString &a, const QString &b)
{
    const int width = static_cast<int>(std::max(a.size(), b.size()));
    const int order = QString::compare(strZeroPad(a, width), strZeroPad(b, width));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace

QString strZeroPad(const QString &text, int width)
{
    return text.left(width).trimmed().rightJustified(width, QLatin1Char('0'));
}

int compareDottedVersions(const QString &a, const QString &b)
{
    const QStringList left = dottedNumbers(a);
    const QStringList right = dottedNumbers(b);
    const qsizetype count = std::max(left.size(), right.size());
    const QString zero = QStringLiteral("0");
    for (qsizetype i = 0; i < count; ++i) {
        const int order = compareNumberTexts(i < left.size() ? left[i] : zero, i < right.size() ? right[i] : zero);
        if (order != 0)
            return order;
    }
    return 0;
}

Result<QString> versionFromLine(const QString &line)
{
    static const QRegularExpression form(QStringLiteral("^(?:v(?:ersion)?\\s*:?\\s*)?([0-9]+(?:\\.[0-9]+)*)(?:\\s.*)?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString text = line.trimmed();
    const QRegularExpressionMatch match = form.match(text);
    if (match.hasMatch())
        return match.captured(1);
    const QString quoted = text.size() > kQuotedLineLength ? text.left(kQuotedLineLength) + QStringLiteral("...") : text;
    return Err(QStringLiteral("\"%1\" is not a version number").arg(quoted));
}

Result<QString> versionFromBytes(const QByteArray &bytes)
{
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
    const QStringList lines = decodedVersionText(bytes).split(lineEnd);
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const Result<QString> version = versionFromLine(line);
        if (!version && holdsHiddenCharacter(line))
            return Err(QStringLiteral("its first line holds characters that do not show; its first bytes are %1 "
                                      "(a version file is read as UTF-8 or UTF-16)")
                           .arg(quotedBytes(bytes)));
        return version;
    }
    return Err(QStringLiteral("it holds no text"));
}

Result<QString> readVersionFile(const QString &path, const QString &shownName)
{
    const QString name = shownName.isEmpty() ? path : shownName;
    // Opened without waiting on a pipe in the file's place; only a plain file is read, and only
    // within the bound: a file that holds more is no version file.
    const int fd = path.isEmpty() ? -1 : ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Err(QStringLiteral("the version file %1 cannot be read: %2")
                       .arg(name, path.isEmpty() ? QStringLiteral("no path given") : qt_error_string(errno)),
                   VersionFileNotOpened);
    const auto closed = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Err(QStringLiteral("the version file %1 cannot be read: it is not a file").arg(name), VersionFileNotOpened);
    const Result<QByteArray> bytes = files::readWithin(fd, kMaxVersionFileBytes);
    if (!bytes)
        return Err(QStringLiteral("the version file %1 gives no version number: %2").arg(name, bytes.errorText()),
                   bytes.error().code == static_cast<int>(files::FileError::TooLarge) ? VersionFileNoNumber
                                                                                     : VersionFileNotOpened);
    const Result<QString> version = versionFromBytes(bytes.value());
    if (!version)
        return Err(QStringLiteral("the version file %1 gives no version number: %2").arg(name, version.errorText()),
                   VersionFileNoNumber);
    return version;
}

double versionNumberValue(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+')))
        ++end;
    const qsizetype digitsStart = end;
    while (end < t.size() && t[end].isDigit() && t[end].unicode() < 128)
        ++end;
    bool anyDigit = end > digitsStart;
    if (end < t.size() && t[end] == QLatin1Char('.')) {
        qsizetype fraction = end + 1;
        while (fraction < t.size() && t[fraction].isDigit() && t[fraction].unicode() < 128)
            ++fraction;
        if (fraction > end + 1 || anyDigit) {
            anyDigit = anyDigit || fraction > end + 1;
            end = fraction;
        }
    }
    if (!anyDigit)
        return 0.0;
    bool ok = false;
    const double value = t.left(end).toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace zym
