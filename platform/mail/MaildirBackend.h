// MaildirBackend: a mail store kept as a tree of Maildir folders, as a mail server serves it with LAYOUT=fs.
#pragma once

#include "platform/mail/MailBackend.h"

#include <QHash>

namespace zym::mail {

// The store is a folder ROOT; each mail folder is a Maildir below it, and a sub-folder is a
// Maildir inside its parent's folder:
//
//     ROOT/Inbox/{cur,new,tmp}
//     ROOT/Inbox/Hold/{cur,new,tmp}
//     ROOT/Sent Items/{cur,new,tmp}
//
// Folder names are written with FolderNameCodec. A message is one file; its entry id is the
// Maildir unique name (the file name before ":2,"), which a move keeps. Its delivery time is
// the file's time of last change, which every step here keeps (a move, a rewrite). Nothing
// here caches what is on the disk beyond the last place each message was seen, so the store
// may be changed by a mail server at the same time.
class MaildirBackend final : public MailBackend {
public:
    explicit MaildirBackend(QString rootPath);

    QString rootPath() const override { return m_root; }
    Status checkRoot() const override;

    bool folderExists(const QStringList &folder) const override;
    Result<QList<FolderEntry>> childFolders(const QStringList &folder) const override;
    Result<FolderEntry> addFolder(const QStringList &parent, const QString &name) override;

    Result<QList<MessageLocation>> listMessages(const QStringList &folder) override;
    Result<MessageLocation> findMessage(const QString &entryId) override;

    Result<QByteArray> readHeaderBlock(MessageLocation &where) override;
    Result<QByteArray> readMessage(MessageLocation &where) override;

    Status moveMessage(MessageLocation &where, MailBackend &target, const QStringList &targetFolder) override;
    Result<MessageLocation> copyMessage(MessageLocation &where, MailBackend &target,
                                        const QStringList &targetFolder) override;
    Status replaceMessage(MessageLocation &where, const QByteArray &content, const QString &addFlags,
                          const QString &removeFlags) override;

    // The folder's directory.
    QString folderPath(const QStringList &folder) const;
    // A new Maildir unique name: time, microseconds, process, counter, random part and host.
    static QString newUniqueName();

private:
    // The message's file as it is now: where.fileName when it is still there, else the file of
    // the same entry id found again in its folder or anywhere in the store.
    Result<QString> currentFile(MessageLocation &where);
    void remember(const MessageLocation &where);

    QString m_root;
    QHash<QString, MessageLocation> m_lastSeen;
};

} // namespace zym::mail
