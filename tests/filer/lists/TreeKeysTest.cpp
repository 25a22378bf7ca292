// Tests of the tree-node key rules: keys as they are built and as every reader reads them back, the roots, and the captions.
#include "filer/lists/TreeKeys.h"

#include "filer/lists/FilerGets.h"

#include "common/KeyHelpers.h"
#include "tests/filer/lists/TreeFixture.h"

namespace zym::test {
namespace {

// Checks the text keys that carry a tree node's kind, ids and mode, first as they are built and
// then as the readers take them apart again. The later tests cover root keys and their modes, the
// splitting of names, the captions of jobs and emails, the root of a company group and the
// counting of a node's children. The fixture's CRM and in-memory tree matter to the last two; the
// others mostly compare tables of input and expected text. Several tests end by taking the
// recorded errors, since a reader that finds nothing must return 0 or an empty text without
// showing an error.
class TreeKeys : public TreeFixture {};

TEST_F(TreeKeys, KeysAreBuiltByTheGrammar)
{
    // A key is a prefix and an id, with a second id after a colon and the tree mode after "@". The
    // job prefix ends in a digit of its own, so "Job00" is the prefix "Job0" with id 0.
    const std::pair<QString, const char *> cases[] = {
        {Getx_NodeKey(12, kKeyCompany), "Com12"},
        {branchKey(Getx_NodeKey(12, kKeyCompany), kTreeModeSupplier), "Com12@3"},
        {branchKey(Getx_NodeKey(12, kKeyCompany) + kKeyNewJobTail, kTreeModeClientJob), "Com12NewJob@1"},
        {branchKey(Getx_NodeKey2(5, kKeyCompanyContact, 12), kTreeModeCompanyContact), "CoCoCo5:12@7"},
        {Getx_NodeKey2(3, QStringLiteral("Stg"), 45), "Stg3:45"},
        {Getx_NodeKey(0, kKeyClientJob), "Job00"},
    };
    for (const auto &[built, expected] : cases)
        EXPECT_EQ(built, QString::fromLatin1(expected));
}

// Every kind of key read with every prefix, by the one rule: the prefix at the start only.
TEST_F(TreeKeys, EveryReaderTakesTheIdAfterTheLeadingPrefixOnly)
{
    // Job0, Job1 and Job2 are separate prefixes, so the digit after "Job" is not part of the id.
    const QStringList prefixes{QStringLiteral("Com"),  QStringLiteral("ConP"), QStringLiteral("CoCoCo"),
                               QStringLiteral("Job0"), QStringLiteral("Job1"), QStringLiteral("Job2"),
                               QStringLiteral("Stg"),  QStringLiteral("Ema")};
    struct Case {
        const char *key;
        QList<qint32> ids; // in the order of prefixes
        qint32 jobId;      // Getx_JobID
        qint32 mode;       // modeOfKey
    };
    // The id ends at the first character that is not a digit: "Com12NewJob@1" gives 12 and
    // "CoCoCo5:12@7" gives 5. "Job110@6" is prefix Job1 with id 10, not 110. "By Company/Contact"
    // contains "Com" but not at its start, so it has no id, while its mode 7 comes from being a
    // root key. "Com12@9" keeps its id, but 9 is no known mode and reads as 0.
    const Case cases[] = {
        {"Com12@1", {12, 0, 0, 0, 0, 0, 0, 0}, 0, 1},
        {"Com12@3", {12, 0, 0, 0, 0, 0, 0, 0}, 0, 3},
        {"Com12NewJob@1", {12, 0, 0, 0, 0, 0, 0, 0}, 0, 1},
        {"ConP7@5", {0, 7, 0, 0, 0, 0, 0, 0}, 0, 5},
        {"CoCoCo5@7", {0, 0, 5, 0, 0, 0, 0, 0}, 0, 7},
        {"CoCoCo5:12@7", {0, 0, 5, 0, 0, 0, 0, 0}, 0, 7},
        {"Job045@1", {0, 0, 0, 45, 0, 0, 0, 0}, 45, 1},
        {"Job145@6", {0, 0, 0, 0, 45, 0, 0, 0}, 45, 6},
        {"Job245@2", {0, 0, 0, 0, 0, 45, 0, 0}, 45, 2},
        {"Job110@6", {0, 0, 0, 0, 10, 0, 0, 0}, 10, 6},
        {"Stg3:45@6", {0, 0, 0, 0, 0, 0, 3, 0}, 0, 6},
        {"Com12", {12, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
        {"Job045", {0, 0, 0, 45, 0, 0, 0, 0}, 45, 0},
        {"Job00", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
        {"Stg3:45", {0, 0, 0, 0, 0, 0, 3, 0}, 0, 0},
        {"Ema501", {0, 0, 0, 0, 0, 0, 0, 501}, 0, 0},
        {"By Company/Contact", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 7},
        {"By Job/Discipline", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 6},
        {"NewCompany", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
        {"NewJob1", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
        {"NewClient", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
        {"jun", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
        {"Per", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
        {"Com12@9", {12, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
    };
    for (const Case &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        SCOPED_TRACE(c.key);
        QList<qint32> ids;
        for (const QString &prefix : prefixes)
            ids << Getx_KeyID(key, prefix);
        // Comparing whole lists also proves that the prefixes that do not fit give 0.
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(Getx_JobID(key), c.jobId);
        EXPECT_EQ(modeOfKey(key), c.mode);
    }
    EXPECT_TRUE(takeErrors().isEmpty());
}

TEST_F(TreeKeys, RootsAndModesBelongTogether)
{
    // Modes 0, 4 and 8 have no root and give an empty key.
    const std::pair<qint32, const char *> cases[] = {
        {0, ""}, {1, "By Client/Job"}, {2, "By Job"}, {3, "By Supplier"}, {4, ""},
        {5, "By Prospect/Contact"}, {6, "By Job/Discipline"}, {7, "By Company/Contact"}, {8, ""},
    };
    for (const auto &[mode, key] : cases) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(rootKeyOfMode(mode), QString::fromLatin1(key));
        // The empty key stands for several modes, so it cannot be turned back into one and is left
        // out of the return check.
        if (*key) {
            EXPECT_EQ(modeOfRootKey(QString::fromLatin1(key)), mode);
        }
    }
    // Compared exactly.
    EXPECT_EQ(modeOfRootKey(QStringLiteral("by job")), 0);
}

TEST_F(TreeKeys, SplitNameAtTheFirstBlank)
{
    struct Case {
        const char *full, *last, *first;
    };
    // A single word counts as the last name. Only the one blank at the split is dropped: "Smith,
    // Jo " gives "Smith," and " Jo " with its other blanks kept, and a leading blank gives an
    // empty first name.
    const Case cases[] = {
        {"Cher", "Cher", ""},
        {"Mary Ann Smith", "Ann Smith", "Mary"},
        {" Leading", "Leading", ""},
        {"Mary Ann O'Neill", "Ann O'Neill", "Mary"},
        {"Smith,  Jo ", " Jo ", "Smith,"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.full);
        // Filled beforehand so that a result the function left unwritten would show up as "old".
        QString last = QStringLiteral("old"), first = QStringLiteral("old");
        Getx_SplitName(QString::fromLatin1(c.full), last, first);
        EXPECT_EQ(last, QString::fromLatin1(c.last));
        EXPECT_EQ(first, QString::fromLatin1(c.first));
    }
}

TEST_F(TreeKeys, CaptionsOfJobsAndAllocatedEmails)
{
    EXPECT_EQ(Getx_NoDashName(QStringLiteral("100"), QStringLiteral("New Wing")), QStringLiteral("100 - New Wing"));
    // The dash stays even when the name is empty.
    EXPECT_EQ(Getx_NoDashName(QStringLiteral("100"), QString()), QStringLiteral("100 - "));

    struct Case {
        QString date, contact, subject, caption;
    };
    // The trimmed date of 11 characters and four blanks fill 15 places, the contact is cut to 14
    // and padded to 16, and the subject is cut to 20. With all three empty the padding remains, 15
    // + 16 = 31 blanks.
    const Case cases[] = {
        {QStringLiteral("10/03 09:30"), QStringLiteral("Ann Adams"), QStringLiteral("Plans"),
         QStringLiteral("10/03 09:30    Ann Adams       Plans")},
        {QStringLiteral(" 10/03 09:30 "), QStringLiteral("Ann"), QStringLiteral("Plans"),
         QStringLiteral("10/03 09:30    Ann             Plans")},
        {QStringLiteral("10/03 09:30"), QStringLiteral("A contact name of thirty chars"),
         QStringLiteral("A subject of 25 chars...."), QStringLiteral("10/03 09:30    A contact name  A subject of 25 char")},
        {QString(), QString(), QString(), QString(31, QLatin1Char(' '))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        const QString caption = Getx_EmailNodeText(c.date, c.contact, c.subject);
        EXPECT_EQ(caption, c.caption);
        // The contact column always starts at character 16.
        EXPECT_EQ(caption.mid(15, c.contact.trimmed().left(14).size()), c.contact.trimmed().left(14));
        // The longest caption is 15 + 16 + 20 = 51 characters.
        EXPECT_LE(caption.size(), 51);
    }
}

TEST_F(TreeKeys, RootOfACompanyGroup)
{
    // Groups 1 to 3 are the fixture's Client, Supplier and Prospect; 99 does not exist and 0 means
    // no group, and both give an empty key.
    const std::pair<qint64, const char *> cases[] = {
        {1, "By Client/Job"}, {3, "By Prospect/Contact"}, {2, "By Supplier"}, {99, ""}, {0, ""},
    };
    for (const auto &[group, root] : cases)
        EXPECT_EQ(Getx_RootKey_Group(group), QString::fromLatin1(root)) << group;

    // Without a prospect group, a company without a group still belongs to no root.
    runIn(layout().mainFile(), QStringLiteral("DELETE FROM zmtGroup WHERE GroupName = 'Prospect'"));
    EXPECT_EQ(Getx_RootKey_Group(0), QString());
    EXPECT_TRUE(takeErrors().isEmpty());
}

TEST_F(TreeKeys, ChildrenOfANodeByKey)
{
    // The tree starts empty, so the roots must be built before any key can be found in it.
    Filer_BuildTreeDEST2_NEW_Roots(m_tree);
    EXPECT_EQ(Getx_NodeChildren(m_tree, QStringLiteral("By Job")), 1);
    // A node without children and an unknown key both give 0; the recorded error is what tells
    // them apart, so it is checked after each.
    EXPECT_EQ(Getx_NodeChildren(m_tree, QStringLiteral("NewJob")), 0);
    EXPECT_TRUE(takeErrors().isEmpty());

    EXPECT_EQ(Getx_NodeChildren(m_tree, QStringLiteral("By Nobody")), 0);
    // The earlier errors were already taken, so this must be exactly the one message from the
    // unknown key.
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("Element not found")});
}

} // namespace
} // namespace zym::test
