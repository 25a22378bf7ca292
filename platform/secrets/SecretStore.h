// SecretStore: passwords the programs must send on, kept encrypted under a key file only its owner can read.
#pragma once

#include "platform/base/Result.h"

#include <QString>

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
class SecretStore {
public:
    // Uses the default key file as it stands when the call is made.
    SecretStore();
    explicit SecretStore(QString keyFilePath);

    QString keyFilePath() const { return m_keyFilePath; }

    static QString defaultKeyFilePath();
    static void setDefaultKeyFilePath(const QString &path);

    // The stored form of plain, with a fresh random nonce each time.
    Result<QString> encrypt(const QString &plain) const;
    // The plain text of a stored value made by encrypt() under the same key.
    Result<QString> decrypt(const QString &stored) const;

    // Whether stored is in the encrypted form; false for an older value kept in clear text.
    static bool isEncrypted(const QString &stored);

private:
    QString m_keyFilePath;
};

} // namespace zym
