// Tests of deleting companies, jobs and contacts: refused while other records refer to them, with their own rows otherwise.
#include "filer/records/RecordDeletes.h"

#include "tests/filer/records/RecordsFixture.h"

namespace zym::test {
namespace {

// Runs Company_Delete, Job_Delete and Contact_Delete on an office's data files and checks both
// outcomes. A refusal returns false, shows one error counting the records that still refer to the
// row, and leaves the rows alone; a success returns true and takes the dependent rows along. The
// first three tests plant references in the main file, the e-mail file or the work list, try the
// delete, clear the references and try again. The last one makes the database itself fail.
class RecordDeletes : public RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        m_group = m_office.addGroup(QStringLiteral("Client"), 10).value();
        m_company = m_office.addCompany(QStringLiteral("Acme"), QStringLiteral("Acme"), m_group, QString()).value();
        // This row gives the company a second dependent table besides CompanyGroup, so the
        // successful delete has to empty both.
        runInMain(QStringLiteral("INSERT INTO CompanyStaffGroup (CompanyID, StaffGroupID) VALUES (?, 1)"), {m_company});
    }
    // Table and field go into the SQL text because only values can be bound. Only the main file is
    // looked at, so e-mails cannot be counted with this.
    qint64 count(const QString &table, const QString &field, qint64 id) const
    {
        return mainCount(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, field), {id});
    }

    qint64 m_group = 0;
    qint64 m_company = 0;
};

TEST_F(RecordDeletes, ACompanyIsKeptWhileOthersReferToIt)
{
    const qint64 contact = m_office.addContact(m_company, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("a@b.test")).value();
    m_office.addJob(QStringLiteral("1"), QStringLiteral("One"), m_company).value();
    m_office.addJob(QStringLiteral("2"), QStringLiteral("Two"), m_company).value();
    // One e-mail in the e-mail file and one line in the work list make up the 2 e-mails of the
    // message below.
    addEmail({.companyTemp = m_company});
    // An allocation not yet saved to Email counts as well.
    addListLine(900, QStringLiteral("X"), QStringLiteral("x@y.test"));
    // The company is set in a second step, as addListLine fills only the id, the contact name and
    // the address.
    runInWork(QStringLiteral("UPDATE yyEmail_List SET CompanyID = ? WHERE EmailID = 900"), {m_company});

    EXPECT_FALSE(Company_Delete(static_cast<qint32>(m_company)));
    EXPECT_EQ(shown(UiCallKind::Error),
              QStringList{QStringLiteral("The company cannot be deleted: it still has 1 contact, 2 jobs and 2 e-mails.")});
    EXPECT_EQ(count(QStringLiteral("Company"), QStringLiteral("CompanyID"), m_company), 1);
    // The group row is still there too, so a refusal does not leave a company stripped of its
    // dependent rows.
    EXPECT_EQ(count(QStringLiteral("CompanyGroup"), QStringLiteral("CompanyID"), m_company), 1);

    // All the references counted in the message are removed, the e-mails in both places where they
    // were planted.
    runInMain(QStringLiteral("DELETE FROM CompanyContact WHERE CompanyContactID = ?"), {contact});
    runInMain(QStringLiteral("DELETE FROM Job"));
    runIn(layout().emailFile(), QStringLiteral("DELETE FROM Email"));
    runInWork(QStringLiteral("DELETE FROM yyEmail_List"));
    EXPECT_TRUE(Company_Delete(static_cast<qint32>(m_company)));
    EXPECT_EQ(count(QStringLiteral("Company"), QStringLiteral("CompanyID"), m_company), 0);
    EXPECT_EQ(count(QStringLiteral("CompanyGroup"), QStringLiteral("CompanyID"), m_company), 0);
    EXPECT_EQ(count(QStringLiteral("CompanyStaffGroup"), QStringLiteral("CompanyID"), m_company), 0);
    // Gone already: nothing to say.
    EXPECT_FALSE(Company_Delete(static_cast<qint32>(m_company)));
    // Errors add up over the test, so 1 is still the refusal from above and the second attempt
    // added none.
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
}

TEST_F(RecordDeletes, AJobGoesWithItsTasksAndContactsOnceNoEmailIsAllocatedToIt)
{
    const qint64 job = m_office.addJob(QStringLiteral("7"), QStringLiteral("Seven"), m_company).value();
    runInMain(QStringLiteral("INSERT INTO JobTask (JobID) VALUES (?)"), {job});
    // No contact 5 is added here: only the link row and its JobID matter to this test.
    runInMain(QStringLiteral("INSERT INTO JobCompanyContact (JobID, CompanyContactID) VALUES (?, 5)"), {job});
    const qint64 email = addEmail({.jobId = job});

    EXPECT_FALSE(Job_Delete(static_cast<qint32>(job)));
    // The task and the contact link are not named, so they do not hold the job back; only the
    // e-mail does.
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("The job cannot be deleted: it still has 1 e-mail.")});
    EXPECT_EQ(count(QStringLiteral("JobTask"), QStringLiteral("JobID"), job), 1);

    // The e-mail itself stays. Clearing its allocation is enough to free the job.
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET JobID = NULL WHERE EmailID = ?"), {email});
    EXPECT_TRUE(Job_Delete(static_cast<qint32>(job)));
    EXPECT_EQ(count(QStringLiteral("Job"), QStringLiteral("JobID"), job), 0);
    EXPECT_EQ(count(QStringLiteral("JobTask"), QStringLiteral("JobID"), job), 0);
    EXPECT_EQ(count(QStringLiteral("JobCompanyContact"), QStringLiteral("JobID"), job), 0);
}

TEST_F(RecordDeletes, AContactIsKeptWhileItHasEmails)
{
    const qint64 contact = m_office.addContact(m_company, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("a@b.test")).value();
    // The link to job 3 is no reason to refuse: the message below leaves it out, and the row goes
    // with the contact.
    runInMain(QStringLiteral("INSERT INTO JobCompanyContact (JobID, CompanyContactID) VALUES (3, ?)"), {contact});
    addListLine(901, QStringLiteral("A B"), QStringLiteral("a@b.test"));
    // Nothing is added to Email in this test, so a line of the work list is enough by itself to
    // refuse the delete.
    runInWork(QStringLiteral("UPDATE yyEmail_List SET CompanyContactID = ? WHERE EmailID = 901"), {contact});

    EXPECT_FALSE(Contact_Delete(static_cast<qint32>(contact)));
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("The contact cannot be deleted: it still has 1 e-mail.")});

    runInWork(QStringLiteral("DELETE FROM yyEmail_List"));
    EXPECT_TRUE(Contact_Delete(static_cast<qint32>(contact)));
    EXPECT_EQ(count(QStringLiteral("CompanyContact"), QStringLiteral("CompanyContactID"), contact), 0);
    EXPECT_EQ(count(QStringLiteral("JobCompanyContact"), QStringLiteral("CompanyContactID"), contact), 0);
}

TEST_F(RecordDeletes, AFailureDeletesNothing)
{
    // The trigger makes SQLite abort the delete of the Company row itself. Whatever was deleted
    // before that point has to be back afterwards, which the CompanyGroup count shows.
    runInMain(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Company BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    EXPECT_FALSE(Company_Delete(static_cast<qint32>(m_company)));
    EXPECT_EQ(count(QStringLiteral("CompanyGroup"), QStringLiteral("CompanyID"), m_company), 1);
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
}

} // namespace
} // namespace zym::test
