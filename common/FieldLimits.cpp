// FieldLimits: the checks of folder names, paths, dates, day counts and Long numbers, and the line that refuses a value.
#include "common/FieldLimits.h"

#include "common/ValueHelpers.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace zym {

namespace {

// Checks a field's text against the limits of the file system, the calendar or a number range, and
// answers with a refusal text or nullopt. fieldLimitRefusal lets blank text through and hands the
// rest to the one check that fits the limit; longFieldRefusal is called by itself. Each refusal is
// worded so that fieldRefusalLine can put it after the label and the quoted value. Nothing is
// stored between calls.
constexpr qsizetype kNameMax = 255;  // bytes in one name of a folder or file
constexpr qsizetype kPathMax = 4095; // bytes in a path, its closing NUL not counted

std::optional<QString> folderNameRefusal(const QString &name)
{
    // Counted in UTF-8 bytes, not characters: 128 letters "é" take 256 bytes and are refused.
    const qsizetype bytes = name.toUtf8().size();
    if (bytes <= kNameMax)
        return std::nullopt;
    return QStringLiteral("a folder name of at most %1 bytes (this one has %2)").arg(kNameMax).arg(bytes);
}

std::optional<QString> pathRefusal(const QString &path)
{
    const qsizetype bytes = path.toUtf8().size();
    if (bytes > kPathMax)
        return QStringLiteral("a path of at most %1 bytes (this one has %2)").arg(kPathMax).arg(bytes);
    // Skipping empty parts means a leading, doubled or closing "/" is no name of its own, though
    // each still counts towards the 4095 bytes above.
    for (const QString &name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (folderNameRefusal(name))
            return QStringLiteral("a path whose folder names have at most %1 bytes each (\"%2...\" has %3)")
                .arg(kNameMax)
                .arg(name.left(20))
                .arg(name.toUtf8().size());
    }
    return std::nullopt;
}

std::optional<QString> dateRefusal(const QString &text)
{
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch match = shape.match(text.trimmed());
    const QString allowed =
        QStringLiteral("a date that exists, written yyyy-MM-dd (a time HH:mm:ss may follow after a blank)");
    if (!match.hasMatch())
        return allowed;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // The pattern only fixes where the digits stand, so QDate decides whether the day exists:
    // 2023-02-30 matches the pattern and is refused here, 2024-02-29 passes.
    if (!date.isValid() || date.year() < 1)
        return allowed;
    // Group 4 is empty when no time follows the date. A time such as 24:00 fits the pattern but is
    // refused by QTime, whose hours end at 23.
    if (!match.captured(4).isEmpty()) {
        const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                         match.captured(6).isEmpty() ? 0 : match.captured(6).toInt());
        if (!time.isValid())
            return allowed;
    }
    return std::nullopt;
}

std::optional<QString> dayCountRefusal(const QString &text, const QDate &today)
{
    // On 11 January of the year 1 this would be 10, and going back 10 days lands exactly on 1
    // January.
    const qint64 most = today.toJulianDay() - QDate(1, 1, 1).toJulianDay();
    const QString allowed = QStringLiteral("a whole number of days from 0 to %1").arg(most);
    const std::optional<double> number = strictNumber(text);
    // The missing number must be tested first, since the later tests read it. The floor test
    // refuses fractions such as 2.5.
    if (!number || *number != std::floor(*number) || *number < 0 || *number > static_cast<double>(most))
        return allowed;
    return std::nullopt;
}

} // namespace

std::optional<QString> fieldLimitRefusal(FieldLimit limit, const QString &text, const QDate &today)
{
    // Blanks are trimmed for this test only; the checks get the text as given, so blanks around a
    // folder name count in its bytes.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    switch (limit) {
    case FieldLimit::None:
        return std::nullopt;
    case FieldLimit::FolderName:
        return folderNameRefusal(text);
    case FieldLimit::Path:
        return pathRefusal(text);
    case FieldLimit::Date:
        return dateRefusal(text);
    case FieldLimit::DayCount:
        return dayCountRefusal(text, today);
    }
    return std::nullopt;
}

std::optional<QString> longFieldRefusal(const QString &numberText)
{
    const std::optional<double> number = strictNumber(numberText);
    constexpr double lowest = std::numeric_limits<qint32>::min();
    constexpr double highest = std::numeric_limits<qint32>::max();
    // A double holds every 32-bit whole number exactly, so the ends compare exactly: 2147483647
    // passes and 2147483648 does not.
    if (number && *number == std::floor(*number) && *number >= lowest && *number <= highest)
        return std::nullopt;
    // The upper end is a double; without 'f' and 0 decimals it could be written with an exponent.
    return QStringLiteral("a whole number from %1 to %2").arg(std::numeric_limits<qint32>::min()).arg(highest, 0, 'f', 0);
}

QString fieldRefusalLine(const QString &label, const QString &text, const QString &allowed)
{
    constexpr qsizetype shown = 60;
    const QString quoted = text.size() > shown ? text.left(shown) + QStringLiteral("...") : text;
    // The three texts go in with one arg call, so a "%1" or "%3" inside the label or the value is
    // shown as it is and not replaced.
    return QStringLiteral("%1: \"%2\" is not allowed: %3").arg(label, quoted, allowed);
}

} // namespace zym
