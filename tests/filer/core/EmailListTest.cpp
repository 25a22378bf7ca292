// Tests of the e-mail work list: which rows each status, age window, mailbox, filter and search text loads, and what each row holds.
#include "filer/core/EmailList.h"

#include "filer/core/AllocationSave.h"
#include "filer/core/Globals.h"
#include "tests/filer/core/FilerWorkFixture.h"

#include <QDate>
#include <QFile>

#include <algorithm>

namespace zym::test {
namespace {

// Checks the work list from loading to saving. emList_LOAD copies e-mails from the e-mail file
// into yyEmail_List in the work file, adding company and job details, and later edits stay in that
// table, marked by fUpdatedYN, until emChanges_Save writes them back. The tests therefore compare
// two places: listField and listed() read the work row, emailField reads the stored e-mail. The
// filters and the pending count are global variables, so a test that sets a filter must set it
// back to 0 before a load that should not be narrowed by it.
class FilerEmailList : public FilerWorkFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the lines below already write to the files and use
        // m_office.
        FilerWorkFixture::SetUp();
        m_acme = m_office.addCompany(QStringLiteral("Acme Ltd"), QStringLiteral("Acme"), 0, QString()).value();
        m_acmeContact = m_office.addContact(m_acme, QStringLiteral("Ann"), QStringLiteral("Acme"), QStringLiteral("ann@acme.test")).value();
        m_loneContact = m_office.addContact(0, QStringLiteral("Lone"), QStringLiteral("Wolf"), QStringLiteral("lone@wolf.test")).value();
        // addContact was given company 0, which is a value and not the absence of one. Setting
        // NULL makes this a contact without a company, which the row test later expects to see as
        // a null CompanyID.
        runIn(layout().mainFile(), QStringLiteral("UPDATE CompanyContact SET CompanyID = NULL WHERE CompanyContactID = ?"),
              {m_loneContact});
        m_job = m_office.addJob(QStringLiteral("100"), QStringLiteral("New Wing"), m_acme).value();
    }

    // The fixture of the status, age and mailbox cases.
    void addStatusFixture()
    {
        // Sent in 2024 but before the window, and the only one with a job. With m_e2 from 2023 it
        // shows that unfiled e-mails are loaded whatever their age.
        m_e1 = addEmail({.mailboxId = 1, .inOutId = 1, .filedStatus = 3, .sent = QStringLiteral("2024-03-01 10:00:00"),
                         .contactId = m_acmeContact, .jobId = m_job, .subject = QStringLiteral("Plans"),
                         .body = QStringLiteral("The plans"), .address = QStringLiteral("ann@acme.test")});
        m_e2 = addEmail({.mailboxId = 1, .inOutId = 2, .filedStatus = 1, .sent = QStringLiteral("2023-01-01 08:00:00"),
                         .contactId = m_loneContact, .subject = QStringLiteral("Old reply")});
        // The dates of the status 2 and null rows sit on the edges of the window from 5 to 11
        // March. m_e4, at 00:00:00 on the 5th, is in, and m_e5, one second earlier, is out. m_e6,
        // at 00:00:00 on the 11th, is in, and m_e8, one second later, is out. The upper limit is
        // thus the start of kTo, not its end.
        m_e3 = addEmail({.mailboxId = 1, .inOutId = 1, .filedStatus = 2, .sent = QStringLiteral("2024-03-10 12:00:00")});
        // A null status, which the load for status 2 must pick up along with the filed ones; a
        // bare comparison with 2 would drop it, as NULL equals nothing in SQL.
        m_e4 = addEmail({.mailboxId = 1, .inOutId = 2, .filedStatus = QVariant(), .sent = QStringLiteral("2024-03-05 00:00:00")});
        m_e5 = addEmail({.mailboxId = 1, .inOutId = 1, .filedStatus = 2, .sent = QStringLiteral("2024-03-04 23:59:59")});
        m_e6 = addEmail({.mailboxId = 1, .inOutId = 2, .filedStatus = 2, .sent = QStringLiteral("2024-03-11 00:00:00")});
        // The only e-mail in mailbox 2, so it separates loads of one mailbox from loads of all.
        m_e7 = addEmail({.mailboxId = 2, .inOutId = 1, .filedStatus = 3});
        m_e8 = addEmail({.mailboxId = 1, .inOutId = 1, .filedStatus = 2, .sent = QStringLiteral("2024-03-11 00:00:01")});
    }

    // Returns the listed ids in ascending order, joined into one text because valueIn yields a
    // single value. For an empty table group_concat gives NULL, which becomes an empty string;
    // SkipEmptyParts turns that into an empty list instead of a list holding one 0.
    QList<qint64> listed() const
    {
        QList<qint64> ids;
        const QStringList text = valueIn(workFile(), QStringLiteral("SELECT group_concat(EmailID, ',') FROM "
                                                                    "(SELECT EmailID FROM yyEmail_List ORDER BY EmailID)"))
                                     .toString()
                                     .split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &id : text)
            ids << id.toLongLong();
        return ids;
    }

    // Puts the arguments the tests vary most at the front; emList_LOAD itself takes them in
    // another order, with the search text and company first and the e-mail before the mailbox. The
    // result is the number of rows loaded.
    qint64 load(qint32 status, qint32 mailbox, const QString &search = QString(), qint32 company = 0, qint32 email = 0)
    {
        return emList_LOAD(search, company, status, email, mailbox, kFrom, kTo);
    }

    const QDate kFrom{2024, 3, 5};
    const QDate kTo{2024, 3, 11};
    qint64 m_acme = 0, m_acmeContact = 0, m_loneContact = 0, m_job = 0;
    // These stay 0 until addStatusFixture has run. A 0 is not harmless as an id: emList_LOAD reads
    // it as no particular e-mail, and emList_DeleteOne as the whole list.
    qint64 m_e1 = 0, m_e2 = 0, m_e3 = 0, m_e4 = 0, m_e5 = 0, m_e6 = 0, m_e7 = 0, m_e8 = 0;
};

TEST_F(FilerEmailList, EachStatusSelectionLoadsItsRowsOfAnyDirection)
{
    addStatusFixture();
    struct Case {
        qint32 status;
        qint32 mailbox;
        QList<qint64> rows;
    };
    // Mailbox 0 means all mailboxes, which is why only that row includes m_e7. Status 2 in mailbox
    // 2 is empty because m_e7 is not filed.
    const Case cases[] = {
        // Not allocated and ready to file share one load, of any age.
        {3, 1, {m_e1, m_e2}},
        {1, 1, {m_e1, m_e2}},
        {0, 1, {m_e1, m_e2}},
        {3, 0, {m_e1, m_e2, m_e7}},
        // Filed and without a status, sent between midnight of the first day and midnight after the last.
        {2, 1, {m_e3, m_e4, m_e6}},
        {2, 2, {}},
    };
    // The list is not emptied between cases, so each load must replace what the one before it
    // left; the last case expects nothing after three rows.
    for (const Case &c : cases) {
        const qint64 loaded = load(c.status, c.mailbox);
        EXPECT_EQ(listed(), c.rows) << "status " << c.status << " mailbox " << c.mailbox;
        EXPECT_EQ(loaded, c.rows.size()) << "status " << c.status;
    }
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(shown(UiCallKind::StatusShow).value(0), QStringLiteral("Loading List.."));
    EXPECT_FALSE(m_ui.statusVisible());
}

TEST_F(FilerEmailList, ARowHoldsTheEmailWithItsCompanyJobAndDirectionName)
{
    addStatusFixture();
    load(3, 1);

    // The e-mail was stored with a contact only, so its company has to be found through that
    // contact.
    EXPECT_EQ(listField(m_e1, QStringLiteral("CompanyID")).toLongLong(), m_acme);
    EXPECT_EQ(listField(m_e1, QStringLiteral("CompanyName")), QVariant(QStringLiteral("Acme Ltd")));
    EXPECT_EQ(listField(m_e1, QStringLiteral("JobNo")), QVariant(QStringLiteral("100")));
    // The code is the letter J followed by the job number: 100 gives J100.
    EXPECT_EQ(listField(m_e1, QStringLiteral("JobNoCode")), QVariant(QStringLiteral("J100")));
    EXPECT_EQ(listField(m_e1, QStringLiteral("JobID")).toLongLong(), m_job);
    EXPECT_EQ(listField(m_e1, QStringLiteral("CompanyContactID")).toLongLong(), m_acmeContact);
    EXPECT_EQ(listField(m_e1, QStringLiteral("InOutName1")), QVariant(QStringLiteral("In")));
    EXPECT_EQ(listField(m_e1, QStringLiteral("InOutID")), QVariant(1));
    EXPECT_EQ(listField(m_e1, QStringLiteral("InboundYN")), QVariant(1));
    EXPECT_EQ(listField(m_e1, QStringLiteral("EmailSentDateTime")), QVariant(QStringLiteral("2024-03-01 10:00:00")));
    EXPECT_EQ(listField(m_e1, QStringLiteral("EmailSubject")), QVariant(QStringLiteral("Plans")));
    EXPECT_EQ(listField(m_e1, QStringLiteral("BodyText")), QVariant(QStringLiteral("The plans")));
    EXPECT_EQ(listField(m_e1, QStringLiteral("OutlookMsgUniqueID")), emailField(m_e1, QStringLiteral("OutlookMsgUniqueID")));
    EXPECT_EQ(listField(m_e1, QStringLiteral("MailboxID")), QVariant(1));
    // A freshly loaded row counts as unchanged. If the load set this mark, rows nobody had touched
    // would look like edits waiting to be saved.
    EXPECT_EQ(listField(m_e1, QStringLiteral("fUpdatedYN")), QVariant(0));
    EXPECT_TRUE(listField(m_e1, QStringLiteral("LastUpdatedTS")).isNull());

    // A contact without a company and an e-mail without a job.
    EXPECT_TRUE(listField(m_e2, QStringLiteral("CompanyID")).isNull());
    EXPECT_TRUE(listField(m_e2, QStringLiteral("CompanyName")).isNull());
    EXPECT_TRUE(listField(m_e2, QStringLiteral("JobNo")).isNull());
    // Without a job the code is J alone and not null. In SQL, joining a text to NULL gives NULL,
    // so the missing number has to be replaced by an empty text first.
    EXPECT_EQ(listField(m_e2, QStringLiteral("JobNoCode")), QVariant(QStringLiteral("J")));
    EXPECT_EQ(listField(m_e2, QStringLiteral("InOutName1")), QVariant(QStringLiteral("Out")));
    EXPECT_EQ(listField(m_e2, QStringLiteral("FiledStatusID")), QVariant(1));
}

TEST_F(FilerEmailList, AFullLoadDiscardsUnsavedChangesAndAOneEmailLoadReplacesOnlyItsRow)
{
    addStatusFixture();
    load(3, 1);
    // Marks and alters both loaded rows, so that the rows which are reloaded can be told from
    // those left alone.
    runInWork(QStringLiteral("UPDATE yyEmail_List SET fUpdatedYN = 1, EmailSubject = 'changed'"));
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET EmailSubject = 'Plans v2' WHERE EmailID = ?"), {m_e1});

    // One e-mail, whatever the status, age, mailbox, search and filters say.
    gnFilter_JobID = 9999;
    EXPECT_EQ(emList_LOAD(QStringLiteral("nothing like it"), 9999, 3, static_cast<qint32>(m_e1), 77, kFrom, kTo), 1);
    // m_e5 is filed and lies outside the window, and it was not in the list. The one-e-mail load
    // therefore adds a row when there is none to replace, and leaves the others in place.
    EXPECT_EQ(emList_LOAD(QString(), 0, 3, static_cast<qint32>(m_e5), 0, kFrom, kTo), 1);
    EXPECT_EQ(listed(), (QList<qint64>{m_e1, m_e2, m_e5}));
    EXPECT_EQ(listField(m_e1, QStringLiteral("EmailSubject")), QVariant(QStringLiteral("Plans v2")));
    EXPECT_EQ(listField(m_e1, QStringLiteral("fUpdatedYN")), QVariant(0));
    EXPECT_EQ(listField(m_e2, QStringLiteral("EmailSubject")), QVariant(QStringLiteral("changed")));

    // Needed before the full load, which does heed the filter and would otherwise come back empty.
    gnFilter_JobID = 0;
    load(3, 1);
    // The edit made above is gone, because a full load takes the stored e-mail and not the row it
    // replaces.
    EXPECT_EQ(listField(m_e2, QStringLiteral("EmailSubject")), QVariant(QStringLiteral("Old reply")));
    EXPECT_EQ(countIn(workFile(), QStringLiteral("SELECT count(*) FROM yyEmail_List WHERE fUpdatedYN <> 0")), 0);
}

// Each row comes with the agent's note of why its last filing left the e-mail unfiled, as the load
// found it, so that the screen's list is filled from the work file alone; a work file made before
// the list kept the note gets its column at the first load.
TEST_F(FilerEmailList, TheAgentsFilingNoteComesWithItsRowAlsoIntoAnOlderWorkFile)
{
    addStatusFixture();
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET FilingNote = 'its attachment was missing' WHERE EmailID = ?"),
          {m_e2});
    // Dropping the column gives the work file the shape of an older one. The load has to add it
    // before inserting, or the insert would fail on an unknown column.
    runInWork(QStringLiteral("ALTER TABLE yyEmail_List DROP COLUMN FilingNote"));

    ASSERT_EQ(load(3, 1), 2);

    EXPECT_EQ(listField(m_e2, QStringLiteral("FilingNote")), QVariant(QStringLiteral("its attachment was missing")));
    // An e-mail without a note gets null in the new column, not an empty text.
    EXPECT_TRUE(listField(m_e1, QStringLiteral("FilingNote")).isNull());
}

TEST_F(FilerEmailList, OneFilterAppliesTheJobBeforeTheContactBeforeTheMailbox)
{
    addStatusFixture();
    struct Case {
        qint64 job, contact, mailbox;
        QList<qint64> rows;
    };
    // Each row sets filters that no single e-mail meets together, so combining them would list
    // nothing. In the first, m_e1 has the job but another contact and mailbox 1; in the second,
    // m_e2 has the contact but is also in mailbox 1. Only the first filter that is not 0 counts.
    const Case cases[] = {
        {m_job, m_loneContact, 2, {m_e1}},
        {0, m_loneContact, 2, {m_e2}},
        {0, 0, 2, {m_e7}},
        {0, 0, 0, {m_e1, m_e2, m_e7}},
    };
    for (const Case &c : cases) {
        gnFilter_JobID = static_cast<qint32>(c.job);
        gnFilter_CompanyContactID = static_cast<qint32>(c.contact);
        gnFilter_MailboxID = static_cast<qint32>(c.mailbox);
        load(3, 0);
        EXPECT_EQ(listed(), c.rows) << c.job << "/" << c.contact << "/" << c.mailbox;
    }
    gnFilter_JobID = gnFilter_CompanyContactID = gnFilter_MailboxID = 0;
    // The company is an argument and not one of the global filters. Only m_e1 has a contact at
    // Acme: the contact of m_e2 has no company, and m_e7 was added without a contact.
    load(3, 0, QString(), static_cast<qint32>(m_acme));
    EXPECT_EQ(listed(), (QList<qint64>{m_e1}));
}

TEST_F(FilerEmailList, TheSearchTextIsFoundAsTypedInBodySubjectOrAddress)
{
    const qint64 quote = addEmail({.mailboxId = 1, .subject = QStringLiteral("O'Brien's offer")});
    const qint64 percent = addEmail({.mailboxId = 1, .body = QStringLiteral("We are 100% done")});
    const qint64 underscore = addEmail({.mailboxId = 1, .address = QStringLiteral("first_last@example.com")});
    // Differs from the address above only in having an x where that has an underscore, so it would
    // be found too if the underscore were taken as a wildcard.
    const qint64 plain = addEmail({.mailboxId = 1, .subject = QStringLiteral("Lunch"), .body = QStringLiteral("Soon"),
                                   .address = QStringLiteral("firstxlast@example.com")});
    struct Case {
        const char *search;
        QList<qint64> rows;
    };
    // In a LIKE pattern % stands for any text and _ for any one character, so unescaped they would
    // list all four e-mails. The apostrophe and the text that would close a quoted literal must
    // likewise be searched for as they stand. Letter case is ignored, and an empty text does not
    // narrow the list.
    const Case cases[] = {
        {"o'brien", {quote}},
        {"%", {percent}},
        {"_", {underscore}},
        {"first_last", {underscore}},
        {"LUNCH", {plain}},
        {"') OR 1=1 --", {}},
        {"", {quote, percent, underscore, plain}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(load(3, 1, QString::fromUtf8(c.search)), c.rows.size()) << c.search;
        EXPECT_EQ(listed(), c.rows) << c.search;
    }
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(FilerEmailList, SettingAContactMarksTheRowAndKeepsTheCompanyWhenNoneIsGiven)
{
    addStatusFixture();
    load(3, 1);

    // Company 0 means none was given: the contact is changed and the row's CompanyID is left as it
    // was, here null.
    emList_SetContact(static_cast<qint32>(m_e2), 0, static_cast<qint32>(m_acmeContact));
    EXPECT_EQ(listField(m_e2, QStringLiteral("CompanyContactID")).toLongLong(), m_acmeContact);
    EXPECT_TRUE(listField(m_e2, QStringLiteral("CompanyID")).isNull());
    EXPECT_EQ(listField(m_e2, QStringLiteral("fUpdatedYN")), QVariant(1));

    emList_SetContact(static_cast<qint32>(m_e1), static_cast<qint32>(m_acme + 5), static_cast<qint32>(m_loneContact));
    // A company that is given is stored as it stands, without being checked against the contact,
    // who belongs to none.
    EXPECT_EQ(listField(m_e1, QStringLiteral("CompanyID")).toLongLong(), m_acme + 5);

    emList_SetContact(static_cast<qint32>(m_e1), 1, 0); // no contact: nothing changes
    EXPECT_EQ(listField(m_e1, QStringLiteral("CompanyContactID")).toLongLong(), m_loneContact);
    // Email itself waits for the save.
    EXPECT_EQ(emailField(m_e2, QStringLiteral("CompanyContactID")).toLongLong(), m_loneContact);
    // Setting a contact marks the row but does not raise the count of pending allocations.
    EXPECT_EQ(gnPendingAllocations, 0);

    emList_DeleteOne(static_cast<qint32>(m_e1));
    EXPECT_EQ(listed(), (QList<qint64>{m_e2}));
    // 0 is not an id here but empties the whole list, so a caller must not pass on an unset id by
    // accident.
    emList_DeleteOne(0);
    EXPECT_TRUE(listed().isEmpty());
}

// Emptying the work list for a reload frees its pages without writing them over with zeros first:
// that wrote the whole table a second time at every reload of a long list. What the rows held is
// still in the freed pages of the file afterwards.
TEST_F(FilerEmailList, EmptyingTheWorkListLeavesItsFreedPagesUnwritten)
{
    const QString marker = QStringLiteral("freed-page-marker-%1");
    // Bodies of 2000 characters make the list some 80,000 bytes long, so that it fills many pages,
    // and the numbered subjects let each row be looked for afterwards.
    for (int i = 0; i < 40; ++i)
        addEmail({.mailboxId = 1, .inOutId = 1, .filedStatus = 3, .subject = marker.arg(i),
                  .body = QString(2000, QLatin1Char('x'))});
    ASSERT_EQ(load(3, 1), 40);
    emList_DeleteOne(0);
    ASSERT_TRUE(listed().isEmpty());
    QFile file(workFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes are read because no query can reach the content of freed pages any more.
    const QByteArray bytes = file.readAll();
    int found = 0;
    for (int i = 0; i < 40; ++i)
        found += bytes.contains(marker.arg(i).toUtf8()) ? 1 : 0;
    EXPECT_EQ(found, 40);
}

TEST_F(FilerEmailList, TheAutomaticAllocationTakesRowsWithAContactAndTheirJobWhenNeeded)
{
    const qint64 contactOnly = addEmail({.mailboxId = 1, .contactId = m_acmeContact});
    // Marked for filing to a job but without one, so the contact alone must not be enough for it.
    const qint64 jobMissing = addEmail({.mailboxId = 1, .contactId = m_acmeContact, .fileToJob = true});
    const qint64 withJob = addEmail({.mailboxId = 1, .contactId = m_acmeContact, .jobId = m_job, .fileToJob = true});
    const qint64 noContact = addEmail({.mailboxId = 1});
    const qint64 filedMeanwhile = addEmail({.mailboxId = 1, .contactId = m_acmeContact});
    load(3, 1);
    // Done after the load, so the list still says 3 while the stored e-mail says 2. The allocation
    // has to check the e-mail itself and not rely on its copy in the list.
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 2 WHERE EmailID = ?"), {filedMeanwhile});

    emList_AutoAllocate();

    // An allocated e-mail goes from status 3 to 1 in both places at once, unlike a contact set by
    // hand, which waits for the save.
    for (qint64 id : {contactOnly, withJob}) {
        EXPECT_EQ(emailField(id, QStringLiteral("FiledStatusID")), QVariant(1)) << id;
        EXPECT_EQ(emailField(id, QStringLiteral("ReadyToFileYN")), QVariant(1)) << id;
        EXPECT_FALSE(emailField(id, QStringLiteral("LastUpdatedTS")).isNull()) << id;
        EXPECT_EQ(listField(id, QStringLiteral("FiledStatusID")), QVariant(1)) << id;
        EXPECT_EQ(listField(id, QStringLiteral("ReadyToFileYN")), QVariant(1)) << id;
        EXPECT_EQ(listField(id, QStringLiteral("fUpdatedYN")), QVariant(1)) << id;
    }
    for (qint64 id : {jobMissing, noContact}) {
        EXPECT_EQ(emailField(id, QStringLiteral("FiledStatusID")), QVariant(3)) << id;
        EXPECT_EQ(listField(id, QStringLiteral("FiledStatusID")), QVariant(3)) << id;
        EXPECT_EQ(listField(id, QStringLiteral("fUpdatedYN")), QVariant(0)) << id;
    }
    EXPECT_EQ(emailField(filedMeanwhile, QStringLiteral("FiledStatusID")), QVariant(2));
    EXPECT_EQ(emailField(filedMeanwhile, QStringLiteral("ReadyToFileYN")), QVariant(0));
    // The list row keeps its old status as well: a row is changed only where the stored e-mail
    // was.
    EXPECT_EQ(listField(filedMeanwhile, QStringLiteral("FiledStatusID")), QVariant(3));
    EXPECT_EQ(shown(UiCallKind::StatusShow), (QStringList{QStringLiteral("Loading List.."),
                                                          QStringLiteral("Automatic Allocations..    ")}));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

// The automatic allocation is this workstation's own change: an e-mail it allocated and that is then
// changed again here is saved, while one another user changed after the list was loaded (here: took
// its contact off) is not written over and the user is told of it at the save.
TEST_F(FilerEmailList, TheAutomaticAllocationIsNoOtherUsersChangeAndKeepsOneMadeMeanwhile)
{
    const qint64 mine = addEmail({.mailboxId = 1, .contactId = m_acmeContact, .subject = QStringLiteral("Mine")});
    const qint64 theirs = addEmail({.mailboxId = 1, .contactId = m_acmeContact, .subject = QStringLiteral("Theirs")});
    load(3, 1);
    // Takes the contact off in the stored e-mail only. The list row still shows one, so going by
    // the list alone would allocate it. The UPDATE does not set LastUpdatedTS either.
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET CompanyContactID = NULL WHERE EmailID = ?"), {theirs});

    emList_AutoAllocate();
    EXPECT_EQ(emailField(mine, QStringLiteral("FiledStatusID")), QVariant(1));
    EXPECT_EQ(emailField(theirs, QStringLiteral("FiledStatusID")), QVariant(3));

    // A further edit to a row whose stored e-mail the allocation has just stamped with a new
    // LastUpdatedTS. The save must recognise that stamp as its own, or it would refuse this change
    // as somebody else's.
    runInWork(QStringLiteral("UPDATE yyEmail_List SET DiscardYN = 1, fUpdatedYN = 1 WHERE EmailID = ?"), {mine});
    // Writing to the table directly does not touch this counter, so the test sets it before the
    // save.
    gnPendingAllocations = 2;
    emChanges_Save();
    EXPECT_EQ(emailField(mine, QStringLiteral("DiscardYN")), QVariant(1));
    // The other user's removal of the contact survives the save, although the list row was loaded
    // with the old contact.
    EXPECT_TRUE(emailField(theirs, QStringLiteral("CompanyContactID")).isNull());
    EXPECT_EQ(emailField(theirs, QStringLiteral("FiledStatusID")), QVariant(3));
    const QStringList errors = shown(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    // The user has to be able to tell which e-mail was left alone, so the error names it by its
    // subject in quotes, and it must not name the one that was saved.
    EXPECT_TRUE(errors.front().contains(QStringLiteral("\"Theirs\""))) << errors.front().toStdString();
    EXPECT_FALSE(errors.front().contains(QStringLiteral("Mine"))) << errors.front().toStdString();
}

} // namespace
} // namespace zym::test
