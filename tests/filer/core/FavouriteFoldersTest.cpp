// Tests of the favourites cache: adding after an allocation, reloading, closed jobs and the refresh.
#include "filer/core/FavouriteFolders.h"

#include "filer/core/AllocationSave.h"
#include "filer/core/EmailList.h"
#include "filer/core/Globals.h"
#include "tests/filer/core/FilerWorkFixture.h"

#include <QDate>

namespace zym::test {
namespace {

// These tests drive the favourites cache, table yyEmailFolder in the work file, through adding,
// reloading, saving and refreshing, and then check the rows and the boxes that were shown. SetUp
// gives each case one company, two contacts and one open job. A case usually puts an e-mail into
// the work list with allocatedEmail, calls emFolder_Add with the same contact, job and company,
// and counts rows with cached. The reload and refresh cases also seed or count EmailFolder in the
// e-mail file, so the two tables must be kept apart when reading the expectations.
class FilerFavourites : public FilerWorkFixture {
protected:
    void SetUp() override
    {
        FilerWorkFixture::SetUp();
        m_acme = m_office.addCompany(QStringLiteral("Acme Ltd"), QStringLiteral("Acme"), 0, QString()).value();
        m_ann = m_office.addContact(m_acme, QStringLiteral("Ann"), QStringLiteral("Acme"), QStringLiteral("ann@acme.test")).value();
        m_bob = m_office.addContact(m_acme, QStringLiteral("Bob"), QStringLiteral("B"), QStringLiteral("bob@acme.test")).value();
        m_job = m_office.addJob(QStringLiteral("100"), QStringLiteral("New Wing"), m_acme).value();
    }

    // An e-mail in the work list allocated to the contact and job.
    qint64 allocatedEmail(qint64 contact, const QVariant &job)
    {
        const qint64 email = addEmail({.contactId = contact, .jobId = job});
        emList_LOAD(QString(), 0, 3, static_cast<qint32>(email), 0, QDate(), QDate());
        // The work row gets its company here by hand, because addEmail is given only a contact and
        // a job. The row must already be loaded by emList_LOAD, or this update would match
        // nothing.
        runInWork(QStringLiteral("UPDATE yyEmail_List SET CompanyID = ? WHERE EmailID = ?"), {m_acme, email});
        return email;
    }

    // The condition is appended after WHERE, so the default of 1 is true for each row and counts
    // the whole cache.
    qint64 cached(const QString &where = QStringLiteral("1"), const QVariantList &binds = {}) const
    {
        return countIn(workFile(), QStringLiteral("SELECT count(*) FROM yyEmailFolder WHERE ") + where, binds);
    }

    qint64 m_acme = 0, m_ann = 0, m_bob = 0, m_job = 0;
};

TEST_F(FilerFavourites, AnAllocationAddsItsFavouriteOnceWithItsNames)
{
    const qint64 first = allocatedEmail(m_ann, m_job);
    emFolder_Add(static_cast<qint32>(first), static_cast<qint32>(m_ann), static_cast<qint32>(m_job), static_cast<qint32>(m_acme));

    EXPECT_EQ(cached(), 1);
    // Joining with || gives NULL as soon as one operand is NULL, so this single comparison also
    // proves that all six columns were filled. The last part is fAppendedYN, which is 1 for an
    // entry that has been added but not yet saved.
    EXPECT_EQ(valueIn(workFile(), QStringLiteral("SELECT CompanyContactID || '/' || JobID || '/' || CompanyName || '/' || JobNo || "
                                                 "'/' || JobName || '/' || fAppendedYN FROM yyEmailFolder"))
                  .toString(),
              QStringLiteral("%1/%2/Acme Ltd/100/New Wing/1").arg(m_ann).arg(m_job));
    // An added row has no EmailFolderID yet; the reload case below expects one on rows that come
    // from EmailFolder.
    EXPECT_TRUE(valueIn(workFile(), QStringLiteral("SELECT EmailFolderID FROM yyEmailFolder")).isNull());
    EXPECT_FALSE(valueIn(workFile(), QStringLiteral("SELECT LastUpdatedTS FROM yyEmailFolder")).isNull());

    // The same job again, even for another contact, and the contact without a job: nothing new.
    const qint64 second = allocatedEmail(m_bob, m_job);
    // Bob's call finds the job already cached under Ann, and Ann's call without a job finds her
    // contact already cached with a job. The count therefore stays at 1 after both.
    emFolder_Add(static_cast<qint32>(second), static_cast<qint32>(m_bob), static_cast<qint32>(m_job), static_cast<qint32>(m_acme));
    const qint64 third = allocatedEmail(m_ann, QVariant());
    emFolder_Add(static_cast<qint32>(third), static_cast<qint32>(m_ann), 0, static_cast<qint32>(m_acme));
    EXPECT_EQ(cached(), 1);

    // Bob without a job is new; nothing at all for neither contact nor job.
    const qint64 fourth = allocatedEmail(m_bob, QVariant());
    // Bob's earlier call added nothing, so he still has no entry of his own and this one is new.
    // The next call passes 0 for both contact and job and must leave the count at 2.
    emFolder_Add(static_cast<qint32>(fourth), static_cast<qint32>(m_bob), 0, static_cast<qint32>(m_acme));
    emFolder_Add(static_cast<qint32>(fourth), 0, 0, static_cast<qint32>(m_acme));
    EXPECT_EQ(cached(), 2);
    // A job of 0 is held as NULL in a freshly added row, not as 0 or -1.
    EXPECT_EQ(cached(QStringLiteral("CompanyContactID = ? AND JobID IS NULL"), {m_bob}), 1);
}

TEST_F(FilerFavourites, AddingAFavouriteRefreshesTheNamesOfItsCompany)
{
    // Both seeded rows belong to Bob and differ in company, so the check can tell a refresh by
    // CompanyID from one by contact. Only the row of m_acme may be renamed.
    runInWork(QStringLiteral("INSERT INTO yyEmailFolder (CompanyContactID, CompanyID, JobID, CompanyName) "
                                     "VALUES (?, ?, -1, 'Acme (old name)'), (?, 999, -1, 'Gone Ltd')"),
          {m_bob, m_acme, m_bob});
    const qint64 email = allocatedEmail(m_ann, m_job);

    emFolder_Add(static_cast<qint32>(email), static_cast<qint32>(m_ann), static_cast<qint32>(m_job), static_cast<qint32>(m_acme));

    // The two matches are Ann's new row and Bob's renamed one; the row of company 999 keeps its
    // name.
    EXPECT_EQ(cached(QStringLiteral("CompanyName = 'Acme Ltd'")), 2);
    EXPECT_EQ(cached(QStringLiteral("CompanyName = 'Gone Ltd'")), 1);
}

TEST_F(FilerFavourites, AReloadTakesEmailFolderDropsClosedJobsAndKeepsUnsavedEntries)
{
    const qint64 closed = m_office.addJob(QStringLiteral("200"), QStringLiteral("Done"), m_acme).value();
    // The job is closed in the main file only, so the EmailFolder row seeded next still names it
    // and the reload has to find this out.
    runIn(layout().mainFile(), QStringLiteral("UPDATE Job SET JobStatusID = 4 WHERE JobID = ?"), {closed});
    runIn(layout().emailFile(), QStringLiteral("INSERT INTO EmailFolder (CompanyContactID, CompanyID, JobID, JobNo) "
                                               "VALUES (?, ?, ?, '100'), (?, ?, ?, '200')"),
          {m_ann, m_acme, m_job, m_bob, m_acme, closed});
    // Two cache rows that differ in fAppendedYN: the one with 0 counts as a copy of saved data and
    // is discarded by the reload, the one with 1 is unsaved and has to survive.
    runInWork(QStringLiteral("INSERT INTO yyEmailFolder (CompanyContactID, JobID, fAppendedYN) VALUES "
                                     "(77, 78, 0), (?, -1, 1)"),
          {m_bob});

    emFolderList_Load();

    // The three rows are Ann with the open job, Bob with the closed job and Bob's unsaved entry.
    // Contact 77 is gone.
    EXPECT_EQ(cached(), 3);
    EXPECT_EQ(cached(QStringLiteral("CompanyContactID = 77")), 0);
    EXPECT_EQ(cached(QStringLiteral("CompanyContactID = ? AND JobID = ? AND EmailFolderID IS NOT NULL"), {m_ann, m_job}), 1);
    // Dropping a closed job clears JobID but keeps the row and its JobNo, so the contact remains a
    // favourite.
    EXPECT_EQ(cached(QStringLiteral("CompanyContactID = ? AND JobID IS NULL AND JobNo = '200'"), {m_bob}), 1);
    EXPECT_EQ(cached(QStringLiteral("CompanyContactID = ? AND fAppendedYN = 1"), {m_bob}), 1);
    // The whole list is compared, so this also proves that no "Setting up Folders..." build ran
    // while EmailFolder had rows.
    EXPECT_EQ(shown(UiCallKind::StatusShow), (QStringList{QStringLiteral("Setting up Folder List..."),
                                                          QStringLiteral("Deleting Completed Jobs")}));
    EXPECT_FALSE(m_ui.statusVisible());
}

TEST_F(FilerFavourites, AReloadOnAnEmptyListBuildsOnceAndStaysEmptyWhenThereIsNothingToBuild)
{
    // An e-mail with an empty address yields no favourite, which leaves the build with nothing to
    // create.
    addEmail({.contactId = m_ann, .address = QString()});

    emFolderList_Load();

    EXPECT_EQ(cached(), 0);
    EXPECT_EQ(countIn(layout().emailFile(), QStringLiteral("SELECT count(*) FROM EmailFolder")), 0);
    // The build is tried once and not repeated when it produces nothing, and an empty result is
    // not reported as an error.
    EXPECT_EQ(shown(UiCallKind::StatusShow).count(QStringLiteral("Setting up Folders...")), 1);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());

    // This e-mail keeps the fixture's default address. As EmailFolder is still empty, the next
    // reload builds again and now creates Ann's favourite, with -1 standing for no job.
    addEmail({.contactId = m_ann});
    emFolderList_Load();
    EXPECT_EQ(cached(QStringLiteral("CompanyContactID = ? AND JobID = -1"), {m_ann}), 1);
}

TEST_F(FilerFavourites, AFavouriteSavedAndReloadedKeepsItsPlace)
{
    const qint64 email = allocatedEmail(m_ann, QVariant());
    emFolder_Add(static_cast<qint32>(email), static_cast<qint32>(m_ann), 0, static_cast<qint32>(m_acme));
    gnPendingAllocations = 1;
    // The save has to come before the reload. An unsaved entry would survive the reload too, but
    // with fAppendedYN still 1, so the check for 0 below shows that the row really went through
    // EmailFolder.
    emChanges_Save();

    emFolderList_Load();

    EXPECT_EQ(cached(), 1);
    // The job that was NULL when the favourite was added reads -1 after the save and reload.
    EXPECT_EQ(cached(QStringLiteral("CompanyContactID = ? AND JobID = -1 AND fAppendedYN = 0 AND CompanyName = 'Acme Ltd'"),
                     {m_ann}),
              1);
}

TEST_F(FilerFavourites, TheRefreshFromTheMenuAsksTheDaysAndClearsFirst)
{
    addEmail({.contactId = m_ann});
    // Bob has a favourite but no e-mail, so a refresh that clears first loses him and cannot
    // create him again.
    runIn(layout().emailFile(), QStringLiteral("INSERT INTO EmailFolder (CompanyContactID, JobID) VALUES (?, -1)"), {m_bob});
    m_ui.queueInput(QStringLiteral("30"));
    m_ui.queueConfirm(true);

    emFolderList_Refresh(true, true);

    const std::vector<UiCall> inputs = m_ui.callsOf(UiCallKind::Input);
    ASSERT_EQ(inputs.size(), 1U);
    EXPECT_EQ(inputs[0].text, QStringLiteral("Scan Days on Email database"));
    // The box offers 100 days, and the scripted answer of 30 replaces it.
    EXPECT_EQ(inputs[0].defaultText, QStringLiteral("100"));
    EXPECT_EQ(m_ui.callsOf(UiCallKind::Confirm).at(0).text,
              QStringLiteral("Refresh Email folder List for Favourites box (existing favourites will NOT be kept)"));
    EXPECT_EQ(shown(UiCallKind::Information), (QStringList{QStringLiteral("*** Refresh Completed *** 1 created")}));
    // One row is left, Ann's; without the clearing there would be two.
    EXPECT_EQ(countIn(layout().emailFile(), QStringLiteral("SELECT count(*) FROM EmailFolder")), 1);
    EXPECT_EQ(cached(QStringLiteral("CompanyContactID = ?"), {m_ann}), 1);
    EXPECT_EQ(cached(QStringLiteral("CompanyContactID = ?"), {m_bob}), 0);
}

TEST_F(FilerFavourites, TheRefreshFromTheButtonKeepsTheFavouritesAndAddsNoPairTwice)
{
    addEmail({.contactId = m_ann});
    emFolderList_Refresh(false, false);
    // The second run meets the pair made by the first, so it reports 0 created and the table stays
    // at one row.
    emFolderList_Refresh(false, false);

    EXPECT_TRUE(m_ui.callsOf(UiCallKind::Input).empty());
    EXPECT_TRUE(m_ui.callsOf(UiCallKind::Confirm).empty());
    EXPECT_EQ(shown(UiCallKind::Information), (QStringList{QStringLiteral("*** Refresh Completed *** 1 created"),
                                                     QStringLiteral("*** Refresh Completed *** 0 created")}));
    EXPECT_EQ(countIn(layout().emailFile(), QStringLiteral("SELECT count(*) FROM EmailFolder")), 1);
}

TEST_F(FilerFavourites, TheRefreshStopsOnCancelNoOrAnAnswerThatIsNoNumber)
{
    runIn(layout().emailFile(), QStringLiteral("INSERT INTO EmailFolder (CompanyContactID, JobID) VALUES (?, -1)"), {m_bob});
    // Each of the three attempts ends at a different point: at the cancelled input, at the refused
    // confirmation, and at an answer that is no number. The last one queues no confirmation,
    // because the error comes before that question.
    m_ui.queueInputCancel();
    emFolderList_Refresh(true, true);
    m_ui.queueInput(QStringLiteral("30"));
    m_ui.queueConfirm(false);
    emFolderList_Refresh(true, true);
    m_ui.queueInput(QStringLiteral("thirty"));
    emFolderList_Refresh(true, true);

    EXPECT_EQ(shown(UiCallKind::Error), (QStringList{QStringLiteral("Type mismatch: 'thirty' is not a number of days")}));
    // Bob's row is still there, so none of the three attempts reached the clearing.
    EXPECT_EQ(countIn(layout().emailFile(), QStringLiteral("SELECT count(*) FROM EmailFolder")), 1);
    // No scripted answer is left over, which shows that each question was really asked.
    EXPECT_EQ(m_ui.pendingAnswers(), 0);
}

} // namespace
} // namespace zym::test
