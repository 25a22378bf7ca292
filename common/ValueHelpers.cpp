// ValueHelpers: Null and Empty values, Nz, lenient and strict number reading, rounding.
#include "common/ValueHelpers.h"

#include "common/Messages.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <limits>

namespace zym {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Length of the number that starts at position from: sign, digits, ".", digits, exponent. 0 when
// no digit is found.
qsizetype numberLength(const QString &text, qsizetype from)
{
    qsizetype i = from;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    // An exponent counts only when digits follow it; otherwise the number ends before the letter.
    if (i < text.size() && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < text.size() && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
            ++j;
        const qsizetype expStart = j;
        while (j < text.size() && text.at(j).isDigit() && text.at(j).unicode() < 128)
            ++j;
        if (j > expStart)
            i = j;
    }
    return i - from;
}

} // namespace

QVariant nullValue() { return QVariant::fromValue(nullptr); }

bool isNullValue(const QVariant &value) { return value.isValid() && value.isNull(); }

bool isEmptyValue(const QVariant &value) { return !value.isValid(); }

double leadingNumber(const QString &text)
{
    qsizetype from = 0;
    while (from < text.size() && isBlank(text.at(from)))
        ++from;
    const qsizetype length = numberLength(text, from);
    if (length == 0)
        return 0.0;
    bool ok = false;
    const double value = text.mid(from, length).toDouble(&ok);
    return ok ? value : 0.0;
}

std::optional<double> strictNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const qsizetype length = numberLength(t, 0);
    if (length != t.size())
        return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint32> toLong(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // nearbyint follows the default rounding mode, which rounds halves to the even neighbour.
    const double rounded = std::nearbyint(value);
    if (rounded < static_cast<double>(std::numeric_limits<qint32>::min())
        || rounded > static_cast<double>(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return static_cast<qint32>(rounded);
}

QString valueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

} // namespace zym

QVariant Nz(const QVariant &value, const QVariant &defaultValue)
{
    return zym::isNullValue(value) ? defaultValue : value;
}

double zRound(double value, int places)
{
    if (places < 0 || places > 9) {
        ShowErr(QStringLiteral("zRound(): %1 decimal places cannot be rounded to; 0 to 9 can").arg(places));
        return 0.0;
    }
    const double p = std::pow(10.0, places);
    // A product such as 2.345 x 100 comes out as 234.49999999999997 in binary; read at the 15
    // significant digits a decimal value carries, it is the 234.5 the caller wrote, so the half goes up.
    double c = value * p;
    c = QString::number(c, 'g', 15).toDouble();
    const double w = std::floor(c);
    return (c - w) * 10.0 >= 5.0 ? (w + 1.0) / p : w / p;
}
