// Tests of the reason an unfiled e-mail keeps on its row, on the agent's real e-mail data file.
#include "agent/core/AgentDataFiles.h"
#include "agent/engine/FilingNote.h"

#include "tests/agent/core/AgentFixture.h"

namespace zym::test {
namespace {

class FilingNote : public AgentFixture {
protected:
    QVariant note(qint64 emailId)
    {
        return emailDb().queryValue(QStringLiteral("SELECT FilingNote FROM Email WHERE EmailID = ?"), {emailId}).value();
    }
};

// The reason goes on the row; a run on an e-mail data file from before the field was added passes
// it over without a report, however often it meets it.
TEST_F(FilingNote, TheReasonGoesOnTheRowWhereTheTableHasTheField)
{
    const Result<qint64> added = emailDb().execute(QStringLiteral("INSERT INTO Email (MailboxID, FiledStatusID) VALUES (1, 1)"));
    ASSERT_TRUE(added);
    const qint64 id = emailDb().queryValue(QStringLiteral("SELECT MAX(EmailID) FROM Email")).value().toLongLong();
    Email_FilingNote_Update(static_cast<qint32>(id), QStringLiteral("it is allocated to no company or job"));
    EXPECT_EQ(note(id).toString(), QStringLiteral("it is allocated to no company or job"));
    Email_FilingNote_Update(static_cast<qint32>(id), QString());
    EXPECT_TRUE(note(id).isNull());

    // A run that opens a file without the field.
    closeAgentDataFiles();
    ASSERT_TRUE(emailDb().execute(QStringLiteral("ALTER TABLE Email DROP COLUMN FilingNote")));
    for (int i = 0; i < 2; ++i)
        Email_FilingNote_Update(static_cast<qint32>(id), QStringLiteral("no folder"));
    EXPECT_EQ(uiCallCount(), 0) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
    // The agent logs a statement that fails rather than showing it.
    EXPECT_TRUE(logTexts().filter(QStringLiteral("DB_Email_Execute")).isEmpty()) << logTexts().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace zym::test
