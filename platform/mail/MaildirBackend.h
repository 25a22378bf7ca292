// MaildirBackend: a mail store kept as a tree of Maildir folders, as a mail server serves it with LAYOUT=fs.
#pragma once

#include "platform/mail/MailBackend.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>

#include <functional>
#include <mutex>
#include <optional>

#include <sys/types.h>

namespace zym::mail {

// The store is a folder ROOT; each mail folder is a Maildir below it, and a sub-folder is a
// Maildir inside its parent's folder:
//
//     ROOT/Inbox/{cur,new,tmp}
//     ROOT/Inbox/Hold/{cur,new,tmp}
//     ROOT/Sent Items/{cur,new,tmp}
//
// Folder names are written with FolderNameCodec. A message is one file; its entry id is the
// Maildir unique name (the file name before ":2,") less the ",S=" and ",W=" size fields a mail
// server may add, which a move keeps and a rewrite sets to the new sizes. Its delivery time is
// the file's time of last change, which every step here keeps (a move, a rewrite). What is
// kept of the disk (the last place each message was seen, the names each folder held when it
// was last read) is only a hint, checked against the disk before it is used, so the store may
// be changed by a mail server at the same time. Symbolic links below the root (to a message
// file or to a folder) are never followed; the root itself may be one.
class MaildirBackend final : public MailBackend {
public:
    explicit MaildirBackend(QString rootPath);
    // Writes the lookup hints when this backend has changed them.
    ~MaildirBackend() override;

    // Each step takes the backend's lock, so messages of the store may be saved and moved on
    // other threads than the one that found them.
    bool threadSafe() const override { return true; }

    QString rootPath() const override { return m_root; }
    Status checkRoot() const override;

    bool folderExists(const QStringList &folder) const override;
    Result<QList<FolderEntry>> childFolders(const QStringList &folder) const override;
    Result<FolderEntry> addFolder(const QStringList &parent, const QString &name) override;

    // A listing also notes what it found in the folder's state file (".zym-folder-state" in the
    // folder's directory), which summarizeFolder gives back while new/ and cur/ have not changed.
    Result<QList<MessageLocation>> listMessages(const QStringList &folder) override;
    Result<std::optional<FolderSummary>> summarizeFolder(const QStringList &folder) override;
    Result<MessageLocation> findMessage(const QString &entryId) override;

    Result<QByteArray> readHeaderBlock(MessageLocation &where) override;

    Status moveMessage(MessageLocation &where, MailBackend &target, const QStringList &targetFolder) override;
    Result<MessageLocation> copyMessage(MessageLocation &where, MailBackend &target,
                                        const QStringList &targetFolder) override;
    Result<int> openMessage(MessageLocation &where) override;
    Status writeMessage(MessageLocation &where, QIODevice &out) override;
    Status rewriteHeader(MessageLocation &where, const std::function<QByteArray(const QByteArray &)> &change,
                         const QString &addFlags, const QString &removeFlags, QString *keptOldText) override;

    // The folder's directory.
    QString folderPath(const QStringList &folder) const;
    // How long a file lies unchanged in a folder's tmp/ before it is taken for what a writer that
    // ended left there (a delivery, or a rewritten copy of a message whose writer was stopped before
    // it swapped it in): 36 hours, as Maildir readers take it. Older files go when the backend
    // first lists a folder, or writes into its tmp/.
    static constexpr qint64 kTmpLeftSeconds = 36 * 60 * 60;
    // A new Maildir unique name: time, microseconds, process, counter, random part and host.
    static QString newUniqueName();
    // Where the lines go that say a link in a store was left alone (a message file or a folder
    // that is a symbolic link is never listed, read or searched); empty: nowhere.
    static void setLinkReporter(std::function<void(const QString &text)> reporter);

private:
    // The message's file as it is now: where.fileName when it is still there, else the file of
    // the same entry id found again in its folder or anywhere in the store.
    Result<QString> currentFile(MessageLocation &where);
    // The message's current file opened for reading (a link in its place is refused); its path.
    Result<QString> openCurrent(MessageLocation &where, QFile &file);
    void remember(const MessageLocation &where);
    // The lookup hints: the file of every message a listing found and of every message a lookup
    // by entry id found, kept in the file ".zym-lookup-hints" at the store's root from one backend
    // to the next, so that a later run (the filing of what an import listed) finds a message with
    // one stat instead of reading its folder. The renames and moves made here follow it. Read when
    // first needed; a hint is only used once its file is found there, as a plain file reached
    // without following a link.
    QHash<QString, MessageLocation> &hints();
    std::optional<MessageLocation> hintedLocation(const QString &entryId);
    void noteHint(const MessageLocation &where);
    void forgetHint(const QString &entryId);
    // Notes every message a listing of the folder found, and forgets the folder's others.
    void keepListedHints(const QStringList &folder, const QList<MessageLocation> &listed);
    void saveHints();
    // Whether the Maildir at folderDir holds a message of the entry id, from the entry ids its
    // new/ and cur/ held when last read here; they are read again when either sub-folder's time
    // of last change is not the one noted then. newChanged and curChanged are those times now.
    Result<bool> holdsEntryId(const QString &folderDir, const QString &entryId, qint64 newChanged, qint64 curChanged);
    // Notes a message this backend has just put into the sub-folder sub ("cur" or "new") of the
    // Maildir at folderDir, with that sub-folder's time of last change after it.
    void noteEntryIdAdded(const QString &folderDir, const QString &entryId, const QString &sub);
    // Removes from the folder's tmp/ the plain files left unchanged for kTmpLeftSeconds or more,
    // once per folder for the life of the backend.
    void clearLeftInTmp(const QString &folderDir);
    QSet<QString> m_tmpCleared;

    QString m_root;
    // Held by each public step: what the backend keeps of the disk is shared by the steps.
    mutable std::recursive_mutex m_mutex;
    QHash<QString, MessageLocation> m_lastSeen;
    // The message files of every folder read, by entry id (their times are not filled in): a
    // lookup by id stats the one file named here instead of reading the folders again.
    QHash<QString, MessageLocation> m_named;
    std::optional<QHash<QString, MessageLocation>> m_hints;
    // The hints' file mapped into memory while the hints are not read whole: a lookup finds its
    // line there by a binary search. They are read whole (m_hints) at the first change, or at a
    // lookup in a file of the first format (its lines in no order).
    void mapHints();
    bool m_hintsMapped = false;
    QFile m_hintsFile;
    QByteArrayView m_hintsBody;
    bool m_hintsSorted = false;
    // What the lookups found in the mapped file.
    QHash<QString, MessageLocation> m_textHints;
    // While the hints are read only through the mapped sorted file, the changes made to them, by
    // encoded entry id: the rest of the hint's line, or nothing for a hint forgotten. They are
    // merged into the file's lines when it is written, so that a run that renames a few messages
    // never reads the hints of the whole store.
    QMap<QByteArray, std::optional<QByteArray>> m_hintEdits;
    bool editingMappedHints() const { return !m_hints && m_hintsSorted; }
    bool m_hintsChanged = false;
    // The entry ids of the folders messages were moved into, by the folder's directory, with the
    // times of last change of its new/ and cur/ they were read at: a move into a folder checks
    // for a message of the same entry id there without reading the whole folder every time.
    struct EntryIds {
        qint64 newChanged = -1;
        qint64 curChanged = -1;
        QSet<QString> ids;
    };
    QHash<QString, EntryIds> m_entryIds;
    // The sub-folders of each folder listed, with the folder's identity and time of last change
    // then; kept only when that time was settled before the listing, so that a later change,
    // which sets another time, is never hidden in the clock tick of the one before.
    struct ChildListing {
        dev_t device = 0;
        ino_t inode = 0;
        qint64 changed = -1;
        QList<FolderEntry> children;
    };
    mutable QHash<QString, ChildListing> m_childListings;
};

} // namespace zym::mail
