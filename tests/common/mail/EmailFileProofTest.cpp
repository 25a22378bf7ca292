// Tests of telling an e-mail's own message and attachment files by what they hold: the bytes recorded at the import, or, for e-mails imported before, the whole message as the mail store holds it.
#include "common/mail/EmailFileProof.h"

#include "common/FileContent.h"
#include "common/ProgramState.h"
#include "common/mail/MailObjects.h"
#include "demo/MaildirWriter.h"
#include "platform/db/Database.h"
#include "platform/mail/Session.h"
#include "schema/DatabaseFile.h"
#include "tests/common/QStringPrinter.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace zym::test {
namespace {

const QByteArray kPlan = "%PDF-1.4 the site plan";

// A message with a text and one attachment, as a mail program sends it.
QByteArray messageText(const QByteArray &subject, const QByteArray &text)
{
    return "From: Priya Nair <priya@brightwater.example>\r\nTo: alex@harbourvale.example\r\nSubject: " + subject +
           "\r\nMessage-ID: <" + subject.toHex() + "@brightwater.example>\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
           text + "\r\n--b1\r\nContent-Type: application/pdf; name=\"plan.pdf\"\r\nContent-Disposition: attachment; "
           "filename=\"plan.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + kPlan.toBase64() + "\r\n--b1--\r\n";
}

QString digest(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The mailbox the e-mails of the tests are of; its mail store is a Maildir tree in the test's folder.
constexpr qint32 kMailbox = 4;

class EmailFileProofTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString file = m_tmp.filePath(QStringLiteral("email.db"));
        ASSERT_TRUE(createDatabaseFile(DatabaseKind::Email, file));
        Result<Database> opened = Database::open(file);
        ASSERT_TRUE(opened) << opened.errorText().toStdString();
        m_db.emplace(std::move(opened.value()));
        // The program's own session, on the mailbox's store.
        m_store = m_tmp.filePath(QStringLiteral("store"));
        for (const char *folder : {"Inbox", "Inbox/Clients/Brightwater"})
            ASSERT_TRUE(demo::MaildirWriter::createFolder(m_store + QLatin1Char('/') + QLatin1String(folder)));
        auto session = std::make_shared<mail::Session>();
        ASSERT_TRUE(session->logonPstStore(m_store));
        g_rdoSession = session;
        gnMailboxID = kMailbox;
    }
    void TearDown() override
    {
        clearMailObjects();
        gnMailboxID = 0;
    }

    // An e-mail whose row records the bytes given (none: imported before bytes were recorded).
    qint64 addEmail(const QString &entryId, const QString &subject, const QString &text,
                    const std::optional<QByteArray> &recorded)
    {
        const Result<qint64> added = m_db->execute(
            QStringLiteral("INSERT INTO Email (MailboxID, OutlookMsgUniqueID, EmailSubject, BodyText, EmailDocSHA256, "
                           "EmailDocSize) VALUES (?, ?, ?, ?, ?, ?)"),
            {kMailbox, entryId, subject, text, recorded ? QVariant(digest(*recorded)) : QVariant(),
             recorded ? QVariant(recorded->size()) : QVariant()});
        EXPECT_TRUE(added) << added.errorText().toStdString();
        return m_db->lastInsertId();
    }
    qint64 addAttachment(qint64 emailId, const std::optional<QByteArray> &recorded)
    {
        const Result<qint64> added = m_db->execute(
            QStringLiteral("INSERT INTO EmailFile (EmailID, FileName, FileSHA256, FileSize) VALUES (?, 'plan.pdf', ?, ?)"),
            {emailId, recorded ? QVariant(digest(*recorded)) : QVariant(), recorded ? QVariant(recorded->size()) : QVariant()});
        EXPECT_TRUE(added) << added.errorText().toStdString();
        return m_db->lastInsertId();
    }
    QString write(const QString &name, const QByteArray &bytes) const { return m_tmp.write(name, bytes); }
    // Delivers the message into the Inbox of the store; its unique name is its entry id.
    QString deliver(const QByteArray &bytes) const
    {
        const Result<QString> delivered =
            demo::MaildirWriter::deliver(m_store + QStringLiteral("/Inbox"), bytes, true, QDateTime::currentDateTime());
        EXPECT_TRUE(delivered) << delivered.errorText().toStdString();
        return delivered.valueOr(QString());
    }
    // The store's file of the message with that entry id; empty when the store holds none.
    QString storedFile(const QString &entryId) const
    {
        QDirIterator it(m_store, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (it.fileName().section(QLatin1Char(':'), 0, 0) == entryId)
                return path;
        }
        return QString();
    }
    QVariantMap row(const QString &table, const QString &key, qint64 id)
    {
        // The names are the test's own constants.
        return m_db->query(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, key), {id}).valueOr({}).value(0);
    }

    TempFolder m_tmp;
    QString m_store;
    std::optional<Database> m_db;
};

// The bytes the import recorded decide, whatever the file is called or where it lies: a letter
// saved by hand under the message's name, the message with a byte more or less, a link to the
// very message, a folder or nothing there are refused.
TEST_F(EmailFileProofTest, AMessageFileIsTheEmailsOnlyWhenItHoldsTheRecordedBytes)
{
    const QByteArray own = messageText("Drawings", "the drawings");
    const qint64 email = addEmail(QStringLiteral("1800.M1P1.a"), QStringLiteral("Drawings"), QStringLiteral("the drawings"), own);
    const QString ownFile = write(QStringLiteral("held/own.eml"), own);
    ASSERT_TRUE(QDir().mkpath(m_tmp.filePath(QStringLiteral("folder.eml"))));
    ASSERT_TRUE(QFile::link(ownFile, m_tmp.filePath(QStringLiteral("link.eml"))));
    const struct {
        const char *name;
        QString path;
        const char *refusal; // empty: accepted
    } cases[] = {
        {"its own message, moved and renamed", write(QStringLiteral("Mail/Inbox/2026-03-02 - drawings.eml"), own), ""},
        {"a letter saved by hand", write(QStringLiteral("Mail/Inbox/Letter-from-client.eml"), messageText("Letter", "dear")),
         "is not the e-mail's message: it does not hold the bytes the import saved of it"},
        {"a byte more", write(QStringLiteral("longer.eml"), own + "\n"),
         "is not the e-mail's message: it does not hold the bytes the import saved of it"},
        {"a byte less", write(QStringLiteral("shorter.eml"), own.chopped(1)),
         "is not the e-mail's message: it does not hold the bytes the import saved of it"},
        {"a link to its own message", m_tmp.filePath(QStringLiteral("link.eml")), "is a link, not a file"},
        {"a folder", m_tmp.filePath(QStringLiteral("folder.eml")), "is not a file"},
        {"nothing there", m_tmp.filePath(QStringLiteral("gone.eml")), "is not there"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageFileRefusal(*m_db, email, c.path), QString::fromLatin1(c.refusal));
    }
    EXPECT_EQ(messageFileRefusal(*m_db, email + 1, ownFile), QStringLiteral("belongs to no e-mail: the e-mail is gone"));
}

// A file of exactly the recorded size is not the e-mail's for that: a copy of its message with one
// letter changed, and a document of the attachment's size, are refused like any other file.
TEST_F(EmailFileProofTest, AFileOfTheRecordedSizeWithOtherBytesIsNotTheEmails)
{
    const QByteArray own = messageText("Drawings", "the drawings");
    QByteArray altered = own;
    altered.replace("the drawings", "the Drawings");
    ASSERT_EQ(altered.size(), own.size());
    ASSERT_NE(altered, own);
    const qint64 email = addEmail(QStringLiteral("1800.M1P1.e"), QStringLiteral("Drawings"), QStringLiteral("the drawings"), own);
    EXPECT_EQ(messageFileRefusal(*m_db, email, write(QStringLiteral("Mail/Inbox/drawings.eml"), altered)),
              QStringLiteral("is not the e-mail's message: it does not hold the bytes the import saved of it"));

    const qint64 file = addAttachment(email, kPlan);
    QByteArray otherPlan = kPlan;
    otherPlan.replace("site", "roof");
    ASSERT_EQ(otherPlan.size(), kPlan.size());
    EXPECT_EQ(attachmentFileRefusal(*m_db, email, file, write(QStringLiteral("Mail/Inbox/plan.pdf"), otherPlan), {}),
              QStringLiteral("is not the e-mail's attachment: it does not hold the bytes the import saved of it"));
}

// An e-mail imported before the bytes were recorded is proven by its whole message: the file must
// hold the message the mail store keeps under the e-mail's entry id, wherever it was moved, byte
// for byte but for the line ends and the flag filing writes into the store's copy. A letter saved
// by hand with the message's subject and its text above the quoted one, a message of the same
// header with another text, one byte changed: refused. Once proven, the row records the file's
// bytes; a refused file records nothing. Without the message in the store nothing proves the file,
// and the refusal says so.
TEST_F(EmailFileProofTest, AnEmailImportedBeforeItsBytesWereRecordedIsProvenByItsWholeMessageInTheStore)
{
    const QByteArray own = messageText("Site visit", "see you at ten\r\n-----Original Message-----\r\nthe visit?");
    const QByteArray letter =
        QByteArray(own).replace("priya@brightwater.example", "sam@client.example").replace("the visit?", "our account");
    ASSERT_NE(letter, own);
    const QByteArray header = own.left(own.indexOf("\r\n\r\n") + 4);
    const QByteArray flagged = QByteArray(own).insert(header.size() - 2, "X-Message-Flag: FILED\r\n");
    const struct {
        const char *name;
        QByteArray file;
        QByteArray stored;     // the message in the store under the e-mail's entry id (none: gone)
        bool moved;            // moved in the store into a folder below the Inbox
        bool accepted;
    } cases[] = {
        {"its own message", own, own, false, true},
        {"its own message, moved in the store", own, own, true, true},
        {"its own message, flagged FILED in the store since", own, flagged, true, true},
        {"its own message, flagged FILED as the file was saved", flagged, own, false, true},
        {"its own message with the line ends a server gives back", QByteArray(own).replace("\r\n", "\n"), own, false, true},
        {"a letter of the same subject and text above the quoted one", letter, own, false, false},
        {"the same header, another text", header + "another text\r\n", own, false, false},
        {"one byte changed", QByteArray(own).replace("ten", "tan"), own, false, false},
        {"its own message, gone from the store", own, QByteArray(), false, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString entryId = QStringLiteral("gone.M1P1.case%1").arg(++n);
        if (!c.stored.isEmpty()) {
            entryId = deliver(c.stored);
            if (c.moved) {
                const QString file = storedFile(entryId);
                ASSERT_TRUE(QFile::rename(file, m_store + QStringLiteral("/Inbox/Clients/Brightwater/cur/") + QFileInfo(file).fileName()));
            }
        }
        const qint64 email = addEmail(entryId, QStringLiteral("Site visit"), QStringLiteral("see you at ten"), std::nullopt);
        const QString path = write(QStringLiteral("held/legacy-%1.eml").arg(n), c.file);
        const QString refusal = messageFileRefusal(*m_db, email, path);
        EXPECT_EQ(refusal.isEmpty(), c.accepted) << refusal.toStdString();
        const QVariantMap recorded = row(QStringLiteral("Email"), QStringLiteral("EmailID"), email);
        EXPECT_EQ(recorded.value(QStringLiteral("EmailDocSHA256")).toString(), c.accepted ? digest(c.file) : QString());
        EXPECT_EQ(recorded.value(QStringLiteral("EmailDocSize")).isNull(), !c.accepted);
        EXPECT_EQ(recorded.value(QStringLiteral("EmailDocSize")).toLongLong(), c.accepted ? c.file.size() : 0);
        if (c.stored.isEmpty()) {
            EXPECT_TRUE(refusedForWantOfProof(refusal)) << refusal.toStdString();
            EXPECT_TRUE(refusal.contains(QStringLiteral("the mail store no longer holds its message"))) << refusal.toStdString();
        } else if (!c.accepted) {
            EXPECT_EQ(refusal, QStringLiteral("is not the e-mail's message: it does not hold the message the mail store "
                                              "keeps for the e-mail"));
        }
    }
}

// Once proven, the file is told by the bytes recorded: it stays the e-mail's after the store has
// lost the message, and another file is refused as for any e-mail whose bytes were recorded. A
// row that names no message of the store proves nothing, nor does a session on another mailbox.
TEST_F(EmailFileProofTest, AProvenMessageIsToldByItsRecordedBytesFromThenOn)
{
    const QByteArray own = messageText("Drawings", "the drawings");
    const QString entryId = deliver(own);
    const qint64 email = addEmail(entryId, QStringLiteral("Drawings"), QStringLiteral("the drawings"), std::nullopt);
    const QString file = write(QStringLiteral("held/drawings.eml"), own);
    ASSERT_EQ(messageFileRefusal(*m_db, email, file), QString());
    ASSERT_TRUE(QFile::remove(storedFile(entryId)));
    EXPECT_EQ(messageFileRefusal(*m_db, email, file), QString());
    EXPECT_EQ(messageFileRefusal(*m_db, email, write(QStringLiteral("held/other.eml"), messageText("Drawings", "other"))),
              QStringLiteral("is not the e-mail's message: it does not hold the bytes the import saved of it"));

    const QString again = deliver(own);
    const qint64 nameless = addEmail(QString(), QStringLiteral("Drawings"), QStringLiteral("the drawings"), std::nullopt);
    const QString refusal = messageFileRefusal(*m_db, nameless, file);
    EXPECT_TRUE(refusedForWantOfProof(refusal)) << refusal.toStdString();
    const qint64 elsewhere = addEmail(again, QStringLiteral("Drawings"), QStringLiteral("the drawings"), std::nullopt);
    ASSERT_TRUE(m_db->execute(QStringLiteral("UPDATE Email SET MailboxID = ? WHERE EmailID = ?"), {kMailbox + 1, elsewhere}));
    const QString otherMailbox = messageFileRefusal(*m_db, elsewhere, file);
    EXPECT_TRUE(refusedForWantOfProof(otherMailbox)) << otherMailbox.toStdString();
}

// An attachment is the e-mail's by the bytes recorded of it; one imported before that by the bytes
// of an attachment of the e-mail's own message: as the mail store holds it, or else as a message
// file at hand proven the e-mail's (by its recorded bytes) holds it, and its row then records its
// bytes. A letter saved by hand with the message's subject and text shows nothing: with the
// message gone from the store and no proven message at hand nothing can be told, and the refusal
// says so rather than that the file is none of the attachments.
TEST_F(EmailFileProofTest, AnAttachmentIsTheEmailsOnlyByItsBytes)
{
    const QByteArray message = messageText("Drawings", "the drawings");
    const qint64 recorded = addEmail(QStringLiteral("1800.M1P1.c"), QStringLiteral("Drawings"), QStringLiteral("the drawings"), message);
    const qint64 recordedFile = addAttachment(recorded, kPlan);
    const QString plan = write(QStringLiteral("Mail/Inbox/plan.pdf"), kPlan);
    const QString contract = write(QStringLiteral("Mail/Inbox/contract.pdf"), "%PDF-1.4 the only signed copy");
    const QString ownMessage = write(QStringLiteral("Mail/Inbox/drawings.eml"), message);
    const QString letter = write(QStringLiteral("Mail/Inbox/letter.eml"),
                                 QByteArray(message).replace("priya@brightwater.example", "sam@client.example"));
    // How the attachment's e-mail stands: its attachment's bytes recorded; or imported before, with its
    // message in the store, or only at hand as a file proven by its own recorded bytes, or neither.
    enum class Message { Recorded, InTheStore, RecordedAtHand, Gone };
    const struct {
        const char *name;
        Message message;
        QString path;
        QStringList messages;
        const char *refusal;
    } cases[] = {
        {"recorded, its own bytes", Message::Recorded, plan, {}, ""},
        {"recorded, a document of the same name", Message::Recorded, contract, {ownMessage},
         "is not the e-mail's attachment: it does not hold the bytes the import saved of it"},
        {"a part of its message in the store", Message::InTheStore, plan, {letter}, ""},
        {"a document, its message in the store", Message::InTheStore, contract, {ownMessage},
         "is not the e-mail's attachment: it holds the bytes of none of the attachments of the e-mail's message"},
        {"a part of its message at hand, proven by its recorded bytes", Message::RecordedAtHand, plan, {letter, ownMessage}, ""},
        {"a document, its message at hand", Message::RecordedAtHand, contract, {ownMessage},
         "is not the e-mail's attachment: it holds the bytes of none of the attachments of the e-mail's message"},
        {"a part of its message, with only a letter of its subject and text at hand", Message::Gone, plan,
         {letter, m_tmp.filePath(QStringLiteral("gone.eml"))},
         "cannot be told for the e-mail's attachment: it was imported before the system recorded attachments' bytes, the "
         "mail store no longer holds its message, and no message file of the e-mail at hand is proven its own"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        qint64 email = recorded;
        qint64 file = recordedFile;
        if (c.message != Message::Recorded) {
            email = addEmail(c.message == Message::InTheStore ? deliver(message) : QStringLiteral("1800.M1P1.gone%1").arg(n),
                             QStringLiteral("Drawings"), QStringLiteral("the drawings"),
                             c.message == Message::RecordedAtHand ? std::optional<QByteArray>(message) : std::nullopt);
            file = addAttachment(email, std::nullopt);
        }
        EXPECT_EQ(attachmentFileRefusal(*m_db, email, file, c.path, c.messages), QString::fromLatin1(c.refusal));
        EXPECT_EQ(row(QStringLiteral("EmailFile"), QStringLiteral("EmailFileID"), file).value(QStringLiteral("FileSHA256")).toString(),
                  c.message == Message::Recorded || !*c.refusal ? digest(kPlan) : QString());
        // The row of another e-mail's attachment is never this e-mail's.
        const qint64 other =
            c.message == Message::Recorded ? addEmail(QStringLiteral("1800.M1P1.other%1").arg(n), QStringLiteral("Drawings"), QString(), std::nullopt)
                                           : recorded;
        EXPECT_EQ(attachmentFileRefusal(*m_db, other, file, c.path, c.messages), QStringLiteral("is no attachment of the e-mail"));
    }
}

// An attachment imported before its bytes were recorded is proven by the bytes of one of its
// message's attachments, not by their size: a file of the very size of the message's attachment
// with other bytes (one letter changed) is refused, whether the message is in the store or only at
// hand as a file proven the e-mail's, and nothing is recorded on its row; the attachment's own
// bytes beside it are proven and recorded.
TEST_F(EmailFileProofTest, AnOlderAttachmentOfTheSizeOfTheMessagesAttachmentWithOtherBytesIsNotTheEmails)
{
    const QByteArray message = messageText("Site plan", "the site plan");
    QByteArray lookalike = kPlan;
    lookalike[lookalike.size() - 1] = 'N';
    ASSERT_EQ(lookalike.size(), kPlan.size());
    const QString other = write(QStringLiteral("Mail/Inbox/plan.pdf"), lookalike);
    const QString own = write(QStringLiteral("Mail/Inbox/plan-own.pdf"), kPlan);
    const QString ownMessage = write(QStringLiteral("Mail/Inbox/site-plan.eml"), message);
    for (const bool inTheStore : {true, false}) {
        SCOPED_TRACE(inTheStore ? "its message in the store" : "its message at hand");
        const qint64 email = addEmail(inTheStore ? deliver(message) : QStringLiteral("1800.M1P1.atHand"), QStringLiteral("Site plan"),
                                      QStringLiteral("the site plan"), inTheStore ? std::nullopt : std::optional<QByteArray>(message));
        const qint64 file = addAttachment(email, std::nullopt);

        EXPECT_EQ(attachmentFileRefusal(*m_db, email, file, other, {ownMessage}),
                  QStringLiteral("is not the e-mail's attachment: it holds the bytes of none of the attachments of the e-mail's "
                                 "message"));
        EXPECT_TRUE(row(QStringLiteral("EmailFile"), QStringLiteral("EmailFileID"), file).value(QStringLiteral("FileSHA256")).isNull());

        EXPECT_EQ(attachmentFileRefusal(*m_db, email, file, own, {ownMessage}), QString());
        EXPECT_EQ(row(QStringLiteral("EmailFile"), QStringLiteral("EmailFileID"), file).value(QStringLiteral("FileSHA256")).toString(),
                  digest(kPlan));
    }
}

// A file found in the place of an e-mail's own is taken for it only when it is the very file the
// rows name, with every mark its file system gave it, and holds the bytes recorded. The device and
// inode of that very file are not enough: recorded alone (as before the marks were kept) they take
// nothing over, for want of proof, and with the birth time or the generation of another file (one
// made earlier or later in that inode number) they name another file. Where the test's file system
// gives no marks it cannot run, and says so.
TEST_F(EmailFileProofTest, AnOwnCopyIsTheVeryFileTheRowsNameWithItsMarks)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << "the file system of " << m_tmp.path().toStdString() << " gives its files no mark";
    const QByteArray own = messageText("Drawings", "the drawings");
    const qint64 email = addEmail(QStringLiteral("1800.M1P1.own"), QStringLiteral("Drawings"), QStringLiteral("the drawings"), own);
    const QString path = write(QStringLiteral("Mail/Inbox/drawings.eml"), own);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const FileIdentity very = identityOfOpenFile(fd);
    ASSERT_TRUE(very.isMarked());
    FileIdentity bornElse = very;
    if (very.birth)
        bornElse.birth = *very.birth - 4000000;
    FileIdentity otherGeneration = very;
    if (very.generation)
        otherGeneration.generation = *very.generation + 1;
    const FileIdentity copy = identitiesFromText(fileIdentityText(write(QStringLiteral("held/drawings.eml"), own))).value(0);
    ASSERT_TRUE(copy.isMarked());
    const QString notTheFile = QStringLiteral("is not the file the system made or moved for the e-mail, whatever it holds");
    const struct {
        const char *name;
        QString recorded;
        const char *refusal; // empty: taken for the e-mail's
        bool wantOfProof;
    } cases[] = {
        {"the very file", identitiesText({very}), "", false},
        {"the very file, its copy beside it", identitiesText({copy, very}), "", false},
        {"its device and inode alone",
         QString::number(very.device) + QLatin1Char(':') + QString::number(very.inode),
         "cannot be taken for the e-mail's own file: the system recorded the e-mail's files by their inode numbers alone, "
         "which the file system hands out again, before it kept the marks that tell them from files made later in their "
         "place, so no file found in the place of one is taken for it",
         true},
        {"the file born at another time in its inode", very.birth ? identitiesText({bornElse}) : QString(), nullptr, false},
        {"the file of another generation in its inode", very.generation ? identitiesText({otherGeneration}) : QString(), nullptr,
         false},
        {"another file of the same bytes", identitiesText({copy}), nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.recorded.isEmpty())
            continue; // a mark the file system does not give
        ASSERT_TRUE(m_db->execute(QStringLiteral("UPDATE Email SET EmailDocIdentity = ? WHERE EmailID = ?"), {c.recorded, email}));
        const Result<RecordedFile> record = recordedFile(*m_db, email, 0);
        ASSERT_TRUE(record) << record.errorText().toStdString();
        const QString refusal = ownCopyRefusal(record.value(), fd);
        EXPECT_EQ(refusal, c.refusal ? QString::fromLatin1(c.refusal) : notTheFile);
        EXPECT_EQ(refusedForWantOfProof(refusal), c.wantOfProof);
    }
    EXPECT_EQ(ownCopyRefusal(RecordedFile{FileContent{digest(own + "x"), own.size() + 1}, {very}}, fd),
              QStringLiteral("does not hold the bytes the import saved of it"));
    EXPECT_TRUE(refusedForWantOfProof(ownCopyRefusal(RecordedFile{FileContent{digest(own), own.size()}, {}}, fd)));
    ::close(fd);
}

} // namespace
} // namespace zym::test
