// Tests of the My Options dialog on an office's real e-mail file: the bound mailbox row, the scheduled task in a crontab of the test's own, the import marks and the links.
#include "filer/options/frmOptionsMy.h"

#include "filer/mailstore/AgentTask.h"
#include "filer/records/ui/frmMailbox_Edit.h"
#include "filer/records/ui/frmUser_Edit.h"

#include "filer/core/Globals.h"

#include "common/CurrentUser.h"
#include "common/MailboxSettings.h"
#include "common/mail/MailStoreAccess.h"
#include "common/SystemHelpers.h"

#include "platform/secrets/PasswordHash.h"
#include "platform/secrets/SecretStore.h"

#include "tests/filer/options/MyOptionsFixture.h"
#include "tests/support/WriteLockHolder.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QMouseEvent>
#include <QFile>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace zym::test {
namespace {

// Opens the My Options dialog on a prepared mailbox row and judges it by that row, the crontab and
// the boxes it showed. The timer box, and the interval while the timer runs, act at once on both
// row and crontab; the other typed fields wait for the close, which writes the changed ones
// together or refuses and keeps the window open. Several tests therefore hold the file or plant a
// refusal, close, clear the obstacle and close the same window again. The log-on globals and the
// recorded boxes are shared state, so loops over cases set or reset what they depend on in each
// turn.
const QStringList kMarks{QStringLiteral("LastImportedMsgEntryID_Inbox"), QStringLiteral("LastImportedMsgEntryID_SentItems"),
                         QStringLiteral("LastImported_MsgDateTime_Inbox"),
                         QStringLiteral("LastImported_MsgDateTime_SentItems")};

// Gives every test a row whose contents are known, and helpers that read the row and the crontab
// back from where they are stored instead of from the dialog.
class OptionsMy : public MyOptionsFixture {
protected:
    void SetUp() override
    {
        MyOptionsFixture::SetUp();
        // 20 differs from the default of 15 that the dialog shows for a missing interval, so a 20
        // in the box must have come from the row.
        setMailboxField(QStringLiteral("ZymTimerIntervalMinutes"), 20);
        setMailboxField(QStringLiteral("EmailActionLink_StartDate"), QStringLiteral("2024-03-01 00:00:00"));
        setMarks();
        // A word that no time stamp could equal: as long as it is still there, the dialog has not
        // updated the row.
        setMailboxField(QStringLiteral("LastUpdatedTS"), QStringLiteral("untouched"));
    }
    void TearDown() override
    {
        // Closing a window can still write to the row, so the windows go before the base class
        // takes down what it set up.
        closeAll();
        MyOptionsFixture::TearDown();
    }

    void setMarks()
    {
        // The value follows the column's name: LastImported_MsgDateTime_Inbox contains "DateTime"
        // and gets a time, LastImportedMsgEntryID_Inbox does not and gets "entry-1".
        for (const QString &mark : kMarks)
            setMailboxField(mark, mark.contains(QStringLiteral("DateTime")) ? QStringLiteral("2024-05-01 10:00:00")
                                                                             : QStringLiteral("entry-1"));
    }
    // True only when all four marks are null; an empty text counts as still set. A false result
    // therefore says that at least one mark is left, not that all of them are.
    bool marksCleared() const
    {
        for (const QString &mark : kMarks) {
            if (!mailboxField(mark).isNull())
                return false;
        }
        return true;
    }
    // Closes the hidden top-level windows too, as the list from Qt contains them.
    static void closeAll()
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            window->close();
        // A window with WA_DeleteOnClose is only marked for deletion by its close. No event loop
        // runs between the tests, so the pending deletions are carried out here; otherwise such
        // windows would live on into the next test.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Finds a control by type and object name at any depth. It uses EXPECT because ASSERT cannot
    // be used in a function that returns a value: a wrong name is reported, but the caller still
    // gets the null pointer.
    template <typename T>
    static T *child(const QWidget *dialog, const char *name)
    {
        T *found = dialog->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // A person's click on the timer box.
    static void clickTimer(frmOptionsMy &dialog) { child<QCheckBox>(&dialog, "chkZymTimerOnYN")->click(); }
    QString taskLine() const
    {
        // The target is asked for at each call, so the line comes from the crontab set at that
        // moment. A test that points the target elsewhere has to set it back before it calls this.
        return CronTable(CronTable::target()).taskLine(zymAgentCronTask()).value();
    }
};

// So it opens in the options mode before the log-on: every box that would be saved is read-only,
// as nothing typed there could be.
TEST_F(OptionsMy, WithoutAMailboxItSaysSoAndWritesNothing)
{
    // Zero stands for a session without a mailbox; the row itself stays in the file, so a stray
    // write to it would be noticed below.
    gnMailboxID = 0;
    {
        frmOptionsMy dialog;
        dialog.show();
        EXPECT_FALSE(dialog.loaded());
        for (const char *name : {"txtMailboxName", "txtEmailStore", "txtEmailListAgeDays", "txtEmailActionLink_StartDate",
                                 "chkZymTimerOnYN", "txtZymTimerIntervalMinutes"})
            EXPECT_FALSE(child<QWidget>(&dialog, name)->isEnabled()) << name;
        QLineEdit *name = child<QLineEdit>(&dialog, "txtMailboxName");
        // setText would fill a disabled box too. Only real mouse and key events show that a user
        // cannot type into it.
        QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
        QTest::keyClicks(name, QStringLiteral("Typed"));
        EXPECT_EQ(name->text(), QString());
        dialog.close();
    }
    // The whole list is compared, so the opening and the close together may show this one box and
    // no second one.
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("No Mailbox set up!! Please re-start system")});
    EXPECT_EQ(mailboxField(QStringLiteral("MailboxName")).toString(), QStringLiteral("Pat's box"));
    EXPECT_EQ(mailboxField(QStringLiteral("LastUpdatedTS")).toString(), QStringLiteral("untouched"));
}

// The dialog must write only the columns that differ from what it loaded. If it wrote the full row
// back, its old copy of EmailStore would wipe out the name stored by the other window in the
// meantime.
TEST_F(OptionsMy, ItShowsTheMailboxRowAndWritesBackOnlyWhatChanged)
{
    frmOptionsMy dialog;
    ASSERT_TRUE(dialog.loaded());
    EXPECT_EQ(child<QLineEdit>(&dialog, "txtMailboxName")->text(), QStringLiteral("Pat's box"));
    EXPECT_EQ(child<QLineEdit>(&dialog, "txtZymTimerIntervalMinutes")->text(), QStringLiteral("20"));
    EXPECT_EQ(child<QLineEdit>(&dialog, "txtLastImported_MsgDateTime_Inbox")->text(), QStringLiteral("2024-05-01 10:00:00"));
    EXPECT_FALSE(child<QLineEdit>(&dialog, "txtLastImported_MsgDateTime_Inbox")->isEnabled());
    EXPECT_EQ(child<QDateEdit>(&dialog, "txtEmailActionLink_StartDate")->date(), QDate(2024, 3, 1));
    EXPECT_FALSE(child<QCheckBox>(&dialog, "chkZymTimerOnYN")->isChecked());
    // The timer is off in this row and the interval box goes with it; the box is enabled once the
    // timer is switched on.
    EXPECT_FALSE(child<QLineEdit>(&dialog, "txtZymTimerIntervalMinutes")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(&dialog, "txxtUserID")->text(), gsUserID);
    EXPECT_TRUE(child<QLabel>(&dialog, "lblHelp1")->text().startsWith(QStringLiteral("Once filed, Zym will move emails")));

    // Meanwhile another window stores a new store name; the dialog changes only the list age.
    setMailboxField(QStringLiteral("EmailStore"), QStringLiteral("changed elsewhere"));
    child<QLineEdit>(&dialog, "txtEmailListAgeDays")->setText(QStringLiteral("45"));
    child<QPushButton>(&dialog, "cmdClose")->click();

    EXPECT_EQ(mailboxField(QStringLiteral("EmailListAgeDays")).toInt(), 45);
    EXPECT_EQ(mailboxField(QStringLiteral("EmailStore")).toString(), QStringLiteral("changed elsewhere"));
    // The date passes through a date control and back. Left alone, its stored text has to keep its
    // exact form, time part included.
    EXPECT_EQ(mailboxField(QStringLiteral("EmailActionLink_StartDate")).toString(), QStringLiteral("2024-03-01 00:00:00"));
    EXPECT_EQ(mailboxField(QStringLiteral("LastImportedMsgEntryID_Inbox")).toString(), QStringLiteral("entry-1"));
    // The marker is gone, which proves that the row was really written and that the kept values
    // above are no result of a close that did nothing.
    EXPECT_NE(mailboxField(QStringLiteral("LastUpdatedTS")).toString(), QStringLiteral("untouched"));
}

// A list age that is no count of days back is refused, and with it the rest of the window: nothing
// is written, one box says why, and the window stays open with the user's values; once the age is
// put right, the next Close writes them all.
TEST_F(OptionsMy, AListAgeThatIsNoCountOfDaysBackIsRefusedWithTheRestUntilItIsPutRight)
{
    // "-5" lies below the range, "99999999999" does not fit a 32-bit integer (at most 2147483647),
    // and "1000000" fits one but is over the limit. "0" and "3650" are accepted, so zero belongs
    // to the range.
    const struct {
        const char *typed;
        bool saved;
    } cases[] = {{"-5", false}, {"99999999999", false}, {"1000000", false}, {"0", true}, {"3650", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        m_ui.reset();
        // An accepted case leaves its own values in the row, so each turn puts back the 30 and the
        // old name that a refusal is measured against.
        setMailboxField(QStringLiteral("EmailListAgeDays"), 30);
        setMailboxField(QStringLiteral("MailboxName"), QStringLiteral("Pat's box"));
        frmOptionsMy dialog;
        dialog.show();
        child<QLineEdit>(&dialog, "txtEmailListAgeDays")->setText(QString::fromLatin1(c.typed));
        // The new name is valid in every case. Whether it reaches the row tells if a bad age holds
        // back the other fields with it.
        child<QLineEdit>(&dialog, "txtMailboxName")->setText(QStringLiteral("Pat's new box"));
        child<QPushButton>(&dialog, "cmdClose")->click();
        EXPECT_EQ(mailboxField(QStringLiteral("EmailListAgeDays")).toString(),
                  c.saved ? QString::fromLatin1(c.typed) : QStringLiteral("30"));
        EXPECT_EQ(mailboxField(QStringLiteral("MailboxName")).toString(),
                  c.saved ? QStringLiteral("Pat's new box") : QStringLiteral("Pat's box"));
        // This is why the dialog is shown first: a refused close leaves it visible and an accepted
        // one hides it.
        EXPECT_EQ(dialog.isVisible(), !c.saved);
        if (c.saved) {
            EXPECT_TRUE(refusedCloses().isEmpty()) << refusedCloses().join(QLatin1Char('\n')).toStdString();
            continue;
        }
        ASSERT_EQ(refusedCloses().size(), 1);
        // Only the start of the message is compared, up to the upper limit, so the limit can
        // change without touching this test.
        EXPECT_TRUE(refusedCloses().first().startsWith(
            QStringLiteral("Not saved:\nEmail List Default Age (Days): \"%1\" is not allowed: a whole number of days "
                           "from 0 to ")
                .arg(QString::fromLatin1(c.typed))))
            << refusedCloses().first().toStdString();
        EXPECT_EQ(child<QLineEdit>(&dialog, "txtMailboxName")->text(), QStringLiteral("Pat's new box"));

        // The correction is made in the window that was refused, not in a new one: the name typed
        // before the refusal has to be saved with it.
        child<QLineEdit>(&dialog, "txtEmailListAgeDays")->setText(QStringLiteral("45"));
        child<QPushButton>(&dialog, "cmdClose")->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(mailboxField(QStringLiteral("EmailListAgeDays")).toString(), QStringLiteral("45"));
        EXPECT_EQ(mailboxField(QStringLiteral("MailboxName")).toString(), QStringLiteral("Pat's new box"));
        // Still the one box from the first attempt; the second close has to pass without a
        // question.
        EXPECT_EQ(refusedCloses().size(), 1);
    }
}

// The mailbox's store is the office's to set, as in the mailbox's record; the user's own options
// stay his.
TEST_F(OptionsMy, WithoutTheSettingsRightsTheStoreIsOnlyShownAndTheUsersOwnOptionsChange)
{
    // Level 3 without the settings password is a user without the settings rights; level 1 would
    // have them by itself.
    gnUserLevelID = 3;
    gfSettingsPasswordGivenYN = false;
    {
        frmOptionsMy dialog;
        QLineEdit *store = child<QLineEdit>(&dialog, "txtEmailStore");
        EXPECT_FALSE(store->isEnabled());
        EXPECT_FALSE(child<QLineEdit>(&dialog, "txtMailboxName")->isEnabled());
        // setText gets past the disabled state, so the box now differs from the row. The close
        // must leave the store out because of the missing rights, not merely because nobody could
        // type there.
        store->setText(QStringLiteral("Someone else's store"));
        child<QLineEdit>(&dialog, "txtEmailListAgeDays")->setText(QStringLiteral("45"));
        child<QPushButton>(&dialog, "cmdClose")->click();
    }
    EXPECT_EQ(mailboxField(QStringLiteral("EmailListAgeDays")).toInt(), 45);
    EXPECT_NE(mailboxField(QStringLiteral("EmailStore")).toString(), QStringLiteral("Someone else's store"));
    // The level is a global that outlives this test, so it is put back to the administrator's.
    gnUserLevelID = 1;
}

// Opened and closed untouched, with the focus passed through every control on the way as a
// person tabbing through it would, the dialog leaves the data files, the settings file and the
// crontab byte for byte as they were, whoever opens it and whatever the row holds. A missing
// interval shows the default it would take.
TEST_F(OptionsMy, ClosedUntouchedItLeavesTheFilesAsTheyWere)
{
    // An invalid QVariant is stored as a missing interval; shown is the text expected in the
    // interval box.
    struct Case {
        const char *name;
        qint32 level;
        QVariant interval;
        bool timerOn;
        const char *shown;
    };
    // A missing interval and a 0 both appear as 15, while 20 appears as itself. The 15 on the
    // screen must not count as a change, or an untouched close would write it into the row.
    const Case cases[] = {
        {"level 3, an interval", 3, 20, false, "20"},
        {"level 3, no interval", 3, QVariant(), false, "15"},
        {"level 3, an interval of 0", 3, 0, false, "15"},
        {"level 3, no interval, timer on", 3, QVariant(), true, "15"},
        {"administrator, an interval, timer on", 1, 20, true, "20"},
        {"administrator, an interval of 0", 1, 0, false, "15"},
        {"administrator, no interval, timer on", 1, QVariant(), true, "15"},
    };
    const auto bytes = [](const QString &path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    };
    // These are the four places a stray write could land: the main file, the e-mail file, the
    // settings file and the crontab.
    const QStringList files{layout().mainFile(), layout().emailFile(), iniPath(), m_crontab};
    // The filer is running: its start has logged on to the mailbox's store, which read (and so
    // made) the settings rows of the log-on.
    ASSERT_TRUE(emGetf_Session2(gnMailboxID));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        gnUserLevelID = c.level;
        setMailboxField(QStringLiteral("ZymTimerIntervalMinutes"), c.interval);
        setMailboxField(QStringLiteral("ZymTimerOnYN"), c.timerOn ? 1 : 0);
        // With no start date stored, the date control has to pass through the close without its
        // own inner date being taken for a choice.
        setMailboxField(QStringLiteral("EmailActionLink_StartDate"), QVariant());
        QList<QByteArray> before;
        // The bytes are taken after the last change to the row and before the dialog is built, so
        // whatever differs later was done by the dialog.
        for (const QString &file : files)
            before << bytes(file);
        {
            frmOptionsMy dialog;
            dialog.show();
            dialog.activateWindow();
            // The Tab keys go to whichever widget has the focus, and there is none until the
            // window is active.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            EXPECT_EQ(child<QLineEdit>(&dialog, "txtZymTimerIntervalMinutes")->text(), QString::fromLatin1(c.shown));
            // Each Tab takes the focus off one control, which gives handlers that run on leaving a
            // field the chance to write. Tab goes round in a circle, so the count is what ends the
            // loop.
            for (int tab = 0; tab < 40 && QApplication::focusWidget(); ++tab)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            child<QPushButton>(&dialog, "cmdClose")->click();
        }
        // Comparing inside EXPECT_TRUE keeps the contents of whole database files out of a failure
        // message; the path is printed instead.
        for (qsizetype i = 0; i < files.size(); ++i)
            EXPECT_TRUE(bytes(files.at(i)) == before.at(i)) << files.at(i).toStdString();
        EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
    }
}

// The default interval goes into the row when the timer is switched on with it, and an interval
// typed while the timer runs goes in when the dialog closes as when the box is left.
TEST_F(OptionsMy, TheDefaultIntervalIsStoredWithTheTimerAndATypedOneAtTheClose)
{
    setMailboxField(QStringLiteral("ZymTimerIntervalMinutes"), QVariant());
    {
        frmOptionsMy dialog;
        // The row had no interval. Switching on stores the 15 that the box shows, at once and not
        // at the close, as the next line checks.
        clickTimer(dialog);
        EXPECT_EQ(mailboxField(QStringLiteral("ZymTimerIntervalMinutes")).toInt(), 15);
        // setText does not emit editingFinished, so this 30 is still unsaved when the close
        // begins; the close must store it and set the running task to it.
        child<QLineEdit>(&dialog, "txtZymTimerIntervalMinutes")->setText(QStringLiteral("30"));
        dialog.close();
    }
    EXPECT_EQ(mailboxField(QStringLiteral("ZymTimerIntervalMinutes")).toInt(), 30);
    EXPECT_TRUE(taskLine().contains(QStringLiteral("/30"))) << taskLine().toStdString();
    EXPECT_EQ(mailboxField(QStringLiteral("ZymTimerOnYN")).toInt(), 1);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
}

// The user's own lines stay as they are, those that name the agent's argument too: one that
// quotes it after a comment and a copy of the system's line switched off by hand.
TEST_F(OptionsMy, TheTimerBoxSwitchesTheTaskInTheCrontab)
{
    // Both of the lines that mention the argument are comments to cron. A search for the argument
    // alone would take one of them for the agent's task and change or remove a line that belongs
    // to the user.
    const QString before =
        QStringLiteral("# the user's own job\n30 2 * * * /usr/bin/backup --all\n"
                       "5 4 * * * /usr/bin/report.sh # replaced 'AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=1' entry\n"
                       "#*/20 * * * * '/opt/zym/StartUp/startup' 'AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=%1'\n")
            .arg(m_mailbox);
    m_tmp.write(QStringLiteral("crontab.txt"), before.toUtf8());
    frmOptionsMy dialog;
    clickTimer(dialog);
    EXPECT_TRUE(child<QCheckBox>(&dialog, "chkZymTimerOnYN")->isChecked());
    EXPECT_TRUE(child<QLineEdit>(&dialog, "txtZymTimerIntervalMinutes")->isEnabled());
    EXPECT_TRUE(taskLine().startsWith(QStringLiteral("*/20 * * * * '"))) << taskLine().toStdString();
    EXPECT_TRUE(taskLine().endsWith(QStringLiteral("/startup' 'AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=%1'").arg(m_mailbox)))
        << taskLine().toStdString();
    // The old text must be an unchanged prefix of the new one: the task is added after the user's
    // lines and nothing above it moves.
    EXPECT_TRUE(crontabText().startsWith(before));

    clickTimer(dialog);
    EXPECT_FALSE(child<QCheckBox>(&dialog, "chkZymTimerOnYN")->isChecked());
    EXPECT_TRUE(taskLine().isEmpty());
    // Switching off has to remove everything that switching on added, the "zym-task:" marker
    // included, so that the text is exactly the old one again.
    EXPECT_EQ(crontabText(), before);
    dialog.close();
    EXPECT_EQ(mailboxField(QStringLiteral("ZymTimerOnYN")).toInt(), 0);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
}

// Box, crontab and row have to agree on what the user saw. A task built from the installation's
// parameter would run every 30 minutes while the box says 15.
TEST_F(OptionsMy, TheTaskRepeatsAtTheIntervalTheBoxShows)
{
    // No interval of the mailbox's own: the box shows 15, the installation's parameter says 30.
    setMailboxField(QStringLiteral("ZymTimerIntervalMinutes"), QVariant());
    runIn(layout().mainFile(), QStringLiteral("INSERT INTO Param (ParamName, ParamValue) VALUES ('ZymTimerIntervalMinutes', '30')"));
    frmOptionsMy dialog;
    EXPECT_EQ(child<QLineEdit>(&dialog, "txtZymTimerIntervalMinutes")->text(), QStringLiteral("15"));
    clickTimer(dialog);
    EXPECT_TRUE(taskLine().contains(QStringLiteral("/15"))) << taskLine().toStdString();
    EXPECT_EQ(mailboxField(QStringLiteral("ZymTimerIntervalMinutes")).toInt(), 15);
}

// The click ticks the box before the switch is tried, so after a failure the dialog has to take
// the tick back. Neither the row nor the crontab may then say that the timer runs.
TEST_F(OptionsMy, ASwitchThatFailsLeavesTheBoxAsTheCrontabIs)
{
    struct Case {
        const char *name;
        QString interval;
        bool crontabWritable;
        QString error;
    };
    const Case cases[] = {
        {"no interval", QString(), true, QStringLiteral("Interval minutes must be set!")},
        {"an interval of 0", QStringLiteral("0"), true, QStringLiteral("Interval minutes must be set!")},
        {"an interval that is no number", QStringLiteral("ten"), true, QStringLiteral("Type mismatch")},
        {"a crontab that cannot be written", QStringLiteral("20"), false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        CronTableTarget target = CronTable::target();
        // The folder does not exist, so a crontab cannot be created there. The target is copied
        // and only its file replaced, which leaves its other settings as they were.
        target.file = c.crontabWritable ? m_crontab : m_tmp.filePath(QStringLiteral("no-such-folder/crontab"));
        CronTable::setTarget(target);
        frmOptionsMy dialog;
        auto *interval = child<QLineEdit>(&dialog, "txtZymTimerIntervalMinutes");
        // The box is disabled while the timer is off, but setText still fills it. The row keeps
        // its 20, so a refusal shows that the text in the box is what gets checked.
        interval->setText(c.interval);
        clickTimer(dialog);
        EXPECT_FALSE(child<QCheckBox>(&dialog, "chkZymTimerOnYN")->isChecked());
        ASSERT_FALSE(shown(UiCallKind::Error).isEmpty());
        // Only the beginning of the first box is compared, so further detail after it does not
        // matter.
        EXPECT_TRUE(shown(UiCallKind::Error).first().startsWith(c.error)) << shown(UiCallKind::Error).first().toStdString();
        dialog.close();
        EXPECT_EQ(mailboxField(QStringLiteral("ZymTimerOnYN")).toInt(), 0);
        // The real test crontab is put back before taskLine() reads it, and for the next case;
        // otherwise the check would look into the folder that does not exist.
        target.file = m_crontab;
        CronTable::setTarget(target);
        EXPECT_TRUE(taskLine().isEmpty());
    }
}

// The interval stored at once (leaving its box while the timer runs) with the e-mail file held past
// the wait: one box, the task left at the stored interval, and the typed one still counts as not
// stored, so that the Close writes it and sets the task for it.
TEST_F(OptionsMy, AnIntervalThatCannotBeStoredAtOnceIsStoredByTheClose)
{
    frmOptionsMy dialog;
    dialog.show();
    clickTimer(dialog);
    // The space after the number keeps "/20 " from also matching a longer one such as "/200".
    ASSERT_TRUE(taskLine().contains(QStringLiteral("/20 "))) << taskLine().toStdString();
    auto *interval = child<QLineEdit>(&dialog, "txtZymTimerIntervalMinutes");
    interval->setText(QStringLiteral("30"));
    {
        WriteLockHolder other(layout().emailFile());
        // If the lock was not obtained, the store below would simply succeed and the test would
        // prove nothing, so it stops here.
        ASSERT_TRUE(other.holding());
        // Emitting the signal runs the dialog's handler before the next line, so the whole attempt
        // to store falls within the time the file is held. The lock goes at the end of this block.
        Q_EMIT interval->editingFinished();
    }
    ASSERT_EQ(shown(UiCallKind::Error).size(), 1) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown(UiCallKind::Error).first().contains(QStringLiteral("kept %1 in use").arg(layout().emailFile())));
    EXPECT_EQ(mailboxField(QStringLiteral("ZymTimerIntervalMinutes")).toInt(), 20);
    // Row and crontab must stay together: if the row cannot take the 30, the task may not go ahead
    // to it alone.
    EXPECT_TRUE(taskLine().contains(QStringLiteral("/20 "))) << taskLine().toStdString();

    child<QPushButton>(&dialog, "cmdClose")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(mailboxField(QStringLiteral("ZymTimerIntervalMinutes")).toInt(), 30);
    EXPECT_TRUE(taskLine().contains(QStringLiteral("/30 "))) << taskLine().toStdString();
    // No second box: the close found the 30 still unsaved, stored it and reported nothing.
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
}

// While the timer runs, leaving the box takes the place of a save: row and task change together.
// With the timer off the same signal must do nothing at once.
TEST_F(OptionsMy, LeavingTheIntervalWhileTheTimerRunsStoresItAndSetsTheTaskAgain)
{
    frmOptionsMy dialog;
    clickTimer(dialog);
    auto *interval = child<QLineEdit>(&dialog, "txtZymTimerIntervalMinutes");
    interval->setText(QStringLiteral("30"));
    // setText alone does not tell the dialog that the user has left the box, so the signal is sent
    // by hand.
    Q_EMIT interval->editingFinished();
    EXPECT_EQ(mailboxField(QStringLiteral("ZymTimerIntervalMinutes")).toInt(), 30);
    EXPECT_TRUE(taskLine().contains(QStringLiteral("/30"))) << taskLine().toStdString();
    // One marker means that the old task was replaced. A second line would make the agent run on
    // both schedules.
    EXPECT_EQ(crontabText().count(QStringLiteral("zym-task:")), 1);

    // An interval of 0 is refused and not stored.
    interval->setText(QStringLiteral("0"));
    Q_EMIT interval->editingFinished();
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("Interval minutes must be set!")});
    EXPECT_EQ(mailboxField(QStringLiteral("ZymTimerIntervalMinutes")).toInt(), 30);
    EXPECT_TRUE(taskLine().contains(QStringLiteral("/30")));
    interval->setText(QStringLiteral("30"));

    // With the timer off, leaving the box stores nothing at once.
    clickTimer(dialog);
    interval->setText(QStringLiteral("45"));
    // The 45 stays in the box only: the row keeps 30, and the crontab has no task that would need
    // it.
    Q_EMIT interval->editingFinished();
    EXPECT_EQ(mailboxField(QStringLiteral("ZymTimerIntervalMinutes")).toInt(), 30);
    EXPECT_TRUE(taskLine().isEmpty());
}

// The start date's calendar opens at today's month while no date is set, and at the date's own
// month once one is; opening it chooses nothing.
TEST_F(OptionsMy, TheStartDatesCalendarOpensAtTodayWhenNoDateIsSet)
{
    // The first case needs an empty date. The row is cleared once here, and only the second case
    // stores a date, so the order of the cases matters.
    setMailboxField(QStringLiteral("EmailActionLink_StartDate"), QVariant());
    const QDate today = QDate::currentDate();
    const struct {
        QDate date;
        int year;
        int month;
    } cases[] = {{QDate(), today.year(), today.month()}, {QDate(2024, 3, 1), 2024, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        if (c.date.isValid())
            setMailboxField(QStringLiteral("EmailActionLink_StartDate"), c.date.toString(Qt::ISODate) + QStringLiteral(" 00:00:00"));
        frmOptionsMy dialog;
        dialog.show();
        auto *picker = child<QDateEdit>(&dialog, "txtEmailActionLink_StartDate");
        // A press on the picker's arrow opens its calendar.
        const QPointF arrow(picker->width() - 6, picker->height() / 2);
        // The press lands 6 pixels from the right edge at half height, on the arrow that drops the
        // calendar down; for a picker 120 wide that is x = 114. A press elsewhere would only place
        // the cursor.
        QMouseEvent press(QEvent::MouseButtonPress, arrow, picker->mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(picker, &press);
        QCalendarWidget *calendar = picker->calendarWidget();
        // A press that missed the arrow ends the test here, before the month of a calendar that
        // never opened is checked.
        ASSERT_TRUE(calendar->isVisible());
        EXPECT_EQ(calendar->yearShown(), c.year);
        EXPECT_EQ(calendar->monthShown(), c.month);
        // The calendar is a popup window of its own, so it is hidden before the picker and the
        // dialog are dealt with further.
        calendar->window()->hide();
        // Showing today's month must not become a choice: with no date stored, the picker still
        // reads "(not set)" after the calendar was open.
        EXPECT_EQ(picker->text(), c.date.isValid() ? c.date.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("(not set)"));
        dialog.close();
    }
}

// Clearing the marks goes by a comparison of dates, not by the signal alone, since the signal also
// comes when the box is left without a change.
TEST_F(OptionsMy, TheImportMarksAreClearedOnlyWhenTheStartDateReallyChanged)
{
    frmOptionsMy dialog;
    auto *date = child<QDateEdit>(&dialog, "txtEmailActionLink_StartDate");
    Q_EMIT date->editingFinished();
    EXPECT_FALSE(marksCleared());

    date->setDate(QDate(2024, 4, 15));
    Q_EMIT date->editingFinished();
    EXPECT_TRUE(marksCleared());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());

    // Leaving it again with the same new date clears the marks the agent has set since no more.
    setMarks();
    // The date is still 15 April, as at the last clearing, though no longer the 1 March loaded at
    // the start. The comparison must be with the date last acted on, or every visit to the box
    // would clear the marks again.
    Q_EMIT date->editingFinished();
    EXPECT_FALSE(marksCleared());

    dialog.close();
    EXPECT_EQ(mailboxField(QStringLiteral("EmailActionLink_StartDate")).toString(), QStringLiteral("2024-04-15 00:00:00"));
    // The marks set again in the meantime survive the close, so it neither repeats the clearing
    // nor writes back the dialog's own copy of them.
    EXPECT_EQ(mailboxField(QStringLiteral("LastImportedMsgEntryID_Inbox")).toString(), QStringLiteral("entry-1"));
}

// Whatever the close writes into the mailbox's row, the start date and an interval typed while the
// timer runs too, goes in one write under the e-mail file's lock: with the file held past the wait
// none of it is written, one box says so and the window stays open with the values; once the file
// is free, the next Close writes them all and sets the task again for a new interval.
TEST_F(OptionsMy, WithTheEmailFileHeldNothingOfTheCloseIsWrittenUntilTheNextClose)
{
    // Each case brings its change, a reader that joins the values concerned into one text, and the
    // text expected after the second close. A half-done write would show in that joined text.
    const struct {
        const char *what;
        std::function<void(frmOptionsMy &)> change;
        std::function<QString()> stored;
        QString after;
    } cases[] = {
        {"the start date", [](frmOptionsMy &d) { child<QDateEdit>(&d, "txtEmailActionLink_StartDate")->setDate(QDate(2024, 4, 15)); },
         [this] { return mailboxField(QStringLiteral("EmailActionLink_StartDate")).toString(); },
         QStringLiteral("2024-04-15 00:00:00")},
        {"the list age and the start date",
         [](frmOptionsMy &d) {
             child<QLineEdit>(&d, "txtEmailListAgeDays")->setText(QStringLiteral("45"));
             // The first case has already stored 15 April, so this one takes the 16th to be a real
             // change again.
             child<QDateEdit>(&d, "txtEmailActionLink_StartDate")->setDate(QDate(2024, 4, 16));
         },
         [this] {
             return mailboxField(QStringLiteral("EmailListAgeDays")).toString() + QLatin1Char(' ') +
                    mailboxField(QStringLiteral("EmailActionLink_StartDate")).toString();
         },
         QStringLiteral("45 2024-04-16 00:00:00")},
        {"an interval typed while the timer runs",
         [](frmOptionsMy &d) {
             // The click stores the timer and its task at once, while the file is still free, so
             // only the 30 is left for the close. The text read by this case goes from "20 0" to
             // "30 1": the interval, then whether the task runs at 30.
             clickTimer(d);
             child<QLineEdit>(&d, "txtZymTimerIntervalMinutes")->setText(QStringLiteral("30"));
         },
         [this] {
             return mailboxField(QStringLiteral("ZymTimerIntervalMinutes")).toString() + QLatin1Char(' ') +
                    QString::number(taskLine().contains(QStringLiteral("/30 ")));
         },
         QStringLiteral("30 1")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_ui.reset();
        frmOptionsMy dialog;
        dialog.show();
        c.change(dialog);
        // Read after the change and before the lock, so that what the timer click stored at once
        // counts as the old state.
        const QString before = c.stored();
        {
            WriteLockHolder other(layout().emailFile());
            ASSERT_TRUE(other.holding());
            // The close waits for the file and gives up while the lock is still held, because the
            // holder lives until the end of this block.
            child<QPushButton>(&dialog, "cmdClose")->click();
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(c.stored(), before);
            const QStringList errors = refusedCloses();
            // One question for the whole close, also in the case where two fields were waiting to
            // be written.
            ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(errors.first().contains(QStringLiteral("kept %1 in use").arg(layout().emailFile())))
                << errors.first().toStdString();
        }
        child<QPushButton>(&dialog, "cmdClose")->click();
        EXPECT_FALSE(dialog.isVisible());
        // The count stays at one, so the second close went through without asking anything.
        EXPECT_EQ(refusedCloses().size(), 1) << refusedCloses().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(c.stored(), c.after);
    }
}

// The start date goes in with the rest of the row: a rule of the office's file that refuses it
// leaves the list age changed with it out too; the window stays open, and once the rule is gone the
// next Close writes both.
TEST_F(OptionsMy, AStartDateRefusedLeavesTheRestOfTheCloseOutToo)
{
    // SQLite fires this trigger only for an update that names the start date column, so a list age
    // written by a statement of its own would pass. ABORT undoes just the failing statement, so
    // the age stays out only if both columns go in one statement or one transaction is rolled
    // back.
    runIn(layout().emailFile(), QStringLiteral("CREATE TRIGGER refuse_date BEFORE UPDATE OF EmailActionLink_StartDate ON "
                                               "zmtMailbox BEGIN SELECT RAISE(ABORT, 'refused by the office'); END"));
    frmOptionsMy dialog;
    dialog.show();
    child<QLineEdit>(&dialog, "txtEmailListAgeDays")->setText(QStringLiteral("45"));
    child<QDateEdit>(&dialog, "txtEmailActionLink_StartDate")->setDate(QDate(2024, 4, 15));

    child<QPushButton>(&dialog, "cmdClose")->click();

    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(mailboxField(QStringLiteral("EmailListAgeDays")).toInt(), 45);
    EXPECT_EQ(mailboxField(QStringLiteral("EmailActionLink_StartDate")).toString(), QStringLiteral("2024-03-01 00:00:00"));
    ASSERT_EQ(refusedCloses().size(), 1) << refusedCloses().join(QLatin1Char('|')).toStdString();
    // The database's own words reach the user, so that he can tell why the office's file refused
    // the row.
    EXPECT_TRUE(refusedCloses().first().contains(QStringLiteral("refused by the office")))
        << refusedCloses().first().toStdString();

    runIn(layout().emailFile(), QStringLiteral("DROP TRIGGER refuse_date"));
    // The same window is closed again without typing anything: its values must still count as
    // unsaved after the refusal.
    child<QPushButton>(&dialog, "cmdClose")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(mailboxField(QStringLiteral("EmailListAgeDays")).toInt(), 45);
    EXPECT_EQ(mailboxField(QStringLiteral("EmailActionLink_StartDate")).toString(), QStringLiteral("2024-04-15 00:00:00"));
    EXPECT_EQ(refusedCloses().size(), 1);
}

// The button writes to the row at once, while the dialog holds typed text that is not saved yet.
// Its display has to follow the row for the marks and leave the other boxes alone.
TEST_F(OptionsMy, TheResetButtonClearsTheMarksAndKeepsWhatWasTyped)
{
    frmOptionsMy dialog;
    child<QLineEdit>(&dialog, "txtMailboxName")->setText(QStringLiteral("Pat's own box"));
    // The first click is answered with "no" and the second with "yes"; each answer has to be
    // waiting before its click, since the question comes up during it.
    m_ui.queueConfirm(false);
    child<QPushButton>(&dialog, "cmdResetLastImportedFlags")->click();
    EXPECT_FALSE(marksCleared());

    m_ui.queueConfirm(true);
    child<QPushButton>(&dialog, "cmdResetLastImportedFlags")->click();
    EXPECT_TRUE(marksCleared());
    EXPECT_EQ(shown(UiCallKind::Information), QStringList{QStringLiteral("*** Flags Updated ***")});
    // The box is emptied with the row. A full reload of the form would do that too, but it would
    // throw away the name checked next.
    EXPECT_EQ(child<QLineEdit>(&dialog, "txtLastImported_MsgDateTime_Inbox")->text(), QString());
    EXPECT_EQ(child<QLineEdit>(&dialog, "txtMailboxName")->text(), QStringLiteral("Pat's own box"));
    dialog.close();
    EXPECT_EQ(mailboxField(QStringLiteral("MailboxName")).toString(), QStringLiteral("Pat's own box"));
    // The dialog had loaded the old marks when it opened. Its close must not write that copy back
    // over the cleared columns.
    EXPECT_TRUE(marksCleared());
}

TEST_F(OptionsMy, CloseTakesTheDebugSwitchFromTheSettingsFile)
{
    setIni(QStringLiteral("Params"), QStringLiteral("DebugModeYN"), QStringLiteral("YES"));
    // The program starts with the switch off while the file says "YES", so a true afterwards must
    // have been read from the file by cmdClose; My Options itself is left unchanged.
    gfDebugModeYN = false;
    frmOptionsMy dialog;
    child<QPushButton>(&dialog, "cmdClose")->click();
    EXPECT_TRUE(gfDebugModeYN);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(OptionsMy, TheLinksOpenTheUsersOwnRecords)
{
    frmOptionsMy dialog;
    // Emitting linkActivated does what a click on the link does, without having to hit the text
    // inside the label.
    Q_EMIT child<QLabel>(&dialog, "lblMyMailboxRecord")->linkActivated(QStringLiteral("#"));
    Q_EMIT child<QLabel>(&dialog, "lblMyUserRecord")->linkActivated(QStringLiteral("#"));
    // The links choose the record through these globals, so they must hold the ids of the user's
    // own mailbox and of his own user record.
    EXPECT_EQ(gnEditMailboxID, m_mailbox);
    EXPECT_EQ(gnEditUserIDNo, m_user);
    // The lookup starts at the dialog, so both windows must be its children, and they stay open
    // side by side.
    EXPECT_TRUE(dialog.findChild<frmMailbox_Edit *>() && dialog.findChild<frmMailbox_Edit *>()->isVisible());
    EXPECT_TRUE(dialog.findChild<frmUser_Edit *>() && dialog.findChild<frmUser_Edit *>()->isVisible());
}

// The log-on finds the user by his Windows login and names him by his User ID. In his own record,
// reached through My-User-Record, a user without the settings rights sees both read-only, as his
// level, and whatever he types there his next start still finds him; an administrator, or whoever
// gave the settings password, changes them.
TEST_F(OptionsMy, HisOwnLoginsChangeOnlyWithTheSettingsRights)
{
    // The rights come from either of two sources: level 1, or the settings password given at any
    // level. The second case has level 3 and may still change the logins.
    const struct {
        const char *name;
        qint32 level;
        bool passwordGiven;
        bool mayChange;
    } cases[] = {
        {"level 3", 3, false, false},
        {"level 3 after the settings password", 3, true, true},
        {"administrator", 1, false, true},
    };
    // The login of the account that runs the test. With it in the record, the log-on's search
    // finds this user at the end of a case.
    const QString login = Get_WindowsUserName();
    // A column name cannot be bound as a parameter, so it is put into the text of the query; the
    // user's number is bound.
    const auto userField = [this](const char *field) {
        return valueIn(layout().mainFile(), QStringLiteral("SELECT %1 FROM zmtUser WHERE UserIDNo = ?").arg(QLatin1String(field)),
                       {m_user})
            .toString();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        // A case with the rights renames the user to "pat2" and "pjones", so each turn puts the
        // login back into both columns.
        runIn(layout().mainFile(), QStringLiteral("UPDATE zmtUser SET UserID = ?, WindowsUserID = ? WHERE UserIDNo = ?"),
              {login, login, m_user});
        gnUserLevelID = c.level;
        gfSettingsPasswordGivenYN = c.passwordGiven;
        {
            frmOptionsMy options;
            options.show();
            Q_EMIT child<QLabel>(&options, "lblMyUserRecord")->linkActivated(QStringLiteral("#"));
            frmUser_Edit *user = options.findChild<frmUser_Edit *>();
            ASSERT_NE(user, nullptr);
            user->activateWindow();
            // The keys typed below need a window that can hold the focus.
            ASSERT_TRUE(QTest::qWaitForWindowActive(user));
            for (const char *name : {"txtUserID", "txtWindowsUserID", "cboUserLevelID", "chkDeactivatedYN"})
                EXPECT_EQ(child<QWidget>(user, name)->isEnabled(), c.mayChange) << name;
            EXPECT_TRUE(child<QLineEdit>(user, "txtFirstName")->isEnabled());
            // A click for the focus, Ctrl+A for the old text, then the new text, as a person would
            // do it. A disabled box ignores all of these, so the same calls serve the cases with
            // and without the rights.
            const auto typeOver = [](QLineEdit *box, const QString &text) {
                QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(box, text);
            };
            typeOver(child<QLineEdit>(user, "txtUserID"), QStringLiteral("pat2"));
            typeOver(child<QLineEdit>(user, "txtWindowsUserID"), QStringLiteral("pjones"));
            // The first name may be changed by everyone. Its arrival in the row shows that the
            // save took place, so unchanged logins are not just the result of a save that failed.
            typeOver(child<QLineEdit>(user, "txtFirstName"), QStringLiteral("Patricia"));
            QTest::mouseClick(child<QPushButton>(user, "cmdSave"), Qt::LeftButton);
            EXPECT_FALSE(user->isVisible());
        }
        EXPECT_EQ(userField("UserID"), c.mayChange ? QStringLiteral("pat2") : login);
        EXPECT_EQ(userField("WindowsUserID"), c.mayChange ? QStringLiteral("pjones") : login);
        EXPECT_EQ(userField("FirstName"), QStringLiteral("Patricia"));
        EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
        if (!c.mayChange) {
            // The user already found is forgotten first, so that the next call has to search by
            // the login again, as a new start would. Where the logins were changed to "pjones",
            // that search could not find him, so this is checked only without the rights.
            clearCurrentUser();
            EXPECT_EQ(Get_UserIDNo(), m_user);
        }
    }
    // The last case leaves the level at 1, so only the password flag has to be put back for later
    // tests.
    gfSettingsPasswordGivenYN = false;
}

// The mailbox and user records and the scheduler view open from My Options as windows of their own:
// whichever of the two closes first, each keeps its own changes, and the mailbox password goes into
// the e-mail file only sealed.
TEST_F(OptionsMy, TheWindowsOpenedFromItKeepTheirOwnChangesWhicheverClosesFirst)
{
    const QString password = QStringLiteral("Harbour#9");
    enum class Opened { Mailbox, User, Scheduler };
    // Three windows in two orders of closing make six runs, and SCOPED_TRACE names the one that
    // failed.
    for (const Opened opened : {Opened::Mailbox, Opened::User, Opened::Scheduler}) {
        for (const bool optionsFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << "window " << static_cast<int>(opened)
                                            << (optionsFirst ? ", My Options closed first" : ", itself closed first"));
            m_ui.reset();
            // The values are put back in each run, since a 45 or a 12 left by the run before would
            // hide a write that is missing now.
            setMailboxField(QStringLiteral("EmailListAgeDays"), 30);
            setMailboxField(QStringLiteral("MailboxNo"), 1);
            setMailboxField(QStringLiteral("MailboxPassword"), QVariant());
            // As the menu opens it: deleted when it closes.
            QPointer<frmOptionsMy> options = new frmOptionsMy;
            // The close now deletes the dialog, and with it the window opened from it, which is
            // its child. The QPointers turn null when that happens and so show it without touching
            // freed memory.
            options->setAttribute(Qt::WA_DeleteOnClose);
            options->show();
            QPointer<QDialog> window;
            switch (opened) {
            case Opened::Mailbox:
                Q_EMIT child<QLabel>(options, "lblMyMailboxRecord")->linkActivated(QStringLiteral("#"));
                window = options->findChild<frmMailbox_Edit *>();
                ASSERT_FALSE(window.isNull());
                child<QLineEdit>(window, "txtMailboxPassword")->setText(password);
                child<QLineEdit>(window, "txtMailboxNo")->setText(QStringLiteral("12"));
                break;
            case Opened::User:
                Q_EMIT child<QLabel>(options, "lblMyUserRecord")->linkActivated(QStringLiteral("#"));
                window = options->findChild<frmUser_Edit *>();
                ASSERT_FALSE(window.isNull());
                // The first name and the password belong to the main file, while the list age of
                // My Options goes into the e-mail file, so one run checks the saving of two
                // windows into two files.
                child<QLineEdit>(window, "txtFirstName")->setText(QStringLiteral("Patricia"));
                child<QLineEdit>(window, "txtUserPassword")->setText(QStringLiteral("Tide-42"));
                break;
            case Opened::Scheduler:
                child<QPushButton>(options, "cmdLoadScheduler")->click();
                window = options->findChild<QDialog *>(QStringLiteral("frmScheduledTasks"));
                ASSERT_FALSE(window.isNull());
                break;
            }
            ASSERT_TRUE(window->isVisible());
            // Typed after the other window was opened and filled in, so both have unsaved changes
            // when the first of them closes.
            child<QLineEdit>(options, "txtEmailListAgeDays")->setText(QStringLiteral("45"));
            // When My Options goes first, nothing here closes the other window: it goes with its
            // parent, and its changes have to be saved on that way, before it is destroyed.
            if (!optionsFirst)
                window->close();
            options->close();
            // The deletions requested by the closes are carried out only here, because no event
            // loop is running; without this the pointers below would still be set.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(window.isNull());
            EXPECT_TRUE(options.isNull());

            EXPECT_EQ(mailboxField(QStringLiteral("EmailListAgeDays")).toInt(), 45);
            if (opened == Opened::Mailbox) {
                EXPECT_EQ(mailboxField(QStringLiteral("MailboxNo")).toInt(), 12);
                // Two checks belong together: the stored text is in encrypted form, and the
                // program's own reader turns it back into what was typed.
                EXPECT_TRUE(SecretStore::isEncrypted(mailboxField(QStringLiteral("MailboxPassword")).toString()));
                EXPECT_EQ(prmGetf_MailboxPassword(static_cast<qint32>(m_mailbox)), password);
            }
            if (opened == Opened::User) {
                const QVariant first = valueIn(layout().mainFile(), QStringLiteral("SELECT FirstName FROM zmtUser WHERE UserIDNo = ?"), {m_user});
                EXPECT_EQ(first.toString(), QStringLiteral("Patricia"));
                const QVariant hash = valueIn(layout().mainFile(), QStringLiteral("SELECT UserPassword FROM zmtUser WHERE UserIDNo = ?"), {m_user});
                // The user's password is kept as a hash that cannot be turned back, so it is
                // verified against the typed text and not compared with it.
                EXPECT_TRUE(PasswordHash::verifyPassword(QStringLiteral("Tide-42"), hash.toString()));
            }
            EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
        }
    }
    // Nowhere in the e-mail file, its journal included, is the password readable.
    for (const QString &path : {layout().emailFile(), layout().emailFile() + QStringLiteral("-journal")}) {
        QFile file(path);
        // The journal need not exist after a finished write, so a file that does not open is
        // passed over.
        if (file.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(file.readAll().contains(password.toUtf8())) << path.toStdString();
        }
    }
}

// The options are the logged-on mailbox's row, found by the mailbox's id and never by the user's
// number: here the user's own mailbox has another id, and another mailbox has the user's number.
TEST_F(OptionsMy, TheMailboxRowIsFoundByItsOwnIdNeverByTheUsersNumber)
{
    // With a user number of 3, his own mailbox becomes 13 and the other one gets 3. A lookup by
    // the user's number would then find a row, but the wrong one, instead of simply failing.
    const qint64 own = m_user + 10;
    runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET MailboxID = ? WHERE MailboxID = ?"), {own, m_mailbox});
    // The fixture's id and the log-on's global both follow the move, so the dialog and the checks
    // below mean the same row.
    m_mailbox = own;
    gnMailboxID = static_cast<qint32>(own);
    runIn(layout().emailFile(),
          QStringLiteral("INSERT INTO zmtMailbox (MailboxID, MailboxName, EmailStore, EmailListAgeDays, ZymTimerIntervalMinutes, "
                         "LastUpdatedTS) VALUES (?, 'Sam''s box', 'sam', 30, 25, 'untouched')"),
          {m_user});
    const auto otherField = [this](const char *field) {
        return valueIn(layout().emailFile(), QStringLiteral("SELECT %1 FROM zmtMailbox WHERE MailboxID = ?").arg(QLatin1String(field)),
                       {m_user});
    };
    {
        frmOptionsMy dialog;
        EXPECT_EQ(child<QLineEdit>(&dialog, "txtMailboxName")->text(), QStringLiteral("Pat's box"));
        // The other row holds 25 here, so the 20 shows which of the two rows was read.
        EXPECT_EQ(child<QLineEdit>(&dialog, "txtZymTimerIntervalMinutes")->text(), QStringLiteral("20"));
        child<QLineEdit>(&dialog, "txtMailboxName")->setText(QStringLiteral("Pat's own box"));
        child<QLineEdit>(&dialog, "txtEmailListAgeDays")->setText(QStringLiteral("45"));
        child<QDateEdit>(&dialog, "txtEmailActionLink_StartDate")->setDate(QDate(2024, 4, 15));
        // The timer is included because it writes on a path of its own: the row at once and the
        // mailbox's id in the crontab line.
        clickTimer(dialog);
        child<QPushButton>(&dialog, "cmdClose")->click();
    }
    EXPECT_EQ(mailboxField(QStringLiteral("MailboxName")).toString(), QStringLiteral("Pat's own box"));
    EXPECT_EQ(mailboxField(QStringLiteral("EmailListAgeDays")).toInt(), 45);
    EXPECT_EQ(mailboxField(QStringLiteral("EmailActionLink_StartDate")).toString(), QStringLiteral("2024-04-15 00:00:00"));
    EXPECT_EQ(mailboxField(QStringLiteral("ZymTimerOnYN")).toInt(), 1);
    EXPECT_TRUE(taskLine().contains(QStringLiteral("MAILBOXID=%1").arg(own))) << taskLine().toStdString();
    EXPECT_EQ(otherField("MailboxName").toString(), QStringLiteral("Sam's box"));
    EXPECT_EQ(otherField("EmailListAgeDays").toInt(), 30);
    EXPECT_EQ(otherField("ZymTimerIntervalMinutes").toInt(), 25);
    // The insert names no value for this column, so null and 0 both mean that the other mailbox's
    // timer was never switched on.
    EXPECT_TRUE(otherField("ZymTimerOnYN").isNull() || otherField("ZymTimerOnYN").toInt() == 0);
    // The marker proves that the other row was not updated at all, not even with values equal to
    // its old ones.
    EXPECT_EQ(otherField("LastUpdatedTS").toString(), QStringLiteral("untouched"));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
}

TEST_F(OptionsMy, TheSchedulerViewShowsTheCrontab)
{
    frmOptionsMy dialog;
    // The timer is switched on first, so that the crontab contains a line of the agent's for the
    // view to show beside the user's own.
    clickTimer(dialog);
    child<QPushButton>(&dialog, "cmdLoadScheduler")->click();
    auto *view = dialog.findChild<QDialog *>(QStringLiteral("frmScheduledTasks"));
    // The pointer is used on the next line, so a view that was not opened has to end the test
    // here.
    ASSERT_NE(view, nullptr);
    const QString text = view->findChild<QPlainTextEdit *>(QStringLiteral("txtScheduledTasks"))->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("/usr/bin/backup --all")));
    EXPECT_TRUE(text.contains(QStringLiteral("zym-task: ") + kZymAgentTaskName));
}

TEST_F(OptionsMy, TheMenusHoldTheUtilitiesAndSetUpActions)
{
    frmOptionsMy dialog;
    // The complete list is compared in its order, with the two menu titles standing before their
    // actions, so an entry that is added, lost or moved to the other menu fails.
    EXPECT_EQ(menuNames(dialog.menuBar()), (QStringList{QStringLiteral("Utilities"), QStringLiteral("mnuViewLogFile_ZymFiler"),
                                  QStringLiteral("mnuViewLogFile"), QStringLiteral("mnuCheckAndSetAllocations"),
                                  QStringLiteral("mnuRefreshEmailFolderList"), QStringLiteral("mnuTroubleShooting"),
                                  QStringLiteral("mnuUtility_CleanUpMailbox"), QStringLiteral("mnuUtility_DeleteOldHoldFiles"),
                                  QStringLiteral("Set-Up"), QStringLiteral("mnuOptINIFileSettings"),
                                  QStringLiteral("mnuOptINIFileSettingsZymAgent"), QStringLiteral("mnuSetUpOutlookAddIn"),
                                  QStringLiteral("mnuSetUpOutlookFolders")}));

    // Clean-up: the e-mails of the mailbox without a status get status 3, after the question.
    const qint64 email = addEmail({.mailboxId = m_mailbox, .filedStatus = QVariant()});
    m_ui.queueConfirm(true);
    // trigger() runs the action to its end before it returns, so the question is recorded and the
    // e-mail's status stored when the checks read them.
    dialog.findChild<QAction *>(QStringLiteral("mnuUtility_CleanUpMailbox"))->trigger();
    EXPECT_EQ(shown(UiCallKind::Confirm), QStringList{QStringLiteral("Run Clean Up my mailbox (Checks Filed Status, etc)")});
    EXPECT_EQ(emailField(email, QStringLiteral("FiledStatusID")).toInt(), 3);
}

} // namespace
} // namespace zym::test
