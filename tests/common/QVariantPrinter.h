// QVariantPrinter: lets GoogleTest show QVariant values by their text, and Null and Empty by name.
#pragma once

#include <QVariant>

#include <ostream>

inline void PrintTo(const QVariant &value, std::ostream *os)
{
    if (!value.isValid())
        *os << "<Empty>";
    else if (value.isNull())
        *os << "<Null>";
    else
        *os << '"' << value.toString().toStdString() << "\" (" << value.typeName() << ')';
}
