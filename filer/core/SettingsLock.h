// SettingsLock: the password that guards the administration commands of the main window.
#pragma once

#include <QString>

namespace zym {

// The Param that holds the settings password: a libsodium password hash of the upper-cased
// password, never the password itself.
inline constexpr char kSettingsPasswordParam[] = "SettingsPasswordHash";

} // namespace zym

// The stored hash of the settings password; when the Param holds none, the installation's default
// (set when the filer is built); an empty text when there is neither.
QString Get_SettingsPassword();

// Stores a new settings password (as its hash; case does not matter when it is given). An empty
// password is refused through ShowErr. True when it was stored.
bool Set_SettingsPassword(const QString &password);

// True when the user may open the administration commands: at once for an administrator (user
// level 1) or when the password was given earlier in this run; otherwise the password is asked in
// a masked input box. An empty answer or Cancel gives false quietly; a wrong one is reported as
// "Invalid Password!". The answer is never logged or shown.
bool Getf_SettingsPasswordOK();

// Whether the user may change group, mailbox, user-level and office settings: an administrator
// (user level 1), or whoever gave the settings password in this run. Asks nothing.
bool Getf_SettingsRightsYN();
