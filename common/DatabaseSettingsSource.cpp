// DatabaseSettingsSource: the settings getters' view of the data files: Param, the mailbox row, groups and the current user.
#include "common/DatabaseSettingsSource.h"

#include "common/CurrentUser.h"
#include "common/DataFiles.h"
#include "common/MailboxSettings.h"
#include "common/ParamTable.h"
#include "common/RecordHelpers.h"

namespace zym {

// Answers the settings getters by passing each request to the shared routines over the data files,
// adding no fields of its own. installDatabaseSettingsSource has to run first, because it makes
// the single instance the current source.
QVariant DatabaseSettingsSource::param(const QString &name) { return Get_Param(name); }

void DatabaseSettingsSource::setParam(const QString &name, const QVariant &value) { Set_Param(name, value); }

QVariant DatabaseSettingsSource::mailboxField(qint32 mailboxId, const QString &field)
{
    return prmGetf_Mailbox_FieldValue2(mailboxId, field);
}

void DatabaseSettingsSource::setMailboxField(qint32 mailboxId, const QString &field, const QVariant &value)
{
    // Mailbox 0 is treated as no mailbox: the write is dropped before the e-mail file is opened.
    if (mailboxId == 0)
        return;
    Database *emailData = EmailDB();
    if (!emailData)
        return;
    rstRecord_Update_DB(emailData, QStringLiteral("zmtMailbox"), QStringLiteral("MailboxID"), mailboxId, field, value);
}

QVariant DatabaseSettingsSource::groupIdByName(const QString &groupName)
{
    return Getf_Find(QStringLiteral("zmtGroup"), QStringLiteral("GroupID"), groupName, QStringLiteral("GroupName"));
}

qint32 DatabaseSettingsSource::currentUserIdNo() { return Get_UserIDNo(); }

void installDatabaseSettingsSource()
{
    // Built on the first call and kept until the program exits, so the pointer given to setCurrent
    // stays valid.
    static DatabaseSettingsSource source;
    SettingsSource::setCurrent(&source);
}

} // namespace zym
