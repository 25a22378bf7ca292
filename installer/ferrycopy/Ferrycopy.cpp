// Ferrycopy: copies the two files named in "Ferrycopy.Ini" into the user's data and settings folders.
#include "installer/ferrycopy/Ferrycopy.h"

#include "common/FileHelpers.h"
#include "common/Messages.h"
#include "common/StringHelpers.h"
#include "common/ParamIni.h"
#include "common/SafePath.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/UiServices.h"

#include <QDir>
#include <QFileInfo>

namespace zym::ferrycopy {

namespace {

const QString kParams = QStringLiteral("Params");

// An XDG base folder: the variable when it holds an absolute path (the XDG rule), else the
// folder below the home folder.
QString xdgFolder(const QProcessEnvironment &environment, const QString &variable, const QString &belowHome)
{
    const QString value = environment.value(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    const QString home = environment.value(QStringLiteral("HOME"));
    if (home.isEmpty())
        return QString();
    return withSlash(home) + belowHome;
}

} // namespace

void ShowMsg(const QString &text)
{
    UiServices::current().beep();
    UiServices::current().message(text);
}

Ferrycopy::Ferrycopy(QString iniPath, QProcessEnvironment environment)
    : m_iniPath(std::move(iniPath)), m_environment(std::move(environment))
{
}

QString Ferrycopy::defaultIniPath()
{
    return Get_AppPathSlash() + QString::fromLatin1(kFileName);
}

QString Ferrycopy::Get_ParamINI(const QString &section, const QString &key) const
{
    return readSettingOrShowRefusal(IniFile(m_iniPath), section, key, m_refusalsShown, ShowMsg).value_or(QString()).trimmed();
}

bool Ferrycopy::debugMode() const
{
    return Get_ParamINI(kParams, QStringLiteral("DebugModeYN")) == QLatin1String("YES");
}

QString Ferrycopy::localAppDataFolder() const
{
    return xdgFolder(m_environment, QStringLiteral("XDG_DATA_HOME"), QStringLiteral(".local/share"));
}

QString Ferrycopy::appDataFolder() const
{
    return xdgFolder(m_environment, QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(".config"));
}

QString Ferrycopy::destinationFolder(int n) const
{
    QString folder = Get_ParamINI(kParams, QStringLiteral("File%1DestPath").arg(n));
    if (n == 1) {
        if (folder.contains(QLatin1String("%localappdata%")))
            folder.replace(QLatin1String("%localappdata%"), localAppDataFolder());
    } else if (folder.contains(QLatin1String("%appdata"))) {
        // The test looks for "%appdata" alone; only the whole placeholder is replaced.
        folder.replace(QLatin1String("%appdata%"), appDataFolder());
    }
    return folder;
}

bool Ferrycopy::Main()
{
    // Without its settings file every key would read as empty: said as what it is.
    if (!QFileInfo(m_iniPath).isFile()) {
        ShowMsg(QStringLiteral("The settings file %1 is missing: nothing is copied.").arg(m_iniPath));
        return false;
    }
    m_debug = debugMode();
    if (!ShowConfirm(QStringLiteral("Ferrycopy Files")))
        return false;
    return Copy_Files();
}

bool Ferrycopy::Copy_Files()
{
    const bool first = copyOne(1);
    const bool second = copyOne(2);
    if (m_debug)
        ShowMsg(QStringLiteral("Copy completed!"));
    return first && second;
}

bool Ferrycopy::copyOne(int n)
{
    const QString prefix = QStringLiteral("File%1").arg(n);
    const QString fileName = Get_ParamINI(kParams, prefix + QStringLiteral("SourceFileName"));
    const QString sourceFolder = Get_ParamINI(kParams, prefix + QStringLiteral("SourcePath"));
    const QString destinationSetting = Get_ParamINI(kParams, prefix + QStringLiteral("DestPath"));
    const QString destinationFolderPath = destinationFolder(n);

    // An empty setting would otherwise name the root folder.
    QString missing;
    if (fileName.isEmpty())
        missing = prefix + QStringLiteral("SourceFileName");
    else if (sourceFolder.isEmpty())
        missing = prefix + QStringLiteral("SourcePath");
    else if (destinationSetting.isEmpty())
        missing = prefix + QStringLiteral("DestPath");
    if (!missing.isEmpty()) {
        ShowMsg(QStringLiteral("%1 is not copied: %2 is empty in %3.").arg(prefix, missing, m_iniPath));
        return false;
    }
    const bool placeholderUnknown = (n == 1 ? localAppDataFolder() : appDataFolder()).isEmpty()
                                    && destinationFolderPath != destinationSetting;
    if (placeholderUnknown) {
        ShowMsg(QStringLiteral("%1 is not copied: the folder that %2 names is not known (HOME is not set).")
                    .arg(prefix, destinationSetting));
        return false;
    }
    // The user's own folder for these files does not exist on a fresh account: made, but only
    // inside the user's folder the placeholder stands for (by its path and by where its links lead).
    if (destinationFolderPath != destinationSetting && !QFileInfo(destinationFolderPath).isDir()) {
        const QString base = QDir::cleanPath(n == 1 ? localAppDataFolder() : appDataFolder());
        const QString folder = QDir::cleanPath(destinationFolderPath);
        if (!pathInsideFolder(folder, base)) {
            // Inside by its name but not where it leads: the link that takes it out is named, or
            // the message would read as untrue.
            const LinkOnPath link = linkLeadingOut(folder, base);
            QString why;
            if (!link.link.isEmpty())
                why = QFileInfo::exists(link.target)
                          ? QStringLiteral(": %1 is a link to %2, outside it").arg(link.link, link.target)
                          : QStringLiteral(": %1 is a link to %2, which does not exist").arg(link.link, link.target);
            ShowMsg(QStringLiteral("%1 is not copied: %2 is not a folder inside %3%4.").arg(prefix, destinationFolderPath, base, why));
            return false;
        }
        if (!QDir().mkpath(folder)) {
            ShowMsg(QStringLiteral("%1 is not copied: the folder %2 cannot be made.").arg(prefix, folder));
            return false;
        }
    }
    return File_Copy(withSlash(sourceFolder) + fileName, withSlash(destinationFolderPath) + fileName);
}

bool Ferrycopy::File_Copy(const QString &source, const QString &destination)
{
    FileHelperRules rules;
    rules.report = ShowMsg;
    if (::File_Copy(source, destination, rules))
        return true;
    if (m_debug)
        ShowMsg(source + QStringLiteral(" NOT copied to ") + destination);
    return false;
}

} // namespace zym::ferrycopy
