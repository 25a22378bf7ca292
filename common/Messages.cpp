// Messages: the system routines over the current message service.
#include "common/Messages.h"

#include "common/MessageService.h"

void ShowErr(const QString &text) { zym::MessageService::current().showErr(text); }

void ShowWarning(const QString &text) { zym::MessageService::current().showWarning(text); }

bool ShowConfirm(const QVariant &question) { return zym::MessageService::current().showConfirm(question); }

void ShowMessage(bool show, const QString &text) { zym::MessageService::current().showMessage(show, text); }

void zOptionNotAvailable() { zym::MessageService::current().optionNotAvailable(); }
