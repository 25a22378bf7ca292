// Tests of the destination-tree click: its decision table, the records its "New" nodes make, the contact nodes, folder-edit mode, e-mail nodes, and the favourites click.
#include "filer/filing/TreeClick.h"

#include "filer/lists/TreeKeys.h"

#include "filer/core/Globals.h"
#include "tests/filer/filing/FilingFixture.h"

#include <stdexcept>

namespace zym::test {
namespace {

TEST(TreeClickDecision, TheNodeKeyDecidesWhatAClickDoes)
{
    using K = TreeClickKind;
    struct Case {
        const char *key;
        const char *parent;
        TreeClickDecision decision;
    };
    const Case cases[] = {
        {"NewClient", "By Client/Job", {.kind = K::NewCompany, .allocates = true, .contactStep = true}},
        {"NewProspect", "By Prospect/Contact", {.kind = K::NewCompany, .allocates = true, .contactStep = true}},
        {"NewSupplier", "By Supplier", {.kind = K::NewCompany, .allocates = true, .contactStep = true}},
        {"NewCompany", "By Company/Contact", {.kind = K::NewCompany, .allocates = true, .contactStep = true}},
        {"NewJob", "By Job", {.kind = K::NewJob, .allocates = true}},
        {"NewJob1", "By Job/Discipline", {.kind = K::NewJob, .allocates = true}},
        {"Com12NewJob@1", "Com12@1", {.kind = K::NewJob, .allocates = true}},
        {"ConP4@5", "Com5@5", {.kind = K::ProspectContact, .companyId = 5, .contactId = 4, .allocates = true}},
        {"ConP4@5", "", {.kind = K::ProspectContact, .contactId = 4}},
        {"CoCoCo5@7", "By Company/Contact", {.kind = K::CompanyContact, .companyId = 5, .allocates = true, .contactStep = true}},
        {"CoCoCo4:5@7", "CoCoCo5@7", {.kind = K::CompanyContact, .companyId = 5, .contactId = 4, .allocates = true}},
        {"Stg2:1@6", "Job11@6", {.kind = K::Discipline, .allocates = true}},
        {"Stg2:1@6", "", {.kind = K::Discipline}},
        {"Job11@6", "By Job/Discipline", {.kind = K::JobOnly}},
        {"Ema77", "Com3@3", {.kind = K::EmailNode, .emailId = 77}},
        {"Com3@1", "By Client/Job", {.kind = K::Folder, .allocates = true}},
        {"Job01@1", "Com1@1", {.kind = K::Folder, .allocates = true}},
        {"Job21@2", "By Job", {.kind = K::Folder, .allocates = true}},
        {"By Client/Job", "", {.kind = K::Root}},
        {"By Company/Contact", "", {.kind = K::Root}},
        {"By Job", "", {.kind = K::Root}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " under " + c.parent);
        EXPECT_EQ(treeClickDecision(QString::fromLatin1(c.key), QString::fromLatin1(c.parent)), c.decision);
    }
}

class TreeClick : public FilingFixture {
protected:
    void SetUp() override
    {
        FilingFixture::SetUp();
        m_stranger = addMail(QStringLiteral("Enquiry"), QStringLiteral("'Dee Smith'"), QStringLiteral("dee@new.test"));
        showList();
        select({m_stranger});
        buildDestination(kTreeModeClientJob);
        for (qint32 mode : {kTreeModeJob, kTreeModeJobDiscipline, kTreeModeSupplier, kTreeModeProspect,
                            kTreeModeCompanyContact})
            Filer_BuildTreeDEST2_NEW_Build_One(m_form, m_form.destination, mode);
    }

    void click(const QString &nodeKey) { zTreeview2_Click(m_form, destinationNode(nodeKey)); }
    qint32 contactOf(qint64 email) const { return listRow(email).value(QStringLiteral("CompanyContactID")).toInt(); }
    QString under(const QString &nodeKey) const
    {
        const int node = m_form.destination.indexOfKey(nodeKey);
        const int parent = node != 0 ? m_form.destination.parentIndex(node) : 0;
        return parent != 0 ? m_form.destination.nodeKey(parent) : QString();
    }
    qint32 lastCompany() const { return valueIn(layout().mainFile(), QStringLiteral("SELECT MAX(CompanyID) FROM Company")).toInt(); }

    qint64 m_stranger = 0;
};

// "<New Client>" proposes the sender's name without its apostrophes, keeps the company its dialog
// saved, puts its node under "By Client/Job", makes the sender its contact and allocates to it.
TEST_F(TreeClick, ANewClientIsMadeFromTheSenderAndTakesTheEmail)
{
    m_dialogs.company = [] { gsEditCompanyName = QStringLiteral("Smith Surveys"); };
    click(QStringLiteral("NewClient"));

    const qint32 company = lastCompany();
    EXPECT_EQ(company, 7);
    EXPECT_EQ(m_dialogs.calls, QStringList{QStringLiteral("company(7, mode 1, modal)")});
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT CompanyName FROM Company WHERE CompanyID = 7")).toString(),
              QStringLiteral("Dee Smith"));
    const QString node = QStringLiteral("Com7@1");
    EXPECT_EQ(under(node), QStringLiteral("By Client/Job"));
    EXPECT_EQ(m_form.destination.nodeText(m_form.destination.indexOfKey(node)), QStringLiteral("Smith Surveys"));
    EXPECT_EQ(under(key(m_stranger)), node);
    EXPECT_EQ(listRow(m_stranger).value(QStringLiteral("CompanyID")).toInt(), 7);
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT CompanyID FROM CompanyContact WHERE CompanyContactID = ?"),
                      {contactOf(m_stranger)})
                  .toInt(),
              7);
    EXPECT_EQ(gnEditMode, 2);
    EXPECT_TRUE(takeErrors().isEmpty());
}

// "<New Company>" makes a supplier: its node goes under "By Supplier". A name the tree shows below
// its roots is refused and nothing allocated; a cancelled dialog allocates nothing and says nothing.
TEST_F(TreeClick, ANewCompanyJoinsTheSuppliersAndADiscardedOrShownOneTakesNothing)
{
    m_dialogs.company = [] { gsEditCompanyName = QStringLiteral("Fresh Timber"); };
    click(QStringLiteral("NewCompany"));
    EXPECT_EQ(under(QStringLiteral("Com7@3")), QStringLiteral("By Supplier"));
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT GroupID FROM CompanyGroup WHERE CompanyID = 7")).toInt(), 2);

    const qint64 second = addMail(QStringLiteral("Second"), QStringLiteral("Gus"), QStringLiteral("gus@new.test"));
    showList();
    select({second});
    m_dialogs.company = [] { gsEditCompanyName = QStringLiteral("bolt SUPPLIES"); };
    click(QStringLiteral("NewSupplier"));
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("Company already exists! New Record cancelled!")});
    EXPECT_TRUE(listKeys().contains(key(second)));
    EXPECT_EQ(listRow(second).value(QStringLiteral("FiledStatusID")).toInt(), 3);

    m_dialogs.company = [] { gfNewRecordDiscardedYN = true; };
    click(QStringLiteral("NewProspect"));
    EXPECT_TRUE(takeErrors().isEmpty());
    EXPECT_TRUE(listKeys().contains(key(second)));
    EXPECT_EQ(contactOf(second), 0);
    EXPECT_EQ(m_form.destination.childIndexes(destinationNode(QStringLiteral("By Prospect/Contact"))).size(), 2);
}

// "<New Job>" under a company makes a job of that company; under "By Job" one without; each node
// reads "number - name", and the e-mail goes to the job.
TEST_F(TreeClick, ANewJobIsMadeForTheCompanyItStandsUnderAndTakesTheEmail)
{
    m_dialogs.job = [] {
        gsEditJobNo = QStringLiteral("200");
        gsEditJobName = QStringLiteral("Extension");
    };
    click(QStringLiteral("Com1NewJob@1"));
    EXPECT_EQ(m_dialogs.calls, QStringList{QStringLiteral("job(8, mode 1)")});
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT CompanyID FROM Job WHERE JobID = 8")).toInt(), 1);
    EXPECT_EQ(under(QStringLiteral("Job08@1")), QStringLiteral("Com1@1"));
    EXPECT_EQ(m_form.destination.nodeText(m_form.destination.indexOfKey(QStringLiteral("Job08@1"))),
              QStringLiteral("200 - Extension"));
    EXPECT_EQ(under(key(m_stranger)), QStringLiteral("Job08@1"));
    EXPECT_EQ(listRow(m_stranger).value(QStringLiteral("JobID")).toInt(), 8);
    EXPECT_EQ(listRow(m_stranger).value(QStringLiteral("CompanyID")).toInt(), 1);

    const qint64 second = addMail(QStringLiteral("Second"), QStringLiteral("Gus"), QStringLiteral("gus@new.test"));
    showList();
    select({second});
    click(QStringLiteral("NewJob"));
    EXPECT_TRUE(valueIn(layout().mainFile(), QStringLiteral("SELECT CompanyID FROM Job WHERE JobID = 9")).isNull());
    EXPECT_EQ(under(QStringLiteral("Job29@2")), QStringLiteral("By Job"));
    EXPECT_EQ(listRow(second).value(QStringLiteral("JobID")).toInt(), 9);

    // A discarded job: no node, nothing allocated.
    const qint64 third = addMail(QStringLiteral("Third"), QStringLiteral("Hal"), QStringLiteral("hal@new.test"));
    showList();
    select({third});
    m_dialogs.job = [] { gfNewRecordDiscardedYN = true; };
    const qsizetype jobs = m_form.destination.childIndexes(destinationNode(QStringLiteral("By Job/Discipline"))).size();
    click(QStringLiteral("NewJob1"));
    EXPECT_EQ(m_form.destination.childIndexes(destinationNode(QStringLiteral("By Job/Discipline"))).size(), jobs);
    EXPECT_EQ(listRow(third).value(QStringLiteral("FiledStatusID")).toInt(), 3);
}

// A prospect's contact is stamped on the focused e-mail with its company, which takes the e-mail.
TEST_F(TreeClick, AProspectContactIsStampedOnTheFocusedEmail)
{
    click(QStringLiteral("ConP1@5"));
    EXPECT_EQ(contactOf(m_stranger), 1);
    EXPECT_EQ(listRow(m_stranger).value(QStringLiteral("CompanyID")).toInt(), 5);
    EXPECT_EQ(listRow(m_stranger).value(QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_EQ(under(key(m_stranger)), QStringLiteral("ConP1@5"));
    EXPECT_EQ(gnCurCompanyContactID, 1);
}

// "By Company/Contact": a contact node is stamped; a company node finds the sender's contact (a
// contact without company joins it) or makes one in it.
TEST_F(TreeClick, TheCompanyContactGroupingFindsJoinsOrMakesTheSendersContact)
{
    click(QStringLiteral("CoCoCo3:2@7"));
    EXPECT_EQ(contactOf(m_stranger), 3);
    EXPECT_EQ(listRow(m_stranger).value(QStringLiteral("CompanyID")).toInt(), 2);

    runIn(layout().mainFile(), QStringLiteral("UPDATE CompanyContact SET CompanyID = NULL WHERE CompanyContactID = 3"));
    const qint64 fromCat = addMail(QStringLiteral("From Cat"), QStringLiteral("Cat Cole"), QStringLiteral("cat@acme2.test"));
    const qint64 fromNew = addMail(QStringLiteral("From new"), QStringLiteral("Ivy Ng"), QStringLiteral("ivy@new.test"));
    showList();
    select({fromCat});
    click(QStringLiteral("CoCoCo5@7"));
    EXPECT_EQ(contactOf(fromCat), 3);
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT CompanyID FROM CompanyContact WHERE CompanyContactID = 3")).toInt(), 5);
    EXPECT_EQ(listRow(fromCat).value(QStringLiteral("CompanyID")).toInt(), 5);

    showList();
    select({fromNew});
    click(QStringLiteral("CoCoCo5@7"));
    const qint32 made = contactOf(fromNew);
    EXPECT_GT(made, 5);
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT CompanyID FROM CompanyContact WHERE CompanyContactID = ?"), {made})
                  .toInt(),
              5);
    EXPECT_EQ(listRow(fromNew).value(QStringLiteral("FiledStatusID")).toInt(), 1);
}

// A job of "By Job/Discipline" wants its discipline; the discipline takes the e-mail with its job.
TEST_F(TreeClick, AJobOfTheDisciplineGroupingWantsADiscipline)
{
    click(QStringLiteral("Job11@6"));
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("You must select a Discipline as well, not just the job!")});
    EXPECT_EQ(listRow(m_stranger).value(QStringLiteral("FiledStatusID")).toInt(), 3);
    click(QStringLiteral("Stg3:1@6"));
    EXPECT_EQ(listRow(m_stranger).value(QStringLiteral("JobID")).toInt(), 1);
    EXPECT_EQ(listRow(m_stranger).value(QStringLiteral("StaffGroupID")).toInt(), 3);
}

// An e-mail node asks first; Yes sends the e-mail back to Not Allocated and reloads the list.
TEST_F(TreeClick, AnEmailNodeOffersToUnallocateItsEmail)
{
    click(QStringLiteral("Com3@3"));
    ASSERT_EQ(under(key(m_stranger)), QStringLiteral("Com3@3"));
    ASSERT_FALSE(listKeys().contains(key(m_stranger)));

    m_ui.queueConfirm(false);
    click(key(m_stranger));
    EXPECT_EQ(shown(UiCallKind::Confirm), QStringList{QStringLiteral("Unallocate this email")});
    EXPECT_EQ(listRow(m_stranger).value(QStringLiteral("FiledStatusID")).toInt(), 1);

    m_ui.queueConfirm(true);
    click(key(m_stranger));
    EXPECT_EQ(m_form.destination.indexOfKey(key(m_stranger)), 0);
    EXPECT_EQ(emailRow(m_stranger).value(QStringLiteral("FiledStatusID")).toInt(), 3);
    EXPECT_EQ(listRow(m_stranger).value(QStringLiteral("FiledStatusID")).toInt(), 3);
    // The allocation was saved before the reload, which shows the e-mail again.
    EXPECT_EQ(emailRow(m_stranger).value(QStringLiteral("CompanyID_TEMP")).toInt(), 3);
    EXPECT_TRUE(listKeys().contains(key(m_stranger)));
}

// In folder-edit mode a click opens the node's record instead of allocating.
TEST_F(TreeClick, FolderEditModeOpensTheNodesRecord)
{
    gfFolderEditModeYN = true;
    const struct {
        const char *node;
        QStringList dialogs;
    } cases[] = {
        {"Com3@3", {"company(3, mode 2, modal)"}},
        // A "New" node still makes its record first; a company's "<New Job>" then opens the company.
        {"Com1NewJob@1", {"job(8, mode 1)", "company(1, mode 2, modal)"}},
        {"Job01@1", {"job(1, mode 2)"}},
        {"ConP1@5", {"contact(1, modal)"}},
        {"CoCoCo3:2@7", {"contact(3, modal)"}},
        {"CoCoCo2@7", {"company(2, mode 2, modal)"}},
        {"Stg3:1@6", {}},
        {"By Supplier", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.node);
        m_dialogs.calls.clear();
        click(QString::fromLatin1(c.node));
        EXPECT_EQ(m_dialogs.calls, c.dialogs);
    }
    EXPECT_EQ(listRow(m_stranger).value(QStringLiteral("FiledStatusID")).toInt(), 3);
    EXPECT_TRUE(listKeys().contains(key(m_stranger)));
}

// An error raised inside a click ends it and is reported with the step it had reached: 2 while the
// node's record is made, 7 in the click's own action. Nothing is allocated after it.
TEST_F(TreeClick, AnErrorInAClickIsReportedWithTheStepItReached)
{
    const auto fail = [] { throw std::runtime_error("the dialog failed"); };
    m_dialogs.company = fail;
    click(QStringLiteral("NewClient"));
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("zTreeview2_Click(): Error Step-2 the dialog failed")});

    gfFolderEditModeYN = true;
    m_dialogs.job = fail;
    click(QStringLiteral("Job01@1"));
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("zTreeview2_Click(): Error Step-7 the dialog failed")});
    EXPECT_EQ(listRow(m_stranger).value(QStringLiteral("FiledStatusID")).toInt(), 3);
    EXPECT_TRUE(listKeys().contains(key(m_stranger)));
}

// A root, empty space, or a record list in place of the e-mails: nothing is allocated.
TEST_F(TreeClick, ARootEmptySpaceOrARecordListAllocatesNothing)
{
    click(QStringLiteral("By Client/Job"));
    zTreeview2_Click(m_form, 0);
    EXPECT_TRUE(m_dialogs.calls.isEmpty());
    EXPECT_EQ(listRow(m_stranger).value(QStringLiteral("FiledStatusID")).toInt(), 3);

    gnListMode = 4;
    m_dialogs.company = [] { gsEditCompanyName = QStringLiteral("Listed"); };
    click(QStringLiteral("NewClient"));
    EXPECT_TRUE(valueIn(layout().mainFile(), QStringLiteral("SELECT CompanyName FROM Company WHERE CompanyID = 7"))
                    .toString()
                    .startsWith(QStringLiteral("<CompanyName>_")));
    EXPECT_EQ(contactOf(m_stranger), 0);
    EXPECT_EQ(listRow(m_stranger).value(QStringLiteral("FiledStatusID")).toInt(), 3);
    EXPECT_TRUE(takeErrors().isEmpty());
}

// The favourites: an e-mail node offers to unallocate; a folder takes the selection; the Quick-File
// Junk builds the favourites when they are not there yet.
TEST_F(TreeClick, TheFavouritesClickAndTheQuickFileJunk)
{
    Filer_QuickFile_JunkOrPersonal(m_form, kKeyJunk);
    EXPECT_EQ(m_form.favourites.nodeKey(m_form.favourites.selectedIndex()), QStringLiteral("jun"));
    EXPECT_EQ(listRow(m_stranger).value(QStringLiteral("DiscardYN")).toInt(), 1);
    const int junkEmail = m_form.favourites.indexOfKey(key(m_stranger));
    ASSERT_NE(junkEmail, 0);

    m_ui.queueConfirm(true);
    zTreeview3_Click(m_form, junkEmail);
    EXPECT_EQ(emailRow(m_stranger).value(QStringLiteral("FiledStatusID")).toInt(), 3);
    EXPECT_EQ(m_form.favourites.indexOfKey(key(m_stranger)), 0);
    EXPECT_TRUE(listKeys().contains(key(m_stranger)));

    select({m_stranger});
    zTreeview3_Click(m_form, favouriteNode(QStringLiteral("Per")));
    EXPECT_EQ(listRow(m_stranger).value(QStringLiteral("PersonalYN")).toInt(), 1);
    EXPECT_EQ(listRow(m_stranger).value(QStringLiteral("DiscardYN")).toInt(), 0);
}

} // namespace
} // namespace zym::test
