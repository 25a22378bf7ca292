// Messages: the error, warning, confirmation and status routines every part of a program calls.
#pragma once

#include <QString>
#include <QVariant>

// All of them go through zym::MessageService::current().
void ShowErr(const QString &text);
void ShowWarning(const QString &text);
bool ShowConfirm(const QVariant &question);
void ShowMessage(bool show, const QString &text = QString());
void zOptionNotAvailable();
