// Tests of the filer's primary-group recomputation and the group's document folder.
#include "filer/records/GroupMethods.h"

#include "common/GroupSwitches.h"

#include "tests/filer/records/RecordsFixture.h"

namespace zym::test {
namespace {

// Checks how the primary group of each company is worked out again from its CompanyGroup rows: the
// group with the lowest ranking number wins. SetUp makes groups and companies that cover a clear
// winner, a tie, no group and an unranked group, and gives each company a primary group of 99
// beforehand. A company that still has 99 after a run was therefore left alone. The tests differ
// in the company and group passed to the run, where 0 stands for all.
class PrimaryGroups : public RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        m_client = m_office.addGroup(QStringLiteral("Client"), 10).value();
        m_supplier = m_office.addGroup(QStringLiteral("Supplier"), 20).value();
        m_partner = m_office.addGroup(QStringLiteral("Partner"), 20).value();
        m_unranked = m_office.addGroup(QStringLiteral("Unranked"), 0).value();
        m_empty = m_office.addGroup(QStringLiteral("Nobody"), 40).value();
        // The ranking has to be null, not 0, for the group to count as unranked; 0 would be the
        // lowest number of all and win.
        runInMain(QStringLiteral("UPDATE zmtGroup SET RankingNoForPrimaryGroup = NULL WHERE GroupID = ?"), {m_unranked});
        // Cleared for all groups, so that the five counted after a full run were set by that run.
        runInMain(QStringLiteral("UPDATE zmtGroup SET SystemYN = 0"));
        // Companies with their groups; the primary group each has before the run is 99.
        m_both = company({m_supplier, m_client});
        // The partner row goes in first although the supplier group was made before it, so the tie
        // must be settled by the group's id and not by the order of the rows.
        m_tied = company({m_partner, m_supplier});
        m_lone = company({});
        m_onlyUnranked = company({m_unranked});
    }

    qint64 company(const QList<qint64> &groups)
    {
        const qint64 id = m_office.addCompany(QStringLiteral("Company %1").arg(++m_companies), QString(), 0, QString()).value();
        for (const qint64 group : groups)
            runInMain(QStringLiteral("INSERT INTO CompanyGroup (CompanyID, GroupID) VALUES (?, ?)"), {id, group});
        runInMain(QStringLiteral("UPDATE Company SET GroupID_Primary = 99 WHERE CompanyID = ?"), {id});
        return id;
    }
    qint64 primary(qint64 companyId) const
    {
        return mainCount(QStringLiteral("SELECT GroupID_Primary FROM Company WHERE CompanyID = ?"), {companyId});
    }
    // Returned as a QVariant so that a test can tell a null ranking from a number.
    QVariant ranking(qint64 groupId) const
    {
        return mainValue(QStringLiteral("SELECT RankingNoForPrimaryGroup FROM zmtGroup WHERE GroupID = ?"), {groupId});
    }

    qint64 m_client = 0, m_supplier = 0, m_partner = 0, m_unranked = 0, m_empty = 0;
    qint64 m_both = 0, m_tied = 0, m_lone = 0, m_onlyUnranked = 0;
    int m_companies = 0;
};

TEST_F(PrimaryGroups, ARunForAllCompanies)
{
    Group_UpdatePrimaryGroups(0, 0);
    // The client group wins with 10 against 20, although the supplier row was added first.
    EXPECT_EQ(primary(m_both), m_client);
    // Equally ranked groups: the first of them.
    EXPECT_EQ(primary(m_tied), std::min(m_supplier, m_partner));
    // A company without group rows has nothing to choose from and keeps the value it had.
    EXPECT_EQ(primary(m_lone), 99);
    // An unranked group counts as 50 from now on.
    EXPECT_EQ(ranking(m_unranked).toInt(), 50);
    EXPECT_EQ(primary(m_onlyUnranked), m_unranked);
    // All five are marked, the one without companies included.
    EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM zmtGroup WHERE SystemYN = 1")), 5);
    EXPECT_EQ(shown(UiCallKind::StatusShow), QStringList{QStringLiteral("Updating Primary Group field in Company table..")});
    EXPECT_FALSE(m_ui.statusVisible());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(PrimaryGroups, ARunForOneCompanyOrOneGroup)
{
    Group_UpdatePrimaryGroups(static_cast<qint32>(m_both), 0);
    EXPECT_EQ(primary(m_both), m_client);
    EXPECT_EQ(primary(m_tied), 99);
    // A run for one company does not fill in missing rankings; that is seen only after the run for
    // all.
    EXPECT_TRUE(ranking(m_unranked).isNull());

    // Counting only the supplier group's rows makes it the lowest for both its companies.
    Group_UpdatePrimaryGroups(0, static_cast<qint32>(m_supplier));
    EXPECT_EQ(primary(m_both), m_supplier);
    EXPECT_EQ(primary(m_tied), std::min(m_supplier, m_partner));
    // This company has no row in the supplier group, so the run for that group passes it by.
    EXPECT_EQ(primary(m_onlyUnranked), 99);
}

TEST_F(PrimaryGroups, AGroupsDocumentFolder)
{
    runInMain(QStringLiteral("UPDATE zmtGroup SET PathForCompanyDocs = '/docs/Clients' WHERE GroupID = ?"), {m_client});
    EXPECT_EQ(Getf_Group_PathForCompanyDocs(static_cast<qint32>(m_client)), QStringLiteral("/docs/Clients"));
    // A group without a path, group 0 and an unknown id all give an empty text, and none of them
    // shows an error.
    EXPECT_EQ(Getf_Group_PathForCompanyDocs(static_cast<qint32>(m_supplier)), QString());
    EXPECT_EQ(Getf_Group_PathForCompanyDocs(0), QString());
    EXPECT_EQ(Getf_Group_PathForCompanyDocs(999), QString());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

} // namespace
} // namespace zym::test
