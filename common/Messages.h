// Messages: the error, warning, confirmation and status routines every part of a program calls.
#pragma once

#include <QString>
#include <QVariant>

#include <functional>

// All of them go through zym::MessageService::current().
void ShowErr(const QString &text);
// An error whose text is read when its box is shown (MessageService::showErr).
void ShowErrRead(std::function<QString()> text);
void ShowWarning(const QString &text);
bool ShowConfirm(const QVariant &question);
void ShowMessage(bool show, const QString &text = QString());
// The report of something that went well: an information box, and the line in the log.
void ShowInformation(const QString &text);
void zOptionNotAvailable();

namespace zym {

// Runs a routine's body the way a routine traps its own errors: an error the body raises ends it
// and is shown through ShowErr as the routine's prefix (read when the error is met, so it can name
// the step reached) followed by the error's text. False after an error.
bool runTrapped(const std::function<QString()> &prefix, const std::function<void()> &body);
bool runTrapped(const QString &prefix, const std::function<void()> &body);

} // namespace zym
