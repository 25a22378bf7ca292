// Tests of reading ids back from node keys and of the tree and list searches.
#include "common/KeyHelpers.h"

#include "tests/common/CommonFixture.h"

#include <vector>

namespace zym::test {
namespace {

class CommonKeyHelpers : public CommonFixture {};

TEST_F(CommonKeyHelpers, KeyIdTable)
{
    struct Case {
        const char *key;
        const char *prefix;
        qint32 expected;
        const char *report; // the error box, or nullptr for none
    };
    // A colon ends the id: "Stg4:27" gives 4 and the 27 is ignored. With no number between prefix
    // and colon, as in "Stg:27", the result is 0 and a box is shown, while a bare "Com" gives 0
    // silently. Eleven digits do not fit a qint32, whose largest value is 2147483647, so that row
    // expects the overflow box.
    const Case cases[] = {
        {"Com15", "Com", 15, nullptr},
        {"Com", "Com", 0, nullptr},
        {"Ema15", "Com", 0, nullptr},
        {"com15", "Com", 0, nullptr}, // the prefix is matched with its case
        {"Stg4:27", "Stg", 4, nullptr},
        {"Stg:27", "Stg", 0, "Getx_KeyID(): Key-Stg:27Type mismatch"},
        {"StgX:27", "Stg", 0, "Getx_KeyID(): Key-StgX:27Type mismatch"},
        {"Com15x", "Com", 15, nullptr},
        {"Com 15", "Com", 15, nullptr},
        {"Job231", "Job2", 31, nullptr},
        {"Com99999999999", "Com", 0, "Getx_KeyID(): Key-Com99999999999Overflow"},
        // The prefix counts only at the start of the key.
        {"a:Stg4", "Stg", 0, nullptr},
        {"xCom15", "Com", 0, nullptr},
        {"NewCompany", "Com", 0, nullptr},
        {"Stg4:", "Stg4:", 0, "Getx_KeyID(): Key-Stg4:Invalid procedure call or argument"},
        {"Com15", "", 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // Drops the boxes recorded for the previous row; otherwise a row that expects none would
        // fail after one that reports.
        m_ui.reset();
        EXPECT_EQ(Getx_KeyID(QString::fromLatin1(c.key), QString::fromLatin1(c.prefix)), c.expected);
        const QStringList errors = shown(UiCallKind::Error);
        if (c.report)
            EXPECT_EQ(errors, QStringList{QString::fromLatin1(c.report)});
        else
            EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(CommonKeyHelpers, JobIdTriesTheThreeJobPrefixes)
{
    EXPECT_EQ(Getx_JobID(QStringLiteral("Job031")), 31);
    // The digit after "Job" belongs to the prefix, so "Job17" leaves 7, not 17.
    EXPECT_EQ(Getx_JobID(QStringLiteral("Job17")), 7);
    EXPECT_EQ(Getx_JobID(QStringLiteral("Job231")), 31);
    EXPECT_EQ(Getx_JobID(QStringLiteral("Com15")), 0);
    // Nothing follows the prefix here, which gives 0 without an error box.
    EXPECT_EQ(Getx_JobID(QStringLiteral("Job0")), 0);
    EXPECT_TRUE(m_ui.callsOf(UiCallKind::Error).empty());
}

// A tree given as (key, caption, parent index) rows, numbered from 1 in row order.
class FakeTree : public NodeTree {
public:
    struct Row {
        QString key;
        QString text;
        int parent;
    };
    explicit FakeTree(std::vector<Row> rows) : m_rows(std::move(rows)) {}

    int nodeCount() const override { return static_cast<int>(m_rows.size()); }
    // Indexes start at 1 and the vector at 0, hence the shift; at() throws for an index outside
    // the rows.
    QString nodeKey(int index) const override { return m_rows.at(index - 1).key; }
    QString nodeText(int index) const override { return m_rows.at(index - 1).text; }
    // Scans the rows for those naming this index as parent, so children come back in row order;
    // index 0 yields the top-level rows.
    QList<int> childIndexes(int index) const override
    {
        QList<int> children;
        for (int i = 1; i <= nodeCount(); ++i) {
            if (m_rows.at(i - 1).parent == index)
                children.append(i);
        }
        return children;
    }

private:
    std::vector<Row> m_rows;
};

// "Acme" stands under both roots, at index 2 and index 5, so a search that ignores the parent
// gives a different answer from one that respects it.
FakeTree sampleTree()
{
    return FakeTree({
        {QStringLiteral("Root1"), QStringLiteral("By Client/Job"), 0},
        {QStringLiteral("Com1"), QStringLiteral("Acme"), 1},
        {QStringLiteral("Com2"), QStringLiteral("Brown & Co"), 1},
        {QStringLiteral("Root2"), QStringLiteral("By Job"), 0},
        {QStringLiteral("Job01"), QStringLiteral("Acme"), 4},
        {QStringLiteral("Job02"), QStringLiteral("Zeta"), 4},
    });
}

TEST_F(CommonKeyHelpers, NodeIndexFindsTheFirstExactCaption)
{
    const FakeTree tree = sampleTree();
    EXPECT_EQ(Getx_NodeIndex(tree, QStringLiteral("Acme")), 2);
    EXPECT_EQ(Getx_NodeIndex(tree, QStringLiteral("By Job")), 4);
    // Captions match by case, so "acme" finds nothing.
    EXPECT_EQ(Getx_NodeIndex(tree, QStringLiteral("acme")), 0);
    EXPECT_EQ(Getx_NodeIndex(tree, QStringLiteral("Nobody")), 0);
}

TEST_F(CommonKeyHelpers, NodeIndexChildLooksOnlyUnderTheParent)
{
    const FakeTree tree = sampleTree();
    EXPECT_EQ(Getx_NodeIndex_Child(tree, QStringLiteral("Acme"), QStringLiteral("Root2")), 5);
    EXPECT_EQ(Getx_NodeIndex_Child(tree, QStringLiteral("Acme"), QStringLiteral("Root1")), 2);
    EXPECT_EQ(Getx_NodeIndex_Child(tree, QStringLiteral("Zeta"), QStringLiteral("Root1")), 0);
    EXPECT_EQ(Getx_NodeIndex_Child(tree, QStringLiteral("ZETA"), QStringLiteral("Root2")), 0);
    EXPECT_EQ(Getx_NodeIndex_Child(tree, QStringLiteral("Zeta"), QStringLiteral("root2")), 0);
    // "Com1" is itself captioned "Acme" but has no children: the parent's own row does not count
    // as a match.
    EXPECT_EQ(Getx_NodeIndex_Child(tree, QStringLiteral("Acme"), QStringLiteral("Com1")), 0);
}

class FakeList : public ItemList {
public:
    explicit FakeList(std::vector<bool> selected) : m_selected(std::move(selected)) {}
    int itemCount() const override { return static_cast<int>(m_selected.size()); }
    bool itemSelected(int index) const override { return m_selected.at(index - 1); }

private:
    std::vector<bool> m_selected;
};

TEST_F(CommonKeyHelpers, MultiSelectedNeedsMoreThanOne)
{
    EXPECT_FALSE(Getx_MultiSelectedYN(FakeList({})));
    EXPECT_FALSE(Getx_MultiSelectedYN(FakeList({false, true, false})));
    // The two selected rows need not be adjacent.
    EXPECT_TRUE(Getx_MultiSelectedYN(FakeList({true, false, true})));
    EXPECT_TRUE(Getx_MultiSelectedYN(FakeList({false, false, true, true})));
}

} // namespace
} // namespace zym::test
