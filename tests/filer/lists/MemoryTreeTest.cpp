// Tests of the in-memory keyed tree: unique keys, missing parents, removal with renumbering, and the key helpers' searches over it.
#include "filer/lists/MemoryTree.h"

#include "common/KeyHelpers.h"
#include "tests/filer/lists/TreeFixture.h"

namespace zym::test {
namespace {

// Builds small trees through add, which expects each node to be accepted, and checks what the tree
// answers after refused additions, a removal and a clear. Nodes are numbered from 1 in the order
// they were added, and 0 stands for no node. The expected indexes therefore depend on the order of
// the add calls.
class MemoryKeyedTree : public ::testing::Test {
protected:
    void add(const char *parent, const char *key, const char *text)
    {
        ASSERT_EQ(m_tree.addNode(QString::fromLatin1(parent), QString::fromLatin1(key), QString::fromLatin1(text),
                                 QStringLiteral("Folder")),
                  TreeAddError::None);
    }

    MemoryTree m_tree;
};

TEST_F(MemoryKeyedTree, AKeyStandsOnceAndAParentMustExist)
{
    add("", "R1", "Root 1");
    add("R1", "A", "Acme");
    add("", "R2", "Root 2");

    struct Case {
        const char *parent, *key;
        TreeAddError expected;
    };
    // The cases run in this order on one tree. Only the last is accepted: "a" differs from the
    // existing "A" by its case.
    const Case cases[] = {
        {"R2", "A", TreeAddError::DuplicateKey},  // in another branch all the same
        {"", "R1", TreeAddError::DuplicateKey},
        {"R3", "B", TreeAddError::ParentNotFound},
        {"r1", "B", TreeAddError::ParentNotFound}, // keys are compared with their case
        {"R2", "a", TreeAddError::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(m_tree.addNode(QString::fromLatin1(c.parent), QString::fromLatin1(c.key), QStringLiteral("x"), QString()),
                  c.expected);
    }
    // Three nodes from the start and "a" make four; the refused additions left nothing behind.
    EXPECT_EQ(m_tree.nodeCount(), 4);
    EXPECT_EQ(treeErrorText(TreeAddError::DuplicateKey), QStringLiteral("Key is not unique in collection"));
    EXPECT_EQ(treeErrorText(TreeAddError::ParentNotFound), QStringLiteral("Element not found"));
    EXPECT_EQ(m_tree.nodeImage(m_tree.indexOfKey(QStringLiteral("A"))), QStringLiteral("Folder"));
}

TEST_F(MemoryKeyedTree, RemovingANodeTakesItsBranchAndRenumbers)
{
    // The numbers are R1 1, A 2, J 3, R2 4, B 5 and E 6, so the branch of A is not one unbroken
    // run: R2 and B stand between J and E.
    add("", "R1", "Root 1");
    add("R1", "A", "Acme");
    add("A", "J", "Job");
    add("", "R2", "Root 2");
    add("R1", "B", "Bolt");
    add("J", "E", "E-mail");
    // The selected node lies inside the branch to be removed and the expanded one outside it, so
    // both outcomes can be seen below.
    m_tree.selectNode(m_tree.indexOfKey(QStringLiteral("J")));
    m_tree.setExpanded(m_tree.indexOfKey(QStringLiteral("R2")), true);

    m_tree.removeNode(m_tree.indexOfKey(QStringLiteral("A")));

    EXPECT_EQ(dumpTree(m_tree), QStringLiteral("R1 | Root 1\n  B | Bolt\nR2 | Root 2"));
    EXPECT_EQ(m_tree.nodeCount(), 3);
    // With A, J and E gone the numbers close up: R1 stays 1, R2 goes from 4 to 2 and B from 5 to
    // 3.
    EXPECT_EQ(m_tree.indexOfKey(QStringLiteral("R2")), 2);
    EXPECT_EQ(m_tree.indexOfKey(QStringLiteral("J")), 0);
    EXPECT_EQ(m_tree.parentIndex(m_tree.indexOfKey(QStringLiteral("B"))), 1);
    // The selection went with J and does not pass to a neighbour, while the expanded state follows
    // R2 to its new number.
    EXPECT_EQ(m_tree.selectedIndex(), 0);
    EXPECT_TRUE(m_tree.isExpanded(2));
    // A removed key can be used again.
    add("R2", "A", "Acme again");
    EXPECT_EQ(dumpTree(m_tree, QStringLiteral("R2")), QStringLiteral("R2 | Root 2\n  A | Acme again"));
    // A start key that is not in the tree gives an empty text.
    EXPECT_EQ(dumpTree(m_tree, QStringLiteral("Gone")), QString());

    m_tree.clear();
    EXPECT_EQ(m_tree.nodeCount(), 0);
    EXPECT_EQ(m_tree.indexOfKey(QStringLiteral("R1")), 0);
}

// The caption searches of the key helpers work on any keyed tree.
TEST_F(MemoryKeyedTree, NodeSearchesByCaption)
{
    add("", "R1", "Root 1");
    add("R1", "A1", "Acme");
    add("", "R2", "Root 2");
    add("R2", "A2", "Acme");

    // Two nodes carry the caption Acme. The plain search returns the first by number, 2, the one
    // under R2 is number 4, and an unknown parent gives 0.
    EXPECT_EQ(Getx_NodeIndex(m_tree, QStringLiteral("Acme")), 2);
    EXPECT_EQ(Getx_NodeIndex_Child(m_tree, QStringLiteral("Acme"), QStringLiteral("R2")), 4);
    EXPECT_EQ(Getx_NodeIndex_Child(m_tree, QStringLiteral("Acme"), QStringLiteral("R3")), 0);
}

} // namespace
} // namespace zym::test
