// MailStoreSettings: the small profile helpers and the file copier start.
#include "filer/mailstore/MailStoreSettings.h"

#include "filer/mailstore/AgentControl.h"
#include "filer/mailstore/MailStoreChecks.h"

#include "common/FileHelpers.h"
#include "common/Messages.h"

#include "platform/process/ProcessRunner.h"
#include "platform/ui/UiServices.h"

QString emOutlookSettings_Text(const zym::OutlookSettings &settings)
{
    const QString br = QStringLiteral("\r\n");
    return br + QStringLiteral("Mailbox Name: ") + settings.mailboxName + br + br + QStringLiteral("Email Store Name: ") +
           settings.storeName.trimmed() + br + br + QStringLiteral("File Path: ") + settings.pstFile + br +
           QStringLiteral("Server Name (for Exch Server): ") + settings.exchangeServerName + br + br;
}

void emOutlookSettings_Show()
{
    zym::OutlookSettings settings;
    emGetf_OutlookSettings(settings);
    zym::UiServices::current().message(emOutlookSettings_Text(settings));
}

bool emMailbox_SetFromOutlook(zym::OutlookSettings &settings)
{
    if (!ShowConfirm(QStringLiteral("Auto-set my mailbox settings from the Outlook Settings")))
        return false;
    emGetf_OutlookSettings(settings);
    settings.storeName = settings.storeName.trimmed();
    return true;
}

void zRun_Ferrycopy()
{
    // The file copier copies into the user's own application-data folders: as root it would copy
    // into root's, and find no display to ask on.
    zym::ProcessOptions options;
    options.windowStyle = zym::WindowStyle::NormalFocus;
    const zym::Result<qint64> pid =
        zym::ProcessRunner::startDetached(Get_AppPath() + QStringLiteral("Install/Ferrycopy"), {}, options);
    if (!pid)
        ShowErr(pid.errorText());
}

namespace zym {

void clearMailStoreSettingsCache() { clearSettingsCaches(); }

} // namespace zym
