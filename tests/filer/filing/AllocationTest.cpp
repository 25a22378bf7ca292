// Tests of the allocation: what each kind of folder node stands for, the skip rule, the whole allocation written to the work list and saved to Email, the descriptor, the pending count, the contact kept or made, and the list and tree changed only after a write.
#include "filer/filing/Allocation.h"
#include "filer/filing/TreeClick.h"

#include "filer/lists/DestTree.h"
#include "filer/lists/FilerGets.h"
#include "filer/lists/MailboxMarks.h"
#include "filer/lists/TreeKeys.h"

#include "filer/core/AllocationSave.h"
#include "filer/core/FavouriteFolders.h"
#include "filer/core/Globals.h"
#include "tests/filer/filing/FilingFixture.h"

#include "common/MessageService.h"

#include <functional>


namespace zym::test {
namespace {

TEST(AllocationTarget, EachKindOfNodeStandsForItsRecords)
{
    struct Case {
        const char *key;
        const char *parent;
        AllocationTarget target;
    };
    const Case cases[] = {
        {"jun", "", {.junk = true}},
        {"Per", "", {.personal = true}},
        {"Com3@1", "By Client/Job", {.companyId = 3}},
        {"Com3@3", "By Supplier", {.companyId = 3}},
        {"Job01@1", "Com1@1", {.companyId = 1, .jobId = 1}},
        {"Job22@2", "By Job", {.jobId = 2}},
        {"Job06@6", "By Job/Discipline", {.jobId = 6}},
        {"Stg2:1@6", "Job11@6", {.jobId = 1, .staffGroupId = 2}},
        {"ConP4@5", "Com5@5", {.companyId = 5}},
        {"CoCoCo5@7", "By Company/Contact", {.companyId = 5}},
        {"CoCoCo4:5@7", "CoCoCo5@7", {.companyId = 5}},
        // The favourites tree: keys without a grouping.
        {"Com4", "", {.companyId = 4}},
        {"Job02", "", {.jobId = 2}},
        {"Stg3:2", "Job02", {.jobId = 2, .staffGroupId = 3}},
        // Nodes that stand for nothing.
        {"Ema12", "Com4", {}},
        {"By Client/Job", "", {}},
        {"NewCompany", "By Company/Contact", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(allocationTargetOf(QString::fromLatin1(c.key), QString::fromLatin1(c.parent)), c.target);
    }
}

TEST(AllocationSkipRule, OneSenderForACompanyContactOrDisciplineAnyForJobsJunkAndPersonal)
{
    struct Case {
        const char *reference;
        const char *line;
        const char *target;
        bool skipped;
    };
    const Case cases[] = {
        {"", "Bob Brown", "Com1@1", false},       // no reference yet: the line becomes it
        {"Bob Brown", "Bob Brown", "Com1@1", false},
        {"Bob Brown", "Ann Adams", "Com1@1", true},
        {"Bob Brown", "", "Com1@1", true},
        {"O'Brien", "OBrien", "Com1@1", false},    // apostrophes do not count
        {"Bob Brown", "Ann Adams", "CoCoCo4:5@7", true},
        {"Bob Brown", "Ann Adams", "ConP4@5", true},
        {"Bob Brown", "Ann Adams", "Stg2:1@6", true},
        {"Bob Brown", "Ann Adams", "Com4", true},
        {"Bob Brown", "Ann Adams", "Job01@1", false},
        {"Bob Brown", "Ann Adams", "Job21@2", false},
        {"Bob Brown", "Ann Adams", "Job11@6", false},
        {"Bob Brown", "Ann Adams", "Job02", false},
        {"Bob Brown", "Ann Adams", "jun", false},
        {"Bob Brown", "Ann Adams", "Per", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.line) + " to " + c.target);
        EXPECT_EQ(allocationSkipsLine(QString::fromUtf8(c.reference), QString::fromUtf8(c.line), QString::fromLatin1(c.target)),
                  c.skipped);
    }
}

class Allocating : public FilingFixture {
protected:
    void SetUp() override
    {
        FilingFixture::SetUp();
        ASSERT_TRUE(m_office.setParam(QStringLiteral("ActivateStaffGroupYN"), QStringLiteral("-1")).ok());
        // Bob's favourites: his company and its job 100.
        runIn(layout().emailFile(), QStringLiteral("INSERT INTO EmailFolder (CompanyContactID, CompanyID, JobID, JobNo, "
                                                   "JobName, CompanyName) VALUES (2, 1, NULL, NULL, NULL, 'Acme Ltd'), "
                                                   "(2, 1, 1, '100', 'New Wing', 'Acme Ltd')"));
    }

    // An e-mail from Bob, whose contact the import matched.
    qint64 mailFromBob(const QString &subject, const QString &sent = QStringLiteral("2024-03-10 09:30:00"))
    {
        EmailRow row;
        row.contactId = 2;
        row.companyTemp = 1;
        row.sent = sent;
        return addMail(subject, QStringLiteral("Bob Brown"), QStringLiteral("bob@acme.test"), row);
    }
    void allocate(const QList<qint64> &emails, bool favourites, const QString &nodeKey)
    {
        select(emails);
        const MemoryTree &tree = favourites ? m_form.favourites : m_form.destination;
        Filer_Allocate_ToNode(m_form, favourites, tree.indexOfKey(nodeKey));
    }
    // The e-mail's node: the key of the node it stands under; empty when it has none.
    QString emailNodeParent(const MemoryTree &tree, qint64 emailId) const
    {
        const int node = tree.indexOfKey(key(emailId));
        return node != 0 && tree.parentIndex(node) != 0 ? tree.nodeKey(tree.parentIndex(node)) : QString();
    }
};

// Every kind of node, from both trees, each for a fresh e-mail of Bob's: what the work list holds
// afterwards, what Email holds once it is saved, and where the e-mail's node stands.
TEST_F(Allocating, EveryKindOfNodeWritesItsWholeAllocation)
{
    struct Case {
        bool favourites;
        const char *node;
        int company; // 0: Null
        int job;
        int staffGroup;
        int discard;
        int personal;
        const char *jobNo;
    };
    const Case cases[] = {
        {false, "Com1@1", 1, 0, 0, 0, 0, ""},
        {false, "Job01@1", 1, 1, 0, 0, 0, "100"},
        {false, "Job22@2", 2, 2, 0, 0, 0, "101"},   // a job of "By Job": its client's company
        {false, "Job26@2", 0, 6, 0, 0, 0, "104"}, // a job without a client
        {false, "Stg2:1@6", 1, 1, 2, 0, 0, "100"},
        {false, "Com3@3", 3, 0, 0, 0, 0, ""},
        {false, "ConP1@5", 5, 0, 0, 0, 0, ""},
        {false, "CoCoCo1@7", 1, 0, 0, 0, 0, ""},
        {false, "CoCoCo3:2@7", 2, 0, 0, 0, 0, ""},
        {true, "jun", 0, 0, 0, 1, 0, ""},
        {true, "Per", 0, 0, 0, 0, 1, ""},
        {true, "Com1", 1, 0, 0, 0, 0, ""},
        {true, "Job01", 1, 1, 0, 0, 0, "100"},
        {true, "Stg3:1", 1, 1, 3, 0, 0, "100"},
    };
    // An id as the row holds it: 0 stands for Null, which is what a field without an id holds.
    const auto id = [](const QVariant &value) { return value.isNull() ? 0 : (value.toInt() == 0 ? -1 : value.toInt()); };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.node);
        const qint64 email = mailFromBob(QStringLiteral("Mail %1").arg(++n));
        showList();
        buildDestination(kTreeModeClientJob);
        for (qint32 mode : {kTreeModeJob, kTreeModeJobDiscipline, kTreeModeSupplier, kTreeModeProspect,
                            kTreeModeCompanyContact})
            Filer_BuildTreeDEST2_NEW_Build_One(m_form, m_form.destination, mode);
        buildFavourites(2);
        const MemoryTree &tree = c.favourites ? m_form.favourites : m_form.destination;
        ASSERT_NE(tree.indexOfKey(QString::fromLatin1(c.node)), 0);

        allocate({email}, c.favourites, QString::fromLatin1(c.node));
        EXPECT_FALSE(listKeys().contains(key(email)));
        EXPECT_EQ(emailNodeParent(tree, email), QString::fromLatin1(c.node));

        const QVariantMap listed = listRow(email);
        EXPECT_EQ(listed.value(QStringLiteral("FiledStatusID")).toInt(), 1);
        EXPECT_EQ(listed.value(QStringLiteral("ReadyToFileYN")).toInt(), 1);
        EXPECT_EQ(listed.value(QStringLiteral("fUpdatedYN")).toInt(), 1);
        EXPECT_EQ(id(listed.value(QStringLiteral("CompanyID"))), c.company);
        EXPECT_EQ(id(listed.value(QStringLiteral("JobID"))), c.job);
        EXPECT_EQ(listed.value(QStringLiteral("JobNo")).toString(), QString::fromLatin1(c.jobNo));
        EXPECT_EQ(listed.value(QStringLiteral("FileToJobYN")).toInt(), c.job == 0 ? 0 : 1);
        EXPECT_EQ(id(listed.value(QStringLiteral("StaffGroupID"))), c.staffGroup);
        EXPECT_EQ(listed.value(QStringLiteral("DiscardYN")).toInt(), c.discard);
        EXPECT_EQ(listed.value(QStringLiteral("PersonalYN")).toInt(), c.personal);
        EXPECT_EQ(listed.value(QStringLiteral("LastUpdatedBYUserID")).toLongLong(), m_user);
        // The contact the import matched stays, whatever the folder.
        EXPECT_EQ(listed.value(QStringLiteral("CompanyContactID")).toInt(), 2);

        emChanges_Save();
        const QVariantMap saved = emailRow(email);
        EXPECT_EQ(saved.value(QStringLiteral("FiledStatusID")).toInt(), 1);
        EXPECT_EQ(saved.value(QStringLiteral("ReadyToFileYN")).toInt(), 1);
        EXPECT_EQ(id(saved.value(QStringLiteral("CompanyID_TEMP"))), c.company);
        EXPECT_EQ(id(saved.value(QStringLiteral("JobID"))), c.job);
        EXPECT_EQ(id(saved.value(QStringLiteral("StaffGroupID"))), c.staffGroup);
        EXPECT_EQ(saved.value(QStringLiteral("DiscardYN")).toInt(), c.discard);
        EXPECT_EQ(saved.value(QStringLiteral("PersonalYN")).toInt(), c.personal);
        EXPECT_EQ(saved.value(QStringLiteral("CompanyContactID")).toInt(), 2);
    }
    EXPECT_TRUE(takeErrors().isEmpty());
}

// A new allocation leaves nothing of the one before: Junk after a job keeps no job, Personal after
// Junk is no longer junk. The contact stays through all of them.
TEST_F(Allocating, ANewAllocationClearsWhatTheNewTargetDoesNotSet)
{
    const qint64 email = mailFromBob(QStringLiteral("Back and forth"));
    showList();
    buildDestination(kTreeModeJobDiscipline);
    buildFavourites(2);
    allocate({email}, false, QStringLiteral("Stg3:1@6"));
    EXPECT_EQ(listRow(email).value(QStringLiteral("StaffGroupID")).toInt(), 3);

    // The list shows it again, as a reload would.
    showList(1);
    select({email});
    Filer_Allocate_ToNode(m_form, true, favouriteNode(QStringLiteral("jun")));
    QVariantMap listed = listRow(email);
    EXPECT_EQ(listed.value(QStringLiteral("DiscardYN")).toInt(), 1);
    for (const char *field : {"JobID", "StaffGroupID", "CompanyID", "JobNo"})
        EXPECT_TRUE(listed.value(QLatin1String(field)).isNull()) << field;
    EXPECT_EQ(listed.value(QStringLiteral("FileToJobYN")).toInt(), 1); // the import's rule for the e-mail stays
    EXPECT_EQ(listed.value(QStringLiteral("CompanyContactID")).toInt(), 2);
    // Its node moved from the discipline to Junk.
    EXPECT_EQ(m_form.destination.indexOfKey(key(email)), 0);
    EXPECT_EQ(emailNodeParent(m_form.favourites, email), QStringLiteral("jun"));

    showList(1);
    select({email});
    Filer_Allocate_ToNode(m_form, true, favouriteNode(QStringLiteral("Per")));
    emChanges_Save();
    const QVariantMap saved = emailRow(email);
    EXPECT_EQ(saved.value(QStringLiteral("PersonalYN")).toInt(), 1);
    EXPECT_EQ(saved.value(QStringLiteral("DiscardYN")).toInt(), 0);
    EXPECT_TRUE(saved.value(QStringLiteral("JobID")).isNull());
    EXPECT_EQ(saved.value(QStringLiteral("CompanyContactID")).toInt(), 2);
}

// An e-mail without contact gets the contact its address finds, or a new one in the target's
// company (for a job, its client's), with its favourites entry; Junk and Personal make none.
TEST_F(Allocating, AnEmailWithoutContactFindsOrMakesOneExceptForJunkAndPersonal)
{
    const qint64 known = addMail(QStringLiteral("Known address"), QStringLiteral("Cat Cole"), QStringLiteral("CAT@acme2.test"));
    const qint64 stranger = addMail(QStringLiteral("New sender"), QStringLiteral("Dee O'Neil Smith"), QStringLiteral("dee@new.test"));
    const qint64 junk = addMail(QStringLiteral("Spam"), QStringLiteral("Spammer"), QStringLiteral("spam@bad.test"));
    showList();
    buildDestination(kTreeModeJob);
    Filer_BuildTreeDEST2_NEW_Build_One(m_form, m_form.destination, kTreeModeSupplier);
    buildFavourites(0);

    allocate({known}, false, QStringLiteral("Com3@3"));
    EXPECT_EQ(takeErrors(), QStringList());
    allocate({stranger}, false, QStringLiteral("Job22@2"));
    allocate({junk}, true, QStringLiteral("jun"));

    EXPECT_EQ(listRow(known).value(QStringLiteral("CompanyContactID")).toInt(), 3);
    EXPECT_EQ(listRow(known).value(QStringLiteral("CompanyID")).toInt(), 3);
    const qint32 made = listRow(stranger).value(QStringLiteral("CompanyContactID")).toInt();
    ASSERT_NE(made, 0);
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT CompanyID || '|' || FirstName || '|' || LastName || '|' || "
                                                          "Email FROM CompanyContact WHERE CompanyContactID = ?"),
                      {made})
                  .toString(),
              QStringLiteral("2|Dee|O'Neil Smith|dee@new.test"));
    EXPECT_EQ(countIn(workFile(), QStringLiteral("SELECT COUNT(*) FROM yyEmailFolder WHERE CompanyContactID = ? AND JobID = 2"),
                      {made}),
              1);
    EXPECT_TRUE(listRow(junk).value(QStringLiteral("CompanyContactID")).isNull());
    EXPECT_EQ(countIn(layout().mainFile(), QStringLiteral("SELECT COUNT(*) FROM CompanyContact WHERE Email = 'spam@bad.test'")), 0);
}

// Three lines, the bottom-most from another sender: a company takes only the bottom-most, and the
// other two stay in the list, still selected; a job takes all three.
TEST_F(Allocating, ACompanyTakesOneSenderAtATimeAJobTakesAny)
{
    const qint64 top = mailFromBob(QStringLiteral("Newest"), QStringLiteral("2024-03-12 09:00:00"));
    const qint64 middle = mailFromBob(QStringLiteral("Middle"), QStringLiteral("2024-03-11 09:00:00"));
    const qint64 bottom = addMail(QStringLiteral("Oldest"), QStringLiteral("Ann Adams"), QStringLiteral("ann@peak.test"),
                                  EmailRow{.sent = QStringLiteral("2024-03-10 09:00:00"), .contactId = 1});
    showList();
    ASSERT_EQ(listKeys(), (QStringList{key(top), key(middle), key(bottom)}));
    buildDestination(kTreeModeClientJob);

    allocate({top, middle, bottom}, false, QStringLiteral("Com1@1"));
    EXPECT_EQ(listKeys(), (QStringList{key(top), key(middle)}));
    EXPECT_EQ(m_form.list.selectedKeysFromLast(), (QStringList{key(middle), key(top)}));
    EXPECT_EQ(listRow(top).value(QStringLiteral("FiledStatusID")).toInt(), 3);
    EXPECT_EQ(listRow(bottom).value(QStringLiteral("CompanyID")).toInt(), 1);
    EXPECT_EQ(m_form.recordCount, 2);

    showList();
    const qint64 third = addMail(QStringLiteral("Another"), QStringLiteral("Ann Adams"), QStringLiteral("ann@peak.test"),
                                 EmailRow{.sent = QStringLiteral("2024-03-09 09:00:00"), .contactId = 1});
    showList();
    allocate({top, middle, third}, false, QStringLiteral("Job01@1"));
    EXPECT_TRUE(listKeys().isEmpty());
    for (qint64 email : {top, middle, third})
        EXPECT_EQ(listRow(email).value(QStringLiteral("JobID")).toInt(), 1);
    // The e-mail nodes read date, sender and subject in columns.
    EXPECT_EQ(m_form.destination.nodeText(m_form.destination.indexOfKey(key(third))),
              Getx_EmailNodeText(QStringLiteral("09/03 09:00"), QStringLiteral("Ann Adams"), QStringLiteral("Another")));
}

// With topics on, one dialog for the whole selection, on the bottom-most line's subject; its topic
// goes to every e-mail, apostrophes and all; Cancel allocates nothing; Junk asks nothing.
TEST_F(Allocating, TheTopicIsAskedOnceForASelectionAndCancelAllocatesNothing)
{
    gfUseDescriptorInFileNameYN = true;
    const qint64 first = mailFromBob(QStringLiteral("Top subject"), QStringLiteral("2024-03-12 09:00:00"));
    const qint64 second = mailFromBob(QStringLiteral("Bottom subject"), QStringLiteral("2024-03-11 09:00:00"));
    showList();
    buildDestination(kTreeModeClientJob);
    buildFavourites(2);

    QString offered;
    m_dialogs.extra = [&] {
        offered = gsEmailSubjectForFilename;
        gfCancelledYN = true;
    };
    allocate({first, second}, false, QStringLiteral("Com1@1"));
    EXPECT_EQ(offered, QStringLiteral("Bottom subject"));
    EXPECT_EQ(listKeys().size(), 2);
    EXPECT_EQ(listRow(second).value(QStringLiteral("FiledStatusID")).toInt(), 3);
    EXPECT_EQ(m_form.destination.indexOfKey(key(second)), 0);

    m_dialogs.calls.clear();
    m_dialogs.extra = [] { gsEmailSubjectForFilename = QStringLiteral("Bob's survey"); };
    allocate({first, second}, false, QStringLiteral("Com1@1"));
    EXPECT_EQ(m_dialogs.calls, QStringList{QStringLiteral("extra")});
    for (qint64 email : {first, second})
        EXPECT_EQ(listRow(email).value(QStringLiteral("EmailSubjectForFilename")).toString(), QStringLiteral("Bob's survey"));

    const qint64 junk = mailFromBob(QStringLiteral("Junk subject"));
    showList();
    m_dialogs.calls.clear();
    allocate({junk}, true, QStringLiteral("jun"));
    EXPECT_TRUE(m_dialogs.calls.isEmpty());
    EXPECT_EQ(listRow(junk).value(QStringLiteral("EmailSubjectForFilename")).toString(), QStringLiteral("Bob's survey"));
}

// Ten allocations wait in the work list; the eleventh call saves them all to Email.
TEST_F(Allocating, MoreThanTenPendingAllocationsAreSavedAtTheEndOfTheCall)
{
    QList<qint64> emails;
    for (int i = 0; i < 11; ++i)
        emails << mailFromBob(QStringLiteral("Mail %1").arg(i));
    showList();
    buildDestination(kTreeModeClientJob);
    for (int i = 0; i < 10; ++i)
        allocate({emails.at(i)}, false, QStringLiteral("Com1@1"));
    EXPECT_EQ(gnPendingAllocations, 10);
    EXPECT_EQ(emailRow(emails.first()).value(QStringLiteral("FiledStatusID")).toInt(), 3);

    allocate({emails.last()}, false, QStringLiteral("Com1@1"));
    EXPECT_EQ(gnPendingAllocations, 0);
    for (qint64 email : emails)
        EXPECT_EQ(emailRow(email).value(QStringLiteral("FiledStatusID")).toInt(), 1);
}

// The sender's contact goes to the other unfiled e-mails from that address.
TEST_F(Allocating, TheSendersContactGoesToTheOtherEmailsFromThatAddress)
{
    const qint64 allocated = mailFromBob(QStringLiteral("Allocated"));
    const qint64 other = addMail(QStringLiteral("Other"), QStringLiteral("Bob Brown"), QStringLiteral("bob@acme.test"));
    const qint64 filed = addMail(QStringLiteral("Filed"), QStringLiteral("Bob Brown"), QStringLiteral("bob@acme.test"),
                                 EmailRow{.filedStatus = 2});
    showList();
    buildDestination(kTreeModeClientJob);
    allocate({allocated}, false, QStringLiteral("Com1@1"));
    EXPECT_EQ(emailRow(other).value(QStringLiteral("CompanyContactID")).toInt(), 2);
    EXPECT_TRUE(emailRow(filed).value(QStringLiteral("CompanyContactID")).isNull());
}

// A line that cannot be written stays in the list with no node; so does a filed e-mail's, which
// must be unfiled first. Nothing is counted as pending for them.
TEST_F(Allocating, ALineWhoseAllocationCannotBeWrittenStays)
{
    const qint64 email = mailFromBob(QStringLiteral("Locked"), QStringLiteral("2024-03-12 09:00:00"));
    const qint64 filedMeanwhile = mailFromBob(QStringLiteral("Filed meanwhile"), QStringLiteral("2024-03-11 09:00:00"));
    showList();
    buildDestination(kTreeModeClientJob);
    runInWork(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF FiledStatusID ON yyEmail_List WHEN NEW.EmailID = %1 "
                             "BEGIN SELECT RAISE(ABORT, 'no writing'); END")
                  .arg(email));
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 2 WHERE EmailID = ?"), {filedMeanwhile});

    allocate({email, filedMeanwhile}, false, QStringLiteral("Com1@1"));
    EXPECT_EQ(listKeys().size(), 2);
    EXPECT_EQ(m_form.destination.indexOfKey(key(email)), 0);
    EXPECT_EQ(m_form.destination.indexOfKey(key(filedMeanwhile)), 0);
    EXPECT_EQ(gnPendingAllocations, 0);
    // The failed write is reported as it happens; the e-mail left unallocated for its state is told
    // at the end of the walk.
    const QStringList errors = takeErrors();
    ASSERT_GE(errors.size(), 2);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("no writing"))) << errors.first().toStdString();
    EXPECT_EQ(errors.last(), QStringLiteral("1 of the 2 selected e-mails were not allocated:\n"
                                           "\"Filed meanwhile\" is filed: unfile it before it is allocated anew."));
}

// Several e-mails allocated to a company in one go: what can be allocated is, and one box tells
// which were not and why: another user deleted one and filed one after the list was loaded, and one
// is from another sender. The deleted one is not shown as allocated, nor counted to be saved.
TEST_F(Allocating, TheEmailsOfASelectionLeftUnallocatedAreToldWithTheirReasonsInOneBox)
{
    const qint64 kept = mailFromBob(QStringLiteral("Kept"), QStringLiteral("2024-03-13 09:00:00"));
    const qint64 deleted = mailFromBob(QStringLiteral("Deleted meanwhile"), QStringLiteral("2024-03-12 09:00:00"));
    const qint64 ann = addMail(QStringLiteral("From Ann"), QStringLiteral("Ann Adams"), QStringLiteral("ann@peak.test"),
                               EmailRow{.sent = QStringLiteral("2024-03-11 09:00:00"), .contactId = 1});
    const qint64 filed = mailFromBob(QStringLiteral("Filed meanwhile"), QStringLiteral("2024-03-10 09:00:00"));
    const qint64 alsoKept = mailFromBob(QStringLiteral("Also kept"), QStringLiteral("2024-03-09 09:00:00"));
    showList();
    buildDestination(kTreeModeClientJob);
    runIn(layout().emailFile(), QStringLiteral("DELETE FROM Email WHERE EmailID = ?"), {deleted});
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 2 WHERE EmailID = ?"), {filed});

    allocate({kept, deleted, ann, filed, alsoKept}, false, QStringLiteral("Com1@1"));

    EXPECT_EQ(listKeys(), (QStringList{key(deleted), key(ann), key(filed)}));
    for (qint64 email : {kept, alsoKept}) {
        EXPECT_EQ(listRow(email).value(QStringLiteral("CompanyID")).toInt(), 1);
        EXPECT_NE(m_form.destination.indexOfKey(key(email)), 0);
    }
    for (qint64 email : {deleted, ann, filed}) {
        EXPECT_EQ(listRow(email).value(QStringLiteral("FiledStatusID")).toInt(), 3);
        EXPECT_EQ(m_form.destination.indexOfKey(key(email)), 0);
    }
    EXPECT_EQ(gnPendingAllocations, 2);
    EXPECT_EQ(takeErrors(),
              QStringList{QStringLiteral(
                  "3 of the 5 selected e-mails were not allocated:\n"
                  "\"Filed meanwhile\" is filed: unfile it before it is allocated anew.\n"
                  "\"From Ann\" is not from Bob Brown, and this folder takes the e-mails of one sender at a time: it was "
                  "left selected.\n"
                  "\"Deleted meanwhile\" was deleted by another user after your list was loaded: it was not allocated.")});
}

// A long list of e-mails left unallocated is cut short in the box, the rest counted; one e-mail
// alone gets its reason as it stands.
TEST_F(Allocating, TheBoxListsTwentyReasonsAndCountsTheRest)
{
    // Bob's, the bottom line, is the sender the others are held to.
    const qint64 bob = mailFromBob(QStringLiteral("From Bob"), QStringLiteral("2024-03-01 09:00:00"));
    QList<qint64> selection;
    for (int i = 0; i < 25; ++i)
        selection << addMail(QStringLiteral("Ann %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Ann Adams"),
                             QStringLiteral("ann@peak.test"),
                             EmailRow{.sent = QStringLiteral("2024-03-12 09:%1:00").arg(59 - i, 2, 10, QLatin1Char('0')),
                                      .contactId = 1});
    selection << bob;
    showList();
    buildDestination(kTreeModeClientJob);
    allocate(selection, false, QStringLiteral("Com1@1"));
    const QStringList errors = takeErrors();
    ASSERT_EQ(errors.size(), 1);
    const QStringList lines = errors.first().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines.first(), QStringLiteral("25 of the 26 selected e-mails were not allocated:"));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("\"Ann "))) << lines.at(1).toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("... and 5 more."));

    runIn(layout().emailFile(), QStringLiteral("DELETE FROM Email WHERE EmailID = ?"), {selection.first()});
    allocate({selection.first()}, false, QStringLiteral("Com1@1"));
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("\"Ann 00\" was deleted by another user after your list was "
                                                       "loaded: it was not allocated.")});
}

// A Quick-File Junk or Personal, or an allocation to a folder, that the save refuses because another
// user or the agent changed or deleted the e-mail after the list was loaded: the box names what was
// refused, and what became of the e-mail: deleted, filed, allocated elsewhere, unallocated, given
// another contact.
TEST_F(Allocating, ARefusedSaveNamesWhatTheUserMadeOfTheEmailAndWhatBecameOfIt)
{
    const auto quickFile = [this](const QString &node) {
        return [this, node](qint64 email) {
            select({email});
            Filer_QuickFile_JunkOrPersonal(m_form, node);
        };
    };
    const auto toCompany = [this](qint64 email) { allocate({email}, false, QStringLiteral("Com1@1")); };
    const QString again = QStringLiteral(" Refresh shows it as it is now; allocate it again if need be.");
    const struct {
        const char *name;
        std::function<void(qint64)> make;
        const char *refused;
        qint32 listed;     // the status the list loaded the e-mail with
        QString meanwhile; // what another hand does to the Email row
        QString became;
        QString tail;
    } cases[] = {
        {"Junk, filed meanwhile", quickFile(kKeyJunk), "your allocation of it to Junk", 3,
         QStringLiteral("UPDATE Email SET FiledStatusID = 2 WHERE EmailID = ?"), QStringLiteral("was filed by the agent"),
         QStringLiteral(" Refresh shows it as it is now.")},
        {"Personal, deleted meanwhile", quickFile(kKeyPersonal), "your allocation of it to Personal", 3,
         QStringLiteral("DELETE FROM Email WHERE EmailID = ?"), QStringLiteral("was deleted by another user"), QString()},
        {"a company folder, allocated to a job meanwhile", toCompany, "your allocation of it", 3,
         QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, JobID = 2, CompanyID_TEMP = 2 WHERE EmailID = ?"),
         QStringLiteral("was allocated to the job \"101 Roof\" by another user or by the agent"), again},
        {"Junk, allocated to another contact meanwhile", quickFile(kKeyJunk), "your allocation of it to Junk", 3,
         QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyContactID = 3, CompanyID_TEMP = 2 "
                        "WHERE EmailID = ?"),
         QStringLiteral("was allocated to the contact \"Cat Cole\" of \"Acme Ltd\" by another user or by the agent"), again},
        {"a company folder, given another contact meanwhile", toCompany, "your allocation of it", 3,
         QStringLiteral("UPDATE Email SET CompanyContactID = 3, CompanyID_TEMP = 2 WHERE EmailID = ?"),
         QStringLiteral("was given the contact \"Cat Cole\" by another user or by the agent"), again},
        {"Junk of a ready one, unallocated meanwhile", quickFile(kKeyJunk), "your allocation of it to Junk", 1,
         QStringLiteral("UPDATE Email SET FiledStatusID = 3, ReadyToFileYN = 0 WHERE EmailID = ?"),
         QStringLiteral("was unallocated by another user or by the agent"), again},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString subject = QStringLiteral("Survey %1").arg(QString::fromLatin1(c.name));
        const qint64 email = mailFromBob(subject);
        if (c.listed == 1)
            runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1 WHERE EmailID = ?"),
                  {email});
        showList(c.listed);
        buildDestination(kTreeModeClientJob);
        c.make(email);
        ASSERT_TRUE(takeErrors().isEmpty());
        ASSERT_GT(gnPendingAllocations, 0);
        runIn(layout().emailFile(), c.meanwhile, {email});
        emChanges_Save();
        EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("\"%1\" %2 after your list was loaded, so %3 was not saved.%4")
                                                .arg(subject, c.became, QString::fromLatin1(c.refused), c.tail)});
    }
}

// The box of a refused save tells what became of the e-mail when it is shown: held until a walk
// over selected e-mails ends (here, by a hold of the test's own), it names an e-mail deleted, or
// filed by the agent as junk, after the save found it allocated elsewhere.
TEST_F(Allocating, ARefusedSavesBoxReadsTheEmailWhenItIsShown)
{
    const struct {
        const char *name;
        QString meanwhile; // another screen's allocation, before the save
        QString became;
    } cases[] = {
        {"allocated to a job, then deleted",
         QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, JobID = 2, CompanyID_TEMP = 2 WHERE EmailID = ?"),
         QStringLiteral("was deleted by another user")},
        {"allocated to Junk, then filed",
         QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, DiscardYN = 1 WHERE EmailID = ?"),
         QStringLiteral("was filed as Junk by the agent, or deleted by another user,")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString subject = QStringLiteral("Held %1").arg(QString::fromLatin1(c.name));
        const qint64 email = mailFromBob(subject);
        showList();
        buildDestination(kTreeModeClientJob);
        allocate({email}, false, QStringLiteral("Com1@1"));
        ASSERT_TRUE(takeErrors().isEmpty());
        runIn(layout().emailFile(), c.meanwhile, {email});
        {
            const BoxHold walk(BoxHold::Release::OneBox);
            emChanges_Save();
            // Its row goes while the box waits.
            runIn(layout().emailFile(), QStringLiteral("DELETE FROM Email WHERE EmailID = ?"), {email});
        }
        EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("\"%1\" %2 after your list was loaded, so your allocation of it "
                                                           "was not saved.")
                                                .arg(subject, c.became)});
    }
}

// A block of selected lines is written under one status line and leaves the list in one step, the
// line outside the block staying: a status line and a removal for each line made the screen paint
// again for every e-mail, and a walk over thousands of lines of a long list took hours.
TEST_F(Allocating, ABlockOfLinesIsWrittenUnderOneStatusLineAndLeavesTheListInOneStep)
{
    QList<qint64> block;
    for (int i = 0; i < 30; ++i)
        block << mailFromBob(QStringLiteral("Mail %1").arg(i), QStringLiteral("2024-03-11 09:%1:00").arg(i, 2, 10, QLatin1Char('0')));
    const qint64 stays = mailFromBob(QStringLiteral("Not selected"), QStringLiteral("2024-03-10 09:00:00"));
    showList();
    buildFavourites(2);
    m_ui.reset();
    int removals = 0;
    QObject::connect(&m_form.list.model(), &QAbstractItemModel::rowsRemoved, [&removals] { ++removals; });

    allocate(block, true, QStringLiteral("jun"));
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(listKeys(), QStringList{key(stays)});
    EXPECT_EQ(m_form.recordCount, 1);
    EXPECT_EQ(shown(UiCallKind::StatusShow).count(QStringLiteral("Setting Up Folder List......")), 1);
    for (qint64 email : block) {
        EXPECT_EQ(emailRow(email).value(QStringLiteral("DiscardYN")).toInt(), 1);
        EXPECT_EQ(emailNodeParent(m_form.favourites, email), QStringLiteral("jun"));
    }
    EXPECT_EQ(emailRow(stays).value(QStringLiteral("FiledStatusID")).toInt(), 3);
}

// Lines the skip rule leaves between the written ones stay, selected, and the written ones around
// them leave in one step for each run of neighbouring lines.
TEST_F(Allocating, LinesSkippedInsideTheSelectionStaySelectedBetweenTheWrittenRuns)
{
    const qint64 top = mailFromBob(QStringLiteral("Top"), QStringLiteral("2024-03-12 09:00:00"));
    const qint64 ann = addMail(QStringLiteral("From Ann"), QStringLiteral("Ann Adams"), QStringLiteral("ann@peak.test"),
                               EmailRow{.sent = QStringLiteral("2024-03-11 09:00:00"), .contactId = 1});
    const qint64 middle = mailFromBob(QStringLiteral("Middle"), QStringLiteral("2024-03-10 09:00:00"));
    const qint64 bottom = mailFromBob(QStringLiteral("Bottom"), QStringLiteral("2024-03-09 09:00:00"));
    showList();
    buildDestination(kTreeModeClientJob);
    int removals = 0;
    QObject::connect(&m_form.list.model(), &QAbstractItemModel::rowsRemoved, [&removals] { ++removals; });

    allocate({top, ann, middle, bottom}, false, QStringLiteral("Com1@1"));
    EXPECT_EQ(listKeys(), QStringList{key(ann)});
    EXPECT_EQ(m_form.list.selectedKeysFromLast(), QStringList{key(ann)});
    EXPECT_EQ(removals, 2);
    EXPECT_EQ(listRow(ann).value(QStringLiteral("FiledStatusID")).toInt(), 3);
    for (qint64 email : {top, middle, bottom})
        EXPECT_EQ(listRow(email).value(QStringLiteral("CompanyID")).toInt(), 1);
}

// An error of the screen that ends the walk early leaves what was done: the line written before it
// leaves the list, the others stay selected, and the status line is closed.
TEST_F(Allocating, AnErrorThatEndsTheWalkLeavesTheLinesWrittenBeforeItOffTheList)
{
    const qint64 top = mailFromBob(QStringLiteral("Top"), QStringLiteral("2024-03-12 09:00:00"));
    const qint64 bottom = mailFromBob(QStringLiteral("Bottom"), QStringLiteral("2024-03-11 09:00:00"));
    showList();
    buildFavourites(2);
    select({top, bottom});
    m_form.destinationBroken = true;
    EXPECT_THROW(Filer_Allocate_ToNode(m_form, true, m_form.favourites.indexOfKey(QStringLiteral("jun"))), std::runtime_error);
    EXPECT_EQ(listKeys(), QStringList{key(top)});
    EXPECT_EQ(m_form.list.selectedKeysFromLast(), QStringList{key(top)});
    EXPECT_EQ(listRow(bottom).value(QStringLiteral("DiscardYN")).toInt(), 1);
    EXPECT_EQ(listRow(top).value(QStringLiteral("FiledStatusID")).toInt(), 3);
    EXPECT_FALSE(m_ui.statusVisible());
}

// Nothing for no node, an e-mail node, or a record list in place of the e-mails.
TEST_F(Allocating, NoNodeAnEmailNodeOrARecordListAllocatesNothing)
{
    const qint64 email = mailFromBob(QStringLiteral("Stays"));
    showList();
    buildDestination(kTreeModeClientJob);
    buildFavourites(2);
    allocate({email}, false, QStringLiteral("no such node"));
    runInWork(QStringLiteral("UPDATE yyEmail_List SET FiledStatusID = 3"));
    ASSERT_EQ(m_form.favourites.addNode(QStringLiteral("Com1"), QStringLiteral("Ema999"), QStringLiteral("x"), QString()),
              TreeAddError::None);
    allocate({email}, true, QStringLiteral("Ema999"));
    gnListMode = 4;
    allocate({email}, false, QStringLiteral("Com1@1"));
    EXPECT_EQ(listKeys(), QStringList{key(email)});
    EXPECT_EQ(listRow(email).value(QStringLiteral("FiledStatusID")).toInt(), 3);
}

TEST_F(Allocating, ResettingTheImportMarksOfTheMailbox)
{
    const QString marks = QStringLiteral("SELECT coalesce(LastImportedMsgEntryID_Inbox, '') || coalesce(LastImportedMsgEntryID_SentItems, '') "
                                         "|| coalesce(LastImported_MsgDateTime_Inbox, '') || coalesce(LastImported_MsgDateTime_SentItems, '') "
                                         "FROM zmtMailbox WHERE MailboxID = ?");
    const QString set = QStringLiteral("UPDATE zmtMailbox SET LastImportedMsgEntryID_Inbox = 'a', LastImportedMsgEntryID_SentItems = 'b', "
                                       "LastImported_MsgDateTime_Inbox = 'c', LastImported_MsgDateTime_SentItems = 'd'");
    runIn(layout().emailFile(), set);
    Mailbox_ResetLastImported(false);
    EXPECT_EQ(valueIn(layout().emailFile(), marks, {m_mailbox}).toString(), QString());
    EXPECT_TRUE(m_ui.calls().empty());

    runIn(layout().emailFile(), set);
    Mailbox_ResetLastImported(true);
    EXPECT_EQ(valueIn(layout().emailFile(), marks, {m_mailbox}).toString(), QString());
    EXPECT_EQ(shown(UiCallKind::Information), QStringList{QStringLiteral("*** Flags Updated ***")});
}

} // namespace
} // namespace zym::test
