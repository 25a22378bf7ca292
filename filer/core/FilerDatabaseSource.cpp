// FilerDatabaseSource: the settings getters' view of the data files: Param, the mailbox row, groups and the current user.
#include "filer/core/FilerDatabaseSource.h"

#include "filer/core/DataFiles.h"
#include "filer/core/MailboxUserGets.h"
#include "filer/core/ParamTable.h"
#include "filer/core/RecordHelpers.h"


namespace zym {

// Answers the settings getters from the data files: Param values pass through Get_Param and
// Set_Param, mailbox fields are read and written by MailboxID, and a group is looked up by its
// GroupName in zmtGroup. Once installFilerDataSource has run, FilerDataSource::current() leads
// here.
QVariant FilerDatabaseSource::param(const QString &name) { return Get_Param(name); }

void FilerDatabaseSource::setParam(const QString &name, const QVariant &value) { Set_Param(name, value); }

QVariant FilerDatabaseSource::mailboxField(qint32 mailboxId, const QString &field)
{
    return prmGetf_Mailbox_FieldValue2(mailboxId, field);
}

void FilerDatabaseSource::setMailboxField(qint32 mailboxId, const QString &field, const QVariant &value)
{
    // Mailbox 0 stands for no mailbox, so there is no row to write and the value is dropped
    // without a report.
    if (mailboxId == 0)
        return;
    Database *emailData = EmailDB();
    if (!emailData)
        return;
    rstRecord_Update_DB(emailData, QStringLiteral("zmtMailbox"), QStringLiteral("MailboxID"), mailboxId, field, value);
}

QVariant FilerDatabaseSource::groupIdByName(const QString &groupName)
{
    return Getf_Find(QStringLiteral("zmtGroup"), QStringLiteral("GroupID"), groupName, QStringLiteral("GroupName"));
}

qint32 FilerDatabaseSource::currentUserIdNo() { return Get_UserIDNo(); }

void installFilerDataSource()
{
    // Static because setCurrent gets only its address, which must stay valid after this function
    // returns.
    static FilerDatabaseSource source;
    FilerDataSource::setCurrent(&source);
}

} // namespace zym
