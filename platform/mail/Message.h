// Message: one stored message: its id, fields, body, recipients, attachments, flag, and its moves.
#pragma once

#include "platform/base/Result.h"
#include "platform/files/FileOps.h"
#include "platform/mail/Attachment.h"
#include "platform/mail/Folder.h"
#include "platform/mail/MessageColumn.h"
#include "platform/mail/Recipient.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

namespace zym::mail {

struct MessageData;
struct ParsedHeaders;
struct ParsedMessage;

// A handle: copies share the message, so a move through one is seen by all.
//
// Fields are read from the header block the first time one is asked for and kept; the body is
// read from the whole message the first time it is asked for and kept; attachments() parses
// the message at each call and the handle does not keep them. A message
// that cannot be read in full gives what could be read and empty values for the rest;
// readStatus() tells whether that happened and why. No call throws.
class Message {
public:
    Message() = default;
    explicit Message(std::shared_ptr<MessageData> data);

    bool isNull() const { return !m_d; }

    // The store's id of the message: the Maildir unique name, which stays the same when the message
    // is moved; or on a mail server its place and a key from its header block (ImapEntryId), which
    // a move or a saved change replaces (this handle then gives the new one).
    QString entryId() const;
    // The part of the id that the store's own moves and saves keep, shared by every message with
    // the same header; empty in a store whose ids never change (Maildir).
    QString contentKey() const;
    QString subject() const;
    // The plain text; for a message with only HTML, its text.
    QString body() const;
    bool hasSender() const;
    QString senderName() const;
    QString senderEmailAddress() const;
    // "SMTP" for a message with a sender, empty without one.
    QString senderAddressType() const;
    // The To recipients' display names, "; " between them.
    QString to() const;
    QList<Recipient> recipients() const;
    bool unread() const;
    // When the message was delivered into the store (kept through moves).
    QDateTime receivedTime() const;
    // The message's Date field; invalid when it has none or one that cannot be read.
    QDateTime sentOn() const;
    // When the message first came into the store.
    QDateTime creationTime() const;
    QList<Attachment> attachments() const;

    // A user property is the header field "X-" + name; nothing when the message has none.
    std::optional<QString> userProperty(const QString &name) const;

    // The follow-up flag text (the field X-Message-Flag); a change is kept until save().
    QString flagRequest() const;
    void setFlagRequest(const QString &text);
    // Writes a changed flag request into the message: the field, and the Maildir "F" flag set
    // (or cleared for an empty text). The file is replaced whole, never left half-written. With
    // keptOldText given the new text is not flushed and the old one is kept there until the
    // caller has flushed the file system (MailBackend::rewriteHeader).
    Status save(QString *keptOldText = nullptr);

    // Writes the message as an RFC 5322 file, replacing a file that is there. With Flush::Later
    // the file is made only when no file has the name (a process stopped on the way leaves
    // nothing) and its data is left for the caller to flush (files::flushFileSystem).
    Status saveAs(const QString &path, files::Flush flush = files::Flush::Now) const;
    // Copies the message's file opened by openFile() into the open file out, read from its start
    // with its offset left alone; digest, when given, takes in the bytes as they are written. Needs
    // no handle, so it may run on any thread.
    static Status copyFile(int fd, int out, files::Sha256 *digest = nullptr);

    // A handle is used on one thread; a message's file may be read on any. The message's file
    // opened for reading (the caller closes it, or hands it to MimeParser::parseMessageFile).
    Result<int> openFile() const;
    // Messages whose files are about to be opened by openFile(), in that order: a store reached
    // over a connection fetches their texts together instead of one at a time.
    static void readAhead(const QList<Message> &messages);
    // Another handle of the same message whose fields, body and read status are those of a parse
    // of its file made elsewhere; this handle keeps nothing of it, so a folder's list does not
    // hold the content of every message read through it.
    Message withContent(const ParsedMessage &parsed) const;
    // Whether the message was last seen in that folder of that store (a folder it has been
    // moved into, or the one it was found in).
    bool liesIn(const Folder &folder) const;
    // Whether save() and move() into a folder of the same store may run on another thread than
    // the one that found the message (the handle still used by one thread at a time).
    bool savableOnAnyThread() const;
    // Moves the message into a folder of this or another open store (the entry id changes where
    // the store's ids name places); MoveFailed (with the reason) when it was not moved.
    Status move(const Folder &target);
    // Copies the message into a folder; the copy is a new message with an id of its own.
    Result<Message> copyTo(const Folder &target) const;

    // Ok when the whole message could be read; otherwise Damaged (what could not be read) or
    // the error that kept the file from being read.
    Status readStatus() const;

private:
    friend class ItemTable;
    QVariantList tableRow(const QList<MessageColumn> &columns) const;
    const ParsedHeaders &headers() const;
    // Parses the whole message and keeps its headers, body and problem; returns the parse.
    ParsedMessage parseContent() const;

    std::shared_ptr<MessageData> m_d;
};

} // namespace zym::mail
