// SecretStore: passwords the programs must send on, kept encrypted under a key file that only those who may read them can read.
#pragma once

#include "platform/base/Result.h"

#include <QString>

#include <functional>

namespace zym {

// A secret that must be sent on (mail-store, FTP and server database passwords) is stored as
// "enc1:" + base64(nonce | ciphertext), sealed with libsodium's secretbox (XSalsa20-Poly1305):
// a wrong key or a changed character fails to decrypt instead of giving garbage.
//
// The key is 32 random bytes in a file of its own. The first encrypt() creates the file (and its
// folder) with mode 0600; a key file that group or others may read or write, or that does not hold
// exactly 32 bytes, is refused with an error and never used or replaced. decrypt() never creates a
// key: a missing key file is an error.
//
// Where the key lives: the path given to the constructor, else the default path, which a program
// may set once at start-up (setDefaultKeyFilePath, e.g. from its settings) and which otherwise is
// "$XDG_CONFIG_HOME/zym/secret.key" (usually ~/.config/zym/secret.key). It is one file for all five
// programs of the user, not one per program, so that a password saved by the filer can be read by
// the agent.
//
// A secret kept in a file that several accounts read (the office's shared settings and data
// files) is sealed under the office key instead: "office.key" in the office's shared system
// folder, readable by its owner and the office's group and by nobody else (mode 0640; a key file
// that others may read, or the group may change, is refused). The first encrypt() makes it with
// the group of the folder it lies in, so that every account of that group can open what another
// sealed. An office store opens older values sealed under the user's own key too (its fallback);
// a value neither key opens is an error that names both key files.
class SecretStore {
public:
    enum class KeyScope {
        Personal, // the owner alone may read the key file
        Office,   // the owner and the file's group may read it
    };

    static constexpr const char *kOfficeKeyFileName = "office.key";

    // The office key when the office key locator names one (with the default key as the
    // fallback), else the default key, as they stand when the call is made.
    SecretStore();
    explicit SecretStore(QString keyFilePath, KeyScope scope = KeyScope::Personal);

    // Seals with the office key; opens with it, or else with the fallback key (empty: none).
    static SecretStore office(const QString &officeKeyFilePath, const QString &fallbackKeyFilePath = defaultKeyFilePath());

    QString keyFilePath() const { return m_keyFilePath; }
    KeyScope scope() const { return m_scope; }

    static QString defaultKeyFilePath();
    static void setDefaultKeyFilePath(const QString &path);
    // Where a program's office key lies, asked each time a default store is made (a program knows
    // its shared folder only once its settings can be read); empty or unset: no office key.
    static void setOfficeKeyLocator(std::function<QString()> locator);
    static QString officeKeyFilePath();

    // The stored form of plain, with a fresh random nonce each time.
    Result<QString> encrypt(const QString &plain) const;
    // The plain text of a stored value made by encrypt() under the same key.
    Result<QString> decrypt(const QString &stored) const;

    // Whether stored is in the encrypted form; false for an older value kept in clear text.
    static bool isEncrypted(const QString &stored);

private:
    QString m_keyFilePath;
    KeyScope m_scope = KeyScope::Personal;
    QString m_fallbackKeyFilePath;
};

} // namespace zym
