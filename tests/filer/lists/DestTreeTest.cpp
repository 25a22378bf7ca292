// Tests of the destination tree: roots and their switches, every grouping built from the CRM, search, rebuilds, failures and the large-list question.
#include "filer/lists/DestTree.h"

#include "filer/lists/DestGroupings.h"
#include "filer/lists/TreeKeys.h"

#include "filer/core/Globals.h"
#include "tests/filer/lists/TreeFixture.h"

namespace zym::test {
namespace {

// The expected strings here are dumps of the tree: one line per node as "key | text", indented two
// spaces per level, compared whole, so order, keys, captions and nesting are all checked at once.
// A text that starts with a space shows as two spaces after the bar. This one is the state with no
// grouping built: six roots with one "New" node each, 12 nodes in all, the figure that the node
// counts in later tests start from.
const QString kRootsOnly = QStringLiteral("By Client/Job | By Client/Job\n"
                                          "  NewClient | <New Client>\n"
                                          "By Job | By Job\n"
                                          "  NewJob | <New Job>\n"
                                          "By Job/Discipline | By Job/Discipline\n"
                                          "  NewJob1 | <New Job1>\n"
                                          "By Supplier | By Supplier\n"
                                          "  NewSupplier | <New Supplier>\n"
                                          "By Prospect/Contact | By Prospect/Contact\n"
                                          "  NewProspect | <New Prospect>\n"
                                          "By Company/Contact | By Company/Contact\n"
                                          "  NewCompany | <New Company>");

// Each grouping's branch built from the fixture's CRM with an empty search box.
const QString kClientJob = QStringLiteral("By Client/Job | By Client/Job\n"
                                          "  NewClient | <New Client>\n"
                                          "  Com1@1 | Acme Ltd\n"
                                          "    Com1NewJob@1 | <New Job>\n"
                                          "    Job01@1 |  100\n"
                                          "  Com2@1 | Acme Ltd\n"
                                          "    Com2NewJob@1 | <New Job>\n"
                                          "    Job02@1 |  101\n"
                                          "  Com3@1 | Bolt Supplies\n"
                                          "    Com3NewJob@1 | <New Job>\n"
                                          "    Job05@1 |  103");
// A record key is a prefix for the grouping, the record id and "@" with the mode number. Job 1 is
// Job01@1 by client, Job21@2 here and Job11@6 by discipline, so the digit after "Job" belongs to
// the prefix and is not part of the id. The number in the text is the job number: id 5 is job 103.
const QString kJob = QStringLiteral("By Job | By Job\n"
                                    "  NewJob | <New Job>\n"
                                    "  Job21@2 | 100 - New Wing\n"
                                    "  Job22@2 | 101 - Roof\n"
                                    "  Job25@2 | 103 - Roof\n"
                                    "  Job26@2 | 104 - Loose\n"
                                    "  Job27@2 | 105 - Dormant job");
// Bolt Supplies also stands under the clients as Com3@1. The suffix @3 is what keeps the two nodes
// apart, since company id and "Com" prefix are the same.
const QString kSupplier = QStringLiteral("By Supplier | By Supplier\n"
                                         "  NewSupplier | <New Supplier>\n"
                                         "  Com3@3 | Bolt Supplies\n"
                                         "  Com6@3 | O'Brien & Sons");
const QString kProspect = QStringLiteral("By Prospect/Contact | By Prospect/Contact\n"
                                         "  NewProspect | <New Prospect>\n"
                                         "  Com5@5 | Peak Prospects\n"
                                         "    ConP1@5 |  ann@peak.test");
// The discipline nodes carry the job id after the colon, as in Stg2:4@6 below job 4. ARC and ENG
// repeat under each job, so without that id the second job's nodes would collide with the first's.
// Jobs are expected in order of number, which puts job 4, numbered 0, ahead of job 1, numbered
// 100.
const QString kJobDiscipline = QStringLiteral("By Job/Discipline | By Job/Discipline\n"
                                              "  NewJob1 | <New Job1>\n"
                                              "  Job14@6 | 0 - Sketch\n"
                                              "    Stg2:4@6 |  ARC\n"
                                              "    Stg3:4@6 |  ENG\n"
                                              "  Job11@6 | 100 - New Wing\n"
                                              "    Stg2:1@6 |  ARC\n"
                                              "    Stg3:1@6 |  ENG\n"
                                              "  Job12@6 | 101 - Roof\n"
                                              "    Stg2:2@6 |  ARC\n"
                                              "    Stg3:2@6 |  ENG\n"
                                              "  Job15@6 | 103 - Roof\n"
                                              "    Stg2:5@6 |  ARC\n"
                                              "    Stg3:5@6 |  ENG\n"
                                              "  Job16@6 | 104 - Loose\n"
                                              "    Stg2:6@6 |  ARC\n"
                                              "    Stg3:6@6 |  ENG\n"
                                              "  Job17@6 | 105 - Dormant job\n"
                                              "    Stg2:7@6 |  ARC\n"
                                              "    Stg3:7@6 |  ENG");
// A contact's key holds the contact id and then the company id: CoCoCo2:1@7 is contact 2 of
// company 1. The companies stand by name rather than by id, so 6 (O'Brien) comes before 5 (Peak),
// and a company without a listed contact still gets its node.
const QString kCompanyContact = QStringLiteral("By Company/Contact | By Company/Contact\n"
                                               "  NewCompany | <New Company>\n"
                                               "  CoCoCo1@7 | Acme Ltd\n"
                                               "    CoCoCo2:1@7 |  bob@acme.test\n"
                                               "  CoCoCo2@7 | Acme Ltd\n"
                                               "    CoCoCo3:2@7 |  cat@acme2.test\n"
                                               "  CoCoCo3@7 | Bolt Supplies\n"
                                               "  CoCoCo6@7 | O'Brien & Sons\n"
                                               "  CoCoCo5@7 | Peak Prospects\n"
                                               "    CoCoCo1:5@7 |  ann@peak.test");

// The branch is held by reference, so an entry must refer to a string that outlives the table, as
// the constants above do.
struct Grouping {
    qint32 mode;
    const QString &branch;
};
const Grouping kGroupings[] = {
    {kTreeModeClientJob, kClientJob}, {kTreeModeJob, kJob},
    {kTreeModeSupplier, kSupplier},   {kTreeModeProspect, kProspect},
    {kTreeModeJobDiscipline, kJobDiscipline}, {kTreeModeCompanyContact, kCompanyContact},
};

// GoogleTest makes a new fixture object for each test, but not for each pass of a loop inside one.
// Tests that run a table of cases therefore have to clear the tree, the box, the switches or the
// recorded UI calls themselves before the next case.
class DestTree : public TreeFixture {
protected:
    // A Param switch with this stored value (a null QVariant: a row without a value).
    void setSwitch(const QString &name, const QVariant &value)
    {
        // Any earlier row goes first, so the same switch can be set repeatedly within one test and
        // the new value stands alone.
        runIn(layout().mainFile(), QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {name});
        const Status set = m_office.setParam(name, value);
        // A failing ASSERT in a helper leaves only the helper; the calling test goes on, with the
        // failure recorded.
        ASSERT_TRUE(set) << set.errorText().toStdString();
    }

    // The keys below a root, in tree order, without its "New" node.
    QStringList branchKeys(qint32 mode) const
    {
        QStringList keys;
        const QStringList dump = dumpTree(m_tree, rootKeyOfMode(mode)).split(QLatin1Char('\n'));
        for (qsizetype i = 2; i < dump.size(); ++i)
            keys << dump.at(i).trimmed().section(QStringLiteral(" | "), 0, 0);
        return keys;
    }

    QStringList topLevelKeys() const
    {
        QStringList keys;
        // Node indexes run from 1 to nodeCount(). Index 0 means no node, both as the parent of a
        // root and as the answer for a key that is not found.
        for (int i = 1; i <= m_tree.nodeCount(); ++i)
            if (m_tree.parentIndex(i) == 0)
                keys << m_tree.nodeKey(i);
        return keys;
    }

    // Companies beyond the fixture's, deactivated, so that only the count grows.
    void addDeactivatedCompanies(int count)
    {
        // The recursion starts at 1 and adds rows while i is below the count, so 994 gives 994
        // rows and 1 gives just the seed row. A count of 0 would still insert one company. A
        // second call starts again at "Filler 1", so names may repeat.
        runIn(layout().mainFile(),
              QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                             "INSERT INTO Company (CompanyName, DeactivatedYN) SELECT 'Filler ' || i, 1 FROM n"),
              {count});
    }
};

TEST_F(DestTree, RootsFollowTheirSwitches)
{
    // The third argument asks for the roots and the fourth names the grouping to fill. With
    // kTreeModeNone the roots get nothing but their "New" nodes.
    Filer_BuildTreeDEST2_NEW(m_box, m_tree, true, kTreeModeNone);
    EXPECT_EQ(dumpTree(m_tree), kRootsOnly);

    struct Case {
        QList<std::pair<const char *, QVariant>> switches;
        QStringList roots;
    };
    const QStringList all{QStringLiteral("By Client/Job"),     QStringLiteral("By Job"),
                          QStringLiteral("By Job/Discipline"), QStringLiteral("By Supplier"),
                          QStringLiteral("By Prospect/Contact"), QStringLiteral("By Company/Contact")};
    // A missing row, a row without a value and "-1" all leave a root on; "0" and "False" turn it
    // off. By Job/Discipline, index 2 of the list, depends on two switches and goes when either of
    // them is off, which is why the third and fourth cases expect the same five roots. The last
    // case turns everything off and expects an empty top level.
    const Case cases[] = {
        {{{"FileToClientJobYN", QVariant()}, {"FileToJobYN", QStringLiteral("-1")}}, all},
        {{{"FileToClientJobYN", QStringLiteral("False")}}, all.mid(1)},
        {{{"ActivateStaffGroupYN", QStringLiteral("True")}, {"FileToJobStaffGroupYN", QStringLiteral("0")}},
         {all.at(0), all.at(1), all.at(3), all.at(4), all.at(5)}},
        {{{"ActivateStaffGroupYN", QStringLiteral("0")}, {"FileToJobStaffGroupYN", QStringLiteral("True")}},
         {all.at(0), all.at(1), all.at(3), all.at(4), all.at(5)}},
        {{{"FileToClientJobYN", QStringLiteral("0")},
          {"FileToJobYN", QStringLiteral("0")},
          {"ActivateStaffGroupYN", QStringLiteral("0")},
          {"FileToSupplierYN", QStringLiteral("0")},
          {"FileToProspectYN", QStringLiteral("0")},
          {"FileToAllCo", QStringLiteral("False")}},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.roots.join(QLatin1Char(',')).toStdString());
        // All seven switches are removed before each case, because a case names just the ones it
        // changes and would otherwise inherit those of the case before.
        for (const char *name : {"FileToClientJobYN", "FileToJobYN", "ActivateStaffGroupYN", "FileToJobStaffGroupYN",
                                 "FileToSupplierYN", "FileToProspectYN", "FileToAllCo"})
            runIn(layout().mainFile(), QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {QString::fromLatin1(name)});
        for (const auto &[name, value] : c.switches)
            setSwitch(QString::fromLatin1(name), value);
        // Without this the roots of the previous case would still be there, and asking for them
        // again reports a duplicate key.
        m_tree.clear();
        Filer_BuildTreeDEST2_NEW(m_box, m_tree, true, kTreeModeNone);
        EXPECT_EQ(topLevelKeys(), c.roots);
        // One child means the "New" node alone: showing a root must not load its records.
        for (const QString &root : c.roots)
            EXPECT_EQ(m_tree.childIndexes(m_tree.indexOfKey(root)).size(), 1);
        EXPECT_TRUE(takeErrors().isEmpty());
    }
}

TEST_F(DestTree, EveryGroupingFromTheCrm)
{
    for (const Grouping &g : kGroupings) {
        SCOPED_TRACE(g.mode);
        m_tree.clear();
        Filer_BuildTreeDEST2_NEW(m_box, m_tree, true, g.mode);
        EXPECT_EQ(dumpTree(m_tree, rootKeyOfMode(g.mode)), g.branch);
        // This covers the whole tree, roots and "New" nodes included, and not just the branch that
        // was built.
        for (int i = 1; i <= m_tree.nodeCount(); ++i)
            EXPECT_EQ(m_tree.nodeImage(i), QStringLiteral("Folder"));
        EXPECT_TRUE(takeErrors().isEmpty());
    }
    // These numbers belong to no grouping. The build must still supply the roots, add no records
    // and not fail.
    for (const qint32 mode : {0, 4, 8}) {
        m_tree.clear();
        Filer_BuildTreeDEST2_NEW(m_box, m_tree, true, mode);
        EXPECT_EQ(dumpTree(m_tree), kRootsOnly);
    }
}

// Two open jobs of one client that share a job number are two folders: each has its node under the
// client, so either can be chosen.
TEST_F(DestTree, TwoJobsOfOneClientWithOneNumberAreBothShown)
{
    // The fixture already has a job 100 for this client. The new one differs in its id, which
    // becomes part of the key: an id of 8 would give Job08@1. Both nodes read " 100", so a key
    // made from the number would clash and one of the jobs would be missing.
    const Result<qint64> annexe = m_office.addJob(QStringLiteral("100"), QStringLiteral("Annexe"), 1);
    ASSERT_TRUE(annexe) << annexe.errorText().toStdString();
    Filer_BuildTreeDEST2_NEW(m_box, m_tree, true, kTreeModeClientJob);
    const int client = m_tree.indexOfKey(QStringLiteral("Com1@1"));
    ASSERT_NE(client, 0);
    QStringList jobs;
    for (const int child : m_tree.childIndexes(client))
        jobs << m_tree.nodeKey(child) + QStringLiteral(" | ") + m_tree.nodeText(child);
    EXPECT_EQ(jobs, (QStringList{QStringLiteral("Com1NewJob@1 | <New Job>"), QStringLiteral("Job01@1 |  100"),
                                 QStringLiteral("Job0%1@1 |  100").arg(annexe.value())}));
    EXPECT_TRUE(takeErrors().isEmpty());
}

// Keys carry their grouping and their record, so every grouping shows all of its records whatever
// was built before: a supplier that is also a client, a contact and a company of one id, two
// companies of one name.
TEST_F(DestTree, ARecordStandsInEveryGroupingThatListsIt)
{
    Filer_BuildTreeDEST2_NEW(m_box, m_tree, true, kTreeModeNone);
    // The groupings are built into one tree without clearing it, in an order that differs from
    // that of the roots. A key shared by two groupings would show up as a missing node or a
    // reported error. Bolt Supplies, for instance, must end up as Com3@1, Com3@3 and CoCoCo3@7.
    for (const qint32 mode : {1, 3, 5, 7, 2, 6})
        Filer_BuildTreeDEST2_NEW_Build_One(m_box, m_tree, mode);

    QStringList branches;
    // The caption of a root is also its key, so it can be handed to dumpTree directly. The
    // branches are gathered in root order, which the expected list below has to follow.
    for (const TreeRoot &root : kTreeRoots)
        branches << dumpTree(m_tree, root.caption);
    EXPECT_EQ(branches.join(QLatin1Char('\n')),
              QStringList({kClientJob, kJob, kJobDiscipline, kSupplier, kProspect, kCompanyContact}).join(QLatin1Char('\n')));
    EXPECT_TRUE(takeErrors().isEmpty());
}

TEST_F(DestTree, TheSearchTextFiltersEachGroupingAsPlainText)
{
    struct Case {
        qint32 mode;
        const char *search;
        QStringList keys;
    };
    // "_" and "%" are SQL wildcards and would list every row if they reached a LIKE pattern
    // unescaped; a lone quote would break a statement put together from text. A match on a parent
    // or a child brings the nodes that belong to it: "New Wing" is a job name, yet its client
    // Com1@1 is listed too, and "Sketch" keeps both disciplines of job 4. "acme2" occurs only in a
    // contact's address, and still the company above it is shown.
    const Case cases[] = {
        {2, "roof", {QStringLiteral("Job22@2"), QStringLiteral("Job25@2")}},
        {2, "102", {}}, // a completed job is not listed, though its number matches
        {2, "_", {}},
        {2, "'", {}},
        {1, "acme",
         {QStringLiteral("Com1@1"), QStringLiteral("Com1NewJob@1"), QStringLiteral("Job01@1"), QStringLiteral("Com2@1"),
          QStringLiteral("Com2NewJob@1"), QStringLiteral("Job02@1")}},
        {1, "New Wing", {QStringLiteral("Com1@1"), QStringLiteral("Com1NewJob@1"), QStringLiteral("Job01@1")}},
        {3, "o'brien", {QStringLiteral("Com6@3")}},
        {3, "%", {}},
        {5, "PEAK", {QStringLiteral("Com5@5"), QStringLiteral("ConP1@5")}},
        {5, "ann@", {}}, // prospects are searched by company name only
        {6, "Sketch", {QStringLiteral("Job14@6"), QStringLiteral("Stg2:4@6"), QStringLiteral("Stg3:4@6")}},
        {7, "acme2", {QStringLiteral("CoCoCo2@7"), QStringLiteral("CoCoCo3:2@7")}},
        {7, "Dormant", {}}, // a deactivated company is not listed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search);
        m_tree.clear();
        m_box.m_text = QString::fromUtf8(c.search);
        // The roots are not asked for, but the tree has just been cleared and an empty tree gets
        // them anyway.
        Filer_BuildTreeDEST2_NEW(m_box, m_tree, false, c.mode);
        EXPECT_EQ(branchKeys(c.mode), c.keys);
        EXPECT_TRUE(takeErrors().isEmpty());
    }
}

// Groupings 1, 2 and 6 replace their branch; 3, 5 and 7 add what is not there yet, so a record that
// no longer matches stays until the tree is cleared. A second build never reports a duplicate.
TEST_F(DestTree, RebuildingAGroupingReplacesOrAddsToItsBranch)
{
    struct Case {
        qint32 mode;
        const char *change;
        const char *key;
        bool stays;
    };
    // The changes are not undone between cases, so each one uses a record that the earlier cases
    // left listed. Job 1 is closed by the first case; the second could not use it again, because
    // its key has to be present after the first build.
    const Case cases[] = {
        {1, "UPDATE Job SET JobStatusID = 3 WHERE JobID = 1", "Job01@1", false},
        {2, "UPDATE Job SET JobStatusID = 3 WHERE JobID = 5", "Job25@2", false},
        {6, "UPDATE Job SET JobStatusID = 4 WHERE JobID = 2", "Job12@6", false},
        {3, "UPDATE Company SET DeactivatedYN = 1 WHERE CompanyID = 3", "Com3@3", true},
        {5, "UPDATE CompanyContact SET Email = NULL WHERE CompanyContactID = 1", "ConP1@5", true},
        {7, "UPDATE Company SET DeactivatedYN = 1 WHERE CompanyID = 1", "CoCoCo1@7", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        m_tree.clear();
        Filer_BuildTreeDEST2_NEW(m_box, m_tree, false, c.mode);
        EXPECT_NE(m_tree.indexOfKey(QString::fromLatin1(c.key)), 0);
        const QString first = dumpTree(m_tree);
        Filer_BuildTreeDEST2_NEW_Build_One(m_box, m_tree, c.mode);
        // Nothing in the data has changed yet, so both ways of rebuilding must give the same tree,
        // in the same order and without a second copy of any node.
        EXPECT_EQ(dumpTree(m_tree), first);

        runIn(layout().mainFile(), QString::fromLatin1(c.change));
        Filer_BuildTreeDEST2_NEW_Build_One(m_box, m_tree, c.mode);
        EXPECT_EQ(m_tree.indexOfKey(QString::fromLatin1(c.key)) != 0, c.stays);
        EXPECT_TRUE(takeErrors().isEmpty());
    }
}

TEST_F(DestTree, AGroupingWhoseRootIsOffReportsOrKeepsQuiet)
{
    struct Case {
        const char *switchName;
        qint32 mode;
        QStringList errors;
    };
    const QString notFound = QStringLiteral("Element not found");
    // The outcome differs by grouping: 1, 5 and 7 stay silent when their root is absent, 2 and 3
    // report once, and 6 reports twice. A change to how a build looks up its root will show here
    // first.
    const Case cases[] = {
        {"FileToClientJobYN", 1, {}}, // the grouping itself is switched off
        {"FileToJobYN", 2, {notFound}},
        {"FileToSupplierYN", 3, {notFound}},
        {"ActivateStaffGroupYN", 6, {notFound, notFound}}, // its "New" node, then its first job
        {"FileToProspectYN", 5, {}},
        {"FileToAllCo", 7, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.switchName);
        setSwitch(QString::fromLatin1(c.switchName), QStringLiteral("0"));
        m_tree.clear();
        Filer_BuildTreeDEST2_NEW(m_box, m_tree, false, c.mode);
        EXPECT_EQ(m_tree.indexOfKey(rootKeyOfMode(c.mode)), 0);
        // Of the 12 nodes of the bare tree, the root that is off and its "New" node are missing.
        // Exactly 10 also shows that no record was attached somewhere else.
        EXPECT_EQ(m_tree.nodeCount(), 10);
        EXPECT_EQ(takeErrors(), c.errors);
        // A row without a value counts as on, so this brings the root back for the next case.
        setSwitch(QString::fromLatin1(c.switchName), QVariant());
    }
}

TEST_F(DestTree, AQueryThatCannotRunIsReportedAndKeepsWhatItMust)
{
    struct Case {
        qint32 mode;
        const char *prefix;
        QString after; // the root's branch after the failed build
    };
    // What survives depends on when a build empties its branch. Groupings 1 and 6 still hold their
    // earlier nodes after the failure, while grouping 2 has already dropped its jobs and is left
    // with the "New" node.
    const Case cases[] = {
        {1, "Fn: Filer_BuildTreeDEST2_NEW() ", kClientJob},
        {2, "", QStringLiteral("By Job | By Job\n  NewJob | <New Job>")},
        {6, "", kJobDiscipline},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        m_tree.clear();
        Filer_BuildTreeDEST2_NEW(m_box, m_tree, false, c.mode);
        // With the table renamed, a query that names Job fails when it runs. The name is put back
        // straight after the build, since the next case needs a working table for its first build.
        runIn(layout().mainFile(), QStringLiteral("ALTER TABLE Job RENAME TO JobAway"));
        Filer_BuildTreeDEST2_NEW_Build_One(m_box, m_tree, c.mode);
        runIn(layout().mainFile(), QStringLiteral("ALTER TABLE JobAway RENAME TO Job"));

        EXPECT_EQ(dumpTree(m_tree, rootKeyOfMode(c.mode)), c.after);
        const QStringList errors = takeErrors();
        // The count has to be asserted, not just expected, because front() on an empty list is
        // undefined.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.front().startsWith(QString::fromLatin1(c.prefix))) << errors.front().toStdString();
        EXPECT_TRUE(errors.front().contains(QStringLiteral("Job"))) << errors.front().toStdString();
        // The progress line must be taken down on the failing path as well.
        EXPECT_FALSE(m_ui.statusVisible());
    }
}

TEST_F(DestTree, ManyCompaniesAskForAFilterFirst)
{
    // The fixture has 6 companies, so this makes exactly 1000, the highest count that builds
    // without a question. Deactivated companies are counted although they are not listed, which is
    // why the branch still equals the usual one.
    addDeactivatedCompanies(994); // 1000 companies
    Filer_BuildTreeDEST2_NEW(m_box, m_tree, false, kTreeModeCompanyContact);
    EXPECT_TRUE(m_ui.callsOf(UiCallKind::Input).empty());
    EXPECT_EQ(m_box.shown, QStringList{QString()});
    EXPECT_EQ(dumpTree(m_tree, rootKeyOfMode(kTreeModeCompanyContact)), kCompanyContact);

    addDeactivatedCompanies(1); // 1001
    // An empty answer stands for cancelling the question, which is different from entering some
    // text.
    struct Case {
        std::optional<QString> answer;
        QStringList keys;
    };
    // Cancelling does not stop the build: it goes on without a filter and lists all companies with
    // their contacts. An entered text filters the branch just as if it had been typed into the
    // box.
    const Case cases[] = {
        {QStringLiteral("acme"),
         {QStringLiteral("CoCoCo1@7"), QStringLiteral("CoCoCo2:1@7"), QStringLiteral("CoCoCo2@7"),
          QStringLiteral("CoCoCo3:2@7")}},
        {std::nullopt,
         {QStringLiteral("CoCoCo1@7"), QStringLiteral("CoCoCo2:1@7"), QStringLiteral("CoCoCo2@7"),
          QStringLiteral("CoCoCo3:2@7"), QStringLiteral("CoCoCo3@7"), QStringLiteral("CoCoCo6@7"),
          QStringLiteral("CoCoCo5@7"), QStringLiteral("CoCoCo1:5@7")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.value_or(QStringLiteral("(cancel)")).toStdString());
        m_ui.reset();
        // The question is asked only when the box is empty, so a text left by the previous case
        // would suppress it.
        m_box.m_text.clear();
        m_box.shown.clear();
        if (c.answer)
            m_ui.queueInput(*c.answer);
        else
            m_ui.queueInputCancel();
        m_tree.clear();
        Filer_BuildTreeDEST2_NEW(m_box, m_tree, false, kTreeModeCompanyContact);

        const std::vector<UiCall> asked = m_ui.callsOf(UiCallKind::Input);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked.front().text, QStringLiteral("There are too many records to show all rows. Please enter a filter"));
        EXPECT_EQ(asked.front().defaultText, QStringLiteral("a"));
        // The answer is written to the box once, and a cancelled question writes an empty text.
        EXPECT_EQ(m_box.shown, QStringList{c.answer.value_or(QString())});
        EXPECT_EQ(branchKeys(kTreeModeCompanyContact), c.keys);
    }

    // A text already in the box is used as it is.
    m_ui.reset();
    m_box.m_text = QStringLiteral("peak");
    m_box.shown.clear();
    m_tree.clear();
    Filer_BuildTreeDEST2_NEW(m_box, m_tree, false, kTreeModeCompanyContact);
    // There are still 1001 companies; the text in the box alone is enough to avoid the question,
    // and the box is not written to either.
    EXPECT_TRUE(m_ui.callsOf(UiCallKind::Input).empty());
    EXPECT_TRUE(m_box.shown.isEmpty());
    EXPECT_EQ(branchKeys(kTreeModeCompanyContact),
              QStringList({QStringLiteral("CoCoCo5@7"), QStringLiteral("CoCoCo1:5@7")}));
}

TEST_F(DestTree, BuildOneSelectsTheRootOfItsMode)
{
    Filer_BuildTreeDEST2_NEW(m_box, m_tree, true, kTreeModeNone);
    // The first build makes UI calls of its own. They are dropped so that the check for no calls
    // sees only what modes 0 and 4 do.
    m_ui.reset();
    for (const qint32 mode : {0, 4}) {
        Filer_BuildTreeDEST2_NEW_Build_One(m_box, m_tree, mode);
        EXPECT_EQ(dumpTree(m_tree), kRootsOnly);
        EXPECT_TRUE(m_ui.calls().empty());
    }

    Filer_BuildTreeDEST2_NEW_Build_One(m_box, m_tree, kTreeModeSupplier);
    EXPECT_EQ(m_tree.selectedIndex(), m_tree.indexOfKey(QStringLiteral("By Supplier")));
    EXPECT_EQ(dumpTree(m_tree, QStringLiteral("By Supplier")), kSupplier);

    // With the root gone, building its grouping must report once and add nothing. The report here
    // carries the function name, unlike the plain "Element not found" that the full build gives
    // when this root is switched off.
    m_tree.removeNode(m_tree.indexOfKey(QStringLiteral("By Job")));
    Filer_BuildTreeDEST2_NEW_Build_One(m_box, m_tree, kTreeModeJob);
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("Filer_BuildTreeDEST2_NEW_Build_One(): Element not found")});
    EXPECT_EQ(m_tree.indexOfKey(QStringLiteral("Job21@2")), 0);
}

TEST_F(DestTree, ExpandingARootBuildsItsGroupingOnce)
{
    Filer_BuildTreeDEST2_NEW(m_box, m_tree, true, kTreeModeNone);
    // The index is looked up on each use, since positions shift as nodes are removed, whereas keys
    // stay the same.
    const auto index = [this](const char *key) { return m_tree.indexOfKey(QString::fromLatin1(key)); };

    // A collapse sets the grouping and builds nothing.
    zTreeView2_ExpandCollapse(m_box, m_tree, false, index("By Job"));
    EXPECT_EQ(gnTreeMode, kTreeModeJob);
    EXPECT_EQ(m_tree.selectedIndex(), index("By Job"));
    EXPECT_EQ(dumpTree(m_tree), kRootsOnly);

    // The root holds only its "New" node at this point, and that is what lets the expansion build
    // it.
    zTreeView2_ExpandCollapse(m_box, m_tree, true, index("By Job"));
    EXPECT_EQ(dumpTree(m_tree, QStringLiteral("By Job")), kJob);

    // Built once: a later expansion leaves the branch as it is.
    runIn(layout().mainFile(), QStringLiteral("UPDATE Job SET JobStatusID = 3 WHERE JobID = 1"));
    zTreeView2_ExpandCollapse(m_box, m_tree, true, index("By Job"));
    // Grouping 2 replaces its branch, so a rebuild would have dropped job 1, which was closed just
    // before. Finding it still there proves that nothing was built.
    EXPECT_NE(index("Job21@2"), 0);

    // A node below a root is only selected.
    zTreeView2_ExpandCollapse(m_box, m_tree, true, index("By Prospect/Contact"));
    EXPECT_EQ(gnTreeMode, kTreeModeProspect);
    zTreeView2_ExpandCollapse(m_box, m_tree, true, index("Com5@5"));
    EXPECT_EQ(gnTreeMode, kTreeModeProspect);
    EXPECT_EQ(m_tree.selectedIndex(), index("Com5@5"));

    // A root holding two children is built again; its new rows join it.
    Filer_TreeNode_RemoveChildren(m_tree, QStringLiteral("By Supplier"));
    m_tree.addNode(QStringLiteral("By Supplier"), QStringLiteral("NewSupplier"), QStringLiteral("<New Supplier>"), gsImgNode);
    m_tree.addNode(QStringLiteral("By Supplier"), QStringLiteral("Com6@3"), QStringLiteral("O'Brien & Sons"), gsImgNode);
    zTreeView2_ExpandCollapse(m_box, m_tree, true, index("By Supplier"));
    // Grouping 3 keeps the nodes it finds and appends what is missing. Com6@3 was put in by hand
    // and stays first, and Com3@3 follows it, the reverse of the order in a fresh branch.
    EXPECT_EQ(branchKeys(kTreeModeSupplier), QStringList({QStringLiteral("Com6@3"), QStringLiteral("Com3@3")}));
    EXPECT_TRUE(takeErrors().isEmpty());
}

TEST_F(DestTree, RootsComeBackOnAnEmptyTreeAndTheFavouritesLoadOnlyWithThem)
{
    runIn(layout().emailFile(), QStringLiteral("INSERT INTO EmailFolder (CompanyContactID, CompanyID, CompanyName) "
                                               "VALUES (1, 5, 'Peak Prospects')"));
    const auto cached = [this] {
        return valueIn(workFile(), QStringLiteral("SELECT count(*) FROM yyEmailFolder")).toLongLong();
    };

    // An empty tree gets its roots without the favourites.
    Filer_BuildTreeDEST2_NEW(m_box, m_tree, false, kTreeModeSupplier);
    // The row in EmailFolder must not have been copied to yyEmailFolder yet, because this build
    // was not asked for roots and made them only because the tree was empty.
    EXPECT_EQ(cached(), 0);
    EXPECT_EQ(dumpTree(m_tree, QStringLiteral("By Supplier")), kSupplier);
    const std::vector<UiCall> shownLines = m_ui.callsOf(UiCallKind::StatusShow);
    ASSERT_FALSE(shownLines.empty());
    EXPECT_EQ(shownLines.front().text, QStringLiteral("Building Folder List..."));
    EXPECT_EQ(shownLines.back().text, QStringLiteral("Building Folder List....."));
    EXPECT_FALSE(m_ui.statusVisible());

    // Asking for roots on a tree that holds them: one report, no root twice, the grouping still built.
    m_ui.reset();
    Filer_BuildTreeDEST2_NEW(m_box, m_tree, true, kTreeModeProspect);
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("Key is not unique in collection")});
    // The 12 nodes of the bare tree, the two suppliers from the first build, and the prospect with
    // its contact from this one.
    EXPECT_EQ(m_tree.nodeCount(), 12 + 2 + 2);
    EXPECT_EQ(dumpTree(m_tree, QStringLiteral("By Prospect/Contact")), kProspect);
    // The duplicate root does not keep the favourites from being loaded.
    EXPECT_EQ(cached(), 1);

    // The cache is loaded only while it is empty.
    runIn(layout().emailFile(), QStringLiteral("INSERT INTO EmailFolder (CompanyContactID, CompanyID, CompanyName) "
                                               "VALUES (2, 1, 'Acme Ltd')"));
    m_tree.clear();
    Filer_BuildTreeDEST2_NEW(m_box, m_tree, true, kTreeModeNone);
    // EmailFolder now has two rows, but the cache already holds one and is not loaded again, so
    // the second does not appear.
    EXPECT_EQ(cached(), 1);
}

TEST_F(DestTree, RemovingChildrenTakesWholeBranches)
{
    Filer_BuildTreeDEST2_NEW(m_box, m_tree, true, kTreeModeClientJob);
    // An unknown key changes nothing and is no error, as the check at the end of the test
    // confirms.
    Filer_TreeNode_RemoveChildren(m_tree, QStringLiteral("Nobody"));
    EXPECT_EQ(dumpTree(m_tree, QStringLiteral("By Client/Job")), kClientJob);

    Filer_TreeNode_RemoveChildren(m_tree, QStringLiteral("By Client/Job"));
    EXPECT_EQ(dumpTree(m_tree, QStringLiteral("By Client/Job")), QStringLiteral("By Client/Job | By Client/Job"));
    EXPECT_EQ(m_tree.indexOfKey(QStringLiteral("Job01@1")), 0);
    // The full tree has 21 nodes. The call removes the 10 below this root: its "New" node and, for
    // each of three clients, the client, its "New" node and one job. The root itself stays.
    EXPECT_EQ(m_tree.nodeCount(), 11);
    EXPECT_TRUE(takeErrors().isEmpty());
}

} // namespace
} // namespace zym::test
