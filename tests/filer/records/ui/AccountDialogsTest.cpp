// Tests of the user and mailbox dialogs: their records, levels and owners under the user's rights, the passwords kept as hash and sealed, the profile buttons, and the deletes.
#include "filer/records/ui/frmMailbox_Edit.h"
#include "filer/records/ui/frmUser_Edit.h"

#include "filer/core/Globals.h"
#include "filer/core/Logon.h"
#include "tests/filer/records/ui/DialogFixture.h"

#include "common/MailboxSettings.h"
#include "common/SystemHelpers.h"

#include "platform/mail/MailProfile.h"
#include "platform/secrets/PasswordHash.h"
#include "platform/secrets/SecretStore.h"

#include <QFile>
#include <QLabel>
#include <QTest>

#include <functional>

namespace zym::test {
namespace {

// Drives the user and mailbox dialogs through their named controls and reads the rows back by SQL
// to see what was saved. The dialogs take their record and the user's rights from globals such as
// gnEditUserIDNo, gnMailboxID and gnUserLevelID, so the tests set these before they build a
// dialog. Users are kept in the main file, mailboxes in the e-mail file. Calls to the filing
// screen after a save or delete land in m_screen, messages and questions in m_ui. Passwords are
// followed to where they are used: the log-on for users, prmGetf_MailboxPassword for mailboxes.
class UserDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        m_sam = m_office.addUser(QStringLiteral("sam"), QStringLiteral("Sam"), QStringLiteral("Hill"),
                                 QStringLiteral("sam@example.com"), false)
                    .value();
        // Sam starts without a Windows login, because the log-on tests need a user that nobody has
        // claimed yet.
        runInMain(QStringLiteral("UPDATE zmtUser SET WindowsUserID = NULL WHERE UserIDNo = ?"), {m_sam});
        gnEditUserIDNo = static_cast<qint32>(m_sam);
    }
    // Reads Sam's row afresh from the main file, so a check sees what was saved and not what a
    // dialog still holds.
    QVariant userField(const QString &field) const
    {
        return mainValue(QStringLiteral("SELECT %1 FROM zmtUser WHERE UserIDNo = ?").arg(field), {m_sam});
    }

    qint64 m_sam = 0;
};

TEST_F(UserDialog, OpensOnTheUserAndSavesTheChanges)
{
    // List mode 9 comes back in the zBuildTreeSOURCE(9) call below. Edit mode starts at 1 so that
    // the 2 after the save is seen to come from the dialog.
    gnListMode = 9;
    gnEditMode = 1;
    frmUser_Edit dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("User Record"));
    EXPECT_EQ(edit(dialog, QStringLiteral("txtUserID"))->text(), QStringLiteral("sam"));
    EXPECT_EQ(control<QLabel>(dialog, QStringLiteral("lblUserIDLoggedOn"))->text(), Get_WindowsUserName());
    QComboBox *level = combo(dialog, QStringLiteral("cboUserLevelID"));
    EXPECT_EQ(entries(level), (QStringList{QStringLiteral("1=1"), QStringLiteral("2=2"), QStringLiteral("3=3"), QStringLiteral("4=4")}));
    EXPECT_EQ(selected(level), QStringLiteral("3"));
    // The list starts with level 1 at index 0, so index 1 is level 2.
    level->setCurrentIndex(1);
    edit(dialog, QStringLiteral("txtWindowsUserID"))->setText(QStringLiteral("shill"));
    check(dialog, QStringLiteral("chkDeactivatedYN"))->setChecked(true);
    dialog.cmdSave_Click();

    EXPECT_EQ(userField(QStringLiteral("UserLevelID")).toInt(), 2);
    EXPECT_EQ(userField(QStringLiteral("WindowsUserID")).toString(), QStringLiteral("shill"));
    EXPECT_EQ(userField(QStringLiteral("DeactivatedYN")).toInt(), 1);
    // No password was typed, so the column is NULL and not the hash of an empty text.
    EXPECT_TRUE(userField(QStringLiteral("UserPassword")).isNull());
    EXPECT_EQ(m_screen.calls, (QStringList{QStringLiteral("zBuildTreeSOURCE(9)"), QStringLiteral("clearListSelection")}));
    EXPECT_EQ(gnEditMode, 2);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(UserDialog, ALevelOutsideTheListIsShownEmptyAndKept)
{
    // The list ends at 4, so level 9 has no entry to select. If the empty selection were saved as
    // it looks, merely opening and saving the record would take the user's level away.
    runInMain(QStringLiteral("UPDATE zmtUser SET UserLevelID = 9 WHERE UserIDNo = ?"), {m_sam});
    frmUser_Edit dialog;
    dialog.show();
    EXPECT_EQ(selected(combo(dialog, QStringLiteral("cboUserLevelID"))), QString());
    dialog.cmdSave_Click();
    EXPECT_EQ(userField(QStringLiteral("UserLevelID")).toInt(), 9);
}

TEST_F(UserDialog, APasswordSetHereIsStoredAsTheHashTheLogOnAccepts)
{
    ASSERT_TRUE(m_office.setParam(QStringLiteral("StandAloneYN"), QStringLiteral("0")));
    {
        // The block destroys the dialog before the row is read, and the second dialog further down
        // has to load the record anew.
        frmUser_Edit dialog;
        dialog.show();
        QLineEdit *password = edit(dialog, QStringLiteral("txtUserPassword"));
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        password->setText(QStringLiteral("Tide-42"));
        dialog.cmdSave_Click();
    }
    const QString stored = userField(QStringLiteral("UserPassword")).toString();
    // Two checks are needed: the first rules out clear text in the column, the second shows that
    // what is there belongs to this password.
    EXPECT_FALSE(stored.contains(QStringLiteral("Tide-42")));
    EXPECT_TRUE(PasswordHash::verifyPassword(QStringLiteral("Tide-42"), stored));

    // Opened and saved again without touching the password: the box shows nothing of the hash, and
    // the hash stays as it is.
    {
        frmUser_Edit dialog;
        dialog.show();
        EXPECT_EQ(edit(dialog, QStringLiteral("txtUserPassword"))->echoMode(), QLineEdit::Password);
        EXPECT_EQ(edit(dialog, QStringLiteral("txtUserPassword"))->text(), QString());
        edit(dialog, QStringLiteral("txtFirstName"))->setText(QStringLiteral("Samuel"));
        dialog.cmdSave_Click();
    }
    // The whole stored text is compared. Hashing the empty box, or hashing the old hash again,
    // would change it.
    EXPECT_EQ(userField(QStringLiteral("UserPassword")).toString(), stored);

    // A new login claims the user with that password.
    m_ui.queueConfirm(true);
    // The inputs answer the log-on in this order: first the user ID, then the password.
    m_ui.queueInput(QStringLiteral("sam"));
    m_ui.queueInput(QStringLiteral("Tide-42"));
    // The result is the number of the user who was claimed, and the claim also writes the new
    // login into his row.
    EXPECT_EQ(zLogon_NewUser(QStringLiteral("samh"), false), m_sam);
    EXPECT_EQ(userField(QStringLiteral("WindowsUserID")).toString(), QStringLiteral("samh"));
    // By now both the dialog and the log-on have handled the clear text, so these checks cover the
    // two of them.
    EXPECT_FALSE(everythingShown().contains(QStringLiteral("Tide-42")));
    EXPECT_FALSE(logText().contains(QStringLiteral("Tide-42")));

}

// A box that holds a stored password starts empty; a person clicks into it and types, the typing
// becomes the whole new password, and the log-on takes it (and the old one no more).
TEST_F(UserDialog, APasswordTypedIntoTheBoxReplacesTheStoredOneAtTheLogOn)
{
    ASSERT_TRUE(m_office.setParam(QStringLiteral("StandAloneYN"), QStringLiteral("0")));
    // The old password is written as a hash directly, so the dialog meets a stored password that
    // it did not set itself.
    runInMain(QStringLiteral("UPDATE zmtUser SET UserPassword = ? WHERE UserIDNo = ?"),
              {PasswordHash::hashPassword(QStringLiteral("Old-pass-1")).value(), m_sam});
    {
        frmUser_Edit dialog;
        dialog.show();
        QLineEdit *box = edit(dialog, QStringLiteral("txtUserPassword"));
        EXPECT_EQ(box->text(), QString());
        // The box holds no text although a password is stored, so the placeholder has to show
        // something. Its wording is left open.
        EXPECT_FALSE(box->placeholderText().isEmpty());
        // Mouse and key events are used instead of setText, so that whatever the box does on a
        // click or on focus happens too. Text put into the box at that moment would end up mixed
        // with the typing, and the new password would fail at the log-on.
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QTest::keyClicks(box, QStringLiteral("Tide-42"));
        dialog.cmdSave_Click();
    }
    // Each attempt first clears the login, since a successful claim sets it and the user would no
    // longer be free. The No is queued behind the Yes for any further question.
    const auto claim = [this](const QString &password) {
        runInMain(QStringLiteral("UPDATE zmtUser SET WindowsUserID = NULL WHERE UserIDNo = ?"), {m_sam});
        m_ui.queueConfirm(true);
        m_ui.queueInput(QStringLiteral("sam"));
        m_ui.queueInput(password);
        m_ui.queueConfirm(false);
        return zLogon_NewUser(QStringLiteral("samh"), false);
    };
    // Only Sam's number is ruled out here; what a refused log-on returns instead is left open.
    EXPECT_NE(claim(QStringLiteral("Old-pass-1")), m_sam);
    EXPECT_EQ(claim(QStringLiteral("Tide-42")), m_sam);
    EXPECT_FALSE(everythingShown().contains(QStringLiteral("Tide-42")));
}

// Only an administrator, or whoever gave the settings password in this run, changes a user's level
// or another user's record; a user keeps his own names, login and password.
TEST_F(UserDialog, OnlyAnAdministratorOrTheSettingsPasswordChangesLevelsAndOtherUsers)
{
    // The last two columns are the expected result: levelChanged covers the level and the
    // deactivation, recordChanged the first name and the password. Level 3 on the own record, for
    // example, has false and true: the level stays 3 and the first name becomes Samuel.
    const struct {
        const char *name;
        qint32 level;
        bool passwordGiven;
        bool ownRecord;
        bool levelChanged;
        bool recordChanged;
    } cases[] = {
        {"level 3, own record", 3, false, true, false, true},
        {"level 3, another user's record", 3, false, false, false, false},
        {"administrator, own record", 1, false, true, true, true},
        {"administrator, another user's record", 1, false, false, true, true},
        {"level 3 after the settings password, another user's record", 3, true, false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the same record, as the row before may have changed it.
        runInMain(QStringLiteral("UPDATE zmtUser SET UserLevelID = 3, FirstName = 'Sam', DeactivatedYN = 0, UserPassword = NULL "
                                 "WHERE UserIDNo = ?"),
                  {m_sam});
        gnUserLevelID = c.level;
        gfSettingsPasswordGivenYN = c.passwordGiven;
        // gnUserIDNo is the person at the desk and gnEditUserIDNo the record opened. For the own
        // record both are Sam; otherwise the fixture's logged-on user opens Sam's.
        gnUserIDNo = c.ownRecord ? static_cast<qint32>(m_sam) : static_cast<qint32>(m_user);
        gnEditUserIDNo = static_cast<qint32>(m_sam);
        {
            frmUser_Edit dialog;
            dialog.show();
            QComboBox *level = combo(dialog, QStringLiteral("cboUserLevelID"));
            EXPECT_EQ(level->isEnabled(), c.levelChanged);
            EXPECT_EQ(edit(dialog, QStringLiteral("txtFirstName"))->isEnabled(), c.recordChanged);
            // What the user tries, whether the dialog lets him or not.
            level->setCurrentIndex(level->findText(QStringLiteral("1")));
            check(dialog, QStringLiteral("chkDeactivatedYN"))->setChecked(true);
            edit(dialog, QStringLiteral("txtFirstName"))->setText(QStringLiteral("Samuel"));
            edit(dialog, QStringLiteral("txtUserPassword"))->setText(QStringLiteral("Tide-42"));
            dialog.cmdSave_Click();
        }
        EXPECT_EQ(userField(QStringLiteral("UserLevelID")).toInt(), c.levelChanged ? 1 : 3);
        // Deactivation goes with the right to change levels, not with the right to edit the
        // record, so a level 3 user cannot set it on his own record.
        EXPECT_EQ(userField(QStringLiteral("DeactivatedYN")).toInt(), c.levelChanged ? 1 : 0);
        EXPECT_EQ(userField(QStringLiteral("FirstName")).toString(), c.recordChanged ? QStringLiteral("Samuel") : QStringLiteral("Sam"));
        // Where the record may not be changed, the column is still NULL and reads as an empty
        // text, against which the password must not verify.
        EXPECT_EQ(PasswordHash::verifyPassword(QStringLiteral("Tide-42"), userField(QStringLiteral("UserPassword")).toString()),
                  c.recordChanged);
    }
    // The last row leaves this global set, and the rights it gives must not reach a later test.
    gfSettingsPasswordGivenYN = false;
}

// Whatever state a control is in when the dialog saves, the save keeps to the same rule: a user
// without the settings rights changes neither login, level nor deactivation of his own record, and
// nothing of another's; the refused field is named, the rest saved, and the dialog stays open.
TEST_F(UserDialog, TheSaveRefusesWhatTheUserMayNotChangeWhateverTheDialogShows)
{
    // The fields control and change say what is tried, field and kept what the row must hold
    // afterwards, and label how the message names the refused field.
    struct Case {
        const char *name;
        bool ownRecord;
        const char *control;
        std::function<void(QWidget *)> change;
        const char *field;
        QVariant kept;
        const char *label;
    };
    // Ctrl+A selects the old text, so the typing replaces it instead of adding to it.
    const auto typed = [](QWidget *box) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QStringLiteral("changed"));
    };
    // The space key toggles a check box that has the focus, which is why the focus is set first.
    const auto ticked = [](QWidget *box) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    };
    const auto levelOne = [](QWidget *box) {
        auto *level = static_cast<QComboBox *>(box);
        level->setCurrentIndex(level->findText(QStringLiteral("1")));
    };
    // The first four rows are fields that a user may not change even on his own record. The last
    // one takes a name, which he may change on his own record, and tries it on somebody else's.
    const Case cases[] = {
        {"own User ID", true, "txtUserID", typed, "UserID", QStringLiteral("sam"), "User ID"},
        {"own Windows User ID", true, "txtWindowsUserID", typed, "WindowsUserID", QStringLiteral("sam-login"),
         "Windows User ID"},
        {"own level", true, "cboUserLevelID", levelOne, "UserLevelID", 3, "User Level No"},
        {"own deactivation", true, "chkDeactivatedYN", ticked, "DeactivatedYN", 0, "Deactivated"},
        {"another user's last name", false, "txtLastName", typed, "LastName", QStringLiteral("Hill"), "Last Name"},
    };
    // These two values hold for the whole table, so no row has administrator rights or the
    // settings password.
    gnUserLevelID = 3;
    gfSettingsPasswordGivenYN = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The errors are compared as a whole list for each row, so those of the row before have to
        // go.
        m_ui.reset();
        runInMain(QStringLiteral("UPDATE zmtUser SET UserID = 'sam', WindowsUserID = 'sam-login', FirstName = 'Sam', LastName = 'Hill', "
                                 "UserLevelID = 3, DeactivatedYN = 0, Email = 'sam@example.com' WHERE UserIDNo = ?"),
                  {m_sam});
        gnUserIDNo = c.ownRecord ? static_cast<qint32>(m_sam) : static_cast<qint32>(m_user);
        gnEditUserIDNo = static_cast<qint32>(m_sam);
        frmUser_Edit dialog;
        dialog.show();
        QWidget *control = dialog.findChild<QWidget *>(QLatin1String(c.control));
        ASSERT_NE(control, nullptr);
        // The dialog's own guard comes first: the control is disabled. Once it is enabled by hand
        // below, only the check made during the save is left to refuse the change.
        EXPECT_FALSE(control->isEnabled());
        // As if some way had left it editable.
        control->setEnabled(true);
        c.change(control);
        // On his own record the user changes an allowed field as well, which shows that one
        // refused field does not hold back the others.
        if (c.ownRecord)
            typed(edit(dialog, QStringLiteral("txtFirstName")));
        dialog.cmdSave_Click();
        EXPECT_EQ(userField(QLatin1String(c.field)), c.kept);
        // On another user's record the first name was not touched and stays Sam.
        EXPECT_EQ(userField(QStringLiteral("FirstName")).toString(), c.ownRecord ? QStringLiteral("changed") : QStringLiteral("Sam"));
        EXPECT_EQ(shown(UiCallKind::Error),
                  QStringList{QStringLiteral("Not saved:\n%1: changing it needs administrator rights or the settings password")
                                  .arg(QLatin1String(c.label))});
        EXPECT_TRUE(dialog.isVisible());
        dialog.cmdCancel_Click();
    }
    gnUserLevelID = 1;
}

TEST_F(UserDialog, OnlyAnAdministratorDeletesAndNeverTheOwnerOfAMailbox)
{
    // The column enabled is the expected state of the Delete button, and deleted the expected
    // outcome. They differ for the owner of a mailbox: the button works and the answer is Yes, yet
    // the delete is refused with a count of what he still has.
    const struct {
        const char *name;
        qint32 level;
        bool ownsMailbox;
        bool answer;
        bool enabled;
        bool deleted;
        QStringList errors;
    } cases[] = {
        {"administrator", 1, false, true, true, true, {}},
        {"administrator answering No", 1, false, false, true, false, {}},
        {"owner of a mailbox", 1, true, true, true, false,
         {QStringLiteral("The user cannot be deleted: it still has 1 mailbox.")}},
        {"level 2", 2, false, true, false, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        m_screen.calls.clear();
        // An earlier row may have deleted Sam. Deleting and inserting him under the same number
        // gives each row the same start, whether he is still there or not.
        runInMain(QStringLiteral("DELETE FROM zmtUser WHERE UserIDNo = ?"), {m_sam});
        runInMain(QStringLiteral("INSERT INTO zmtUser (UserIDNo, UserID, UserLevelID) VALUES (?, 'sam', 3)"), {m_sam});
        // Mailboxes are cleared as well, so that Sam owns one only in the row that asks for it.
        runIn(layout().emailFile(), QStringLiteral("DELETE FROM zmtMailbox"));
        if (c.ownsMailbox) {
            ASSERT_TRUE(m_office.addMailbox(m_sam, QStringLiteral("Sam"), QStringLiteral("sam@example.com"), QStringLiteral("sam")));
        }
        gnUserLevelID = c.level;
        gnListMode = 9;
        frmUser_Edit dialog;
        dialog.show();
        QPushButton *remove = control<QPushButton>(dialog, QStringLiteral("cmdDelete"));
        EXPECT_EQ(remove->isEnabled(), c.enabled);
        // The answer has to be queued before the click, because the question comes up while
        // click() is still running.
        m_ui.queueConfirm(c.answer);
        // Qt ignores click() on a disabled button, so at level 2 nothing is asked and nothing is
        // deleted.
        remove->click();
        EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM zmtUser WHERE UserIDNo = ?"), {m_sam}), c.deleted ? 0 : 1);
        // Only a delete that went through closes the dialog; after a No or a refusal it stays
        // open.
        EXPECT_EQ(dialog.isVisible(), !c.deleted);
        EXPECT_EQ(shown(UiCallKind::Error), c.errors);
        if (c.deleted) {
            EXPECT_EQ(m_ui.callsOf(UiCallKind::Confirm).at(0).text, QStringLiteral("Delete user"));
            EXPECT_EQ(m_screen.calls, (QStringList{QStringLiteral("zBuildTreeSOURCE(9)"), QStringLiteral("clearListSelection")}));
        }
        if (dialog.isVisible())
            dialog.cmdCancel_Click();
    }
}

TEST_F(UserDialog, WithoutAUserNothingIsLoadedOrSaved)
{
    // User 0 is no user. The dialog still opens and shows the Windows name of whoever is logged
    // on.
    gnEditUserIDNo = 0;
    frmUser_Edit dialog;
    dialog.show();
    EXPECT_EQ(edit(dialog, QStringLiteral("txtUserID"))->text(), QString());
    EXPECT_EQ(control<QLabel>(dialog, QStringLiteral("lblUserIDLoggedOn"))->text(), Get_WindowsUserName());
    edit(dialog, QStringLiteral("txtUserID"))->setText(QStringLiteral("nobody"));
    dialog.cmdSave_Click();
    // Counting by the typed user ID finds a newly inserted row as well as an existing one that was
    // overwritten.
    EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM zmtUser WHERE UserID = 'nobody'")), 0);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

// Gives each test a mailbox owned by the logged-on user, and Sam as a second user it can be handed
// to. The default mail profile is pointed into the temporary folder, where a file exists only
// after writeProfile().
class MailboxDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        m_sam = m_office.addUser(QStringLiteral("sam"), QStringLiteral("Sam"), QStringLiteral("Hill"),
                                 QStringLiteral("sam@example.com"), false)
                    .value();
        m_mailbox = m_office.addMailbox(m_user, QStringLiteral("Pat"), QStringLiteral("pat@example.com"), QStringLiteral("pat")).value();
        // Both globals name the same mailbox. The last test clears only gnMailboxID, and the
        // dialog then loads nothing, so gnEditMailboxID alone is not enough.
        gnMailboxID = static_cast<qint32>(m_mailbox);
        gnEditMailboxID = gnMailboxID;
        mail::MailProfile::setDefaultPath(m_tmp.path() + QStringLiteral("/profile/MailProfile.ini"));
    }
    void TearDown() override
    {
        // The default path is not part of the fixture, so it is put back before the temporary
        // folder it points into is given up.
        mail::MailProfile::setDefaultPath(QString());
        DialogFixture::TearDown();
    }
    // The workstation's default mail profile: its user, its own store (with blanks around the name)
    // and a personal-folder store.
    void writeProfile()
    {
        // The blanks around Office Store stand both in DefaultStore and in the name of the second
        // store; the auto-set test expects the name without them.
        const QString text = QStringLiteral("[Profile]\nUserName=Pat Jones\nDefaultStore= Office Store \n"
                                            "[Store1]\nName=Archive\nKind=PersonalFolders\nPath=/srv/mail/pat\n"
                                            "[Store2]\nName= Office Store \nKind=Mailbox\nPath=%1\nServer=mx1\n")
                                 .arg(m_office.mailboxStore(QStringLiteral("pat")));
        m_tmp.write(QStringLiteral("profile/MailProfile.ini"), text.toUtf8());
    }
    // Mailboxes are rows of the e-mail file, so mainValue cannot be used for them.
    QVariant mailboxField(const QString &field) const
    {
        return valueIn(layout().emailFile(), QStringLiteral("SELECT %1 FROM zmtMailbox WHERE MailboxID = ?").arg(field), {m_mailbox});
    }

    qint64 m_sam = 0;
    qint64 m_mailbox = 0;
};

TEST_F(MailboxDialog, OpensOnTheMailboxAndSavesTheChanges)
{
    // List mode 6 comes back in the zBuildTreeSOURCE(6) call after the save.
    gnListMode = 6;
    frmMailbox_Edit dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Mailbox Record"));
    EXPECT_EQ(edit(dialog, QStringLiteral("txtMailboxID"))->text(), QString::number(m_mailbox));
    EXPECT_FALSE(edit(dialog, QStringLiteral("txtMailboxID"))->isEnabled());
    EXPECT_EQ(edit(dialog, QStringLiteral("txtEmailStore"))->text(), QStringLiteral("pat"));
    EXPECT_EQ(edit(dialog, QStringLiteral("txtMailboxEmail"))->toolTip(), QStringLiteral("Used to determine if an Internal Email"));
    QComboBox *owner = combo(dialog, QStringLiteral("cboUserIDNo"));
    EXPECT_EQ(entries(owner), (QStringList{QStringLiteral("%1=%2").arg(Get_WindowsUserName()).arg(m_user),
                                           QStringLiteral("sam=%1").arg(m_sam)}));
    EXPECT_EQ(selected(owner), Get_WindowsUserName());
    // A disabled box refuses typing but not setText, so this puts a wrong id where a save could
    // pick it up.
    edit(dialog, QStringLiteral("txtMailboxID"))->setText(QStringLiteral("77"));
    edit(dialog, QStringLiteral("txtMailboxNo"))->setText(QStringLiteral("12"));
    check(dialog, QStringLiteral("chkSynchActiveYN"))->setChecked(true);
    owner->setCurrentIndex(owner->findText(QStringLiteral("sam")));
    dialog.close(); // the close box saves like Save

    EXPECT_EQ(mailboxField(QStringLiteral("MailboxNo")).toInt(), 12);
    EXPECT_EQ(mailboxField(QStringLiteral("SynchActiveYN")).toInt(), 1);
    EXPECT_EQ(mailboxField(QStringLiteral("UserIDNo")).toLongLong(), m_sam);
    // The row is looked up by its old id, so had 77 been saved, this and the checks above would
    // find no row.
    EXPECT_EQ(mailboxField(QStringLiteral("MailboxID")).toLongLong(), m_mailbox);
    EXPECT_EQ(m_screen.calls, (QStringList{QStringLiteral("zBuildTreeSOURCE(6)"), QStringLiteral("clearListSelection")}));
    EXPECT_EQ(gnEditMode, 2);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(MailboxDialog, TheOwnerChangesOnlyForAnAdministratorOrAfterTheSettingsPassword)
{
    // Either level 1 or the settings password gives the right to change the owner; level 2 without
    // the password does not.
    const struct {
        qint32 level;
        bool passwordGiven;
        bool ownerRights;
    } cases[] = {{1, false, true}, {3, true, true}, {3, false, false}, {2, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", password given " << c.passwordGiven);
        // A row with the rights hands the mailbox to Sam, so the owner is set back before each
        // one.
        runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET UserIDNo = ?"), {m_user});
        gnUserLevelID = c.level;
        gfSettingsPasswordGivenYN = c.passwordGiven;
        frmMailbox_Edit dialog;
        dialog.show();
        QComboBox *owner = combo(dialog, QStringLiteral("cboUserIDNo"));
        EXPECT_EQ(owner->isEnabled(), c.ownerRights);
        EXPECT_EQ(control<QPushButton>(dialog, QStringLiteral("cmdEdit_Co"))->isEnabled(), c.ownerRights);
        // Delete goes by the level alone: level 3 with the settings password may change the owner
        // but does not get this button.
        EXPECT_EQ(control<QPushButton>(dialog, QStringLiteral("cmdDelete"))->isEnabled(), c.level == 1);
        // setCurrentIndex works on a disabled list too, so without the rights it is the save that
        // has to keep the old owner.
        owner->setCurrentIndex(owner->findText(QStringLiteral("sam")));
        dialog.cmdSave_Click();
        EXPECT_EQ(mailboxField(QStringLiteral("UserIDNo")).toLongLong(), c.ownerRights ? m_sam : m_user);
    }
    gfSettingsPasswordGivenYN = false;
}

TEST_F(MailboxDialog, AMailboxWithoutOwnerOpensWithNobodyChosen)
{
    runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET UserIDNo = NULL"));
    frmMailbox_Edit dialog;
    dialog.show();
    EXPECT_EQ(selected(combo(dialog, QStringLiteral("cboUserIDNo"))), QString());
    click(dialog, QStringLiteral("cmdEdit_Co"));
    // With nobody chosen there is no record to open, and the button says so.
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("No User selected!")});
    dialog.cmdSave_Click();
    // The empty choice is saved as NULL again, not as 0 or as the first user in the list.
    EXPECT_TRUE(mailboxField(QStringLiteral("UserIDNo")).isNull());
}

TEST_F(MailboxDialog, EditOpensTheOwnersRecord)
{
    // The owner is made someone other than the logged-on user, so opening the wrong one of the two
    // would show.
    runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET UserIDNo = ?"), {m_sam});
    // The script gets the opened user dialog and can look into it while the mailbox dialog waits
    // behind it.
    m_driven.user = [](QDialog &user) {
        EXPECT_EQ(user.findChild<QLineEdit *>(QStringLiteral("txtUserID"))->text(), QStringLiteral("sam"));
    };
    frmMailbox_Edit dialog;
    dialog.show();
    click(dialog, QStringLiteral("cmdEdit_Co"));
    EXPECT_EQ(m_driven.calls, QStringList{QStringLiteral("user(%1, modal)").arg(m_sam)});
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(MailboxDialog, AutoSetFillsTheStoreBoxesFromTheProfileOnlyOnYes)
{
    writeProfile();
    // No comes first, because the Yes round saves the profile's values and a later dialog would
    // open with them already in its boxes.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        frmMailbox_Edit dialog;
        dialog.show();
        m_ui.queueConfirm(yes);
        click(dialog, QStringLiteral("cmdAutoSet"));
        EXPECT_EQ(m_ui.callsOf(UiCallKind::Confirm).back().text, QStringLiteral("Auto-set my mailbox settings from the Outlook Settings"));
        EXPECT_EQ(edit(dialog, QStringLiteral("txtMailboxName"))->text(), yes ? QStringLiteral("Pat Jones") : QStringLiteral("Pat"));
        EXPECT_EQ(edit(dialog, QStringLiteral("txtEmailStore"))->text(), yes ? QStringLiteral("Office Store") : QStringLiteral("pat"));
        dialog.cmdSave_Click();
        // The mailbox is read after the save, so a No is also seen to leave the stored values
        // alone.
        EXPECT_EQ(mailboxField(QStringLiteral("EmailStore")).toString(), yes ? QStringLiteral("Office Store") : QStringLiteral("pat"));
        // On Yes the file comes from the personal-folder store, /srv/mail/pat, although the store
        // name comes from the default store. On No the mailbox keeps the folder it was set up
        // with.
        EXPECT_EQ(mailboxField(QStringLiteral("OutlookPSTFile")).toString(),
                  yes ? QStringLiteral("/srv/mail/pat") : layout().mailFolder + QStringLiteral("pat"));
    }
}

TEST_F(MailboxDialog, ShowSettingsAndDeleteOnlyTell)
{
    writeProfile();
    frmMailbox_Edit dialog;
    dialog.show();
    click(dialog, QStringLiteral("cmdShowSettings"));
    // The fixture's level 1 has the Delete button enabled, so this click does reach the dialog.
    click(dialog, QStringLiteral("cmdDelete"));
    const QStringList messages = shown(UiCallKind::Message);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.at(0).contains(QStringLiteral("Mailbox Name: Pat Jones"))) << messages.at(0).toStdString();
    EXPECT_EQ(messages.at(1), QStringLiteral("Option Not Yet Available!"));
    EXPECT_TRUE(dialog.isVisible());
    // Saving afterwards shows that the click on Delete left nothing behind that would remove the
    // mailbox later.
    dialog.cmdSave_Click();
    EXPECT_EQ(countIn(layout().emailFile(), QStringLiteral("SELECT COUNT(*) FROM zmtMailbox")), 1);
}

TEST_F(MailboxDialog, ThePasswordIsSavedSealedAndNeverShownInClear)
{
    {
        frmMailbox_Edit dialog;
        dialog.show();
        QLineEdit *password = edit(dialog, QStringLiteral("txtMailboxPassword"));
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        password->setText(QStringLiteral("Harbour#9"));
        dialog.cmdSave_Click();
    }
    const QString stored = mailboxField(QStringLiteral("MailboxPassword")).toString();
    EXPECT_TRUE(SecretStore::isEncrypted(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("Harbour#9")));
    // A user's password is only ever checked and can be a hash; this one has to come back in
    // clear, so it is sealed and must open again.
    EXPECT_EQ(prmGetf_MailboxPassword(static_cast<qint32>(m_mailbox)), QStringLiteral("Harbour#9"));

    // Saved again untouched, the sealed value stays; the box never holds the password itself.
    {
        frmMailbox_Edit dialog;
        dialog.show();
        QLineEdit *password = edit(dialog, QStringLiteral("txtMailboxPassword"));
        EXPECT_EQ(password->text(), QString());
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        dialog.cmdSave_Click();
    }
    // An empty box means no change. The sealed text is compared as a whole, so an emptied or newly
    // sealed password would show.
    EXPECT_EQ(mailboxField(QStringLiteral("MailboxPassword")).toString(), stored);
    EXPECT_FALSE(everythingShown().contains(QStringLiteral("Harbour#9")));
}

TEST_F(MailboxDialog, APasswordThatCannotBeSealedIsNeverSavedInClear)
{
    // A known old value lets the check below tell a password that was kept from one that was
    // emptied or overwritten.
    runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET MailboxPassword = 'enc1:old'"));
    // A key file that others may read is refused by the secrets layer.
    ASSERT_TRUE(SecretStore().encrypt(QStringLiteral("first use makes the key")));
    const QString key = SecretStore::defaultKeyFilePath();
    // The key file has to exist before its permissions can be changed, which is why something is
    // encrypted first.
    ASSERT_TRUE(QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    {
        frmMailbox_Edit dialog;
        dialog.show();
        edit(dialog, QStringLiteral("txtMailboxPassword"))->setText(QStringLiteral("Harbour#9"));
        // The mailbox number is changed along with the password, to show that the failure holds
        // back the password and nothing else.
        edit(dialog, QStringLiteral("txtMailboxNo"))->setText(QStringLiteral("5"));
        dialog.cmdSave_Click();
    }
    EXPECT_EQ(mailboxField(QStringLiteral("MailboxPassword")).toString(), QStringLiteral("enc1:old"));
    EXPECT_EQ(mailboxField(QStringLiteral("MailboxNo")).toInt(), 5);
    const QStringList errors = shown(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 1);
    // Only the start of the message is fixed; the reason that follows it is left open.
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("The password was not saved: ")));
    // The failure is told and may be logged, and neither text may carry the password that was
    // typed.
    EXPECT_FALSE(everythingShown().contains(QStringLiteral("Harbour#9")));
    EXPECT_FALSE(logText().contains(QStringLiteral("Harbour#9")));
}

TEST_F(MailboxDialog, WithoutALoggedOnMailboxNothingIsLoadedOrSaved)
{
    // Only gnMailboxID is cleared; gnEditMailboxID still names the mailbox.
    gnMailboxID = 0;
    frmMailbox_Edit dialog;
    dialog.show();
    EXPECT_EQ(edit(dialog, QStringLiteral("txtEmailStore"))->text(), QString());
    // The list of owners is filled even without a mailbox: the logged-on user and Sam.
    EXPECT_EQ(combo(dialog, QStringLiteral("cboUserIDNo"))->count(), 2);
    edit(dialog, QStringLiteral("txtEmailStore"))->setText(QStringLiteral("elsewhere"));
    dialog.cmdSave_Click();
    // A save that went by gnEditMailboxID would have written the typed store into this row.
    EXPECT_EQ(mailboxField(QStringLiteral("EmailStore")).toString(), QStringLiteral("pat"));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

} // namespace
} // namespace zym::test
