// Tests of showing one company's or job's filed e-mails on the filing screen.
#include "filer/lists/EmailListMethods.h"

#include "filer/core/Globals.h"
#include "tests/filer/lists/ListsFixture.h"
#include "tests/filer/lists/RecordingScreen.h"

namespace zym::test {
namespace {

class EmailListShortcut : public ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        m_previous = FilingScreenLink::setCurrent(&m_screen);
    }
    void TearDown() override
    {
        FilingScreenLink::setCurrent(m_previous);
        ListsFixture::TearDown();
    }

    RecordingScreen m_screen;

private:
    FilingScreenLink *m_previous = nullptr;
};

TEST_F(EmailListShortcut, TheFiledEmailsOfAJobOrCompany)
{
    gnCurCompanyID = 4;
    gnFilter_MailboxID = 2;
    gnListMode = 8;
    gnSelInOutID = 1;
    gnSelFiledStatusID = 3;
    gfFolderEditModeYN = true;
    emList_Show_CoJob(
        [this] {
            m_screen.calls << QStringLiteral("dialog closed");
            return true;
        },
        99, 6, 12);
    EXPECT_EQ(gnFilter_JobID, 12);
    EXPECT_EQ(gnFilter_CompanyContactID, 6);
    EXPECT_EQ(gnFilter_CompanyID, 4); // from gnCurCompanyID, not the argument
    EXPECT_EQ(gnFilter_MailboxID, 2);
    EXPECT_EQ(gnListMode, 1);
    EXPECT_EQ(gsSortField, QStringLiteral("EmailSentDateTime"));
    EXPECT_EQ(gnSelFiledStatusID, 2);
    EXPECT_EQ(gnSelInOutID, 0);
    EXPECT_EQ(gnFilter_AgeDays, 365);
    EXPECT_FALSE(gfFolderEditModeYN); // the mode would hide the list
    // The dialog closes (and saves) before the screen changes at all.
    EXPECT_EQ(m_screen.calls, (QStringList{QStringLiteral("dialog closed"), QStringLiteral("selectFiledStatus(2)"),
                                           QStringLiteral("setAgeDaysFiled(365)"), QStringLiteral("setSearchText()"),
                                           QStringLiteral("zListView1_Refresh1(0, 2)"), QStringLiteral("zSetLabels")}));
}

// A dialog whose save was refused stays open, and the screen stays as it is. While an action of the
// screen holds the moves (the click that opened the dialog for an allocation), the list moves on
// only once the last hold has gone, with the company the dialog left, whatever the action set since.
TEST_F(EmailListShortcut, TheListMovesOnlyOnceTheDialogHasClosedAndTheHoldsHaveGone)
{
    const QStringList moved{QStringLiteral("selectFiledStatus(2)"), QStringLiteral("setAgeDaysFiled(365)"),
                            QStringLiteral("setSearchText()"), QStringLiteral("zListView1_Refresh1(0, 2)"),
                            QStringLiteral("zSetLabels")};
    gnListMode = 1;
    gnSelFiledStatusID = 3;
    emList_Show_CoJob([] { return false; }, 0, 0, 12);
    EXPECT_TRUE(m_screen.calls.isEmpty()) << m_screen.calls.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(gnListMode, 1);
    EXPECT_EQ(gnSelFiledStatusID, 3);

    gnCurCompanyID = 4;
    {
        const ScreenMoveHold outer;
        {
            const ScreenMoveHold inner;
            emList_Show_CoJob([] { return true; }, 0, 0, 12);
            m_screen.calls << QStringLiteral("allocated");
        }
        gnCurCompanyID = 0;
        m_screen.calls << QStringLiteral("inner hold gone");
        EXPECT_EQ(gnListMode, 1);
        EXPECT_EQ(gnSelFiledStatusID, 3);
    }
    EXPECT_EQ(m_screen.calls, QStringList({QStringLiteral("allocated"), QStringLiteral("inner hold gone")}) + moved);
    EXPECT_EQ(gnFilter_CompanyID, 4);
    EXPECT_EQ(gnFilter_JobID, 12);
    EXPECT_EQ(gnSelFiledStatusID, 2);
}

} // namespace
} // namespace zym::test
