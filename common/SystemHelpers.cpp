// SystemHelpers: zWait, the version texts and the login name.
#include "common/SystemHelpers.h"

#include "common/Messages.h"
#include "common/StringHelpers.h"

#include "platform/process/LoginName.h"
#include "platform/ui/UiServices.h"
#include "platform/version/VersionReader.h"

#include <chrono>
#include <thread>

void zWait(double seconds)
{
    if (!(seconds > 0))
        return;
    // A monotonic clock: the wait ends after the given time even across midnight or a clock change.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

QString Get_AppVersion() { return zym::currentProgramVersion(); }

QString Getf_FileVersionAPI(const QString &path) { return zym::readVersionMarker(path); }

QString Get_WindowsUserName()
{
    return Get_WindowsUserName([](const QString &reason) {
        zym::UiServices::current().beep();
        ShowErr(reason);
    });
}

QString Get_WindowsUserName(const std::function<void(const QString &reason)> &report)
{
    const zym::Result<QString> name = zym::processLoginName();
    if (!name) {
        report(name.errorText());
        return QString();
    }
    QString text = name.value();
    return strTrimNulls(text);
}
