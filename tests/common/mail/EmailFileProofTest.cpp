// Tests of telling an e-mail's own message and attachment files by what they hold: the bytes recorded at the import, or, for e-mails imported before, the message's own identity.
#include "common/mail/EmailFileProof.h"

#include "common/FileContent.h"
#include "platform/db/Database.h"
#include "platform/mail/ImapEntryId.h"
#include "schema/DatabaseFile.h"
#include "tests/common/QStringPrinter.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <optional>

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

class EmailFileProofTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString file = m_tmp.filePath(QStringLiteral("email.db"));
        ASSERT_TRUE(createDatabaseFile(DatabaseKind::Email, file));
        Result<Database> opened = Database::open(file);
        ASSERT_TRUE(opened) << opened.errorText().toStdString();
        m_db.emplace(std::move(opened.value()));
    }

    // An e-mail whose row records the bytes given (none: imported before bytes were recorded).
    qint64 addEmail(const QString &entryId, const QString &subject, const QString &text,
                    const std::optional<QByteArray> &recorded)
    {
        const Result<qint64> added = m_db->execute(
            QStringLiteral("INSERT INTO Email (OutlookMsgUniqueID, EmailSubject, BodyText, EmailDocSHA256, EmailDocSize) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {entryId, subject, text, recorded ? QVariant(digest(*recorded)) : QVariant(),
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

    TempFolder m_tmp;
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

// An e-mail imported before the bytes were recorded: a message from a mail server by the key of its
// header block in the e-mail's entry id, a message from a Maildir store by its subject and text as
// the import stored them (the text ends where a quoted earlier message starts).
TEST_F(EmailFileProofTest, AnEmailImportedBeforeItsBytesWereRecordedIsKnownByItsMessagesOwnIdentity)
{
    const QByteArray serverMessage = messageText("From the server", "server text");
    const QString serverId = mail::ImapEntryId::make(serverMessage.left(serverMessage.indexOf("\r\n\r\n") + 4),
                                                     {QStringLiteral("INBOX")}, 1700000000, 7);
    const qint64 fromServer = addEmail(serverId, QStringLiteral("From the server"), QStringLiteral("server text"), std::nullopt);
    const qint64 fromMaildir =
        addEmail(QStringLiteral("1800.M1P1.b"), QStringLiteral("Site visit"), QStringLiteral("see you at ten"), std::nullopt);
    const struct {
        const char *name;
        qint64 email;
        QByteArray bytes;
        bool accepted;
    } cases[] = {
        {"the server's message, another text below its header", fromServer, messageText("From the server", "changed"), true},
        {"another message from the server", fromServer, messageText("From the server again", "server text"), false},
        {"the Maildir message", fromMaildir, messageText("Site visit", "see you at ten"), true},
        {"the Maildir message quoting an earlier one", fromMaildir,
         messageText("Site visit", "see you at ten\r\n-----Original Message-----\r\nearlier"), true},
        {"a letter of another subject", fromMaildir, messageText("Letter", "see you at ten"), false},
        {"a letter of the same subject and another text", fromMaildir, messageText("Site visit", "see you at noon"), false},
        {"no message at all", fromMaildir, "%PDF-1.4 a contract", false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString refusal = messageFileRefusal(*m_db, c.email, write(QStringLiteral("legacy-%1.eml").arg(++n), c.bytes));
        EXPECT_EQ(refusal.isEmpty(), c.accepted) << refusal.toStdString();
    }
}

// An attachment is the e-mail's by the bytes recorded of it; one imported before that by the bytes
// of an attachment of the e-mail's own message, read from the first of the places given that holds
// it. Without the message at hand nothing can be told, and nothing is taken.
TEST_F(EmailFileProofTest, AnAttachmentIsTheEmailsOnlyByItsBytes)
{
    const QByteArray message = messageText("Drawings", "the drawings");
    const qint64 recorded = addEmail(QStringLiteral("1800.M1P1.c"), QStringLiteral("Drawings"), QStringLiteral("the drawings"), message);
    const qint64 recordedFile = addAttachment(recorded, kPlan);
    const qint64 legacy = addEmail(QStringLiteral("1800.M1P1.d"), QStringLiteral("Drawings"), QStringLiteral("the drawings"), std::nullopt);
    const qint64 legacyFile = addAttachment(legacy, std::nullopt);
    const QString plan = write(QStringLiteral("Mail/Inbox/plan.pdf"), kPlan);
    const QString contract = write(QStringLiteral("Mail/Inbox/contract.pdf"), "%PDF-1.4 the only signed copy");
    const QString ownMessage = write(QStringLiteral("Mail/Inbox/drawings.eml"), message);
    const QString letter = write(QStringLiteral("Mail/Inbox/letter.eml"), messageText("Letter", "dear"));
    const struct {
        const char *name;
        qint64 email;
        qint64 file;
        QString path;
        QStringList messages;
        const char *refusal;
    } cases[] = {
        {"recorded, its own bytes", recorded, recordedFile, plan, {}, ""},
        {"recorded, a document of the same name", recorded, recordedFile, contract, {ownMessage},
         "is not the e-mail's attachment: it does not hold the bytes the import saved of it"},
        {"the row of another e-mail", legacy, recordedFile, plan, {ownMessage}, "is no attachment of the e-mail"},
        {"imported before, a part of its message", legacy, legacyFile, plan, {letter, ownMessage}, ""},
        {"imported before, a document", legacy, legacyFile, contract, {ownMessage},
         "is not the e-mail's attachment: it holds the bytes of none of the attachments of the e-mail's message"},
        {"imported before, without its message", legacy, legacyFile, plan, {letter, m_tmp.filePath(QStringLiteral("gone.eml"))},
         "cannot be told for the e-mail's attachment: it was imported before the system recorded attachments' bytes, and "
         "the e-mail's message, which would show them, is not at hand"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(attachmentFileRefusal(*m_db, c.email, c.file, c.path, c.messages), QString::fromLatin1(c.refusal));
    }
}

} // namespace
} // namespace zym::test
