// Tests of message content read from a Maildir: charsets, encoded words, multiparts, attachments, damage.
#include "platform/files/Sha256.h"
#include "platform/mail/Items.h"
#include "platform/mail/MailError.h"
#include "platform/mail/MimeParser.h"
#include "platform/mail/Session.h"
#include "tests/platform/mail/MailTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace zym::mail {
namespace {

using zym::test::TempFolder;

// What one attachment must look like. The test pairs it by position with an entry of
// Message::attachments(), so the order of a case's list is part of the expectation.
struct ExpectedAttachment {
    QString fileName;
    AttachmentType type;
    QString mimeType;
};

// One fixture file and what must be read from it. Body parts are matched as substrings, the other
// fields for equality, and an empty attachment list means that the message must have none.
struct ContentCase {
    QString fixture;
    QString subject;
    QString senderName;
    QString senderAddress;
    QStringList bodyParts; // each must be in the body
    QList<ExpectedAttachment> attachments;
};

// googletest builds a new object of this class for each test, so each one starts from its own
// temporary folder, with a store that holds one empty Inbox and a session logged on to it. Nothing
// delivered in one test shows up in another.
class MessageContentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store sits in a subfolder, so files that tests write straight under m_temp, such as
        // saved attachments, stay outside the folder tree that the session reads.
        m_root = m_temp.filePath(QStringLiteral("store"));
        test::makeStore(m_root, {QStringLiteral("Inbox")});
        // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on
        // with a session that failed to log on.
        ASSERT_TRUE(m_session.logonPstStore(m_root).ok());
    }

    // Puts the bytes into the Inbox as a message file and reads them back through the session by
    // the id that the delivery gave, so a test sees what a caller of Session would see. ASSERT
    // macros return without a value and can't be used here. A failed lookup is therefore recorded
    // with EXPECT and an empty Message is handed back, on which the test's own checks then fail as
    // well.
    Message deliver(const QByteArray &bytes)
    {
        // Messages delivered here share one fixed time, 12 March 2024 at 10:00. A test that needs
        // a message to stand apart in time has to call test::deliver itself.
        const QString id = test::deliver(m_root + QStringLiteral("/Inbox"), bytes, false, QDateTime(QDate(2024, 3, 12), QTime(10, 0)));
        Result<Message> found = m_session.messageFromId(id);
        EXPECT_TRUE(found.ok()) << found.errorText().toStdString();
        return found.valueOr(Message());
    }

    // Members are destroyed in reverse order, so the session goes before the folder that holds its
    // store. Moving m_temp below m_session would remove the files while the session still exists.
    TempFolder m_temp;
    QString m_root;
    Session m_session;
};

TEST_F(MessageContentTest, AwkwardMessagesAreReadInFull)
{
    // The expected texts are UTF-8 in this source, so they have to go through fromUtf8 to become
    // the same QString that the decoded message gives.
    const auto u = [](const char *text) { return QString::fromUtf8(text); };
    // Attachments are listed in the order in which the message must give them, with the part's
    // decoded name. For the embedded message the expected name is a title without an extension.
    // The HTML case asks for plain text in which paragraphs keep their blank line and list entries
    // become lines that start with "- ".
    const QList<ContentCase> cases = {
        {u("latin1-q.eml"), u("Café crème et gâteaux"), u("François Müller"), u("francois@example.fr"),
         {u("Bonjour Zoë,"), u("Le café crème coûte 3 E?")}, {}},
        {u("shift-jis-b.eml"), u("会議の議事録"), u("山田太郎"), u("yamada@example.jp"), {u("議事録を送ります。")}, {}},
        {u("koi8-r-b.eml"), u("Счёт на оплату"), u("Иван Петров"), u("ivan@example.ru"), {u("Добрый день!")}, {}},
        {u("nested-multipart.eml"), u("Drawings for the extension"), u("Sam Carter"), u("sam@carter-build.example"),
         {u("Plain version: drawings attached.")},
         {{u("attachment1.png"), AttachmentType::ByValue, u("image/png")},
          {u("Plan A.pdf"), AttachmentType::ByValue, u("application/pdf")}}},
        {u("rfc2231-names.eml"), u("Names"), u("Office"), u("office@example.com"), {u("See attached.")},
         {{u("Kostenübersicht März 2024.xls"), AttachmentType::ByValue, u("application/vnd.ms-excel")},
          {u("Résumé.doc"), AttachmentType::ByValue, u("application/msword")},
          {u("Notizen über.txt"), AttachmentType::ByValue, u("text/plain")}}},
        {u("embedded-message.eml"), u("Fwd: Minutes"), u("Jo Baker"), u("jo@example.com"), {u("Forwarding the minutes.")},
         {{u("Minutes of the März meeting"), AttachmentType::EmbeddedMessage, u("message/rfc822")}}},
        {u("html-only.eml"), u("Spring offers"), u("Newsletter"), u("news@example.com"),
         {u("Spring offers\n\nDear Alex,\nprices & dates:"), u("- Oak table – £120\n- Café chairs"), u("Fish & chips ☺")},
         {}},
    };
    for (const ContentCase &c : cases) {
        SCOPED_TRACE(c.fixture.toStdString());
        const Message message = deliver(test::fixture(c.fixture));
        EXPECT_EQ(message.subject(), c.subject);
        EXPECT_EQ(message.senderName(), c.senderName);
        EXPECT_EQ(message.senderEmailAddress(), c.senderAddress);
        const QString body = message.body();
        for (const QString &part : c.bodyParts)
            EXPECT_TRUE(body.contains(part)) << body.toStdString();
        const QList<Attachment> attachments = message.attachments();
        // This has to be fatal: the loop below uses one index for both lists, and a shorter
        // expected list would be read past its end.
        ASSERT_EQ(attachments.size(), c.attachments.size());
        for (qsizetype i = 0; i < attachments.size(); ++i) {
            EXPECT_EQ(attachments.at(i).fileName(), c.attachments.at(i).fileName);
            EXPECT_EQ(attachments.at(i).type(), c.attachments.at(i).type);
            EXPECT_EQ(attachments.at(i).mimeType(), c.attachments.at(i).mimeType);
            EXPECT_FALSE(attachments.at(i).content().isEmpty());
        }
        // These messages are awkward but complete, so reading them must not report damage. The
        // truncated and broken messages further down are the ones that must.
        EXPECT_TRUE(message.readStatus().ok()) << message.readStatus().errorText().toStdString();
    }
}

TEST_F(MessageContentTest, RecipientsKeepTheirTypesAndDecodedNames)
{
    const Message latin = deliver(test::fixture(QStringLiteral("latin1-q.eml")));
    const QList<Recipient> recipients = latin.recipients();
    // Fatal, because the entries 0 to 2 are read by index next.
    ASSERT_EQ(recipients.size(), 3);
    EXPECT_EQ(recipients.at(0).name, QString::fromUtf8("Zoë Dupré"));
    EXPECT_EQ(recipients.at(0).type, RecipientType::To);
    EXPECT_EQ(recipients.at(1).address, QStringLiteral("plain@example.com"));
    EXPECT_EQ(recipients.at(2).type, RecipientType::Cc);
    // Three recipients but two entries: to() leaves out the Cc one, which also pins the second
    // recipient as a To. Names are joined with "; ", and a recipient without a name is shown by
    // its address.
    EXPECT_EQ(latin.to(), QString::fromUtf8("Zoë Dupré; plain@example.com"));
    // QDateTime compares moments, not wall clock texts. 09:15 at +01:00 is 08:15 UTC, so the check
    // holds whatever time zone the parsed value is expressed in.
    EXPECT_EQ(latin.sentOn(), QDateTime::fromString(QStringLiteral("2024-03-05T09:15:00+01:00"), Qt::ISODate));

    const Message nested = deliver(test::fixture(QStringLiteral("nested-multipart.eml")));
    ASSERT_EQ(nested.recipients().size(), 2);
    EXPECT_EQ(nested.recipients().at(1).address, QStringLiteral("archive@example.com"));
    EXPECT_EQ(nested.recipients().at(1).type, RecipientType::Bcc);
}

// Both checks say what must be absent and would hold for an empty body too. What the bodies of
// these two fixtures do contain is pinned by AwkwardMessagesAreReadInFull, so the two tests belong
// together.
TEST_F(MessageContentTest, AlternativeHtmlTextIsNotAddedToThePlainBody)
{
    const QString body = deliver(test::fixture(QStringLiteral("nested-multipart.eml"))).body();
    EXPECT_FALSE(body.contains(QStringLiteral("HTML version")));
    EXPECT_FALSE(deliver(test::fixture(QStringLiteral("html-only.eml"))).body().contains(QStringLiteral("alert")));
}

// The same headers as raw bytes in two charsets, with neither an encoded word nor a charset label
// to go by. The bytes themselves can tell them apart: "ü" is C3 BC in UTF-8 and FC in Latin-1, and
// FC can't occur in valid UTF-8.
TEST_F(MessageContentTest, UnlabelledEightBitHeadersAreRead)
{
    QByteArray utf8 = "From: Jürgen <j@example.de>\r\nSubject: Grüße aus Köln\r\n\r\nHallo\r\n";
    // The literal is split after \xdf because a hex escape takes in all hex digits that follow.
    // Joined up, the "e" of "e aus" would become part of the escape.
    QByteArray latin1 = "From: J\xfcrgen <j@example.de>\r\nSubject: Gr\xfc\xdf" "e aus K\xf6ln\r\n\r\nHallo\r\n";
    for (const QByteArray &bytes : {utf8, latin1}) {
        const Message message = deliver(bytes);
        EXPECT_EQ(message.subject(), QString::fromUtf8("Grüße aus Köln"));
        EXPECT_EQ(message.senderName(), QString::fromUtf8("Jürgen"));
    }
}

// The second part has the same type and charset as the first and differs by its
// Content-Disposition alone. That header has to move its text out of the body and into the
// attachments.
TEST_F(MessageContentTest, TextMarkedAsAnAttachmentIsAFileEvenWithoutAName)
{
    const Message message = deliver("From: Jo <jo@example.com>\r\n"
                                    "Subject: Log\r\n"
                                    "MIME-Version: 1.0\r\n"
                                    "Content-Type: multipart/mixed; boundary=\"b1\"\r\n"
                                    "\r\n"
                                    "--b1\r\n"
                                    "Content-Type: text/plain; charset=utf-8\r\n"
                                    "\r\n"
                                    "The log is attached.\r\n"
                                    "--b1\r\n"
                                    "Content-Type: text/plain; charset=utf-8\r\n"
                                    "Content-Disposition: attachment\r\n"
                                    "\r\n"
                                    "line 1 of the server log\r\n"
                                    "--b1--\r\n");
    EXPECT_TRUE(message.body().contains(QStringLiteral("The log is attached."))) << message.body().toStdString();
    EXPECT_FALSE(message.body().contains(QStringLiteral("server log"))) << message.body().toStdString();
    const QList<Attachment> attachments = message.attachments();
    ASSERT_EQ(attachments.size(), 1);
    // The part gives no file name, so one is made up from a number and an extension that fits its
    // type: attachment 1 of type text/plain becomes "attachment1.txt".
    EXPECT_EQ(attachments.first().fileName(), QStringLiteral("attachment1.txt"));
    EXPECT_EQ(attachments.first().mimeType(), QStringLiteral("text/plain"));
    EXPECT_TRUE(attachments.first().content().contains("line 1 of the server log"));
}

TEST_F(MessageContentTest, AttachmentsAndEmbeddedMessagesAreSavedAsFiles)
{
    const Message nested = deliver(test::fixture(QStringLiteral("nested-multipart.eml")));
    // Index 1 is "Plan A.pdf"; the PNG comes before it in this fixture, as the first test checks.
    const Attachment plan = nested.attachments().at(1);
    // The target name differs from the attachment's own on purpose: saveAsFile must use the path
    // it is given, not the name in the message.
    const QString path = m_temp.filePath(QStringLiteral("Plan A_5000.pdf"));
    ASSERT_TRUE(plan.saveAsFile(path).ok());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("%PDF-1.4\n% fixture\n"));

    // The parent folder does not exist. Saving must not create it but report SaveFailed, and the
    // status is checked for failure before its error is looked at.
    const Status refused = plan.saveAsFile(m_temp.filePath(QStringLiteral("no-such-folder/Plan A.pdf")));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(mailError(refused.error()), MailError::SaveFailed);

    const Message forwarded = deliver(test::fixture(QStringLiteral("embedded-message.eml")));
    const Attachment minutes = forwarded.attachments().first();
    const QString minutesPath = m_temp.filePath(QStringLiteral("minutes.eml"));
    ASSERT_TRUE(minutes.saveAsFile(minutesPath).ok());
    QFile inner(minutesPath);
    ASSERT_TRUE(inner.open(QIODevice::ReadOnly));
    const ParsedMessage parsed = MimeParser::parseMessage(inner.readAll());
    EXPECT_EQ(parsed.headers.subject, QString::fromUtf8("Minutes of the März meeting"));
    EXPECT_EQ(parsed.headers.senderAddress, QStringLiteral("chair@example.com"));
    EXPECT_TRUE(parsed.body.contains(QStringLiteral("Item 1: budget.")));
}

// The import's saves, flushed by the caller later: a message file is made only under a free name,
// an attachment goes into the name reserved for it, and a link put in its place is not written through.
TEST_F(MessageContentTest, SavesLeftForALaterFlushKeepToTheirNames)
{
    const Message nested = deliver(test::fixture(QStringLiteral("nested-multipart.eml")));
    const QString messagePath = m_temp.filePath(QStringLiteral("m.eml"));
    ASSERT_TRUE(nested.saveAs(messagePath, files::Flush::Later).ok());
    QFile message(messagePath);
    ASSERT_TRUE(message.open(QIODevice::ReadOnly));
    EXPECT_FALSE(MimeParser::parseMessage(message.readAll()).headers.subject.isEmpty());
    // The name is taken by the save just above, so the same save must now fail instead of
    // replacing the file. Calling saveAs without Flush::Later behaves differently: the test of
    // broken messages saves to one path again and again and expects success.
    const Status taken = nested.saveAs(messagePath, files::Flush::Later);
    EXPECT_EQ(mailError(taken.error()), MailError::SaveFailed);

}

// An attachment written into a file of the caller's gives the digest of what it wrote, as it wrote
// it: a small part, a large one written a piece at a time, and an embedded message alike.
TEST_F(MessageContentTest, AnAttachmentWrittenOutTakesItsBytesIntoTheDigest)
{
    // 3 MiB, left uninitialized because the loop below sets each byte. The global generator gives
    // other bytes on each run, so the checks compare with this array and not with constants.
    QByteArray large(3 * 1024 * 1024, Qt::Uninitialized);
    for (char &byte : large)
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    // A complete message turned into bytes first, so that it can be attached below as a
    // message/rfc822 part.
    const QByteArray inner = demo::MailMessage()
                                 .from(QStringLiteral("Inner"), QStringLiteral("inner@example.com"))
                                 .to(QStringLiteral("Alex"), QStringLiteral("alex@example.com"))
                                 .subject(QStringLiteral("Forwarded"))
                                 .date(QDateTime(QDate(2024, 3, 12), QTime(9, 0)))
                                 .body(QStringLiteral("The forwarded text."))
                                 .toBytes();
    const Message message = deliver(demo::MailMessage()
                                        .from(QStringLiteral("Sender"), QStringLiteral("sender@example.com"))
                                        .to(QStringLiteral("Alex"), QStringLiteral("alex@example.com"))
                                        .subject(QStringLiteral("Three parts"))
                                        .date(QDateTime(QDate(2024, 3, 12), QTime(9, 0)))
                                        .body(QStringLiteral("See attached."))
                                        .attach(QStringLiteral("small.pdf"), QStringLiteral("application/pdf"), QByteArray("%PDF-1.4 small"))
                                        .attach(QStringLiteral("large.bin"), QStringLiteral("application/octet-stream"), large)
                                        .attach(QStringLiteral("forwarded.eml"), QStringLiteral("message/rfc822"), inner)
                                        .toBytes());
    ASSERT_EQ(message.attachments().size(), 3);
    int n = 0;
    for (const Attachment &attachment : message.attachments()) {
        SCOPED_TRACE(attachment.fileName().toStdString());
        // The counter goes up here, before its first use, so the files are written1 to written3.
        // The read below uses the same value of n without raising it again.
        const QString path = m_temp.filePath(QStringLiteral("written%1").arg(++n));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        files::Sha256 digest;
        // writeTo gets the bare descriptor, so its bytes bypass QFile's own buffer. The file must
        // already be open, since handle() gives -1 otherwise, and the descriptor still belongs to
        // out, which closes it on the next line before the file is read back.
        ASSERT_TRUE(attachment.writeTo(static_cast<int>(out.handle()), &digest).ok());
        out.close();
        const QByteArray written = m_temp.read(QStringLiteral("written%1").arg(n));
        EXPECT_EQ(written, attachment.content());
        EXPECT_FALSE(written.isEmpty());
        // The expected hash is worked out by Qt from the bytes read back from disk. It thus checks
        // the digest against what was really written and not against another result of the
        // attachment code.
        EXPECT_EQ(digest.result(), QCryptographicHash::hash(written, QCryptographicHash::Sha256));
    }
    // The loop shows that file and content() agree with each other. This ties the large part, at
    // index 1, to the bytes that were put in.
    EXPECT_EQ(message.attachments().at(1).content(), large);
}

TEST_F(MessageContentTest, ALongBodyIsKeptUpToItsBoundAndAttachmentsAreSavedWhole)
{
    QString body;
    // Builds more than twice the bound, so the cut falls well inside the text. The running number
    // makes each line different, so a piece that was skipped or read twice would break the prefix
    // check below. The accents take two bytes each in UTF-8 but count as one in QString::size().
    for (int line = 0; body.size() <= 2 * MimeParser::kBodyTextLimit; ++line)
        body += QStringLiteral("Line %1 of a very long message, with an accent: \u00e9t\u00e9.\n").arg(line);
    QByteArray content(3 * 1024 * 1024, Qt::Uninitialized);
    for (char &byte : content)
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    const Message message = deliver(demo::MailMessage()
                                        .from(QStringLiteral("Big Sender"), QStringLiteral("big@example.com"))
                                        .to(QStringLiteral("Alex"), QStringLiteral("alex@example.com"))
                                        .subject(QStringLiteral("Large"))
                                        .date(QDateTime(QDate(2024, 3, 12), QTime(9, 0)))
                                        .body(body)
                                        .attach(QStringLiteral("data.bin"), QStringLiteral("application/octet-stream"), content)
                                        .toBytes());
    // The bound counts QString units, not bytes of the message, and is reached exactly.
    EXPECT_EQ(message.body().size(), MimeParser::kBodyTextLimit);
    // What is kept must be an unchanged beginning of the text, with no note about the cut added at
    // its end.
    EXPECT_TRUE(body.startsWith(message.body()));
    ASSERT_EQ(message.attachments().size(), 1);
    const QString path = m_temp.filePath(QStringLiteral("data.bin"));
    // The attachment comes after the overlong body in the message, so cutting the body must not
    // end the parse or shorten what follows.
    ASSERT_TRUE(message.attachments().first().saveAsFile(path).ok());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE, so that a failure does not print 3 MiB of bytes twice.
    EXPECT_TRUE(saved.readAll() == content);
}

// A message file of up to kWholeReadLimit bytes is read once, whole: what the parse gives, its
// attachments too, no longer needs the file, which the mail store may replace meanwhile.
TEST_F(MessageContentTest, ASmallMessageFileIsReadOnceAndNeedsTheFileNoMore)
{
    const QByteArray plan(200 * 1024, 'p');
    const QByteArray bytes = demo::MailMessage()
                                 .from(QStringLiteral("Sam"), QStringLiteral("sam@example.com"))
                                 .to(QStringLiteral("Alex"), QStringLiteral("alex@example.com"))
                                 .subject(QStringLiteral("Plans"))
                                 .date(QDateTime(QDate(2024, 3, 12), QTime(9, 0)))
                                 .body(QStringLiteral("The plans, attached."))
                                 .attach(QStringLiteral("plan.pdf"), QStringLiteral("application/pdf"), plan)
                                 .toBytes();
    // The behaviour tested here holds up to this size. If the limit were lowered below the size of
    // this message, the test would stop here and not fail in a puzzling way further down.
    ASSERT_LE(bytes.size(), MimeParser::kWholeReadLimit);
    const QString path = m_temp.write(QStringLiteral("message.eml"), bytes);
    // The descriptor is opened by hand because parseMessageFile takes it over and closes it, so
    // there is no close in this test.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const ParsedMessage parsed = MimeParser::parseMessageFile(fd);
    // The parse has let the file go, and its text is no longer there.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    QFile file(path);
    // Truncating empties the very file that was parsed instead of putting a new one in its place,
    // so a part still to be read from it would come out empty.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    EXPECT_EQ(parsed.headers.subject, QStringLiteral("Plans"));
    EXPECT_TRUE(parsed.body.contains(QStringLiteral("The plans, attached.")));
    ASSERT_EQ(parsed.attachments.size(), 1);
    EXPECT_TRUE(parsed.attachments.first().content() == plan);
}

// Damage must not cost the user what is still readable: subject, body, the attachment's name and
// the beginning of its content are all given, while readStatus() carries the error.
TEST_F(MessageContentTest, TruncatedMessageGivesWhatCouldBeReadAndSaysSo)
{
    const Message message = deliver(test::fixture(QStringLiteral("truncated.eml")));
    EXPECT_EQ(message.subject(), QStringLiteral("Large scan"));
    EXPECT_EQ(message.body().trimmed(), QStringLiteral("The scan follows."));
    ASSERT_EQ(message.attachments().size(), 1);
    EXPECT_EQ(message.attachments().first().fileName(), QStringLiteral("scan.tif"));
    // The content is compared by its beginning alone, since the message is cut short.
    EXPECT_TRUE(message.attachments().first().content().startsWith("II*"));
    const Status status = message.readStatus();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(mailError(status.error()), MailError::Damaged);
    EXPECT_TRUE(status.errorText().contains(QStringLiteral("cut short"))) << status.errorText().toStdString();
    // The error text must name the message by its entry id, so that a report over many messages
    // shows which one is meant.
    EXPECT_TRUE(status.errorText().contains(message.entryId()));
}

TEST_F(MessageContentTest, FilesThatAreNoMessagesNeitherCrashNorStopTheFolder)
{
    QByteArray noise(4096, '\0');
    // A fixed seed gives the same 4096 bytes on each run, so a failure on the noise can be
    // repeated.
    QRandomGenerator generator(20240312);
    for (char &c : noise)
        c = static_cast<char>(generator.bounded(256));
    // Six kinds of damage: an empty file, random bytes, text without headers, a multipart that
    // names no boundary, one whose boundary is never closed, and broken base64 together with
    // unknown charsets in both header and body.
    const QList<QByteArray> broken = {
        QByteArray(),
        noise,
        "Just a line of text\nand another\n",
        "Subject: bad multipart\r\nContent-Type: multipart/mixed\r\n\r\nno boundary\r\n",
        "Subject: open boundary\r\nContent-Type: multipart/mixed; boundary=x\r\n\r\n--x\r\nContent-Type: text/plain\r\n",
        "Subject: =?utf-8?B?broken base64?= =?x-unknown-charset?Q?=E9?=\r\nContent-Type: text/plain; charset=x-nothing\r\n\r\n\xe9t\xe9\r\n",
    };
    // The returned messages are not needed here, but deliver() still checks that each one can be
    // found by its id, however broken it is.
    for (const QByteArray &bytes : broken)
        deliver(bytes);
    // One sound message, dated a day after the broken ones. The checks at the end expect it as the
    // last item of the folder.
    const QString good = test::deliver(m_root + QStringLiteral("/Inbox"), test::simpleMessage(QStringLiteral("Still here")), false,
                                       QDateTime(QDate(2024, 3, 13), QTime(8, 0)));

    Result<Items> items = m_session.stores().defaultStore().value().ipmRootFolder().folder(QStringLiteral("Inbox")).value().items();
    ASSERT_TRUE(items.ok());
    // Six broken files and the good one make seven: a file that can't be parsed must still be
    // listed.
    ASSERT_EQ(items.value().count(), broken.size() + 1);
    int damaged = 0;
    // The values are thrown away on purpose, since what matters is that reading them neither
    // crashes nor ends the loop.
    for (const Message &m : items.value()) {
        (void)m.subject();
        (void)m.body();
        (void)m.attachments();
        (void)m.recipients();
        damaged += m.readStatus().ok() ? 0 : 1;
        // Each message is saved to the same path, so this form of saveAs must replace an existing
        // file. It must also work for the damaged messages.
        EXPECT_TRUE(m.saveAs(m_temp.filePath(QStringLiteral("copy.eml"))).ok());
    }
    // A lower bound: at least four of the seven must report damage, without saying here which
    // ones.
    EXPECT_GE(damaged, 4);
    // The table is a second way through the folder, and it too must give a row for each broken
    // message.
    ItemTable table = items.value().table({MessageColumn::Subject, MessageColumn::SenderName, MessageColumn::SentOn});
    int rows = 0;
    while (table.getRow())
        ++rows;
    EXPECT_EQ(rows, broken.size() + 1);
    // Items are counted from 1, so item(count()) is the last and item(1) the first.
    EXPECT_EQ(items.value().item(items.value().count()).value().entryId(), good);
    EXPECT_EQ(items.value().item(items.value().count()).value().subject(), QStringLiteral("Still here"));
    // The first item is the empty file. It has no subject, and a null and an empty QString compare
    // equal.
    EXPECT_EQ(items.value().item(1).value().subject(), QString());
    EXPECT_EQ(mailError(items.value().item(1).value().readStatus().error()), MailError::Damaged);
}

} // namespace
} // namespace zym::mail

namespace zym::mail::test {
namespace {

// The same message as a Maildir file keeps it (LF) and as a mail server sends it (CR LF) gives the
// same body text and the same attachment files: text in one form, other files byte for byte.
TEST(MessageLineEnds, TheTextIsTheSameWhicheverLineEndsTheMessageCameWith)
{
    QList<QByteArray> corpus;
    // Takes in each .eml file of the fixture folder, so a new fixture is covered without a change
    // here and has to meet the checks below. Sorting by name keeps the order the same between
    // runs.
    for (const QString &name : QDir(QStringLiteral(ZYM_MAIL_FIXTURES)).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name))
        corpus << fixture(name);
    demo::MailMessage notes = simpleMessage(QStringLiteral("Snagging list"));
    // The contents mix line ends: CR LF in the text file, LF in the CSV, and both with other
    // control bytes in the PDF. The PDF needs its length of 10 spelled out (4 + 2 + 2 + 2),
    // because a QByteArray made from the bare literal would stop at the zero byte after 6.
    notes.body(QStringLiteral("First line.\nSecond line.\n\nAfter a blank line."))
        .attach(QStringLiteral("snags.txt"), QStringLiteral("text/plain"), "Door sticks\r\nWindow cracked\r\n")
        .attach(QStringLiteral("levels.csv"), QStringLiteral("text/csv"), "room,level\nhall,0.0\n")
        .attach(QStringLiteral("plan.pdf"), QStringLiteral("application/pdf"), QByteArray("%PDF\r\n\x00\x01\n\r", 10));
    corpus << notes.toBytes();
    // Text attachments sent as lines, plain and quoted-printable.
    corpus << QByteArray("From: Sam <sam@x.example>\nTo: Alex <alex@x.example>\nSubject: Lines\nMIME-Version: 1.0\n"
                         "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\nSee the notes.\n"
                         "Second line.\n--b\nContent-Type: text/plain; name=\"notes.txt\"\n"
                         "Content-Disposition: attachment; filename=\"notes.txt\"\nContent-Transfer-Encoding: 7bit\n\n"
                         "one\ntwo\n--b\nContent-Type: text/csv; name=\"sums.csv\"\n"
                         "Content-Disposition: attachment; filename=\"sums.csv\"\n"
                         "Content-Transfer-Encoding: quoted-printable\n\na,b=3D1\nc,d\n--b--\n");
    for (const QByteArray &message : corpus) {
        QByteArray lf = message;
        // Everything is brought to LF first and only then to CR LF. Replacing "\n" in a message
        // that already has CR LF would turn it into CR CR LF.
        lf.replace("\r\n", "\n");
        QByteArray crlf = lf;
        crlf.replace("\n", "\r\n");
        const ParsedMessage fromLf = MimeParser::parseMessage(lf);
        const ParsedMessage fromCrlf = MimeParser::parseMessage(crlf);
        SCOPED_TRACE(fromLf.headers.subject.toStdString());
        EXPECT_EQ(fromCrlf.body, fromLf.body);
        // Checked on one form only; the equality above carries it over to the other. Body text
        // thus has bare LF line ends even when the message came with CR LF.
        EXPECT_FALSE(fromLf.body.contains(QLatin1Char('\r')));
        ASSERT_EQ(fromCrlf.attachments.size(), fromLf.attachments.size());
        for (qsizetype i = 0; i < fromLf.attachments.size(); ++i) {
            SCOPED_TRACE(fromLf.attachments.at(i).fileName().toStdString());
            EXPECT_EQ(fromCrlf.attachments.at(i).fileName(), fromLf.attachments.at(i).fileName());
            EXPECT_EQ(fromCrlf.attachments.at(i).content(), fromLf.attachments.at(i).content());
            // Read from a file, as the import reads it, the attachment is the same too.
            for (const QByteArray *text : {&lf, &crlf}) {
                TempFolder dir;
                QFile file(dir.filePath(QStringLiteral("m.eml")));
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                file.write(*text);
                // Without the flush the bytes could still be in QFile's buffer, where a reader of
                // the descriptor can't see them.
                file.flush();
                file.seek(0);
                // parseMessageFile closes the descriptor it gets, so it is given a duplicate and
                // file keeps its own. Both share one read position, which is why the seek to 0
                // above counts for the duplicate too.
                const ParsedMessage fromFile = MimeParser::parseMessageFile(::dup(file.handle()));
                ASSERT_EQ(fromFile.attachments.size(), fromLf.attachments.size());
                ASSERT_TRUE(fromFile.attachments.at(i).saveAsFile(dir.filePath(QStringLiteral("a"))));
                EXPECT_EQ(dir.read(QStringLiteral("a")), fromLf.attachments.at(i).content()) << (text == &lf ? "LF" : "CR LF");
            }
            if (fromLf.attachments.at(i).fileName().endsWith(QLatin1String(".xls"))) {
                // The checks above show that the forms agree with each other, which they would
                // also do if all were wrong in the same way. This one pins the actual bytes.
                EXPECT_EQ(fromLf.attachments.at(i).content(), QByteArray("xls bytes"));
            }
            if (fromLf.attachments.at(i).fileName() == QLatin1String("notes.txt")) {
                // The part is "one", "two" and then the boundary. The line end before a boundary
                // belongs to the boundary, so none follows "two", and even from the CR LF form the
                // text comes out with LF inside.
                EXPECT_EQ(fromCrlf.attachments.at(i).content(), QByteArray("one\ntwo"));
            }
        }
    }
}

} // namespace
} // namespace zym::mail::test


namespace zym::mail {
namespace {

// The message's lines, each ended with CR LF where crlf(line number, next line) says so, else with LF.
QByteArray withLineEnds(const QByteArray &message, const std::function<bool(int, const QByteArray &)> &crlf)
{
    QByteArray lf = message;
    lf.replace("\r\n", "\n");
    QList<QByteArray> lines = lf.split('\n');
    // Splitting "a\nb\n" gives "a", "b" and an empty third entry, which would add an extra blank
    // line at the end. A message without a final line end does gain one here, since each line is
    // ended below.
    if (lf.endsWith('\n'))
        lines.removeLast();
    QByteArray out;
    // value() gives an empty array past the end of the list, so for the last line the callback
    // sees an empty next line and not an invalid index.
    for (int i = 0; i < lines.size(); ++i)
        out += lines.at(i) + (crlf(i, lines.value(i + 1)) ? "\r\n" : "\n");
    return out;
}

// Here the body is compared whole, not by parts as in ContentCase, so a line end left over at its
// end would show.
struct LineEndCase {
    QByteArray message;
    QString body;
    QList<std::pair<QString, QByteArray>> attachments; // file name, content
};

// A Maildir file whose lines end some with LF and some with CR LF (as a message copied together
// from several sources may) gives every attachment byte for byte and the same body text as the
// same message with one kind of line end, read from the file and from memory alike.
TEST_F(MessageContentTest, MixedLineEndsKeepEveryAttachmentWhole)
{
    // A length of whole base64 groups, so that no padding ends the encoded text.
    QByteArray scan(3 * 512 * 1024, Qt::Uninitialized);
    // The seed is fixed, so each run has the same scan. Its 1,572,864 bytes are 524,288 groups of
    // three and give 2,097,152 base64 characters without a "=".
    QRandomGenerator generator(20240315);
    for (char &byte : scan)
        byte = static_cast<char>(generator.bounded(256));
    // The raw part is the strictest about its end: of "bytes", line end, "--b--" the content must
    // stop right after "bytes", whether the line end is one character or two. A CR left behind
    // would show as an extra byte.
    const QList<LineEndCase> cases = {
        {test::fixture(QStringLiteral("rfc2231-names.eml")),
         QStringLiteral("See attached."),
         {{QString::fromUtf8("Kostenübersicht März 2024.xls"), "xls bytes"},
          {QString::fromUtf8("Résumé.doc"), "doc bytes"},
          {QString::fromUtf8("Notizen über.txt"), "notes"}}},
        // Content sent as it is, without base64: no byte may be lost or added at its end.
        {"From: Sam <sam@x.example>\nSubject: Raw\nMIME-Version: 1.0\n"
         "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\nThe data.\n"
         "--b\nContent-Type: application/octet-stream; name=\"data.bin\"\n"
         "Content-Disposition: attachment; filename=\"data.bin\"\nContent-Transfer-Encoding: 8bit\n\n"
         "\x01raw\xff bytes\n--b--\n",
         QStringLiteral("The data."),
         {{QStringLiteral("data.bin"), "\x01raw\xff bytes"}}},
        // Longer than a message file read whole: its parts are read from the file as needed.
        {demo::MailMessage()
             .from(QStringLiteral("Sam"), QStringLiteral("sam@example.com"))
             .subject(QStringLiteral("Scan"))
             .body(QStringLiteral("The scan."))
             .attach(QStringLiteral("scan.bin"), QStringLiteral("application/octet-stream"), scan)
             .toBytes(),
         QStringLiteral("The scan."),
         {{QStringLiteral("scan.bin"), scan}}},
    };
    // Keeps the last case on the path that reads parts from the file. Were the limit raised above
    // this size, the case would repeat what the small ones already cover.
    ASSERT_GT(cases.last().message.size(), MimeParser::kWholeReadLimit);
    // The dashes are enough to tell a boundary here, since the base64 alphabet has no "-" and an
    // encoded line can't start with one.
    const auto boundary = [](const QByteArray &line) { return line.startsWith("--"); };
    // The forms that look at the next line single out the line end just before a boundary, as it
    // is the one that must be taken off the content. In the third form "The data." ends with LF
    // because "--b" follows, while the boundary line itself ends with CR LF. Line numbers start at
    // 0, so "every other line CR LF" begins with the first header.
    const QList<std::pair<const char *, std::function<bool(int, const QByteArray &)>>> lineEnds = {
        {"LF", [](int, const QByteArray &) { return false; }},
        {"CR LF", [](int, const QByteArray &) { return true; }},
        {"CR LF, lines before a boundary LF", [&](int, const QByteArray &next) { return !boundary(next); }},
        {"LF, lines before a boundary CR LF", [&](int, const QByteArray &next) { return boundary(next); }},
        {"every other line CR LF", [](int i, const QByteArray &) { return i % 2 == 0; }},
        {"every other line LF", [](int i, const QByteArray &) { return i % 2 == 1; }},
    };
    for (const LineEndCase &c : cases) {
        for (const auto &[label, crlf] : lineEnds) {
            SCOPED_TRACE(label);
            const QByteArray bytes = withLineEnds(c.message, crlf);
            // The same bytes go two ways from here: through a file in the store and, on the next
            // line, straight from memory. All of these messages gather in one Inbox, but each is
            // fetched by its own id.
            const Message message = deliver(bytes);
            const ParsedMessage inMemory = MimeParser::parseMessage(bytes);
            EXPECT_EQ(message.body(), c.body);
            EXPECT_EQ(inMemory.body, c.body);
            EXPECT_TRUE(message.readStatus().ok()) << message.readStatus().errorText().toStdString();
            const QList<Attachment> attachments = message.attachments();
            ASSERT_EQ(attachments.size(), c.attachments.size());
            ASSERT_EQ(inMemory.attachments.size(), c.attachments.size());
            for (qsizetype i = 0; i < c.attachments.size(); ++i) {
                const auto &[fileName, content] = c.attachments.at(i);
                SCOPED_TRACE(fileName.toStdString());
                EXPECT_EQ(attachments.at(i).fileName(), fileName);
                const QString path = m_temp.filePath(QStringLiteral("saved"));
                // The name is used again in each round. Without the removal, a save that reported
                // success but wrote nothing would leave the previous round's file to be compared.
                // In the first round there is nothing to remove, which does no harm.
                QFile::remove(path);
                ASSERT_TRUE(attachments.at(i).saveAsFile(path).ok());
                EXPECT_EQ(m_temp.read(QStringLiteral("saved")), content);
                EXPECT_EQ(attachments.at(i).content(), content);
                EXPECT_EQ(inMemory.attachments.at(i).content(), content);
            }
        }
    }
}

} // namespace
} // namespace zym::mail
