// Tests of the settings lock: who passes, how the password is asked and checked, and how it is stored.
#include "filer/core/SettingsLock.h"

#include "filer/core/Globals.h"

#include "tests/filer/core/FilerFixture.h"

#include <QDirIterator>
#include <QFile>

#include <optional>

namespace zym::test {
namespace {

// Checks who may pass the settings lock and what trace the password leaves. Set-up stores a
// password and makes the user one who is not an administrator, so Getf_SettingsPasswordOK has to
// ask. A test queues the answer in the recorded UI before the call, then looks at the result, the
// boxes shown and the global flag that remembers a password already given. User level and flag are
// globals, so a test that changes them affects its later calls.
class FilerSettingsLock : public FilerFixture {
protected:
    void SetUp() override
    {
        FilerFixture::SetUp();
        gnUserLevelID = 2;
        ASSERT_TRUE(Set_SettingsPassword(QStringLiteral("k7s-harbour-vane")));
    }
    // Every byte the run has written below the program folder.
    QByteArray everythingWritten() const
    {
        // All files are joined into one block of bytes, so a single search covers settings and
        // logs alike, without knowing which file holds what.
        QByteArray all;
        QDirIterator it(appFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }
};

TEST_F(FilerSettingsLock, AnAdministratorPassesWithoutBeingAsked)
{
    gnUserLevelID = 1;
    EXPECT_TRUE(Getf_SettingsPasswordOK());
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(FilerSettingsLock, TheRightPasswordInAnyCasePassesAndIsAskedOncePerRun)
{
    // Stored in lower case and answered in upper case: case does not count. Only one answer is
    // queued, as the second call must pass on the flag without asking.
    m_ui.queueInput(QStringLiteral("K7S-HARBOUR-VANE"));
    EXPECT_TRUE(Getf_SettingsPasswordOK());
    EXPECT_TRUE(gfSettingsPasswordGivenYN);
    EXPECT_TRUE(Getf_SettingsPasswordOK());

    const auto inputs = m_ui.callsOf(UiCallKind::Input);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].text, QStringLiteral("Enter Password"));
    EXPECT_EQ(inputs[0].title, QStringLiteral("ZymFiler"));
    EXPECT_EQ(inputs[0].defaultText, QString());
    EXPECT_EQ(inputs[0].echo, InputEcho::Masked);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());

    // Clearing the globals stands for a new run: the flag is gone and the password is asked for
    // again, while the stored password remains. The user level has to be set anew.
    clearFilerGlobals();
    gnUserLevelID = 2;
    m_ui.queueInput(QStringLiteral("k7s-harbour-vane"));
    EXPECT_TRUE(Getf_SettingsPasswordOK());
}

TEST_F(FilerSettingsLock, AnswersThatAreRefused)
{
    struct Case {
        const char *name;
        std::optional<QString> answer; // nullopt: the box is cancelled
        bool reported;
    };
    // Spaces are not trimmed, so a padded password is wrong. An empty answer is refused as quietly
    // as a cancelled box, without an error.
    const Case cases[] = {
        {"wrong", QStringLiteral("k7s-harbour-vant"), true},
        {"padded", QStringLiteral(" k7s-harbour-vane"), true},
        {"empty", QString(), false},
        {"cancelled", std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        if (c.answer)
            m_ui.queueInput(*c.answer);
        else
            m_ui.queueInputCancel();
        EXPECT_FALSE(Getf_SettingsPasswordOK());
        // A refusal must leave the flag unset, or the next call would let the user through.
        EXPECT_FALSE(gfSettingsPasswordGivenYN);
        EXPECT_EQ(shown(UiCallKind::Error),
                  c.reported ? QStringList{QStringLiteral("Invalid Password!")} : QStringList());
    }
}

TEST_F(FilerSettingsLock, ThePasswordIsNeverStoredOrLoggedInTheClear)
{
    // Logging is on so that the refusal reaches a file that the search below covers.
    gfLoggingYN = true;
    m_ui.queueInput(QStringLiteral("wrong-guess"));
    EXPECT_FALSE(Getf_SettingsPasswordOK());
    m_ui.queueInput(QStringLiteral("k7s-harbour-vane"));
    EXPECT_TRUE(Getf_SettingsPasswordOK());

    const QString stored = Get_SettingsPassword();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$"))) << stored.toStdString();
    // Long enough that no salt or hash written by chance holds it.
    EXPECT_FALSE(stored.contains(QStringLiteral("K7S-HARBOUR-VANE"), Qt::CaseInsensitive));
    const QByteArray written = everythingWritten();
    // Proves that the log was written and read; without it the two checks that follow would also
    // hold for no output at all.
    EXPECT_TRUE(written.contains("Invalid Password!"));
    EXPECT_FALSE(written.contains("wrong-guess"));
    // Searched in upper case because any casing of the password opens the lock.
    EXPECT_FALSE(written.toUpper().contains("K7S-HARBOUR-VANE"));
}

TEST_F(FilerSettingsLock, WithoutAStoredPasswordOnlyAdministratorsPass)
{
    // Removes what SetUp stored, so that only a default of the build could still be found.
    m_data.params.remove(QLatin1String(kSettingsPasswordParam));
    // The build used here sets no default password.
    if (!Get_SettingsPassword().isEmpty())
        GTEST_SKIP() << "this build carries a default settings password";
    // The very password that opened the lock before is now refused: with nothing stored, no answer
    // matches.
    m_ui.queueInput(QStringLiteral("k7s-harbour-vane"));
    EXPECT_FALSE(Getf_SettingsPasswordOK());
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("Invalid Password!")});
    gnUserLevelID = 1;
    EXPECT_TRUE(Getf_SettingsPasswordOK());
}

TEST_F(FilerSettingsLock, AnEmptyPasswordCannotBeSet)
{
    const QString before = Get_SettingsPassword();
    EXPECT_FALSE(Set_SettingsPassword(QString()));
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("The settings password cannot be empty.")});
    // The refused call must leave the earlier password in force, not clear it.
    EXPECT_EQ(Get_SettingsPassword(), before);
}

} // namespace
} // namespace zym::test
