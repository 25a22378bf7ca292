// Logon: finding or creating the user and mailbox of the login name, with the questions of a first start.
#include "filer/core/Logon.h"

#include "filer/core/DataFiles.h"
#include "filer/core/FilerMailStoreChecks.h"
#include "filer/core/FilerSettings.h"
#include "filer/core/FilerStartUp.h"
#include "filer/core/FirstRunSetUp.h"
#include "filer/core/Globals.h"
#include "filer/core/MailboxFieldValue.h"
#include "filer/core/MailboxUserGets.h"
#include "filer/core/ParamTable.h"
#include "filer/core/RecordHelpers.h"

#include "common/Messages.h"
#include "common/SystemHelpers.h"
#include "common/ValueHelpers.h"
#include "common/WriteScope.h"

#include "platform/secrets/PasswordHash.h"
#include "platform/ui/UiServices.h"

namespace {

const QString kUser = QStringLiteral("zmtUser");
const QString kUserKey = QStringLiteral("UserIDNo");
const QString kMailbox = QStringLiteral("zmtMailbox");
const QString kMailboxKey = QStringLiteral("MailboxID");

qint32 idOf(const QVariant &value)
{
    return zym::toLong(zym::leadingNumber(zym::valueText(value))).value_or(0);
}

QString textOf(const QVariant &value) { return zym::valueText(Nz(value, QString())); }

qint32 userWithLogin(const QString &name)
{
    return idOf(Getf_FindValue(kUser, kUserKey, name, QStringLiteral("WindowsUserID")));
}

qint32 userWithUserId(const QString &userId)
{
    return idOf(Getf_FindValue(kUser, kUserKey, userId, QStringLiteral("UserID")));
}

qint32 firstMailboxOf(qint32 userIdNo)
{
    return idOf(Getf_Find_MailboxDB(kMailbox, kMailboxKey, userIdNo, kUserKey));
}

void setUserField(qint32 userIdNo, const QString &field, const QVariant &value)
{
    rstRecord_Update_DB(CurrentDB(), kUser, kUserKey, userIdNo, field, value);
}

// A new user row with its log-in text and level; 0 when it could not be added (reported).
qint32 appendUser(const QString &name, qint32 level)
{
    return static_cast<qint32>(rstRecord_Append_DB(CurrentDB(), kUser, kUserKey, true, QStringLiteral("UserID"), name,
                                                   QStringLiteral("UserLevelID"), level));
}

// How many users have that log-in text; -1 after a reported failure. The name is bound.
qint64 usersWithUserId(const QString &name)
{
    zym::Database *mainData = CurrentDB();
    if (!mainData)
        return -1;
    const zym::Result<QVariant> count =
        mainData->queryValue(QStringLiteral("SELECT count(*) FROM zmtUser WHERE UserID = ?"), {name});
    if (!count) {
        ShowErr(count.errorText());
        return -1;
    }
    return count.value().toLongLong();
}

// A new mailbox of the user numbered after the last one; the number is taken and the row
// written while the e-mail file is held, so two workstations never number two mailboxes alike.
// The number is computed after the row is added when numberAfterAdding (the silent log-on's way).
qint32 appendMailbox(qint32 userIdNo, bool numberAfterAdding)
{
    zym::Database *emailData = EmailDB();
    if (!emailData)
        return 0;
    zym::WriteScope scope(*emailData, kMailbox);
    if (!scope.started()) {
        ShowErr(QStringLiteral("Table: zmtMailbox.  ") + scope.started().errorText());
        return 0;
    }
    const QString numberField = QStringLiteral("MailboxNo");
    qint64 mailbox = 0;
    if (numberAfterAdding) {
        mailbox = rstRecord_Append_DB(emailData, kMailbox, kMailboxKey, true, QString(), QString(), kUserKey, userIdNo);
        if (mailbox != 0) {
            const qint64 number = Getf_NextID_DB(emailData, kMailbox, numberField);
            if (number == 0 || !rstRecord_Update_DB(emailData, kMailbox, kMailboxKey, mailbox, numberField, number))
                mailbox = 0;
        }
    } else {
        const qint64 number = Getf_NextID_DB(emailData, kMailbox, numberField);
        if (number != 0)
            mailbox = rstRecord_Append_DB(emailData, kMailbox, kMailboxKey, true, QString(), QString(), numberField,
                                          number, kUserKey, userIdNo);
    }
    if (mailbox == 0)
        return 0;
    if (const zym::Status saved = scope.commit(); !saved) {
        ShowErr(QStringLiteral("Table: zmtMailbox.  ") + saved.errorText());
        return 0;
    }
    return static_cast<qint32>(mailbox);
}

// The typed log-in text and password of an existing user; its number when the password matches
// the stored hash, 0 after "Invalid User!" or an empty answer.
qint32 existingUserByPassword()
{
    zym::UiServices &ui = zym::UiServices::current();
    const QString typed = ui.input(QStringLiteral("Enter your Velto User ID")).value_or(QString());
    if (typed.isEmpty())
        return 0;
    const qint32 user = userWithUserId(typed);
    if (user == 0) {
        ShowErr(QStringLiteral("Invalid User!"));
        return 0;
    }
    const QString password =
        ui.input(QStringLiteral("Enter Password"), QString(), QString(), zym::InputEcho::Masked).value_or(QString());
    // Only a stored hash can match; a user without one (or with an old clear value) cannot be
    // claimed this way until a password is set for it.
    const QString stored = textOf(Getf_Find(kUser, QStringLiteral("UserPassword"), user, kUserKey));
    if (!zym::PasswordHash::verifyPassword(password, stored)) {
        ShowErr(QStringLiteral("Invalid User!"));
        return 0;
    }
    return user;
}

} // namespace

bool zLogon(bool fNewPC)
{
    const QString name = Get_WindowsUserName();
    // Without a login name there is nobody to log on (the reason has been reported).
    qint32 user = name.isEmpty() ? 0 : userWithLogin(name);
    if (user == 0 && !name.isEmpty()) {
        user = zLogon_NewUser(name, fNewPC);
        if (zym::filerProgramEnded())
            return false;
    }
    if (user == 0) {
        ShowErr(QStringLiteral("Set up or assignment of user failed! "));
        zQUIT_2();
        return false;
    }

    qint32 mailbox = firstMailboxOf(user);
    if (mailbox == 0) {
        mailbox = zLogon_NewMailbox(user, name, fNewPC);
        if (mailbox == 0) {
            ShowErr(QStringLiteral("Set up or assignment of mailbox failed! "));
            zQUIT_2();
            return false;
        }
    }

    gnUserIDNo = user;
    gsUserID = textOf(Getf_Find(kUser, QStringLiteral("UserID"), user, kUserKey));
    gnUserLevelID = idOf(Nz(Getf_Find(kUser, QStringLiteral("UserLevelID"), user, kUserKey), 0));
    gnMailboxID = mailbox;
    return mailbox != 0;
}

qint32 zLogon_NewUser(const QString &name, bool fNewPC)
{
    const bool hasUserId =
        fNewPC || ShowConfirm(QStringLiteral("No User record set up for Windows User ") + name +
                              QStringLiteral(". Do you have a Velto User ID "));
    qint32 user = 0;
    if (hasUserId && !fNewPC && !zym::paramSwitch(zym::switches::kStandAloneYN)) {
        user = existingUserByPassword();
        if (user != 0)
            setUserField(user, QStringLiteral("WindowsUserID"), name);
    }
    if (user != 0)
        return user;

    if (!fNewPC && !ShowConfirm(QStringLiteral("Do you wish to create a new User record")))
        return 0;
    const qint64 existing = usersWithUserId(name);
    if (existing < 0)
        return 0;
    if (existing > 0) {
        ShowErr(QStringLiteral("User ID '") + name + QStringLiteral("' already exists!"));
        zQUIT_2();
        return 0;
    }
    user = appendUser(name, fNewPC ? zym::levelForUnconfirmedUser() : 4);
    if (user == 0) {
        ShowErr(QStringLiteral("Set up of new user failed! "));
        return 0;
    }
    setUserField(user, QStringLiteral("WindowsUserID"), name);
    setUserField(user, QStringLiteral("FirstName"), name);
    setUserField(user, QStringLiteral("LastName"), name);
    return user;
}

qint32 zLogon_NewMailbox(qint32 userIdNo, const QString &name, bool fNewPC)
{
    if (!fNewPC && !ShowConfirm(QStringLiteral("No Mailbox set up for User ID ") + name +
                                QStringLiteral(". Do you wish to create one")))
        return 0;
    const qint32 mailbox = appendMailbox(userIdNo, false);
    if (mailbox == 0) {
        ShowErr(QStringLiteral("Set up of new Mailbox failed! "));
        return 0;
    }
    prmSet_Mailbox_FieldValue(mailbox, QStringLiteral("SynchActiveYN"), true);

    zym::FilerMailStoreChecks &mailStore = zym::FilerMailStoreChecks::current();
    zym::OutlookSettings profile;
    if (!mailStore.emGetf_OutlookSettings(profile)) {
        // The row stays; the next start finds it and asks nothing more.
        ShowErr(QStringLiteral("Start-up cancelled!"));
        return 0;
    }
    prmSet_Mailbox_FieldValue(mailbox, QStringLiteral("EmailStore"), profile.storeName);
    prmSet_Mailbox_FieldValue(mailbox, QStringLiteral("MailboxName"), profile.mailboxName);
    zSetUpData_Mailbox(mailbox);
    gnMailboxID = mailbox;

    if (mailStore.emTest_RDOSession(mailbox)) {
        if (!fNewPC)
            ShowErr(QStringLiteral("Mailbox set up for ") + profile.mailboxName);
        mailStore.emMessages_ImportFolders_Create(mailbox);
    }
    return mailbox;
}

void zLogon_Auto()
{
    zym::OutlookSettings profile;
    zym::FilerMailStoreChecks::current().emGetf_OutlookSettings(profile);
    const QString name = Get_WindowsUserName();

    qint32 user = name.isEmpty() ? 0 : userWithLogin(name);
    if (user == 0 && !name.isEmpty()) {
        if (userWithUserId(name) != 0) {
            // Linking a login to someone else's user record needs that user's password (zLogon).
            ShowErr(QStringLiteral("User ID '") + name + QStringLiteral("' already exists!"));
        } else {
            user = appendUser(name, zym::levelForUnconfirmedUser());
            if (user != 0) {
                setUserField(user, QStringLiteral("WindowsUserID"), name);
                setUserField(user, QStringLiteral("AutoLogonYN"), true);
                setUserField(user, QStringLiteral("LastName"), name);
            }
        }
    }

    qint32 mailbox = user == 0 ? 0 : firstMailboxOf(user);
    if (user != 0 && mailbox == 0) {
        mailbox = appendMailbox(user, true);
        if (mailbox != 0) {
            prmSet_Mailbox_FieldValue(mailbox, QStringLiteral("MailboxName"), profile.mailboxName);
            prmSet_Mailbox_FieldValue(mailbox, QStringLiteral("EmailStore"), profile.storeName);
            prmSet_Mailbox_FieldValue(mailbox, QStringLiteral("SynchActiveYN"), true);
        }
    }

    gnMailboxID = mailbox;
    if (mailbox == 0)
        ShowErr(QStringLiteral("No MailboxID found for Windows User:- ") + name + QStringLiteral(". Please update Mailboxes"));

    const QVariant server = Get_Param(QStringLiteral("ExchangeServerName"));
    if (!zym::isEmptyValue(server) && zym::valueText(server).isEmpty())
        Set_Param(QStringLiteral("ExchangeServerName"), profile.exchangeServerName);
}

namespace zym {

qint32 levelForUnconfirmedUser()
{
    // A count that cannot be made gives the lower level: no one becomes administrator by accident.
    zym::Database *mainData = CurrentDB();
    if (!mainData)
        return 4;
    const Result<QVariant> administrators = mainData->queryValue(
        QStringLiteral("SELECT count(*) FROM zmtUser WHERE UserLevelID = 1 AND DeactivatedYN = 0"));
    if (!administrators) {
        ShowErr(administrators.errorText());
        return 4;
    }
    return administrators.value().toLongLong() == 0 ? 1 : 4;
}

} // namespace zym
