// Tests of the mailbox-group dialog (its group's name, the captions built from it, its two switches) and of the staff-group dialog.
#include "filer/records/ui/frmMailboxGroup_Edit.h"
#include "filer/records/ui/frmzmtStaffGroup_Edit.h"

#include "filer/core/Globals.h"
#include "tests/filer/records/ui/DialogFixture.h"

#include <QLabel>

namespace zym::test {
namespace {

// Runs both dialogs against rows seeded in the data files. Each fixture runs the base SetUp first,
// adds its record, and puts the record's key in a global (gnEditMailboxGroupID or
// gnEditStaffGroupID) before a test builds the dialog. The tests change widgets, call the Save or
// Cancel handler directly and read the row back with SQL, so a pass depends on what was stored,
// not on what the widgets show. The screen refreshes asked for are compared through
// m_screen.calls.
class MailboxGroupDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        m_group = m_office.addGroup(QStringLiteral("Suppliers"), 20).value();
        // The switches start at opposite values, 1 and 0, so a dialog that mixed up its two boxes
        // would fail.
        runIn(layout().emailFile(), QStringLiteral("INSERT INTO zmtMailboxGroup (MailboxID, GroupID, FileToOutlookYN, "
                                                   "FileToGroupLevelYN) VALUES (4, ?, 1, 0)"),
              {m_group});
        m_row = valueIn(layout().emailFile(), QStringLiteral("SELECT MAX(MailboxGroupID) FROM zmtMailboxGroup")).toLongLong();
        gnEditMailboxGroupID = static_cast<qint32>(m_row);
    }
    // A column name cannot be bound as a parameter, so it is put into the text with arg(), while
    // the key is bound.
    QVariant rowField(const QString &field) const
    {
        return valueIn(layout().emailFile(), QStringLiteral("SELECT %1 FROM zmtMailboxGroup WHERE MailboxGroupID = ?").arg(field),
                       {m_row});
    }
    static QString caption(const QWidget &dialog, const QString &name) { return control<QLabel>(dialog, name)->text(); }

    qint64 m_group = 0;
    // Kept apart from gnEditMailboxGroupID, so rowField still reads the seeded row after a test
    // sets that global to 0.
    qint64 m_row = 0;
};

TEST_F(MailboxGroupDialog, ShowsTheGroupInItsCaptionsAndSavesTheSwitches)
{
    // This 2 comes back in the refresh expected after the save, zBuildTreeSOURCE(2).
    gnListMode = 2;
    // Starts at 1 so that the 2 expected at the end can only come from the dialog.
    gnEditMode = 1;
    frmMailboxGroup_Edit dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Mailbox Group Record"));
    // A line edit despite its lbl prefix, hence edit() here and caption() for the real labels.
    QLineEdit *name = edit(dialog, QStringLiteral("lblGroupName2"));
    EXPECT_EQ(name->text(), QStringLiteral("Suppliers"));
    EXPECT_FALSE(name->isEnabled());
    // Each doubled backslash is one on screen, and <companyName> is literal caption text, not a
    // value filled in.
    EXPECT_EQ(caption(dialog, QStringLiteral("lblFileToGroupLevelYN")),
              QStringLiteral("File To Group Level (i.e. '\\Inbox FILED\\Suppliers\\')"));
    EXPECT_EQ(caption(dialog, QStringLiteral("lblFileToOutlookYN")),
              QStringLiteral("File To Company Level (i.e. '\\Inbox FILED\\Suppliers\\<companyName>\\')"));
    EXPECT_TRUE(check(dialog, QStringLiteral("chkFileToOutlookYN"))->isChecked());
    EXPECT_FALSE(check(dialog, QStringLiteral("chkFileToGroupLevelYN"))->isChecked());
    // Both switches are flipped, from 1 and 0 to 0 and 1, so a save that missed either one shows.
    check(dialog, QStringLiteral("chkFileToOutlookYN"))->setChecked(false);
    check(dialog, QStringLiteral("chkFileToGroupLevelYN"))->setChecked(true);
    dialog.cmdSave_Click();

    EXPECT_EQ(rowField(QStringLiteral("FileToOutlookYN")).toInt(), 0);
    EXPECT_EQ(rowField(QStringLiteral("FileToGroupLevelYN")).toInt(), 1);
    EXPECT_EQ(rowField(QStringLiteral("GroupID")).toLongLong(), m_group);
    EXPECT_EQ(m_screen.calls, (QStringList{QStringLiteral("zBuildTreeSOURCE(2)"), QStringLiteral("clearListSelection")}));
    EXPECT_EQ(gnEditMode, 2);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(MailboxGroupDialog, WithoutItsGroupTheCaptionsAreBareAndCancelWritesNothing)
{
    const struct {
        const char *name;
        QString update;
    } cases[] = {{"group 0", QStringLiteral("UPDATE zmtMailboxGroup SET GroupID = 0")},
                 {"group gone", QStringLiteral("UPDATE zmtMailboxGroup SET GroupID = 999")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // There is no WHERE because the table holds just the seeded row. It runs before the dialog
        // is built, so the dialog meets the changed GroupID.
        runIn(layout().emailFile(), c.update);
        frmMailboxGroup_Edit dialog;
        dialog.show();
        EXPECT_EQ(edit(dialog, QStringLiteral("lblGroupName2"))->text(), QString());
        // The bracketed example path is dropped but the space before it stays, and the comparison
        // is exact.
        EXPECT_EQ(caption(dialog, QStringLiteral("lblFileToGroupLevelYN")), QStringLiteral("File To Group Level "));
        EXPECT_EQ(caption(dialog, QStringLiteral("lblFileToOutlookYN")), QStringLiteral("File To Company Level "));
        // Without this change, the 0 read after Cancel would prove nothing.
        check(dialog, QStringLiteral("chkFileToGroupLevelYN"))->setChecked(true);
        dialog.cmdCancel_Click();
        EXPECT_TRUE(gfCancelledYN);
        EXPECT_EQ(rowField(QStringLiteral("FileToGroupLevelYN")).toInt(), 0);
    }
    EXPECT_EQ(countIn(layout().emailFile(), QStringLiteral("SELECT COUNT(*) FROM zmtMailboxGroup")), 1);
    EXPECT_TRUE(m_screen.calls.isEmpty());
}

TEST_F(MailboxGroupDialog, WithoutARowNothingIsLoadedOrSaved)
{
    gnEditMailboxGroupID = 0;
    frmMailboxGroup_Edit dialog;
    dialog.show();
    check(dialog, QStringLiteral("chkFileToGroupLevelYN"))->setChecked(true);
    dialog.cmdSave_Click();
    EXPECT_EQ(rowField(QStringLiteral("FileToGroupLevelYN")).toInt(), 0);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

class StaffGroupDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        m_staffGroup = m_office.addStaffGroup(QStringLiteral("Civil"), QStringLiteral("CIV")).value();
        gnEditStaffGroupID = static_cast<qint32>(m_staffGroup);
    }
    // Staff groups are read from the main data file, unlike mailbox groups, which are in the
    // e-mail file.
    QVariant staffField(const QString &field) const
    {
        return mainValue(QStringLiteral("SELECT %1 FROM zmtStaffGroup WHERE StaffGroupID = ?").arg(field), {m_staffGroup});
    }

    qint64 m_staffGroup = 0;
};

TEST_F(StaffGroupDialog, SavesTheNameOnlyWhenNotCancelled)
{
    // Saving under list mode 11 stores the name and rebuilds the list; under mode 1 it stores the
    // name with no refresh; Cancel under 11 does neither.
    const struct {
        const char *name;
        qint32 listMode;
        bool cancel;
        QString stored;
        QStringList screen;
    } cases[] = {
        {"saved on its list", 11, false, QStringLiteral("Civil works"),
         {QStringLiteral("zBuildTreeSOURCE(11)"), QStringLiteral("clearListSelection")}},
        {"saved on another list", 1, false, QStringLiteral("Civil works"), {}},
        {"cancelled", 11, true, QStringLiteral("Civil"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back the name an earlier round saved, so each round starts from "Civil".
        runInMain(QStringLiteral("UPDATE zmtStaffGroup SET StaffGroupName = 'Civil'"));
        // Calls pile up across rounds, and the first round leaves two.
        m_screen.calls.clear();
        gnListMode = c.listMode;
        gnEditMode = 1;
        // Cleared so the check below shows that neither leaving by Save nor by Cancel marks this
        // existing record as a discarded new one.
        gfNewRecordDiscardedYN = false;
        frmzmtStaffGroup_Edit dialog;
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Staff Group Record"));
        QLineEdit *name = edit(dialog, QStringLiteral("txtStaffGroupName"));
        EXPECT_EQ(name->text(), QStringLiteral("Civil"));
        name->setText(QStringLiteral("Civil works"));
        if (c.cancel)
            dialog.cmdCancel_Click();
        else
            dialog.cmdSave_Click();
        EXPECT_EQ(staffField(QStringLiteral("StaffGroupName")).toString(), c.stored);
        // The code is not edited here, so it must come through a save unchanged.
        EXPECT_EQ(staffField(QStringLiteral("StaffGroupCode")).toString(), QStringLiteral("CIV"));
        EXPECT_EQ(m_screen.calls, c.screen);
        EXPECT_FALSE(gfNewRecordDiscardedYN);
    }
    EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM zmtStaffGroup")), 1);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

} // namespace
} // namespace zym::test
