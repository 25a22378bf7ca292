// Tests of the View entries' list choices behind the settings lock, and of the record dialogs a click on a record list opens.
#include "filer/lists/ListMenu.h"
#include "filer/lists/RecordDialogs.h"

#include "filer/core/Globals.h"
#include "tests/filer/lists/ListsFixture.h"
#include "tests/filer/lists/RecordingDialogs.h"

namespace zym::test {
namespace {

class ListChoices : public ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        gnListMode = 1;
        gsSortField = QStringLiteral("EmailSentDateTime");
    }
    void TearDown() override
    {
        RecordDialogs::setCurrent(nullptr);
        ListsFixture::TearDown();
    }
};

TEST_F(ListChoices, AnAdministratorOpensEveryListWithItsSort)
{
    gnUserLevelID = 1;
    for (const RecordListMenuEntry &entry : kRecordListMenu) {
        // Set again for every entry, because the contact list's entry sets it to 0 and the entries
        // after it would then no longer find 5.
        gnCurCompanyID = 5;
        ASSERT_TRUE(Filer_ChooseRecordList(entry)) << entry.caption;
        EXPECT_EQ(gnListMode, entry.listType);
        EXPECT_EQ(gsSortField, QLatin1String(entry.sortField));
        // The contact list from the menu lists the contacts of all companies.
        EXPECT_EQ(gnCurCompanyID, entry.listType == 5 ? 0 : 5) << entry.caption;
    }
    // An administrator is let through without being asked for anything.
    EXPECT_TRUE(m_ui.callsOf(UiCallKind::Input).empty());
}

TEST_F(ListChoices, TheLockGuardsTheAdministrationListsAndARefusalChangesNothing)
{
    gnUserLevelID = 3;
    QStringList locked;
    for (const RecordListMenuEntry &entry : kRecordListMenu) {
        // A cancel is queued for every entry, whether or not it asks. Where the lock does ask, the
        // cancel counts as a refusal and the choice returns false.
        m_ui.queueInputCancel();
        const bool chosen = Filer_ChooseRecordList(entry);
        if (!chosen) {
            locked << QLatin1String(entry.caption);
            EXPECT_EQ(gnListMode, 1);
            EXPECT_EQ(gsSortField, QStringLiteral("EmailSentDateTime"));
        }
        // An accepted choice has changed both, so they go back to the start values before the next
        // entry can be refused.
        gnListMode = 1;
        gsSortField = QStringLiteral("EmailSentDateTime");
    }
    EXPECT_EQ(locked, (QStringList{"Mailbox List", "Group List", "User List", "Disciplines / Staff Groups"}));
}

TEST_F(ListChoices, TheEmailListEntryClearsTheFiltersAndShowsNotAllocatedOfBothDirections)
{
    gnFilter_CompanyID = 1;
    gnFilter_CompanyContactID = 2;
    gnFilter_JobID = 3;
    gnFilter_MailboxID = 4;
    gnFilter_UserIDNo = 5;
    gnFilter_AgeDays = 365;
    gnListMode = 4;
    gnSelFiledStatusID = 2;
    gnSelInOutID = 1;
    gsSortField = QStringLiteral("CompanyName");

    Filer_ChooseEmailList();

    // The age filter is left out of the sum because it goes from 365 to 5 and not to 0, as checked
    // below.
    EXPECT_EQ(gnFilter_CompanyID + gnFilter_CompanyContactID + gnFilter_JobID + gnFilter_MailboxID + gnFilter_UserIDNo, 0);
    EXPECT_EQ(gnListMode, 1);
    EXPECT_EQ(gsSortField, QStringLiteral("EmailSentDateTime"));
    EXPECT_EQ(gnSelFiledStatusID, 3);
    EXPECT_EQ(gnSelInOutID, 0);
    EXPECT_EQ(gnFilter_AgeDays, 5);
}

TEST_F(ListChoices, AClickOnARecordOpensItsDialogOnItsId)
{
    RecordingDialogs dialogs;
    RecordDialogs::setCurrent(&dialogs);
    // Each case gives the list type, the global that receives the id, the dialog and whether it is
    // modal; the mailbox dialog is the one that is not.
    const struct {
        qint32 listType;
        qint32 *global;
        RecordDialog dialog;
        bool modal;
    } cases[] = {
        {2, &gnEditMailboxGroupID, RecordDialog::MailboxGroup, true}, {4, &gnCurCompanyID, RecordDialog::Company, true},
        {5, &gnCurCompanyContactID, RecordDialog::Contact, true},     {6, &gnEditMailboxID, RecordDialog::Mailbox, false},
        {7, &gnEditGroupID, RecordDialog::Group, true},               {8, &gnCurJobID, RecordDialog::Job, true},
        {9, &gnEditUserIDNo, RecordDialog::User, true},               {11, &gnEditStaffGroupID, RecordDialog::StaffGroup, true},
    };
    qint32 id = 40;
    for (const auto &c : cases) {
        dialogs.shown.clear();
        // The id grows with each case, from mta41 for list 2 to mta48 for list 11, so a value left
        // over from an earlier case cannot pass for the right one.
        Filer_ListView1_OpenRecord(c.listType, QStringLiteral("mta%1").arg(++id));
        EXPECT_EQ(*c.global, id) << c.listType;
        ASSERT_EQ(dialogs.shown.size(), 1) << c.listType;
        EXPECT_EQ(dialogs.shown.first(), std::make_pair(c.dialog, c.modal)) << c.listType;
    }

    // The favourite folders and the e-mail list open nothing here.
    dialogs.shown.clear();
    Filer_ListView1_OpenRecord(3, QStringLiteral("mta7"));
    Filer_ListView1_OpenRecord(1, QStringLiteral("Ema7"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(ListChoices, UntilTheDialogsAreInPlaceARecordIsReportedAsNotAvailable)
{
    // No dialogs are registered here. The id is still taken from the key, 3 from "mta3", before
    // the message stands in for the dialog.
    Filer_ListView1_OpenRecord(4, QStringLiteral("mta3"));
    EXPECT_EQ(gnCurCompanyID, 3);
    EXPECT_EQ(shown(UiCallKind::Message), QStringList{"Option Not Yet Available!"});
}

} // namespace
} // namespace zym::test
