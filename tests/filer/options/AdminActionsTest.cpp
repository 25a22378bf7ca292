// Tests of the holding-area clean-up's questions: the days answer, Cancel and No.
#include "filer/options/AdminActions.h"

#include "common/DocumentFolders.h"
#include "tests/filer/options/OptionsFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace zym::test {
namespace {

// Checks how the holding-area clean-up reads the typed number of days, and that it deletes a file
// only after a usable answer and a Yes. The fixture puts one back-dated file in a mailbox's
// holding folder; each test queues the answers to the dialogs first, runs the clean-up, then looks
// at the file and at the boxes shown.
TEST(WholeDays, AnswersAsNumbers)
{
    // Halves round to the even number, so 2.5 gives 2 and 3.5 gives 4. Spaces around the number
    // are ignored. An empty answer, a word, or a number too large for 32 bits such as 1e20 gives
    // no value, which differs from a valid 0.
    const std::pair<const char *, std::optional<qint32>> cases[] = {
        {"365", 365}, {" 7 ", 7}, {"2.5", 2}, {"3.5", 4}, {"0", 0}, {"", std::nullopt}, {"seven", std::nullopt},
        {"1e20", std::nullopt},
    };
    for (const auto &[answer, days] : cases)
        EXPECT_EQ(wholeDays(QString::fromLatin1(answer)), days) << answer;
}

class CleanUp : public OptionsFixture {
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        const qint64 mailbox = m_office.addMailbox(addLoggedOnUser(), QStringLiteral("M"), QStringLiteral("m@example.com"),
                                                   QStringLiteral("m")).value();
        // The folder is asked from the same getter the program uses, so the file lies where mail
        // of this mailbox is held.
        const QString folder = emGetf_HoldingFolder(true, static_cast<qint32>(mailbox));
        // The getter returns a path without making the folder.
        ASSERT_TRUE(QDir().mkpath(folder));
        m_file = folder + QStringLiteral("old.eml");
        QFile file(m_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Twenty days lies between the 10 days typed below and the 365 offered, so a deletion
        // proves that the typed answer was used.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-20), QFileDevice::FileModificationTime));
    }
    QString m_file;
};

TEST_F(CleanUp, AskedDaysAndConfirmedItDeletes)
{
    m_ui.queueInput(QStringLiteral("10"));
    m_ui.queueConfirm(true);
    zHoldingFiles_DeleteOld_Ask();
    EXPECT_FALSE(QFile::exists(m_file));
    // Must stop here on a mismatch, since front() on an empty list is undefined.
    ASSERT_EQ(m_ui.callsOf(UiCallKind::Input).size(), 1u);
    EXPECT_EQ(m_ui.callsOf(UiCallKind::Input).front().defaultText, QStringLiteral("365"));
    EXPECT_EQ(shown(UiCallKind::Confirm), QStringList{QStringLiteral("Delete all files in Holding Area older than 10 days")});
    EXPECT_EQ(shown(UiCallKind::Message).size(), 1);
}

TEST_F(CleanUp, CancelAnEmptyAnswerOrNoDeleteNothing)
{
    // The three ways out run one after another on the same file, each taking its own queued
    // answers.
    m_ui.queueInputCancel();
    zHoldingFiles_DeleteOld_Ask();
    m_ui.queueInput(QString());
    zHoldingFiles_DeleteOld_Ask();
    m_ui.queueInput(QStringLiteral("10"));
    m_ui.queueConfirm(false);
    zHoldingFiles_DeleteOld_Ask();
    EXPECT_TRUE(QFile::exists(m_file));
    // Three runs but two errors, so at least one of the ways out is silent.
    EXPECT_EQ(shown(UiCallKind::Error).size(), 2);
}

} // namespace
} // namespace zym::test
