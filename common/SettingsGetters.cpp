// SettingsGetters: where each shared setting lives, its default and its write-back, under the program's rules.
#include "common/SettingsGetters.h"

#include "common/FileHelpers.h"
#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/ProgramRules.h"
#include "common/SettingsSnapshot.h"
#include "common/SettingsSource.h"
#include "common/StringHelpers.h"
#include "common/ValueHelpers.h"
#include "common/ZymAgentIni.h"

#include <optional>

namespace {

// Read once per run; the parameter dialogs ask for a fresh reading after they save.
struct Caches {
    QString serverSystemPath;
    qint32 rowNoMax = 0;
};

Caches &caches()
{
    static Caches c;
    return c;
}

// "/" added whatever the value.
QString slashEnded(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString ownIni(QLatin1String section, QLatin1String key) { return Get_ParamINI(QString(), QString(), section, key); }

QString paramText(const QString &name) { return zym::valueText(Nz(zym::SettingsSource::current().param(name), QString())); }

// The row limit as the program reads it; nullopt after a report.
std::optional<qint32> rowNoMaxSetting()
{
    const QString text = ownIni(zym::ini::kParams, zym::ini::kRowNoMax);
    if (!zym::programRules().rowNoMaxStrict)
        return zym::toLong(zym::leadingNumber(text)).value_or(0);
    if (text.trimmed().isEmpty())
        return 0;
    const std::optional<double> number = zym::strictNumber(text);
    const std::optional<qint32> whole = number ? zym::toLong(*number) : std::nullopt;
    if (!whole)
        ShowErr(QStringLiteral("Type mismatch: \"") + text + QStringLiteral("\" is not a whole number"));
    return whole;
}

} // namespace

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

bool prmGetf_LoggingOnYN()
{
    // Asked before every log line: inside a run's snapshot the answer stands until the snapshot's
    // settings-file values change, and is taken again only then.
    struct Kept {
        quint64 generation = 0;
        QString folder;
        bool on = false;
    };
    static Kept kept;
    const zym::SettingsSnapshot *snapshot = zym::SettingsSnapshot::current();
    // The settings file is the program folder's (see ownIni).
    const QString folder = Get_AppPath();
    const quint64 generation = zym::SettingsSnapshot::iniGeneration();
    if (snapshot && kept.generation == generation && kept.folder == folder)
        return kept.on;
    const bool on = prmGetf_ActivateLoggingYN() == zym::ini::kYes;
    // Only a value the snapshot keeps: one that could not be read is read (and reported) again.
    if (snapshot && snapshot->iniValue(folder + Get_ParamINIFileName(), zym::ini::kParams, zym::ini::kActivateLoggingYN))
        kept = Kept{zym::SettingsSnapshot::iniGeneration(), folder, on};
    else
        kept = Kept{};
    return on;
}

QString prmGetf_LogFilePath(int showError)
{
    const QString folderOfIni = zym::programRules().logFolderFromServerCopy ? prmGetf_ServerSystemPath() : Get_AppPath();
    const QString folder = zym::readParamIni(folderOfIni + Get_ParamINIFileName(), zym::ini::kParams,
                                             zym::ini::kLogFilePath, showError != 0);
    // A folder stored without its closing "/" still names the folder, not a prefix of the file name.
    return folder.isEmpty() ? Get_AppPath() + zym::ini::kDefaultLogFolder : slashEnded(folder);
}

QString prmGetf_ServerSystemPath()
{
    QString &cache = caches().serverSystemPath;
    if (cache.isEmpty()) {
        cache = ownIni(zym::ini::kParams, zym::ini::kServerSystemPath);
        if (cache.isEmpty())
            cache = Get_AppPath();
        cache = zym::withSlash(cache);
    }
    return cache;
}

qint32 prmGetf_RowNoMax()
{
    qint32 &cache = caches().rowNoMax;
    if (cache != 0)
        return cache;
    std::optional<qint32> rows = rowNoMaxSetting();
    if (!rows)
        return 0;
    if (*rows == 0) {
        Set_ParamINI(QString(), zym::ini::kParams, zym::ini::kRowNoMax, zym::programRules().defaultRowNoMax);
        rows = rowNoMaxSetting();
        if (!rows)
            return 0;
    }
    cache = *rows;
    return cache;
}

QString prmGetf_ExchangeServerName()
{
    static const QString name = QStringLiteral("ExchangeServerName");
    const QVariant stored = zym::SettingsSource::current().param(name);
    QString server = zym::valueText(Nz(stored, QString()));
    if (server.isEmpty()) {
        server = ownIni(zym::ini::kLogin, zym::ini::kExchangeServerName);
        // Writing an empty text over the same empty text changes nothing, yet takes the main
        // file's write lock at every run: a row that holds it is left as it is.
        const bool storedEmptyText = stored.typeId() == QMetaType::QString && stored.toString().isEmpty();
        if (!server.isEmpty() || !storedEmptyText)
            zym::SettingsSource::current().setParam(name, server);
    }
    return server;
}

QString Getf_DocPathJob() { return zym::withSlash(paramText(QStringLiteral("DocPathJob"))); }

namespace zym {

void clearSettingsCaches() { caches() = Caches(); }

} // namespace zym
