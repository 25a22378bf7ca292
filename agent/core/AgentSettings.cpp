// AgentSettings: where each of the agent's file settings lives, its default and its write-back.
#include "agent/core/AgentSettings.h"

#include "common/FileHelpers.h"
#include "common/ParamIni.h"
#include "common/StringHelpers.h"
#include "common/ZymAgentIni.h"

namespace {

QString &serverSystemPathCache()
{
    static QString folder;
    return folder;
}

// "/" added whatever the value, so an empty one gives "/".
QString slashEnded(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString ownIni(QLatin1String section, QLatin1String key) { return Get_ParamINI(QString(), QString(), section, key); }

QString dataLink(QLatin1String key) { return ownIni(zym::ini::kDataLink, key); }

} // namespace

namespace zym {

void clearAgentSettingsCaches() { serverSystemPathCache().clear(); }

} // namespace zym

QString prmGetf_LogFileName()
{
    const QString name = ownIni(zym::ini::kParams, zym::ini::kLogFileName);
    return name.isEmpty() ? QString(zym::ini::kDefaultLogFileName) : name;
}

QString prmGetf_ActivateLoggingYN()
{
    const QString value = ownIni(zym::ini::kParams, zym::ini::kActivateLoggingYN);
    return value.isEmpty() ? QString(zym::ini::kDefaultActivateLoggingYN) : value;
}

bool prmGetf_LoggingOnYN() { return prmGetf_ActivateLoggingYN() == zym::ini::kYes; }

QString prmGetf_LogFilePath(int showError)
{
    // Every agent of the office logs where the server's copy says, so that the logs of all
    // workstations can be found in one place.
    const QString folder = zym::readParamIni(prmGetf_ServerSystemPath() + Get_ParamINIFileName(), zym::ini::kParams,
                                             zym::ini::kLogFilePath, showError != 0);
    return folder.isEmpty() ? Get_AppPath() + zym::ini::kDefaultLogFolder : slashEnded(folder);
}

bool prmGetf_DebugModeYN()
{
    QString value = ownIni(zym::ini::kParams, zym::ini::kDebugModeYN);
    if (value.isEmpty()) {
        value = zym::ini::kDefaultAgentDebugModeYN;
        Set_ParamINI(Get_ParamINIFolder(Get_ParamINIFileName()) + Get_ParamINIFileName(), zym::ini::kParams,
                     zym::ini::kDebugModeYN, value);
    }
    return value.toUpper() == zym::ini::kYes;
}

QString prmGetf_ServerSystemPath()
{
    QString &cache = serverSystemPathCache();
    if (cache.isEmpty()) {
        cache = ownIni(zym::ini::kParams, zym::ini::kServerSystemPath);
        if (cache.isEmpty())
            cache = Get_AppPath();
        cache = zym::withSlash(cache);
    }
    return cache;
}

QString prmGetf_CodeFilePath()
{
    const QString value = dataLink(zym::ini::kCodeFilePath);
    const QString trimmed = zym::trimBlanks(value);
    return trimmed.endsWith(QLatin1Char('/')) ? value : trimmed + QLatin1Char('/');
}

QString Get_ParamINIFolder(const QString &fileName)
{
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

QString prmGetf_DataFilePath() { return slashEnded(dataLink(zym::ini::kDataFilePath)); }

QString prmGetf_DataFilePath2() { return slashEnded(dataLink(zym::ini::kDataFilePath)); }

QString prmGetf_DataFileName() { return dataLink(zym::ini::kDataFileName); }

QString prmGetf_DataFileRef() { return prmGetf_DataFilePath() + prmGetf_DataFileName(); }

QString prmGetf_DataFileName_Action()
{
    const QString name = dataLink(zym::ini::kDataFileName_Action);
    return name.isEmpty() ? QString(zym::ini::kDefaultAgentActionFileName) : name;
}

QString prmGetf_ActionDataFileRef() { return prmGetf_DataFilePath() + prmGetf_DataFileName_Action(); }

QString prmGetf_ZymDataPath() { return zym::withSlash(dataLink(zym::ini::kZymDataPath)); }

QString prmGetf_ZymDataFileName() { return dataLink(zym::ini::kZymDataFileName); }

QString prmGetf_EmailDataFileRef() { return prmGetf_ZymDataPath() + prmGetf_ZymDataFileName(); }

QString prmGetf_EmailDataFileRef2() { return prmGetf_EmailDataFileRef(); }

QString prmGetf_MailboxDataFileRef() { return prmGetf_EmailDataFileRef2(); }
