// MailboxUserGets: the current mailbox's settings and mail-store fields, and the current user's number, level and id.
#include "filer/core/MailboxUserGets.h"

#include "filer/core/DataFiles.h"
#include "filer/core/Globals.h"
#include "filer/core/RecordHelpers.h"

#include "common/Messages.h"
#include "common/RecordAccess.h"
#include "common/SystemHelpers.h"
#include "common/ValueHelpers.h"

#include "platform/secrets/SecretStore.h"
#include "platform/ui/UiServices.h"

namespace {

// The current user's number; 0 while not known. Apart from the log-on's gnUserIDNo.
qint32 &currentUser()
{
    static qint32 number = 0;
    return number;
}

// The log writer asks for the user's number on every line, and a failure inside the lookup is
// logged in turn: the inner question gets 0 instead of a second lookup.
bool &lookingUpUser()
{
    static bool busy = false;
    return busy;
}

QString mainOpenFailure()
{
    const QString text = zym::filerDataFiles().lastOpenError(zym::DatabaseKind::Main).text;
    return text.isEmpty() ? QStringLiteral("The main data file is not open") : text;
}

// Empty when the e-mail file is not open (it has reported that) or nothing matches.
zym::Result<QVariant> mailboxLookup(const QString &source, const QString &field, const QVariant &keyValue,
                                    const QString &keyField)
{
    zym::Database *emailData = MailboxDB();
    if (!emailData)
        return QVariant();
    return zym::findFirst(*emailData, source, field, keyValue, keyField);
}

zym::Result<QVariant> mailboxField(qint32 mailboxId, const QString &field)
{
    if (mailboxId == 0)
        return QVariant();
    zym::Result<QVariant> value = mailboxLookup(QStringLiteral("zmtMailbox"), field, mailboxId, QStringLiteral("MailboxID"));
    if (!value)
        return value;
    if (zym::isEmptyValue(value.value()))
        return QVariant(QStringLiteral(""));
    return Nz(value.value(), QStringLiteral(""));
}

QVariant reportedField(const QString &prefix, qint32 mailboxId, const QString &field)
{
    const zym::Result<QVariant> value = mailboxField(mailboxId, field);
    if (!value) {
        ShowErr(prefix + value.errorText());
        return QVariant();
    }
    return value.value();
}

QString textOf(const QVariant &value) { return zym::valueText(value); }

} // namespace

QVariant Get_ParamMB(const QString &field)
{
    return reportedField(QStringLiteral("Get_ParamMB(): "), gnMailboxID, field);
}

QVariant prmGetf_Mailbox_FieldValue2(qint32 mailboxId, const QString &field)
{
    return reportedField(QStringLiteral("prmGetf_Mailbox_FieldValue2(): "), mailboxId, field);
}

QString prmGetf_EmailStore(qint32 mailboxId)
{
    return textOf(Nz(Getf_Find_DB(EmailDB(), QStringLiteral("zmtMailbox"), QStringLiteral("EmailStore"), mailboxId,
                                  QStringLiteral("MailboxID")),
                     QString()));
}

QString prmGetf_MailboxName(qint32 mailboxId)
{
    return textOf(prmGetf_Mailbox_FieldValue2(mailboxId, QStringLiteral("MailboxName")));
}

QString prmGetf_OutlookPSTFile(qint32 mailboxId)
{
    return textOf(prmGetf_Mailbox_FieldValue2(mailboxId, QStringLiteral("OutlookPSTFile")));
}

QString prmGetf_MailboxPassword(qint32 mailboxId)
{
    const QString stored = textOf(prmGetf_Mailbox_FieldValue2(mailboxId, QStringLiteral("MailboxPassword")));
    if (stored.isEmpty() || !zym::SecretStore::isEncrypted(stored))
        return stored;
    const zym::Result<QString> plain = zym::SecretStore().decrypt(stored);
    if (!plain) {
        // The error names the key file and why it failed, never the stored value.
        ShowErr(QStringLiteral("The mail-store password of mailbox %1 cannot be read: %2").arg(mailboxId).arg(plain.errorText()));
        return QString();
    }
    return plain.value();
}

qint32 Get_MailboxID() { return gnMailboxID; }

QVariant Getf_Find_MailboxDB(const QString &source, const QString &field, const QVariant &keyValue,
                             const QString &keyField)
{
    const zym::Result<QVariant> value = mailboxLookup(source, field, keyValue, keyField);
    if (!value) {
        ShowErr(value.errorText());
        return QVariant();
    }
    return value.value();
}

qint32 Get_UserIDNo()
{
    if (currentUser() != 0)
        return currentUser();
    if (lookingUpUser())
        return 0;
    lookingUpUser() = true;
    qint32 number = 0;
    const QString loginName = Get_WindowsUserName().trimmed();
    if (!loginName.isEmpty()) {
        if (zym::Database *mainData = CurrentDB()) {
            const QVariant found = Getf_FindValue_DB(mainData, QStringLiteral("zmtUser"), QStringLiteral("UserIDNo"),
                                                     loginName, QStringLiteral("WindowsUserID"));
            number = zym::toLong(zym::leadingNumber(zym::valueText(found))).value_or(0);
        } else {
            zym::UiServices::current().message(mainOpenFailure() + QStringLiteral(" Get_UserIDNo()"));
        }
    }
    if (number != 0)
        zUser_Load(number);
    lookingUpUser() = false;
    return number;
}

void zUser_Load(qint32 userIdNo)
{
    if (userIdNo == 0)
        return;
    zym::Database *mainData = CurrentDB();
    if (!mainData) {
        ShowErr(mainOpenFailure());
        return;
    }
    const zym::Result<QVariant> found = mainData->queryValue(
        QStringLiteral("SELECT UserIDNo FROM zmtUser WHERE UserIDNo = ? ORDER BY rowid LIMIT 1"), {userIdNo});
    if (!found) {
        ShowErr(found.errorText());
        return;
    }
    if (!found.value().isValid()) {
        currentUser() = 0;
        ShowErr(QStringLiteral("User ID or Password not found."));
        return;
    }
    currentUser() = found.value().isNull() ? 0 : found.value().toInt();
}

qint32 Get_UserIDLEvelID() { return gnUserLevelID; }

QString Get_UserID() { return gsUserID; }

namespace zym {

void clearFilerUserCache()
{
    currentUser() = 0;
    lookingUpUser() = false;
}

} // namespace zym
