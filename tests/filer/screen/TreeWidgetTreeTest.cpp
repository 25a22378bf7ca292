// Tests of the keyed tree over a real QTreeWidget: the same rules as the in-memory tree, and the folder trees built into it.
#include "filer/screen/TreeWidgetTree.h"

#include "filer/lists/DestTree.h"
#include "filer/lists/FavTree.h"
#include "filer/lists/TreeKeys.h"

#include "common/KeyHelpers.h"
#include "filer/core/Globals.h"
#include "tests/filer/lists/TreeFixture.h"

#include <QPixmap>
#include <QTreeWidget>

namespace zym::test {
namespace {

// Runs TreeWidgetTree over a real widget, while m_tree and m_box come from TreeFixture. m_widget
// must stay declared before m_view, which takes its address: members are built in this order and
// destroyed in reverse, so the widget outlives the view.
class TreeWidgetKeyedTree : public TreeFixture {
protected:
    QTreeWidget m_widget;
    TreeWidgetTree m_view{&m_widget};
};

TEST_F(TreeWidgetKeyedTree, KeysParentsRemovalAndSelection)
{
    // An empty parent key makes a top-level node. The result is the error code, so refusals can be
    // checked as directly as successes.
    const auto add = [this](const char *parent, const char *key, const char *text) {
        return m_view.addNode(QString::fromLatin1(parent), QString::fromLatin1(key), QString::fromLatin1(text),
                              QStringLiteral("Folder"));
    };
    EXPECT_EQ(add("", "R1", "Root 1"), TreeAddError::None);
    EXPECT_EQ(add("R1", "A", "Acme"), TreeAddError::None);
    EXPECT_EQ(add("", "R2", "Root 2"), TreeAddError::None);
    EXPECT_EQ(add("A", "J", "Job"), TreeAddError::None);
    // Texts may repeat, as "Acme" does here, but a key must be unique in the whole tree: the next
    // line is refused although "A" sits under another parent.
    EXPECT_EQ(add("R2", "B", "Acme"), TreeAddError::None);
    EXPECT_EQ(add("R2", "A", "Again"), TreeAddError::DuplicateKey);
    EXPECT_EQ(add("R9", "C", "Lost"), TreeAddError::ParentNotFound);

    // Numbered in adding order, whatever the branches.
    EXPECT_EQ(m_view.nodeCount(), 5);
    // Numbers start at 1 and refused adds use none: R1 is 1, A is 2, R2 is 3, J is 4 and B is 5.
    // So J's parent is 2, and "Acme" under R2 is 5, not 2.
    EXPECT_EQ(m_view.indexOfKey(QStringLiteral("J")), 4);
    EXPECT_EQ(m_view.parentIndex(4), 2);
    EXPECT_EQ(Getx_NodeIndex_Child(m_view, QStringLiteral("Acme"), QStringLiteral("R2")), 5);
    EXPECT_EQ(m_widget.topLevelItemCount(), 2);
    EXPECT_EQ(m_widget.topLevelItem(0)->child(0)->text(0), QStringLiteral("Acme"));

    m_view.selectNode(4);
    EXPECT_EQ(m_view.selectedIndex(), 4);
    m_view.setExpanded(1, true);
    EXPECT_TRUE(m_widget.topLevelItem(0)->isExpanded());

    // Removing A takes its child J along and closes the gap in the numbers, so B moves from 5 to
    // 3. An unknown key gives 0, and J's key is free to be used again.
    m_view.removeNode(m_view.indexOfKey(QStringLiteral("A")));
    EXPECT_EQ(dumpTree(m_view), lines({"R1 | Root 1", "R2 | Root 2", "  B | Acme"}));
    EXPECT_EQ(m_view.indexOfKey(QStringLiteral("B")), 3);
    EXPECT_EQ(m_view.indexOfKey(QStringLiteral("J")), 0);
    EXPECT_EQ(add("R1", "J", "Job again"), TreeAddError::None);

    m_view.clear();
    EXPECT_EQ(m_widget.topLevelItemCount(), 0);
    EXPECT_EQ(m_view.nodeCount(), 0);
}

TEST_F(TreeWidgetKeyedTree, NodesShowThePictureOfTheirImageKey)
{
    // The pixmap is filled so that the icon made from it is not null, which is what the loop
    // checks for each node.
    QPixmap folder(16, 16);
    folder.fill(Qt::yellow);
    m_view.setImages({{QStringLiteral("Folder"), QIcon(folder)}});
    Filer_BuildTreeDEST2_NEW(m_box, m_view, true, kTreeModeSupplier);
    for (int i = 1; i <= m_view.nodeCount(); ++i) {
        EXPECT_EQ(m_view.nodeImage(i), QStringLiteral("Folder"));
        EXPECT_FALSE(m_view.item(i)->icon(0).isNull());
    }
}

// The same builds give the same trees in the widget as in memory.
TEST_F(TreeWidgetKeyedTree, TheFolderTreesBuildAlikeInTheWidget)
{
    Filer_BuildTreeDEST2_NEW(m_box, m_tree, true, kTreeModeNone);
    Filer_BuildTreeDEST2_NEW(m_box, m_view, true, kTreeModeNone);
    // Both trees get the same modes in the same order, so their dumps can be compared line by
    // line.
    for (const qint32 mode : {1, 3, 5, 7, 2, 6}) {
        Filer_BuildTreeDEST2_NEW_Build_One(m_box, m_tree, mode);
        Filer_BuildTreeDEST2_NEW_Build_One(m_box, m_view, mode);
    }
    EXPECT_EQ(dumpTree(m_view), dumpTree(m_tree));
    EXPECT_EQ(m_view.nodeCount(), m_tree.nodeCount());

    // The first row has a job and becomes Job01, labelled with its number 100. The second has none
    // and becomes Com5, from CompanyID 5, labelled with the company name.
    runIn(layout().emailFile(), QStringLiteral("INSERT INTO EmailFolder (CompanyContactID, CompanyID, JobID, JobNo, CompanyName) "
                                               "VALUES (1, 1, 1, '100', 'Acme Ltd'), (1, 5, NULL, NULL, 'Peak Prospects')"));
    // Without a job's disciplines under it.
    runIn(layout().mainFile(), QStringLiteral("DELETE FROM Param WHERE ParamName = 'ActivateStaffGroupYN'"));
    ASSERT_TRUE(m_office.setParam(QStringLiteral("ActivateStaffGroupYN"), 0).ok());
    Filer_BuildTreeDEST2_NEW_yyAppends();
    // Both inserted rows carry CompanyContactID 1, so this choice brings both into the tree.
    gnCurCompanyContactID = 1;
    // m_view still holds the nodes built above. The expected dump has only the four new ones, so
    // the build must replace the old content.
    Filer_BuildTreeDEST3_NEW(m_view);
    EXPECT_EQ(dumpTree(m_view), lines({"jun | Junk", "Per | Personal", "Job01 |  100", "Com5 | Peak Prospects"}));
    EXPECT_TRUE(takeErrors().isEmpty());
}

} // namespace
} // namespace zym::test
