// Tests of the job folders' base and join, the refusal of an unset base, and the company of a contact.
#include "agent/core/DocumentFolders.h"
#include "agent/core/GroupSwitches.h"

#include "tests/agent/core/AgentFixture.h"

namespace zym::test {
namespace {

// Checks how a job's document folder is put together and when it is refused. Getf_JobBasePath
// picks the base, either DocPathJob or the company's own folder; Getf_JobFolder adds the job's
// folder, or returns an empty path with an error if the base is unset or relative.
// Path_JoinJobFolder is tested alone for what it does to a name, and Getf_CompanyID_FromCoCoID for
// finding the company of a contact. The helpers insert the rows and hand back new ids in the
// 32-bit form these calls are given.
class JobFolders : public AgentFixture {
protected:
    void setParam(const QString &name, const QVariant &value)
    {
        // With an invalid value only this deletion takes place, which gives the case of no
        // DocPathJob at all; an empty text still leaves a row.
        mainExec(QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {name});
        if (value.isValid())
            mainExec(QStringLiteral("INSERT INTO Param (ParamName, ParamValue) VALUES (?, ?)"), {name, value});
    }
    qint32 addCompany(const QVariant &docBase, const QString &folderName)
    {
        mainExec(QStringLiteral("INSERT INTO Company (CompanyName, CompanyFolderName, DocBasePath) VALUES ('Acme', ?, ?)"),
                 {folderName, docBase});
        return static_cast<qint32>(mainDb().lastInsertId());
    }
    qint32 addJob(const QString &jobNo, const QVariant &docFolder, qint32 companyId)
    {
        mainExec(QStringLiteral("INSERT INTO Job (JobNo, JobDocFolder, CompanyID) VALUES (?, ?, ?)"), {jobNo, docFolder, companyId});
        return static_cast<qint32>(mainDb().lastInsertId());
    }
};

TEST_F(JobFolders, BaseAndFolderTable)
{
    const QString docs = layout().documentsFolder;
    const qint32 company = addCompany(docs + QStringLiteral("Clients"), QStringLiteral("Acme"));
    const qint32 bare = addCompany(QVariant(), QStringLiteral("Bare"));
    const qint32 named = addJob(QStringLiteral("J100"), QStringLiteral("Tower Block"), company);
    const qint32 numbered = addJob(QStringLiteral("J200"), QVariant(), company);
    struct Case {
        const char *name;
        QVariant docPathJob;
        qint32 job;
        qint32 company;
        bool jobInCompany;
        QString base;
        QString folder; // empty: refused with a report
    };
    // With the switch on, the base is DocBasePath followed by CompanyFolderName: Clients and Acme
    // give Clients/Acme/, to which the job adds Tower Block/. Company 0 has no such folder, so
    // DocPathJob is used even then. The last row shows where a relative base is refused:
    // Getf_JobBasePath still returns Jobs/, and it is Getf_JobFolder that gives nothing.
    const Case cases[] = {
        {"switch off, base without slash", docs + QStringLiteral("Jobs"), named, company, false, docs + QStringLiteral("Jobs/"),
         docs + QStringLiteral("Jobs/Tower Block/")},
        {"job without folder name takes its number", docs + QStringLiteral("Jobs/"), numbered, company, false,
         docs + QStringLiteral("Jobs/"), docs + QStringLiteral("Jobs/J200/")},
        {"switch on: the company's folder, whatever DocPathJob says", docs + QStringLiteral("Jobs"), named, company, true,
         docs + QStringLiteral("Clients/Acme/"), docs + QStringLiteral("Clients/Acme/Tower Block/")},
        {"switch on without a company: DocPathJob", docs + QStringLiteral("Jobs"), named, 0, true, docs + QStringLiteral("Jobs/"),
         docs + QStringLiteral("Jobs/Tower Block/")},
        // No drive-root default: an unset base refuses to file.
        {"switch off, DocPathJob empty", QStringLiteral(""), named, company, false, QString(), QString()},
        {"switch off, no DocPathJob at all", QVariant(), named, company, false, QString(), QString()},
        {"DocPathJob relative", QStringLiteral("Jobs"), named, company, false, QStringLiteral("Jobs/"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        setParam(QStringLiteral("DocPathJob"), c.docPathJob);
        EXPECT_EQ(Getf_JobBasePath(c.job, c.company, c.jobInCompany), c.base);
        EXPECT_EQ(Getf_JobFolder(c.job, c.company, c.jobInCompany), c.folder);
        // The count spans both calls above, so an unusable base has to be reported once in all and
        // not once by each call.
        EXPECT_EQ(shown(UiCallKind::Error).size(), c.folder.isEmpty() ? 1 : 0);
    }

    // A company without any document base has no folder for its jobs either.
    setParam(QStringLiteral("DocPathCompany"), QVariant());
    m_ui.reset();
    // The job is inserted while the arguments are evaluated, so it exists before its folder is
    // asked for. Its company has a NULL DocBasePath, and the DocPathCompany parameter was just
    // removed.
    EXPECT_EQ(Getf_JobFolder(addJob(QStringLiteral("J300"), QVariant(), bare), bare, true), QString());
    // Any number of errors will do here, while the table above wants exactly one.
    EXPECT_FALSE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(JobFolders, JoinTable)
{
    // A slash within a name becomes an underscore, so ../etc turns into .._etc with its dots kept,
    // while a name of just two dots turns into __. An empty name adds nothing and leaves the base
    // as it is. The join does not judge the base: an empty one gives the relative J1/, so refusing
    // it is up to the caller.
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"/srv/jobs", "J1", "/srv/jobs/J1/"},
        {"/srv/jobs/", "J1", "/srv/jobs/J1/"},
        {"/srv/jobs/", "", "/srv/jobs/"},
        // A name from the database stays one folder: it cannot climb out of the base or go deeper.
        {"/srv/jobs/", "../etc", "/srv/jobs/.._etc/"},
        {"/srv/jobs/", "..", "/srv/jobs/__/"},
        {"/srv/jobs/", "a/b", "/srv/jobs/a_b/"},
        {"", "J1", "J1/"},
    };
    for (const auto &[base, name, expected] : cases) {
        SCOPED_TRACE(std::string(base) + " + " + name);
        EXPECT_EQ(Path_JoinJobFolder(QString::fromLatin1(base), QString::fromLatin1(name)), QString::fromLatin1(expected));
    }
}

TEST_F(JobFolders, CompanyOfAContact)
{
    const qint32 company = addCompany(QVariant(), QStringLiteral("Acme"));
    mainExec(QStringLiteral("INSERT INTO CompanyContact (CompanyID, FirstName, LastName) VALUES (?, 'Ann', 'Lee')"), {company});
    const qint32 contact = static_cast<qint32>(mainDb().lastInsertId());
    mainExec(QStringLiteral("INSERT INTO CompanyContact (CompanyID, FirstName, LastName) VALUES (NULL, 'No', 'Company')"));
    const qint32 loose = static_cast<qint32>(mainDb().lastInsertId());

    EXPECT_EQ(Getf_CompanyID_FromCoCoID(contact), company);
    // A contact without a company gives 0, the same as a missing contact or id 0, and none of them
    // is reported.
    EXPECT_EQ(Getf_CompanyID_FromCoCoID(loose), 0);
    // This id lies well past the two contacts created here.
    EXPECT_EQ(Getf_CompanyID_FromCoCoID(contact + 100), 0);
    EXPECT_EQ(Getf_CompanyID_FromCoCoID(0), 0);
    EXPECT_TRUE(m_ui.calls().empty());
}

} // namespace
} // namespace zym::test
