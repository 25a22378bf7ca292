// Tests of the group dialog (its captions, locked name, hidden switch and saved switches) and of the e-mail topic dialog.
#include "filer/records/ui/frmEmail_Extra.h"
#include "filer/records/ui/frmGroup_Edit.h"

#include "filer/core/Globals.h"
#include "tests/filer/records/ui/DialogFixture.h"

#include "common/GroupSwitches.h"

#include <QLabel>

namespace zym::test {
namespace {

// Opens the group dialog on one group and compares its captions, switches and stored fields before
// and after it closes. The dialog takes no arguments: it finds its group through gnEditGroupID,
// which set-up fills after adding the group. Saving and the close box write the changes, Cancel
// does not. Null matters throughout, because a filing switch without a value has a meaning of its
// own and must not turn into 0 or 1 merely by being shown.
class GroupDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        m_group = m_office.addGroup(QStringLiteral("Suppliers"), 20).value();
        // One switch of each kind: a Null that must survive, a 1 that must show as ticked, and a 1
        // behind the hidden box, which would turn into 0 if that box were saved.
        runInMain(QStringLiteral("UPDATE zmtGroup SET FileToCRMYN = NULL, FileToOutlookYN = 1, Outlook_CommonFolderYN = 1, "
                                 "SystemYN = 0 WHERE GroupID = ?"),
                  {m_group});
        gnEditGroupID = static_cast<qint32>(m_group);
    }
    // The column name goes into the statement's text, the key in as a parameter.
    QVariant field(const QString &name) const
    {
        return mainValue(QStringLiteral("SELECT %1 FROM zmtGroup WHERE GroupID = ?").arg(name), {m_group});
    }

    qint64 m_group = 0;
};

TEST_F(GroupDialog, CaptionsNameTheGroupAndTheNameIsNeverSaved)
{
    // The number comes back in the call zBuildTreeSOURCE(7) below: closing rebuilds the list the
    // user was in.
    gnListMode = 7;
    gnEditMode = 1; // a company just added is open behind it
    frmGroup_Edit dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Group Record"));
    // Both captions end in a path built from the group's name. The doubled backslashes are C++
    // escapes, so the path shown has single ones.
    EXPECT_EQ(check(dialog, QStringLiteral("chkOutlook_FileToGroupLevelYN"))->text(),
              QStringLiteral("File To Group Level (i.e. '\\Inbox FILED\\Suppliers')"));
    EXPECT_EQ(check(dialog, QStringLiteral("chkFileToOutlookYN"))->text(),
              QStringLiteral("File To Company Level (i.e. '\\Inbox FILED\\Suppliers\\<companyName>\\')"));
    EXPECT_TRUE(check(dialog, QStringLiteral("chkFileToOutlookYN"))->isChecked());
    EXPECT_FALSE(edit(dialog, QStringLiteral("txtGroupName"))->isEnabled());
    EXPECT_TRUE(check(dialog, QStringLiteral("chkOutlook_CommonFolderYN"))->isHidden());

    // setText() and setChecked() work on disabled and hidden controls too, so the test can make
    // changes a user could not and see that they are not stored.
    edit(dialog, QStringLiteral("txtGroupName"))->setText(QStringLiteral("Renamed"));
    check(dialog, QStringLiteral("chkOutlook_CommonFolderYN"))->setChecked(false);
    edit(dialog, QStringLiteral("txtRankingNoForPrimaryGroup"))->setText(QStringLiteral("5"));
    check(dialog, QStringLiteral("chkFileToJobYN"))->setChecked(true);
    edit(dialog, QStringLiteral("txtPathForCompanyDocs"))->setText(QStringLiteral("/srv/suppliers"));
    // The close box saves just as the Save button does; the fields below were changed and not
    // otherwise saved.
    dialog.close();

    EXPECT_EQ(field(QStringLiteral("GroupName")).toString(), QStringLiteral("Suppliers"));
    EXPECT_EQ(field(QStringLiteral("Outlook_CommonFolderYN")).toInt(), 1);
    EXPECT_EQ(field(QStringLiteral("RankingNoForPrimaryGroup")).toInt(), 5);
    EXPECT_EQ(field(QStringLiteral("FileToJobYN")).toInt(), 1);
    EXPECT_EQ(field(QStringLiteral("PathForCompanyDocs")).toString(), QStringLiteral("/srv/suppliers"));
    EXPECT_EQ(field(QStringLiteral("SystemYN")).toInt(), 0);
    // A switch nobody touched keeps its Null, which lets filing go ahead.
    EXPECT_TRUE(field(QStringLiteral("FileToCRMYN")).isNull());
    // The whole list of calls is compared, so an extra call or another order fails as well.
    EXPECT_EQ(m_screen.calls, (QStringList{QStringLiteral("zBuildTreeSOURCE(7)"), QStringLiteral("clearListSelection")}));
    // The mode belongs to the company behind the dialog. Changing it here would make that new
    // company look like an existing one.
    EXPECT_EQ(gnEditMode, 1);
}

TEST_F(GroupDialog, CancelChangesAndDeletesNothing)
{
    // Without a name the captions stop before the path, keeping the blank at their end.
    runInMain(QStringLiteral("UPDATE zmtGroup SET GroupName = NULL WHERE GroupID = ?"), {m_group});
    // The mode says "new", but it speaks of another record. Cancel must not take this group for a
    // new one and discard it, hence the checks on the flag and on the row count.
    gnEditMode = 1;
    gfNewRecordDiscardedYN = false;
    frmGroup_Edit dialog;
    dialog.show();
    EXPECT_EQ(check(dialog, QStringLiteral("chkOutlook_FileToGroupLevelYN"))->text(), QStringLiteral("File To Group Level "));
    EXPECT_EQ(check(dialog, QStringLiteral("chkFileToOutlookYN"))->text(), QStringLiteral("File To Company Level "));
    check(dialog, QStringLiteral("chkFileToCRMYN"))->setChecked(true);
    dialog.cmdCancel_Click();
    EXPECT_TRUE(gfCancelledYN);
    EXPECT_FALSE(gfNewRecordDiscardedYN);
    EXPECT_TRUE(field(QStringLiteral("FileToCRMYN")).isNull());
    EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM zmtGroup")), 1);
}

// A filing switch without a value shows as the filing acts on it (into the CRM action log, the
// mail-store folder and the document folders; not at the group level), and stays without a value
// until the user changes it.
TEST_F(GroupDialog, ANullSwitchShowsAsTheFilingActsOnItAndStaysNullUntilChanged)
{
    runInMain(QStringLiteral("UPDATE zmtGroup SET FileToCRMYN = NULL, FileToOutlookYN = NULL, FileToExploreYN = NULL, "
                             "Outlook_FileToGroupLevelYN = NULL WHERE GroupID = ?"),
              {m_group});
    const qint32 group = static_cast<qint32>(m_group);
    const struct {
        const char *box;
        // Asked of the filing's own functions while the fields are Null, so the boxes are compared
        // with what the filing does and not with values written out here.
        bool filed; // how the filing reads the Null
    } switches[] = {
        {"chkFileToCRMYN", Getf_Group_FileToCRMYN(group)},
        {"chkFileToOutlookYN", Getf_Group_FileToOutlookYN(group)},
        {"chkFileToExploreYN", Getf_Group_FileToExploreYN(group)},
        {"chkOutlook_FileToGroupLevelYN", Getf_Group_FileToGroupLevelYN(group)},
    };
    {
        // The block ends the first dialog before the second is made, which then loads the row
        // afresh.
        frmGroup_Edit dialog;
        dialog.show();
        for (const auto &sw : switches)
            EXPECT_EQ(check(dialog, QLatin1String(sw.box))->isChecked(), sw.filed) << sw.box;
        dialog.cmdSave_Click();
    }
    // mid(3) drops the prefix to get the field: "chkFileToCRMYN" gives "FileToCRMYN".
    for (const auto &sw : switches)
        EXPECT_TRUE(field(QLatin1String(sw.box).mid(3)).isNull()) << sw.box;

    {
        frmGroup_Edit dialog;
        dialog.show();
        // The box shows the Null as ticked, so one click unticks it and the save stores 0. That 0
        // is a real answer, and the filing now reads the switch as off.
        check(dialog, QStringLiteral("chkFileToCRMYN"))->click();
        dialog.cmdSave_Click();
    }
    EXPECT_EQ(field(QStringLiteral("FileToCRMYN")).toInt(), 0);
    EXPECT_FALSE(Getf_Group_FileToCRMYN(group));
    // A save that writes one switch leaves the untouched Null ones as they are.
    EXPECT_TRUE(field(QStringLiteral("FileToExploreYN")).isNull());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

using TopicDialog = DialogFixture;

// The topic travels in gsEmailSubjectForFilename: the dialog shows it on opening and writes the
// edited text back on closing. Cancel, or topics being off, leaves the subject as it was.
TEST_F(TopicDialog, TheTopicIsHandedBackUnlessCancelled)
{
    const struct {
        const char *name;
        bool topicsOn;
        bool staffGroups;
        std::function<void(frmEmail_Extra &)> close;
        bool cancelled;
        // What the global must hold afterwards. The two blanks after "Edited" show that the text
        // is handed back untrimmed.
        QString topic;
    } cases[] = {
        {"Save", true, false, [](frmEmail_Extra &d) { d.cmdSave_Click(); }, false, QStringLiteral("Edited  ")},
        {"the close box", true, true, [](frmEmail_Extra &d) { d.close(); }, false, QStringLiteral("Edited  ")},
        {"Cancel", true, true, [](frmEmail_Extra &d) { d.cmdCancel_Click(); }, true, QStringLiteral("Re: the subject")},
        {"topics off", false, false, [](frmEmail_Extra &d) { d.cmdSave_Click(); }, false, QStringLiteral("Re: the subject")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The switches and the subject are set again for each case and before the dialog is made,
        // as the last case may have left an edited topic behind.
        gfUseDescriptorInFileNameYN = c.topicsOn;
        gfActivateStaffGroupYN = c.staffGroups;
        gsEmailSubjectForFilename = QStringLiteral("Re: the subject");
        frmEmail_Extra dialog;
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Email Filing - Extra Info Required"));
        QLineEdit *topic = edit(dialog, QStringLiteral("txtEmailTopic"));
        EXPECT_EQ(topic->text(), QStringLiteral("Re: the subject"));
        // The topic box follows the topics switch and the extra-info label the staff groups, but
        // the topic's own label stays in every case.
        EXPECT_EQ(topic->isHidden(), !c.topicsOn);
        EXPECT_EQ(control<QLabel>(dialog, QStringLiteral("lblAdditionalEmailInfoReqd"))->isHidden(), !c.staffGroups);
        EXPECT_FALSE(control<QLabel>(dialog, QStringLiteral("lblEmailTopic"))->isHidden());
        // Typed even where the box is hidden: with topics off, Save must not hand this text back.
        topic->setText(QStringLiteral("Edited  "));
        c.close(dialog);
        EXPECT_EQ(gfCancelledYN, c.cancelled);
        EXPECT_EQ(gsEmailSubjectForFilename, c.topic);
    }
    EXPECT_TRUE(m_ui.calls().empty());
}

} // namespace
} // namespace zym::test
