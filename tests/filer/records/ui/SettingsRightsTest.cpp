// Tests that group, mailbox-group and mailbox settings and a company's path change only with administrator rights or the settings password, whichever dialog they are reached through.
#include "filer/records/ui/frmCompany_Edit.h"
#include "filer/records/ui/frmGroup_Edit.h"
#include "filer/records/ui/frmMailboxGroup_Edit.h"
#include "filer/records/ui/frmMailbox_Edit.h"

#include "filer/core/Globals.h"
#include "filer/core/SettingsLock.h"
#include "tests/filer/records/ui/DialogFixture.h"

#include <QLabel>
#include <QTest>

namespace zym::test {
namespace {

// Who is at the screen.
struct Rights {
    // Goes into SCOPED_TRACE, so a failed check tells which row of kRights it came from.
    const char *name;
    // Copied to gnUserLevelID. Level 1 is the administrator; 2 and 3 are both expected to be
    // locked out, so level 2 earns nothing over 3 here.
    qint32 level;
    // Copied to gfSettingsPasswordGivenYN, the same flag a dialog leaves true once the right
    // password was typed into it.
    bool passwordGiven;
    // The expected result: it decides both whether the controls are enabled and which value the
    // database holds after Save.
    bool mayChange;
};

// The first row must stay one without rights, as the password test takes kRights[0] for its locked
// user.
const Rights kRights[] = {
    {"level 3", 3, false, false},
    {"level 2", 2, false, false},
    {"level 3 after the settings password", 3, true, true},
    {"administrator", 1, false, true},
};

// Gives each test one group, company, mailbox group and mailbox with known values, and the helpers
// that set the rights, work the dialogs and read back what was stored.
class SettingsRights : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        m_group = m_office.addGroup(QStringLiteral("Suppliers"), 20).value();
        // FileToJobYN starts at 0 because the tests toggle its box with one key press, so a change
        // that gets through is stored as 1.
        runInMain(QStringLiteral("UPDATE zmtGroup SET PathForCompanyDocs = '/srv/office/Suppliers', FileToJobYN = 0, "
                                 "FileToExploreYN = 1, SystemYN = 1 WHERE GroupID = ?"),
                  {m_group});
        m_company = m_office.addCompany(QStringLiteral("Acme"), QStringLiteral("Acme"), m_group, QString()).value();
        runInMain(QStringLiteral("UPDATE Company SET DocBasePath = '/srv/office/Suppliers' WHERE CompanyID = ?"), {m_company});
        runIn(layout().emailFile(), QStringLiteral("INSERT INTO zmtMailboxGroup (MailboxID, GroupID, FileToOutlookYN, "
                                                   "FileToGroupLevelYN) VALUES (4, ?, 1, 0)"),
              {m_group});
        // The insert hands back no key here, so the highest one is taken as that of the row just
        // added.
        m_mailboxGroup =
            valueIn(layout().emailFile(), QStringLiteral("SELECT MAX(MailboxGroupID) FROM zmtMailboxGroup")).toLongLong();
        m_mailbox = m_office.addMailbox(m_user, QStringLiteral("Pat"), QStringLiteral("pat@example.com"), QStringLiteral("pat"))
                        .value();
        runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET EmailStore = 'Office Store' WHERE MailboxID = ?"),
              {m_mailbox});
    }
    void TearDown() override
    {
        // Both globals outlive the fixture, so they go back to an administrator without the
        // password; otherwise one test's rights would carry over into the next.
        gfSettingsPasswordGivenYN = false;
        gnUserLevelID = 1;
        DialogFixture::TearDown();
    }
    // Sets both globals each time, so nothing is left from the row before: the password flag that
    // the third row sets is cleared again for the administrator. Call it before the dialog is
    // made.
    void as(const Rights &rights)
    {
        gnUserLevelID = rights.level;
        gfSettingsPasswordGivenYN = rights.passwordGiven;
    }
    // A column name cannot be bound as a parameter, so it is put into the SQL text; pass only a
    // literal column name.
    QVariant groupField(const QString &name) const
    {
        return mainValue(QStringLiteral("SELECT %1 FROM zmtGroup WHERE GroupID = ?").arg(name), {m_group});
    }
    // The rows of kRights share one group, so each needs the starting values back. The third row
    // leaves FileToJobYN at 1; without the reset, the administrator's key press would turn it to 0
    // and expectGroup(true) would fail.
    void resetGroup() const
    {
        runInMain(QStringLiteral("UPDATE zmtGroup SET PathForCompanyDocs = '/srv/office/Suppliers', FileToJobYN = 0 "
                                 "WHERE GroupID = ?"),
                  {m_group});
    }
    // What a user does in the group dialog, with the mouse and the keyboard: a new path typed over
    // the old one, "FileTo Job" clicked, then Save.
    static void changeGroup(QDialog &dialog)
    {
        typeOver(edit(dialog, QStringLiteral("txtPathForCompanyDocs")), QStringLiteral("/tmp/elsewhere"));
        QCheckBox *job = check(dialog, QStringLiteral("chkFileToJobYN"));
        // Space toggles the box rather than setting it, so the result depends on the starting 0.
        // Qt gives a disabled widget no key presses, so in a locked dialog the box stays as it
        // was.
        QTest::keyClick(job, Qt::Key_Space);
        click(dialog, QStringLiteral("cmdSave"));
    }
    // Sends key events instead of calling setText, which would fill even a disabled box and so get
    // past the lock under test.
    static void typeOver(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        // Selects the old text, so that the first character typed replaces it; without this the
        // new path would be mixed into the old one.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }
    // Looks at the stored row, not at the dialog, so it belongs after Save.
    void expectGroup(bool changed) const
    {
        EXPECT_EQ(groupField(QStringLiteral("PathForCompanyDocs")).toString(),
                  changed ? QStringLiteral("/tmp/elsewhere") : QStringLiteral("/srv/office/Suppliers"));
        EXPECT_EQ(groupField(QStringLiteral("FileToJobYN")).toInt(), changed ? 1 : 0);
    }
    // Call it only after show(): a child of a dialog not yet shown is not visible, so expecting no
    // bar would pass without proving anything.
    static void expectBar(const QWidget &dialog, bool shown)
    {
        auto *bar = dialog.findChild<QWidget *>(QStringLiteral("barSettingsRights"));
        // A missing bar ends only this helper, not the test calling it, but the failure is still
        // recorded.
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->isVisible(), shown);
        if (shown) {
            EXPECT_TRUE(control<QLabel>(dialog, QStringLiteral("lblSettingsRights"))->text().contains(QStringLiteral("Read only")));
        }
    }

    qint64 m_group = 0;
    qint64 m_company = 0;
    qint64 m_mailboxGroup = 0;
    qint64 m_mailbox = 0;
};

TEST_F(SettingsRights, AGroupChangesThroughTheGroupListOnlyWithTheRights)
{
    for (const Rights &rights : kRights) {
        SCOPED_TRACE(rights.name);
        resetGroup();
        as(rights);
        // The dialog has no argument for its record; the global names it and must be set before
        // the dialog is made.
        gnEditGroupID = static_cast<qint32>(m_group);
        {
            frmGroup_Edit dialog;
            dialog.show();
            expectBar(dialog, !rights.mayChange);
            EXPECT_EQ(edit(dialog, QStringLiteral("txtPathForCompanyDocs"))->isEnabled(), rights.mayChange);
            EXPECT_EQ(check(dialog, QStringLiteral("chkFileToJobYN"))->isEnabled(), rights.mayChange);
            // Run for the locked rows too: the edits and the click on Save are tried all the same,
            // and expectGroup then shows that nothing reached the database.
            changeGroup(dialog);
        }
        expectGroup(rights.mayChange);
    }
}

// The way in that the settings lock does not guard: View, Company List, a company, "Edit" beside
// its group.
TEST_F(SettingsRights, AGroupChangesThroughACompanysEditButtonOnlyWithTheRights)
{
    for (const Rights &rights : kRights) {
        SCOPED_TRACE(rights.name);
        resetGroup();
        as(rights);
        gnCurCompanyID = static_cast<qint32>(m_company);
        // The calls add up over the rows, while the check below expects exactly one entry for
        // each.
        m_driven.calls.clear();
        // Stands in for the user in the group dialog that the company's Edit button opens, making
        // the same changes as in the test above.
        m_driven.group = [](QDialog &group) { changeGroup(group); };
        {
            frmCompany_Edit company;
            company.show();
            click(company, QStringLiteral("cmdEdit_Co"));
            company.cmdSave_Click();
        }
        // Shows that the group dialog did open, for the right group, in every row; otherwise an
        // unchanged group could just mean that it was never reached.
        EXPECT_EQ(m_driven.calls, QStringList{QStringLiteral("group(%1)").arg(m_group)});
        expectGroup(rights.mayChange);
    }
}

TEST_F(SettingsRights, TheSettingsPasswordGivenInTheDialogUnlocksIt)
{
    // The password has to be stored before the dialog can compare an answer with it.
    ASSERT_TRUE(Set_SettingsPassword(QStringLiteral("k7s-harbour-vane")));
    as(kRights[0]);
    gnEditGroupID = static_cast<qint32>(m_group);
    {
        frmGroup_Edit dialog;
        dialog.show();
        // A wrong password leaves it locked.
        m_ui.queueInput(QStringLiteral("wrong"));
        click(dialog, QStringLiteral("cmdSettingsUnlock"));
        expectBar(dialog, true);
        EXPECT_FALSE(check(dialog, QStringLiteral("chkFileToJobYN"))->isEnabled());

        // The answer is queued before the click, because the click asks for it at once.
        m_ui.queueInput(QStringLiteral("k7s-harbour-vane"));
        click(dialog, QStringLiteral("cmdSettingsUnlock"));
        expectBar(dialog, false);
        EXPECT_TRUE(check(dialog, QStringLiteral("chkFileToJobYN"))->isEnabled());
        // The dialog's own rule still holds after the unlock: the name is never edited here.
        EXPECT_FALSE(edit(dialog, QStringLiteral("txtGroupName"))->isEnabled());
        // Made in the dialog that was locked a moment ago, so the unlock must work without opening
        // it again.
        changeGroup(dialog);
    }
    expectGroup(true);
    EXPECT_TRUE(gfSettingsPasswordGivenYN);
}

TEST_F(SettingsRights, AMailboxGroupsSwitchesChangeOnlyWithTheRights)
{
    for (const Rights &rights : kRights) {
        SCOPED_TRACE(rights.name);
        // Back to 0 for each row, so that the single Space below gives 1 when it is let through.
        runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailboxGroup SET FileToGroupLevelYN = 0 WHERE MailboxGroupID = ?"),
              {m_mailboxGroup});
        as(rights);
        gnEditMailboxGroupID = static_cast<qint32>(m_mailboxGroup);
        {
            frmMailboxGroup_Edit dialog;
            dialog.show();
            expectBar(dialog, !rights.mayChange);
            QCheckBox *groupLevel = check(dialog, QStringLiteral("chkFileToGroupLevelYN"));
            QTest::keyClick(groupLevel, Qt::Key_Space);
            click(dialog, QStringLiteral("cmdSave"));
        }
        EXPECT_EQ(valueIn(layout().emailFile(),
                          QStringLiteral("SELECT FileToGroupLevelYN FROM zmtMailboxGroup WHERE MailboxGroupID = ?"),
                          {m_mailboxGroup})
                      .toInt(),
                  rights.mayChange ? 1 : 0);
    }
}

TEST_F(SettingsRights, AMailboxChangesOnlyWithTheRights)
{
    for (const Rights &rights : kRights) {
        SCOPED_TRACE(rights.name);
        runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET EmailStore = 'Office Store' WHERE MailboxID = ?"),
              {m_mailbox});
        as(rights);
        gnMailboxID = static_cast<qint32>(m_mailbox);
        gnEditMailboxID = gnMailboxID;
        {
            frmMailbox_Edit dialog;
            dialog.show();
            expectBar(dialog, !rights.mayChange);
            // The button must be locked as well, not only the boxes that are typed into.
            EXPECT_EQ(control<QPushButton>(dialog, QStringLiteral("cmdAutoSet"))->isEnabled(), rights.mayChange);
            typeOver(edit(dialog, QStringLiteral("txtEmailStore")), QStringLiteral("Someone Else's Store"));
            click(dialog, QStringLiteral("cmdSave"));
        }
        EXPECT_EQ(valueIn(layout().emailFile(), QStringLiteral("SELECT EmailStore FROM zmtMailbox WHERE MailboxID = ?"),
                          {m_mailbox})
                      .toString(),
                  rights.mayChange ? QStringLiteral("Someone Else's Store") : QStringLiteral("Office Store"));
    }
}

// A stored mailbox password is never shown; its box says one is stored, and invites typing a new
// one only while it takes typing: locked with the rest it does not, and once the settings password
// unlocks it, it does.
TEST_F(SettingsRights, ALockedPasswordBoxDoesNotInviteTyping)
{
    ASSERT_TRUE(Set_SettingsPassword(QStringLiteral("k7s-harbour-vane")));
    runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET MailboxPassword = 'sealed' WHERE MailboxID = ?"),
          {m_mailbox});
    for (const Rights &rights : kRights) {
        SCOPED_TRACE(rights.name);
        as(rights);
        gnMailboxID = static_cast<qint32>(m_mailbox);
        gnEditMailboxID = gnMailboxID;
        frmMailbox_Edit dialog;
        dialog.show();
        QLineEdit *password = edit(dialog, QStringLiteral("txtMailboxPassword"));
        EXPECT_EQ(password->isEnabled(), rights.mayChange);
        EXPECT_EQ(password->text(), QString());
        EXPECT_EQ(password->placeholderText(),
                  rights.mayChange ? QStringLiteral("(stored - type to replace)") : QStringLiteral("(stored)"));
        if (!rights.mayChange) {
            // Unlocking here leaves the password flag set; as() clears it at the start of the next
            // row, or the level 2 row would open unlocked.
            m_ui.queueInput(QStringLiteral("k7s-harbour-vane"));
            click(dialog, QStringLiteral("cmdSettingsUnlock"));
            EXPECT_TRUE(password->isEnabled());
            EXPECT_EQ(password->placeholderText(), QStringLiteral("(stored - type to replace)"));
        }
        dialog.cmdCancel_Click();
    }
}

// The company's own path: typed only with the rights; the rest of the company stays the user's.
TEST_F(SettingsRights, ACompanysPathIsTypedOnlyWithTheRights)
{
    for (const Rights &rights : kRights) {
        SCOPED_TRACE(rights.name);
        // Puts back both fields, as the folder name is changed in every row and the path in the
        // last two.
        runInMain(QStringLiteral("UPDATE Company SET DocBasePath = '/srv/office/Suppliers', CompanyFolderName = 'Acme' "
                                 "WHERE CompanyID = ?"),
                  {m_company});
        as(rights);
        gnCurCompanyID = static_cast<qint32>(m_company);
        {
            frmCompany_Edit dialog;
            dialog.show();
            typeOver(edit(dialog, QStringLiteral("txtDocBasePath")), QStringLiteral("/tmp/elsewhere"));
            // Typed in the same dialog as the path, so one Save has to keep this change while a
            // locked path stays out of it.
            typeOver(edit(dialog, QStringLiteral("txtCompanyFolderName")), QStringLiteral("Acme Ltd"));
            dialog.cmdSave_Click();
        }
        EXPECT_EQ(mainValue(QStringLiteral("SELECT DocBasePath FROM Company WHERE CompanyID = ?"), {m_company}).toString(),
                  rights.mayChange ? QStringLiteral("/tmp/elsewhere") : QStringLiteral("/srv/office/Suppliers"));
        // Expected alike in all rows: a lock over the whole dialog, or a refused Save, would fail
        // here.
        EXPECT_EQ(mainValue(QStringLiteral("SELECT CompanyFolderName FROM Company WHERE CompanyID = ?"), {m_company}).toString(),
                  QStringLiteral("Acme Ltd"));
    }
}

} // namespace
} // namespace zym::test
