// AdminActions: what the administration window does, without the window.
#include "startup/AdminActions.h"

#include "common/StringHelpers.h"
#include "platform/process/ProcessRunner.h"
#include "startup/CopyDownDriver.h"
#include "startup/DataFileMaintenance.h"
#include "startup/LauncherContext.h"
#include "startup/OnLineUpdate.h"

namespace zym {

// The context is held by reference, so it must outlive this object.
AdminActions::AdminActions(LauncherContext &context) : m_context(context) {}

QString AdminActions::caption() const
{
    return LauncherFiles::Get_VersionText();
}

bool AdminActions::releaseTicked() const
{
    // The match is exact and case-sensitive: an empty value, "No" or "YES" leaves the box
    // unticked. zSave writes the same spelling, so a saved tick reads back as ticked.
    return m_context.settings().Get_ReleaseYN() == QLatin1String("Yes");
}

void AdminActions::zSave(bool ticked) const
{
    m_context.settings().Set_ReleaseYN(ticked ? QStringLiteral("Yes") : QStringLiteral("No"));
}

bool AdminActions::copyDownPreRelease()
{
    const StartUpSettings &settings = m_context.settings();
    const LauncherMessages &messages = m_context.messages();
    // Unlike ReleaseYN, this setting counts only when written in capitals.
    const bool onLine = settings.Get_OnLineYN() == QLatin1String("YES");
    if (!messages.ShowConfirm(QStringLiteral("Copy Down latest version of Code File from the Server to your local PC "
                                             "\n\n(Eg for testing purposes before general release)\n\n"))) {
        messages.ShowMessage(false);
        return false;
    }
    messages.ShowMessage(true, QStringLiteral("Copy Down..."));
    const QString codeFile = settings.Get_Codefile();
    // A LocalPath under [Paths] decides where the copy goes; the code path serves only when that
    // value is empty.
    QString localFolder = settings.startUpValue(QStringLiteral("Paths"), QStringLiteral("LocalPath"));
    if (localFolder.isEmpty())
        localFolder = settings.Get_CodePath();
    m_context.files().Folder_CreatePath(localFolder);
    const QString server = settings.Get_ServerPathSlash(settings.Get_ServerSystemPath());
    const bool copied = CopyDownDriver(m_context).CopyDown_Latest(server, withSlash(localFolder), codeFile, QString(),
                                                                   QString(), onLine, true);
    // The progress message is taken down before the result is returned, whether the copy succeeded
    // or not.
    messages.ShowMessage(false);
    return copied;
}

bool AdminActions::releaseNewVersion()
{
    const LauncherMessages &messages = m_context.messages();
    if (!messages.ShowConfirm(QStringLiteral("Release new version \n\n(This will be copied down to each new user when "
                                             "each next starts the system)\n\n")))
        return false;
    const StartUpSettings &settings = m_context.settings();
    // The hold file is looked for in the server system folder, the same folder copyDownPreRelease
    // copies from.
    const QString holdFile =
        settings.Get_ServerPathSlash(settings.Get_ServerSystemPath()) + QLatin1String(OnLineUpdate::kHoldFile);
    // With no hold file nothing is holding the version back, so this counts as released and a
    // repeated release succeeds without deleting anything.
    if (!m_context.files().File_Exists(holdFile))
        return true;
    // If the deletion fails the version is still held, so the user is warned with the full path
    // and the caller gets false.
    if (!m_context.files().File_Delete(holdFile)) {
        messages.ShowWarning(QStringLiteral("Failed to delete ") + holdFile + QStringLiteral("!"));
        return false;
    }
    return true;
}

bool AdminActions::compactData()
{
    return DataFileMaintenance(m_context).DataFile_Compact(true);
}

bool AdminActions::repairData()
{
    return DataFileMaintenance(m_context).DataFile_Repair(true);
}

QString AdminActions::setUpMenuProgram() const
{
    const StartUpSettings &settings = m_context.settings();
    // The two parts are joined as they stand, so the server path must already end in a slash:
    // "/srv/zym/" and "Install/Trellmenu" give "/srv/zym/Install/Trellmenu".
    return settings.Get_ServerPathSlash(settings.Get_ServerSystemPath()) +
           settings.Get_SetUpProgram(QLatin1String(kSetUpMenuKey), QLatin1String(kSetUpMenuDefault));
}

Result<qint64> AdminActions::startSetUpMenu()
{
    ProcessOptions options;
    options.windowStyle = WindowStyle::MinimizedFocus;
    // The program gets no arguments. A start error is shown here and also returned, so a caller
    // need not show it again.
    Result<qint64> started = ProcessRunner::startDetached(setUpMenuProgram(), {}, options);
    if (!started)
        m_context.messages().ShowWarning(started.errorText());
    return started;
}

} // namespace zym
