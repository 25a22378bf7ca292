// Tests of the e-mail list: each status, direction, age and search on a fixture, the columns per status, the line texts, the large-list question and the reload rule.
#include "filer/lists/FilerEmailList.h"

#include "filer/core/Globals.h"
#include "common/DataFiles.h"
#include "tests/filer/lists/ListsFixture.h"

namespace zym::test {
namespace {

// Checks the path an e-mail takes from the e-mail file through the work table yyEmail_List into
// the lines of m_form.list. Tests first put rows in the e-mail file, then call showReloaded,
// because rows added after a load stay invisible until the work table is loaded again. What a fill
// shows depends on the age and search texts in m_form and on the globals gsSortField and
// gfSortAscYN, so a test sets those before it refreshes. Some tests skip the first half and write
// to the work table directly, or call the load and the fill separately to tell their effects
// apart.
class EmailListView : public ListsFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the company, contact and job are made through
        // m_office. Their ids must exist before addFixture runs, since e-mails c and d refer to
        // them.
        ListsFixture::SetUp();
        const qint64 company = m_office.addCompany(QStringLiteral("Client Ltd"), QStringLiteral("Client"), 0, QString()).value();
        m_contact = m_office.addContact(company, QStringLiteral("Ann"), QStringLiteral("Client"),
                                        QStringLiteral("ann@client.test")).value();
        m_job = m_office.addJob(QStringLiteral("J100"), QStringLiteral("New Wing"), company).value();
    }

    // Eight e-mails of the logged-on mailbox and one of another, dated around today.
    void addFixture()
    {
        const qint64 box = m_mailbox;
        // a and b are a pair for status 3, one incoming and one outgoing. Both have "Site visit"
        // in the subject and the same address, but only a has "boots" in its body, so a search can
        // match both or just one.
        m_ids[QStringLiteral("a")] = addEmail({.mailboxId = box, .inOutId = 1, .filedStatus = 3, .sent = at(-1),
                                              .subject = QStringLiteral("Site visit"), .body = QStringLiteral("Bring boots"),
                                              .address = QStringLiteral("ann@client.test")});
        m_ids[QStringLiteral("b")] = addEmail({.mailboxId = box, .inOutId = 2, .filedStatus = 3, .sent = at(-2),
                                              .subject = QStringLiteral("Re: Site visit"), .body = QStringLiteral("See you"),
                                              .address = QStringLiteral("ann@client.test")});
        // c has a contact, a job and both filing flags, while d below has a contact but no job and
        // is not marked to go to a job. Between them they give both a Y and an N in the
        // file-to-job column.
        m_ids[QStringLiteral("c")] = addEmail({.mailboxId = box, .inOutId = 1, .filedStatus = 1, .sent = at(-3),
                                              .contactId = m_contact, .jobId = m_job,
                                              .subject = QStringLiteral("Invoice 42"), .fileToJob = true,
                                              .readyToFile = true});
        m_ids[QStringLiteral("d")] = addEmail({.mailboxId = box, .inOutId = 2, .filedStatus = 1, .sent = at(-4),
                                              .contactId = m_contact, .subject = QStringLiteral("O'Brien's report"),
                                              .readyToFile = true});
        // e lies exactly on the lower edge of a five-day window: midnight at the start of the day
        // five days ago, which still counts as inside.
        m_ids[QStringLiteral("e")] = addEmail({.mailboxId = box, .inOutId = 1, .filedStatus = 2,
                                              .sent = at(-5, QStringLiteral("00:00:00")), .subject = QStringLiteral("Filed")});
        // f is one second before e's midnight, so age 5 leaves it out and age 10 takes it in.
        // Moving either time would stop the pair from pinning the edge.
        m_ids[QStringLiteral("f")] = addEmail({.mailboxId = box, .inOutId = 2, .filedStatus = 2,
                                              .sent = at(-6, QStringLiteral("23:59:59")), .subject = QStringLiteral("Filed")});
        // g has a null status. It is dated today, inside every window used here, so it would turn
        // up among the Filed e-mails if null were read as status 2.
        m_ids[QStringLiteral("g")] = addEmail({.mailboxId = box, .inOutId = 1, .filedStatus = QVariant(),
                                              .sent = at(0, QStringLiteral("08:00:00"))});
        // h lies on the upper edge, midnight at the start of tomorrow. It is the only Filed e-mail
        // left when the age is 0, as that window runs from midnight today to midnight tomorrow.
        m_ids[QStringLiteral("h")] = addEmail({.mailboxId = box, .inOutId = 2, .filedStatus = 2,
                                              .sent = at(1, QStringLiteral("00:00:00")), .subject = QStringLiteral("Filed")});
        // i matches a in status, direction and date and differs only in its mailbox. If the load
        // ignored the mailbox, i would appear beside a.
        m_ids[QStringLiteral("i")] = addEmail({.mailboxId = box + 1, .inOutId = 1, .filedStatus = 3, .sent = at(-1)});
        runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET PersonalYN = 1, ContactName = 'Ann Client' WHERE EmailID = ?"),
              {m_ids.value(QStringLiteral("d"))});
    }

    // Builds the key a list line carries, "Ema" followed by the e-mail's id. A name missing from
    // m_ids gives id 0 and so "Ema0", which shows up as a failed comparison and not as a crash.
    QString key(const QString &name) const { return QStringLiteral("Ema%1").arg(m_ids.value(name)); }
    QStringList keysOf(const QStringList &names) const
    {
        QStringList all;
        for (const QString &name : names)
            all << key(name);
        return all;
    }

    // The screen's refresh with a reload from the e-mail database.
    void showReloaded(qint32 inOut, qint32 status)
    {
        // The refresh clears this flag once it has reloaded, so it has to be set again before each
        // call. Without it, a move between statuses 1 and 3 with the same search would show the
        // work table as it was.
        gfRefreshListYN = true;
        emailListRefresh(m_form, inOut, status);
    }

    qint64 m_contact = 0;
    qint64 m_job = 0;
    // Maps the one-letter names used in the expectations to the ids the database gave. addFixture
    // fills it, and a test that adds its own e-mail may enter it here too, as one does with "n".
    QMap<QString, qint64> m_ids;
};

// One row of the table below: the values to refresh with and the names of the e-mails that should
// appear. The order of expected matters, because it is compared with the lines from top to bottom.
struct Shown {
    qint32 status;
    qint32 inOut;
    const char *age;
    const char *search;
    QStringList expected; // newest first
};

TEST_F(EmailListView, EachStatusDirectionAgeAndSearchShowsItsEmailsNewestFirst)
{
    addFixture();
    gsSortField = QStringLiteral("EmailSentDateTime");
    // Status 3 is Not Allocated, 1 is Allocated Not Filed and 2 is Filed; direction 0 means both,
    // 1 In and 2 Out. The "%" case would find a and b if it acted as a wildcard, and the quote in
    // "O'Brien" must reach the search unchanged.
    const QList<Shown> cases{
        {3, 0, "5", "", {QStringLiteral("a"), QStringLiteral("b")}},
        {3, 1, "5", "", {QStringLiteral("a")}},
        {3, 2, "5", "", {QStringLiteral("b")}},
        {1, 0, "5", "", {QStringLiteral("c"), QStringLiteral("d")}},
        {1, 1, "5", "", {QStringLiteral("c")}},
        {1, 2, "5", "", {QStringLiteral("d")}},
        // Filed: from midnight five days ago to midnight tomorrow, both included; no status is not Filed.
        {2, 0, "5", "", {QStringLiteral("h"), QStringLiteral("e")}},
        {2, 1, "5", "", {QStringLiteral("e")}},
        {2, 2, "5", "", {QStringLiteral("h")}},
        {2, 0, "10", "", {QStringLiteral("h"), QStringLiteral("e"), QStringLiteral("f")}},
        {2, 2, "10", "", {QStringLiteral("h"), QStringLiteral("f")}},
        {2, 0, "0", "", {QStringLiteral("h")}},
        // The search looks in the subject, the message text and the address, letters in any case.
        {3, 0, "5", "SITE", {QStringLiteral("a"), QStringLiteral("b")}},
        {3, 0, "5", "boots", {QStringLiteral("a")}},
        {3, 1, "5", "client.test", {QStringLiteral("a")}},
        {1, 0, "5", "O'Brien", {QStringLiteral("d")}},
        {2, 0, "10", "filed", {QStringLiteral("h"), QStringLiteral("e"), QStringLiteral("f")}},
        {2, 0, "10", "visit", {}},
        // Search texts are taken as they are written.
        {3, 0, "5", "%", {}},
        {3, 0, "5", "') OR 1=1 --", {}},
    };
    for (const Shown &c : cases) {
        m_form.age = QLatin1String(c.age);
        m_form.search = QString::fromUtf8(c.search);
        showReloaded(c.inOut, c.status);
        const QString what = QStringLiteral("status %1, direction %2, age %3, search \"%4\"")
                                 .arg(c.status).arg(c.inOut).arg(m_form.age, m_form.search);
        EXPECT_EQ(keys(), keysOf(c.expected)) << what.toStdString();
        EXPECT_EQ(m_form.recordCount, c.expected.size()) << what.toStdString();
        // A fill selects its first line, here the newest e-mail. With no lines the selected key is
        // empty.
        EXPECT_EQ(m_form.list.selectedKey(), c.expected.isEmpty() ? QString() : key(c.expected.first()))
            << what.toStdString();
        // The refresh also records the status and direction it showed in these globals.
        EXPECT_EQ(gnSelFiledStatusID, c.status);
        EXPECT_EQ(gnSelInOutID, c.inOut);
    }
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

TEST_F(EmailListView, AllocatedNotFiledHasTwelveColumnsTheOthersNine)
{
    const QStringList common{QStringLiteral("EmailID"), QStringLiteral("I/O"), QStringLiteral("Contact"),
                             QStringLiteral("Subject"), QStringLiteral("Date")};
    // The last caption is empty. For status 1, mid(0, 3) leaves it off so that "Not Filed Because"
    // can follow the three flags, and an empty caption is added again at the end: 5 + 2 + 3 + 2
    // makes 12, against 5 + 4 for the other statuses.
    const QStringList flags{QStringLiteral("ConYN (Contact Allocated Y/N)"), QStringLiteral("FTJ (File-To-Job)"),
                            QStringLiteral("RTF (Ready-To-File)"), QString()};
    struct Case {
        qint32 status;
        QStringList captions;
        QList<int> widths;
    };
    const QList<Case> cases{
        {1,
         common + QStringList{QStringLiteral("Jk/P"), QStringLiteral("JobNo")} + flags.mid(0, 3) +
             QStringList{QStringLiteral("Not Filed Because"), QString()},
         {10, 480, 2000, 3800, 1500, 550, 750, 750, 550, 550, 1500, 550}},
        {3, common + flags, {10, 480, 2000, 4950, 1500, 750, 550, 550, 550}},
        {2, common + flags, {10, 480, 2000, 4950, 1500, 750, 550, 550, 550}},
    };
    for (const Case &c : cases) {
        QStringList captions;
        QList<int> widths;
        // Captions and widths are compared in order because the other tests read cells by
        // position: column 3 is the subject and column 4 the date, whatever the status.
        for (const ListColumn &column : emailListColumns(c.status)) {
            captions << column.caption;
            widths << column.widthTwips;
        }
        EXPECT_EQ(captions, c.captions) << c.status;
        EXPECT_EQ(widths, c.widths) << c.status;
    }
}

TEST_F(EmailListView, ALineShowsItsIdDirectionContactSubjectDateAndFlags)
{
    addFixture();
    // An older file's True is -1; it reads as yes like 1.
    runIn(layout().emailFile(),
          QStringLiteral("UPDATE Email SET DiscardYN = -1, ContactName = 'Bea', FilingNote = 'it is still unread' "
                         "WHERE EmailID = ?"),
          {m_ids.value(QStringLiteral("c"))});
    gsSortField = QStringLiteral("EmailSentDateTime");
    showReloaded(0, 1);
    ASSERT_EQ(keys(), keysOf({QStringLiteral("c"), QStringLiteral("d")}));
    // The expected date is worked out from today, as the fixture's dates are. The hour is the one
    // at() gives when no time is passed.
    const QString cDate = QDate::currentDate().addDays(-3).toString(QStringLiteral("dd/MM/yy")) + QStringLiteral(" 10:00");
    const QString dDate = QDate::currentDate().addDays(-4).toString(QStringLiteral("dd/MM/yy")) + QStringLiteral(" 10:00");
    const auto line = [this](int row) {
        QStringList texts;
        for (int column = 0; column < 12; ++column)
            texts << m_form.list.model().text(row, column);
        return texts;
    };
    // The first Y is the Jk/P column. c gets it from DiscardYN and d, in the next line, from
    // PersonalYN, so either flag is enough.
    EXPECT_EQ(line(0), (QStringList{QString::number(m_ids.value(QStringLiteral("c"))), QStringLiteral("In"),
                                    QStringLiteral("Bea"), QStringLiteral("Invoice 42"), cDate, QStringLiteral("Y"),
                                    QStringLiteral("J100"), QStringLiteral("Y"), QStringLiteral("Y"), QStringLiteral("Y"),
                                    QStringLiteral("it is still unread"), QString()}));
    EXPECT_EQ(line(1), (QStringList{QString::number(m_ids.value(QStringLiteral("d"))), QStringLiteral("Out"),
                                    QStringLiteral("Ann Client"), QStringLiteral("O'Brien's report"), dDate,
                                    QStringLiteral("Y"), QString(), QStringLiteral("Y"), QStringLiteral("N"),
                                    QStringLiteral("Y"), QString(), QString()}));

    // The same e-mails as Not Allocated lines have no junk and job columns.
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 3 WHERE EmailID = ?"),
          {m_ids.value(QStringLiteral("d"))});
    // Direction 2 keeps only outgoing e-mails, so b, sent two days ago, stands above d, sent four
    // days ago.
    showReloaded(2, 3);
    ASSERT_EQ(keys(), keysOf({QStringLiteral("b"), QStringLiteral("d")}));
    // With nine columns the contact flag is in column 5, where it was in column 7 for status 1. d
    // has a contact and shows Y; b has none and shows N.
    EXPECT_EQ(m_form.list.model().text(1, 5), QStringLiteral("Y"));
    EXPECT_EQ(m_form.list.model().text(1, 6), QStringLiteral("N"));
    EXPECT_EQ(m_form.list.model().text(0, 5), QStringLiteral("N"));
}

TEST_F(EmailListView, AnEmailWithoutDateShowsAnEmptyDateAndTheListGoesOn)
{
    const qint64 undated = addEmail({.mailboxId = m_mailbox, .filedStatus = 3, .subject = QStringLiteral("No date")});
    const qint64 dated = addEmail({.mailboxId = m_mailbox, .filedStatus = 3, .sent = at(-1)});
    const qint64 later = addEmail({.mailboxId = m_mailbox, .filedStatus = 3, .sent = at(0)});
    // The date is set to NULL by a separate update, so the case does not depend on what addEmail
    // stores when no time is given.
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET EmailSentDateTime = NULL WHERE EmailID = ?"), {undated});
    gsSortField = QStringLiteral("EmailSentDateTime");
    // SQLite sorts NULL before any value in ascending order. That puts the undated line first, so
    // the two dated lines after it prove that the fill did not stop there.
    gfSortAscYN = true; // the undated e-mail comes first

    showReloaded(0, 3);

    EXPECT_EQ(keys(), (QStringList{QStringLiteral("Ema%1").arg(undated), QStringLiteral("Ema%1").arg(dated),
                                   QStringLiteral("Ema%1").arg(later)}));
    EXPECT_EQ(column(4).first(), QString());
    EXPECT_EQ(m_form.recordCount, 3);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(EmailListView, TheSortFieldOrdersTheListWithoutRegardToCaseAndNothingElseGetsIn)
{
    // The subjects mix capitals and small letters, and the times follow a different order. A plain
    // byte comparison would put "Banana split" and "Cherry" before "apple", and a sort on the
    // wrong field would give a visibly different list.
    const struct {
        const char *subject;
        const char *time;
    } emails[] = {{"banana", "10:00:00"}, {"apple", "11:00:00"}, {"Cherry", "09:00:00"}, {"Banana split", "12:00:00"}};
    for (const auto &email : emails)
        addEmail({.mailboxId = m_mailbox, .filedStatus = 3, .sent = at(-1, QLatin1String(email.time)),
                  .subject = QLatin1String(email.subject)});
    struct Case {
        const char *sortField;
        bool ascending;
        QStringList subjects;
    };
    const QList<Case> cases{
        {"EmailSubject", true, {"apple", "banana", "Banana split", "Cherry"}},
        {"EmailSubject", false, {"Cherry", "Banana split", "banana", "apple"}},
        {"EmailSentDateTime", true, {"Cherry", "banana", "apple", "Banana split"}},
        // A sort text that is not one of the list's fields sorts by date.
        {"EmailSubject; DROP TABLE yyEmail_List", true, {"Cherry", "banana", "apple", "Banana split"}},
        {"BodyText", false, {"Banana split", "apple", "banana", "Cherry"}},
    };
    // An unknown sort field changes only the field, not the direction: "BodyText" with ascending
    // off gives the newest first, from 12:00 down to 09:00. The case after the DROP TABLE text
    // also needs yyEmail_List to be still there.
    for (const Case &c : cases) {
        gsSortField = QLatin1String(c.sortField);
        gfSortAscYN = c.ascending;
        showReloaded(0, 3);
        EXPECT_EQ(column(3), c.subjects) << c.sortField;
    }
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();

    // An empty sort field becomes the sent date.
    gsSortField.clear();
    // The default is written back to the global and not just used for this one fill.
    showReloaded(0, 3);
    EXPECT_EQ(gsSortField, QStringLiteral("EmailSentDateTime"));
}

// The count taken before each fill finds as many lines as the fill, for every status, direction,
// age and search, but neither sorts them nor looks up each line's filing note in the e-mail file:
// on a list of 100,000 lines that doubled the work of the fill.
TEST_F(EmailListView, TheCountBeforeAFillFindsItsLinesWithoutSortingOrLookingThemUp)
{
    addFixture();
    Database *work = TempDB();
    ASSERT_NE(work, nullptr);
    const QDate today = QDate::currentDate();
    const QString date = QStringLiteral("EmailSentDateTime");
    // Each entry gives status, direction, age, search, sort field, ascending and the current date.
    // The date is passed in, so both statements made from one entry work with the same day.
    const QList<EmailListCriteria> cases{
        {3, 0, QStringLiteral("5"), QString(), date, false, today},
        {2, 2, QStringLiteral("10"), QString(), QStringLiteral("EmailSubject"), false, today},
        {2, 0, QStringLiteral("10"), QStringLiteral("filed"), date, true, today},
    };
    for (const EmailListCriteria &criteria : cases) {
        m_form.age = criteria.ageDaysText;
        // Loads both directions with m_form's search left empty, so the work table holds at least
        // what the criteria ask for. The statements themselves then narrow it by direction and
        // search.
        showReloaded(0, criteria.filedStatusId);
        const SqlStatement lines = emailListStatement(criteria);
        const SqlStatement counting = emailListCountStatement(criteria);
        SCOPED_TRACE(counting.sql.toStdString());
        const Result<QList<QVariantMap>> all = work->query(lines.sql, lines.binds);
        const Result<QVariant> count = work->queryValue(counting.sql, counting.binds);
        ASSERT_TRUE(all && count);
        // Without this check, two statements that both found nothing would count as agreeing.
        EXPECT_GT(all.value().size(), 0);
        EXPECT_EQ(count.value().toLongLong(), all.value().size());
        // SQLite names a separate sorting step with "ORDER BY" and a lookup per line with
        // "SUBQUERY" in the plan's detail text. The two checks below rely on that wording.
        const Result<QList<QVariantMap>> plan = work->query(QStringLiteral("EXPLAIN QUERY PLAN ") + counting.sql, counting.binds);
        ASSERT_TRUE(plan);
        for (const QVariantMap &step : plan.value()) {
            const QString detail = step.value(QStringLiteral("detail")).toString();
            EXPECT_FALSE(detail.contains(QLatin1String("ORDER BY"))) << detail.toStdString();
            EXPECT_FALSE(detail.contains(QLatin1String("SUBQUERY"))) << detail.toStdString();
        }
    }
}

TEST_F(EmailListView, MoreThanThreeThousandLinesAskFirstAndDecliningResetsTheAgeBox)
{
    // The 3,001 rows go straight into the work table, and the fill is called without a refresh,
    // since a reload would replace them. Their date is far older than the 30 days in the age box,
    // yet they are shown: the age does not limit status 3.
    runInWork(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3001) "
                             "INSERT INTO yyEmail_List (EmailID, FiledStatusID, InOutID, EmailSentDateTime) "
                             "SELECT i, 3, 1, '2024-01-01 00:00:00' FROM n"));
    struct Case {
        int rows;
        QList<bool> answers; // empty: no question expected
        qint64 shownLines;
        const char *ageAfter;
    };
    // The limit itself does not ask: 3,000 lines load at once and 3,001 bring the question.
    // Declining shows no lines and sets the age box to "5"; accepting leaves it at "30".
    const QList<Case> cases{
        {3000, {}, 3000, "30"},
        {3001, {true}, 3001, "30"},
        {3001, {false}, 0, "5"},
    };
    for (const Case &c : cases) {
        // Sets how many rows count as status 3 without inserting again. With 3,000, only the row
        // with id 3001 becomes status 1 and drops out of the list.
        runInWork(QStringLiteral("UPDATE yyEmail_List SET FiledStatusID = CASE WHEN EmailID <= ? THEN 3 ELSE 1 END"), {c.rows});
        m_form.list.model().clearRows();
        m_form.age = QStringLiteral("30");
        // m_ui keeps its calls across the cases, so the number before the fill is subtracted
        // afterwards. The answer must be queued before the fill, which asks while it runs.
        const size_t asked = m_ui.callsOf(UiCallKind::Confirm).size();
        for (bool answer : c.answers)
            m_ui.queueConfirm(answer);

        EXPECT_EQ(Filer_ListView1_Load_Emails(m_form, 0, 3), c.shownLines) << c.rows;

        EXPECT_EQ(m_ui.callsOf(UiCallKind::Confirm).size() - asked, static_cast<size_t>(c.answers.size())) << c.rows;
        EXPECT_EQ(m_form.list.rowCount(), c.shownLines);
        EXPECT_EQ(m_form.recordCount, c.shownLines);
        EXPECT_EQ(m_form.age, QLatin1String(c.ageAfter));
    }
    EXPECT_EQ(m_ui.callsOf(UiCallKind::Confirm).back().text,
              QStringLiteral("List will be over 3,000 rows and may take quite some to load. Do you wish to continue"));
}

TEST_F(EmailListView, AFillWithoutLinesKeepsTheHeadersAndSelectsNothing)
{
    addFixture();
    showReloaded(0, 1);
    ASSERT_EQ(captions().size(), 12);

    m_form.search = QStringLiteral("nothing like this");
    showReloaded(0, 3);

    // Status 3 normally has nine columns. The twelve of status 1 remain because a fill that finds
    // nothing leaves the headers alone.
    EXPECT_EQ(captions().size(), 12);
    EXPECT_EQ(m_form.list.rowCount(), 0);
    EXPECT_EQ(m_form.recordCount, 0);
    EXPECT_EQ(m_form.list.selectedRow(), -1);
}

TEST_F(EmailListView, AnAgeThatIsNoNumberLoadsNothingAndTheListCountsItAsNone)
{
    addFixture();
    m_form.age = QStringLiteral("10");
    showReloaded(0, 2);
    ASSERT_EQ(keys(), keysOf({QStringLiteral("h"), QStringLiteral("e"), QStringLiteral("f")}));

    m_form.age = QStringLiteral("ten");
    // The arguments after the form are the status and a single e-mail's id, with 0 for no
    // particular one. The load reports the bad age and returns 0 before it touches the work table,
    // which is why the three Filed rows are still counted below.
    EXPECT_EQ(Filer_EmailList_Load(m_form, 2, 0), 0);
    ASSERT_EQ(shown(UiCallKind::Error).size(), 1);
    EXPECT_TRUE(shown(UiCallKind::Error).first().contains(QStringLiteral("\"ten\"")));
    EXPECT_EQ(countIn(workFile(), QStringLiteral("SELECT COUNT(*) FROM yyEmail_List WHERE FiledStatusID = 2")), 3);

    // The work list keeps the three; the list's window is today only.
    m_form.list.model().clearRows();
    // The fill reads "ten" as 0 and reports nothing. Only h lies between midnight today and
    // midnight tomorrow; e and f are in the work table but outside that window.
    Filer_ListView1_Load_Emails(m_form, 0, 2);
    EXPECT_EQ(keys(), keysOf({QStringLiteral("h")}));
}

TEST_F(EmailListView, TheWorkListIsReloadedOnlyWhenFiledIsInvolvedOrAReloadIsPending)
{
    addFixture();
    showReloaded(0, 3);
    ASSERT_EQ(keys(), keysOf({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(gfRefreshListYN);
    // n goes into the e-mail file after the work table was loaded. From here on, its presence or
    // absence in the list shows whether a refresh reloaded.
    m_ids[QStringLiteral("n")] = addEmail({.mailboxId = m_mailbox, .inOutId = 1, .filedStatus = 1, .sent = at(0)});

    // Not Allocated to Allocated Not Filed: the work list as it was.
    emailListRefresh(m_form, 0, 1);
    EXPECT_EQ(keys(), keysOf({QStringLiteral("c"), QStringLiteral("d")}));
    // To Filed and back: each way a reload, which brings the new e-mail in.
    emailListRefresh(m_form, 0, 2);
    EXPECT_EQ(keys(), keysOf({QStringLiteral("h"), QStringLiteral("e")}));
    emailListRefresh(m_form, 0, 1);
    EXPECT_EQ(keys(), keysOf({QStringLiteral("n"), QStringLiteral("c"), QStringLiteral("d")}));

    // A pending reload is done at the next refresh, whatever the statuses.
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 3 WHERE EmailID = ?"),
          {m_ids.value(QStringLiteral("n"))});
    // n now has status 3 in the e-mail file but still status 1 in the work table, so it is missing
    // here and appears only after the flagged refresh.
    emailListRefresh(m_form, 0, 3);
    EXPECT_EQ(keys(), keysOf({QStringLiteral("a"), QStringLiteral("b")}));
    gfRefreshListYN = true;
    emailListRefresh(m_form, 0, 3);
    EXPECT_EQ(keys(), keysOf({QStringLiteral("n"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(gfRefreshListYN);

    // Each row gives the pending flag, the status asked for, the status shown before and the
    // expected answer. A reload is needed when the flag is set or either status is 2, and that
    // includes refreshing Filed while Filed is shown.
    const struct {
        bool pending;
        qint32 status;
        qint32 shown;
        bool reload;
    } rule[] = {{false, 3, 1, false}, {false, 1, 3, false}, {false, 3, 3, false}, {false, 2, 3, true},
                {false, 3, 2, true},  {false, 2, 2, true},  {true, 1, 3, true}};
    for (const auto &r : rule)
        EXPECT_EQ(workListReloadNeeded(r.pending, r.status, r.shown), r.reload) << r.status << " after " << r.shown;
}

// A reload from the e-mail database while a search is applied (as after an import) holds only the
// e-mails the search finds: when the search changes, the list is loaded again, so clearing it
// shows every e-mail of the status, not only those the earlier search found.
TEST_F(EmailListView, AWorkListLoadedForOneSearchIsLoadedAgainWhenTheSearchChanges)
{
    addFixture();
    m_form.search = QStringLiteral("boots");
    showReloaded(0, 3);
    ASSERT_EQ(keys(), keysOf({QStringLiteral("a")}));

    // Another status with the search cleared: both of Allocated Not Filed.
    m_form.search.clear();
    // No reload is pending and Filed is not involved, so only the changed search can cause the
    // load. Without it the work table would still hold just a, and the list would be empty.
    emailListRefresh(m_form, 0, 1);
    EXPECT_EQ(keys(), keysOf({QStringLiteral("c"), QStringLiteral("d")}));
    // The same status with another search, then none.
    m_form.search = QStringLiteral("boots");
    emailListRefresh(m_form, 0, 3);
    EXPECT_EQ(keys(), keysOf({QStringLiteral("a")}));
    m_form.search = QStringLiteral("visit");
    // b has "visit" in its subject but "boots" nowhere, so seeing it shows that the earlier search
    // no longer narrows the work table.
    emailListRefresh(m_form, 0, 3);
    EXPECT_EQ(keys(), keysOf({QStringLiteral("a"), QStringLiteral("b")}));
    m_form.search.clear();
    emailListRefresh(m_form, 0, 3);
    EXPECT_EQ(keys(), keysOf({QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(EmailListView, TheEmailDialogsReloadOfOneEmailLeavesTheOtherLines)
{
    addFixture();
    showReloaded(0, 3);
    // Both subjects change in the e-mail file, but only a is loaded again. b keeping its old
    // subject in the work table proves that the load touched one row.
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET EmailSubject = 'Changed' WHERE EmailID IN (?, ?)"),
          {m_ids.value(QStringLiteral("a")), m_ids.value(QStringLiteral("b"))});

    Filer_EmailList_Load(m_form, 0, static_cast<qint32>(m_ids.value(QStringLiteral("a"))));

    EXPECT_EQ(listField(m_ids.value(QStringLiteral("a")), QStringLiteral("EmailSubject")).toString(), QStringLiteral("Changed"));
    EXPECT_EQ(listField(m_ids.value(QStringLiteral("b")), QStringLiteral("EmailSubject")).toString(),
              QStringLiteral("Re: Site visit"));
    // The four rows are a to d: a load for status 3 brings in status 1 as well, which is why
    // switching between the two needs no reload. The single load replaced a's row and neither
    // doubled it nor removed the others.
    EXPECT_EQ(countIn(workFile(), QStringLiteral("SELECT COUNT(*) FROM yyEmail_List")), 4);
}

// Needs no database, as the function works on the value alone. It accepts a space or a T between
// date and time and drops the seconds without rounding, so 09:30:45 shows as 09:30 and 23:59:59 as
// 23:59. A null gives empty text, and text that is no date is returned unchanged.
TEST(EmailListDate, TheStoredTimeShowsAsDayMonthYearHoursMinutes)
{
    const struct {
        QVariant stored;
        const char *shown;
    } cases[] = {
        {QStringLiteral("2024-03-10 09:30:00"), "10/03/24 09:30"},
        {QStringLiteral("2024-03-10T09:30:45"), "10/03/24 09:30"},
        {QStringLiteral("1999-12-31 23:59:59"), "31/12/99 23:59"},
        {QVariant(QMetaType::fromType<QString>()), ""},
        {QStringLiteral("not a date"), "not a date"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(emailListDateText(c.stored), QLatin1String(c.shown)) << c.stored.toString().toStdString();
}

} // namespace
} // namespace zym::test
