// Tests of the records a dialog was opened on just after they were added: noted while it is open, and taken away or named at the next start when the filer ended before the dialog closed.
#include "filer/records/NewRecordMarks.h"

#include "filer/records/CompanyMethods.h"
#include "filer/records/JobMethods.h"

#include "tests/filer/records/RecordsFixture.h"
#include "tests/support/WriteLockHolder.h"

#include "filer/core/DataFiles.h"

#include <functional>

namespace zym::test {
namespace {

class NewRecordMarks : public RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        m_group = m_office.addGroup(QStringLiteral("Client"), 10).value();
    }
    qint64 count(const QString &table, const QString &field, qint64 id) const
    {
        return mainCount(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, field), {id});
    }
    qint64 notes() const { return TempDB()->queryValue(QStringLiteral("SELECT COUNT(*) FROM yyNewRecordOpen")).valueOr(-1).toLongLong(); }

    qint64 m_group = 0;
};

// What happened to a new company between the kill and the next start, and what that start does.
TEST_F(NewRecordMarks, ACompanyLeftFromADialogThatNeverClosedIsTakenAwayOnlyWhileItIsAsItWasAdded)
{
    const struct {
        const char *what;
        std::function<void(qint32 company)> meanwhile;
        bool kept;
        const char *told; // the end of the box's text; empty: no box
    } cases[] = {
        {"left as it was added", [](qint32) {}, false, "That company was never saved, so it has been taken away."},
        {"renamed by another screen",
         [this](qint32 company) { runInMain(QStringLiteral("UPDATE Company SET CompanyName = 'Renamed Ltd' WHERE CompanyID = ?"), {company}); },
         true, "It was kept, as it was changed after it was added: it is \"Renamed Ltd\" (number %1) in the Company List "
               "(View menu); delete it there if it is not wanted."},
        {"given a contact by another screen",
         [this](qint32 company) {
             runInMain(QStringLiteral("INSERT INTO CompanyContact (CompanyID, LastName) VALUES (?, 'Elsewhere')"), {company});
         },
         true, "It was kept, as it still has 1 contact: it is \"Harbour Works\" (number %1) in the Company List (View menu); "
               "delete it there if it is not wanted."},
        {"an e-mail allocated to it", [this](qint32 company) { addEmail({.companyTemp = company}); }, true,
         "It was kept, as it still has 1 e-mail: it is \"Harbour Works\" (number %1) in the Company List (View menu); "
         "delete it there if it is not wanted."},
        {"deleted by another screen",
         [this](qint32 company) {
             runInMain(QStringLiteral("DELETE FROM CompanyGroup WHERE CompanyID = ?"), {company});
             runInMain(QStringLiteral("DELETE FROM Company WHERE CompanyID = ?"), {company});
         },
         false, ""},
    };
    const qint64 other = m_office.addCompany(QStringLiteral("Acme"), QStringLiteral("Acme"), m_group, QString()).value();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_ui.reset();
        runIn(layout().emailFile(), QStringLiteral("DELETE FROM Email"));
        const qint32 company = Company_FindOrAdd(static_cast<qint32>(m_group), QStringLiteral("Harbour Works"));
        ASSERT_NE(company, 0);
        noteNewRecordOpen(QStringLiteral("Company"), QStringLiteral("CompanyID"), company);
        ASSERT_EQ(notes(), 1);
        c.meanwhile(company);

        zNewRecords_TakeAwayStray();

        EXPECT_EQ(count(QStringLiteral("Company"), QStringLiteral("CompanyID"), company), c.kept ? 1 : 0);
        if (!c.kept) {
            EXPECT_EQ(count(QStringLiteral("CompanyGroup"), QStringLiteral("CompanyID"), company), 0);
        }
        EXPECT_EQ(count(QStringLiteral("Company"), QStringLiteral("CompanyID"), other), 1);
        const QStringList told = shown(UiCallKind::Information);
        if (QLatin1String(c.told).isEmpty()) {
            EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
        } else {
            ASSERT_EQ(told.size(), 1);
            EXPECT_EQ(told.first(), QStringLiteral("The filer ended while the Company Record of the new company \"Harbour Works\" "
                                                   "was open, before it was saved. ") +
                                        QString::fromLatin1(c.told).replace(QStringLiteral("%1"), QString::number(company)));
        }
        EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
        // Told once: the note is gone.
        EXPECT_EQ(notes(), 0);
        m_ui.reset();
        zNewRecords_TakeAwayStray();
        EXPECT_TRUE(m_ui.calls().empty());
        runInMain(QStringLiteral("DELETE FROM CompanyContact"));
        runInMain(QStringLiteral("DELETE FROM CompanyGroup WHERE CompanyID = ?"), {company});
        runInMain(QStringLiteral("DELETE FROM Company WHERE CompanyID = ?"), {company});
    }
}

// The main file held by another program past the wait at the start: the company cannot be looked
// at, so it stays, its note too, and the next start takes it away.
TEST_F(NewRecordMarks, ACompanyThatCannotBeLookedAtNowWaitsForTheNextStart)
{
    const qint32 company = Company_FindOrAdd(static_cast<qint32>(m_group), QStringLiteral("Harbour Works"));
    noteNewRecordOpen(QStringLiteral("Company"), QStringLiteral("CompanyID"), company);
    {
        WriteLockHolder other(layout().mainFile());
        ASSERT_TRUE(other.holding());
        const int wait = CurrentDB()->busyTimeout();
        CurrentDB()->setBusyTimeout(200);
        zNewRecords_TakeAwayStray();
        CurrentDB()->setBusyTimeout(wait);
    }
    EXPECT_EQ(count(QStringLiteral("Company"), QStringLiteral("CompanyID"), company), 1);
    EXPECT_EQ(notes(), 1);
    EXPECT_TRUE(shown(UiCallKind::Information).isEmpty());
    ASSERT_EQ(shown(UiCallKind::Error).size(), 1);
    EXPECT_TRUE(shown(UiCallKind::Error).first().contains(QStringLiteral(" in use "))) << shown(UiCallKind::Error).first().toStdString();

    m_ui.reset();
    zNewRecords_TakeAwayStray();
    EXPECT_EQ(count(QStringLiteral("Company"), QStringLiteral("CompanyID"), company), 0);
    EXPECT_EQ(notes(), 0);
    EXPECT_EQ(shown(UiCallKind::Information).size(), 1);
}

// A job added for its dialog goes the same way, with its own rows; a note forgotten when the dialog
// closed leaves the job alone.
TEST_F(NewRecordMarks, ANewJobGoesTheSameWayAndAClosedDialogsJobStays)
{
    const qint64 company = m_office.addCompany(QStringLiteral("Acme"), QStringLiteral("Acme"), m_group, QString()).value();
    const qint64 left = m_office.addJob(QStringLiteral("4711"), QStringLiteral("Harbour Wall"), company).value();
    const qint64 saved = m_office.addJob(QStringLiteral("4712"), QStringLiteral("Quay"), company).value();
    runInMain(QStringLiteral("INSERT INTO JobTask (JobID) VALUES (?)"), {left});
    for (const qint64 job : {left, saved})
        noteNewRecordOpen(QStringLiteral("Job"), QStringLiteral("JobID"), static_cast<qint32>(job));
    forgetNewRecordOpen(QStringLiteral("Job"), static_cast<qint32>(saved));

    zNewRecords_TakeAwayStray();

    EXPECT_EQ(count(QStringLiteral("Job"), QStringLiteral("JobID"), left), 0);
    EXPECT_EQ(count(QStringLiteral("JobTask"), QStringLiteral("JobID"), left), 0);
    EXPECT_EQ(count(QStringLiteral("Job"), QStringLiteral("JobID"), saved), 1);
    EXPECT_EQ(shown(UiCallKind::Information),
              QStringList{QStringLiteral("The filer ended while the Job Record of the new job \"4711 Harbour Wall\" was open, "
                                         "before it was saved. That job was never saved, so it has been taken away.")});
}

// A new job made as the filing screen makes it, its dialog still open when the filer was killed:
// the adder's own note names it at the next start by its number and what it holds when it has no
// job number or name yet, and by what another workstation saved it as, when and by whom, when kept.
TEST_F(NewRecordMarks, ANewJobLeftByAKilledFilerIsNamedByWhatItHolds)
{
    const qint64 client = m_office.addCompany(QStringLiteral("Acme"), QStringLiteral("Acme"), m_group, QString()).value();
    const qint64 sam =
        m_office.addUser(QStringLiteral("sam.lee"), QStringLiteral("Sam"), QStringLiteral("Lee"), QString(), false).value();
    const struct {
        const char *what;
        qint64 client;
        bool savedElsewhere;
        const char *told;
    } cases[] = {
        {"with a client", client, false,
         "The filer ended while the Job Record of the new job with no job number or name yet (record number %1, client \"Acme\") was "
         "open, before it was saved. That job was never saved, so it has been taken away."},
        {"without a client", 0, false,
         "The filer ended while the Job Record of the new job with no job number or name yet (record number %1) was open, before it was "
         "saved. That job was never saved, so it has been taken away."},
        {"saved by another workstation", client, true,
         "The filer ended while the Job Record of the new job with no job number or name yet (record number %1, client \"Acme\") was "
         "open, before it was saved. It was kept, as it was changed after it was added: it is \"J2001 Roof survey\" "
         "(number %1), last changed 05/06/2024 10:31 by Sam Lee, in the Job List (View menu); delete it there if it is not "
         "wanted."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_ui.reset();
        // The dialog opens and never closes: the filer is killed there.
        const qint32 job = Job_AddNew(static_cast<qint32>(c.client));
        ASSERT_NE(job, 0);
        ASSERT_EQ(notes(), 1);
        if (c.savedElsewhere) {
            runInMain(QStringLiteral("UPDATE Job SET JobNo = 'J2001', JobName = 'Roof survey', "
                                     "LastUpdatedTS = '2024-06-05 10:31:00', LastUpdatedBYUserID = ? WHERE JobID = ?"),
                      {sam, job});
        }

        zNewRecords_TakeAwayStray();

        EXPECT_EQ(count(QStringLiteral("Job"), QStringLiteral("JobID"), job), c.savedElsewhere ? 1 : 0);
        EXPECT_EQ(shown(UiCallKind::Information), QStringList{QString::fromLatin1(c.told).arg(job)});
        EXPECT_EQ(notes(), 0);
    }
}

} // namespace
} // namespace zym::test
