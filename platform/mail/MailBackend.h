// MailBackend: what a kind of mail store must offer the layer (folders, message files, moves).
#pragma once

#include "platform/base/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QIODevice;

namespace zym::mail {

// A child folder: the name the backend stores it under and the name people see.
struct FolderEntry {
    QString storedName;
    QString displayName;
};

// The order childFolders gives: display names without case, then stored names.
void sortFolderEntries(QList<FolderEntry> &entries);
// The child a new folder of that name (stored under storedName) would clash with: the same name
// or stored name in any letter case. nullptr when there is none.
const FolderEntry *clashingFolder(const QList<FolderEntry> &children, const QString &name, const QString &storedName);

// Where a message was last seen. Folders are given as the backend's stored names from the
// store's root down; times are milliseconds since the epoch.
struct MessageLocation {
    QStringList folder;
    QString entryId;       // Maildir: stays the same for the message's whole life in the store, moves
                           // included; IMAP: names the message's place, and changes with a move or a
                           // new text (ImapEntryId)
    QString fileName;      // the backend's current name of the message (Maildir: "cur/<name>:2,<flags>";
                           // IMAP: "<UIDVALIDITY>/<UID>" in its folder)
    QString flags;         // Maildir info flags ("S" seen, "F" flagged, ...), sorted
    qint64 deliveryMsecs = 0;
    qint64 creationMsecs = 0;
};

// What a folder holds, as far as a backend can tell without listing it.
struct FolderSummary {
    qint64 count = 0;
    // The newest message (the last one listMessages gives), when the backend still knows it;
    // nothing when the folder is empty or has changed since the backend last listed it.
    std::optional<MessageLocation> newest;
};

// One store's backend. The objects of the layer (Store, Folder, Message) hold a shared
// pointer to it and call it; no caller outside the layer uses it directly.
class MailBackend {
public:
    virtual ~MailBackend();

    // Whether the backend's steps may be called from several threads (a session's connection
    // to a mail server stays on its one thread).
    virtual bool threadSafe() const { return false; }

    virtual QString rootPath() const = 0;
    // Ok when the store can be opened; a LogonFailed error that says why otherwise.
    virtual Status checkRoot() const = 0;

    virtual bool folderExists(const QStringList &folder) const = 0;
    // Child folders sorted by their display names, without case.
    virtual Result<QList<FolderEntry>> childFolders(const QStringList &folder) const = 0;
    // Lets go of the folder lists the backend kept from earlier answers, so that the next asks
    // the store again; whether it had kept any (the default: never).
    virtual bool forgetFolderLists() const;
    // Creates a child folder; FolderExists when one of that name (in any letter case) is there.
    virtual Result<FolderEntry> addFolder(const QStringList &parent, const QString &name) = 0;

    // The messages of a folder, oldest delivery first.
    virtual Result<QList<MessageLocation>> listMessages(const QStringList &folder) = 0;
    // The folder's count and newest message without a listing of the folder; nothing (what this
    // base gives) when the backend can only tell by listing it.
    virtual Result<std::optional<FolderSummary>> summarizeFolder(const QStringList &folder);
    // Whether a listing of the folder could give a message with that entry id, where the backend
    // can tell without listing it; true where only a listing can tell (the default).
    virtual bool mayList(const QStringList &folder, const QString &entryId);
    // A message anywhere in the store, by its entry id (exact, case-sensitive). The location
    // found may carry another id where the store has given the message a new one since;
    // AmbiguousMessage where the id could name more than one message.
    virtual Result<MessageLocation> findMessage(const QString &entryId) = 0;
    // The part of an entry id that the store's own moves and new texts keep (several messages may
    // share it); empty where the ids never change (this base).
    virtual QString entryKey(const QString &entryId) const;

    // The message's header block (up to and with the blank line that ends it); where is
    // brought up to date when the message has been renamed or moved since it was seen.
    virtual Result<QByteArray> readHeaderBlock(MessageLocation &where) = 0;

    // Moves a message into a folder of this or another store of the same kind; where then names
    // the new place (and the new entry id, where the store's ids name places).
    virtual Status moveMessage(MessageLocation &where, MailBackend &target, const QStringList &targetFolder) = 0;
    // Copies a message into a folder; the copy gets an entry id of its own.
    virtual Result<MessageLocation> copyMessage(MessageLocation &where, MailBackend &target,
                                                const QStringList &targetFolder) = 0;
    // The message's file, opened for reading; the caller closes the descriptor.
    virtual Result<int> openMessage(MessageLocation &where) = 0;
    // The messages whose files are about to be opened, in that order: a backend that reads them
    // over a connection may fetch their texts together beforehand. Nothing here fails; a text
    // not fetched ahead is read when it is opened.
    virtual void readAhead(const QList<MessageLocation> &where);
    // Writes the message's text to out, a piece at a time.
    virtual Status writeMessage(MessageLocation &where, QIODevice &out) = 0;
    // Replaces a message's header block with what change makes of it (the block is given up to
    // and with its blank line; the body is copied as it is) and then sets and clears flags, never
    // leaving a half-written message or a second copy behind, also while another program renames
    // the message; the delivery time stays, and so does the entry id where the store's ids do not
    // name places (where names the new one otherwise). Unfinished where a new text is there beside
    // the old one (a connection lost on the way): the next save of the message finishes it. With keptOldText given, a store of files
    // leaves the new text to the system's write-back instead of flushing it, and keeps the old text
    // at the path it writes there, for the caller to delete once it has flushed the file system
    // (until then a power cut cannot take both); empty where nothing is kept.
    virtual Status rewriteHeader(MessageLocation &where, const std::function<QByteArray(const QByteArray &)> &change,
                                 const QString &addFlags, const QString &removeFlags, QString *keptOldText) = 0;

    // What the backend did on its own since it was last asked that the user of a run should be
    // told (a line each), and forgets it; nothing where it has nothing to tell (this base).
    virtual QStringList takeNotices();
    // What the backend recovered from since it was last asked (a server that stalled or dropped
    // the session, connected to again), one text each; the list is emptied. None by default.
    virtual QStringList takeRecoveries();
};

} // namespace zym::mail
