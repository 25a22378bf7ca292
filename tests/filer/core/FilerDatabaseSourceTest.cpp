// Tests of the settings getters reading and writing the real data files through the filer's data source.
#include "filer/core/FilerDatabaseSource.h"

#include "filer/core/FilerSettings.h"
#include "filer/core/Globals.h"
#include "tests/filer/core/FilerDataFixture.h"

namespace zym::test {
namespace {

// These cases run the settings getters against real data files, with FilerDataFixture providing
// the office and the installed data source. Each one seeds a row or an ini value, calls a getter
// and then reads the table directly, which shows both what was returned and what was written back.
class FilerDatabaseSourceTest : public FilerDataFixture {};

TEST_F(FilerDatabaseSourceTest, GroupIdsAreFoundByNameWithoutRegardToCase)
{
    const Result<qint64> client = m_office.addGroup(QStringLiteral("client"), 1);
    ASSERT_TRUE(client);
    EXPECT_EQ(Getf_GroupID_Client(), client.value());
    // A group that does not exist gives 0, and no box is shown for it.
    EXPECT_EQ(Getf_GroupID_Supplier(), 0);
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(FilerDatabaseSourceTest, AMailboxSettingIsReadFromItsRowAndItsDefaultWrittenBackWithTheAuditFields)
{
    const Result<qint64> mailbox = m_office.addMailbox(0, QStringLiteral("Box"), QStringLiteral("b@example.com"), QStringLiteral("box"));
    ASSERT_TRUE(mailbox);
    // The getter takes its mailbox from this global, so it must be set before the first read.
    gnMailboxID = static_cast<qint32>(mailbox.value());
    EXPECT_EQ(prmGetf_EmailListAgeDays(), 30);
    // The NULL forces the default, and the marker 'old' makes any rewrite of the timestamp
    // visible.
    runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET EmailListAgeDays = NULL, LastUpdatedTS = 'old'"));
    EXPECT_EQ(prmGetf_EmailListAgeDays(), 90);
    // The getter returned 90 and also stored it in the row.
    EXPECT_EQ(valueIn(layout().emailFile(), QStringLiteral("SELECT EmailListAgeDays FROM zmtMailbox")).toInt(), 90);
    EXPECT_NE(valueIn(layout().emailFile(), QStringLiteral("SELECT LastUpdatedTS FROM zmtMailbox")), QVariant(QStringLiteral("old")));
}

TEST_F(FilerDatabaseSourceTest, TheExchangeServerNameIsCopiedFromTheSettingsFileIntoParam)
{
    setIni(QStringLiteral("Login"), QStringLiteral("ExchangeServerName"), QStringLiteral("mail.example.com"));
    EXPECT_EQ(prmGetf_ExchangeServerName(), QStringLiteral("mail.example.com"));
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT ParamValue FROM Param WHERE ParamName = 'ExchangeServerName'")),
              QVariant(QStringLiteral("mail.example.com")));
}

} // namespace
} // namespace zym::test
