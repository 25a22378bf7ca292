// Tests of the log-on modes' order and the personal-folder fall-backs, on Maildir stores.
#include "common/mail/MailLogon.h"

#include "demo/MaildirWriter.h"
#include "platform/mail/MailProfile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zym::test {
namespace {

// Checks how a log-on request is turned into a mode, and how a log-on for personal folders moves
// on when its path cannot be opened. The path and mode tests are pure calls on values, while the
// others run a real session against temporary Maildir folders or with server settings that cannot
// succeed. An outcome has to be read together with the session, because the two can disagree about
// whether anyone is logged on.
TEST(MailLogonTest, TheSecondPersonalFolderAttemptCutsOnlyTheLastName)
{
    EXPECT_EQ(pstPathWithoutExtension(QStringLiteral("/home/pat/mail.v2/archive.pst")), QStringLiteral("/home/pat/mail.v2/archive"));
    // A leading dot starts the name and is no extension, so ".mail" stays whole. In the case
    // above, the dot in the folder "mail.v2" is left alone too.
    EXPECT_EQ(pstPathWithoutExtension(QStringLiteral("/home/pat/.mail")), QStringLiteral("/home/pat/.mail"));
    EXPECT_EQ(pstPathWithoutExtension(QStringLiteral("/home/pat/store")), QStringLiteral("/home/pat/store"));
}

TEST(MailLogonTest, HostedWinsOverExchangeWhichWinsOverPersonalFolders)
{
    MailLogonRequest request;
    EXPECT_EQ(mailLogonMode(request), MailLogonMode::DefaultProfile);
    // The request is built up without clearing earlier fields, so each step shows the new setting
    // beating those already there.
    request.pstFile = QStringLiteral("/x");
    EXPECT_EQ(mailLogonMode(request), MailLogonMode::PersonalFolders);
    request.exchangeServer = true;
    EXPECT_EQ(mailLogonMode(request), MailLogonMode::Exchange);
    request.hostedExchange = true;
    EXPECT_EQ(mailLogonMode(request), MailLogonMode::HostedExchange);
}

TEST(MailLogonTest, PersonalFoldersFallBackToThePathWithoutItsExtensionThenToTheProfile)
{
    TempFolder tmp;
    const QString store = tmp.path() + QStringLiteral("/archive");
    ASSERT_TRUE(demo::MaildirWriter::createFolder(store + QStringLiteral("/Inbox")));
    // The default path is shared by the whole process. Pointing it at a missing file keeps the
    // last fall-back from logging on through a profile of the machine running the test.
    mail::MailProfile::setDefaultPath(tmp.path() + QStringLiteral("/no-profile.ini"));

    MailLogonRequest request;
    // Only the folder "archive" exists, so "archive.pst" fails and the shortened path is the one
    // that must open.
    request.pstFile = store + QStringLiteral(".pst");
    mail::Session session;
    MailLogonOutcome outcome = logonMailSession(session, request);
    EXPECT_TRUE(outcome.raised);
    EXPECT_TRUE(session.loggedOn());
    EXPECT_EQ(session.stores().list().constFirst().path(), store);

    // Neither "gone.pst" nor "gone" exists, and the profile is missing as well, so every fall-back
    // runs out. The outcome still counts as raised, so a caller must ask the session whether it is
    // logged on and take the reason from the pending error.
    request.pstFile = tmp.path() + QStringLiteral("/gone.pst");
    mail::Session second;
    outcome = logonMailSession(second, request);
    EXPECT_TRUE(outcome.raised) << "the personal-folder attempts are only tested";
    EXPECT_FALSE(second.loggedOn());
    EXPECT_FALSE(outcome.pendingError.isEmpty());
    EXPECT_TRUE(sessionLogonFailedText(request, outcome.pendingError)
                    .startsWith(QStringLiteral("Session Logon failed for - ") + request.pstFile + QStringLiteral("\r\n")));
    // Puts the shared path back for later tests. The one assertion that can leave this test early
    // stands before the path is changed.
    mail::MailProfile::setDefaultPath(QString());
}

TEST(MailLogonTest, AFailedServerLogOnCarriesDetailsWithoutThePassword)
{
    MailLogonRequest request;
    request.hostedExchange = true;
    request.hostedUser = QStringLiteral("pat@example.com");
    request.password = QStringLiteral("pw-123");
    mail::Session session;
    const MailLogonOutcome outcome = logonMailSession(session, request);
    EXPECT_FALSE(outcome.raised);
    // The one hosted user is expected twice in the details, with a space between, while the
    // password must not reach the error text.
    EXPECT_EQ(outcome.details, QStringLiteral("pat@example.com pat@example.com"));
    EXPECT_FALSE(outcome.raised.errorText().contains(QStringLiteral("pw-123")));
}

} // namespace
} // namespace zym::test
