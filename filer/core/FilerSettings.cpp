// FilerSettings: where each filer setting lives, its default and its write-back.
#include "filer/core/FilerSettings.h"

#include "filer/core/FilerDataSource.h"
#include "filer/core/Globals.h"

#include "common/FileHelpers.h"
#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/SystemHelpers.h"
#include "common/ValueHelpers.h"
#include "common/ZymAgentIni.h"

#include <optional>

namespace {

// Read once per run; the parameter dialogs ask for a fresh reading after they save.
struct Caches {
    // An empty string means not read yet, so a getter's reset only has to clear its own field. The
    // two paths are kept with their closing slash.
    QString agentSystemPath;
    QString agentStartPath;
    QString agentProgram;
    QString launcherProgram;
};

// Handed out by reference: the getters fill and clear the kept values in place.
Caches &caches()
{
    static Caches c;
    return c;
}

// Adding it twice changes nothing, but an empty folder would become "/", so callers put the
// default in first.
QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The filer's own copy of "ZymAgent.Ini".
QString ownIni(QLatin1String section, QLatin1String key) { return Get_ParamINI(QString(), QString(), section, key); }

bool writeOwnIni(QLatin1String section, QLatin1String key, const QVariant &value)
{
    return Set_ParamINI(QString(), section, key, value);
}

// A cached program-name setting: read when the cache is empty, default written back when missing.
QString cachedName(QString &cache, int reset, QLatin1String key, QLatin1String defaultValue)
{
    if (reset != 0)
        cache.clear();
    if (cache.isEmpty())
        cache = ownIni(zym::ini::kParams, key);
    if (cache.isEmpty()) {
        cache = defaultValue;
        // A missing and an empty setting both end here. The cache already holds the default, so
        // this run uses it whatever the write returns.
        writeOwnIni(zym::ini::kParams, key, cache);
    }
    return cache;
}

qint32 wholeNumber(const QVariant &value)
{
    // A number that toLong cannot hold counts as 0, which the getters with a default of their own
    // treat as not set.
    return zym::toLong(zym::leadingNumber(zym::valueText(value))).value_or(0);
}

QVariant param(const QString &name) { return zym::FilerDataSource::current().param(name); }

qint32 groupId(const QString &groupName)
{
    // Both a group that is not found (null) and an unusable id come out as 0.
    return wholeNumber(Nz(zym::FilerDataSource::current().groupIdByName(groupName), 0));
}

} // namespace

namespace zym {

void clearFilerSettingsCaches()
{
    caches() = Caches();
    // The shared getters keep values of their own, which would otherwise outlive this reset.
    clearSettingsCaches();
}

} // namespace zym





qint32 prmGetf_FilterAgeDays()
{
    const QString text = ownIni(zym::ini::kParams, zym::ini::kFilterAgeDays);
    const std::optional<qint32> days = zym::toLong(zym::leadingNumber(text));
    // No value here means the number did not fit; it is reported, then replaced below by the
    // default like a missing one.
    if (!days)
        ShowErr(QStringLiteral("FilterAgeDays holds %1, which is too large; %2 is used").arg(text).arg(zym::ini::kDefaultFilterAgeDays));
    // Passing this test proves that days holds a value, so it can be read directly. A stored 7
    // gives 7; a stored 0 is overwritten with the default.
    if (days.value_or(0) != 0)
        return *days;
    writeOwnIni(zym::ini::kParams, zym::ini::kFilterAgeDays, zym::ini::kDefaultFilterAgeDays);
    return zym::ini::kDefaultFilterAgeDays;
}

QString prmGetf_ZymAgentSystemPath(int reset)
{
    QString &cache = caches().agentSystemPath;
    if (reset != 0)
        cache.clear();
    if (cache.isEmpty())
        cache = ownIni(zym::ini::kParams, zym::ini::kZymAgentSystemPath);
    if (cache.isEmpty()) {
        cache = Get_AppPath();
        writeOwnIni(zym::ini::kParams, zym::ini::kZymAgentSystemPath, cache);
    }
    // Done after the write-back, and on each call, so a folder typed into the file without a slash
    // still joins correctly with a file name.
    cache = withSlash(cache);
    return cache;
}

QString prmGetf_ZymAgentSystemStartPath(int reset)
{
    QString &cache = caches().agentStartPath;
    if (reset != 0)
        cache.clear();
    if (cache.isEmpty())
        cache = ownIni(zym::ini::kParams, zym::ini::kZymAgentSystemStartPath);
    if (cache.isEmpty()) {
        ShowErr(QStringLiteral("ZymAgentSystemStartPath is not set!!"));
        // Passing 0 uses the agent folder as it is kept, so a changed agent folder must be reset
        // first. Once written back, this start folder no longer follows the agent folder.
        cache = prmGetf_ZymAgentSystemPath(0) + zym::ini::kDefaultStartFolder;
        writeOwnIni(zym::ini::kParams, zym::ini::kZymAgentSystemStartPath, cache);
    }
    cache = withSlash(cache);
    return cache;
}

QString prmGetf_ZymAgent_ExeFileName(int reset)
{
    return cachedName(caches().agentProgram, reset, zym::ini::kZymAgent_ExeFileName, zym::ini::kDefaultAgentProgram);
}

QString prmGetf_ZymAgent_StartUpExeFileName(int reset)
{
    return cachedName(caches().launcherProgram, reset, zym::ini::kZymAgent_StartUpExeFileName,
                      zym::ini::kDefaultLauncherProgram);
}

// Joined without a separator because the folder getter guarantees the closing slash.
QString Getf_ZymAgentExeFileRef() { return prmGetf_ZymAgentSystemPath(0) + prmGetf_ZymAgent_ExeFileName(0); }

QString prmGetf_ZymAgentLogFilePath()
{
    const QString folder = Get_ParamINI_ZymAgent(zym::ini::kParams, zym::ini::kLogFilePath);
    // The default is not written back, so while LogFilePath is empty the log folder moves along
    // with the agent folder.
    return folder.isEmpty() ? prmGetf_ZymAgentSystemPath(0) + zym::ini::kDefaultLogFolder : withSlash(folder);
}


QString Get_ParamINI_ZymAgent(const QString &section, const QString &key)
{
    // The agent folder itself comes from the filer's own copy, never from this one, so looking it
    // up here cannot loop.
    return Get_ParamINI(prmGetf_ZymAgentSystemPath(0), Get_ParamINIFileName(), section, key);
}

bool Set_ParamINI_System(const QString &file, const QString &section, const QString &key, const QVariant &value)
{
    // Only the agent's copy gets its path built here; a given file is used exactly as passed.
    const QString path = file.isEmpty() ? withSlash(prmGetf_ZymAgentSystemPath(0)) + Get_ParamINIFileName() : file;
    return zym::writeParamIni(path, section, key, value);
}








bool prmGetf_ActivateAutoJobNamingFromFolderYN()
{
    return zym::paramSwitch(zym::switches::kActivateAutoJobNamingFromFolderYN);
}


bool prmGetf_fDocPathJobEmpty() { return Getf_DocPathJob().isEmpty(); }

qint32 prmGetf_EmailListAgeDays()
{
    static const QString field = QStringLiteral("EmailListAgeDays");
    constexpr qint32 kDefaultDays = 90;
    // With no current mailbox the source is not asked: the result is 90 and nothing is stored.
    const QVariant value =
        gnMailboxID == 0 ? QVariant() : zym::FilerDataSource::current().mailboxField(gnMailboxID, field);
    const qint32 days = wholeNumber(Nz(value, 0));
    if (days != 0)
        return days;
    // A mailbox whose field is null or 0 gets 90 written into its row, so the next call finds it
    // there.
    if (gnMailboxID != 0)
        zym::FilerDataSource::current().setMailboxField(gnMailboxID, field, kDefaultDays);
    return kDefaultDays;
}

qint32 prmGetf_ScanDaysDefault() { return 100; }

qint32 prmGetf_RecordEmailListDays() { return 365; }

qint32 Getf_GroupID_Client() { return groupId(QStringLiteral("Client")); }

qint32 Getf_GroupID_Prospect() { return groupId(QStringLiteral("Prospect")); }

qint32 Getf_GroupID_Supplier() { return groupId(QStringLiteral("Supplier")); }

// The 1 replaces only a null value; a stored 0 is returned as 0.
qint32 prmGetf_CompanyID_Internal() { return wholeNumber(Nz(param(QStringLiteral("CompanyID_Internal")), 1)); }

// Looks at the agent program file named by the kept folder and program name, so it follows their
// resets.
QString Get_FilingVersion() { return fleGet_FileVersion(Getf_ZymAgentExeFileRef()); }

QString Get_FilerVersionText() { return QStringLiteral("Filer Version ") + Get_AppVersion(); }

QString Get_FilingVersionText() { return QStringLiteral("Filing Version ") + Get_FilingVersion(); }

QString Getx_DragImageKey() { return QStringLiteral("MousePointer3"); }
