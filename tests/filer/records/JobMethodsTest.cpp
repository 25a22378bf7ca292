// Tests of a new job: its row, its automatic number, and the dialog shown on it in mode 1.
#include "filer/records/JobMethods.h"

#include "filer/core/Globals.h"
#include "tests/filer/records/RecordsFixture.h"

#include <QDate>

namespace zym::test {
namespace {

// Adds jobs through Job_AddNew and checks the stored row, the automatic number and the dialog
// opened on the new job. The setting AutoJobNoYN decides whether a number is given. The dialog is
// a recorded call that may run a lambda, which is how a test sees the globals as they are while
// the dialog is open.
class NewJobs : public RecordsFixture {
protected:
    // A column name cannot be bound as a parameter, so it is put into the text, while the id is
    // bound.
    QVariant jobField(qint64 jobId, const QString &field) const
    {
        return mainValue(QStringLiteral("SELECT %1 FROM Job WHERE JobID = ?").arg(field), {jobId});
    }
};

TEST_F(NewJobs, NumbersFollowTheHighestNumberAsANumber)
{
    // The setting counts as on for "True", -1 and 1, and as off for null and "False". Numbers are
    // compared by value: as text "9" would beat "10" and give 10 again, not 11. Only leading
    // digits count, so "12a" is followed by 13, and "ABC" counts as nothing and gives 1.
    const struct {
        const char *name;
        QStringList existing;
        QVariant autoNumber;
        QVariant jobNo; // Null: none given
    } cases[] = {
        {"numbering off", {QStringLiteral("7")}, QVariant(), QVariant()},
        {"numbering off in words", {}, QStringLiteral("False"), QVariant()},
        {"the first job", {}, QStringLiteral("True"), QStringLiteral("1")},
        {"10 follows 9", {QStringLiteral("9"), QStringLiteral("10")}, -1, QStringLiteral("11")},
        {"letters after the digits", {QStringLiteral("12a")}, 1, QStringLiteral("13")},
        {"no digits at all", {QStringLiteral("ABC")}, 1, QStringLiteral("1")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Jobs left from the case before would raise the highest number, so each case starts with
        // an empty table.
        runInMain(QStringLiteral("DELETE FROM Job"));
        for (const QString &number : c.existing)
            m_office.addJob(number, QStringLiteral("Old"), 0).value();
        setParam(QStringLiteral("AutoJobNoYN"), c.autoNumber);
        m_dialogs.calls.clear();
        const qint32 job = Job_AddNew(0);
        ASSERT_NE(job, 0);
        // Checked apart from the text below, because toString() gives the same empty text for a
        // null and for an empty number.
        EXPECT_EQ(jobField(job, QStringLiteral("JobNo")).isNull(), c.jobNo.isNull());
        EXPECT_EQ(jobField(job, QStringLiteral("JobNo")).toString(), c.jobNo.toString());
    }
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(NewJobs, TheRowAndTheDialogInModeOne)
{
    const qint64 client = m_office.addCompany(QStringLiteral("Client Co"), QStringLiteral("Client Co"), 0, QString()).value();
    // The mode has to be caught inside the dialog, as it is 2 again by the time Job_AddNew
    // returns.
    qint32 modeSeen = 0;
    m_dialogs.job = [&modeSeen] {
        modeSeen = gnEditMode;
        gsEditJobNo = QStringLiteral("J-1");
    };
    // Left over as if an earlier dialog had been cancelled; the call must clear it, or the new job
    // would look discarded.
    gfNewRecordDiscardedYN = true;
    const qint32 job = Job_AddNew(static_cast<qint32>(client));
    ASSERT_NE(job, 0);
    EXPECT_EQ(gnCurJobID, job);
    EXPECT_EQ(m_dialogs.calls, QStringList{QStringLiteral("job(%1, mode 1)").arg(job)});
    EXPECT_EQ(modeSeen, 1);
    EXPECT_EQ(gnEditMode, 2);
    EXPECT_FALSE(gfNewRecordDiscardedYN);
    EXPECT_EQ(jobField(job, QStringLiteral("CompanyID")).toLongLong(), client);
    EXPECT_EQ(jobField(job, QStringLiteral("JobStatusID")).toInt(), 2);
    EXPECT_EQ(jobField(job, QStringLiteral("StartDate")).toString(), QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(" 00:00:00")); // a date alone is stored at midnight
    EXPECT_EQ(jobField(job, QStringLiteral("CreatedByUserID")).toLongLong(), m_user);

    // Without a client the job has none.
    const qint32 loose = Job_AddNew(0);
    EXPECT_TRUE(jobField(loose, QStringLiteral("CompanyID")).isNull());
}

TEST_F(NewJobs, AJobThatCannotBeMadeOpensNoDialog)
{
    // The trigger refuses the update of StartDate, not the insert, so the job row exists by the
    // time the error comes. The count of 0 below shows that it is taken out again.
    runInMain(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF StartDate ON Job BEGIN SELECT RAISE(ABORT, 'no'); END"));
    gnEditMode = 2;
    EXPECT_EQ(Job_AddNew(0), 0);
    EXPECT_TRUE(m_dialogs.calls.isEmpty());
    EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM Job")), 0);
    EXPECT_EQ(gnEditMode, 2);
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
}

} // namespace
} // namespace zym::test
