// ValueHelpers: Null and Empty values, the null-replacement Nz, and the number conversions settings rely on.
#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace zym {

// A value read from a table or a setting is one of three things: a value; Null, a field that holds
// nothing (a valid QVariant that isNull(), as QtSql hands back for NULL); or Empty, nothing read at
// all, which a reader returns after it has reported an error (an invalid QVariant). Defaults replace
// Null only, so a failed read is not mistaken for a missing value.
QVariant nullValue();
bool isNullValue(const QVariant &value);
bool isEmptyValue(const QVariant &value);

// The number a text starts with, read leniently: blanks before it are skipped, then an optional
// sign, digits with an optional "." and an optional exponent; 0 when the text does not start with
// a number ("15x" gives 15, "x15" gives 0).
double leadingNumber(const QString &text);

// The number a whole text stands for (blanks around it allowed); nullopt for an empty text or any
// text that is not a number from end to end.
std::optional<double> strictNumber(const QString &text);

// The nearest whole number within the 32-bit range, halves to the even one (2.5 gives 2, 3.5
// gives 4); nullopt when the value lies outside that range or is not a number.
std::optional<qint32> toLong(double value);

// The text a value is stored as: Null and Empty give an empty text, True and False their words,
// dates and times their ISO form, numbers their shortest decimal form.
QString valueText(const QVariant &value);

} // namespace zym

// The default when the value is Null, otherwise the value itself, whatever it holds (an empty text
// stays an empty text; Empty stays Empty).
QVariant Nz(const QVariant &value, const QVariant &defaultValue = QVariant());

// The value rounded to places decimal places (0 to 9), halves upwards (2.345 gives 2.35, -2.345
// gives -2.34). Other places are reported through ShowErr and give 0.
double zRound(double value, int places);
