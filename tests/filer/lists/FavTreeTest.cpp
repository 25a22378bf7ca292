// Tests of the favourites tree: Junk and Personal, a contact's companies, jobs and disciplines from the favourites cache, and the clicked e-mail's contact.
#include "filer/lists/FavTree.h"

#include "filer/core/EmailList.h"
#include "filer/core/Globals.h"
#include "tests/filer/lists/TreeFixture.h"

#include <QDate>

namespace zym::test {
namespace {

const QString kJunkAndPersonal = QStringLiteral("jun | Junk\nPer | Personal");

class FavTree : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        // Ann's e-mails went to Peak, to jobs of both Acme companies (job 100 under two spellings of
        // the company's name), to a job completed since, to a job number no job has, and to a
        // company row without a name; one favourite has neither company nor job. Bob has one of his own.
        runIn(layout().emailFile(),
              QStringLiteral("INSERT INTO EmailFolder (CompanyContactID, CompanyID, JobID, JobNo, JobName, CompanyName) VALUES "
                             "(1, 5, NULL, NULL, NULL, 'Peak Prospects'), "
                             "(1, 1, 1, '100', 'New Wing', 'Acme Ltd'), "
                             "(1, 1, 1, '100', 'New Wing', 'ACME LIMITED'), "
                             "(1, 2, 2, '101', 'Roof', 'Acme Ltd'), "
                             "(1, 1, 3, '102', 'Old Hall', 'Acme Ltd'), "
                             "(1, 1, NULL, '999', 'Lost', 'Acme Ltd'), "
                             "(1, 7, NULL, NULL, NULL, NULL), "
                             "(1, NULL, NULL, NULL, NULL, 'Nobody'), "
                             "(2, 1, 5, '103', 'Roof', 'Bolt Supplies')"));
        // The favourites cache is loaded as the destination tree's first build loads it.
        Filer_BuildTreeDEST2_NEW_yyAppends();
        // Disciplines are shown until switched off; these cases are about the favourites alone.
        setDisciplines("0");
    }

    void setDisciplines(const char *value)
    {
        runIn(layout().mainFile(), QStringLiteral("DELETE FROM Param WHERE ParamName = 'ActivateStaffGroupYN'"));
        const Status set = m_office.setParam(QStringLiteral("ActivateStaffGroupYN"), QString::fromLatin1(value));
        ASSERT_TRUE(set) << set.errorText().toStdString();
    }
};

TEST_F(FavTree, AContactsFoldersWithoutDisciplines)
{
    gnCurCompanyContactID = 1;
    Filer_BuildTreeDEST3_NEW(m_tree);

    // Job 100 stands once though two rows name it; the completed job 102 is found by its number.
    EXPECT_EQ(dumpTree(m_tree), lines({"jun | Junk",
                                       "Per | Personal",
                                       "Com7 | Com7",
                                       "Job01 |  100",
                                       "Job02 |  101",
                                       "Job03 |  102",
                                       "Job00 |  999",
                                       "Com5 | Peak Prospects"}));
    for (int i = 1; i <= m_tree.nodeCount(); ++i) {
        EXPECT_EQ(m_tree.nodeImage(i), QStringLiteral("Folder"));
        EXPECT_FALSE(m_tree.isExpanded(i));
    }
    EXPECT_TRUE(takeErrors().isEmpty());
}

TEST_F(FavTree, JobsHoldEveryDisciplineWhenDisciplinesAreOn)
{
    setDisciplines("True");
    gnCurCompanyContactID = 2;
    Filer_BuildTreeDEST3_NEW(m_tree);
    EXPECT_EQ(dumpTree(m_tree), lines({"jun | Junk",
                                       "Per | Personal",
                                       "Job05 |  103",
                                       "  Stg1:5 | ",
                                       "  Stg2:5 | ARC",
                                       "  Stg3:5 | ENG"}));

    // A job in two favourite rows is built once, and the build goes on to the next favourites.
    gnCurCompanyContactID = 1;
    Filer_BuildTreeDEST3_NEW(m_tree);
    const QString dump = dumpTree(m_tree);
    EXPECT_TRUE(dump.startsWith(lines({"jun | Junk", "Per | Personal", "Com7 | Com7", "Job01 |  100", "  Stg1:1 | ",
                                       "  Stg2:1 | ARC", "  Stg3:1 | ENG", "Job02 |  101"})))
        << dump.toStdString();
    EXPECT_TRUE(dump.endsWith(lines({"Job00 |  999", "Com5 | Peak Prospects"}))) << dump.toStdString();
    EXPECT_EQ(m_tree.childIndexes(m_tree.indexOfKey(QStringLiteral("Job03"))).size(), 3);
    EXPECT_TRUE(takeErrors().isEmpty());

    setDisciplines("0");
    gnCurCompanyContactID = 2;
    Filer_BuildTreeDEST3_NEW(m_tree);
    EXPECT_EQ(dumpTree(m_tree), lines({"jun | Junk", "Per | Personal", "Job05 |  103"}));
}

TEST_F(FavTree, NoContactOrNoFavouritesLeaveJunkAndPersonal)
{
    for (const qint32 contact : {0, 3, 999}) {
        SCOPED_TRACE(contact);
        gnCurCompanyContactID = contact;
        Filer_BuildTreeDEST3_NEW(m_tree);
        EXPECT_EQ(dumpTree(m_tree), kJunkAndPersonal);
    }
    EXPECT_TRUE(takeErrors().isEmpty());
}

// A click on an e-mail takes the e-mail's contact from the work list, then builds the tree for it.
TEST_F(FavTree, TheClickedEmailsContactChoosesTheFavourites)
{
    const qint64 fromAnn = addEmail({.contactId = 1});
    const qint64 unknownSender = addEmail({});
    emList_LOAD(QString(), 0, 3, 0, 0, QDate(), QDate());

    struct Case {
        qint64 email;
        qint32 contact;
        qint64 nodes;
    };
    const Case cases[] = {{fromAnn, 1, 8}, {unknownSender, 0, 2}, {99999, 0, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.email);
        gnCurCompanyContactID = 42;
        gnCurCompanyContactID = listedEmailContactId(static_cast<qint32>(c.email));
        EXPECT_EQ(gnCurCompanyContactID, c.contact);
        Filer_BuildTreeDEST3_NEW(m_tree);
        EXPECT_EQ(m_tree.nodeCount(), c.nodes);
    }
}

TEST_F(FavTree, TheFavouritesCacheIsLoadedOnlyWhileEmpty)
{
    const auto cached = [this] {
        return valueIn(workFile(), QStringLiteral("SELECT count(*) FROM yyEmailFolder")).toLongLong();
    };
    EXPECT_EQ(cached(), 9);
    // Completed jobs lose their id in the cache.
    EXPECT_TRUE(valueIn(workFile(), QStringLiteral("SELECT JobID FROM yyEmailFolder WHERE JobNo = '102'")).isNull());

    runIn(layout().emailFile(), QStringLiteral("INSERT INTO EmailFolder (CompanyContactID, CompanyID) VALUES (3, 2)"));
    Filer_BuildTreeDEST2_NEW_yyAppends();
    EXPECT_EQ(cached(), 9);

    runInWork(QStringLiteral("DELETE FROM yyEmailFolder"));
    Filer_BuildTreeDEST2_NEW_yyAppends();
    EXPECT_EQ(cached(), 10);
}

} // namespace
} // namespace zym::test
