// Tests of the list's refresh count and interval rule, and of what the preview pane and the message opening read, on an office's real data files.
#include "filer/lists/EmailPreview.h"
#include "filer/lists/RefreshTimer.h"

#include "common/DocumentFolders.h"
#include "common/ParamTable.h"
#include "common/ValueHelpers.h"
#include "tests/filer/lists/ListsFixture.h"

#include <QDir>

namespace zym::test {
namespace {

// The ticks (numbered from 1) at which the count asks for a rebuild, within the first ticks.
QList<int> rebuildTicks(qint32 interval, int ticks)
{
    // The step of 1 has to be given here: a count made by default has none and does not come due,
    // as the last check of the first test shows.
    RefreshCount count{1, interval, 0};
    QList<int> due;
    // One count is kept across all the ticks, so the result also shows how it starts again after a
    // rebuild.
    for (int tick = 1; tick <= ticks; ++tick)
        if (count.tick())
            due << tick;
    return due;
}

TEST(RefreshCountTest, RebuildsComeEveryIntervalPlusOneTicks)
{
    // The count must pass the interval, not just reach it: with 30 the first rebuild is at tick
    // 31, the next 31 ticks later at 62, and a third at 93 would lie beyond the 70 ticks run.
    EXPECT_EQ(rebuildTicks(30, 70), (QList<int>{31, 62}));
    EXPECT_EQ(rebuildTicks(5, 14), (QList<int>{6, 12}));
    // With 0 the first tick already passes the interval, so no tick goes by without a rebuild.
    EXPECT_EQ(rebuildTicks(0, 3), (QList<int>{1, 2, 3}));
    // A negative interval rebuilds at every tick.
    EXPECT_EQ(rebuildTicks(-4, 3), (QList<int>{1, 2, 3}));
    // Before the screen sets the step, nothing is counted.
    RefreshCount unset;
    EXPECT_FALSE(unset.tick());
    EXPECT_EQ(unset.minsCount, 0);
}

// Sets the two places the interval can come from, the mailbox row in the email file and the Param
// row in the main file, and reads the second back to show what a call stored there.
class RefreshIntervalTest : public ListsFixture {
protected:
    void setMailboxInterval(const QVariant &minutes)
    {
        runIn(layout().emailFile(),
              QStringLiteral("UPDATE zmtMailbox SET EmailListRefreshIntervalMinutes = ? WHERE MailboxID = ?"),
              {minutes, m_mailbox});
    }
    // The old row is deleted first, so a null value leaves no Param row at all instead of one
    // holding null, and a case does not inherit the value of the case before it.
    void setParamInterval(const QVariant &minutes)
    {
        runIn(layout().mainFile(), QStringLiteral("DELETE FROM Param WHERE ParamName = ?"),
              {QString::fromLatin1(kRefreshIntervalSetting)});
        if (!isNullValue(minutes))
            Set_Param(QString::fromLatin1(kRefreshIntervalSetting), minutes);
    }
    // Reads the table itself, so the check does not lean on the param functions.
    QVariant storedParam() const
    {
        return valueIn(layout().mainFile(), QStringLiteral("SELECT ParamValue FROM Param WHERE ParamName = ?"),
                       {QString::fromLatin1(kRefreshIntervalSetting)});
    }
};

// The mailbox's own value wins, then the param, then 30. A mailbox value of 0 counts as not set
// and falls through to the param, while -3 is taken as it stands.
TEST_F(RefreshIntervalTest, TheMailboxsValueThenTheParamThenThirtyWhichIsStored)
{
    struct Case {
        QVariant mailbox;
        QVariant param;
        qint32 interval;
        QVariant paramAfter;
    };
    // In the first case neither place has a value, so 30 is returned and also written as the
    // param. In the fourth the text "7.6" is rounded to 8 for the caller, but the stored text
    // stays "7.6".
    const Case cases[] = {
        {nullValue(), nullValue(), 30, QStringLiteral("30")},
        {5, 20, 5, QStringLiteral("20")},
        {nullValue(), 12, 12, QStringLiteral("12")},
        {0, QStringLiteral("7.6"), 8, QStringLiteral("7.6")},
        {-3, 20, -3, QStringLiteral("20")},
    };
    for (const Case &c : cases) {
        setMailboxInterval(c.mailbox);
        setParamInterval(c.param);
        // This call has to come before the param is read back, as it is what stores the default.
        EXPECT_EQ(zTimer_IntervalMins(static_cast<qint32>(m_mailbox)), c.interval) << c.mailbox.toString().toStdString();
        EXPECT_EQ(storedParam(), c.paramAfter) << c.mailbox.toString().toStdString();
        // The mailbox row is never written.
        EXPECT_EQ(valueText(valueIn(layout().emailFile(),
                                    QStringLiteral("SELECT EmailListRefreshIntervalMinutes FROM zmtMailbox WHERE MailboxID = ?"),
                                    {m_mailbox})),
                  valueText(c.mailbox));
    }
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
}

class EmailPreviewTest : public ListsFixture {};

TEST_F(EmailPreviewTest, TheTextComesTidiedFromTheWorkListAndAMissingRowOrTextGivesNothing)
{
    // The four line breaks in a row come back as two, which leaves one empty line, and the blanks
    // at both ends are dropped.
    runInWork(QStringLiteral("INSERT INTO yyEmail_List (EmailID, BodyText) VALUES (?, ?)"),
              {41, QStringLiteral("  Dear Pat,\r\n\r\n\r\n\r\nThe survey is booked.  ")});
    runInWork(QStringLiteral("INSERT INTO yyEmail_List (EmailID, BodyText) VALUES (?, ?)"), {42, QVariant()});
    EXPECT_EQ(previewBodyText(41), QStringLiteral("Dear Pat,\r\n\r\nThe survey is booked."));
    EXPECT_EQ(previewBodyText(42), QString());
    EXPECT_EQ(previewBodyText(43), QString());
}

// The work list is given a different path from the Email row, so a reader that took the path from
// the work list would return /old/old.eml and fail.
TEST_F(EmailPreviewTest, TheMessageFileIsWhereTheEmailRowSaysNow)
{
    EmailRow row;
    row.mailboxId = m_mailbox;
    const qint64 email = addEmail(row);
    runInWork(QStringLiteral("INSERT INTO yyEmail_List (EmailID, EmailDocPath, EmailDocFileName) VALUES (?, ?, ?)"),
              {email, QStringLiteral("/old/"), QStringLiteral("old.eml")});
    EXPECT_EQ(emailMessageFile(static_cast<qint32>(email)), QString());
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = ? WHERE EmailID = ?"),
          {QStringLiteral("/docs/Acme/Mail/Inbox/"), QStringLiteral("a.eml"), email});
    // Joined as they stand, with no separator of its own.
    EXPECT_EQ(emailMessageFile(static_cast<qint32>(email)), QStringLiteral("/docs/Acme/Mail/Inbox/a.eml"));
}

TEST_F(EmailPreviewTest, OnlyFilesInTheHoldingAreaOrADocumentFolderMayBeOpened)
{
    const QString documents = m_tmp.path() + QStringLiteral("/documents/");
    ASSERT_TRUE(QDir().mkpath(documents));
    // Makes the temporary folder a document folder, which the second case below relies on.
    Set_Param(QStringLiteral("DocPathCompany"), documents);
    const QString holding = emGetf_DocPathHoldingArea();
    // With an empty holding path the cases below would turn into relative names and prove nothing,
    // so the test stops here.
    ASSERT_FALSE(holding.isEmpty());

    // The path is judged even where no such file exists yet. The third case begins with the
    // holding path but climbs out of it with "../..", so comparing the start of the text would not
    // be enough.
    const std::pair<QString, bool> cases[] = {
        {holding + QStringLiteral("Mail_Inbox/MB01/a.eml"), true},
        {documents + QStringLiteral("Acme/Mail/Inbox/a.eml"), true},
        {holding + QStringLiteral("../../elsewhere/a.eml"), false},
        {m_tmp.path() + QStringLiteral("/elsewhere/a.eml"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("a.eml"), false},
    };
    for (const auto &[path, allowed] : cases)
        EXPECT_EQ(messageFileInsideItsFolders(path), allowed) << path.toStdString();

    // Files that are there are judged by where they really lie: a link inside the folders to a
    // file elsewhere opens nothing, one to a file inside them does, as does a file reached through
    // a linked folder that leads inside them.
    const QString inbox = holding + QStringLiteral("Mail_Inbox/MB01/");
    // Lies under the same temporary folder as the documents but outside both permitted places.
    const QString elsewhere = m_tmp.path() + QStringLiteral("/elsewhere/");
    ASSERT_TRUE(QDir().mkpath(inbox) && QDir().mkpath(elsewhere) && QDir().mkpath(documents + QStringLiteral("Acme")));
    // Opening for writing creates the files; their content is not looked at, so they stay empty.
    for (const QString &file : {inbox + QStringLiteral("real.eml"), elsewhere + QStringLiteral("secret.txt")}) {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    // QFile::link takes the existing target first and the name of the new link second.
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("secret.txt"), inbox + QStringLiteral("out.eml")));
    ASSERT_TRUE(QFile::link(inbox + QStringLiteral("real.eml"), documents + QStringLiteral("Acme/in.eml")));
    ASSERT_TRUE(QFile::link(elsewhere, documents + QStringLiteral("Acme/Away")));
    ASSERT_TRUE(QFile::link(inbox, documents + QStringLiteral("Acme/Held")));
    // The target gone.eml is not created, so this link leads nowhere and is refused although the
    // link itself lies in the holding area.
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("gone.eml"), inbox + QStringLiteral("dangling.eml")));
    // For example, Acme/Held/real.eml leads through the linked folder to the inbox and is allowed,
    // while Acme/Away/secret.txt leads to the elsewhere folder and is refused.
    const std::pair<QString, bool> links[] = {
        {inbox + QStringLiteral("real.eml"), true},
        {inbox + QStringLiteral("out.eml"), false},
        {documents + QStringLiteral("Acme/in.eml"), true},
        {documents + QStringLiteral("Acme/Away/secret.txt"), false},
        {documents + QStringLiteral("Acme/Held/real.eml"), true},
        {inbox + QStringLiteral("dangling.eml"), false},
    };
    for (const auto &[path, allowed] : links)
        EXPECT_EQ(messageFileInsideItsFolders(path), allowed) << path.toStdString();
}

} // namespace
} // namespace zym::test
