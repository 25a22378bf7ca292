// AgentStrings: character removal and the version number and text of the agent.
#include "agent/core/AgentStrings.h"

#include "common/StringHelpers.h"

#include "platform/version/VersionReader.h"

#include <QLocale>
#include <QStringList>

QString Str_RemoveChar(QString &text, int characterCode)
{
    const QChar character(static_cast<char16_t>(characterCode));
    text = zym::trimBlanks(text);
    for (qsizetype at = text.indexOf(character); at >= 0; at = text.indexOf(character)) {
        text.remove(at, 1);
        text = zym::trimBlanks(text);
    }
    return text;
}

namespace zym {

QString versionNumberText(const QString &version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    auto part = [&parts](int index) {
        const QString text = index < parts.size() ? parts.at(index).trimmed() : QString();
        return text.isEmpty() ? QStringLiteral("0") : text;
    };
    return part(0) + QLatin1Char('.') + part(1) + part(2);
}

QString versionText(const QString &version)
{
    QString number = QString::number(versionNumberText(version).toDouble(), 'g', QLocale::FloatingPointShortest);
    // A whole number has no separator to put in the locale's form: the locale is not looked up.
    if (number.contains(QLatin1Char('.')))
        number.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return QStringLiteral("Version ") + number;
}

} // namespace zym

double Get_AppVersionNumber()
{
    return zym::versionNumberText(zym::currentProgramVersion()).toDouble();
}

QString Get_VersionText()
{
    // The running program's version and the locale stay the same for the run.
    static const QString text = zym::versionText(zym::currentProgramVersion());
    return text;
}
