// Tests of the document folders the company and job dialogs show and open: where the agent files, never a made-up root.
#include "filer/records/RecordFolders.h"

#include "tests/filer/records/RecordsFixture.h"

#include <QDir>

namespace zym::test {
namespace {

// Checks how the folder of a job or company is worked out from the office parameters, the group
// and the company row, and what the browse functions then open, make or report. SetUp stores both
// document roots in Param and adds a company whose name holds a slash, so a path built from that
// name also shows how it is turned into one folder name. Opened paths are collected by m_opener
// and errors by m_ui. The tests change parameters and rows as they go, so the order of steps
// within a test matters.
class RecordFolders : public RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        m_companies = documents() + QStringLiteral("Companies/");
        m_jobs = documents() + QStringLiteral("Jobs/");
        setParam(QStringLiteral("DocPathCompany"), m_companies);
        setParam(QStringLiteral("DocPathJob"), m_jobs);
        m_group = m_office.addGroup(QStringLiteral("Client"), 10).value();
        m_company = m_office.addCompany(QStringLiteral("Acme / Sons"), QString(), m_group, QString()).value();
    }
    // Sets both switches together, -1 for on and 0 for off; the tests do not try one without the
    // other.
    void jobsInClientFolders(bool on)
    {
        setParam(QStringLiteral("FileToJobYN"), on ? -1 : 0);
        setParam(QStringLiteral("FileToClientJobYN"), on ? -1 : 0);
    }

    QString m_companies;
    QString m_jobs;
    qint64 m_group = 0;
    qint64 m_company = 0;
};

TEST_F(RecordFolders, TheFolderJobsLieIn)
{
    jobsInClientFolders(false);
    // With the switches off, the company passed in makes no difference and the job root comes back
    // as it stands.
    EXPECT_EQ(Getf_JobDocBasePath(1, static_cast<qint32>(m_company)), m_jobs);

    jobsInClientFolders(true);
    // The client's folder as the agent names it: its name made one folder name, kept as its folder name.
    EXPECT_EQ(Getf_JobDocBasePath(1, static_cast<qint32>(m_company)), m_companies + QStringLiteral("Acme _ Sons/"));
    // The row keeps the name with its slash; only the path gets the underscore.
    EXPECT_EQ(mainValue(QStringLiteral("SELECT CompanyFolderName FROM Company WHERE CompanyID = ?"), {m_company}).toString(),
              QStringLiteral("Acme / Sons"));
    // The group's root wins over DocPathCompany, the company's own over both.
    runInMain(QStringLiteral("UPDATE zmtGroup SET PathForCompanyDocs = ?"), {documents() + QStringLiteral("Clients")});
    // The root was stored without a final slash, yet the result has one on either side of the
    // company's folder name.
    EXPECT_EQ(Getf_JobDocBasePath(1, static_cast<qint32>(m_company)), documents() + QStringLiteral("Clients/Acme _ Sons/"));
    runInMain(QStringLiteral("UPDATE Company SET DocBasePath = ?"), {documents() + QStringLiteral("Own")});
    // The group's root is still set at this point, so the company's own path is seen to win over
    // that as well.
    EXPECT_EQ(Getf_JobDocBasePath(1, static_cast<qint32>(m_company)), documents() + QStringLiteral("Own/Acme _ Sons/"));
    // Without a client, DocPathJob.
    EXPECT_EQ(Getf_JobDocBasePath(1, 0), m_jobs);

    setParam(QStringLiteral("DocPathJob"), QString());
    // A missing root gives an empty path and no error. Telling the user is left to the caller, as
    // Job_BrowseFolder does in the last test.
    EXPECT_EQ(Getf_JobDocBasePath(1, 0), QString());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(RecordFolders, TheCompanyDialogsBrowse)
{
    const struct {
        const char *name;
        QString pathBox;
        QString folderBox;
        // With an empty path box, no value ends in "No selection!", while 0 goes on to the
        // office's root.
        std::optional<qint32> group;
        QString opened;   // empty: nothing opened
        QString message;  // empty: none
        QString made;     // a folder made on the way, empty: none
    } cases[] = {
        {"no path and no group", QString(), QStringLiteral("Acme"), std::nullopt, QString(), QStringLiteral("No selection!"), QString()},
        {"the office's root, made first", QString(), QStringLiteral("Acme"), 0, m_companies + QStringLiteral("Acme/"), QString(),
         m_companies},
        {"the path box, as typed", documents() + QStringLiteral("Elsewhere"), QStringLiteral("../up"), 0,
         documents() + QStringLiteral("Elsewhere/.._up/"), QString(), QString()},
        {"the company's name for an empty folder name", documents() + QStringLiteral("Elsewhere/"), QString(), 0,
         documents() + QStringLiteral("Elsewhere/Acme _ Sons/"), QString(), QString()},
        {"a relative path box", QStringLiteral("Clients"), QStringLiteral("Acme"), 0, QString(),
         QStringLiteral("The company's folder cannot be opened: the document folder \"Clients\" is not a full path"), QString()},
    };
    // The typed folder name is made a single name, so "../up" becomes ".._up" and stays directly
    // below the root instead of leading out of it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both recorders are emptied for each row because the checks compare whole lists.
        m_opener.clear();
        m_ui.reset();
        // The company's name is passed in each row but shows in the result only where the folder
        // box is empty.
        Company_BrowseFolder(c.pathBox, c.folderBox, QStringLiteral("Acme / Sons"), c.group);
        EXPECT_EQ(m_opener.opened(), c.opened.isEmpty() ? QStringList() : QStringList{c.opened});
        EXPECT_EQ(shown(UiCallKind::Error), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        if (!c.made.isEmpty()) {
            EXPECT_TRUE(QDir(c.made).exists());
        }
    }
    // An office without a company root opens nothing, and says why.
    setParam(QStringLiteral("DocPathCompany"), QString());
    m_opener.clear();
    m_ui.reset();
    // An empty path box with group 0 led to the office's root in the table above; that root is now
    // empty too.
    Company_BrowseFolder(QString(), QStringLiteral("Acme"), QString(), 0);
    EXPECT_TRUE(m_opener.opened().isEmpty());
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("No Company Doc Path set up!")});
}

TEST_F(RecordFolders, TheJobDialogsBrowse)
{
    jobsInClientFolders(false);
    // Company 0 stands for no client. The first call has a folder name to use; the second leaves
    // it empty and falls back to the last argument, giving Jobs/55/.
    Job_BrowseFolder(1, 0, QStringLiteral("1234 - Harbour Wall"), QStringLiteral("1234"));
    Job_BrowseFolder(1, 0, QString(), QStringLiteral("55"));
    EXPECT_EQ(m_opener.opened(), (QStringList{m_jobs + QStringLiteral("1234 - Harbour Wall/"), m_jobs + QStringLiteral("55/")}));
    // The job's own folder is made on disk, not just the root above it.
    EXPECT_TRUE(QDir(m_jobs + QStringLiteral("1234 - Harbour Wall")).exists());

    jobsInClientFolders(true);
    Job_BrowseFolder(1, static_cast<qint32>(m_company), QStringLiteral("77 - Quay"), QStringLiteral("77"));
    // The opener still holds the two paths from above, so only the last one is looked at.
    EXPECT_EQ(m_opener.opened().last(), m_companies + QStringLiteral("Acme _ Sons/77 - Quay/"));
    EXPECT_TRUE(QDir(m_companies + QStringLiteral("Acme _ Sons/77 - Quay")).exists());

    jobsInClientFolders(false);
    setParam(QStringLiteral("DocPathJob"), QString());
    m_opener.clear();
    Job_BrowseFolder(1, 0, QStringLiteral("9"), QStringLiteral("9"));
    EXPECT_TRUE(m_opener.opened().isEmpty());
    // The message names the job by its id 1, not by the 9 passed as folder name. As the whole list
    // is compared, it also shows that the earlier calls raised no error.
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("No document folder for job 1: no job document folder (DocPathJob) is set up")});
}

} // namespace
} // namespace zym::test
