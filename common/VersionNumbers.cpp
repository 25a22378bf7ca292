// Version numbers: the dotted comparison of the copy-down checks and the decimal value of the on-line check.
#include "common/VersionNumbers.h"

#include <QStringList>

#include <algorithm>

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
