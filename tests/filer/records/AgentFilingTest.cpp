// A company, contact and job made by the record routines, and the real agent filing an e-mail into the folder the job dialog shows.
#include "filer/records/CompanyMethods.h"
#include "filer/records/JobMethods.h"
#include "filer/records/RecordFolders.h"

#include "demo/MailMessage.h"
#include "filer/core/AllocationSave.h"
#include "filer/core/EmailList.h"
#include "filer/core/Globals.h"
#include "schema/Schema.h"
#include "tests/filer/records/RecordsFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace zym::test {
namespace {

// Drives the e-mail filing path end to end: mail is delivered to a test mailbox, the agent runs as
// a separate process to import it, record routines called in this process create the company,
// contact and job, and the agent runs again to file. The two processes meet through the database
// files and folders on disk, so each step must be stored before the next begins. Import comes
// before emList_LOAD, which supplies the rows the tests edit, and emChanges_Save comes before the
// filing run. The checks then read the stored e-mail rows and look for files and folders.
class AgentFiling : public RecordsFixture {
protected:
    void SetUp() override
    {
        // Must come first: the lines below use the office, user and folder layout that the base
        // fixture holds.
        RecordsFixture::SetUp();
        m_mailbox = m_office.addMailbox(m_user, QStringLiteral("Pat Jones"), QStringLiteral("pat@firm.test"),
                                        QStringLiteral("pat")).value();
        gnMailboxID = static_cast<qint32>(m_mailbox);
        // Keeps its trailing slash because names are appended directly, as in "Companies/"
        // followed by "Harbour Works/".
        m_companies = documents() + QStringLiteral("Companies/");
        ASSERT_TRUE(QDir().mkpath(m_companies));
        ASSERT_TRUE(QDir().mkpath(documents() + QStringLiteral("Jobs")));
        setParam(QStringLiteral("DocPathCompany"), m_companies);
        setParam(QStringLiteral("DocPathJob"), documents() + QStringLiteral("Jobs/"));
        setParam(QStringLiteral("DocPathHoldingArea"), layout().serverFolder + QStringLiteral("Doc_HoldingArea/"));
        setParam(QStringLiteral("DocPathDump"), layout().serverFolder + QStringLiteral("Doc_Dump/"));
        setParam(QStringLiteral("FileToExploreYN"), -1);
        // Jobs are filed inside their client's folder.
        setParam(QStringLiteral("FileToJobYN"), -1);
        setParam(QStringLiteral("FileToClientJobYN"), -1);
        setParam(QStringLiteral("AutoJobNoYN"), -1);
        m_clients = m_office.addGroup(QStringLiteral("Client"), 10).value();

        // The agent runs from a copy in the layout's agent folder, which is also its working
        // directory, with a work database of its own beside it.
        m_program = layout().agentFolder + QStringLiteral("ZymAgent");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_AGENT_BINARY), m_program));
        // Repeats the binary's permission bits on the copy, since without the execute bit it could
        // not be started.
        ASSERT_TRUE(QFile::setPermissions(m_program, QFile::permissions(QStringLiteral(ZYM_AGENT_BINARY))));
        const QString work = defaultFileName(DatabaseKind::Work);
        ASSERT_TRUE(QFile::copy(layout().serverFolder + work, layout().agentFolder + work));
    }

    // Runs the agent on the mailbox, unattended and without a display; its exit status.
    int runAgent(const QString &command)
    {
        QProcess agent;
        agent.setProcessEnvironment(unattendedEnvironment(m_tmp.path() + QStringLiteral("/config")));
        agent.setWorkingDirectory(layout().agentFolder);
        // One argument carries both command and mailbox: IMPORT for mailbox 7 becomes
        // AUTO_IMPORT_MAILBOXID=7.
        agent.start(m_program, {QStringLiteral("AUTO_%1_MAILBOXID=%2").arg(command).arg(m_mailbox)});
        // A failed start, a run longer than 60 seconds and a crash all return -1, so none of them
        // can pass for the exit status 0 the tests expect. After a timeout, destroying the
        // QProcess kills the agent.
        if (!agent.waitForFinished(60000) || agent.exitStatus() != QProcess::NormalExit)
            return -1;
        return agent.exitCode();
    }

    // Ids are held in 64 bits and narrowed to qint32 where the record and list routines are
    // called.
    qint64 m_mailbox = 0;
    qint64 m_clients = 0;
    QString m_companies;
    QString m_program;
};

TEST_F(AgentFiling, ANewClientContactAndJobTakeTheirEmailIntoTheJobsFolder)
{
    const QDateTime now = QDateTime::currentDateTime().addSecs(-600);
    ASSERT_TRUE(m_office
                    .deliver(QStringLiteral("pat"), QStringLiteral("Inbox"),
                             demo::MailMessage()
                                 .from(QStringLiteral("Sean O'Brien"), QStringLiteral("sean@harbour-works.test"))
                                 .to(QStringLiteral("Pat Jones"), QStringLiteral("pat@firm.test"))
                                 .subject(QStringLiteral("Quay survey"))
                                 .date(now)
                                 .messageId(QStringLiteral("<survey-1@harbour-works.test>"))
                                 .body(QStringLiteral("The survey is attached.")),
                             true) // read: the agent leaves unread mail where it is
                    .ok());
    ASSERT_EQ(runAgent(QStringLiteral("IMPORT")), 0);
    ASSERT_GT(emList_LOAD(QString(), 0, 3, 0, static_cast<qint32>(m_mailbox), QDate(), QDate()), 0);
    // Needs no WHERE because a single message was delivered; the second test has four and selects
    // by sender address.
    const qint64 emailId = valueIn(layout().emailFile(), QStringLiteral("SELECT EmailID FROM Email")).toLongLong();
    // The apostrophe matters: a name pasted unescaped between SQL quotes would end the string
    // early.
    ASSERT_EQ(listField(emailId, QStringLiteral("ContactName")).toString(), QStringLiteral("Sean O'Brien"));

    // What allocation does for a new client, its sender and a new job.
    gnEditMode = 1;
    // The company comes first because both the contact and the job are created from its id.
    const qint32 company = Company_FindOrAdd(static_cast<qint32>(m_clients), QStringLiteral("Harbour Works"));
    const qint32 contact = Contact_AddFromEmail(static_cast<qint32>(emailId), company);
    // Stands in for the user filling in the job dialog, so it must be set before Job_AddNew. It
    // builds the folder name from the JobNo already on the row: number 1 gives "1 - Quay".
    m_dialogs.job = [this] {
        runInMain(QStringLiteral("UPDATE Job SET JobName = 'Quay', JobDocFolder = JobNo || ' - Quay' WHERE JobID = ?"),
                  {gnCurJobID});
    };
    const qint32 job = Job_AddNew(company);
    ASSERT_NE(job, 0);
    EXPECT_EQ(mainValue(QStringLiteral("SELECT JobDocFolder FROM Job WHERE JobID = ?"), {job}).toString(),
              QStringLiteral("1 - Quay"));
    // Edits the work list, not the stored e-mail; emChanges_Save carries the change across. Status
    // 1 is the state before filing, and the agent's success turns it into 2.
    runInWork(QStringLiteral("UPDATE yyEmail_List SET JobID = ?, FileToJobYN = 1, ReadyToFileYN = 1, FiledStatusID = 1, "
                             "fUpdatedYN = 1 WHERE EmailID = ?"),
              {job, emailId});
    // Matches the number of rows just edited: 1 here, 4 in the second test.
    gnPendingAllocations = 1;
    emChanges_Save();
    ASSERT_EQ(emailField(emailId, QStringLiteral("CompanyContactID")).toLongLong(), contact);

    ASSERT_EQ(runAgent(QStringLiteral("FILEALL_FilingNeeded")), 0);
    EXPECT_EQ(emailField(emailId, QStringLiteral("FiledStatusID")).toInt(), 2);
    // The job dialog's "Job Path" and folder name lead where the agent filed it.
    const QString jobFolder = Getf_JobDocBasePath(job, company) + QStringLiteral("1 - Quay/");
    // The base path leads into the client's folder under Companies, not into the separate Jobs
    // folder, as the settings in SetUp ask.
    EXPECT_EQ(jobFolder, m_companies + QStringLiteral("Harbour Works/1 - Quay/"));
    const QString filedPath = emailField(emailId, QStringLiteral("EmailDocPath")).toString();
    // Compares only the start, which leaves the agent free to use a subfolder of the job's folder.
    EXPECT_TRUE(filedPath.startsWith(jobFolder)) << filedPath.toStdString();
    EXPECT_TRUE(QFile::exists(filedPath + emailField(emailId, QStringLiteral("EmailDocFileName")).toString()));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

// An e-mail allocated to a company, contact or job that another user deleted afterwards (or that
// was never there) has no folder to go to: the agent leaves it unfiled and says why on its row, as
// it does for other e-mails it cannot file, and files the rest of the batch.
TEST_F(AgentFiling, AnEmailWhoseCompanyContactOrJobIsGoneIsNotFiledAndSaysWhy)
{
    // The sender word also forms the address, subject, message id and company name, which keeps
    // the four cases apart. The gone word is searched for in the filing note, so it must match the
    // agent's wording. Null pointers mark the case where nothing is deleted.
    struct Case {
        const char *sender;
        const char *gone;        // the record deleted after the allocation was saved
        const char *deletion;    // on the main file, with the record's id
    };
    const Case cases[] = {
        {"ann", "job", "DELETE FROM Job WHERE JobID = ?"},
        {"bob", "company", "DELETE FROM Company WHERE CompanyID = ?"},
        {"cat", "contact", "DELETE FROM CompanyContact WHERE CompanyContactID = ?"},
        {"dan", nullptr, nullptr},
    };
    const QDateTime sent = QDateTime::currentDateTime().addSecs(-600);
    for (const Case &c : cases) {
        const QString sender = QString::fromLatin1(c.sender);
        ASSERT_TRUE(m_office
                        .deliver(QStringLiteral("pat"), QStringLiteral("Inbox"),
                                 demo::MailMessage()
                                     .from(sender, sender + QStringLiteral("@works.test"))
                                     .to(QStringLiteral("Pat Jones"), QStringLiteral("pat@firm.test"))
                                     .subject(QStringLiteral("Survey from ") + sender)
                                     .date(sent)
                                     .messageId(QStringLiteral("<%1@works.test>").arg(sender))
                                     .body(QStringLiteral("Attached.")),
                                 true)
                        .ok());
    }
    ASSERT_EQ(runAgent(QStringLiteral("IMPORT")), 0);
    ASSERT_EQ(emList_LOAD(QString(), 0, 3, 0, static_cast<qint32>(m_mailbox), QDate(), QDate()), 4);

    // One handler serves all four jobs because it reads gnCurJobID when called, not when assigned.
    m_dialogs.job = [this] {
        runInMain(QStringLiteral("UPDATE Job SET JobName = 'Quay', JobDocFolder = JobNo || ' - Quay' WHERE JobID = ?"),
                  {gnCurJobID});
    };
    // Entries are added in the order of cases, so the later loops pair the two by index.
    struct Allocated {
        qint64 emailId;
        qint32 company, contact, job;
    };
    QList<Allocated> allocated;
    for (const Case &c : cases) {
        const QString sender = QString::fromLatin1(c.sender);
        const qint64 emailId = valueIn(layout().emailFile(), QStringLiteral("SELECT EmailID FROM Email WHERE ContactEmailAddress = ?"),
                                       {sender + QStringLiteral("@works.test")})
                                   .toLongLong();
        // A query that finds no row converts to 0, so this stops the test if a message was not
        // imported.
        ASSERT_NE(emailId, 0) << c.sender;
        gnEditMode = 1;
        // Each sender gets a differently named company; a shared name could be found instead of
        // added, and deleting it would then affect other cases.
        const qint32 company = Company_FindOrAdd(static_cast<qint32>(m_clients), QStringLiteral("Works of ") + sender);
        const qint32 contact = Contact_AddFromEmail(static_cast<qint32>(emailId), company);
        const qint32 job = Job_AddNew(company);
        ASSERT_NE(job, 0) << c.sender;
        runInWork(QStringLiteral("UPDATE yyEmail_List SET CompanyID = ?, JobID = ?, FileToJobYN = 1, ReadyToFileYN = 1, "
                                 "FiledStatusID = 1, fUpdatedYN = 1 WHERE EmailID = ?"),
                  {company, job, emailId});
        allocated << Allocated{emailId, company, contact, job};
    }
    gnPendingAllocations = 4;
    emChanges_Save();
    // Checked before anything is deleted, so an error from creating or saving the records is not
    // mistaken for an effect of the deletions.
    ASSERT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
    for (qsizetype i = 0; i < allocated.size(); ++i) {
        const Allocated &a = allocated.at(i);
        // Confirms the allocation was stored while its records still existed; the deletion
        // follows, leaving the e-mail row with an id that leads nowhere.
        ASSERT_EQ(emailField(a.emailId, QStringLiteral("FiledStatusID")).toInt(), 1);
        if (!cases[i].deletion)
            continue;
        const QString gone = QString::fromLatin1(cases[i].gone);
        // Chooses the id that fits the deletion statement: "job" takes a.job, "company" takes
        // a.company, and the remaining word, "contact", takes a.contact.
        const qint32 id = gone == QLatin1String("job") ? a.job : gone == QLatin1String("company") ? a.company : a.contact;
        runInMain(QString::fromLatin1(cases[i].deletion), {id});
    }

    // The run must still exit with 0 although three of its four e-mails cannot be filed.
    ASSERT_EQ(runAgent(QStringLiteral("FILEALL_FilingNeeded")), 0);
    for (qsizetype i = 0; i < allocated.size(); ++i) {
        const Case &c = cases[i];
        // Adds the sender to failure messages, since the same checks run for several cases.
        SCOPED_TRACE(c.sender);
        const Allocated &a = allocated.at(i);
        // The intact case shows that the agent went on filing despite the other three.
        if (!c.gone) {
            EXPECT_EQ(emailField(a.emailId, QStringLiteral("FiledStatusID")).toInt(), 2);
            continue;
        }
        EXPECT_EQ(emailField(a.emailId, QStringLiteral("FiledStatusID")).toInt(), 1);
        // Its message stays where the import put it.
        const QString path = emailField(a.emailId, QStringLiteral("EmailDocPath")).toString();
        EXPECT_TRUE(path.startsWith(layout().serverFolder + QStringLiteral("Doc_HoldingArea/"))) << path.toStdString();
        const QString note = emailField(a.emailId, QStringLiteral("FilingNote")).toString();
        // For bob the note must contain "its company (" and "no longer exists"; what stands inside
        // the brackets is left open.
        EXPECT_TRUE(note.contains(QStringLiteral("its %1 (").arg(QString::fromLatin1(c.gone))) && note.contains(QStringLiteral("no longer exists")))
            << note.toStdString();
    }
    // Nothing went into a folder made without a name.
    EXPECT_FALSE(QDir(documents() + QStringLiteral("Jobs/Mail")).exists());
    // With a blank company name, the path would shrink to Companies/ followed directly by Mail.
    EXPECT_FALSE(QDir(m_companies + QStringLiteral("Mail")).exists());
}

} // namespace
} // namespace zym::test
