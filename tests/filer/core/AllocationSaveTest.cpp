// Tests of the save of allocations and favourites, and of the e-mail bulk updates.
#include "filer/core/AllocationSave.h"

#include "filer/core/EmailList.h"
#include "filer/core/Globals.h"
#include "tests/filer/core/FilerWorkFixture.h"
#include "tests/support/WriteLockHolder.h"

#include "common/DocumentFolders.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zym::test {
namespace {

// Drives the save of pending allocations, the favourites list and the bulk updates of e-mails
// against real database files, then reads the rows back. A typical test adds e-mails, loads them
// into the work list, writes allocations there as the tree would, plays another user by writing
// straight to Email, and calls the save. The order matters: an e-mail must exist before
// loadList(), and the list row before allocate(), whose UPDATE otherwise hits nothing. What
// changes in Email after the load is what the save must recognise as foreign. The row mark
// fUpdatedYN and the global gnPendingAllocations are separate, and tests set the latter by hand.
class FilerAllocationSave : public FilerWorkFixture {
protected:
    void SetUp() override
    {
        FilerWorkFixture::SetUp();
        m_acme = m_office.addCompany(QStringLiteral("Acme Ltd"), QStringLiteral("Acme"), 0, QString()).value();
        m_ann = m_office.addContact(m_acme, QStringLiteral("Ann"), QStringLiteral("Acme"), QStringLiteral("ann@acme.test")).value();
        m_job = m_office.addJob(QStringLiteral("100"), QStringLiteral("New Wing"), m_acme).value();
    }

    // Marks the moment that later changes are measured against: a write to Email before this call
    // is part of the loaded state, while one after it counts as made meanwhile, unless it goes
    // through a function that notes it as this workstation's own.
    void loadList() { emList_LOAD(QString(), 0, 3, 0, 0, QDate(2024, 1, 1), QDate(2024, 1, 2)); }

    // What the allocation to a tree node writes into the work list.
    void allocate(qint64 emailId)
    {
        // Sets the row's mark but leaves gnPendingAllocations alone, so a test must set the
        // counter itself before a save will run. The list calls the company column CompanyID,
        // whereas the Email table receives it as CompanyID_TEMP. The parameters are bound in the
        // order contact, company, job, e-mail.
        runInWork(QStringLiteral("UPDATE yyEmail_List SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyContactID = ?, "
                                         "CompanyID = ?, JobID = ?, FileToJobYN = 1, StaffGroupID = 3, "
                                         "EmailSubjectForFilename = 'Plans for the wing', fUpdatedYN = 1 WHERE EmailID = ?"),
              {m_ann, m_acme, m_job, emailId});
    }

    // Ids of the records made in SetUp(), which allocate() writes into list rows and the tests
    // expect back in Email.
    qint64 m_acme = 0, m_ann = 0, m_job = 0;
};

TEST_F(FilerAllocationSave, AnAllocationSavedReachesEmailAndTheRowIsNoLongerMarked)
{
    const qint64 email = addEmail({.mailboxId = 1});
    // Listed like the first e-mail but never marked, so it shows that the save goes by the row's
    // mark and not by everything in the list.
    const qint64 untouched = addEmail({.mailboxId = 1, .subject = QStringLiteral("Other")});
    loadList();
    allocate(email);
    gnPendingAllocations = 1;

    emChanges_Save();

    EXPECT_EQ(emailField(email, QStringLiteral("FiledStatusID")), QVariant(1));
    EXPECT_EQ(emailField(email, QStringLiteral("ReadyToFileYN")), QVariant(1));
    EXPECT_EQ(emailField(email, QStringLiteral("CompanyContactID")).toLongLong(), m_ann);
    // The column changes its name on the way: what the list holds as CompanyID arrives here.
    EXPECT_EQ(emailField(email, QStringLiteral("CompanyID_TEMP")).toLongLong(), m_acme);
    EXPECT_EQ(emailField(email, QStringLiteral("JobID")).toLongLong(), m_job);
    EXPECT_EQ(emailField(email, QStringLiteral("FileToJobYN")), QVariant(1));
    EXPECT_EQ(emailField(email, QStringLiteral("StaffGroupID")), QVariant(3));
    EXPECT_EQ(emailField(email, QStringLiteral("EmailSubjectForFilename")), QVariant(QStringLiteral("Plans for the wing")));
    // Status 3 is Not Allocated, the state an e-mail added without a status starts in. The null
    // contact below rules out a save that writes list values to unmarked rows.
    EXPECT_EQ(emailField(untouched, QStringLiteral("FiledStatusID")), QVariant(3));
    EXPECT_TRUE(emailField(untouched, QStringLiteral("CompanyContactID")).isNull());
    // The mark must be cleared together with the write to Email. A row left marked would be saved
    // again by the next save and could then overwrite a newer change.
    EXPECT_EQ(listField(email, QStringLiteral("fUpdatedYN")), QVariant(0));
    EXPECT_EQ(gnPendingAllocations, 0);
    EXPECT_FALSE(m_ui.statusVisible());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

// A saved allocation stamps its e-mail row with the time and the user who saved it, as every other
// change of the row does; a row the save leaves alone (not allocated, or filed by the agent
// meanwhile) keeps its stamp.
TEST_F(FilerAllocationSave, AnAllocationSavedStampsItsRowWithTheTimeAndTheUser)
{
    const qint64 user = addLoggedOnUser();
    ASSERT_GT(user, 0);
    const qint64 saved = addEmail({.mailboxId = 1});
    const qint64 untouched = addEmail({.mailboxId = 1, .subject = QStringLiteral("Other")});
    const qint64 filedMeanwhile = addEmail({.mailboxId = 1, .contactId = m_ann, .subject = QStringLiteral("Filed")});
    const QString before = QStringLiteral("2020-01-02 03:04:05");
    // Without a WHERE this backdates every Email row, so any fresh stamp stands out against 2020.
    // It runs before loadList(), which makes the old stamp part of the loaded state and not a
    // change made meanwhile.
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET LastUpdatedTS = ?, LastUpdatedBYUserID = 77"), {before});
    loadList();
    allocate(saved);
    allocate(filedMeanwhile);
    // Stands for the agent, which files the e-mail (status 2) after the list was loaded and the
    // allocation made. The row is still marked in the list, so the save has to find the new status
    // in Email itself.
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 2 WHERE EmailID = ?"), {filedMeanwhile});
    gnPendingAllocations = 2;
    // The format runs from year down to second with fixed widths, so comparing the texts compares
    // the times. It has no fractions, hence the inclusive bounds: when the save ends within the
    // same second, from, stamp and to are all equal.
    const QString from = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));

    emChanges_Save();

    const QString to = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString stamped = emailField(saved, QStringLiteral("LastUpdatedTS")).toString();
    EXPECT_GE(stamped, from);
    EXPECT_LE(stamped, to);
    EXPECT_EQ(emailField(saved, QStringLiteral("LastUpdatedBYUserID")).toLongLong(), user);
    // One row was never marked and the other was marked but filed meanwhile. Both must still carry
    // the 2020 time and user 77, so a stamp may not be written to a row whose allocation is
    // skipped.
    for (const qint64 left : {untouched, filedMeanwhile}) {
        EXPECT_EQ(emailField(left, QStringLiteral("LastUpdatedTS")).toString(), before) << left;
        EXPECT_EQ(emailField(left, QStringLiteral("LastUpdatedBYUserID")).toLongLong(), 77) << left;
    }
    EXPECT_EQ(emailField(saved, QStringLiteral("FiledStatusID")), QVariant(1));
}

TEST_F(FilerAllocationSave, NothingPendingSavesNothingEvenWhenRowsAreMarked)
{
    const qint64 email = addEmail({.mailboxId = 1});
    loadList();
    allocate(email);

    // The counter has not been raised, and it alone decides whether the save does anything. The
    // marked row therefore stays as it is on both sides, with its mark kept for a later save.
    emChanges_Save();
    EXPECT_EQ(emailField(email, QStringLiteral("FiledStatusID")), QVariant(3));
    EXPECT_EQ(listField(email, QStringLiteral("fUpdatedYN")), QVariant(1));

    // The next save with something pending takes them along.
    gnPendingAllocations = 1;
    // Nothing is allocated again here. The mark left over from before is enough, since the counter
    // only opens the save and the marks say which rows it takes.
    emChanges_Save();
    EXPECT_EQ(emailField(email, QStringLiteral("FiledStatusID")), QVariant(1));
}

TEST_F(FilerAllocationSave, AnEmailTheAgentFiledMeanwhileIsNotPutBack)
{
    const qint64 email = addEmail({.mailboxId = 1, .contactId = m_ann});
    loadList();
    allocate(email);
    // The job is set to NULL along with the filed status, so that a save which kept the status but
    // still wrote the allocation's job would be caught.
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 2, JobID = NULL WHERE EmailID = ?"), {email});
    gnPendingAllocations = 1;

    emChanges_Save();

    EXPECT_EQ(emailField(email, QStringLiteral("FiledStatusID")), QVariant(2));
    EXPECT_TRUE(emailField(email, QStringLiteral("JobID")).isNull());
    // The skipped row loses its mark too. Otherwise it would stay pending for good, because an
    // e-mail that has been filed does not become free for this allocation again.
    EXPECT_EQ(listField(email, QStringLiteral("fUpdatedYN")), QVariant(0));
    EXPECT_EQ(gnPendingAllocations, 0);
}

// While the agent files an e-mail (its filing plan lies in the holding area), a change of that
// e-mail's allocation is refused with a message and stays pending; the others are saved. Once the
// filing is saved (the plan gone) the next save takes the change along.
TEST_F(FilerAllocationSave, AnEmailTheAgentIsFilingKeepsItsAllocationUntilTheFilingIsSaved)
{
    const qint64 filing = addEmail({.mailboxId = 1, .subject = QStringLiteral("Being filed")});
    const qint64 other = addEmail({.mailboxId = 1, .subject = QStringLiteral("Other")});
    loadList();
    allocate(filing);
    allocate(other);
    gnPendingAllocations = 2;
    // Checked before anything is created, so that the plan file written below can only land in the
    // test's temporary folder and never in a real holding area.
    ASSERT_TRUE(filingPlanFolder().startsWith(m_tmp.path())) << filingPlanFolder().toStdString();
    QDir().mkpath(filingPlanFolder());
    // The plan is named after the e-mail's id, for instance 12.plan for e-mail 12, and is left
    // empty. Its presence alone must be enough to hold the allocation back.
    QFile plan(filingPlanFolder() + QString::number(filing) + QStringLiteral(".plan"));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    plan.close();

    // Whether a run of the agent holds the mailbox just now (its lock taken) or the plan is one a
    // stopped run left (its lock file free) decides what the user is told.
    for (const bool runHolds : {true, false}) {
        SCOPED_TRACE(runHolds ? "a run holds the mailbox" : "no run holds it");
        m_ui.reset();
        // The lock file belongs to mailbox 1, the one both e-mails are in. It is created in both
        // rounds, so the rounds differ in whether the lock is taken and not in whether the file
        // exists.
        const int lock = ::open(QFile::encodeName(emGetf_DocPathHoldingArea() + agentRunLockName(1)).constData(),
                                O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(lock, 0);
        // Closing the descriptor also drops the flock, so each round ends with the lock free, even
        // when an ASSERT leaves the test early.
        const auto unlocked = qScopeGuard([lock] { ::close(lock); });
        if (runHolds) {
            // A flock belongs to the open file and not to the process, so the save meets it as a
            // foreign lock although the test runs in the same process. LOCK_NB makes the test fail
            // at once instead of hanging if someone already holds it.
            ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        }
        emChanges_Save();
        EXPECT_EQ(emailField(filing, QStringLiteral("FiledStatusID")), QVariant(3));
        // The refused allocation must not be written in part: neither the status nor the company
        // may reach Email while the plan exists.
        EXPECT_TRUE(emailField(filing, QStringLiteral("CompanyID_TEMP")).isNull());
        EXPECT_EQ(listField(filing, QStringLiteral("fUpdatedYN")), QVariant(1));
        EXPECT_EQ(emailField(other, QStringLiteral("FiledStatusID")), QVariant(1));
        EXPECT_EQ(listField(other, QStringLiteral("fUpdatedYN")), QVariant(0));
        // Just above zero is asked for, not an exact number. What counts is that the counter stays
        // open, because a zero here would keep the next save from trying the remaining row.
        EXPECT_GT(gnPendingAllocations, 0);
        const QStringList errors = shown(UiCallKind::Error);
        ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(errors.front().contains(QStringLiteral("\"Being filed\""))) << errors.front().toStdString();
        // The two messages exclude each other. With the lock held the user reads that the filing
        // is going on just now; with the lock free the message gives the path of the plan left
        // behind instead.
        EXPECT_EQ(errors.front().contains(QStringLiteral("just now")), runHolds) << errors.front().toStdString();
        EXPECT_EQ(errors.front().contains(plan.fileName()), !runHolds) << errors.front().toStdString();
    }

    // Removing the plan stands for the filing having been saved. The save that follows relies on
    // the mark and the counter that the refusals kept, so the allocation goes through without the
    // user making it again.
    ASSERT_TRUE(plan.remove());
    emChanges_Save();
    EXPECT_EQ(emailField(filing, QStringLiteral("FiledStatusID")), QVariant(1));
    EXPECT_EQ(emailField(filing, QStringLiteral("CompanyID_TEMP")).toLongLong(), m_acme);
    EXPECT_EQ(gnPendingAllocations, 0);
}

// Two workstations list the same e-mail. What the other one (another connection to the e-mail
// file) did to it after this list was loaded is kept, and the user here is told that the change
// made here was not saved; the row is no longer pending, so the next save says nothing more.
TEST_F(FilerAllocationSave, WhatAnotherUserDidToAListedEmailMeanwhileIsKeptAndTheUserIsTold)
{
    // A second contact of the same company, so that an allocation made elsewhere can differ from
    // allocate(), which writes Ann, in nothing but the person.
    const qint64 bob = m_office.addContact(m_acme, QStringLiteral("Bob"), QStringLiteral("Acme"),
                                           QStringLiteral("bob@acme.test")).value();
    const qint64 kestrel =
        m_office.addCompany(QStringLiteral("Kestrel Ltd"), QStringLiteral("Kestrel"), 0, QString()).value();
    struct Case {
        const char *name;
        QVariant loadedStatus;   // the e-mail's status when this list loads it
        // Has one placeholder, bound to the e-mail's id when the statement runs. The ids of
        // contacts, companies and jobs are put in as text beforehand, because the e-mail does not
        // exist yet when the table of cases is built.
        QString otherUser;       // what the other workstation does meanwhile
        bool gone;
    };
    const Case cases[] = {
        {"allocated elsewhere", 3,
         QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyContactID = %1 WHERE EmailID = ?")
             .arg(bob),
         false},
        // The contact found by the sender's address, filed under another company.
        {"allocated to another company", 3,
         QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyContactID = %1, CompanyID_TEMP = %2, "
                        "JobID = %3, FileToJobYN = 1, StaffGroupID = 3 WHERE EmailID = ?")
             .arg(m_ann)
             .arg(kestrel)
             .arg(m_job),
         false},
        {"unallocated", 1, QStringLiteral("UPDATE Email SET FiledStatusID = 3, ReadyToFileYN = 0 WHERE EmailID = ?"), false},
        {"filed by the agent", 1, QStringLiteral("UPDATE Email SET FiledStatusID = 2 WHERE EmailID = ?"), false},
        {"marked as junk", 3, QStringLiteral("UPDATE Email SET FiledStatusID = 1, DiscardYN = 1 WHERE EmailID = ?"), false},
        {"deleted", 3, QStringLiteral("DELETE FROM Email WHERE EmailID = ?"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        const QString subject = QStringLiteral("Survey %1").arg(QString::fromLatin1(c.name));
        // The loaded status differs by case since some changes need a start other than Not
        // Allocated: an e-mail can only be unallocated, for example, if this list first saw it
        // with status 1.
        const qint64 email = addEmail({.mailboxId = 1, .filedStatus = c.loadedStatus, .subject = subject});
        const qint64 other = addEmail({.mailboxId = 1, .subject = QStringLiteral("Untouched by the other")});
        loadList();
        runIn(layout().emailFile(), c.otherUser, {email});
        // Read after the other user's write and before the save, so the checks compare with what
        // that user left, whatever the case did. For the deleted e-mail the same lookup on a
        // missing row is compared before and after.
        const QVariant statusAfterOther = emailField(email, QStringLiteral("FiledStatusID"));
        const QVariant contactAfterOther = emailField(email, QStringLiteral("CompanyContactID"));
        allocate(email);
        allocate(other);
        gnPendingAllocations = 2;

        emChanges_Save();

        EXPECT_EQ(emailField(email, QStringLiteral("FiledStatusID")), statusAfterOther);
        // The status cannot tell the two allocations apart when both set it to 1. In the first
        // case the contact does: it has to stay Bob, where allocate() would have put Ann.
        EXPECT_EQ(emailField(email, QStringLiteral("CompanyContactID")), contactAfterOther);
        // Needed for the case with another company. There the other user chose Ann too, so status,
        // contact and job all equal what allocate() writes, and the company is what shows that the
        // row was not overwritten.
        EXPECT_NE(emailField(email, QStringLiteral("CompanyID_TEMP")).toLongLong(), m_acme);
        // A conflict on one row must not hold up the rest: the second allocation of the same save
        // has to arrive.
        EXPECT_EQ(emailField(other, QStringLiteral("JobID")).toLongLong(), m_job);
        EXPECT_EQ(listField(email, QStringLiteral("fUpdatedYN")), QVariant(0));
        EXPECT_EQ(gnPendingAllocations, 0);
        const QStringList errors = shown(UiCallKind::Error);
        ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(errors.front().contains(QLatin1Char('"') + subject + QLatin1Char('"'))) << errors.front().toStdString();
        // A deleted e-mail gets wording of its own; the other cases share the words "not saved".
        EXPECT_TRUE(errors.front().contains(c.gone ? QStringLiteral("deleted") : QStringLiteral("not saved")))
            << errors.front().toStdString();
        EXPECT_FALSE(errors.front().contains(QStringLiteral("Untouched"))) << errors.front().toStdString();

        m_ui.reset();
        // The counter is raised by hand so that the save really looks for marked rows. With zero
        // it would return early and the missing message would prove nothing.
        gnPendingAllocations = 1;
        emChanges_Save();
        EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
    }
}

// Giving e-mails a contact by their sender's address (copied from another e-mail of the address,
// or matched to the contacts' addresses) is this workstation's change to those e-mails only: what
// another user did meanwhile to a listed e-mail of another address is still told of at the save,
// not taken as loaded.
TEST_F(FilerAllocationSave, AContactGivenByAddressLeavesAnotherUsersChangeElsewhereToBeTold)
{
    const qint64 bob = m_office.addContact(m_acme, QStringLiteral("Bob"), QStringLiteral("Acme"),
                                           QStringLiteral("bob@acme.test")).value();
    const QString address = QStringLiteral("ann@acme.test");
    struct Case {
        const char *name;
        std::function<qint64()> giveContacts;
    };
    // Both ways should touch the same single e-mail, so one loop body serves them. The copy needs
    // an e-mail of the address that already has a contact, while the match looks the address up
    // among the contacts.
    const Case cases[] = {
        {"copied to the same address", [&] { return emContacts_CopyToSameAddress(address); }},
        {"matched to the contacts", [] { return emContacts_Match(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        const QString name = QString::fromLatin1(c.name);
        const qint64 source = addEmail({.mailboxId = 1, .filedStatus = 3, .contactId = m_ann, .companyTemp = m_acme,
                                        .subject = QStringLiteral("From Ann, ") + name, .address = address});
        const qint64 given = addEmail({.mailboxId = 1, .filedStatus = 3, .subject = QStringLiteral("Ann again, ") + name,
                                       .address = address});
        const QString elsewhereSubject = QStringLiteral("Changed elsewhere, ") + name;
        // Its address belongs to no contact, so neither way may touch it or note it as freshly
        // loaded. If either noted the whole list again, the change made below would pass for
        // loaded state and be overwritten without a word.
        const qint64 elsewhere = addEmail({.mailboxId = 1, .filedStatus = 3, .subject = elsewhereSubject,
                                           .address = QStringLiteral("carl@kestrel.test")});
        loadList();
        // Happens after the load and before the contacts are given, which is the order that
        // matters: the giving must not hide a change that was already there.
        runIn(layout().emailFile(),
              QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyContactID = %1 WHERE EmailID = ?").arg(bob),
              {elsewhere});

        // Exactly one, in the second round as well: the e-mails left from the first round all have
        // a contact by then, the source of this round has Ann already, and no contact has the
        // address of the third.
        EXPECT_EQ(c.giveContacts(), 1);
        EXPECT_EQ(emailField(given, QStringLiteral("CompanyContactID")).toLongLong(), m_ann);
        // The row's contact in Email now differs from the loaded one, but through this
        // workstation. The save therefore has to accept this allocation while it refuses the next
        // one.
        allocate(given);
        allocate(elsewhere);
        gnPendingAllocations = 2;
        emChanges_Save();

        EXPECT_EQ(emailField(elsewhere, QStringLiteral("CompanyContactID")).toLongLong(), bob);
        EXPECT_EQ(emailField(given, QStringLiteral("JobID")).toLongLong(), m_job);
        EXPECT_EQ(emailField(source, QStringLiteral("CompanyContactID")).toLongLong(), m_ann);
        const QStringList errors = shown(UiCallKind::Error);
        ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(errors.front().contains(QLatin1Char('"') + elsewhereSubject + QLatin1Char('"'))) << errors.front().toStdString();
        EXPECT_FALSE(errors.front().contains(QStringLiteral("Ann again"))) << errors.front().toStdString();
    }
}

// What this workstation did itself is no conflict: a second allocation after a saved one, an
// allocation after the contacts were matched here, and one the other user happened to make too.
TEST_F(FilerAllocationSave, ThisWorkstationsOwnEarlierChangesAndTheSameAllocationElsewhereAreSaved)
{
    const qint64 email = addEmail({.mailboxId = 1, .address = QStringLiteral("ann@acme.test")});
    const qint64 same = addEmail({.mailboxId = 1, .subject = QStringLiteral("Same")});
    loadList();
    allocate(email);
    gnPendingAllocations = 1;
    emChanges_Save();
    ASSERT_EQ(emailField(email, QStringLiteral("JobID")).toLongLong(), m_job);

    // The list is not loaded again between the two saves. This passes only if the first save also
    // renewed what the list counts as loaded; otherwise its own write would look like another
    // user's.
    runInWork(QStringLiteral("UPDATE yyEmail_List SET JobID = NULL, FileToJobYN = 0, fUpdatedYN = 1 WHERE EmailID = ?"),
              {email});
    gnPendingAllocations = 1;
    emChanges_Save();
    EXPECT_TRUE(emailField(email, QStringLiteral("JobID")).isNull());

    // Takes the contact away before the list is loaded, so the empty contact is the loaded state
    // and emContacts_Match() has something to fill in afterwards.
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET CompanyContactID = NULL WHERE EmailID = ?"), {email});
    loadList();
    ASSERT_GT(emContacts_Match(), 0);
    allocate(email);
    // The other workstation makes the very allocation made here.
    allocate(same);
    // Writes the same values as allocate() except the subject for the file name, which it leaves
    // out. That gap lets the check below tell a row that was really saved from one that was just
    // skipped in silence.
    runIn(layout().emailFile(),
          QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyContactID = ?, CompanyID_TEMP = ?, "
                         "JobID = ?, FileToJobYN = 1, StaffGroupID = 3 WHERE EmailID = ?"),
          {m_ann, m_acme, m_job, same});
    // Two rows are marked but the counter says 1. Both are saved and the counter ends at 0, so it
    // works as a signal and not as a limit on the number of rows.
    gnPendingAllocations = 1;
    emChanges_Save();
    EXPECT_EQ(emailField(email, QStringLiteral("JobID")).toLongLong(), m_job);
    EXPECT_EQ(emailField(same, QStringLiteral("EmailSubjectForFilename")), QVariant(QStringLiteral("Plans for the wing")));
    EXPECT_EQ(gnPendingAllocations, 0);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

// A new sender's first e-mail made it a contact and was saved; when the second one is allocated
// the contact step copies that contact into the second's Email row too. That copy is this
// workstation's own change: the pending allocation of the second is saved, not told of as another
// user's. So is a write of a record dialog to a pending e-mail, which the allocation then carries.
TEST_F(FilerAllocationSave, ThisWorkstationsOwnWritesToAPendingEmailAreNoConflict)
{
    const QString address = QStringLiteral("dora@new-sender.test");
    const qint64 first = addEmail({.mailboxId = 1, .subject = QStringLiteral("First from Dora"), .address = address});
    const qint64 second = addEmail({.mailboxId = 1, .subject = QStringLiteral("Second from Dora"), .address = address});
    const qint64 third = addEmail({.mailboxId = 1, .subject = QStringLiteral("Third")});
    loadList();
    // Dora is added after both e-mails were stored and listed, so they start without a contact, as
    // they would for a sender nobody knew.
    const qint64 dora = m_office.addContact(m_acme, QStringLiteral("Dora"), QStringLiteral("New"), address).value();
    const QString allocateTo = QStringLiteral("UPDATE yyEmail_List SET FiledStatusID = 1, ReadyToFileYN = 1, "
                                              "CompanyContactID = ?, CompanyID = ?, fUpdatedYN = 1 WHERE EmailID = ?");
    runInWork(allocateTo, {dora, m_acme, first});
    gnPendingAllocations = 1;
    emChanges_Save();
    ASSERT_EQ(emailField(first, QStringLiteral("CompanyContactID")).toLongLong(), dora);

    // Loads the second e-mail while its contact is still empty. The copy made below then changes
    // Email behind the list's back, which is the situation under test.
    loadList();
    runInWork(allocateTo, {dora, m_acme, second});
    gnPendingAllocations = 1;
    // One e-mail gets the contact: the first already has Dora and serves as the source, so the
    // second is the one left of that address.
    EXPECT_EQ(emContacts_CopyToSameAddress(address), 1);
    // A dialog of this workstation writes the discipline of the third while its allocation waits.
    allocate(third);
    // Comes after allocate(), so the list row still holds discipline 3 while Email now has 5, just
    // as when a dialog saves during a pending allocation.
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET StaffGroupID = 5 WHERE EmailID = ?"), {third});
    // Names the e-mail and the columns just written, so that the save does not take the new value
    // for another user's change. It has to be called before the save, which would otherwise refuse
    // the allocation.
    emList_OwnFieldsWritten(static_cast<qint32>(third), {QStringLiteral("StaffGroupID")});
    gnPendingAllocations = 2;
    emChanges_Save();

    EXPECT_EQ(emailField(second, QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_EQ(emailField(second, QStringLiteral("CompanyContactID")).toLongLong(), dora);
    EXPECT_EQ(emailField(third, QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_EQ(emailField(third, QStringLiteral("JobID")).toLongLong(), m_job);
    // The value from the dialog wins over the 3 that allocate() put in the list: noting the field
    // as written must also bring its new value into the pending row.
    EXPECT_EQ(emailField(third, QStringLiteral("StaffGroupID")).toInt(), 5);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

// An allocation to a company, contact or job that another user deleted after it was made would be
// filed into a folder without a name: the save refuses it, names the e-mail, and the list row goes
// back to what the e-mail holds (Not Allocated); the other allocations are saved.
TEST_F(FilerAllocationSave, AnAllocationToARecordThatIsGoneIsRefusedByNameAndGoesBack)
{
    struct Case {
        const char *gone;
        const char *deletion; // on the main file, with the record's id
    };
    const Case cases[] = {
        {"company", "DELETE FROM Company WHERE CompanyID = ?"},
        {"contact", "DELETE FROM CompanyContact WHERE CompanyContactID = ?"},
        {"job", "DELETE FROM Job WHERE JobID = ?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gone);
        m_ui.reset();
        const QString gone = QString::fromLatin1(c.gone);
        // Each case makes a company, contact and job of its own, so that deleting one of them
        // leaves the shared records intact for the e-mail that has to be saved. The job's number
        // contains the company's id to keep it different in every round.
        const qint64 company = m_office.addCompany(QStringLiteral("Gone ") + gone, QStringLiteral("Gone"), 0, QString()).value();
        const qint64 contact = m_office.addContact(company, QStringLiteral("Eve"), gone, gone + QStringLiteral("@gone.test")).value();
        const qint64 job = m_office.addJob(QStringLiteral("9") + QString::number(company), QStringLiteral("Gone"), company).value();
        const QString subject = QStringLiteral("To the %1 that went").arg(gone);
        const qint64 email = addEmail({.mailboxId = 1, .subject = subject});
        const qint64 kept = addEmail({.mailboxId = 1, .subject = QStringLiteral("Kept")});
        loadList();
        // allocate() cannot be used here, as it writes the fixture's own records, which are not
        // deleted.
        runInWork(QStringLiteral("UPDATE yyEmail_List SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyContactID = ?, "
                                 "CompanyID = ?, JobID = ?, FileToJobYN = 1, fUpdatedYN = 1 WHERE EmailID = ?"),
                  {contact, company, job, email});
        allocate(kept);
        const qint64 id = gone == QLatin1String("company") ? company : gone == QLatin1String("contact") ? contact : job;
        // The record disappears after the allocation was made and before the save, so the save has
        // to look the ids up in the main file again and cannot rely on the choice having been
        // valid.
        runIn(layout().mainFile(), QString::fromLatin1(c.deletion), {id});
        gnPendingAllocations = 2;

        emChanges_Save();

        EXPECT_EQ(emailField(email, QStringLiteral("FiledStatusID")).toInt(), 3);
        EXPECT_TRUE(emailField(email, QStringLiteral("JobID")).isNull());
        // The list row must go back as well as lose its mark. Were the values left in place, the
        // list would show an allocation that Email does not have.
        EXPECT_EQ(listField(email, QStringLiteral("FiledStatusID")).toInt(), 3);
        EXPECT_EQ(listField(email, QStringLiteral("fUpdatedYN")).toInt(), 0);
        EXPECT_TRUE(listField(email, QStringLiteral("JobID")).isNull());
        EXPECT_EQ(emailField(kept, QStringLiteral("JobID")).toLongLong(), m_job);
        EXPECT_EQ(gnPendingAllocations, 0);
        const QStringList errors = shown(UiCallKind::Error);
        ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
        // The message gives the subject and the kind of record that is missing. For the job case
        // it contains: "To the job that went" (its job).
        EXPECT_TRUE(errors.front().contains(QStringLiteral("\"%1\" (its %2)").arg(subject, gone))) << errors.front().toStdString();
        EXPECT_TRUE(errors.front().contains(QStringLiteral("no longer exists"))) << errors.front().toStdString();
        EXPECT_FALSE(errors.front().contains(QStringLiteral("Kept"))) << errors.front().toStdString();
    }
}

TEST_F(FilerAllocationSave, AFailedSaveChangesNothingAndKeepsEverythingPending)
{
    const qint64 first = addEmail({.mailboxId = 1});
    const qint64 second = addEmail({.mailboxId = 1});
    loadList();
    allocate(first);
    allocate(second);
    // The list's marks cannot be cleared: the update of Email must not stay either.
    runInWork(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF fUpdatedYN ON yyEmail_List "
                                     "BEGIN SELECT RAISE(ABORT, 'marks are locked'); END"));
    gnPendingAllocations = 2;

    emChanges_Save();

    // Both rows are checked since a save in pieces could have written one before the failure. The
    // e-mail file and the work file have to change together or not at all.
    for (qint64 id : {first, second}) {
        EXPECT_EQ(emailField(id, QStringLiteral("FiledStatusID")), QVariant(3)) << id;
        EXPECT_TRUE(emailField(id, QStringLiteral("CompanyContactID")).isNull()) << id;
        EXPECT_EQ(listField(id, QStringLiteral("fUpdatedYN")), QVariant(1)) << id;
    }
    // The counter may drop only once the save has succeeded. Because it is still 2, the save after
    // the trigger is dropped needs no further help.
    EXPECT_EQ(gnPendingAllocations, 2);
    EXPECT_TRUE(shown(UiCallKind::Error).join(QLatin1Char('\n')).contains(QStringLiteral("marks are locked")));

    // Once the cause is gone the next save takes them.
    runInWork(QStringLiteral("DROP TRIGGER refuse"));
    emChanges_Save();
    EXPECT_EQ(emailField(second, QStringLiteral("FiledStatusID")), QVariant(1));
    EXPECT_EQ(gnPendingAllocations, 0);
}

TEST_F(FilerAllocationSave, NewFavouritesAreSavedOnceWithTheirJobOrAsTheContactsEntry)
{
    const qint64 bob = m_office.addContact(m_acme, QStringLiteral("Bob"), QStringLiteral("B"), QString()).value();
    // Three favourites: Ann without a job and Bob with the job are marked as new, while Ann with
    // job 555 is not marked and must stay behind in the first save.
    runInWork(QStringLiteral("INSERT INTO yyEmailFolder (CompanyContactID, CompanyID, JobID, fAppendedYN) "
                                     "VALUES (?, ?, NULL, 1), (?, ?, ?, 1), (?, ?, ?, 0)"),
          {m_ann, m_acme, bob, m_acme, m_job, m_ann, m_acme, 555});
    // Another workstation saved Bob's job already.
    runIn(layout().emailFile(), QStringLiteral("INSERT INTO EmailFolder (CompanyContactID, CompanyID, JobID) VALUES (?, ?, ?)"),
          {bob, m_acme, m_job});

    EXPECT_TRUE(emFolderList_Save());

    const QString email = layout().emailFile();
    EXPECT_EQ(countIn(email, QStringLiteral("SELECT count(*) FROM EmailFolder")), 2);
    // A favourite without a job is NULL in the work list but stored as -1, which gives the
    // contact's own entry a value that can be compared with =, as NULL cannot.
    EXPECT_EQ(countIn(email, QStringLiteral("SELECT count(*) FROM EmailFolder WHERE CompanyContactID = ? AND JobID = -1"), {m_ann}), 1);
    EXPECT_EQ(countIn(email, QStringLiteral("SELECT count(*) FROM EmailFolder WHERE CompanyContactID = ? AND JobID = ?"), {bob, m_job}), 1);
    EXPECT_EQ(countIn(email, QStringLiteral("SELECT count(*) FROM EmailFolder WHERE CompanyName = 'Acme Ltd'")), 2);
    EXPECT_EQ(countIn(workFile(), QStringLiteral("SELECT count(*) FROM yyEmailFolder WHERE fAppendedYN <> 0")), 0);

    // Saving again adds nothing.
    runInWork(QStringLiteral("UPDATE yyEmailFolder SET fAppendedYN = 1"));
    EXPECT_TRUE(emFolderList_Save());
    EXPECT_EQ(countIn(email, QStringLiteral("SELECT count(*) FROM EmailFolder")), 3); // only the unsaved job 555 is new
}

// Adds helpers for tests that build the favourites table from the e-mails, on top of the same
// company, contact and job.
class FilerFolderBuild : public FilerAllocationSave {
protected:
    // Returns the whole EmailFolder table as one text, so a single comparison catches missing,
    // extra and wrong rows alike. Each row is contact/job/company/name/number/job name with "-"
    // for NULL, which keeps a NULL job apart from the stored -1. The rows are sorted as text, so
    // the order of insertion does not matter.
    QString rows() const
    {
        return valueIn(layout().emailFile(),
                       QStringLiteral("SELECT group_concat(r, ';') FROM (SELECT coalesce(CompanyContactID, '-') || '/' || "
                                      "coalesce(JobID, '-') || '/' || coalesce(CompanyID, '-') || '/' || "
                                      "coalesce(CompanyName, '-') || '/' || coalesce(JobNo, '-') || '/' || "
                                      "coalesce(JobName, '-') AS r FROM EmailFolder ORDER BY r)"))
            .toString();
    }
    // Dates are counted back from now because the build measures its window from the current day;
    // fixed dates would drop out of it as time passes.
    static QString daysAgo(int days)
    {
        return QDateTime::currentDateTime().addDays(-days).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
};

TEST_F(FilerFolderBuild, ABuildMakesOneEntryPerContactAndJobAndASecondBuildAddsNothing)
{
    const qint64 closedA = m_office.addJob(QStringLiteral("200"), QStringLiteral("Done"), m_acme).value();
    const qint64 closedB = m_office.addJob(QStringLiteral("300"), QStringLiteral("Also done"), m_acme).value();
    // Status 4 makes both jobs closed. Two of them are used so that the test can show their
    // e-mails falling together into one entry.
    runIn(layout().mainFile(), QStringLiteral("UPDATE Job SET JobStatusID = 4 WHERE JobID IN (?, ?)"), {closedA, closedB});
    addEmail({.created = daysAgo(3), .contactId = m_ann, .jobId = m_job});
    addEmail({.created = daysAgo(4), .contactId = m_ann, .jobId = m_job});
    addEmail({.created = daysAgo(150), .contactId = m_ann});
    addEmail({.created = daysAgo(5), .contactId = m_ann, .jobId = closedA});
    addEmail({.created = daysAgo(6), .contactId = m_ann, .jobId = closedB});
    addEmail({.created = daysAgo(10)});                                  // no contact
    addEmail({.created = daysAgo(250), .contactId = m_ann, .jobId = m_job}); // outside 200 days
    addEmail({.created = daysAgo(1), .contactId = m_ann, .address = QString()}); // no address

    const qint64 created = emEmailFolder_Build(false, 0);

    // The eight e-mails give four entries. Those 3 and 4 days old share contact and job and become
    // one; the two with closed jobs become one with a NULL job; the one without a job gives -1;
    // the one without a contact gives an entry with neither contact nor company. The one 250 days
    // old and the one without an address add nothing.
    const QString expected = QStringLiteral("%1/%2/%3/Acme Ltd/100/New Wing;%1/-/%3/Acme Ltd/-/-;%1/-1/%3/Acme Ltd/-/-;-/-1/-/-/-/-")
                                 .arg(m_ann)
                                 .arg(m_job)
                                 .arg(m_acme);
    // The ids are known only at run time, so the expected rows are sorted here to match the text
    // order in which rows() returns them.
    QStringList sorted = expected.split(QLatin1Char(';'));
    sorted.sort();
    EXPECT_EQ(rows(), sorted.join(QLatin1Char(';')));
    EXPECT_EQ(created, 4);
    EXPECT_EQ(countIn(workFile(), QStringLiteral("SELECT count(*) FROM yyEmailFolder")), 4);

    // The second build must recognise its own entries, also those with a NULL contact or a NULL
    // job, which a plain = in SQL would never find equal.
    EXPECT_EQ(emEmailFolder_Build(false, 0), 0);
    EXPECT_EQ(rows(), sorted.join(QLatin1Char(';')));
    EXPECT_EQ(countIn(workFile(), QStringLiteral("SELECT count(*) FROM yyEmailFolder")), 4);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

TEST_F(FilerFolderBuild, AClearedBuildOverAShortWindowKeepsOnlyRecentPairs)
{
    addEmail({.created = daysAgo(40), .contactId = m_ann, .jobId = m_job});
    addEmail({.created = daysAgo(2), .contactId = m_ann});
    // The same stale pair is put into the saved table and into the work list, because a build that
    // clears has to empty both. No e-mail supports the pair, so it cannot come back.
    runIn(layout().emailFile(), QStringLiteral("INSERT INTO EmailFolder (CompanyContactID, JobID) VALUES (99, 98)"));
    runInWork(QStringLiteral("INSERT INTO yyEmailFolder (CompanyContactID, JobID) VALUES (99, 98)"));

    // With a window of 30 days the e-mail 40 days old drops out and the one 2 days old remains,
    // which makes one entry: Ann without a job.
    EXPECT_EQ(emEmailFolder_Build(true, 30), 1);

    EXPECT_EQ(rows(), QStringLiteral("%1/-1/%2/Acme Ltd/-/-").arg(m_ann).arg(m_acme));
    EXPECT_EQ(countIn(workFile(), QStringLiteral("SELECT count(*) FROM yyEmailFolder WHERE CompanyContactID = 99")), 0);
}

TEST_F(FilerFolderBuild, ContactsWithoutAnAddressTakeOneFromTheirEmails)
{
    const qint64 bob = m_office.addContact(m_acme, QStringLiteral("Bob"), QStringLiteral("B"), QString()).value();
    // Sets the address to NULL explicitly, so the test does not depend on how addContact() stores
    // an empty one.
    runIn(layout().mainFile(), QStringLiteral("UPDATE CompanyContact SET Email = NULL WHERE CompanyContactID = ?"), {bob});
    addEmail({.contactId = bob, .address = QStringLiteral("bob@acme.test")});
    // Ann already has an address. Her e-mail with a different one must not replace it, since the
    // fill is meant for contacts that lack one.
    addEmail({.contactId = m_ann, .address = QStringLiteral("other@acme.test")});

    emContactEmails_Fill();

    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT Email FROM CompanyContact WHERE CompanyContactID = ?"), {bob}),
              QVariant(QStringLiteral("bob@acme.test")));
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT Email FROM CompanyContact WHERE CompanyContactID = ?"), {m_ann}),
              QVariant(QStringLiteral("ann@acme.test")));
}

TEST_F(FilerAllocationSave, TheStatusRepairSetsNotAllocatedWhereThereIsNoStatus)
{
    // A missing status comes in two forms, NULL and 0, and the repair has to treat both as none.
    // The e-mail in mailbox 2 has none either, but lies outside the first call.
    const qint64 nullOne = addEmail({.mailboxId = 1, .filedStatus = QVariant()});
    const qint64 zeroOne = addEmail({.mailboxId = 1, .filedStatus = 0});
    const qint64 filed = addEmail({.mailboxId = 1, .filedStatus = 2});
    const qint64 otherBox = addEmail({.mailboxId = 2, .filedStatus = QVariant()});

    emFiledStatus_Fix(1);
    EXPECT_EQ(emailField(nullOne, QStringLiteral("FiledStatusID")), QVariant(3));
    EXPECT_EQ(emailField(zeroOne, QStringLiteral("FiledStatusID")), QVariant(3));
    EXPECT_EQ(emailField(filed, QStringLiteral("FiledStatusID")), QVariant(2));
    EXPECT_TRUE(emailField(otherBox, QStringLiteral("FiledStatusID")).isNull());

    // Mailbox 0 stands for all mailboxes, so the e-mail left out before is now repaired too, while
    // the filed one keeps its status 2.
    emFiledStatus_Fix(0);
    EXPECT_EQ(emailField(otherBox, QStringLiteral("FiledStatusID")), QVariant(3));
    EXPECT_EQ(emailField(filed, QStringLiteral("FiledStatusID")), QVariant(2));
}

// The e-mail's record deleted from its dialog after the agent filed it (or another user allocated
// it) since the list was loaded would leave its filed document and action without their e-mail:
// the delete finds the row changed in its own write and leaves it, saying why; once this
// workstation has seen the row as it is, the delete goes through.
TEST_F(FilerAllocationSave, AnEmailChangedSinceTheListLoadedItIsNotDeleted)
{
    const qint64 email = addEmail({.mailboxId = 1, .subject = QStringLiteral("Filed meanwhile")});
    loadList();
    // The list still holds the e-mail as not allocated, while Email now says it is filed. The
    // delete compares the two and must refuse.
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 2 WHERE EmailID = ?"), {email});

    EXPECT_FALSE(emEmail_Delete(static_cast<qint32>(email)));
    EXPECT_EQ(countIn(layout().emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailID = ?"), {email}), 1);
    EXPECT_EQ(shown(UiCallKind::Error),
              QStringList{QStringLiteral("The e-mail was changed or deleted by another user or by the agent after your "
                                         "list was loaded, so it was not deleted. Refresh shows it as it is now.")});

    emList_LoadedNote(static_cast<qint32>(email)); // as a list that shows it filed notes it
    EXPECT_TRUE(emEmail_Delete(static_cast<qint32>(email)));
    EXPECT_EQ(countIn(layout().emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailID = ?"), {email}), 0);
}

TEST_F(FilerAllocationSave, DeletingAnEmailTakesItsFilesAndAddresseesAlong)
{
    const qint64 gone = addEmail({});
    const qint64 kept = addEmail({});
    const QString email = layout().emailFile();
    // Both e-mails get an attachment row and an addressee row, so that a delete which cleared
    // these tables without regard to the id would be noticed on the kept one.
    for (qint64 id : {gone, kept}) {
        runIn(email, QStringLiteral("INSERT INTO EmailFile (EmailID, FileName) VALUES (?, 'a.pdf')"), {id});
        runIn(email, QStringLiteral("INSERT INTO EmailCompanyContact (EmailID, ContactEmailAddress) VALUES (?, 'x@y.z')"), {id});
    }

    // No list was loaded in this test, so there is no noted state to compare with, and the delete
    // goes ahead. The second call finds no row any more and reports false instead of success.
    EXPECT_TRUE(emEmail_Delete(static_cast<qint32>(gone)));
    EXPECT_FALSE(emEmail_Delete(static_cast<qint32>(gone)));

    EXPECT_EQ(countIn(email, QStringLiteral("SELECT count(*) FROM Email")), 1);
    EXPECT_EQ(countIn(email, QStringLiteral("SELECT count(*) FROM EmailFile WHERE EmailID = ?"), {gone}), 0);
    EXPECT_EQ(countIn(email, QStringLiteral("SELECT count(*) FROM EmailCompanyContact WHERE EmailID = ?"), {gone}), 0);
    EXPECT_EQ(countIn(email, QStringLiteral("SELECT count(*) FROM EmailFile WHERE EmailID = ?"), {kept}), 1);
    EXPECT_EQ(countIn(email, QStringLiteral("SELECT count(*) FROM EmailCompanyContact WHERE EmailID = ?"), {kept}), 1);
}

TEST_F(FilerAllocationSave, AContactIsCopiedToTheUnfiledEmailsOfTheSameAddress)
{
    // The apostrophe would end a quoted SQL text early, so this address works only if it is passed
    // as a bound value or properly escaped.
    const QString address = QStringLiteral("o'brien@example.com");
    const qint64 source = addEmail({.filedStatus = 3, .contactId = m_ann, .companyTemp = m_acme, .address = address});
    const qint64 notAllocated = addEmail({.filedStatus = 3, .address = QStringLiteral("O'BRIEN@example.com")});
    const qint64 ready = addEmail({.filedStatus = 1, .address = address});
    const qint64 filed = addEmail({.filedStatus = 2, .address = address});
    // This is the tail of the searched address. It must stay without a contact, so the comparison
    // is of whole addresses, although it ignores upper and lower case.
    const qint64 otherAddress = addEmail({.filedStatus = 3, .address = QStringLiteral("brien@example.com")});

    // The two are the e-mail not allocated yet and the one ready to file. The source has its
    // contact already, and the filed e-mail is left as it was filed.
    EXPECT_EQ(emContacts_CopyToSameAddress(address), 2);

    for (qint64 id : {notAllocated, ready}) {
        EXPECT_EQ(emailField(id, QStringLiteral("CompanyContactID")).toLongLong(), m_ann) << id;
        EXPECT_EQ(emailField(id, QStringLiteral("CompanyID_TEMP")).toLongLong(), m_acme) << id;
        EXPECT_FALSE(emailField(id, QStringLiteral("LastUpdatedTS")).isNull()) << id;
    }
    EXPECT_TRUE(emailField(filed, QStringLiteral("CompanyContactID")).isNull());
    EXPECT_TRUE(emailField(otherAddress, QStringLiteral("CompanyContactID")).isNull());
    EXPECT_EQ(emailField(source, QStringLiteral("CompanyContactID")).toLongLong(), m_ann);
    EXPECT_EQ(emContacts_CopyToSameAddress(QString()), 0);
}

// Both ways of giving e-mails a contact by address read the e-mails before they write them, on the
// main file's handle and on the e-mail file's: with another program (the sqlite3 shell) holding
// the e-mail file's write lock, each waits for it and gives the contact once the other lets go.
TEST_F(FilerAllocationSave, AContactGivenByAddressWaitsForAnotherProgramWritingTheEmailFile)
{
    const QString address = QStringLiteral("ann@acme.test");
    // The source for the copy. The second way does not need it, since it finds Ann through her own
    // address in the main file.
    addEmail({.filedStatus = 3, .contactId = m_ann, .companyTemp = m_acme, .address = address});
    const std::pair<const char *, std::function<qint64()>> cases[] = {
        {"copied to the same address", [&] { return emContacts_CopyToSameAddress(address); }},
        {"matched to the contacts", [] { return emContacts_Match(); }},
    };
    for (const auto &[name, give] : cases) {
        SCOPED_TRACE(name);
        m_ui.reset();
        // A new e-mail for each round, because the one from the round before has its contact by
        // now. It must be added before the lock is taken, as adding it writes to the same file.
        const qint64 email = addEmail({.filedStatus = 3, .address = address});
        WriteLockHolder other(layout().emailFile());
        ASSERT_TRUE(other.holding());
        std::optional<LetGoOnceWaiting> letGo;
        // Has to be running before give() is called: give() keeps this thread waiting until the
        // lock is released, so the release cannot come from a later line here.
        letGo.emplace(other, ::getpid(), ::getpid());
        const qint64 given = give();
        EXPECT_TRUE(letGo->stop());
        EXPECT_EQ(given, 1);
        EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(emailField(email, QStringLiteral("CompanyContactID")).toLongLong(), m_ann);
    }
}

TEST_F(FilerAllocationSave, TheCopyToTheSameAddressReadsOnlyTheEmailsOfThatAddress)
{
    Result<Database> email = Database::open(layout().emailFile());
    ASSERT_TRUE(email.ok()) << email.errorText().toStdString();
    // Asks SQLite how it would run the statement without running it, so no rows are needed and
    // nothing is changed. The three values fill the placeholders in order: the time of the change,
    // then the address twice.
    const Result<QList<QVariantMap>> plan =
        email.value().query(QStringLiteral("EXPLAIN QUERY PLAN ") + emContacts_CopyToSameAddressSql(),
                            {QDateTime::currentDateTime(), QStringLiteral("a@b.test"), QStringLiteral("a@b.test")});
    ASSERT_TRUE(plan.ok()) << plan.errorText().toStdString();
    QStringList steps;
    for (const QVariantMap &row : plan.value())
        steps << row.value(QStringLiteral("detail")).toString();
    ASSERT_FALSE(steps.isEmpty());
    // A step that begins with SCAN reads a table from end to end. In a large e-mail file that
    // would make every copy slow, however few e-mails have the address.
    for (const QString &step : std::as_const(steps))
        EXPECT_FALSE(step.startsWith(QStringLiteral("SCAN Email"))) << steps.join(QLatin1Char('\n')).toStdString();
    // The index must serve both uses of the address, finding the e-mail that gives the contact and
    // finding those that receive it. The wording of the plan is SQLite's own and may change
    // between its releases, so a failure here calls for a look at the printed steps first.
    EXPECT_EQ(steps.filter(QStringLiteral("USING INDEX EmailContactAddress")).size(), 2) << steps.join(QLatin1Char('\n')).toStdString();
}

TEST_F(FilerAllocationSave, EmailsFindTheirContactByAddressAndTheirCompanyByContact)
{
    const qint64 byAddress = addEmail({.filedStatus = 3, .address = QStringLiteral("ANN@acme.test")});
    const qint64 filed = addEmail({.filedStatus = 2, .address = QStringLiteral("ann@acme.test")});
    const qint64 stranger = addEmail({.filedStatus = 1, .address = QStringLiteral("who@else.test")});

    // Only one of the three gets a contact: the second is already filed, and the address of the
    // third belongs to nobody.
    EXPECT_EQ(emContacts_Match(), 1);
    EXPECT_EQ(emailField(byAddress, QStringLiteral("CompanyContactID")).toLongLong(), m_ann);
    EXPECT_EQ(emailField(byAddress, QStringLiteral("CompanyID_TEMP")).toLongLong(), m_acme);
    EXPECT_TRUE(emailField(filed, QStringLiteral("CompanyContactID")).isNull());
    EXPECT_TRUE(emailField(stranger, QStringLiteral("CompanyContactID")).isNull());

    const qint64 noCompany = addEmail({.contactId = m_ann});
    const qint64 ownCompany = addEmail({.contactId = m_ann, .companyTemp = 42});
    // Given an id, the call is limited to that e-mail, so the other one stays without a company
    // until the call with 0 covers all e-mails.
    emCompanyID_TEMP_Set(static_cast<qint32>(ownCompany));
    EXPECT_TRUE(emailField(noCompany, QStringLiteral("CompanyID_TEMP")).isNull());
    emCompanyID_TEMP_Set(0);
    EXPECT_EQ(emailField(noCompany, QStringLiteral("CompanyID_TEMP")).toLongLong(), m_acme);
    // The company set before stays 42 although Ann belongs to another one. The call fills in what
    // is empty and does not correct what is there.
    EXPECT_EQ(emailField(ownCompany, QStringLiteral("CompanyID_TEMP")), QVariant(42));
}

} // namespace
} // namespace zym::test
