// ImapBackend: a mailbox on an IMAP server as a mail store: folders, messages by entry id, moves, flags, new copies.
#pragma once

#include "platform/mail/ImapConnection.h"
#include "platform/mail/MailBackend.h"

#include <QCache>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>

#include <functional>
#include <optional>

namespace zym::mail {

// Whom to log on as where. The password stays in memory for a new log-on after the server has
// dropped the connection, and goes nowhere but to the server.
struct ImapAccount {
    QString server; // "host" or "host:port" (see ImapEndpoint)
    QString user;
    QString password;
};

// Folders are the server's mailboxes below its top; a stored folder name is the mailbox name's
// part as the server sends it (modified UTF-7), a display name is its text with the escapes of
// FolderNameCodec read back, and INBOX shows as "Inbox".
//
// A message's entry id names its place and carries a key made from its header block
// (ImapEntryId); the place is also in MessageLocation::fileName ("<UIDVALIDITY>/<UID>"), its
// delivery and creation time the server's INTERNALDATE, its flags the Maildir letters of its IMAP
// flags. A move or a new text gives the message a new place and id, which the location it was
// given now holds. An id whose place no longer holds the message is looked for by its key in the
// whole store, and is used only where exactly one message has it (AmbiguousMessage otherwise).
// A listing fetches the header blocks of the whole folder in one command and keeps them, so a
// table of the folder needs nothing more from the server. Messages marked \Deleted are on their
// way out and are not listed or found.
//
// A new text is put in beside the old one, and the old one goes once the server has the new
// (APPEND, STORE \Deleted, EXPUNGE). A save cut short on the way is finished by the next save or
// lookup of the message under its earlier id: a copy with the very text the save would write is
// taken instead of a second one, and an old text marked deleted gives way to the one new text
// that differs from it only in its header. Nothing else is ever removed.
//
// A message is expunged alone (UID EXPUNGE); a server without UIDPLUS can only expunge every
// message of the folder marked deleted, other mail programs' among them, so there an old text or
// a moved original is left marked deleted (and so no longer listed or found), expunged by nobody
// here, and takeNotices() says how many were left so in which folder.
//
// Every call works on the server as it is at that moment. A connection that has been lost is
// opened again (with a new log-on) at the next call; a call that only reads is tried once more on
// the new connection, one that changes something is not repeated and reports the failure.
class ImapBackend final : public MailBackend {
public:
    explicit ImapBackend(ImapAccount account);
    ~ImapBackend() override;

    // Connects and logs on; LogonFailed that says why (never with the password).
    Status logon();
    const ImapAccount &account() const { return m_account; }
    // Whether both backends reach the same mailbox (same server, port and user).
    bool sameMailbox(const ImapBackend &other) const;

    QString rootPath() const override;
    Status checkRoot() const override;

    bool folderExists(const QStringList &folder) const override;
    Result<QList<FolderEntry>> childFolders(const QStringList &folder) const override;
    bool forgetFolderLists() const override;
    Result<FolderEntry> addFolder(const QStringList &parent, const QString &name) override;

    Result<QList<MessageLocation>> listMessages(const QStringList &folder) override;
    Result<std::optional<FolderSummary>> summarizeFolder(const QStringList &folder) override;
    bool mayList(const QStringList &folder, const QString &entryId) override;
    Result<MessageLocation> findMessage(const QString &entryId) override;
    QString entryKey(const QString &entryId) const override;

    Result<QByteArray> readHeaderBlock(MessageLocation &where) override;
    Result<int> openMessage(MessageLocation &where) override;
    void readAhead(const QList<MessageLocation> &where) override;
    QStringList takeRecoveries() override;
    Status writeMessage(MessageLocation &where, QIODevice &out) override;

    Status moveMessage(MessageLocation &where, MailBackend &target, const QStringList &targetFolder) override;
    Result<MessageLocation> copyMessage(MessageLocation &where, MailBackend &target,
                                        const QStringList &targetFolder) override;
    Status rewriteHeader(MessageLocation &where, const std::function<QByteArray(const QByteArray &)> &change,
                         const QString &addFlags, const QString &removeFlags, QString *keptOldText) override;

    QStringList takeNotices() override;

    // Milliseconds to wait for each line of the server's answers before a call fails
    // (MailServerLimits unless set).
    void setTimeout(int msecs);

    // IMAP flags and the Maildir letters the layer speaks: S \Seen, F \Flagged, R \Answered,
    // T \Deleted, D \Draft, P $Forwarded; other flags have no letter.
    static QString flagLetters(const std::vector<QByteArray> &flags);
    static QByteArray imapFlags(const QString &letters);
    // The child folders a LIST reply names below prefix (the full name of the parent, empty for
    // the top): direct children only, each once, with their display names.
    static QList<FolderEntry> childrenFromList(const QByteArray &prefix, char delimiter, const std::vector<ImapResponse> &data);
    // INTERNALDATE ("14-Dec-2024 10:24:37 +0100") and back; an invalid time for bad text.
    static QDateTime parseInternalDate(const QByteArray &text);
    static QByteArray formatInternalDate(const QDateTime &time);

private:
    // The message's text in a file without a name, fetched a piece at a time and never held whole
    // in memory; the descriptor is the caller's to close. The last text fetched is kept for the
    // next call (the import reads a message and then saves it). Where it had to find the message
    // on the server first, located is what it found.
    struct Fetched;
    Result<int> messageFile(MessageLocation &where, std::optional<Fetched> *located = nullptr);
    // The text of the message of that UID in the selected folder, size bytes at most, into a new file.
    Result<int> fetchText(quint32 uid, qint64 size) const;
    // Puts the new text (header, then bodyLength bytes of the file fd from bodyOffset) in beside the
    // message, with the flags set and cleared, then removes the old one. The message is source,
    // as the server gave it for this save.
    Status replaceMessage(MessageLocation &where, const Fetched &source, const QByteArray &header, int fd,
                          qint64 bodyOffset, qint64 bodyLength, const QString &addFlags, const QString &removeFlags);

    struct Selected {
        QByteArray mailbox;
        quint32 uidValidity = 0;
        quint32 uidNext = 0;
        qint64 exists = 0;
    };
    struct Fetched {
        quint32 uid = 0;
        QString key; // ImapEntryId's key of the header block
        MessageLocation where;
        QByteArray headerBlock;   // at most the first MiB of it, as the Maildir store reads it
        qint64 size = 0;          // of the whole text, as the server gives it
        // With the text asked for: digests of the text and of its body, CR LF read as LF (the text
        // itself is read from a file a piece at a time and never kept).
        QByteArray textDigest;
        QByteArray bodyDigest;
        bool deleted() const { return where.flags.contains(QLatin1Char('T')); }
    };

    QByteArray mailboxName(const QStringList &folder) const;
    QChar delimiter() const;

    Status ensureConnected() const;
    // Runs a step; when the connection was lost on the way and the step only reads, it is run once
    // more on a new connection.
    template <typename T>
    Result<T> attempt(ImapCommand::Kind kind, const std::function<Result<T>()> &step) const;
    Result<ImapConnection::Reply> run(const ImapCommand &command) const;
    Result<ImapConnection::Reply> run(const ImapCommand &command, const ImapConnection::Expect &expect) const;

    Result<Selected> select(const QStringList &folder, bool fresh) const;
    // Messages marked deleted are passed over unless withDeleted asks for them too. The set names
    // UIDs, or message numbers with bySequence; it names few enough messages for one page.
    Result<std::vector<Fetched>> fetch(const QStringList &folder, const Selected &selected, const QByteArray &uidSet,
                                       bool wholeMessage, bool withDeleted = false, bool bySequence = false) const;
    // The digests of a fetched message's text.
    Status digestText(Fetched &f) const;
    // Finds the message again where it was last seen, else anywhere in the store.
    Result<Fetched> locate(MessageLocation &where, bool wholeMessage);
    // The UID of the copy that a move by COPY, cut short before the original went, left in the
    // target folder: a message there with the original's header block and text (0: none). The
    // original's folder is selected again at the end.
    Result<quint32> copyLeftBehind(const Fetched &source, const Selected &sourceSelected, const QStringList &targetFolder,
                                   quint32 &uidValidity);
    // The message at that place when it has that key, marked deleted or not.
    Result<std::optional<Fetched>> fetchOne(const QStringList &folder, quint32 uidValidity, quint32 uid,
                                            const QString &key, bool wholeMessage);
    Result<QList<QStringList>> allFolders() const;
    // The folder whose ImapEntryId::folderKey that is; nothing when the store has none.
    Result<std::optional<QStringList>> folderByKey(const QString &folderKey) const;
    // The messages of the selected folder, not marked deleted, with that key and a UID above afterUid.
    Result<std::vector<Fetched>> withKey(const QStringList &folder, const Selected &selected, const QString &key,
                                         quint32 afterUid, bool wholeMessage) const;
    // The one message of the store with that key: UnknownMessage for none, AmbiguousMessage for more.
    Result<Fetched> findByKey(const QString &key);
    // An old text marked deleted whose new text (same key, another header, the same body, a higher
    // UID in the same folder) is there: the new one, once the old one has been expunged. Nothing
    // when there is none; AmbiguousMessage when several new texts differ.
    Result<std::optional<Fetched>> finishReplacement(const QStringList &folder, const Fetched &original);
    Status removeMessage(const Selected &selected, quint32 uid) const;
    Status changeFlags(quint32 uid, const QString &add, const QString &remove) const;
    // Moves (MOVE, or COPY and removal where the server has no MOVE) or copies a message into a
    // folder of the same mailbox; its new place.
    Result<MessageLocation> transfer(MessageLocation &where, MailBackend &target, const QStringList &targetFolder, bool move);
    // The texts of those messages of the folder (UIDs with their entry ids) in one command, kept
    // for messageFile(); what the answer leaves out is read when it is opened.
    void fetchAhead(const QStringList &folder, quint32 uidValidity, const std::vector<std::pair<quint32, QString>> &uids,
                    qint64 largest);
    // Closes the texts fetched ahead that were never opened.
    void dropReadAhead();
    void remember(const MessageLocation &where, const QByteArray &headerBlock);
    void forget(const QString &entryId);

    ImapAccount m_account;
    ImapEndpoint m_endpoint;
    mutable ImapConnection m_connection;
    mutable Selected m_selected;
    mutable QChar m_delimiter;
    mutable QElapsedTimer m_lastUse;
    mutable bool m_loggedOn = false;
    int m_timeout;

    mutable QHash<QString, QStringList> m_folderKeys;
    QHash<QString, MessageLocation> m_lastSeen;
    // Header blocks of the messages seen last, up to a bound: a listing of a large folder keeps the
    // newest pages, and a header read after it went is fetched again.
    QCache<QString, QByteArray> m_headerBlocks;
    // Expunges the server reported: a listing in pages by message number starts again after one.
    mutable qint64 m_expunges = 0;
    // Messages this backend removed that a server without UID EXPUNGE has kept, marked deleted,
    // by the display name of their folder, since takeNotices() was last called.
    mutable QMap<QString, qint64> m_leftMarkedDeleted;
    // Sessions lost and opened again by attempt(), for takeRecoveries.
    mutable QStringList m_recoveries;
    // Answers to LIST commands, by the command's text, with their age: the folders are asked for
    // level by level for every message filed, and change only now and then.
    struct ListAnswer {
        ImapConnection::Reply reply;
        QElapsedTimer age;
    };
    mutable QHash<QByteArray, ListAnswer> m_listAnswers;
    struct KeptText {
        QString entryId;
        int fd = -1;
    };
    KeptText m_text;
    // The sizes the server gave for the messages listed, by entry id: what a text fetched ahead may be.
    mutable QHash<QString, qint64> m_sizes;
    // Texts fetched ahead of their opening, by entry id, with the message's flags then.
    struct AheadText {
        int fd = -1;
        QString flags;
    };
    QHash<QString, AheadText> m_ahead;
};

} // namespace zym::mail
