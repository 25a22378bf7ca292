// MailProfile: the user's list of mail stores (name, kind, Maildir path, server) and the default one.
#pragma once

#include "platform/base/Result.h"
#include "platform/mail/StoreKind.h"

#include <QList>
#include <QString>

namespace zym::mail {

// One store the profile names.
struct StoreEntry {
    QString name;
    StoreKind kind = StoreKind::PrimaryMailbox;
    QString path;   // the Maildir folder tree (absolute, or relative to the profile's folder)
    QString server; // the mail server that serves it, when there is one; shown, not used here
};

// The profile is an INI file:
//
//     [Profile]
//     UserName=Alex Morgan            ; the session's current user
//     DefaultStore=Alex Morgan        ; the store the default log-on opens (first store when empty)
//
//     [Store1]                        ; one section per store; any section named Store...
//     Name=Alex Morgan
//     Kind=Mailbox                    ; Mailbox, PersonalFolders or PublicFolders
//     Path=~/Mail                     ; "~/" is the home folder
//     Server=mail.example.com
//
// Its place is "$XDG_CONFIG_HOME/zym/MailProfile.ini" (usually ~/.config/zym/MailProfile.ini)
// unless a program or test sets another with setDefaultPath().
class MailProfile {
public:
    static QString defaultPath();
    // An empty path goes back to the standard place.
    static void setDefaultPath(const QString &path);

    // Reads a profile; a missing file, a profile without stores, a store without a name or a
    // path, an unknown kind, two stores of one name or a default that names no store are
    // LogonFailed errors that say what is wrong.
    static Result<MailProfile> load(const QString &path);

    QString path() const { return m_path; }
    QString userName() const { return m_userName; }
    const QList<StoreEntry> &stores() const { return m_stores; }
    // The entry of the default store (the first store when the profile names none).
    const StoreEntry &defaultStore() const { return m_stores.at(m_defaultIndex); }

private:
    QString m_path;
    QString m_userName;
    QList<StoreEntry> m_stores;
    qsizetype m_defaultIndex = 0;
};

} // namespace zym::mail
