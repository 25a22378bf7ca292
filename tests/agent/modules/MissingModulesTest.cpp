// Tests of the agent's message parser and IMAP connection when their modules cannot be loaded:
// each call says so as its own error, and nothing crashes.
#include "agent/modules/CarriedModule.h"
#include "agent/modules/MailPartsEntry.h"

#include "platform/mail/MailError.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
const char kNoModule[] = "these bytes are no module";
} // namespace

namespace zym {
const CarriedModule kMimeModule{"ZymTestNoModule", kNoModule, kNoModule + sizeof kNoModule, ZYM_AGENT_MIME_ENTRY};
const CarriedModule kImapModule{"ZymTestNoModule", kNoModule, kNoModule + sizeof kNoModule, ZYM_AGENT_IMAP_ENTRY};
} // namespace zym

namespace zym::test {
namespace {

TEST(MissingModules, EveryParseSaysTheReaderCannotBeLoaded)
{
    const QByteArray message("Subject: hello\r\nFrom: a@example.com\r\n\r\nbody\r\n");
    EXPECT_TRUE(mail::MimeParser::parseHeaders(message).problem.startsWith(QLatin1String("the message reader cannot be loaded: ")));
    const mail::ParsedMessage parsed = mail::MimeParser::parseMessage(message);
    EXPECT_TRUE(parsed.problem.startsWith(QLatin1String("the message reader cannot be loaded: ")));
    EXPECT_EQ(parsed.headers.problem, parsed.problem);
    EXPECT_TRUE(parsed.headers.subject.isEmpty());

    // The file handed over is closed all the same.
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(mail::MimeParser::parseMessageFile(fd).problem.isEmpty());
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);

    // A flag text is still written, on one line.
    EXPECT_EQ(mail::MimeParser::encodeHeaderText(QStringLiteral("Filed\r\nto Müller")), QStringLiteral("Filed  to Müller").toUtf8());
}

TEST(MissingModules, AConnectionFailsItsLogOnAndCommands)
{
    const Result<mail::ImapEndpoint> endpoint = mail::ImapEndpoint::parse(QStringLiteral("127.0.0.1:1"));
    ASSERT_TRUE(endpoint.ok());
    mail::ImapConnection connection;
    const Status opened = connection.open(endpoint.value());
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(mail::mailError(opened.error()), mail::MailError::LogonFailed);
    EXPECT_TRUE(opened.errorText().startsWith(QLatin1String("The IMAP connection cannot be loaded: "))) << opened.errorText().toStdString();
    EXPECT_EQ(mail::mailError(connection.login(QStringLiteral("u"), QStringLiteral("p")).error()), mail::MailError::LogonFailed);
    EXPECT_EQ(mail::mailError(connection.run(mail::ImapCommand("NOOP", mail::ImapCommand::Kind::Reading)).error()),
              mail::MailError::StoreFailed);
    EXPECT_FALSE(connection.isOpen());
    EXPECT_FALSE(connection.isEncrypted());
    EXPECT_FALSE(connection.hasCapability("IMAP4REV1"));
}

} // namespace
} // namespace zym::test
