// ImapFolderCache: what the last listing of each folder of an IMAP account found, kept between runs on the disk.
#pragma once

#include "platform/mail/MailBackend.h"

#include <QString>

#include <optional>

namespace zym::mail {

// A folder's state on the server is its stamp: UIDVALIDITY, UIDNEXT and the message count. A
// message coming in raises UIDNEXT, one going out lowers the count, so while the stamp stays the
// same the folder holds the same messages, and what its last listing found about them (the
// newest message) still holds. The new-mail check then needs one STATUS per folder instead of a
// listing.
//
// One file per account (server and user) in "$XDG_CACHE_HOME/zym/imap/" (usually ~/.cache/zym/imap/),
// replaced whole on each write. A lost or unreadable file only means that the next check lists
// nothing it knows, and the import looks.
class ImapFolderCache {
public:
    ImapFolderCache(const QString &server, const QString &user);

    QString filePath() const { return m_path; }

    // The newest message the folder's last listing found at that stamp; nothing when the stamp
    // differs or the folder was never listed (or was empty).
    std::optional<MessageLocation> newest(const QString &mailbox, const QString &stamp) const;
    // Keeps what a listing at that stamp found (newest: nothing for an empty folder).
    void store(const QString &mailbox, const QString &stamp, const std::optional<MessageLocation> &newest);

    static QString stamp(quint32 uidValidity, quint32 uidNext, qint64 count);

private:
    QString m_path;
};

} // namespace zym::mail
