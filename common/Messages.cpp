// Messages: the system routines over the current message service.
#include "common/Messages.h"

#include "common/Log.h"
#include "common/MessageService.h"

#include "platform/ui/UiServices.h"

#include <exception>

// Thin free routines through which a program reports: all but ShowInformation pass straight to the
// message service current at the time of the call, so its rules and any live BoxHold apply to
// them. runTrapped runs a body and turns an exception into an error report through ShowErr.
void ShowErr(const QString &text) { zym::MessageService::current().showErr(text); }

void ShowErrRead(std::function<QString()> text) { zym::MessageService::current().showErr(std::move(text)); }

void ShowWarning(const QString &text) { zym::MessageService::current().showWarning(text); }

bool ShowConfirm(const QVariant &question) { return zym::MessageService::current().showConfirm(question); }

void ShowMessage(bool show, const QString &text) { zym::MessageService::current().showMessage(show, text); }

void ShowInformation(const QString &text)
{
    // Goes round the message service, so neither its silent rule nor a BoxHold keeps this box
    // back.
    LogIt(text);
    zym::UiServices::current().information(text);
}

void zOptionNotAvailable() { zym::MessageService::current().optionNotAvailable(); }

namespace zym {

bool runTrapped(const std::function<QString()> &prefix, const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (const std::exception &error) {
        ShowErr(prefix() + QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowErr(prefix() + QStringLiteral("unknown error"));
    }
    return false;
}

bool runTrapped(const QString &prefix, const std::function<void()> &body)
{
    // The lambda picks the other overload, and its reference to prefix holds because that call
    // ends before this one returns.
    return runTrapped([&prefix] { return prefix; }, body);
}

} // namespace zym
