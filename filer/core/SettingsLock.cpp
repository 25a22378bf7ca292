// SettingsLock: asking for, checking and storing the settings password.
#include "filer/core/SettingsLock.h"

#include "filer/core/FilerDataSource.h"
#include "filer/core/Globals.h"
#include "filer/core/SettingsPasswordDefault.h"

#include "common/Messages.h"
#include "common/ValueHelpers.h"

#include "platform/secrets/PasswordHash.h"
#include "platform/ui/UiServices.h"

#include <optional>

// Guards the administration commands with a password kept as a hash, in a Param or as the built-in
// default. A correct answer sets gfSettingsPasswordGivenYN, which Getf_SettingsRightsYN then
// accepts, so later checks open no box. Storing and checking both upper-case the text before it
// reaches PasswordHash; changing one side alone would stop stored hashes from matching.
QString Get_SettingsPassword()
{
    const QString stored = zym::valueText(
        Nz(zym::FilerDataSource::current().param(QLatin1String(zym::kSettingsPasswordParam)), QString()));
    return stored.isEmpty() ? QStringLiteral(ZYM_SETTINGS_PASSWORD_DEFAULT_HASH) : stored;
}

bool Set_SettingsPassword(const QString &password)
{
    // The check takes an empty answer for Cancel, so an empty password could never be given once
    // stored.
    if (password.isEmpty()) {
        ShowErr(QStringLiteral("The settings password cannot be empty."));
        return false;
    }
    const zym::Result<QString> hash = zym::PasswordHash::hashPassword(password.toUpper());
    if (!hash) {
        ShowErr(hash.errorText());
        return false;
    }
    zym::FilerDataSource::current().setParam(QLatin1String(zym::kSettingsPasswordParam), hash.value());
    return true;
}

bool Getf_SettingsRightsYN() { return gfSettingsPasswordGivenYN || gnUserLevelID == 1; }

bool Getf_SettingsPasswordOK()
{
    if (Getf_SettingsRightsYN())
        return true;
    const std::optional<QString> answer = zym::UiServices::current().input(
        QStringLiteral("Enter Password"), QString(), QString(), zym::InputEcho::Masked);
    if (!answer || answer->isEmpty())
        return false;
    // With neither a Param nor a default the hash is empty, and whatever is typed ends in "Invalid
    // Password!".
    const QString stored = Get_SettingsPassword();
    // Compared without regard to case: the hash was made of the upper-cased password.
    if (!stored.isEmpty() && zym::PasswordHash::verifyPassword(answer->toUpper(), stored)) {
        gfSettingsPasswordGivenYN = true;
        return true;
    }
    ShowErr(QStringLiteral("Invalid Password!"));
    return false;
}
