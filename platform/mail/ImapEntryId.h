// ImapEntryId: the entry id of a message on an IMAP server: its place (folder, UIDVALIDITY, UID) and a key made from its header block.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zym::mail {

// A server's UID names one message of one folder for as long as the folder's UIDVALIDITY stays,
// and no two messages share it, not even two of the very same text. The entry id is therefore
// made from the message's place, "<key>-<folder>-<UIDVALIDITY>-<UID>", where
// - key is upper-case hexadecimal text of the first 64 bytes of the Message-ID (without the
//   angle brackets) followed by 32 hexadecimal digits of a SHA-256 digest of the header block,
//   leaving out the X-Message-Flag field (which a flag request rewrites) and reading CR LF and LF
//   line ends alike; a message without a usable Message-ID has the digest alone;
// - folder is 16 hexadecimal digits of a SHA-256 digest of the folder's stored path.
//
// A move or a new text gives the message a new place, and so a new id: the store hands it back
// in the message's location, and whoever keeps the id keeps the new one. The key stays the same
// through both, so a message whose id was not brought up to date (a run stopped between the
// server's answer and the keeping) is found again by its key, and only where exactly one message
// of the store has it.
//
// The key alone was the whole entry id of earlier versions; such ids are still found (by the key,
// on the same terms).
class ImapEntryId {
public:
    struct Parts {
        QString key;
        QString folderKey; // empty for an id of the earlier form
        quint32 uidValidity = 0;
        quint32 uid = 0;
        bool placed() const { return !folderKey.isEmpty(); }
    };

    static QString make(const QByteArray &headerBlock, const QStringList &folder, quint32 uidValidity, quint32 uid);
    static QString make(const QString &key, const QStringList &folder, quint32 uidValidity, quint32 uid);
    // The key of a header block (the whole id of earlier versions).
    static QString keyOf(const QByteArray &headerBlock);
    // The parts of an id; an id of the earlier form gives its key alone, text that is no id gives
    // an empty key.
    static Parts parse(const QString &entryId);
    static QString folderKey(const QStringList &folder);
    // The Message-ID text to search for, empty when the key carries none.
    static QByteArray searchText(const QString &key);
    // The Message-ID field's value without angle brackets and blanks: empty when the header has
    // none, or one that is not plain printable ASCII.
    static QByteArray messageIdText(const QByteArray &headerBlock);

    static constexpr qsizetype kDigestDigits = 32;
    static constexpr qsizetype kFolderDigits = 16;
    static constexpr qsizetype kMaxMessageIdBytes = 64;
};

} // namespace zym::mail
