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
    emList_Show_CoJob([this] { m_screen.calls << QStringLiteral("dialog closed"); }, 99, 6, 12);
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
    // The dialog closes (and saves) before the list is loaded.
    EXPECT_EQ(m_screen.calls, (QStringList{QStringLiteral("selectFiledStatus(2)"), QStringLiteral("setAgeDaysFiled(365)"),
                                           QStringLiteral("setSearchText()"), QStringLiteral("dialog closed"),
                                           QStringLiteral("zListView1_Refresh1(0, 2)"), QStringLiteral("zSetLabels")}));
}

} // namespace
} // namespace zym::test
