// AgentSettings: the agent's debug switch with its write-back, the folder of a settings file, and other INI files.
#include "agent/core/AgentSettings.h"

#include "common/FileHelpers.h"
#include "common/ParamIni.h"
#include "common/ZymAgentIni.h"

namespace {

QString ownIni(QLatin1String section, QLatin1String key) { return Get_ParamINI(QString(), QString(), section, key); }

} // namespace

namespace zym {

void clearAgentSettingsCaches() { clearSettingsCaches(); }

} // namespace zym

bool prmGetf_DebugModeYN()
{
    QString value = ownIni(zym::ini::kParams, zym::ini::kDebugModeYN);
    if (value.isEmpty()) {
        // The default also goes through the comparison below, so the first call and later ones
        // that read the written value agree.
        value = zym::ini::kDefaultAgentDebugModeYN;
        // Get_ParamINIFolder gets the agent's own file name here, so it returns the program folder
        // and the path is complete.
        Set_ParamINI(Get_ParamINIFolder(Get_ParamINIFileName()) + Get_ParamINIFileName(), zym::ini::kParams,
                     zym::ini::kDebugModeYN, value);
    }
    return value.toUpper() == zym::ini::kYes;
}

namespace {

// A whole number of seconds of at least 1, else the default.
int secondsSetting(QLatin1String key, int defaultSeconds)
{
    bool ok = false;
    const int seconds = ownIni(zym::ini::kParams, key).trimmed().toInt(&ok);
    // toInt clears ok for empty text, "1.5" or a number too large for an int, and "0" parses but
    // is below 1: all give the default, while " 90 " gives 90.
    return ok && seconds >= 1 ? seconds : defaultSeconds;
}

} // namespace

int prmGetf_MailServerTimeoutSecs()
{
    return secondsSetting(zym::ini::kMailServerTimeoutSecs, zym::ini::kDefaultMailServerTimeoutSecs);
}

int prmGetf_RunTimeLimitSecs() { return secondsSetting(zym::ini::kRunTimeLimitSecs, zym::ini::kDefaultRunTimeLimitSecs); }

QString Get_ParamINIFolder(const QString &fileName)
{
    // Callers put the file name straight after the result, so with the empty text the name stands
    // alone as a relative path.
    return fileName.compare(Get_ParamINIFileName(), Qt::CaseInsensitive) == 0 ? Get_AppPath() : QString();
}

QString Get_ParamINI_File(const QString &file, const QString &section, const QString &key)
{
    QString path = file;
    if (path.isEmpty())
        path = Get_AppPath() + QStringLiteral("pexa.ini");
    else if (!path.contains(QLatin1Char('/')))
        path = Get_AppPath() + path;
    return zym::readParamIni(path, section, key);
}
