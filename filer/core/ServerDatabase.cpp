// ServerDatabase: the server connection string from the settings and the secrets layer, and gadoConnection's open and close.
#include "filer/core/ServerDatabase.h"

#include "filer/core/FilerSettings.h"
#include "filer/core/Globals.h"
#include "filer/core/ServerConnection.h"

#include "common/Log.h"
#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/ZymAgentIni.h"

#include "platform/secrets/SecretStore.h"

#include <optional>

namespace {

QString ownSetting(QLatin1String key) { return Get_ParamINI(QString(), QString(), zym::ini::kDataLink, key); }

struct PasswordSetting {
    QString keyWord;  // as stored: "Password", "PWD", "Pwd", ...
    QString stored;   // what follows the first "="
};

// A fragment of the form separator, key word, "=", value; nullopt when it has no "=".
std::optional<PasswordSetting> parsePasswordFragment(const QString &fragment)
{
    const qsizetype equals = fragment.indexOf(QLatin1Char('='));
    if (equals < 0)
        return std::nullopt;
    QString keyWord = fragment.left(equals).trimmed();
    if (keyWord.startsWith(QLatin1Char(';')))
        keyWord = keyWord.mid(1).trimmed();
    return PasswordSetting{keyWord, fragment.mid(equals + 1)};
}

// The real password behind a stored value: the sealed form opened, the older form's ends put back.
QString realPassword(const QString &stored)
{
    if (stored.isEmpty())
        return QString();
    if (zym::SecretStore::isEncrypted(stored)) {
        const zym::Result<QString> plain = zym::SecretStore().decrypt(stored);
        if (!plain) {
            ShowErr(QStringLiteral("The server database password (Connect_SQLS_Password) cannot be read: ")
                    + plain.errorText());
            return QString();
        }
        return plain.value();
    }
    return strSwapEnds(stored);
}

// Replaces an older clear value of the filer's own password setting by its sealed form. When the
// value cannot be sealed it still serves this run, and the next run tries again.
void sealOwnPassword(const QString &fragment)
{
    const std::optional<PasswordSetting> setting = parsePasswordFragment(fragment);
    if (!setting || setting->stored.size() < 2 || zym::SecretStore::isEncrypted(setting->stored))
        return;
    const zym::Result<QString> sealed = zym::sealedPasswordSetting(fragment, strSwapEnds(setting->stored));
    if (sealed && sealed.value().size() <= zym::ini::kMaxValueLength)
        Set_ParamINI(QString(), zym::ini::kDataLink, zym::ini::kConnect_SQLS_Password, sealed.value());
}

} // namespace

namespace zym {

QString serverConnectionDefault(QLatin1String key)
{
    return Get_ParamINI(prmGetf_ServerSystemPath(), QString(), ini::kDataLink, key);
}

Result<QString> sealedPasswordFragment(const QString &keyWord, const QString &password)
{
    const Result<QString> sealed = SecretStore().encrypt(password);
    if (!sealed)
        return sealed.error();
    return QLatin1Char(';') + keyWord + QLatin1Char('=') + sealed.value();
}

Result<QString> sealedPasswordSetting(const QString &storedFragment, const QString &password)
{
    const std::optional<PasswordSetting> setting = parsePasswordFragment(storedFragment);
    return sealedPasswordFragment(setting && !setting->keyWord.isEmpty() ? setting->keyWord : QStringLiteral("Password"),
                                  password);
}

} // namespace zym

zym::ServerConnection &gadoConnection()
{
    static zym::ServerConnection connection;
    return connection;
}

bool adoConnection_OpenServer(bool /*server*/)
{
    if (gfDebugModeYN)
        ShowMessage(true, QStringLiteral("Connecting to Velto Server Database..."));
    // Without any connection setting, here or in the installation's file, no server database is set
    // up: there is nothing to open, and no failure to log.
    const QString connectionString = Getf_ConnectionString();
    const bool opened = !connectionString.isEmpty() && adoConnection_Set(connectionString);
    ShowMessage(false, QString());
    return opened;
}

bool adoConnection_Set(const QString &connectionString)
{
    const zym::Status opened = gadoConnection().open(connectionString, zym::kServerLoginTimeoutSeconds);
    if (!opened) {
        LogIt(QStringLiteral("ADO Connection error (adoConnection_Set()): ") + opened.errorText());
        return false;
    }
    return true;
}

void adoConnection_Close() { gadoConnection().close(); }

QString Getf_ConnectionString()
{
    QString connectionString;
    for (const QLatin1String key : {zym::ini::kConnect_SQLS_ADO_Pfx, zym::ini::kConnect_SQLS_ADO_DB,
                                    zym::ini::kConnect_SQLS_User}) {
        QString fragment = ownSetting(key);
        if (fragment.isEmpty()) {
            fragment = zym::serverConnectionDefault(key);
            // From then on the filer's own file shows the value it connects with.
            if (!fragment.isEmpty())
                Set_ParamINI(QString(), zym::ini::kDataLink, key, fragment);
        }
        connectionString += fragment;
    }
    // A default password stays in the installation's file and is never copied into the filer's.
    QString passwordFragment = ownSetting(zym::ini::kConnect_SQLS_Password);
    if (passwordFragment.isEmpty())
        passwordFragment = zym::serverConnectionDefault(zym::ini::kConnect_SQLS_Password);
    else
        sealOwnPassword(passwordFragment);
    return connectionString + Getf_ConnectionPwd(passwordFragment);
}

QString Getf_ConnectionPwd(const QString &passwordFragment)
{
    if (passwordFragment.trimmed().isEmpty())
        return QString();
    const std::optional<PasswordSetting> setting = parsePasswordFragment(passwordFragment);
    if (!setting) {
        // The fragment is the password itself here, so it must not be repeated in the message.
        ShowErr(QStringLiteral("The server password setting (Connect_SQLS_Password) has no \"=\": it must read "
                               "\";Password=\" followed by the password"));
        return QString();
    }
    QString keyWord = setting->keyWord;
    if (keyWord.isEmpty() || keyWord.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
        keyWord = QStringLiteral("PWD");
    return QLatin1Char(';') + keyWord + QLatin1Char('=')
        + zym::ServerConnection::quotedValue(realPassword(setting->stored));
}

QString strSwapEnds(const QString &text)
{
    if (text.size() < 2) {
        ShowErr(QStringLiteral("strSwapEnds: a text of %1 character(s) has no two ends to exchange").arg(text.size()));
        return QString();
    }
    return text.right(1) + text.mid(1, text.size() - 2) + text.left(1);
}
