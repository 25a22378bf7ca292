// Reading the mail profile INI file.
#include "platform/mail/MailProfile.h"

#include "platform/files/FileOps.h"
#include "platform/ini/IniFile.h"
#include "platform/mail/MailError.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace zym::mail {

namespace {

// Turns the INI text into a checked MailProfile: load goes through the sections in turn, sends
// each path through resolvePath and each kind through parseKind, and gives up at the first fault
// with a LogonFailed error. A profile is returned only when it holds at least one store and its
// default index lies inside the list, which defaultStore relies on. The override of the standard
// path is the state shared between calls, and both methods that touch it take the mutex.
QMutex defaultPathMutex;
QString defaultPathOverride;

// Paths may be longer than the 255 characters the system's settings readers keep.
constexpr int kPathBuffer = 4096;

Error profileError(const QString &path, const QString &what)
{
    return makeMailError(MailError::LogonFailed, QStringLiteral("Mail profile %1: %2").arg(path, what));
}

// An empty word counts as a mailbox. The error for an unknown word holds just that word, which
// load puts into its own message with the store's name.
Result<StoreKind> parseKind(const QString &text)
{
    const QString word = text.trimmed();
    if (word.isEmpty() || word.compare(QLatin1String("Mailbox"), Qt::CaseInsensitive) == 0)
        return StoreKind::PrimaryMailbox;
    if (word.compare(QLatin1String("PersonalFolders"), Qt::CaseInsensitive) == 0)
        return StoreKind::PersonalFolders;
    if (word.compare(QLatin1String("PublicFolders"), Qt::CaseInsensitive) == 0)
        return StoreKind::PublicFolders;
    return makeError(word);
}

// With the profile /etc/zym/a.ini, "../Mail" becomes /etc/Mail. A form such as "~other/Mail" is
// not expanded and counts as relative to the profile's folder.
QString resolvePath(const QString &profilePath, const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    // mid(1) drops only the tilde, so the slash after it still separates the home folder from the
    // rest.
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    return QDir::cleanPath(QFileInfo(profilePath).absolutePath() + QLatin1Char('/') + path);
}

} // namespace

QString MailProfile::defaultPath()
{
    {
        // The inner block ends the lock once the override has been copied out, so the standard
        // place is looked up without holding it.
        QMutexLocker lock(&defaultPathMutex);
        if (!defaultPathOverride.isEmpty())
            return defaultPathOverride;
    }
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/zym/MailProfile.ini");
}

void MailProfile::setDefaultPath(const QString &path)
{
    QMutexLocker lock(&defaultPathMutex);
    defaultPathOverride = path;
}

Result<MailProfile> MailProfile::load(const QString &path)
{
    if (!files::fileExists(path))
        return profileError(path, QStringLiteral("the file does not exist"));

    const IniFile ini(path);
    if (const Status usable = ini.check(); !usable)
        return makeMailError(MailError::LogonFailed, usable.errorText());
    MailProfile profile;
    profile.m_path = path;
    profile.m_userName = ini.read(QStringLiteral("Profile"), QStringLiteral("UserName"));
    const QString defaultName = ini.read(QStringLiteral("Profile"), QStringLiteral("DefaultStore"));

    for (const QString &section : ini.sections()) {
        if (!section.startsWith(QLatin1String("Store"), Qt::CaseInsensitive))
            continue;
        StoreEntry entry;
        entry.name = ini.read(section, QStringLiteral("Name"));
        // The name is checked first because the later messages identify the store by it; here only
        // the section can be named.
        if (entry.name.isEmpty())
            return profileError(path, QStringLiteral("section [%1] names no store").arg(section));
        const QString rawPath = ini.read(section, QStringLiteral("Path"), {}, kPathBuffer);
        if (rawPath.isEmpty())
            return profileError(path, QStringLiteral("store \"%1\" has no path").arg(entry.name));
        entry.path = resolvePath(path, rawPath);
        Result<StoreKind> kind = parseKind(ini.read(section, QStringLiteral("Kind")));
        if (!kind)
            return profileError(path, QStringLiteral("store \"%1\" has the unknown kind \"%2\"").arg(entry.name, kind.errorText()));
        entry.kind = kind.value();
        entry.server = ini.read(section, QStringLiteral("Server"));
        // Letter case is ignored here as in the search for the default store below, so a default
        // name can match one entry at most.
        for (const StoreEntry &other : profile.m_stores) {
            if (other.name.compare(entry.name, Qt::CaseInsensitive) == 0)
                return profileError(path, QStringLiteral("two stores are named \"%1\"").arg(entry.name));
        }
        profile.m_stores.append(entry);
    }

    if (profile.m_stores.isEmpty())
        return profileError(path, QStringLiteral("it lists no mail store"));
    // Without a default name the index stays 0, which is valid because an empty list was refused
    // above. Otherwise -1 marks "not found": with stores Work and Home, "home" gives 1.
    if (!defaultName.isEmpty()) {
        profile.m_defaultIndex = -1;
        for (qsizetype i = 0; i < profile.m_stores.size(); ++i) {
            if (profile.m_stores.at(i).name.compare(defaultName, Qt::CaseInsensitive) == 0)
                profile.m_defaultIndex = i;
        }
        if (profile.m_defaultIndex < 0)
            return profileError(path, QStringLiteral("the default store \"%1\" is not one of its stores").arg(defaultName));
    }
    return profile;
}

} // namespace zym::mail
