// Tests of the group filing switches, the primary-group lookup with its repair, and the company name.
#include "agent/core/GroupSwitches.h"

#include "common/DataFiles.h"

#include "tests/agent/core/AgentFixture.h"
#include "tests/support/WriteLockHolder.h"


namespace zym::test {
namespace {

// Checks the switches and document path read from zmtGroup, the primary group kept in
// Company.GroupID_Primary, and the company name. The helpers insert groups, companies and the
// CompanyGroup links between them, and primary() reads the stored group directly, past the
// functions under test. Looking up a missing primary group picks one of the linked groups by
// ranking and stores it for that company. Update_PrimaryGroupID(0) names no single company and
// also gives a group without a ranking the value 50.
class GroupSwitches : public AgentFixture {
protected:
    qint64 addGroup(const QVariant &ranking, const QVariant &crm, const QVariant &explore, const QVariant &outlook,
                    const QVariant &groupLevel, const QVariant &path)
    {
        mainExec(QStringLiteral("INSERT INTO zmtGroup (GroupName, RankingNoForPrimaryGroup, FileToCRMYN, FileToExploreYN, "
                                "FileToOutlookYN, Outlook_FileToGroupLevelYN, PathForCompanyDocs) VALUES ('G', ?, ?, ?, ?, ?, ?)"),
                 {ranking, crm, explore, outlook, groupLevel, path});
        // The id has to be taken before the next insert on this connection, as lastInsertId()
        // knows only the latest one.
        return mainDb().lastInsertId();
    }
    qint64 addCompany(const QString &name, const QVariant &primary)
    {
        mainExec(QStringLiteral("INSERT INTO Company (CompanyName, GroupID_Primary) VALUES (?, ?)"), {name, primary});
        return mainDb().lastInsertId();
    }
    void join(qint64 companyId, qint64 groupId)
    {
        mainExec(QStringLiteral("INSERT INTO CompanyGroup (CompanyID, GroupID) VALUES (?, ?)"), {companyId, groupId});
    }
    // A NULL reads as 0 here, so the result cannot tell an unset primary group from a stored 0.
    qint64 primary(qint64 companyId)
    {
        return mainValue(QStringLiteral("SELECT GroupID_Primary FROM Company WHERE CompanyID = ?"), {companyId}).toLongLong();
    }
};

TEST_F(GroupSwitches, SwitchTable)
{
    const QVariant null;
    const qint64 nulls = addGroup(10, null, null, null, null, null);
    const qint64 on = addGroup(10, 1, -1, 1, 1, QStringLiteral("/srv/clients/"));
    const qint64 off = addGroup(10, 0, 0, 0, 0, QString());
    struct Case {
        const char *name;
        qint32 groupId;
        bool outlook, groupLevel, notCrm, notExplore;
        QString path;
    };
    // The two Not getters are the reverse of their columns: a FileToCRMYN of 0 gives notCrm true.
    // NULL counts as on for Outlook, CRM and Explore, but as off for the group level. Group 0 and
    // an unknown id are not the same: 0 gives false throughout, while 999 counts as not filing to
    // CRM or Explore.
    const Case cases[] = {
        {"group 0", 0, false, false, false, false, QString()},
        {"row with Null fields", qint32(nulls), true, false, false, false, QString()},
        {"row with values on", qint32(on), true, true, false, false, QStringLiteral("/srv/clients/")},
        {"row with values off", qint32(off), false, false, true, true, QString()},
        {"id without a row", 999, false, false, true, true, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Getf_Group_FileToOutlookYN(c.groupId), c.outlook);
        EXPECT_EQ(Getf_Group_FileToGroupLevelYN(c.groupId), c.groupLevel);
        EXPECT_EQ(Getf_Group_NotFileToCRMYN(c.groupId), c.notCrm);
        EXPECT_EQ(Getf_Group_NotFileToExploreYN(c.groupId), c.notExplore);
        EXPECT_EQ(Getf_Group_PathForCompanyDocs(c.groupId), c.path);
    }
    EXPECT_EQ(uiCallCount(), 0);
    // The log gathers the texts of the whole table, so this shows that each was written at least
    // once, not for which group.
    EXPECT_TRUE(logTexts().contains(QStringLiteral("Group File to CRM..")));
    EXPECT_TRUE(logTexts().contains(QStringLiteral("Group File to Explore..")));
}

TEST_F(GroupSwitches, MissingPrimaryGroupIsRepairedOnFirstLookup)
{
    // The supplier group is created and linked first, so the client group can win only by its
    // ranking of 10 against 20, not by a lower id or an earlier link.
    const qint64 supplier = addGroup(20, QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral("/srv/suppliers/"));
    const qint64 client = addGroup(10, QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral("/srv/clients/"));
    const qint64 unranked = addGroup(QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QString());
    const qint64 both = addCompany(QStringLiteral("Acme"), 0);
    join(both, supplier);
    join(both, client);
    const qint64 lonely = addCompany(QStringLiteral("Loner"), QVariant());
    const qint64 onlyUnranked = addCompany(QStringLiteral("Odd"), 0);
    join(onlyUnranked, unranked);
    const qint64 other = addCompany(QStringLiteral("Other"), 0);
    join(other, supplier);

    EXPECT_EQ(Getf_PrimaryGroupID_FromID(qint32(both)), client); // the lower ranking wins
    EXPECT_EQ(primary(both), client);
    EXPECT_EQ(primary(other), 0); // only the company asked for is worked out
    EXPECT_EQ(Getf_Company_GroupPathForCompanyDocs(qint32(both)), QStringLiteral("/srv/clients/"));
    EXPECT_EQ(Getf_PrimaryGroupID_FromID(qint32(lonely)), 0);
    // A linked group without a ranking is not picked by this lookup, unlike in
    // Update_PrimaryGroupID(0), where it counts as 50.
    EXPECT_EQ(Getf_PrimaryGroupID_FromID(qint32(onlyUnranked)), 0);
    EXPECT_EQ(Getf_PrimaryGroupID_FromID(0), 0);
    EXPECT_EQ(Getf_Company_GroupPathForCompanyDocs(qint32(lonely)), QString());
    EXPECT_EQ(uiCallCount(), 0);
    const QStringList texts = logTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Step Test - Getf_PrimaryGroupID_FromID 2")));
    // The log covers all the lookups above, so none of them may have written this step.
    EXPECT_FALSE(texts.contains(QStringLiteral("Step Test - Getf_PrimaryGroupID_FromID 3")));
}

TEST_F(GroupSwitches, RecomputingAllCompaniesRanksUnrankedGroupsAt50)
{
    // The unranked group is taken as 50, which is below 60, so it beats the group that was given a
    // ranking.
    const qint64 ranked = addGroup(60, QVariant(), QVariant(), QVariant(), QVariant(), QString());
    const qint64 unranked = addGroup(QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QString());
    const qint64 company = addCompany(QStringLiteral("Acme"), 0);
    join(company, ranked);
    join(company, unranked);
    Update_PrimaryGroupID(0);
    EXPECT_EQ(primary(company), unranked);
    // The 50 is written into the group's row and not just assumed while comparing.
    EXPECT_EQ(mainValue(QStringLiteral("SELECT RankingNoForPrimaryGroup FROM zmtGroup WHERE GroupID = ?"), {unranked}).toInt(), 50);
}

// Another program started from the same folder holds the work database (its import writing the
// staging tables there): the primary groups are worked out all the same, without waiting for it,
// as nothing of the recomputation passes through that file.
TEST_F(GroupSwitches, RecomputingThePrimaryGroupsNeedsNothingOfTheWorkDatabase)
{
    const qint64 client = addGroup(10, QVariant(), QVariant(), QVariant(), QVariant(), QString());
    const qint64 supplier = addGroup(20, QVariant(), QVariant(), QVariant(), QVariant(), QString());
    const qint64 both = addCompany(QStringLiteral("Acme"), 0);
    join(both, supplier);
    join(both, client);
    // The work database is opened before the lock is taken, so the opening itself cannot run into
    // the lock.
    ASSERT_TRUE(TempDB());
    WriteLockHolder other(prmGetf_TempDataFileRef());
    // If no lock were held, the rest would pass and prove nothing. The holder lives to the end of
    // the test, so the recomputation runs while it exists.
    ASSERT_TRUE(other.holding());
    Update_PrimaryGroupID(0);
    EXPECT_EQ(primary(both), client);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join('\n').toStdString();
}

TEST_F(GroupSwitches, CompanyNames)
{
    const qint64 company = addCompany(QStringLiteral("Acme Supplies"), 0);
    const qint64 unnamed = addCompany(QString(), 0);
    // NULL is set outright, so the case does not depend on how the empty QString was stored by
    // addCompany().
    mainExec(QStringLiteral("UPDATE Company SET CompanyName = NULL WHERE CompanyID = ?"), {unnamed});
    EXPECT_EQ(Getf_CompanyName(qint32(company)), QStringLiteral("Acme Supplies"));
    EXPECT_EQ(Getf_CompanyName(qint32(unnamed)), QString());
    // Id 0, an id without a row and a NULL name all give the same empty text, so a caller cannot
    // tell them apart by it.
    EXPECT_EQ(Getf_CompanyName(0), QString());
    EXPECT_EQ(Getf_CompanyName(999), QString());
}

} // namespace
} // namespace zym::test
