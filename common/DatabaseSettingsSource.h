// DatabaseSettingsSource: the settings getters' view of the data files: Param, the mailbox row, groups and the current user.
#pragma once

#include "common/SettingsSource.h"

namespace zym {

// Reads and writes through the shared routines over the cached handles: Get_Param and Set_Param,
// the program's zmtMailbox reader (MailboxSettings.h), a mailbox field written with
// rstRecord_Update_DB on the e-mail file, Getf_Find on zmtGroup, and Get_UserIDNo.
class DatabaseSettingsSource : public SettingsSource {
public:
    QVariant param(const QString &name) override;
    void setParam(const QString &name, const QVariant &value) override;
    QVariant mailboxField(qint32 mailboxId, const QString &field) override;
    void setMailboxField(qint32 mailboxId, const QString &field, const QVariant &value) override;
    QVariant groupIdByName(const QString &groupName) override;
    qint32 currentUserIdNo() override;
};

// Makes the data files the source of the settings getters and the log's user number. The
// programs call it once at start-up, after their services are installed; calling it again is
// harmless.
void installDatabaseSettingsSource();

} // namespace zym
