// Tests of filing: the decision order, one e-mail end to end, the hand-off request, all ready e-mails, junk, personal and internal mail, failures and reruns, the integrity check.
#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/DocumentFolders.h"
#include "agent/core/RunStop.h"
#include "agent/engine/EngineEntryPoints.h"
#include "agent/engine/ExploreFiling.h"
#include "agent/engine/FileOne.h"
#include "agent/engine/FilingBatch.h"
#include "agent/engine/FilingPlan.h"
#include "agent/engine/FilingRequest.h"
#include "agent/engine/IntegrityCheck.h"
#include "agent/engine/MessageLookup.h"
#include "agent/engine/StoreFiling.h"
#include "common/PathChecks.h"
#include "common/mail/EmailFileProof.h"
#include "platform/mail/Items.h"
#include "tests/agent/engine/EngineFixture.h"
#include "tests/agent/engine/filing/FilingOffice.h"
#include "tests/agent/engine/filing/ReadyEmail.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTimeZone>
#include <QtEndian>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym::test {
namespace {

// One e-mail as the import leaves it: its message in the mailbox, its holding files, its rows.
struct Mail {
    explicit Mail(QString subj, bool in = true, qint64 co = 0, qint64 cc = 0, qint64 jb = 0)
        : subject(std::move(subj)), inbound(in), company(co), contact(cc), job(jb)
    {
    }
    Mail &asJunk() { discard = true; return *this; }
    Mail &asPersonal() { personal = true; return *this; }
    Mail &asInternal() { internal = true; return *this; }
    Mail &with(const QStringList &files) { attachments = files; return *this; }
    Mail &withoutHoldingFile() { holdingFile = false; return *this; }
    Mail &notReady() { ready = false; return *this; }

    QString subject;
    bool inbound = true;
    qint64 company = 0;
    qint64 contact = 0;
    qint64 job = 0;
    bool discard = false;
    bool personal = false;
    bool internal = false;
    bool duplicate = false;
    QStringList attachments;
    bool holdingFile = true;
    bool ready = true;
};

struct Filed {
    qint32 emailId = 0;
    QString uniqueId;
    QDateTime sent;
    Mail mail{QString()};
};

// An office whose mailbox is open for the run, with a company of the group "Clients", a contact, a
// job, document folders and every filing switch on.
class Filing : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_docs = m_tmp.path() + QStringLiteral("/docs/");
        const Result<FilingOffice> made =
            FilingOffice::prepare(office(), mainDb(), emailDb(), m_mailbox, m_docs, storePath(), agentIni());
        ASSERT_TRUE(made) << made.errorText().toStdString();
        m_group = made.value().group;
        m_company = made.value().company;
        m_contact = made.value().contact;
        m_job = made.value().job;
        Mailbox_Open(m_mailbox);
        ASSERT_FALSE(g_rdoFolderInbox.isNull());
        m_ui.reset();
    }

    QString holding(bool inbound) const { return emGetf_HoldingFolder(inbound, m_mailbox); }
    QString companyMail() const { return m_docs + QStringLiteral("Companies/Alpha/Mail/Inbox/"); }

    static void writeFile(const QString &path, const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Records the file at path on the e-mail's row (emailFileId 0: as its message file) as the import
    // records a file it writes, what it holds and which file it is: for a test that puts the
    // e-mail's own file there by hand.
    void recordAsImported(qint64 emailId, qint64 emailFileId, const QString &path)
    {
        const Result<FileContent> content = contentOfFile(path);
        ASSERT_TRUE(content) << content.errorText().toStdString();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const QString identity = identitiesText({identityOfOpenFile(fd)});
        ::close(fd);
        if (emailFileId == 0)
            run(emailDb(), QStringLiteral("UPDATE Email SET EmailDocSHA256 = ?, EmailDocSize = ?, EmailDocIdentity = ? WHERE EmailID = ?"),
                {content.value().sha256, content.value().size, identity, emailId});
        else
            run(emailDb(), QStringLiteral("UPDATE EmailFile SET FileSHA256 = ?, FileSize = ?, FileIdentity = ? WHERE EmailFileID = ?"),
                {content.value().sha256, content.value().size, identity, emailFileId});
    }

    Filed add(const Mail &m)
    {
        Filed f;
        f.mail = m;
        f.uniqueId = deliver(m.inbound ? QStringLiteral("Inbox") : QStringLiteral("Sent Items"), m.subject);
        f.sent = QDateTime(QDate(m_year, 3, 2), QTime(10, 0)).addSecs(60 * ++m_added);
        ReadyEmail e;
        e.mailboxId = m_mailbox;
        e.userId = m_user;
        e.uniqueId = f.uniqueId;
        e.sent = f.sent;
        e.subject = m.subject;
        e.holdingFolder = holding(m.inbound);
        e.inbound = m.inbound;
        e.company = m.company;
        e.contact = m.contact;
        e.job = m.job;
        e.discard = m.discard;
        e.personal = m.personal;
        e.internal = m.internal;
        e.duplicate = m.duplicate;
        e.attachments = m.attachments;
        e.holdingFile = m.holdingFile;
        e.ready = m.ready;
        const Result<qint32> added = e.add(emailDb());
        EXPECT_TRUE(added) << added.errorText().toStdString();
        f.emailId = added.valueOr(0);
        return f;
    }

    FilingRequest requestFor(const Filed &f) const
    {
        FilingRequest r;
        r.emailId = f.emailId;
        r.companyId = static_cast<qint32>(f.mail.company);
        r.companyContactId = static_cast<qint32>(f.mail.contact);
        r.jobId = static_cast<qint32>(f.mail.job);
        r.uniqueId = f.uniqueId;
        r.mailboxId = m_mailbox;
        r.fileToExplore = true;
        r.fileToCRM = true;
        r.discard = f.mail.discard;
        r.personal = f.mail.personal;
        r.internal = f.mail.internal;
        r.inbound = f.mail.inbound;
        r.emailDocPath = holding(f.mail.inbound);
        r.emailDocFileName = f.uniqueId + QStringLiteral(".eml");
        r.emailDateTime = f.sent;
        r.subjectForFilename = f.mail.subject;
        r.duplicate = f.mail.duplicate;
        r.jobNo = f.mail.job ? QStringLiteral("J100") : QString();
        return r;
    }

    static void run(Database &db, const QString &sql, const QVariantList &binds = {})
    {
        const Result<qint64> done = db.execute(sql, binds);
        EXPECT_TRUE(done) << done.errorText().toStdString();
    }

    bool file(const Filed &f)
    {
        FilingRequest r = requestFor(f);
        return emFileIt_One(r);
    }

    QVariant email(qint32 id, const QString &field)
    {
        // The field is one of the test's own constants.
        const Result<QVariant> v = emailDb().queryValue(QStringLiteral("SELECT %1 FROM Email WHERE EmailID = ?").arg(field), {id});
        return v ? v.value() : QVariant();
    }
    int status(qint32 id) { return email(id, QStringLiteral("FiledStatusID")).toInt(); }
    qint64 count(Database &db, const QString &sql, const QVariantList &binds = {})
    {
        const Result<QVariant> v = db.queryValue(sql, binds);
        return v ? v.value().toLongLong() : -1;
    }
    // Where the message of that id lies in the mailbox's store, as a folder path ("Inbox/Clients").
    QString storeFolderOf(const QString &id)
    {
        QDirIterator it(storePath(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).fileName().startsWith(id)) {
                QString folder = QFileInfo(path).path();
                folder.chop(4); // "/cur" or "/new"
                return QDir(storePath()).relativeFilePath(folder);
            }
        }
        return QString();
    }
    QStringList filesIn(const QString &folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    // The e-mail's plans the agent refused and set aside for the administrator.
    QStringList setAside(qint64 emailId) const
    {
        return QDir(QFileInfo(filingPlanPath(emailId)).path())
            .entryList({QString::number(emailId) + QStringLiteral(".plan.refused-*")}, QDir::Files, QDir::Name);
    }
    // Files two e-mails in a filing batch while another connection holds the file's write lock;
    // with afterACommit, in the part of the batch that follows a commit.
    void batchWaitsForAnotherWriter(bool afterACommit);
    // Files the e-mail in a run that stops after its moves, before the rows learn where the files
    // went; gives where the plan left its message file (empty, and a failure, without a plan).
    QString fileStoppingAfterTheMoves(const Filed &f)
    {
        run(emailDb(), QStringLiteral("CREATE TRIGGER stop BEFORE UPDATE OF EmailDocPath ON Email "
                                      "BEGIN SELECT RAISE(ABORT, 'stopped'); END"));
        file(f);
        run(emailDb(), QStringLiteral("DROP TRIGGER stop"));
        const Result<std::optional<FilingPlan>> plan = readFilingPlan(f.emailId);
        EXPECT_TRUE(plan && plan.value()) << everything().toStdString();
        return plan && plan.value() ? plan.value()->moves.first().destination : QString();
    }
    // The e-mail is no longer allocated nor ready to file.
    void unallocate(const Filed &f)
    {
        run(emailDb(), QStringLiteral("UPDATE Email SET FiledStatusID = 3, ReadyToFileYN = 0, CompanyID_TEMP = NULL, "
                                      "CompanyContactID = NULL WHERE EmailID = ?"),
            {f.emailId});
    }

    QString m_docs;
    qint64 m_group = 0;
    qint64 m_company = 0;
    qint64 m_contact = 0;
    qint64 m_job = 0;
    int m_added = 0;
    int m_year = 2026;
};

// The decision order, with steps that only record that they ran.
TEST(FilingOrder, DecisionTable)
{
    struct Case {
        const char *name;
        FilingSwitches s;
        bool exploreOk, storeOk, crmOk;
        const char *ran; // d discard, e explore, f flag, s store, c crm
        bool cancelled;
        bool filedOk;
    };
    auto sw = [](bool outlook, bool discard, bool personal, bool duplicate, bool crm, bool noExplore, bool noCrm) {
        FilingSwitches s;
        s.outlookOn = outlook;
        s.discard = discard;
        s.personal = personal;
        s.duplicate = duplicate;
        s.fileToCRM = crm;
        s.groupForbidsExplore = noExplore;
        s.groupForbidsCRM = noCrm;
        return s;
    };
    const Case cases[] = {
        {"everything succeeds", sw(true, false, false, false, true, false, false), true, true, true, "efsc", false, true},
        {"explore fails: no store move, no action", sw(true, false, false, false, true, false, false), false, true, true, "e", true, false},
        {"store fails: no action", sw(true, false, false, false, true, false, false), true, false, true, "efs", true, false},
        {"crm fails: not filed", sw(true, false, false, false, true, false, false), true, true, false, "efsc", true, true},
        {"outlook off: explore alone decides", sw(false, false, false, false, true, false, false), true, false, true, "efc", false, true},
        {"crm off", sw(true, false, false, false, false, false, false), true, true, true, "efs", false, true},
        {"group forbids explore and crm", sw(true, false, false, false, true, true, true), false, true, true, "s", false, true},
        {"duplicate: store only, cancelled", sw(true, false, false, true, true, false, false), true, true, true, "s", true, true},
        {"personal: store only", sw(true, false, true, false, true, false, false), true, true, true, "s", false, true},
        {"personal, outlook off: nothing runs", sw(false, false, true, false, true, false, false), true, true, true, "", false, true},
        {"discard, outlook on", sw(true, true, false, false, true, false, false), true, true, true, "d", false, true},
        {"discard not moved", sw(true, true, false, false, true, false, false), false, false, true, "d", true, false},
        {"discard, outlook off: nothing moved", sw(false, true, false, false, true, false, false), true, true, true, "", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString ran;
        FilingSteps steps;
        steps.discard = [&] { ran += QLatin1Char('d'); return c.exploreOk; };
        steps.explore = [&] { ran += QLatin1Char('e'); return c.exploreOk; };
        steps.afterExplore = [&] { ran += QLatin1Char('f'); };
        steps.store = [&] { ran += QLatin1Char('s'); return c.storeOk; };
        steps.crm = [&](bool) { ran += QLatin1Char('c'); return c.crmOk; };
        const FilingOutcome o = runFilingOrder(c.s, steps);
        EXPECT_EQ(ran, QLatin1String(c.ran));
        EXPECT_EQ(o.cancelled, c.cancelled);
        EXPECT_EQ(o.filedOk, c.filedOk);
    }
}

TEST(FilingNames, FiledNameTable)
{
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 30));
    struct Case {
        QString company, initials, subject, jobNo, code, expected;
    };
    const Case cases[] = {
        {QStringLiteral("Alpha"), QStringLiteral("JS"), QStringLiteral("Hello"), {}, {},
         QStringLiteral("2024-03-05 - alpha - js - hello-1407.eml")},
        {QStringLiteral("Alpha"), QStringLiteral("JS"), QStringLiteral("Re: plan (v2)?"), QStringLiteral("J1"), QStringLiteral("EL"),
         QStringLiteral("j1 - el - 2024-03-05 - re plan v2-1407.eml")},
        {QStringLiteral("A Very Long Company Name Indeed"), QString(), QStringLiteral("../../etc/passwd"), {}, {},
         QStringLiteral("2024-03-05 - a very long com -  - etcpasswd-1407.eml")},
        // Control characters of a sender's subject or a company's name: each becomes "_" (tab and
        // vertical tab are removed), so the file layer takes the name.
        {QStringLiteral("Acme\x1b Ltd"), QStringLiteral("J\u0085S"), QStringLiteral("Invoice\x1b[31m\r\nnow\x7f\x01"), {}, {},
         QStringLiteral("2024-03-05 - acme_ ltd - j_s - invoice_[31m__now__-1407.eml")},
        {QStringLiteral("Alpha"), QString(), QStringLiteral("\tTabbed\x0bsubject\u009b"), {}, {},
         QStringLiteral("2024-03-05 - alpha -  - tabbedsubject_-1407.eml")},
    };
    for (const Case &c : cases) {
        const QString name = Getx_EmailMessageFileName3(when, c.company, c.initials, c.subject, c.jobNo, c.code);
        EXPECT_EQ(name, c.expected);
        EXPECT_TRUE(isPlainFileName(name)) << name.toStdString();
    }
}

TEST_F(Filing, OneEmailEndToEnd)
{
    setParam(QStringLiteral("ExploreFolderName_Mail_Inbox_Attach"), QStringLiteral("Attachments"));
    const Filed f = add(Mail(QStringLiteral("Quote request"), true, m_company, m_contact)
                             .with({QStringLiteral("plan.pdf"), QStringLiteral("notes.txt")}));
    // A file of the same name in the attachment folder is kept; the new one takes a free name.
    writeFile(companyMail() + QStringLiteral("Attachments/plan.pdf"), "older plan");
    ASSERT_TRUE(file(f)) << everything().toStdString();

    const QString name = QStringLiteral("2026-03-02 - alpha ltd - js - quote request-1001.eml");
    EXPECT_TRUE(QFile::exists(companyMail() + name)) << filesIn(companyMail()).join(',').toStdString();
    EXPECT_FALSE(QFile::exists(holding(true) + f.uniqueId + QStringLiteral(".eml")));
    EXPECT_EQ(email(f.emailId, QStringLiteral("EmailDocPath")).toString(), companyMail());
    EXPECT_EQ(email(f.emailId, QStringLiteral("EmailDocFileName")).toString(), name);
    const QStringList attached = filesIn(companyMail() + QStringLiteral("Attachments"));
    EXPECT_EQ(attached.size(), 3) << attached.join(',').toStdString();
    EXPECT_TRUE(attached.contains(QStringLiteral("notes.txt")));
    QFile older(companyMail() + QStringLiteral("Attachments/plan.pdf"));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray("older plan"));
    const QString renamed = emailDb()
                                .queryValue(QStringLiteral("SELECT FileName FROM EmailFile WHERE EmailID = ? AND FileName <> 'notes.txt'"),
                                            {f.emailId})
                                .value()
                                .toString();
    EXPECT_NE(renamed, QStringLiteral("plan.pdf"));
    EXPECT_TRUE(attached.contains(renamed));

    EXPECT_EQ(storeFolderOf(f.uniqueId), QStringLiteral("Inbox/Clients/Alpha"));
    EXPECT_EQ(status(f.emailId), 2);
    const qint64 action = email(f.emailId, QStringLiteral("ActionID")).toLongLong();
    ASSERT_NE(action, 0);
    const Result<QList<QVariantMap>> rows = actionDb().query(QStringLiteral("SELECT * FROM Action WHERE ActionID = ?"), {action});
    ASSERT_TRUE(rows && rows.value().size() == 1);
    const QVariantMap a = rows.value().first();
    EXPECT_EQ(a.value(QStringLiteral("ActionTypeID")).toInt(), 4);
    EXPECT_EQ(a.value(QStringLiteral("CompanyID")).toLongLong(), m_company);
    EXPECT_EQ(a.value(QStringLiteral("CompanyContactID")).toLongLong(), m_contact);
    EXPECT_EQ(a.value(QStringLiteral("FileRef")).toString(), companyMail() + name);
    EXPECT_EQ(a.value(QStringLiteral("DoneDate")).toString(), QStringLiteral("2026-03-02 00:00:00"));
    EXPECT_NEAR(a.value(QStringLiteral("DoneTime")).toDouble(), (10 * 60 + 1) / 1440.0, 1e-6);
    EXPECT_EQ(count(actionDb(), QStringLiteral("SELECT COUNT(*) FROM ActionCompanyContact WHERE ActionID = ?"), {action}), 1);
    EXPECT_EQ(count(actionDb(), QStringLiteral("SELECT COUNT(*) FROM ActionFile WHERE ActionID = ? AND FilePath = ?"),
                    {action, companyMail()}),
              2);

    // Asked again, the filed e-mail is refused: nothing is moved or added twice.
    m_ui.reset();
    EXPECT_FALSE(file(f));
    EXPECT_TRUE(everything().contains(QStringLiteral("is not ready to file"))) << everything().toStdString();
    EXPECT_EQ(count(actionDb(), QStringLiteral("SELECT COUNT(*) FROM Action")), 1);
    EXPECT_EQ(filesIn(companyMail()).size(), 1);
}

// A request for an e-mail another user unallocated meanwhile is refused with a box. The box waits
// for whoever sits at the screen; the e-mail file must be free while it does, or every filer and
// the next agent run wait as long.
TEST_F(Filing, TheRefusalOfAnEmailNotReadyToFileShowsItsBoxWithTheEmailFileFree)
{
    const Filed f = add(Mail(QStringLiteral("Unallocated meanwhile"), true, m_company, m_contact));
    ASSERT_TRUE(emailDb().execute(QStringLiteral("UPDATE Email SET FiledStatusID = 3, ReadyToFileYN = 0 WHERE EmailID = ?"),
                                  {f.emailId}));
    class WritingWhileShown : public ScriptedUiServices {
    public:
        explicit WritingWhileShown(QString file) : m_file(std::move(file)) {}
        QStringList written;

    protected:
        void showBox(UiCallKind kind, const QString &text, const QString &title) override
        {
            ScriptedUiServices::showBox(kind, text, title);
            DatabaseOptions options;
            options.busyTimeoutMs = 100;
            Result<Database> other = Database::open(m_file, options);
            const Result<qint64> done =
                other ? other.value().execute(QStringLiteral("UPDATE Email SET BodyText = BodyText"))
                      : Result<qint64>(other.error());
            written << (done ? QStringLiteral("free") : QStringLiteral("locked: ") + done.errorText());
        }

    private:
        QString m_file;
    } ui(layout().emailFile());
    UiServices *previous = UiServices::setCurrent(&ui);
    const auto restore = qScopeGuard([previous] { UiServices::setCurrent(previous); });

    EXPECT_FALSE(file(f));
    EXPECT_EQ(ui.written, QStringList{QStringLiteral("free")});
    EXPECT_EQ(status(f.emailId), 3);
}

TEST_F(Filing, JobFilingAddsTheJobContactLinkOnce)
{
    // The group forbids Explore and CRM filing; a job filing ignores that. The job's folder lies
    // under the job base path, not inside its client's.
    mainExec(QStringLiteral("UPDATE zmtGroup SET FileToExploreYN = 0, FileToCRMYN = 0 WHERE GroupID = ?"), {m_group});
    mainExec(QStringLiteral("DELETE FROM Param WHERE ParamName = 'FileToClientJobYN'"));
    mainExec(QStringLiteral("INSERT INTO Param (ParamName, ParamValue) VALUES ('FileToClientJobYN', '0')"));
    const Filed first = add(Mail(QStringLiteral("Site visit"), true, m_company, m_contact, m_job));
    const Filed second = add(Mail(QStringLiteral("Site visit two"), true, m_company, m_contact, m_job));
    ASSERT_TRUE(file(first));
    ASSERT_TRUE(file(second));
    EXPECT_EQ(status(first.emailId), 2);
    EXPECT_EQ(status(second.emailId), 2);
    const QString jobMail = m_docs + QStringLiteral("Jobs/J100/Mail/Inbox/");
    EXPECT_EQ(filesIn(jobMail).size(), 2) << everything().toStdString();
    EXPECT_EQ(count(actionDb(), QStringLiteral("SELECT COUNT(*) FROM Action WHERE JobID = ?"), {m_job}), 2);
    EXPECT_EQ(count(mainDb(), QStringLiteral("SELECT COUNT(*) FROM JobCompanyContact WHERE JobID = ? AND CompanyContactID = ?"),
                    {m_job, m_contact}),
              1);
}

TEST_F(Filing, RequestForAMissingEmailFilesNothingAndSaysSo)
{
    const Filed f = add(Mail(QStringLiteral("Real one"), true, m_company, m_contact));
    FilingRequest r = requestFor(f);
    r.emailId = 9999;
    EXPECT_FALSE(emFileIt_One(r));
    EXPECT_TRUE(everything().contains(QStringLiteral("There is no e-mail with EmailID 9999"))) << everything().toStdString();
    EXPECT_EQ(storeFolderOf(f.uniqueId), QStringLiteral("Inbox"));
    EXPECT_TRUE(QFile::exists(holding(true) + f.uniqueId + QStringLiteral(".eml")));
    EXPECT_EQ(count(actionDb(), QStringLiteral("SELECT COUNT(*) FROM Action")), 0);
}

TEST_F(Filing, FileOneReadsTheHandOffRecord)
{
    const Filed f = add(Mail(QStringLiteral("From the filer"), true, m_company, m_contact));
    const QString vars = agentFolder() + QStringLiteral("Vars.Ini");
    const std::pair<const char *, QString> keys[] = {
        {"nEmailID", QString::number(f.emailId)}, {"nActionID", QStringLiteral("0")},
        {"nCompanyID", QString::number(m_company)}, {"nCompanyContactID", QString::number(m_contact)},
        {"nJobID", QStringLiteral("0")}, {"sUniqueID", f.uniqueId}, {"nMailboxID", QString::number(m_mailbox)},
        {"fFileToExploreYN", QStringLiteral("-1")}, {"fFileToCRMYN", QStringLiteral("-1")},
        {"fDiscardYN", QStringLiteral("0")}, {"fPersonalYN", QStringLiteral("0")}, {"fInternalYN", QStringLiteral("False")},
        {"fInboundYN", QStringLiteral("-1")}, {"sEmailDocPath", holding(true)},
        {"sEmailDocFileName", f.uniqueId + QStringLiteral(".eml")}, {"nAddressTypeID", QStringLiteral("1")},
        {"nRecCount", QStringLiteral("1")}, {"fShowErrYN", QStringLiteral("-1")},
        {"dEmailDateTime", f.sent.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        {"sSubjectForFilename", f.mail.subject}, {"fDuplicateYN", QStringLiteral("0")}, {"sJobNo", QString()},
        {"sStaffGroupCode", QString()},
    };
    for (const auto &[key, value] : keys)
        writeIni(vars, QStringLiteral("vars"), QLatin1String(key), value);
    // The filer marks its request unread; reading it hands the file back for the next request.
    const QString pending = agentFolder() + QStringLiteral("Vars.Ini.pending");
    {
        QFile marker(pending);
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    emFileIt_One_A();
    EXPECT_FALSE(QFile::exists(pending));
    EXPECT_EQ(status(f.emailId), 2) << everything().toStdString();
    EXPECT_TRUE(QFile::exists(companyMail() + QStringLiteral("2026-03-02 - alpha ltd - js - from the filer-1001.eml")));

    // The record stays; a second run is refused as the e-mail is filed.
    m_ui.reset();
    emFileIt_One_A();
    EXPECT_TRUE(everything().contains(QStringLiteral("is not ready to file")));
    EXPECT_EQ(count(actionDb(), QStringLiteral("SELECT COUNT(*) FROM Action")), 1);

    // An empty number stops the request at its step.
    writeIni(vars, QStringLiteral("vars"), QStringLiteral("nEmailID"), QString());
    m_ui.reset();
    emFileIt_One_A();
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors().first().contains(QStringLiteral("Step:1.1"))) << errors().first().toStdString();
}

TEST_F(Filing, FileAllSkipsABadRowAndFilesTheOthers)
{
    const Filed a = add(Mail(QStringLiteral("First"), true, m_company, m_contact));
    const Filed bad = add(Mail(QStringLiteral("Broken"), true, m_company, m_contact));
    const Filed contactOnly = add(Mail(QStringLiteral("Contact only"), true, 0, m_contact));
    const Filed notReady = add(Mail(QStringLiteral("Not ready"), true, m_company, m_contact).notReady());
    const Filed nothing = add(Mail(QStringLiteral("Unallocated"), true));
    run(emailDb(), QStringLiteral("UPDATE Email SET OutlookMsgUniqueID = NULL WHERE EmailID = ?"), {bad.emailId});
    emFileIt_All(m_mailbox);
    EXPECT_EQ(status(a.emailId), 2) << everything().toStdString();
    EXPECT_EQ(status(bad.emailId), 1);
    EXPECT_EQ(status(contactOnly.emailId), 2);
    EXPECT_EQ(email(contactOnly.emailId, QStringLiteral("CompanyID_TEMP")).toLongLong(), m_company);
    EXPECT_EQ(status(notReady.emailId), 1);
    EXPECT_EQ(status(nothing.emailId), 1);
    EXPECT_TRUE(everything().contains(QStringLiteral("was skipped: it has no OutlookMsgUniqueID")));
    EXPECT_TRUE(everything().contains(QStringLiteral("No Company or Job allocated!")));
}

// The settings a filing reads for the first time get their rows in one commit of the main file,
// made when the filing is done.
TEST_F(Filing, FileAllAddsTheSettingsItReadsFirstInOneCommit)
{
    const QStringList filingSettings{QStringLiteral("FileToOutlookPrivateFolderYN"),
                                     QStringLiteral("FileToOutlookPublicFolderYN"), QStringLiteral("FileToClientJobYN"),
                                     QStringLiteral("Explore_FileAttachments_Inbox"),
                                     QStringLiteral("ExploreFolderName_Mail_Inbox_Attach")};
    for (const QString &name : filingSettings)
        run(mainDb(), QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {name});
    const Filed a = add(Mail(QStringLiteral("First"), true, m_company, m_contact).with({QStringLiteral("plan.pdf")}));
    const auto commits = [this] {
        QFile file(layout().mainFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.read(28);
        return header.size() == 28 ? qFromBigEndian<quint32>(header.constData() + 24) : 0u;
    };
    const quint32 before = commits();
    emFileIt_All(m_mailbox);
    EXPECT_EQ(status(a.emailId), 2) << everything().toStdString();
    EXPECT_EQ(commits(), before + 1);
    for (const QString &name : filingSettings)
        EXPECT_EQ(count(mainDb(), QStringLiteral("SELECT COUNT(*) FROM Param WHERE ParamName = ?"), {name}), 1)
            << name.toStdString();
}

TEST_F(Filing, JunkPersonalAndInternalMail)
{
    const Filed junk = add(Mail(QStringLiteral("Buy now"), true, 0, m_contact).asJunk().with({QStringLiteral("ad.gif")}));
    const Filed personal = add(Mail(QStringLiteral("Dinner"), true, 0, m_contact).asPersonal().with({QStringLiteral("menu.pdf")}));
    const Filed internal = add(Mail(QStringLiteral("Team lunch"), true, m_company, m_contact).asInternal());
    emFileIt_All(m_mailbox);

    for (const Filed *f : {&junk, &personal}) {
        SCOPED_TRACE(f->mail.subject.toStdString());
        EXPECT_EQ(count(emailDb(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailID = ?"), {f->emailId}), 0);
        EXPECT_EQ(count(emailDb(), QStringLiteral("SELECT COUNT(*) FROM EmailFile WHERE EmailID = ?"), {f->emailId}), 0);
        EXPECT_EQ(count(emailDb(), QStringLiteral("SELECT COUNT(*) FROM EmailCompanyContact WHERE EmailID = ?"), {f->emailId}), 0);
        EXPECT_FALSE(QFile::exists(holding(true) + f->uniqueId + QStringLiteral(".eml")));
        EXPECT_FALSE(QFile::exists(holding(true) + f->mail.attachments.first()));
    }
    EXPECT_EQ(storeFolderOf(junk.uniqueId), QStringLiteral("Junk"));
    EXPECT_EQ(storeFolderOf(personal.uniqueId), QStringLiteral("Personal"));
    EXPECT_EQ(storeFolderOf(internal.uniqueId), QStringLiteral("Internal"));
    EXPECT_EQ(status(internal.emailId), 2);
    EXPECT_EQ(count(actionDb(), QStringLiteral("SELECT COUNT(*) FROM Action")), 1);
}

// Junk and personal mail take only their own files out of the holding area: a file saved there
// under the name of one of their attachments, or of their message, with other bytes stays, and
// each is said by name; the e-mail's row goes all the same.
TEST_F(Filing, JunkAndPersonalMailDeleteOnlyTheirOwnHoldingFiles)
{
    struct Case {
        const char *name;
        bool junk;
        bool messageReplaced; // else its second attachment
    };
    const Case cases[] = {
        {"junk, an attachment replaced", true, false},
        {"personal, its message replaced", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        Mail m = Mail(QString::fromLatin1(c.name), true, 0, m_contact).with({QStringLiteral("a %1.pdf").arg(c.junk),
                                                                             QStringLiteral("b %1.pdf").arg(c.junk)});
        const Filed f = add(c.junk ? m.asJunk() : m.asPersonal());
        const QString message = holding(true) + f.uniqueId + QStringLiteral(".eml");
        const QString replaced = c.messageReplaced ? message : holding(true) + f.mail.attachments.last();
        const QString kept = holding(true) + f.mail.attachments.first();
        writeFile(replaced, "a colleague's file saved under that name");
        emFileIt_All(m_mailbox);

        EXPECT_EQ(count(emailDb(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailID = ?"), {f.emailId}), 0);
        EXPECT_EQ(contentOf(replaced), QByteArray("a colleague's file saved under that name"));
        EXPECT_FALSE(QFile::exists(kept));
        EXPECT_EQ(QFile::exists(message), c.messageReplaced);
        EXPECT_TRUE(errors().join(QLatin1Char('\n')).contains(QStringLiteral("The file \"%1\" was not deleted").arg(replaced)))
            << errors().join(QLatin1Char('\n')).toStdString();
    }
}

// A read-only file in the holding area stays when junk or personal mail is put away, the e-mail's
// own message and attachments alike; the rest of the e-mail goes as ever. The owner's write bit
// alone decides, so the files stay for a user who could write them all the same (root).
TEST_F(Filing, JunkAndPersonalMailLeaveTheirReadOnlyHoldingFiles)
{
    struct Case {
        const char *name;
        bool junk;
        bool messageReadOnly; // else its first attachment
    };
    const Case cases[] = {
        {"junk, an attachment read-only", true, false},
        {"junk, its message read-only", true, true},
        {"personal, an attachment read-only", false, false},
        {"personal, its message read-only", false, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        ++n;
        Mail m = Mail(QString::fromLatin1(c.name), true, 0, m_contact).with({QStringLiteral("a%1.pdf").arg(n),
                                                                             QStringLiteral("b%1.pdf").arg(n)});
        const Filed f = add(c.junk ? m.asJunk() : m.asPersonal());
        const QString message = holding(true) + f.uniqueId + QStringLiteral(".eml");
        const QString readOnly = c.messageReadOnly ? message : holding(true) + f.mail.attachments.first();
        const QString other = holding(true) + f.mail.attachments.last();
        const QByteArray bytes = contentOf(readOnly);
        ASSERT_FALSE(bytes.isEmpty());
        ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        emFileIt_All(m_mailbox);

        EXPECT_EQ(count(emailDb(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailID = ?"), {f.emailId}), 0);
        EXPECT_EQ(contentOf(readOnly), bytes);
        EXPECT_FALSE(QFile::exists(other));
        EXPECT_EQ(QFile::exists(message), c.messageReadOnly);
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// Each switch on its own: what the e-mail's row, its message, its files and the CRM end up with.
TEST_F(Filing, SwitchTable)
{
    struct Case {
        const char *name;
        std::function<void(Mail &)> setUp;
        int status;            // 0: the row is gone
        QString storeFolder;   // where the message ends
        bool fileFiled;        // the message file left the holding area
        bool attachmentsFiled; // the attachment file left the holding area
        int actions;
    };
    const QString filedFolder = QStringLiteral("Inbox/Clients/Alpha");
    const Case cases[] = {
        {"everything on", [](Mail &) {}, 2, filedFolder, true, true, 1},
        {"Explore filing off", [&](Mail &) { setParam(QStringLiteral("FileToExploreYN"), QStringLiteral("0")); },
         1, QStringLiteral("Inbox"), false, false, 0},
        {"Explore filing off, the group forbids it",
         [&](Mail &) {
             setParam(QStringLiteral("FileToExploreYN"), QStringLiteral("0"));
             mainExec(QStringLiteral("UPDATE zmtGroup SET FileToExploreYN = 0 WHERE GroupID = ?"), {m_group});
         },
         2, filedFolder, false, false, 1},
        {"CRM filing off", [&](Mail &) { setParam(QStringLiteral("FileToCRMYN"), QStringLiteral("0")); }, 2, filedFolder,
         true, true, 0},
        {"mail-store filing off", [&](Mail &) { setParam(QStringLiteral("FileToOutlookYN"), QStringLiteral("0")); }, 2,
         QStringLiteral("Inbox"), true, true, 1},
        {"private folders off", [&](Mail &) { setParam(QStringLiteral("FileToOutlookPrivateFolderYN"), QStringLiteral("0")); },
         2, QStringLiteral("Inbox"), true, true, 1},
        {"attachments off", [&](Mail &) { setParam(QStringLiteral("Explore_FileAttachments_Inbox"), QStringLiteral("0")); },
         2, filedFolder, true, false, 1},
        {"duplicate", [](Mail &m) { m.duplicate = true; }, 1, filedFolder, false, false, 0},
        {"personal with PersonalYN off",
         [&](Mail &m) {
             m.personal = true;
             writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("PersonalYN"), QStringLiteral("NO"));
         },
         2, QStringLiteral("Inbox"), false, false, 0},
        {"held in a hold folder",
         [&](Mail &) { writeIni(agentIni(), QStringLiteral("Folders"), QStringLiteral("FolderLorn_Inbox_Hold"), QStringLiteral("Hold")); },
         2, filedFolder, true, true, 1},
        {"junk with mail-store filing off",
         [&](Mail &m) {
             m.discard = true;
             setParam(QStringLiteral("FileToOutlookYN"), QStringLiteral("0"));
         },
         3, QStringLiteral("Inbox"), false, false, 0},
        {"outbound junk without junk settings", [](Mail &m) { m.inbound = false; m.discard = true; }, 0,
         QStringLiteral("Sent Items/Archive"), true, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Mail m(QString::fromLatin1(c.name), true, m_company, m_contact);
        m.with({QStringLiteral("a%1.txt").arg(m_added)});
        c.setUp(m);
        const qint64 actionsBefore = count(actionDb(), QStringLiteral("SELECT COUNT(*) FROM Action"));
        Filed f = add(m);
        if (QString::fromLatin1(c.name).contains(QLatin1String("hold folder"))) {
            // The import's move into the hold folder keeps the message's id.
            Result<mail::Folder> hold = g_rdoFolderInbox.folder(QStringLiteral("Hold"));
            if (!hold)
                hold = g_rdoFolderInbox.addFolder(QStringLiteral("Hold"));
            ASSERT_TRUE(hold);
            mail::Message message = g_rdoSession->messageFromId(f.uniqueId).value();
            ASSERT_TRUE(message.move(hold.value()).ok());
        }
        emFileIt_All(m_mailbox);
        if (c.status == 0)
            EXPECT_EQ(count(emailDb(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailID = ?"), {f.emailId}), 0);
        else
            EXPECT_EQ(status(f.emailId), c.status) << everything().toStdString();
        EXPECT_EQ(storeFolderOf(f.uniqueId), c.storeFolder);
        EXPECT_EQ(!QFile::exists(holding(m.inbound) + f.uniqueId + QStringLiteral(".eml")), c.fileFiled);
        EXPECT_EQ(!QFile::exists(holding(m.inbound) + m.attachments.first()), c.attachmentsFiled);
        EXPECT_EQ(count(actionDb(), QStringLiteral("SELECT COUNT(*) FROM Action")) - actionsBefore, c.actions);

        // Back to every switch on, and nothing left ready for the next case.
        for (const char *name : {"FileToExploreYN", "FileToCRMYN", "FileToOutlookYN", "FileToOutlookPrivateFolderYN"})
            setParam(QLatin1String(name), QStringLiteral("-1"));
        removeParam(QStringLiteral("Explore_FileAttachments_Inbox"));
        mainExec(QStringLiteral("UPDATE zmtGroup SET FileToExploreYN = NULL WHERE GroupID = ?"), {m_group});
        writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("PersonalYN"), QStringLiteral("YES"));
        writeIni(agentIni(), QStringLiteral("Folders"), QStringLiteral("FolderLorn_Inbox_Hold"), QStringLiteral("Inbox"));
        run(emailDb(), QStringLiteral("UPDATE Email SET FiledStatusID = 4 WHERE FiledStatusID = 1"));
        m_ui.reset();
    }
}

// Without a junk or personal folder the message stays where it is in the mail store; the e-mail's
// row and holding files go, as they would after a move, and nothing counts as an error.
TEST_F(Filing, JunkAndPersonalMailWithoutAFolderLeaveTheirMessageWhereItIs)
{
    removeParam(QStringLiteral("OutlookFolder_Inbox_Junk"));
    removeParam(QStringLiteral("OutlookFolder_Inbox_Personal"));
    const Filed junk = add(Mail(QStringLiteral("Buy now")).asJunk().with({QStringLiteral("ad.gif")}));
    const Filed personal = add(Mail(QStringLiteral("Dinner")).asPersonal().with({QStringLiteral("menu.pdf")}));
    emFileIt_All(m_mailbox);
    for (const Filed *f : {&junk, &personal}) {
        SCOPED_TRACE(f->mail.subject.toStdString());
        EXPECT_EQ(count(emailDb(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailID = ?"), {f->emailId}), 0);
        EXPECT_FALSE(QFile::exists(holding(true) + f->uniqueId + QStringLiteral(".eml")));
        EXPECT_FALSE(QFile::exists(holding(true) + f->mail.attachments.first()));
        EXPECT_EQ(storeFolderOf(f->uniqueId), QStringLiteral("Inbox"));
    }
    EXPECT_EQ(errors(), QStringList());
    EXPECT_EQ(gnErrorCount, 0);
}

// The hold folder is one rule everywhere: an empty name is the Inbox itself, for the import and for
// the moves of junk, personal and internal mail alike.
TEST_F(Filing, JunkPersonalAndInternalMailUnderEachHoldFolderName)
{
    for (const QString &hold : {QString(), QStringLiteral("Inbox"), QStringLiteral("Hold")}) {
        SCOPED_TRACE(hold.toStdString());
        writeIni(agentIni(), QStringLiteral("Folders"), QStringLiteral("FolderLorn_Inbox_Hold"), hold);
        const Filed junk = add(Mail(QStringLiteral("Buy now"), true, 0, m_contact).asJunk());
        const Filed personal = add(Mail(QStringLiteral("Dinner"), true, 0, m_contact).asPersonal());
        const Filed internal = add(Mail(QStringLiteral("Team lunch"), true, m_company, m_contact).asInternal());
        if (hold == QLatin1String("Hold")) {
            Result<mail::Folder> held = g_rdoFolderStore.ipmRootFolder().folder(hold);
            if (!held)
                held = g_rdoFolderStore.ipmRootFolder().addFolder(hold);
            ASSERT_TRUE(held);
            for (const Filed *f : {&junk, &personal, &internal})
                ASSERT_TRUE(g_rdoSession->messageFromId(f->uniqueId).value().move(held.value()).ok());
        }
        emFileIt_All(m_mailbox);
        EXPECT_EQ(storeFolderOf(junk.uniqueId), QStringLiteral("Junk"));
        EXPECT_EQ(storeFolderOf(personal.uniqueId), QStringLiteral("Personal"));
        EXPECT_EQ(storeFolderOf(internal.uniqueId), QStringLiteral("Internal"));
        EXPECT_EQ(count(emailDb(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailID IN (?, ?)"),
                        {junk.emailId, personal.emailId}),
                  0);
        EXPECT_EQ(status(internal.emailId), 2);
        EXPECT_EQ(errors(), QStringList()) << everything().toStdString();
        // The "**FILED**" line is for mail filed to a company or job, not for junk or personal mail.
        EXPECT_EQ(logTexts().filter(QStringLiteral("**FILED** - ")), QStringList{QStringLiteral("**FILED** - Team lunch!")});
        QFile::remove(logPath());
        m_ui.reset();
    }
}

// E-mails that cannot be filed as things stand, each for a reason of its own, ahead of e-mails that
// can: each is said once with its reason, kept ready with the reason on its row, and counts as no
// error, so the e-mails after them are filed whatever their number.
TEST_F(Filing, UnfileableEmailsAreSaidOnceAndDoNotHoldUpTheOthers)
{
    const QString elsewhere = m_tmp.path() + QStringLiteral("/elsewhere/");
    struct Case {
        const char *name;
        std::function<void(Mail &)> mail;
        std::function<void(const Filed &)> after; // what the office does to the e-mail's rows or files
        const char *note;                          // part of the reason on its row
    };
    const Case cases[] = {
        {"duplicate", [](Mail &m) { m.duplicate = true; }, [](const Filed &) {}, "duplicates"},
        {"its file lies outside the holding area and the document folders", [](Mail &) {},
         [&](const Filed &f) {
             writeFile(elsewhere + f.uniqueId + QStringLiteral(".eml"), "elsewhere");
             run(emailDb(), QStringLiteral("UPDATE Email SET EmailDocPath = ? WHERE EmailID = ?"), {elsewhere, f.emailId});
         },
         "lies outside the holding area"},
        {"its CRM action names no action", [](Mail &) {},
         [&](const Filed &f) {
             run(emailDb(), QStringLiteral("UPDATE Email SET OriginatedInActionLogYN = 1, VeltoGUID = 'none' WHERE EmailID = ?"),
                 {f.emailId});
         },
         "failed to append to Action Log"},
        {"its company has no document folder", [](Mail &) {},
         [&](const Filed &f) {
             const qint64 lost = office().addCompany(QStringLiteral("Lost Ltd"), QStringLiteral("Lost"), 0, QString()).value();
             mainExec(QStringLiteral("UPDATE Company SET DocBasePath = 'relative/path' WHERE CompanyID = ?"), {lost});
             run(emailDb(), QStringLiteral("UPDATE Email SET CompanyID_TEMP = ? WHERE EmailID = ?"), {lost, f.emailId});
         },
         "cannot be filed to a document folder"},
    };
    QList<Filed> unfileable;
    QList<QByteArray> notes;
    for (int round = 0; round < 8; ++round) {
        for (const Case &c : cases) {
            Mail m(QStringLiteral("%1 %2").arg(QLatin1String(c.name)).arg(round), true, m_company, m_contact);
            c.mail(m);
            const Filed f = add(m);
            c.after(f);
            unfileable << f;
            notes << c.note;
        }
    }
    const Filed ready = add(Mail(QStringLiteral("Ready after them"), true, m_company, m_contact));

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        emFileIt_All(m_mailbox);
        EXPECT_FALSE(Run_StopRequested()) << Run_StopReason().toStdString();
        EXPECT_EQ(status(ready.emailId), 2) << everything().toStdString();
        EXPECT_EQ(errors(), QStringList());
        EXPECT_EQ(gnErrorCount, 0);
        for (qsizetype i = 0; i < unfileable.size(); ++i) {
            const Filed &f = unfileable.at(i);
            SCOPED_TRACE(f.mail.subject.toStdString());
            EXPECT_EQ(status(f.emailId), 1);
            EXPECT_TRUE(email(f.emailId, QStringLiteral("FilingNote")).toString().contains(QLatin1String(notes.at(i))))
                << email(f.emailId, QStringLiteral("FilingNote")).toString().toStdString();
            EXPECT_EQ(logTexts().filter(QStringLiteral("Filing Cancelled for ") + f.mail.subject + QLatin1Char('!')).size(), 1);
        }
        EXPECT_EQ(shown(UiCallKind::Warning).size(), unfileable.size());
        QFile::remove(logPath());
        m_ui.reset();
    }
    EXPECT_TRUE(QFile::exists(elsewhere + unfileable.at(1).uniqueId + QStringLiteral(".eml")));
}

// An e-mail data file of an older release has no FilingNote column: the filing goes on without the
// notes, and writes them once the column is there, added by another program between two runs.
TEST_F(Filing, TheFilingNoteIsWrittenOnlyWhereTheEmailFileHasItsColumn)
{
    run(emailDb(), QStringLiteral("ALTER TABLE Email DROP COLUMN FilingNote"));
    Mail duplicate(QStringLiteral("Duplicate"), true, m_company, m_contact);
    duplicate.duplicate = true;
    const Filed unfileable = add(duplicate);
    const Filed ready = add(Mail(QStringLiteral("Ready"), true, m_company, m_contact));
    emFileIt_All(m_mailbox);
    EXPECT_EQ(status(ready.emailId), 2) << everything().toStdString();
    EXPECT_EQ(status(unfileable.emailId), 1);
    EXPECT_EQ(errors(), QStringList());

    run(emailDb(), QStringLiteral("ALTER TABLE Email ADD COLUMN FilingNote TEXT"));
    emFileIt_All(m_mailbox);
    EXPECT_EQ(status(unfileable.emailId), 1);
    EXPECT_TRUE(email(unfileable.emailId, QStringLiteral("FilingNote")).toString().contains(QLatin1String("duplicates")))
        << email(unfileable.emailId, QStringLiteral("FilingNote")).toString().toStdString();
    EXPECT_EQ(errors(), QStringList());
}

// A filed e-mail allocated anew and set ready again: its file moves from the old document folder
// into the new one, never over a file that is there, and its row follows it.
TEST_F(Filing, AReallocatedFiledEmailMovesToItsNewFolder)
{
    const Filed f = add(Mail(QStringLiteral("Moving on"), true, m_company, m_contact));
    ASSERT_TRUE(file(f));
    const QString oldName = email(f.emailId, QStringLiteral("EmailDocFileName")).toString();
    ASSERT_TRUE(QFile::exists(companyMail() + oldName));

    const qint64 beta = office().addCompany(QStringLiteral("Beta Ltd"), QStringLiteral("Beta"), m_group, QString()).value();
    const QString betaMail = m_docs + QStringLiteral("Companies/Beta/Mail/Inbox/");
    const QString newName = QStringLiteral("2026-03-02 - beta ltd -  - moving on-1001.eml");
    writeFile(betaMail + newName, "a file of another e-mail");
    run(emailDb(), QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyID_TEMP = ?, "
                                  "CompanyContactID = NULL WHERE EmailID = ?"),
        {beta, f.emailId});
    emFileIt_All(m_mailbox);

    EXPECT_EQ(status(f.emailId), 2) << everything().toStdString();
    EXPECT_FALSE(QFile::exists(companyMail() + oldName));
    const QString path = email(f.emailId, QStringLiteral("EmailDocPath")).toString();
    const QString name = email(f.emailId, QStringLiteral("EmailDocFileName")).toString();
    EXPECT_EQ(path, betaMail);
    EXPECT_NE(name, newName);
    EXPECT_TRUE(QFile::exists(path + name));
    EXPECT_EQ(filesIn(betaMail).size(), 2);
    QFile other(betaMail + newName);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("a file of another e-mail"));
    EXPECT_EQ(storeFolderOf(f.uniqueId), QStringLiteral("Inbox/Clients/Beta"));
    EXPECT_EQ(errors(), QStringList());
}

// A filed e-mail allocated anew to another company, whose move on stopped after the move and before
// its rows learnt where the message went: the file in the new company's folder is the very file
// the first filing moved into the old one, as the rows recorded it then, marks included, so the
// next run takes it as moved and finishes the filing; nothing is set aside.
TEST_F(Filing, AMoveOnOfAFiledMessageStoppedBeforeItsRowsIsFinishedByTheNextRun)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    const Filed f = add(Mail(QStringLiteral("Moving on stopped"), true, m_company, m_contact));
    ASSERT_TRUE(file(f));
    const QString filed = companyMail() + email(f.emailId, QStringLiteral("EmailDocFileName")).toString();
    const QByteArray message = contentOf(filed);
    ASSERT_FALSE(message.isEmpty());
    const qint64 beta = office().addCompany(QStringLiteral("Beta Ltd"), QStringLiteral("Beta"), m_group, QString()).value();
    const QString betaMail = m_docs + QStringLiteral("Companies/Beta/Mail/Inbox/");
    run(emailDb(), QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyID_TEMP = ?, "
                                  "CompanyContactID = NULL WHERE EmailID = ?"),
        {beta, f.emailId});
    run(emailDb(), QStringLiteral("CREATE TRIGGER stop BEFORE UPDATE OF EmailDocPath ON Email "
                                  "BEGIN SELECT RAISE(ABORT, 'stopped'); END"));
    m_ui.reset();
    emFileIt_All(m_mailbox);
    run(emailDb(), QStringLiteral("DROP TRIGGER stop"));
    ASSERT_TRUE(QFile::exists(filingPlanPath(f.emailId))) << everything().toStdString();
    ASSERT_FALSE(QFile::exists(filed));
    ASSERT_EQ(filesIn(betaMail).size(), 1);

    m_ui.reset();
    emFileIt_All(m_mailbox);

    EXPECT_EQ(status(f.emailId), 2) << everything().toStdString();
    EXPECT_EQ(email(f.emailId, QStringLiteral("EmailDocPath")).toString(), betaMail);
    EXPECT_EQ(contentOf(betaMail + email(f.emailId, QStringLiteral("EmailDocFileName")).toString()), message);
    EXPECT_EQ(filesIn(betaMail).size(), 1);
    EXPECT_FALSE(QFile::exists(filingPlanPath(f.emailId)));
    EXPECT_TRUE(setAside(f.emailId).isEmpty());
}

// A filed e-mail allocated anew takes its message file from the folder its row names only when the
// file there holds the e-mail's message: a letter saved by hand that the row was made to name stays
// where it is, and the e-mail stays ready with the reason on its row.
TEST_F(Filing, AFiledMessageMovesOnOnlyWhenItHoldsTheEmailsMessage)
{
    const Filed f = add(Mail(QStringLiteral("Named a letter"), true, m_company, m_contact));
    ASSERT_TRUE(file(f));
    const QString letter = companyMail() + QStringLiteral("Letter-from-client.eml");
    writeFile(letter, "Subject: Letter from a client\r\n\r\nSaved by hand.\r\n");
    const qint64 beta = office().addCompany(QStringLiteral("Beta Ltd"), QStringLiteral("Beta"), m_group, QString()).value();
    run(emailDb(), QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyID_TEMP = ?, CompanyContactID = NULL, "
                                  "EmailDocFileName = 'Letter-from-client.eml' WHERE EmailID = ?"),
        {beta, f.emailId});
    m_ui.reset();
    emFileIt_All(m_mailbox);

    EXPECT_EQ(status(f.emailId), 1);
    EXPECT_EQ(contentOf(letter), QByteArray("Subject: Letter from a client\r\n\r\nSaved by hand.\r\n"));
    EXPECT_TRUE(filesIn(m_docs + QStringLiteral("Companies/Beta/Mail/Inbox/")).isEmpty());
    EXPECT_TRUE(email(f.emailId, QStringLiteral("FilingNote")).toString().contains(QStringLiteral("is not the e-mail's message")))
        << email(f.emailId, QStringLiteral("FilingNote")).toString().toStdString();
}

TEST_F(Filing, AHostileCompanyNameStaysInsideItsFolder)
{
    const qint64 hostile = office().addCompany(QStringLiteral("../../Evil/x"), QStringLiteral("../../Evil"), m_group,
                                               QString()).value();
    const Filed f = add(Mail(QStringLiteral("Sneaky"), true, hostile));
    ASSERT_TRUE(file(f));
    const QString filed = email(f.emailId, QStringLiteral("EmailDocPath")).toString();
    EXPECT_TRUE(filed.startsWith(m_docs + QStringLiteral("Companies/"))) << filed.toStdString();
    EXPECT_FALSE(QDir(m_docs + QStringLiteral("Evil")).exists());
    EXPECT_FALSE(QDir(m_tmp.path() + QStringLiteral("/Evil")).exists());
    EXPECT_TRUE(QFile::exists(filed + email(f.emailId, QStringLiteral("EmailDocFileName")).toString()));
}

TEST_F(Filing, FailuresPartWayLeaveTheEmailReadyAndARerunCompletesIt)
{
    // The holding file is missing: the rest of the filing goes on, and the row says what it lacked.
    const Filed missing = add(Mail(QStringLiteral("Gone"), true, m_company, m_contact).withoutHoldingFile());
    EXPECT_TRUE(file(missing));
    EXPECT_EQ(status(missing.emailId), 2);
    EXPECT_EQ(storeFolderOf(missing.uniqueId), QStringLiteral("Inbox/Clients/Alpha"));
    EXPECT_TRUE(email(missing.emailId, QStringLiteral("FilingNote")).toString().contains(QStringLiteral("was missing")));
    EXPECT_EQ(errors(), QStringList());

    // The target folder cannot be made: a file stands where its last level should be.
    const Filed blocked = add(Mail(QStringLiteral("Blocked"), true, m_company, m_contact));
    ASSERT_TRUE(QDir(companyMail()).removeRecursively());
    writeFile(m_docs + QStringLiteral("Companies/Alpha/Mail/Inbox"), "not a folder");
    EXPECT_TRUE(file(blocked));
    EXPECT_EQ(status(blocked.emailId), 1);
    EXPECT_EQ(storeFolderOf(blocked.uniqueId), QStringLiteral("Inbox"));
    EXPECT_TRUE(QFile::exists(holding(true) + blocked.uniqueId + QStringLiteral(".eml")));
    ASSERT_TRUE(QFile::remove(m_docs + QStringLiteral("Companies/Alpha/Mail/Inbox")));
    EXPECT_TRUE(file(blocked));
    EXPECT_EQ(status(blocked.emailId), 2);
    EXPECT_EQ(storeFolderOf(blocked.uniqueId), QStringLiteral("Inbox/Clients/Alpha"));

    // The mail-store folder is missing: the group files into a top-level folder that is not there.
    mainExec(QStringLiteral("UPDATE zmtGroup SET Outlook_CommonFolderYN = 1 WHERE GroupID = ?"), {m_group});
    const Filed noFolder = add(Mail(QStringLiteral("No folder"), true, m_company, m_contact));
    EXPECT_TRUE(file(noFolder));
    EXPECT_EQ(status(noFolder.emailId), 1);
    EXPECT_EQ(storeFolderOf(noFolder.uniqueId), QStringLiteral("Inbox"));
    EXPECT_EQ(count(actionDb(), QStringLiteral("SELECT COUNT(*) FROM Action WHERE OutlookMsgUniqueID = ?"), {noFolder.uniqueId}), 0);
    const QString filedName = email(noFolder.emailId, QStringLiteral("EmailDocFileName")).toString();
    EXPECT_TRUE(QFile::exists(companyMail() + filedName));

    // Once the folder is there the next run completes the filing, with one file and one action.
    ASSERT_TRUE(g_rdoFolderStore.ipmRootFolder().addFolder(QStringLiteral("Clients")));
    emFileIt_All(m_mailbox);
    EXPECT_EQ(status(noFolder.emailId), 2) << everything().toStdString();
    EXPECT_EQ(storeFolderOf(noFolder.uniqueId), QStringLiteral("Clients/Alpha"));
    EXPECT_EQ(email(noFolder.emailId, QStringLiteral("EmailDocFileName")).toString(), filedName);
    EXPECT_EQ(filesIn(companyMail()).filter(QStringLiteral("no folder")).size(), 1);
    EXPECT_EQ(count(actionDb(), QStringLiteral("SELECT COUNT(*) FROM Action WHERE OutlookMsgUniqueID = ?"), {noFolder.uniqueId}), 1);
}

TEST_F(Filing, AnUnreadMessageIsHeldBackWhenUnreadFilingIsOff)
{
    setParam(QStringLiteral("FileUnReadYN"), QStringLiteral("0"));
    const Filed f = add(Mail(QStringLiteral("Unread"), true, m_company, m_contact));
    EXPECT_FALSE(file(f));
    EXPECT_EQ(status(f.emailId), 1);
    EXPECT_TRUE(QFile::exists(holding(true) + f.uniqueId + QStringLiteral(".eml")));
}

TEST_F(Filing, AMessageReadAfterItsImportIsFiledAsRead)
{
    setParam(QStringLiteral("FileUnReadYN"), QStringLiteral("0"));
    const Filed f = add(Mail(QStringLiteral("Read later"), true, m_company, m_contact));
    EXPECT_FALSE(file(f));
    EXPECT_EQ(email(f.emailId, QStringLiteral("ReadYN")).toInt(), 0);

    // The user reads it in the mail store: Maildir moves it from new/ to cur/ with the S flag.
    QDirIterator it(storePath() + QStringLiteral("/Inbox/new"), QDir::Files);
    QString path;
    while (path.isEmpty() && it.hasNext())
        if (const QString next = it.next(); QFileInfo(next).fileName().startsWith(f.uniqueId))
            path = next;
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(QFile::rename(path, storePath() + QStringLiteral("/Inbox/cur/") + QFileInfo(path).fileName() +
                                        QStringLiteral(":2,S")));

    ASSERT_TRUE(file(f));
    EXPECT_EQ(status(f.emailId), 2);
    EXPECT_EQ(email(f.emailId, QStringLiteral("ReadYN")).toInt(), 1);

    // Mail filed unread stays unread on its row.
    setParam(QStringLiteral("FileUnReadYN"), QStringLiteral("-1"));
    const Filed unread = add(Mail(QStringLiteral("Filed unread"), true, m_company, m_contact));
    ASSERT_TRUE(file(unread));
    EXPECT_EQ(status(unread.emailId), 2);
    EXPECT_EQ(email(unread.emailId, QStringLiteral("ReadYN")).toInt(), 0);
}

TEST_F(Filing, AnEmailSentFromACrmActionIsLinkedToIt)
{
    run(actionDb(), QStringLiteral("INSERT INTO Action (ActionID, ActionTypeID, SubjectText) VALUES (1234, 4, 'Offer')"));
    const Filed f = add(Mail(QStringLiteral("Offer"), false, m_company, m_contact));
    run(emailDb(), QStringLiteral("UPDATE Email SET OriginatedInActionLogYN = 1, VeltoGUID = ' 1234' WHERE EmailID = ?"),
                      {f.emailId});
    ASSERT_TRUE(file(f));
    EXPECT_EQ(email(f.emailId, QStringLiteral("ActionID")).toLongLong(), 1234);
    EXPECT_EQ(count(actionDb(), QStringLiteral("SELECT COUNT(*) FROM Action")), 1);
    EXPECT_EQ(count(actionDb(), QStringLiteral("SELECT COUNT(*) FROM ActionCompanyContact WHERE ActionID = 1234")), 1);
    const QString fileRef = actionDb().queryValue(QStringLiteral("SELECT FileRef FROM Action WHERE ActionID = 1234")).value().toString();
    EXPECT_TRUE(fileRef.startsWith(m_docs + QStringLiteral("Companies/Alpha/Mail/Sent Items/"))) << fileRef.toStdString();
}

TEST_F(Filing, JobMailIsCopiedToTheJobsPublicFolder)
{
    const QString publicRoot = m_tmp.path() + QStringLiteral("/mail-public/Public Folders");
    writeProfile(true, true);
    auto session = std::make_shared<mail::Session>();
    ASSERT_TRUE(session->logon().ok());
    setParam(QStringLiteral("ExchangeServerYN"), QStringLiteral("-1"));
    setParam(QStringLiteral("FileToOutlookPublicFolderYN"), QStringLiteral("-1"));
    const Filed f = add(Mail(QStringLiteral("Job mail"), true, m_company, m_contact, m_job));
    const mail::Message message = session->messageFromId(f.uniqueId).value();

    emFileIt_One_2_PublicStore(session, message, static_cast<qint32>(m_job), true); // personal: not copied
    emFileIt_One_2_PublicStore(session, message, 0, false);                         // no job: not copied
    EXPECT_FALSE(QDir(publicRoot + QStringLiteral("/All Public Folders/PROJECTS/J100")).exists());
    emFileIt_One_2_PublicStore(session, message, static_cast<qint32>(m_job), false);
    const mail::Folder projects = session->stores().findExchangePublicFoldersStore().value().ipmRootFolder()
                                      .folder(QStringLiteral("All Public Folders")).value()
                                      .folder(QStringLiteral("PROJECTS")).value();
    const Result<mail::Folder> job = projects.folder(QStringLiteral("J100"));
    ASSERT_TRUE(job) << everything().toStdString();
    EXPECT_EQ(job.value().items().value().count(), 1);
    EXPECT_EQ(job.value().items().value().item(1).value().subject(), QStringLiteral("Job mail"));
    EXPECT_EQ(storeFolderOf(f.uniqueId), QStringLiteral("Inbox"));
}

TEST_F(Filing, IntegrityCheckUnfilesFiledEmailsStillInTheInbox)
{
    const Filed filed = add(Mail(QStringLiteral("Filed but back"), true, m_company, m_contact));
    const Filed ready = add(Mail(QStringLiteral("Ready"), true, m_company, m_contact));
    run(emailDb(), QStringLiteral("UPDATE Email SET FiledStatusID = 2 WHERE EmailID = ?"), {filed.emailId});

    m_ui.queueInput(QStringLiteral("0"));
    emCheck_Integrity(m_mailbox);
    EXPECT_EQ(status(filed.emailId), 2);

    m_ui.queueInput(QStringLiteral("many"));
    emCheck_Integrity(m_mailbox);
    EXPECT_EQ(status(filed.emailId), 2);
    EXPECT_FALSE(errors().isEmpty());

    gfAutoYN = true;
    emCheck_Integrity(m_mailbox);
    gfAutoYN = false;
    EXPECT_EQ(status(filed.emailId), 2);

    m_ui.queueInput(QStringLiteral("100000"));
    emCheck_Integrity(m_mailbox);
    EXPECT_EQ(count(emailDb(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailID = ?"), {filed.emailId}), 0);
    EXPECT_EQ(count(emailDb(), QStringLiteral("SELECT COUNT(*) FROM EmailCompanyContact WHERE EmailID = ?"), {filed.emailId}), 0);
    EXPECT_EQ(status(ready.emailId), 1);
}

TEST_F(Filing, AFilingStoppedAfterItsMovesIsFinishedByTheNextRun)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    setParam(QStringLiteral("ExploreFolderName_Mail_Inbox_Attach"), QStringLiteral("Attachments"));
    const Filed f = add(Mail(QStringLiteral("Stopped"), true, m_company, m_contact).with({QStringLiteral("plan.pdf")}));
    // The run stops after moving the files and before the rows learn where they went.
    run(emailDb(), QStringLiteral("CREATE TRIGGER stop BEFORE UPDATE OF EmailDocPath ON Email "
                                  "BEGIN SELECT RAISE(ABORT, 'stopped'); END"));
    EXPECT_TRUE(file(f));
    EXPECT_EQ(status(f.emailId), 1);
    EXPECT_EQ(email(f.emailId, QStringLiteral("EmailDocPath")).toString(), holding(true));
    const QString name = QStringLiteral("2026-03-02 - alpha ltd - js - stopped-1001.eml");
    EXPECT_TRUE(QFile::exists(companyMail() + name)) << filesIn(companyMail()).join(',').toStdString();
    EXPECT_TRUE(QFile::exists(filingPlanPath(f.emailId)));

    // The message file at both places, the e-mail's own back in the holding area and a company
    // keeping the very bytes the e-mail brought under its filed name: equal bytes show what the
    // file at the destination holds, not that it is the copy filing put there. It stays where it
    // is, and the e-mail's own file is filed beside it under a name of its own.
    ASSERT_TRUE(QFile::rename(companyMail() + name, holding(true) + f.uniqueId + QStringLiteral(".eml")));
    ASSERT_TRUE(QFile::copy(holding(true) + f.uniqueId + QStringLiteral(".eml"), companyMail() + name));
    const QByteArray message = contentOf(companyMail() + name);
    run(emailDb(), QStringLiteral("DROP TRIGGER stop"));
    m_ui.reset();
    EXPECT_TRUE(file(f)) << everything().toStdString();
    EXPECT_EQ(status(f.emailId), 2) << everything().toStdString();
    EXPECT_EQ(email(f.emailId, QStringLiteral("EmailDocPath")).toString(), companyMail());
    const QString filedName = email(f.emailId, QStringLiteral("EmailDocFileName")).toString();
    EXPECT_NE(filedName, name);
    EXPECT_EQ(filesIn(companyMail()), (QStringList{name, filedName}));
    EXPECT_EQ(contentOf(companyMail() + name), message);
    EXPECT_EQ(contentOf(companyMail() + filedName), message);
    EXPECT_EQ(filesIn(companyMail() + QStringLiteral("Attachments")), QStringList{QStringLiteral("plan.pdf")});
    EXPECT_FALSE(QFile::exists(holding(true) + f.uniqueId + QStringLiteral(".eml")));
    EXPECT_FALSE(QFile::exists(holding(true) + QStringLiteral("plan.pdf")));
    EXPECT_FALSE(QFile::exists(filingPlanPath(f.emailId)));
    EXPECT_EQ(storeFolderOf(f.uniqueId), QStringLiteral("Inbox/Clients/Alpha"));
    EXPECT_EQ(count(actionDb(), QStringLiteral("SELECT COUNT(*) FROM Action WHERE OutlookMsgUniqueID = ?"), {f.uniqueId}), 1);
}

// Rows that name an e-mail's files by their device and inode alone, as the system recorded them
// before it kept the marks its file systems give each file, take no file over: the file at a
// stopped filing's destination may have been made later in an inode number the e-mail's file left.
// Filed or put back, the stopped filing is not finished from such rows: its plan is set aside, the
// e-mail's row says why, and the moved files stay where they are with their bytes. Rows recorded
// with the marks are finished as ever.
TEST_F(Filing, AStoppedFilingWhoseRowsNameItsFilesByInodeAloneTakesNothingOver)
{
    for (const bool putBack : {false, true}) {
        SCOPED_TRACE(putBack ? "put back" : "filed");
        m_ui.reset();
        const Filed f = add(Mail(putBack ? QStringLiteral("Before put back") : QStringLiteral("Before filed"), true, m_company,
                                 m_contact)
                                .with({putBack ? QStringLiteral("back.pdf") : QStringLiteral("filed.pdf")}));
        const QString moved = fileStoppingAfterTheMoves(f);
        ASSERT_FALSE(moved.isEmpty());
        const QByteArray message = contentOf(moved);
        ASSERT_FALSE(message.isEmpty());
        for (const auto &[table, field, key] : {std::tuple{"Email", "EmailDocIdentity", "EmailID"},
                                                std::tuple{"EmailFile", "FileIdentity", "EmailID"}}) {
            // The names are the test's own constants.
            const QString recorded = emailDb()
                                         .queryValue(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(QLatin1String(field),
                                                                                                         QLatin1String(table),
                                                                                                         QLatin1String(key)),
                                                     {f.emailId})
                                         .valueOr(QVariant())
                                         .toString();
            ASSERT_EQ(recorded.count(QLatin1Char(':')), 3) << recorded.toStdString();
            run(emailDb(), QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(QLatin1String(table), QLatin1String(field), QLatin1String(key)),
                {recorded.section(QLatin1Char(':'), 0, 1), f.emailId});
        }
        if (putBack) {
            unallocate(f);
            clearFinishedFilingPlans(m_mailbox);
        } else {
            file(f);
        }

        EXPECT_EQ(setAside(f.emailId).size(), 1) << everything().toStdString();
        EXPECT_FALSE(QFile::exists(filingPlanPath(f.emailId)));
        EXPECT_TRUE(email(f.emailId, QStringLiteral("FilingNote")).toString().contains(QStringLiteral("cannot be taken for the e-mail's own file")))
            << email(f.emailId, QStringLiteral("FilingNote")).toString().toStdString();
        EXPECT_EQ(contentOf(moved), message);
        EXPECT_NE(status(f.emailId), 2);
    }
}

TEST_F(Filing, APlanWhoseTargetNameWasTakenMovesToAFreeName)
{
    const Filed f = add(Mail(QStringLiteral("Taken"), true, m_company, m_contact));
    run(emailDb(), QStringLiteral("CREATE TRIGGER stop BEFORE UPDATE OF EmailDocPath ON Email "
                                  "BEGIN SELECT RAISE(ABORT, 'stopped'); END"));
    EXPECT_TRUE(file(f));
    const QString name = QStringLiteral("2026-03-02 - alpha ltd - js - taken-1001.eml");
    // The file went back to the holding area and another one took its name meanwhile.
    ASSERT_TRUE(QFile::rename(companyMail() + name, holding(true) + f.uniqueId + QStringLiteral(".eml")));
    writeFile(companyMail() + name, "someone else's");
    run(emailDb(), QStringLiteral("DROP TRIGGER stop"));
    EXPECT_TRUE(file(f));
    EXPECT_EQ(status(f.emailId), 2) << everything().toStdString();
    const QString stored = email(f.emailId, QStringLiteral("EmailDocFileName")).toString();
    EXPECT_NE(stored, name);
    EXPECT_EQ(filesIn(companyMail()).size(), 2);
    QFile other(companyMail() + name);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("someone else's"));
    EXPECT_TRUE(QFile::exists(companyMail() + stored));
}

// A request is read from one read of its file: while another writer replaces the file over and
// over with one of two requests, each read gives one of them whole, never keys of both.
TEST(FilingRequestFile, ARequestReplacedWhileItIsReadIsTakenWholeOrNotAtAll)
{
    TempFolder folder;
    const auto request = [](int emailId, const QString &subject) {
        QByteArray text = "[vars]\n";
        const std::pair<const char *, QString> keys[] = {
            {"nEmailID", QString::number(emailId)}, {"nActionID", QStringLiteral("0")}, {"nCompanyID", QString::number(emailId)},
            {"nCompanyContactID", QStringLiteral("0")}, {"nJobID", QStringLiteral("0")}, {"sUniqueID", subject + QStringLiteral("-id")},
            {"nMailboxID", QStringLiteral("1")}, {"fFileToExploreYN", QStringLiteral("-1")}, {"fFileToCRMYN", QStringLiteral("-1")},
            {"fDiscardYN", QStringLiteral("0")}, {"fPersonalYN", QStringLiteral("0")}, {"fInternalYN", QStringLiteral("False")},
            {"fInboundYN", QStringLiteral("-1")}, {"sEmailDocPath", QStringLiteral("/holding/")},
            {"sEmailDocFileName", subject + QStringLiteral(".eml")}, {"nAddressTypeID", QStringLiteral("1")},
            {"nRecCount", QStringLiteral("1")}, {"fShowErrYN", QStringLiteral("-1")},
            {"dEmailDateTime", QStringLiteral("2026-03-0%1 10:00:00").arg(emailId)}, {"sSubjectForFilename", subject},
            {"fDuplicateYN", QStringLiteral("0")}, {"sJobNo", QString()}, {"sStaffGroupCode", QString()},
        };
        for (const auto &[key, value] : keys)
            text += QByteArray(key) + '=' + value.toUtf8() + '\n';
        return text;
    };
    const QString path = folder.write(QStringLiteral("Vars.Ini"), request(1, QStringLiteral("first")));
    const QByteArray texts[] = {request(1, QStringLiteral("first")), request(2, QStringLiteral("second"))};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; !done; ++i) {
            const QString next = folder.write(QStringLiteral("next"), texts[i % 2]);
            ::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData());
        }
    });
    int mixed = 0;
    int whole = 0;
    for (int i = 0; i < 300; ++i) {
        const Result<FilingRequest> read = readFilingRequest(path);
        if (!read)
            continue;
        ++whole;
        const FilingRequest &r = read.value();
        const QString subject = r.emailId == 1 ? QStringLiteral("first") : QStringLiteral("second");
        if (r.companyId != r.emailId || r.subjectForFilename != subject || r.uniqueId != subject + QStringLiteral("-id") ||
            r.emailDocFileName != subject + QStringLiteral(".eml") || r.emailDateTime.date().day() != r.emailId)
            ++mixed;
    }
    done = true;
    writer.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_GT(whole - mixed, 0);
}

// A request is filed only when it describes the e-mail's row in every field the filing takes from
// it; a request of which any field is another's files nothing and says which fields differ.
TEST_F(Filing, AHandedOverRequestMustMatchTheRowInEveryField)
{
    const Filed f = add(Mail(QStringLiteral("Handed over"), true, m_company, m_contact));
    struct Case {
        const char *name;
        std::function<void(FilingRequest &)> change;
        const char *key; // nullptr: the row's own request, filed
    };
    const Case cases[] = {
        {"another subject", [](FilingRequest &r) { r.subjectForFilename = QStringLiteral("Other subject"); }, "sSubjectForFilename"},
        {"another time", [](FilingRequest &r) { r.emailDateTime = r.emailDateTime.addSecs(3600); }, "dEmailDateTime"},
        {"another contact", [](FilingRequest &r) { r.companyContactId += 1; }, "nCompanyContactID"},
        {"another job", [&](FilingRequest &r) { r.jobId = static_cast<qint32>(m_job); }, "nJobID"},
        {"a job number", [](FilingRequest &r) { r.jobNo = QStringLiteral("J100"); }, "sJobNo"},
        {"a staff group", [](FilingRequest &r) { r.staffGroupCode = QStringLiteral("ENG"); }, "sStaffGroupCode"},
        {"as junk", [](FilingRequest &r) { r.discard = true; }, "fDiscardYN"},
        {"as personal", [](FilingRequest &r) { r.personal = true; }, "fPersonalYN"},
        {"as sent", [](FilingRequest &r) { r.inbound = false; }, "fInboundYN"},
        {"as a duplicate", [](FilingRequest &r) { r.duplicate = true; }, "fDuplicateYN"},
        {"the row's own", [](FilingRequest &) {}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        FilingRequest r = requestFor(f);
        r.session = {};
        c.change(r);
        emFileIt_One_A(r);
        EXPECT_EQ(status(f.emailId), c.key ? 1 : 2) << everything().toStdString();
        if (c.key) {
            ASSERT_EQ(errors().size(), 1) << everything().toStdString();
            EXPECT_TRUE(errors().front().contains(QStringLiteral("does not match"))) << errors().front().toStdString();
            EXPECT_TRUE(errors().front().contains(QLatin1String(c.key))) << errors().front().toStdString();
            EXPECT_TRUE(filesIn(companyMail()).isEmpty());
        }
    }
}

// The message file filed is the one the e-mail's row names: a request naming another e-mail's
// holding file for an e-mail whose row names none takes nothing.
TEST_F(Filing, ARequestNeverNamesTheMessageFileItFiles)
{
    const Filed f = add(Mail(QStringLiteral("No file named"), true, m_company, m_contact));
    const Filed other = add(Mail(QStringLiteral("Someone else's"), true, m_company, m_contact));
    run(emailDb(), QStringLiteral("UPDATE Email SET EmailDocFileName = NULL WHERE EmailID = ?"), {f.emailId});
    FilingRequest r = requestFor(f);
    r.emailDocFileName = other.uniqueId + QStringLiteral(".eml");
    emFileIt_One_A(r);
    EXPECT_TRUE(QFile::exists(holding(true) + other.uniqueId + QStringLiteral(".eml")));
    EXPECT_TRUE(filesIn(companyMail()).isEmpty()) << filesIn(companyMail()).join(',').toStdString();
    EXPECT_EQ(status(other.emailId), 1);
}

TEST_F(Filing, ARequestIsCheckedAgainstTheRowItNames)
{
    const Filed a = add(Mail(QStringLiteral("First"), true, m_company, m_contact));
    const Filed b = add(Mail(QStringLiteral("Second"), true, m_company, m_contact));
    struct Case {
        const char *name;
        std::function<void(FilingRequest &)> change;
        bool files;
    };
    const Case cases[] = {
        {"another e-mail's message", [&](FilingRequest &r) { r.uniqueId = b.uniqueId; }, false},
        {"another company", [&](FilingRequest &r) { r.companyId = static_cast<qint32>(m_company + 1); }, false},
        {"another mailbox", [&](FilingRequest &r) { r.mailboxId = m_mailbox + 1; }, false},
        {"the row's own", [](FilingRequest &) {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        FilingRequest r = requestFor(a);
        c.change(r);
        EXPECT_EQ(emFileIt_One(r), c.files);
        EXPECT_EQ(status(a.emailId), c.files ? 2 : 1);
        EXPECT_EQ(status(b.emailId), 1);
        EXPECT_EQ(storeFolderOf(b.uniqueId), QStringLiteral("Inbox"));
        EXPECT_EQ(everything().contains(QStringLiteral("nothing was filed")), !c.files) << everything().toStdString();
    }
}

TEST_F(Filing, AnEmailWhoseMessageIsGoneIsReportedOnceAndTheBatchGoesOn)
{
    const Filed gone = add(Mail(QStringLiteral("Gone from the store"), true, m_company, m_contact));
    const Filed other = add(Mail(QStringLiteral("Still there"), true, m_company, m_contact));
    QDirIterator it(storePath(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName().startsWith(gone.uniqueId)) {
            ASSERT_TRUE(QFile::remove(path));
        }
    }
    emFileIt_All(m_mailbox);
    EXPECT_EQ(status(gone.emailId), 2);
    EXPECT_EQ(status(other.emailId), 2);
    EXPECT_EQ(errors().filter(QStringLiteral("is no longer in the mail store")).size(), 1) << everything().toStdString();
    EXPECT_EQ(storeFolderOf(other.uniqueId), QStringLiteral("Inbox/Clients/Alpha"));
}

TEST_F(Filing, ASecondFilingOfAnEmailAddsNoSecondAction)
{
    const Filed f = add(Mail(QStringLiteral("Twice"), true, m_company, m_contact));
    ASSERT_TRUE(file(f));
    ASSERT_EQ(status(f.emailId), 2);
    // Set back to ready (as an integrity check does): the e-mail keeps its one action.
    run(emailDb(), QStringLiteral("UPDATE Email SET FiledStatusID = 1 WHERE EmailID = ?"), {f.emailId});
    EXPECT_TRUE(file(f)) << everything().toStdString();
    EXPECT_EQ(status(f.emailId), 2) << everything().toStdString();
    EXPECT_EQ(count(actionDb(), QStringLiteral("SELECT COUNT(*) FROM Action WHERE OutlookMsgUniqueID = ?"), {f.uniqueId}), 1);
}

TEST_F(Filing, AMessageFileOutsideTheHoldingAreaIsNeverMoved)
{
    const Filed f = add(Mail(QStringLiteral("Elsewhere"), true, m_company, m_contact));
    const QString elsewhere = m_tmp.path() + QStringLiteral("/private/");
    writeFile(elsewhere + QStringLiteral("secret.eml"), "private");
    run(emailDb(), QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = 'secret.eml' WHERE EmailID = ?"),
        {elsewhere, f.emailId});
    EXPECT_TRUE(file(f));
    EXPECT_EQ(status(f.emailId), 1);
    EXPECT_TRUE(QFile::exists(elsewhere + QStringLiteral("secret.eml")));
    EXPECT_TRUE(filesIn(companyMail()).isEmpty());
    EXPECT_TRUE(everything().contains(QStringLiteral("lies outside the holding area"))) << everything().toStdString();
}

// The plan a stopped run left, as the file a run writes: a move of the message file, then those of
// the attachments (EmailFileID, source, destination).
void plantPlan(qint32 emailId, const QString &source, const QString &destination,
               const QList<std::tuple<qint64, QString, QString>> &attachments = {})
{
    QJsonArray moves{QJsonObject{{QStringLiteral("Source"), source}, {QStringLiteral("Destination"), destination},
                                 {QStringLiteral("EmailFileID"), 0}}};
    for (const auto &[id, from, to] : attachments)
        moves.append(QJsonObject{{QStringLiteral("Source"), from}, {QStringLiteral("Destination"), to},
                                 {QStringLiteral("EmailFileID"), id}});
    const QJsonObject plan{{QStringLiteral("EmailID"), emailId}, {QStringLiteral("Moves"), moves}};
    QDir().mkpath(QFileInfo(filingPlanPath(emailId)).path());
    QFile file(filingPlanPath(emailId));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(plan).toJson());
}

// A row and a plan that both name a file outside the holding area and the document folders (a
// doctored row, a planted plan): the plan is refused and the file stays where it is.
TEST_F(Filing, APlanNeverTakesAFileFromOutsideTheHoldingAreaAndTheDocumentFolders)
{
    const Filed f = add(Mail(QStringLiteral("Planted source"), true, m_company, m_contact));
    const QString elsewhere = m_tmp.path() + QStringLiteral("/private/");
    writeFile(elsewhere + QStringLiteral("secret.eml"), "private");
    run(emailDb(), QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = 'secret.eml' WHERE EmailID = ?"),
        {elsewhere, f.emailId});
    plantPlan(f.emailId, elsewhere + QStringLiteral("secret.eml"), companyMail() + QStringLiteral("secret.eml"));
    EXPECT_FALSE(file(f));
    EXPECT_TRUE(QFile::exists(elsewhere + QStringLiteral("secret.eml")));
    EXPECT_TRUE(filesIn(companyMail()).isEmpty());
    EXPECT_EQ(status(f.emailId), 1);
    EXPECT_FALSE(QFile::exists(filingPlanPath(f.emailId)));
    EXPECT_EQ(setAside(f.emailId).size(), 1);
    EXPECT_TRUE(everything().contains(QStringLiteral("names a move that filing never plans"))) << everything().toStdString();
}

// A plan whose destination lies outside the document folders is refused whole, also where
// putting its files back would take the file it names there into the holding area.
TEST_F(Filing, APlanNeverMovesAFileToOrFromOutsideTheDocumentFolders)
{
    const Filed f = add(Mail(QStringLiteral("Planted target"), true, m_company, m_contact).withoutHoldingFile());
    const QString elsewhere = m_tmp.path() + QStringLiteral("/private/");
    writeFile(elsewhere + QStringLiteral("secret.eml"), "private");
    const QString heldFile = holding(true) + f.uniqueId + QStringLiteral(".eml");
    plantPlan(f.emailId, heldFile, elsewhere + QStringLiteral("secret.eml"));
    EXPECT_FALSE(file(f));
    EXPECT_EQ(filesIn(elsewhere), QStringList{QStringLiteral("secret.eml")});
    EXPECT_FALSE(QFile::exists(heldFile));
    EXPECT_TRUE(filesIn(companyMail()).isEmpty());
    EXPECT_FALSE(QFile::exists(filingPlanPath(f.emailId)));
    EXPECT_EQ(setAside(f.emailId).size(), 1);
    EXPECT_TRUE(everything().contains(QStringLiteral("names a move that filing never plans"))) << everything().toStdString();
}

// A plan is carried out only into the folder the e-mail's allocation files to today: one into
// another company's folder (planted, or made before the e-mail was allocated anew) has its file
// put back, and the e-mail is filed where it belongs.
TEST_F(Filing, APlanIntoAnotherFolderThanTheAllocationsIsPutBack)
{
    setParam(QStringLiteral("ExploreFolderName_Mail_Inbox_Attach"), QStringLiteral("Attachments"));
    const Filed f = add(Mail(QStringLiteral("Other folder"), true, m_company, m_contact).with({QStringLiteral("plan.pdf")}));
    const QString other = m_docs + QStringLiteral("Companies/Beta/Mail/Inbox/");
    ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("Attachments")));
    const QString heldFile = holding(true) + f.uniqueId + QStringLiteral(".eml");
    const qint64 attachment = count(emailDb(), QStringLiteral("SELECT EmailFileID FROM EmailFile WHERE EmailID = ?"), {f.emailId});
    plantPlan(f.emailId, heldFile, other + QStringLiteral("taken.eml"),
              {{attachment, holding(true) + QStringLiteral("plan.pdf"), other + QStringLiteral("Attachments/plan.pdf")}});
    EXPECT_TRUE(file(f)) << everything().toStdString();
    EXPECT_TRUE(filesIn(other).isEmpty());
    EXPECT_TRUE(filesIn(other + QStringLiteral("Attachments")).isEmpty());
    EXPECT_EQ(filesIn(companyMail() + QStringLiteral("Attachments")), QStringList{QStringLiteral("plan.pdf")});
    EXPECT_EQ(status(f.emailId), 2) << everything().toStdString();
    EXPECT_EQ(email(f.emailId, QStringLiteral("EmailDocPath")).toString(), companyMail());
    EXPECT_TRUE(QFile::exists(companyMail() + email(f.emailId, QStringLiteral("EmailDocFileName")).toString()));
    EXPECT_FALSE(QFile::exists(filingPlanPath(f.emailId)));
}

// A plan a stopped run left for the attachments of an e-mail whose message file stands filed
// already: where the attachment has gone meanwhile and the filed message file too, the e-mail is
// filed without either, and its note says both.
TEST_F(Filing, AnEmailFiledWithoutItsMessageAndAnAttachmentAPlanFoundGoneSaysBoth)
{
    setParam(QStringLiteral("ExploreFolderName_Mail_Inbox_Attach"), QStringLiteral("Attachments"));
    const Filed f = add(Mail(QStringLiteral("Both gone"), true, m_company, m_contact).with({QStringLiteral("plan.pdf")}).withoutHoldingFile());
    const QString messageName = f.uniqueId + QStringLiteral(".eml");
    run(emailDb(), QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = ? WHERE EmailID = ?"),
        {companyMail(), messageName, f.emailId});
    const qint64 attachment = count(emailDb(), QStringLiteral("SELECT EmailFileID FROM EmailFile WHERE EmailID = ?"), {f.emailId});
    const QString heldAttachment = holding(true) + QStringLiteral("plan.pdf");
    ASSERT_TRUE(QFile::remove(heldAttachment));
    const QJsonObject move{{QStringLiteral("Source"), heldAttachment},
                           {QStringLiteral("Destination"), companyMail() + QStringLiteral("Attachments/plan.pdf")},
                           {QStringLiteral("EmailFileID"), attachment}};
    writeFile(filingPlanPath(f.emailId),
              QJsonDocument(QJsonObject{{QStringLiteral("EmailID"), f.emailId}, {QStringLiteral("Moves"), QJsonArray{move}}}).toJson());

    EXPECT_TRUE(file(f)) << everything().toStdString();
    EXPECT_EQ(status(f.emailId), 2) << everything().toStdString();
    const QString note = email(f.emailId, QStringLiteral("FilingNote")).toString();
    EXPECT_TRUE(note.contains(QStringLiteral("its attachment file \"%1\" was missing").arg(heldAttachment))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("its message file was missing (%1%2)").arg(companyMail(), messageName))) << note.toStdString();
    const Result<QVariant> named =
        emailDb().queryValue(QStringLiteral("SELECT FileName FROM EmailFile WHERE EmailFileID = ?"), {attachment});
    ASSERT_TRUE(named);
    EXPECT_TRUE(named.value().isNull());
    EXPECT_FALSE(QFile::exists(filingPlanPath(f.emailId)));
}

// A plan of an e-mail whose message file is missing that names another e-mail's filed file as its
// destination takes nothing: neither as done (the row pointed at that file) nor back into the
// holding area once the e-mail is un-allocated. The plan is reported once and set aside.
TEST_F(Filing, APlanNeverTakesAnotherEmailsFiledFile)
{
    const Filed filed = add(Mail(QStringLiteral("Filed first"), true, m_company, m_contact));
    ASSERT_TRUE(file(filed));
    const QString filedFile = companyMail() + email(filed.emailId, QStringLiteral("EmailDocFileName")).toString();
    ASSERT_TRUE(QFile::exists(filedFile));
    const Filed f = add(Mail(QStringLiteral("Planted"), true, m_company, m_contact).withoutHoldingFile());
    const QString heldFile = holding(true) + f.uniqueId + QStringLiteral(".eml");
    plantPlan(f.emailId, heldFile, filedFile);

    m_ui.reset();
    EXPECT_FALSE(file(f));
    EXPECT_EQ(email(f.emailId, QStringLiteral("EmailDocFileName")).toString(), f.uniqueId + QStringLiteral(".eml"));
    EXPECT_TRUE(QFile::exists(filedFile));
    EXPECT_TRUE(everything().contains(QStringLiteral("is a file of another e-mail. The plan was set aside as ")))
        << everything().toStdString();
    EXPECT_FALSE(QFile::exists(filingPlanPath(f.emailId)));
    EXPECT_EQ(setAside(f.emailId).size(), 1);

    unallocate(f);
    m_ui.reset();
    clearFinishedFilingPlans(m_mailbox);
    EXPECT_TRUE(QFile::exists(filedFile));
    EXPECT_FALSE(QFile::exists(heldFile));
    EXPECT_EQ(setAside(f.emailId).size(), 1);
    EXPECT_EQ(errors(), QStringList());
}

// The same form sent twice: another e-mail's attachment row (that one e-mail's alone) names the
// company's copy of the form beside its filed mail, and this e-mail's own attachment holds the very
// same bytes. A plan that names that copy as where this e-mail's attachment went, whether it is
// carried out or put back, is refused as naming another e-mail's file, and the copy stays where it
// is with its bytes, named by the other e-mail's row alone: also when it is the very file this
// e-mail's import wrote (moved there by a hand since), as a file another e-mail's row names is
// never this one's.
TEST_F(Filing, AFileOneOtherEmailsAttachmentRowNamesIsNeverThisEmails)
{
    const QByteArray form = "attachment form.pdf";
    int n = 0;
    for (const bool carriedOut : {true, false}) {
        for (const bool ownFileThere : {false, true}) {
            SCOPED_TRACE(std::string(carriedOut ? "carried out" : "put back") +
                         (ownFileThere ? ", the e-mail's own file moved there by hand" : ", the other e-mail's copy"));
            ++n;
            m_ui.reset();
            const QString formName = QStringLiteral("form %1.pdf").arg(n);
            const Filed other = add(Mail(QStringLiteral("Form first %1").arg(n), true, m_company, m_contact));
            ASSERT_TRUE(file(other)) << everything().toStdString();
            ASSERT_EQ(email(other.emailId, QStringLiteral("EmailDocPath")).toString(), companyMail());
            const QString copy = companyMail() + formName;
            writeFile(copy, form);
            run(emailDb(), QStringLiteral("INSERT INTO EmailFile (EmailID, FileName) VALUES (?, ?)"), {other.emailId, formName});
            const Filed f = add(Mail(QStringLiteral("Form again %1").arg(n), true, m_company, m_contact).with({QStringLiteral("form.pdf")}));
            const QString heldAttachment = holding(true) + QStringLiteral("form.pdf");
            ASSERT_EQ(contentOf(heldAttachment), form);
            const qint64 attachment =
                count(emailDb(), QStringLiteral("SELECT EmailFileID FROM EmailFile WHERE EmailID = ?"), {f.emailId});
            if (ownFileThere) {
                ASSERT_TRUE(QFile::remove(copy));
                ASSERT_TRUE(QFile::rename(heldAttachment, copy));
            } else {
                ASSERT_TRUE(QFile::remove(heldAttachment));
            }
            const QString held = holding(true) + f.uniqueId + QStringLiteral(".eml");
            plantPlan(f.emailId, held, companyMail() + QStringLiteral("form again %1.eml").arg(n), {{attachment, heldAttachment, copy}});
            if (!carriedOut)
                unallocate(f);
            m_ui.reset();

            if (carriedOut)
                EXPECT_FALSE(file(f));
            else
                clearFinishedFilingPlans(m_mailbox);

            EXPECT_EQ(contentOf(copy), form) << everything().toStdString();
            EXPECT_FALSE(QFile::exists(heldAttachment));
            EXPECT_EQ(count(emailDb(), QStringLiteral("SELECT COUNT(*) FROM EmailFile WHERE FileName = ?"), {formName}), 1);
            EXPECT_EQ(count(emailDb(), QStringLiteral("SELECT COUNT(*) FROM EmailFile WHERE FileName = ? AND EmailID = ?"),
                            {formName, other.emailId}),
                      1);
            EXPECT_NE(status(f.emailId), 2);
            EXPECT_FALSE(QFile::exists(filingPlanPath(f.emailId)));
            EXPECT_EQ(setAside(f.emailId).size(), 1);
            EXPECT_TRUE(everything().contains(copy + QStringLiteral(", which is a file of another e-mail")))
                << everything().toStdString();
            ASSERT_TRUE(QFile::remove(copy));
        }
    }
}

// A file is another e-mail's attachment only where that e-mail keeps its attachments: its holding
// folder until filing has moved it (its file stands beside its filed message, or in the attachment
// folder below it for its direction), and there. The same name anywhere else (attachment names
// repeat across an office) is no other e-mail's, and an e-mail's own files are never another's.
// Folders compare as the places they lead to.
TEST_F(Filing, AFileIsAnotherEmailsAttachmentOnlyInTheFoldersItsRowsName)
{
    setParam(QStringLiteral("ExploreFolderName_Mail_Inbox_Attach"), QStringLiteral("Attachments"));
    const Filed held = add(Mail(QStringLiteral("Held"), true, m_company, m_contact).with({QStringLiteral("same.bin")}));
    const Filed filed = add(Mail(QStringLiteral("Filed"), true, m_company, m_contact).with({QStringLiteral("filed.bin")}));
    ASSERT_TRUE(file(filed)) << everything().toStdString();
    ASSERT_TRUE(QFile::exists(companyMail() + QStringLiteral("Attachments/filed.bin")));
    const Filed asking = add(Mail(QStringLiteral("Asking"), true, m_company, m_contact));
    const struct {
        const char *name;
        qint32 emailId;
        QString path;
        bool another;
    } cases[] = {
        {"in the other's holding folder", asking.emailId, holding(true) + QStringLiteral("same.bin"), true},
        {"the same name in a company's mail folder", asking.emailId, companyMail() + QStringLiteral("same.bin"), false},
        {"the same name in the other direction's holding folder", asking.emailId, holding(false) + QStringLiteral("same.bin"), false},
        {"in the filed one's attachment folder", asking.emailId, companyMail() + QStringLiteral("Attachments/filed.bin"), true},
        {"beside the filed one's message", asking.emailId, companyMail() + QStringLiteral("filed.bin"), true},
        {"spelled another way", asking.emailId, companyMail() + QStringLiteral("/Attachments//./filed.bin"), true},
        {"the same name in its holding folder, where it is no more", asking.emailId, holding(true) + QStringLiteral("filed.bin"), false},
        {"the same name in another company's folder", asking.emailId, m_docs + QStringLiteral("Companies/Beta/Mail/Inbox/filed.bin"), false},
        {"a name no row holds", asking.emailId, companyMail() + QStringLiteral("Attachments/other.bin"), false},
        {"the e-mail's own attachment", held.emailId, holding(true) + QStringLiteral("same.bin"), false},
        {"the filed e-mail's own attachment", filed.emailId, companyMail() + QStringLiteral("Attachments/filed.bin"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<bool> another = attachmentFileOfAnotherEmail(*EmailDB(), c.emailId, c.path);
        ASSERT_TRUE(another) << another.errorText().toStdString();
        EXPECT_EQ(another.value(), c.another) << c.path.toStdString();
    }
    // Without its file where filing puts it, the filed e-mail's attachment may lie in its holding
    // folder still (filed while attachment filing was off): the name there is its own.
    ASSERT_TRUE(QFile::remove(companyMail() + QStringLiteral("Attachments/filed.bin")));
    const Result<bool> stillHeld = attachmentFileOfAnotherEmail(*EmailDB(), asking.emailId, holding(true) + QStringLiteral("filed.bin"));
    ASSERT_TRUE(stillHeld) << stillHeld.errorText().toStdString();
    EXPECT_TRUE(stillHeld.value());
}

// A plan refused earlier and set aside for the administrator goes once a later filing has filed its
// e-mail as the plan meant (each file at its destination the e-mail's own, the rows naming them
// there), with a line in the log: the refusal says nothing true any more. A set aside plan that
// names another destination (a company's document) stays, as does one that could be no plan of
// the e-mail, and one of an e-mail not filed yet; none goes before its e-mail is filed.
TEST_F(Filing, ARefusedPlanGoesOnceAFilingHasMadeItMoot)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    const Filed f = add(Mail(QStringLiteral("Moot"), true, m_company, m_contact).with({QStringLiteral("plan.pdf")}));
    const QString destination = fileStoppingAfterTheMoves(f);
    ASSERT_FALSE(destination.isEmpty());
    const QString folder = QFileInfo(filingPlanPath(f.emailId)).path() + QLatin1Char('/');
    const QString id = QString::number(f.emailId);
    const QByteArray planText = contentOf(filingPlanPath(f.emailId));
    const QString moot = id + QStringLiteral(".plan.refused-20260301-101500");
    const QString elsewhere = id + QStringLiteral(".plan.refused-20260301-101501");
    const QString noPlan = id + QStringLiteral(".plan.refused-20260301-101502");
    writeFile(folder + moot, planText);
    // The plan with its message going to a company's document, and the plan as another e-mail's.
    QJsonObject other = QJsonDocument::fromJson(planText).object();
    QJsonArray moves = other.value(QStringLiteral("Moves")).toArray();
    QJsonObject message = moves.at(0).toObject();
    ASSERT_EQ(message.value(QStringLiteral("Destination")).toString(), destination);
    message.insert(QStringLiteral("Destination"), companyMail() + QStringLiteral("contract.pdf"));
    moves.replace(0, message);
    other.insert(QStringLiteral("Moves"), moves);
    writeFile(folder + elsewhere, QJsonDocument(other).toJson());
    other = QJsonDocument::fromJson(planText).object();
    other.insert(QStringLiteral("EmailID"), 999999);
    writeFile(folder + noPlan, QJsonDocument(other).toJson());
    const Filed g = add(Mail(QStringLiteral("Not yet"), true, m_company, m_contact));
    const QString notYet = QString::number(g.emailId) + QStringLiteral(".plan.refused-20260301-101503");
    writeFile(folder + notYet, QJsonDocument(QJsonObject{
                                                 {QStringLiteral("EmailID"), g.emailId},
                                                 {QStringLiteral("Moves"),
                                                  QJsonArray{QJsonObject{{QStringLiteral("Source"), holding(true) + g.uniqueId + QStringLiteral(".eml")},
                                                                         {QStringLiteral("Destination"), companyMail() + QStringLiteral("not yet.eml")},
                                                                         {QStringLiteral("EmailFileID"), 0}}}}})
                                   .toJson());

    clearFinishedFilingPlans(m_mailbox);
    dropMootRefusedPlans(m_mailbox);
    EXPECT_EQ(setAside(f.emailId), (QStringList{moot, elsewhere, noPlan}));

    m_ui.reset();
    ASSERT_TRUE(file(f)) << everything().toStdString();
    ASSERT_EQ(status(f.emailId), 2);
    ASSERT_EQ(email(f.emailId, QStringLiteral("EmailDocPath")).toString() + email(f.emailId, QStringLiteral("EmailDocFileName")).toString(),
              destination);
    dropMootRefusedPlans(m_mailbox);
    EXPECT_EQ(setAside(f.emailId), (QStringList{elsewhere, noPlan}));
    EXPECT_EQ(setAside(g.emailId), QStringList{notYet});
    EXPECT_TRUE(everything().contains(folder + moot + QStringLiteral(", refused earlier, was taken away"))) << everything().toStdString();
    EXPECT_EQ(errors(), QStringList());
    // The next run's clearing leaves the others as they are.
    clearFinishedFilingPlans(m_mailbox);
    EXPECT_EQ(setAside(f.emailId), (QStringList{elsewhere, noPlan}));
    EXPECT_EQ(setAside(g.emailId), QStringList{notYet});
}

// A filed e-mail allocated anew whose filing stopped once its plan was written, before its message
// moved on from the old company's folder; a letter was saved there under the message's name since.
// The next run moves on only the e-mail's own message: the letter stays where it is with its bytes,
// nothing comes into the new company's folder, and the e-mail stays ready with the reason, its plan
// kept for the run after the letter has gone.
TEST_F(Filing, AStoppedMoveOnFromADocumentFolderTakesOnlyTheEmailsMessage)
{
    const Filed f = add(Mail(QStringLiteral("Moving on later"), true, m_company, m_contact));
    ASSERT_TRUE(file(f));
    const QString filed = companyMail() + email(f.emailId, QStringLiteral("EmailDocFileName")).toString();
    ASSERT_TRUE(QFile::exists(filed));
    const qint64 beta = office().addCompany(QStringLiteral("Beta Ltd"), QStringLiteral("Beta"), m_group, QString()).value();
    const QString betaMail = m_docs + QStringLiteral("Companies/Beta/Mail/Inbox/");
    run(emailDb(), QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyID_TEMP = ?, "
                                  "CompanyContactID = NULL WHERE EmailID = ?"),
        {beta, f.emailId});
    // What the stopped run left: the new company's folder made, and the plan written.
    ASSERT_TRUE(QDir().mkpath(betaMail));
    plantPlan(f.emailId, filed, betaMail + QStringLiteral("2026-03-02 - beta ltd -  - moving on later-1001.eml"));
    const QByteArray letter("Subject: Letter from a client\r\n\r\nSaved by hand under the message's name.\r\n");
    ASSERT_TRUE(QFile::remove(filed));
    writeFile(filed, letter);
    m_ui.reset();

    emFileIt_All(m_mailbox);

    EXPECT_EQ(contentOf(filed), letter) << everything().toStdString();
    EXPECT_TRUE(filesIn(betaMail).isEmpty());
    EXPECT_EQ(status(f.emailId), 1);
    EXPECT_EQ(email(f.emailId, QStringLiteral("EmailDocPath")).toString(), companyMail());
    EXPECT_TRUE(QFile::exists(filingPlanPath(f.emailId)));
    EXPECT_TRUE(setAside(f.emailId).isEmpty());
    EXPECT_TRUE(email(f.emailId, QStringLiteral("FilingNote"))
                    .toString()
                    .contains(filed + QStringLiteral("\" its row names as one of its files does not hold the bytes the import "
                                                     "saved of it")))
        << email(f.emailId, QStringLiteral("FilingNote")).toString().toStdString();
}

// A filing stopped after its move, before the rows learnt where the message went; the filed message
// was then written over with other bytes of its very length. The next run takes that file neither
// as the move done (the e-mail still allocated) nor back into the holding area (unallocated since):
// it stays where it is, the e-mail's row never names it, and the plan is set aside and said.
TEST_F(Filing, AFileOfTheRecordedSizeWithOtherBytesAtAPlansDestinationIsLeftWhereItIs)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    for (const bool allocated : {true, false}) {
        SCOPED_TRACE(allocated ? "still allocated" : "unallocated since");
        m_ui.reset();
        const Filed f = add(Mail(QStringLiteral("Written over %1").arg(allocated), true, m_company, m_contact));
        const QString held = holding(true) + f.uniqueId + QStringLiteral(".eml");
        const QString filed = fileStoppingAfterTheMoves(f);
        ASSERT_FALSE(filed.isEmpty());
        ASSERT_FALSE(QFile::exists(held));
        const QByteArray own = contentOf(filed);
        const QByteArray other = own.toUpper();
        ASSERT_EQ(other.size(), own.size());
        ASSERT_NE(other, own);
        writeFile(filed, other);
        m_ui.reset();

        if (allocated) {
            file(f);
        } else {
            unallocate(f);
            clearFinishedFilingPlans(m_mailbox);
        }

        EXPECT_EQ(contentOf(filed), other) << everything().toStdString();
        EXPECT_FALSE(QFile::exists(held));
        EXPECT_NE(status(f.emailId), 2);
        EXPECT_EQ(email(f.emailId, QStringLiteral("EmailDocPath")).toString() +
                      email(f.emailId, QStringLiteral("EmailDocFileName")).toString(),
                  held);
        EXPECT_FALSE(QFile::exists(filingPlanPath(f.emailId)));
        EXPECT_EQ(setAside(f.emailId).size(), 1);
        EXPECT_TRUE(everything().contains(QStringLiteral("does not hold the bytes the import saved of it")))
            << everything().toStdString();
        ASSERT_TRUE(QFile::remove(filed));
    }
}

// A plan planted in the plans' folder whose destinations are a company's documents: a signed
// contract (beside the company's filed mail or in the company's own folder) as the destination of
// the e-mail's attachment, and a message saved there by hand as that of its message file. Whether
// the e-mail is ready (the plan is carried out) or not (its files are put back), and whether the
// e-mail's own files are missing or in the holding area with the documents' very bytes, the
// documents stay where they are with their bytes, the holding area never receives them, and the
// e-mail's rows never name them.
TEST_F(Filing, APlantedPlanNeverMovesDeletesOrTakesOverADocumentItDidNotPutThere)
{
    struct Case {
        const char *name;
        bool ready;
        bool ownFilesThere; // the e-mail's holding files, with the documents' bytes
        bool contractBesideMail;
    };
    const Case cases[] = {
        {"not ready, own files missing, contract beside the mail", false, false, true},
        {"not ready, own files missing, contract in the company folder", false, false, false},
        {"not ready, same bytes in the holding area, contract beside the mail", false, true, true},
        {"not ready, same bytes in the holding area, contract in the company folder", false, true, false},
        {"ready, own files missing, contract beside the mail", true, false, true},
        {"ready, own files missing, contract in the company folder", true, false, false},
        {"ready, same bytes in the holding area, contract beside the mail", true, true, true},
        {"ready, same bytes in the holding area, contract in the company folder", true, true, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        ++n;
        const QString contractName = QStringLiteral("contract-%1.pdf").arg(n);
        const Filed f = add(Mail(QStringLiteral("Planted %1").arg(n), true, m_company, m_contact).with({contractName}));
        if (!c.ready)
            unallocate(f);
        const QString contract =
            (c.contractBesideMail ? companyMail() : m_docs + QStringLiteral("Companies/Alpha/")) + contractName;
        const QString handSaved = companyMail() + QStringLiteral("saved by hand %1.eml").arg(n);
        const QByteArray contractBytes = "the only signed copy " + QByteArray::number(n);
        const QByteArray handSavedBytes = "a message saved by hand " + QByteArray::number(n);
        writeFile(contract, contractBytes);
        writeFile(handSaved, handSavedBytes);
        const QString heldMessage = holding(true) + f.uniqueId + QStringLiteral(".eml");
        const QString heldContract = holding(true) + contractName;
        const qint64 attachment =
            count(emailDb(), QStringLiteral("SELECT EmailFileID FROM EmailFile WHERE EmailID = ?"), {f.emailId});
        if (c.ownFilesThere) {
            // The import wrote them with the documents' bytes.
            writeFile(heldMessage, handSavedBytes);
            writeFile(heldContract, contractBytes);
            recordAsImported(f.emailId, 0, heldMessage);
            recordAsImported(f.emailId, attachment, heldContract);
        } else {
            ASSERT_TRUE(QFile::remove(heldMessage));
            ASSERT_TRUE(QFile::remove(heldContract));
        }
        ASSERT_TRUE(waitPastChangeOf(handSaved));
        plantPlan(f.emailId, heldMessage, handSaved, {{attachment, heldContract, contract}});

        if (c.ready)
            file(f);
        else
            clearFinishedFilingPlans(m_mailbox);

        EXPECT_EQ(contentOf(contract), contractBytes) << everything().toStdString();
        EXPECT_EQ(contentOf(handSaved), handSavedBytes) << everything().toStdString();
        const bool filed = status(f.emailId) == 2;
        EXPECT_EQ(QFile::exists(heldMessage), c.ownFilesThere && !filed);
        EXPECT_EQ(QFile::exists(heldContract), c.ownFilesThere && !filed);
        EXPECT_NE(email(f.emailId, QStringLiteral("EmailDocPath")).toString() +
                      email(f.emailId, QStringLiteral("EmailDocFileName")).toString(),
                  handSaved);
        const QString attachmentName = emailDb()
                                           .queryValue(QStringLiteral("SELECT FileName FROM EmailFile WHERE EmailFileID = ?"),
                                                       {attachment})
                                           .valueOr(QVariant())
                                           .toString();
        EXPECT_FALSE(QFile::exists(filingPlanPath(f.emailId)));
        if (filed) {
            // Filed with its own files, under names of their own beside the documents.
            EXPECT_EQ(contentOf(companyMail() + attachmentName), contractBytes);
            EXPECT_NE(companyMail() + attachmentName, contract);
        } else if (!c.ownFilesThere) {
            // Refused, said naming the plan, and set aside.
            EXPECT_EQ(setAside(f.emailId).size(), 1);
            EXPECT_TRUE(everything().contains(filingPlanPath(f.emailId))) << everything().toStdString();
        }
    }
}

// A plan planted before a company's document was saved, naming it as where the e-mail's
// attachment went: the document came after the plan, yet it is no move of the e-mail's, as it
// lies neither beside the message's destination nor came from the e-mail's own holding folder.
// Putting the plan back leaves it where it is and says so.
TEST_F(Filing, APlanPlantedBeforeADocumentWasSavedLeavesItWhereItIs)
{
    struct Case {
        const char *name;
        bool besideMail;        // the document beside the company's mail, else in the company folder
        bool ownHoldingFolder;  // the plan's source in the e-mail's own holding folder
    };
    const Case cases[] = {
        {"the document in the company folder", false, true},
        {"the source in another folder of the holding area", true, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        ++n;
        const QString name = QStringLiteral("later-%1.pdf").arg(n);
        const Filed f = add(Mail(QStringLiteral("Planted early %1").arg(n), true, m_company, m_contact).with({name}));
        unallocate(f);
        const QString source = (c.ownHoldingFolder ? holding(true) : holding(true) + QStringLiteral("elsewhere/")) + name;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(source).path()));
        QFile::remove(holding(true) + name);
        const QString document = (c.besideMail ? companyMail() : m_docs + QStringLiteral("Companies/Alpha/")) + name;
        const qint64 attachment = count(emailDb(), QStringLiteral("SELECT EmailFileID FROM EmailFile WHERE EmailID = ?"), {f.emailId});
        plantPlan(f.emailId, holding(true) + f.uniqueId + QStringLiteral(".eml"), companyMail() + QStringLiteral("early.eml"),
                  {{attachment, source, document}});
        ASSERT_TRUE(waitPastChangeOf(filingPlanPath(f.emailId)));
        writeFile(document, "saved after the plan");

        clearFinishedFilingPlans(m_mailbox);
        EXPECT_EQ(contentOf(document), QByteArray("saved after the plan")) << everything().toStdString();
        EXPECT_FALSE(QFile::exists(source));
        EXPECT_FALSE(QFile::exists(filingPlanPath(f.emailId)));
        EXPECT_EQ(setAside(f.emailId).size(), 1);
        EXPECT_TRUE(everything().contains(filingPlanPath(f.emailId))) << everything().toStdString();
    }
}

// Links in the shared folders lead nowhere a plan could not go without them: a link in the holding
// area to a folder outside as a plan's source (filing would bring an outside file in and delete it
// there; putting back would send a company's filed message out), a link in a company's mail folder
// to a folder outside as its destination, and the e-mail's holding folder replaced by such a link.
// Nothing outside is touched, nothing leaves the office, and each refusal is said.
TEST_F(Filing, LinksInTheSharedFoldersLeadNoFileInOrOutOfTheOffice)
{
    const QString outside = m_tmp.path() + QStringLiteral("/outside/");
    struct Case {
        const char *name;
        bool ready;
        const char *said;
        // Makes the links and plants what the case needs; gives the file that must stay outside
        // with its bytes and the company file that must stay in place (if any).
        std::function<void(const Filed &, QString &keptOutside, QString &keptInside)> plant;
    };
    const auto linkTo = [](const QString &link, const QString &target) {
        QDir().mkpath(target);
        QDir().mkpath(QFileInfo(link).path());
        ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
    };
    const Case cases[] = {
        {"a link in the holding area as the source of a plan", true, "names a move that filing never plans",
         [&](const Filed &f, QString &keptOutside, QString &) {
             linkTo(holding(true) + QStringLiteral("lnk-a"), outside + QStringLiteral("a"));
             keptOutside = outside + QStringLiteral("a/private.eml");
             writeFile(keptOutside, "private a");
             plantPlan(f.emailId, holding(true) + QStringLiteral("lnk-a/private.eml"), companyMail() + QStringLiteral("private.eml"));
         }},
        {"a link in the holding area as where a filed message goes back to", false, "names a move that filing never plans",
         [&](const Filed &f, QString &, QString &keptInside) {
             linkTo(holding(true) + QStringLiteral("lnk-b"), outside + QStringLiteral("b"));
             keptInside = companyMail() + QStringLiteral("filed b.eml");
             writeFile(keptInside, "filed b");
             run(emailDb(), QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = 'filed b.eml' WHERE EmailID = ?"),
                 {holding(true) + QStringLiteral("lnk-b/"), f.emailId});
             ASSERT_TRUE(waitPastChangeOf(keptInside));
             plantPlan(f.emailId, holding(true) + QStringLiteral("lnk-b/filed b.eml"), keptInside);
         }},
        {"a link in the company's mail folder as a plan's destination", true, "names a move that filing never plans",
         [&](const Filed &f, QString &keptOutside, QString &) {
             linkTo(companyMail() + QStringLiteral("lnk-c"), outside + QStringLiteral("c"));
             keptOutside = outside + QStringLiteral("c");
             plantPlan(f.emailId, holding(true) + f.uniqueId + QStringLiteral(".eml"),
                       companyMail() + QStringLiteral("lnk-c/taken.eml"));
         }},
        {"the e-mail's holding folder replaced by a link", true, "lies outside the holding area",
         [&](const Filed &f, QString &keptOutside, QString &) {
             const QString folder = holding(true);
             const QString moved = outside + QStringLiteral("d/");
             QDir().mkpath(outside);
             ASSERT_TRUE(QDir().rename(QDir::cleanPath(folder), QDir::cleanPath(moved)));
             ASSERT_TRUE(QFile::link(QDir::cleanPath(moved), QDir::cleanPath(folder)));
             keptOutside = moved + f.uniqueId + QStringLiteral(".eml");
         }},
    };
    // The files the cases put outside, which must be all there is outside.
    QStringList outsideFiles;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        const Filed f = add(Mail(QStringLiteral("Linked %1").arg(c.name), true, m_company, m_contact));
        if (!c.ready)
            unallocate(f);
        QString keptOutside;
        QString keptInside;
        c.plant(f, keptOutside, keptInside);
        if (HasFatalFailure())
            return;
        const QByteArray outsideBytes = contentOf(keptOutside);
        const QByteArray insideBytes = keptInside.isEmpty() ? QByteArray() : contentOf(keptInside);
        if (QFileInfo(keptOutside).isFile())
            outsideFiles << keptOutside;
        const QStringList companyFiles = filesIn(companyMail());
        if (c.ready)
            file(f);
        else
            clearFinishedFilingPlans(m_mailbox);

        if (QFileInfo(keptOutside).isDir()) {
            EXPECT_EQ(filesIn(keptOutside), QStringList());
        } else {
            EXPECT_EQ(contentOf(keptOutside), outsideBytes);
        }
        if (!keptInside.isEmpty()) {
            EXPECT_EQ(contentOf(keptInside), insideBytes);
        }
        EXPECT_EQ(filesIn(companyMail()), companyFiles);
        EXPECT_NE(status(f.emailId), 2);
        EXPECT_TRUE(everything().contains(QLatin1String(c.said))) << everything().toStdString();
        QDirIterator out(outside, QDir::Files, QDirIterator::Subdirectories);
        while (out.hasNext()) {
            const QString path = out.next();
            EXPECT_TRUE(outsideFiles.contains(path) || path.startsWith(outside + QStringLiteral("d/"))) << path.toStdString();
        }
        // The holding folder goes back to being a folder for the next case.
        if (QFileInfo(QDir::cleanPath(holding(true))).isSymLink()) {
            ASSERT_TRUE(QFile::remove(QDir::cleanPath(holding(true))));
            ASSERT_TRUE(QDir().mkpath(holding(true)));
        }
    }
}

// The plans' folder replaced by a link to a folder outside the office: no plan is written there,
// the e-mail stays ready with its files where they were, and the refusal is said.
TEST_F(Filing, APlansFolderThatIsALinkTakesNoPlan)
{
    const Filed f = add(Mail(QStringLiteral("Plans elsewhere"), true, m_company, m_contact));
    const QString plans = QDir::cleanPath(QFileInfo(filingPlanPath(f.emailId)).path());
    const QString outside = m_tmp.path() + QStringLiteral("/outside-plans");
    ASSERT_TRUE(QDir().mkpath(outside));
    QDir(plans).removeRecursively();
    ASSERT_TRUE(QFile::link(outside, plans));
    EXPECT_FALSE(file(f));
    EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    EXPECT_EQ(status(f.emailId), 1);
    EXPECT_TRUE(QFile::exists(holding(true) + f.uniqueId + QStringLiteral(".eml")));
    EXPECT_TRUE(filesIn(companyMail()).isEmpty());
    EXPECT_TRUE(everything().contains(QStringLiteral("is a link or a file, not a folder"))) << everything().toStdString();
}

// A link planted in the plans' folder under the name a plan is written under before it takes its
// own (a company's document as its target): outside a filing batch the plan is written there
// first, as a file of its own; the document keeps its bytes, and the plan is carried out.
TEST_F(Filing, APlanIsNeverWrittenThroughALinkInThePlansFolder)
{
    const Filed f = add(Mail(QStringLiteral("Staging name taken"), true, m_company, m_contact));
    const QString document = m_docs + QStringLiteral("Companies/Alpha/contract.pdf");
    writeFile(document, "the only signed copy");
    const QString staging = filingPlanPath(f.emailId) + QStringLiteral(".new");
    QDir().mkpath(QFileInfo(staging).path());
    ASSERT_TRUE(QFile::link(document, staging));
    ASSERT_TRUE(QDir().mkpath(companyMail()));
    const QString held = holding(true) + f.uniqueId + QStringLiteral(".eml");
    FilingPlan plan{f.emailId, {{held, companyMail() + QStringLiteral("staged.eml"), 0, {}}}};
    ASSERT_EQ(FilingBatch::current(), nullptr);
    const Status done = carryOutFilingPlan(plan, [](const QString &taken) { return taken; });
    EXPECT_TRUE(done) << done.errorText().toStdString();
    EXPECT_EQ(contentOf(document), QByteArray("the only signed copy"));
    EXPECT_TRUE(QFile::exists(companyMail() + QStringLiteral("staged.eml")));
    EXPECT_EQ(email(f.emailId, QStringLiteral("EmailDocFileName")).toString(), QStringLiteral("staged.eml"));
    EXPECT_FALSE(QFileInfo(staging).isSymLink());
}

// An attachment folder replaced by a link to a folder outside the office: the message is filed,
// the attachment stays in the holding area, and nothing goes outside.
TEST_F(Filing, AnAttachmentFolderThatLeadsOutTakesNoAttachment)
{
    setParam(QStringLiteral("ExploreFolderName_Mail_Inbox_Attach"), QStringLiteral("Attachments"));
    const Filed f = add(Mail(QStringLiteral("Attachment folder away"), true, m_company, m_contact).with({QStringLiteral("away.pdf")}));
    const QString outside = m_tmp.path() + QStringLiteral("/outside-attachments");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(companyMail()));
    ASSERT_TRUE(QFile::link(outside, companyMail() + QStringLiteral("Attachments")));
    file(f);
    EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    EXPECT_TRUE(QFile::exists(holding(true) + QStringLiteral("away.pdf")));
    EXPECT_EQ(status(f.emailId), 2) << everything().toStdString();
    EXPECT_TRUE(everything().contains(QStringLiteral("the attachments stay in the holding area"))) << everything().toStdString();
}

// A plan file larger than any plan could be (a sparse file of 100 GB, no disk used) is refused by
// name without being read, and set aside whole.
TEST_F(Filing, AHugePlanFileIsRefusedUnread)
{
    const Filed f = add(Mail(QStringLiteral("Huge plan"), true, m_company, m_contact));
    unallocate(f);
    const QString plan = filingPlanPath(f.emailId);
    QDir().mkpath(QFileInfo(plan).path());
    {
        QFile file(plan);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(100LL * 1024 * 1024 * 1024));
    }
    const Result<std::optional<FilingPlan>> read = readFilingPlan(f.emailId);
    EXPECT_FALSE(read);
    EXPECT_TRUE(read.errorText().contains(plan)) << read.errorText().toStdString();
    clearFinishedFilingPlans(m_mailbox);
    EXPECT_TRUE(everything().contains(plan + QStringLiteral(" is 107374182400 bytes long"))) << everything().toStdString();
    ASSERT_EQ(setAside(f.emailId).size(), 1);
    EXPECT_EQ(QFileInfo(QFileInfo(plan).path() + QLatin1Char('/') + setAside(f.emailId).first()).size(), 100LL * 1024 * 1024 * 1024);
}

// A filing that stopped after its moves and before its rows were saved, whose e-mail was then
// un-allocated: the next run puts the files back into the holding area, and the e-mail allocated
// again is filed with its message file.
TEST_F(Filing, AnInterruptedFilingOfAnEmailUnallocatedSinceIsPutBack)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    setParam(QStringLiteral("ExploreFolderName_Mail_Inbox_Attach"), QStringLiteral("Attachments"));
    const Filed f = add(Mail(QStringLiteral("Stopped then cleared"), true, m_company, m_contact).with({QStringLiteral("plan.pdf")}));
    run(emailDb(), QStringLiteral("CREATE TRIGGER stop BEFORE UPDATE OF EmailDocPath ON Email "
                                  "BEGIN SELECT RAISE(ABORT, 'stopped'); END"));
    EXPECT_TRUE(file(f));
    run(emailDb(), QStringLiteral("DROP TRIGGER stop"));
    ASSERT_FALSE(filesIn(companyMail()).isEmpty());
    ASSERT_TRUE(QFile::exists(filingPlanPath(f.emailId)));
    unallocate(f);

    clearFinishedFilingPlans(m_mailbox);
    EXPECT_FALSE(QFile::exists(filingPlanPath(f.emailId)));
    EXPECT_TRUE(filesIn(companyMail()).isEmpty());
    EXPECT_TRUE(filesIn(companyMail() + QStringLiteral("Attachments")).isEmpty());
    EXPECT_TRUE(QFile::exists(holding(true) + f.uniqueId + QStringLiteral(".eml")));
    EXPECT_TRUE(QFile::exists(holding(true) + QStringLiteral("plan.pdf")));

    run(emailDb(), QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyID_TEMP = ?, "
                                  "CompanyContactID = ? WHERE EmailID = ?"),
        {m_company, m_contact, f.emailId});
    m_ui.reset();
    EXPECT_TRUE(file(f));
    EXPECT_EQ(status(f.emailId), 2) << everything().toStdString();
    const QString filed = email(f.emailId, QStringLiteral("EmailDocPath")).toString() +
                          email(f.emailId, QStringLiteral("EmailDocFileName")).toString();
    EXPECT_TRUE(QFile::exists(filed)) << filed.toStdString();
    EXPECT_EQ(filesIn(companyMail()).size(), 1);
    EXPECT_FALSE(everything().contains(QStringLiteral("without it"))) << everything().toStdString();
}

// A filing stopped after its moves, whose e-mail was then un-allocated, and whose message file is
// found at both places when its files are put back: the held file is the e-mail's own, and the file
// in the document folder stays where it is whatever it holds, a copy of the held file (equal bytes
// show what a file holds, not that it is the copy filing put there) or another file that took the
// name meanwhile.
TEST_F(Filing, PuttingBackLeavesTheFileInTheDocumentFolderWhileTheHeldFileIsThere)
{
    struct Case {
        const char *name;
        bool sameBytes;
    };
    for (const Case c : {Case{"a copy of the held file", true}, Case{"another file that took the name", false}}) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        const Filed f = add(Mail(QStringLiteral("Both places %1").arg(c.sameBytes), true, m_company, m_contact));
        const QString held = holding(true) + f.uniqueId + QStringLiteral(".eml");
        const QByteArray message = contentOf(held);
        const QString filed = fileStoppingAfterTheMoves(f);
        ASSERT_FALSE(filed.isEmpty());
        ASSERT_TRUE(QFile::exists(filed));
        ASSERT_FALSE(QFile::exists(held));
        // The held file is back (a copy between file systems stopped before the original went, the
        // e-mail's own file from then on), and the document folder holds either a copy of it or
        // another file under its name.
        writeFile(held, message);
        recordAsImported(f.emailId, 0, held);
        if (!c.sameBytes) {
            ASSERT_TRUE(QFile::remove(filed));
            writeFile(filed, "another file that took the name");
        }
        const QByteArray atFiled = contentOf(filed);
        unallocate(f);
        m_ui.reset();

        clearFinishedFilingPlans(m_mailbox);
        EXPECT_EQ(contentOf(held), message);
        EXPECT_EQ(contentOf(filed), atFiled);
        EXPECT_FALSE(QFile::exists(filingPlanPath(f.emailId))) << everything().toStdString();
        EXPECT_EQ(errors(), QStringList());
        if (QFile::exists(filed)) {
            ASSERT_TRUE(QFile::remove(filed));
        }
    }
}

// An e-mail whose message file is missing is filed without it; a file in its folder under the
// name it would have had is another e-mail's when that e-mail's row names it, and its row is
// never pointed at that file: also when that file holds the very bytes recorded of the e-mail's own
// message (one message delivered twice, byte for byte, whose second held file has gone since),
// and however the other e-mail's row spells that folder.
TEST_F(Filing, AMissingMessageFileIsNeverReplacedByAnotherEmailsFileOfTheSameName)
{
    struct Case {
        const char *name;
        bool deliveredTwice; // else: a message of the same subject whose held file was never there
        const char *spelling; // how the first e-mail's row comes to spell its folder, after the folder
    };
    const Case cases[] = {{"another message of the same name", false, ""},
                          {"one message delivered twice", true, ""},
                          {"delivered twice, the other row spelling its folder with ./", true, "./"},
                          {"delivered twice, the other row spelling its folder through ..", true, "../Inbox//"}};
    for (const Case c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        const QString subject = c.deliveredTwice ? QStringLiteral("Delivered twice") : QStringLiteral("Same name");
        const Filed first = add(Mail(subject, true, m_company, m_contact));
        Filed second = c.deliveredTwice ? add(Mail(subject, true, m_company, m_contact))
                                        : add(Mail(subject, true, m_company, m_contact).withoutHoldingFile());
        second.sent = first.sent;
        run(emailDb(), QStringLiteral("UPDATE Email SET EmailSentDateTime = (SELECT EmailSentDateTime FROM Email WHERE "
                                      "EmailID = ?) WHERE EmailID = ?"),
            {first.emailId, second.emailId});
        const QString secondHeld = holding(true) + second.uniqueId + QStringLiteral(".eml");
        if (c.deliveredTwice) {
            ASSERT_EQ(contentOf(secondHeld), contentOf(holding(true) + first.uniqueId + QStringLiteral(".eml")));
            ASSERT_EQ(email(first.emailId, QStringLiteral("EmailDocSHA256")),
                      email(second.emailId, QStringLiteral("EmailDocSHA256")));
        }
        ASSERT_TRUE(file(first));
        ASSERT_EQ(status(first.emailId), 2);
        const QString firstFile = email(first.emailId, QStringLiteral("EmailDocFileName")).toString();
        ASSERT_TRUE(QFile::exists(companyMail() + firstFile));
        const QByteArray bytes = contentOf(companyMail() + firstFile);
        if (c.deliveredTwice) {
            ASSERT_TRUE(QFile::remove(secondHeld));
        }
        const QString spelt = companyMail() + QString::fromUtf8(c.spelling);
        run(emailDb(), QStringLiteral("UPDATE Email SET EmailDocPath = ? WHERE EmailID = ?"), {spelt, first.emailId});

        m_ui.reset();
        EXPECT_TRUE(file(second));
        EXPECT_EQ(status(second.emailId), 2) << everything().toStdString();
        EXPECT_FALSE(email(second.emailId, QStringLiteral("EmailDocPath")).toString() == companyMail() &&
                     email(second.emailId, QStringLiteral("EmailDocFileName")).toString() == firstFile)
            << "the e-mail was pointed at another e-mail's file";
        EXPECT_TRUE(email(second.emailId, QStringLiteral("FilingNote")).toString().contains(QStringLiteral("missing")))
            << email(second.emailId, QStringLiteral("FilingNote")).toString().toStdString();
        EXPECT_TRUE(filesIn(companyMail()).contains(firstFile));
        EXPECT_EQ(contentOf(companyMail() + firstFile), bytes);
        EXPECT_EQ(email(first.emailId, QStringLiteral("EmailDocFileName")).toString(), firstFile);
    }
    // One filed message a case, the first e-mail's.
    EXPECT_EQ(filesIn(companyMail()).size(), static_cast<qsizetype>(std::size(cases)));
}

// An e-mail whose holding file is missing takes a file of exactly its filed name in its folder as
// its message only when it holds the e-mail's message (an earlier filing moved it there and
// stopped); a letter saved there by hand under that name is left as it is and named by no row.
TEST_F(Filing, AMissingMessageFileIsFoundInItsFolderOnlyByItsBytes)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    struct Case {
        const char *name;
        bool own;
    };
    for (const Case c : {Case{"its own message left there", true}, Case{"a letter saved there by hand", false}}) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        const Filed f = add(Mail(QStringLiteral("Left there %1").arg(c.own), true, m_company, m_contact));
        QString companyName;
        QString initials;
        Getf_EmailMessageFileName3(static_cast<qint32>(m_company), static_cast<qint32>(m_contact), companyName, initials);
        const QString there =
            companyMail() + Getx_EmailMessageFileName3(f.sent, companyName, initials, f.mail.subject, QString(), QString());
        const QString held = holding(true) + f.uniqueId + QStringLiteral(".eml");
        const QByteArray letter("Subject: Letter from a client\r\n\r\nSaved by hand.\r\n");
        ASSERT_TRUE(QDir().mkpath(companyMail()));
        if (c.own) {
            ASSERT_TRUE(QFile::rename(held, there));
        } else {
            ASSERT_TRUE(QFile::remove(held));
            writeFile(there, letter);
        }
        EXPECT_TRUE(file(f));
        EXPECT_EQ(status(f.emailId), 2) << everything().toStdString();
        const QString named = email(f.emailId, QStringLiteral("EmailDocPath")).toString() +
                              email(f.emailId, QStringLiteral("EmailDocFileName")).toString();
        EXPECT_EQ(named == there, c.own) << named.toStdString();
        if (!c.own) {
            EXPECT_EQ(contentOf(there), letter);
            EXPECT_TRUE(email(f.emailId, QStringLiteral("FilingNote")).toString().contains(QStringLiteral("missing")));
        }
    }
}

TEST_F(Filing, AMessageAlreadyInItsCompanyFolderCountsAsMoved)
{
    const Filed f = add(Mail(QStringLiteral("Moved before"), true, m_company, m_contact));
    // A run that stopped after the move in the mail store left the message there.
    zym::mail::Folder clients = g_rdoFolderInbox.folder(QStringLiteral("Clients")).valueOr(zym::mail::Folder());
    if (clients.isNull())
        clients = g_rdoFolderInbox.addFolder(QStringLiteral("Clients")).value();
    zym::mail::Folder alpha = clients.folder(QStringLiteral("Alpha")).valueOr(zym::mail::Folder());
    if (alpha.isNull())
        alpha = clients.addFolder(QStringLiteral("Alpha")).value();
    zym::mail::Message message = emGetf_MessageFromID(g_rdoSession, f.uniqueId);
    ASSERT_FALSE(message.isNull());
    ASSERT_TRUE(message.move(alpha));
    EXPECT_TRUE(file(f));
    EXPECT_EQ(status(f.emailId), 2) << everything().toStdString();
    EXPECT_EQ(storeFolderOf(f.uniqueId), QStringLiteral("Inbox/Clients/Alpha"));
}

// A filed e-mail whose message lies in the Inbox or Sent Items is unfiled by the check only when
// filing would have put the message elsewhere.
TEST_F(Filing, IntegrityCheckKeepsFiledEmailsWhoseMessageIsWhereFilingPutIt)
{
    struct Case {
        const char *name;
        bool inbound;
        const char *folderSetting; // FolderLorn_Inbox or FolderLorn_SentItems
        bool privateFolders;
        bool outlookFiling;
        bool kept;
    };
    const Case cases[] = {
        {"company folders in the mail store", true, "Inbox", true, true, false},
        {"no filing folder: filed mail stays in the Inbox", true, "", false, true, true},
        {"the Inbox named as the filing folder", true, "Inbox", false, true, true},
        {"another filing folder", true, "Filed", false, true, false},
        {"mail-store filing off", true, "Filed", true, false, true},
        {"sent, no filing folder", false, "", false, true, true},
        {"sent, company folders", false, "", true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(agentIni(), QStringLiteral("Folders"),
                 c.inbound ? QStringLiteral("FolderLorn_Inbox") : QStringLiteral("FolderLorn_SentItems"),
                 QLatin1String(c.folderSetting));
        setParam(QStringLiteral("FileToOutlookPrivateFolderYN"), c.privateFolders ? QStringLiteral("-1") : QStringLiteral("0"));
        setParam(QStringLiteral("FileToOutlookYN"), c.outlookFiling ? QStringLiteral("-1") : QStringLiteral("0"));
        const Filed f = add(Mail(QString::fromLatin1(c.name), c.inbound, m_company, m_contact));
        run(emailDb(), QStringLiteral("UPDATE Email SET FiledStatusID = 2 WHERE EmailID = ?"), {f.emailId});
        m_ui.queueInput(QStringLiteral("100000"));
        emCheck_Integrity(m_mailbox);
        EXPECT_EQ(count(emailDb(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailID = ?"), {f.emailId}), c.kept ? 1 : 0);
        EXPECT_EQ(errors(), QStringList()) << everything().toStdString();
        run(emailDb(), QStringLiteral("UPDATE Email SET FiledStatusID = 4 WHERE EmailID = ?"), {f.emailId});
        writeIni(agentIni(), QStringLiteral("Folders"), QStringLiteral("FolderLorn_Inbox"), QStringLiteral("Inbox"));
        writeIni(agentIni(), QStringLiteral("Folders"), QStringLiteral("FolderLorn_SentItems"), QStringLiteral("Sent Items"));
        m_ui.reset();
    }
}

TEST_F(Filing, AnActionThatCannotBeSavedLeavesTheEmailReady)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    const Filed f = add(Mail(QStringLiteral("Held up"), true, m_company, m_contact));
    // Another program reads the action file while the filing is saved: the save cannot finish. The
    // action is written with the e-mail's other writes, through the e-mail handle.
    ASSERT_NE(EmailDB(), nullptr);
    const int wait = EmailDB()->busyTimeout();
    EmailDB()->setBusyTimeout(200);
    run(actionDb(), QStringLiteral("BEGIN"));
    ASSERT_TRUE(actionDb().queryValue(QStringLiteral("SELECT COUNT(*) FROM Action")));
    EXPECT_TRUE(file(f));
    run(actionDb(), QStringLiteral("COMMIT"));
    EmailDB()->setBusyTimeout(wait);
    EXPECT_EQ(status(f.emailId), 1) << everything().toStdString();
    EXPECT_TRUE(email(f.emailId, QStringLiteral("ActionID")).isNull());
    EXPECT_EQ(count(actionDb(), QStringLiteral("SELECT COUNT(*) FROM Action WHERE OutlookMsgUniqueID = ?"), {f.uniqueId}), 0);
    EXPECT_TRUE(everything().contains(QStringLiteral("could not be saved"))) << everything().toStdString();

    // With the reader gone the next run records the action and the e-mail is filed.
    m_ui.reset();
    EXPECT_TRUE(file(f));
    EXPECT_EQ(status(f.emailId), 2) << everything().toStdString();
    EXPECT_EQ(count(actionDb(), QStringLiteral("SELECT COUNT(*) FROM Action WHERE OutlookMsgUniqueID = ?"), {f.uniqueId}), 1);
}

// The e-mails of a run are saved a batch at a time: a batch whose save fails (here a reader holds
// the e-mail file; a run killed before the commit leaves the same) keeps every e-mail of it ready,
// with its moved files and their plans, and the next run files each of them once.
TEST_F(Filing, ABatchThatIsNotSavedIsFiledOnceByTheNextRun)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    setParam(QStringLiteral("ExploreFolderName_Mail_Inbox_Attach"), QStringLiteral("Attachments"));
    const QList<Filed> mails{add(Mail(QStringLiteral("Batch one"), true, m_company, m_contact).with({QStringLiteral("one.pdf")})),
                             add(Mail(QStringLiteral("Batch two"), true, m_company, m_contact, m_job)),
                             add(Mail(QStringLiteral("Batch three"), true, m_company, m_contact))};
    ASSERT_NE(EmailDB(), nullptr);
    const int wait = EmailDB()->busyTimeout();
    EmailDB()->setBusyTimeout(200);
    run(emailDb(), QStringLiteral("BEGIN"));
    ASSERT_TRUE(emailDb().queryValue(QStringLiteral("SELECT COUNT(*) FROM Email")));
    emFileIt_All(m_mailbox);
    run(emailDb(), QStringLiteral("COMMIT"));
    EmailDB()->setBusyTimeout(wait);
    EXPECT_TRUE(everything().contains(QStringLiteral("The filing of the last 3 e-mail(s) could not be saved")))
        << everything().toStdString();
    for (const Filed &f : mails) {
        EXPECT_EQ(status(f.emailId), 1) << f.mail.subject.toStdString();
        EXPECT_TRUE(email(f.emailId, QStringLiteral("ActionID")).isNull());
        EXPECT_EQ(email(f.emailId, QStringLiteral("EmailDocPath")).toString(), holding(true));
        EXPECT_TRUE(QFile::exists(filingPlanPath(f.emailId))) << f.mail.subject.toStdString();
    }
    EXPECT_EQ(count(actionDb(), QStringLiteral("SELECT COUNT(*) FROM Action")), 0);
    EXPECT_EQ(filesIn(companyMail()).size(), 2);

    m_ui.reset();
    emFileIt_All(m_mailbox);
    EXPECT_EQ(errors(), QStringList());
    for (const Filed &f : mails) {
        EXPECT_EQ(status(f.emailId), 2) << f.mail.subject.toStdString() << everything().toStdString();
        EXPECT_EQ(count(actionDb(), QStringLiteral("SELECT COUNT(*) FROM Action WHERE OutlookMsgUniqueID = ?"), {f.uniqueId}),
                  1);
        EXPECT_FALSE(QFile::exists(filingPlanPath(f.emailId)));
        const QString path = email(f.emailId, QStringLiteral("EmailDocPath")).toString();
        EXPECT_TRUE(QFile::exists(path + email(f.emailId, QStringLiteral("EmailDocFileName")).toString()));
    }
    EXPECT_EQ(filesIn(companyMail()).size(), 2);
    EXPECT_EQ(filesIn(companyMail() + QStringLiteral("Attachments")), QStringList{QStringLiteral("one.pdf")});
    EXPECT_EQ(filesIn(holding(true)), QStringList());
    EXPECT_EQ(count(mainDb(), QStringLiteral("SELECT COUNT(*) FROM JobCompanyContact WHERE JobID = ? AND CompanyContactID = ?"),
                    {m_job, m_contact}),
              1);
}

// A run stopped after the commit that filed its e-mails and before their plans were deleted leaves
// plans of filed e-mails, and one stopped while it replaced a plan leaves the replacement's file
// beside it: the next filing run deletes those of filed e-mails and every replacement's file, and
// leaves the plans of ready ones to their filing.
TEST_F(Filing, PlansOfFiledEmailsAreClearedByTheNextRun)
{
    const Filed filed = add(Mail(QStringLiteral("Filed"), true, m_company, m_contact));
    const Filed ready = add(Mail(QStringLiteral("Ready"), true, m_company, m_contact).notReady());
    ASSERT_TRUE(file(filed));
    ASSERT_EQ(status(filed.emailId), 2);
    const QString replacement = QStringLiteral(".new");
    writeFile(filingPlanPath(filed.emailId), "left behind");
    writeFile(filingPlanPath(filed.emailId) + replacement, "half written");
    writeFile(filingPlanPath(ready.emailId), "still wanted");
    writeFile(filingPlanPath(ready.emailId) + replacement, "half written");
    emFileIt_All(m_mailbox);
    EXPECT_FALSE(QFile::exists(filingPlanPath(filed.emailId)));
    EXPECT_FALSE(QFile::exists(filingPlanPath(filed.emailId) + replacement));
    EXPECT_TRUE(QFile::exists(filingPlanPath(ready.emailId)));
    EXPECT_FALSE(QFile::exists(filingPlanPath(ready.emailId) + replacement));
}

// Within a run, a plan is written over the file of a plan whose e-mail a commit has filed; the
// new text replaces the old one whole, even where it is shorter. A spare that another program
// cleared meanwhile costs nothing but a new file, and when the run ends no spare is left.
TEST_F(Filing, APlanIsWrittenOverTheFileOfAFinishedOne)
{
    const QString folder = QFileInfo(filingPlanPath(1)).path() + QLatin1Char('/');
    const auto inode = [](const QString &path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    struct Case {
        const char *name;
        bool spareCleared;
    };
    for (const Case c : {Case{"spare kept", false}, Case{"spare cleared by another program", true}}) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        const Filed first = add(Mail(QStringLiteral("A first e-mail whose subject makes a long plan"), true, m_company, m_contact)
                                    .with({QStringLiteral("drawing.pdf")}));
        const Filed second = add(Mail(QStringLiteral("Short"), true, m_company, m_contact));
        {
            ASSERT_NE(EmailDB(), nullptr);
            FilingBatch batch(*EmailDB());
            ASSERT_TRUE(file(first));
            const qint64 longPlan = QFileInfo(filingPlanPath(first.emailId)).size();
            ASSERT_TRUE(batch.commit());
            EXPECT_FALSE(QFile::exists(filingPlanPath(first.emailId)));
            const QString spare = folder + QString::number(first.emailId) + QStringLiteral(".spare");
            const ino_t spareInode = inode(spare);
            ASSERT_NE(spareInode, ino_t(0)) << filesIn(folder).join(',').toStdString();
            if (c.spareCleared) {
                ASSERT_TRUE(QFile::remove(spare));
            }

            ASSERT_TRUE(file(second));
            EXPECT_FALSE(QFile::exists(spare));
            // A cleared spare's inode number may be given to the new file: only a kept one is compared.
            if (!c.spareCleared) {
                EXPECT_EQ(inode(filingPlanPath(second.emailId)), spareInode);
            }
            EXPECT_LT(QFileInfo(filingPlanPath(second.emailId)).size(), longPlan);
            const Result<std::optional<FilingPlan>> plan = readFilingPlan(second.emailId);
            ASSERT_TRUE(plan) << plan.errorText().toStdString();
            ASSERT_TRUE(plan.value().has_value());
            ASSERT_EQ(plan.value()->moves.size(), 1);
            const QString moved = plan.value()->moves.first().destination;
            EXPECT_EQ(QFileInfo(moved).path() + QLatin1Char('/'), companyMail());
            EXPECT_TRUE(QFile::exists(moved));
        }
        for (const Filed &f : {first, second})
            EXPECT_EQ(status(f.emailId), 2) << everything().toStdString();
        EXPECT_EQ(filesIn(folder), QStringList());
        EXPECT_EQ(errors(), QStringList());
    }
}

// In a batch the message's new text (flagged FILED) is flushed with the batch's files: its old
// text stays in the folder's tmp/ until that flush, and goes with it.
TEST_F(Filing, TheMessagesOldTextIsKeptUntilTheBatchFlushes)
{
    const Filed f = add(Mail(QStringLiteral("Flagged"), true, m_company, m_contact));
    QStringList kept;
    {
        ASSERT_NE(EmailDB(), nullptr);
        FilingBatch batch(*EmailDB());
        ASSERT_TRUE(file(f));
        QDirIterator it(storePath(), {QStringLiteral("*")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).dir().dirName() == QLatin1String("tmp"))
                kept << path;
        }
        ASSERT_EQ(kept.size(), 1);
        QFile old(kept.first());
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        const QByteArray text = old.readAll();
        EXPECT_TRUE(text.contains("Flagged"));
        EXPECT_FALSE(text.contains("FILED"));
        ASSERT_TRUE(batch.commit());
        EXPECT_FALSE(QFile::exists(kept.first()));
    }
    EXPECT_EQ(status(f.emailId), 2) << everything().toStdString();
}

// A filer's user writes the e-mail file (an allocation, an unallocation) while the agent files: the
// batch waits for that write to end instead of failing each of its e-mails as the file is locked,
// and the e-mails are filed; so does a batch that follows a commit within the run.
TEST_F(Filing, AnotherProgramWritingTheEmailFileMakesTheBatchWaitNotFail)
{
    for (const bool afterACommit : {false, true}) {
        SCOPED_TRACE(afterACommit ? "after a commit" : "first batch");
        m_ui.reset();
        batchWaitsForAnotherWriter(afterACommit);
    }
}

void Filing::batchWaitsForAnotherWriter(bool afterACommit)
{
    const Filed earlier = add(Mail(QStringLiteral("Filed before the commit"), true, m_company, m_contact));
    const Filed first = add(Mail(QStringLiteral("Filed while a user writes"), true, m_company, m_contact));
    const Filed second = add(Mail(QStringLiteral("And the next one"), true, m_company, m_contact));
    ASSERT_NE(EmailDB(), nullptr);
    FilingBatch batch(*EmailDB());
    if (afterACommit) {
        batch.nextEmail();
        EXPECT_TRUE(file(earlier));
        ASSERT_TRUE(batch.commit());
        ASSERT_EQ(status(earlier.emailId), 2);
    }
    std::atomic<bool> holding{false};
    std::atomic<bool> committed{false};
    std::thread user([&] {
        Result<Database> other = Database::open(layout().emailFile());
        ASSERT_TRUE(other) << other.errorText().toStdString();
        ASSERT_TRUE(other.value().execute(QStringLiteral("BEGIN IMMEDIATE")));
        ASSERT_TRUE(other.value().execute(QStringLiteral("UPDATE Email SET BodyText = BodyText WHERE EmailID = ?"),
                                          {first.emailId}));
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        committed = static_cast<bool>(other.value().execute(QStringLiteral("COMMIT")));
    });
    while (!holding)
        std::this_thread::yield();
    for (const Filed &f : {first, second}) {
        batch.nextEmail();
        EXPECT_TRUE(file(f)) << everything().toStdString();
    }
    EXPECT_TRUE(batch.commit());
    user.join();
    EXPECT_TRUE(committed);
    for (const Filed &f : {first, second})
        EXPECT_EQ(status(f.emailId), 2) << everything().toStdString();
    EXPECT_EQ(errors(), QStringList());
}

// The plans' folder is made by the first plan of the program; one taken away during the run is
// made again by the next plan.
TEST_F(Filing, ThePlansFolderTakenAwayDuringARunIsMadeAgain)
{
    const Filed first = add(Mail(QStringLiteral("Before"), true, m_company, m_contact));
    const Filed second = add(Mail(QStringLiteral("After"), true, m_company, m_contact));
    ASSERT_TRUE(file(first));
    const QString folder = QFileInfo(filingPlanPath(first.emailId)).path();
    ASSERT_TRUE(QDir(folder).exists());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_TRUE(file(second)) << everything().toStdString();
    EXPECT_EQ(status(second.emailId), 2);
    EXPECT_EQ(errors(), QStringList());
}

// A run stopped after its commit leaves the spare plan files it kept: the next run deletes them.
TEST_F(Filing, SparePlansLeftByAStoppedRunAreCleared)
{
    const QString spare = QFileInfo(filingPlanPath(1)).path() + QStringLiteral("/7.spare");
    writeFile(spare, "an old plan");
    emFileIt_All(m_mailbox);
    EXPECT_FALSE(QFile::exists(spare));
}

// An e-mail whose action is refused undoes only its own writes: the e-mails before and after it in
// the batch are filed.
TEST_F(Filing, AnEmailThatFailsInABatchLeavesTheOthersFiled)
{
    const Filed before = add(Mail(QStringLiteral("Before"), true, m_company, m_contact));
    const Filed refused = add(Mail(QStringLiteral("Refused"), true, m_company, m_contact));
    const Filed after = add(Mail(QStringLiteral("After"), true, m_company, m_contact));
    run(actionDb(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Action WHEN NEW.SubjectText = 'Refused' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    emFileIt_All(m_mailbox);
    EXPECT_EQ(status(before.emailId), 2) << everything().toStdString();
    EXPECT_EQ(status(after.emailId), 2) << everything().toStdString();
    EXPECT_EQ(status(refused.emailId), 1);
    EXPECT_TRUE(email(refused.emailId, QStringLiteral("ActionID")).isNull());
    EXPECT_EQ(count(actionDb(), QStringLiteral("SELECT COUNT(*) FROM Action")), 2);
    EXPECT_TRUE(everything().contains(QStringLiteral("No Action recorded"))) << everything().toStdString();
    EXPECT_FALSE(everything().contains(QStringLiteral("could not be saved")));
}

TEST_F(Filing, APersonalEmailAddsNoJobContactLink)
{
    const QString links = QStringLiteral("SELECT COUNT(*) FROM JobCompanyContact WHERE JobID = ? AND CompanyContactID = ?");
    // Where the personal e-mail is not put away its row stays and is marked filed.
    struct Case {
        const char *name;
        std::function<void()> setUp;
    };
    const Case cases[] = {
        {"personal folder off",
         [&] { writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("PersonalYN"), QStringLiteral("NO")); }},
        {"mail-store filing off", [&] { setParam(QStringLiteral("FileToOutlookYN"), QStringLiteral("0")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        const Filed personal = add(Mail(QString::fromLatin1(c.name), true, m_company, m_contact, m_job).asPersonal());
        ASSERT_TRUE(file(personal));
        EXPECT_EQ(status(personal.emailId), 2) << everything().toStdString();
        EXPECT_EQ(count(mainDb(), links, {m_job, m_contact}), 0);
        writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("PersonalYN"), QStringLiteral("YES"));
        setParam(QStringLiteral("FileToOutlookYN"), QStringLiteral("-1"));
        mainExec(QStringLiteral("DELETE FROM JobCompanyContact"));
    }

    // The same contact's business mail about the job links them.
    const Filed business = add(Mail(QStringLiteral("Site visit"), true, m_company, m_contact, m_job));
    ASSERT_TRUE(file(business));
    EXPECT_EQ(status(business.emailId), 2) << everything().toStdString();
    EXPECT_EQ(count(mainDb(), links, {m_job, m_contact}), 1);
}

// A batch links its e-mails' job contacts in one statement: two e-mails of one job and contact add
// one link, and a link that is there already is not added again.
TEST_F(Filing, ABatchLinksEachJobContactOnce)
{
    const QString links = QStringLiteral("SELECT COUNT(*) FROM JobCompanyContact WHERE JobID = ? AND CompanyContactID = ?");
    const Filed first = add(Mail(QStringLiteral("Site visit"), true, m_company, m_contact, m_job));
    const Filed second = add(Mail(QStringLiteral("Site visit again"), true, m_company, m_contact, m_job));
    const Filed noJob = add(Mail(QStringLiteral("No job"), true, m_company, m_contact));
    emFileIt_All(m_mailbox);
    for (const Filed *f : {&first, &second, &noJob})
        EXPECT_EQ(status(f->emailId), 2) << everything().toStdString();
    EXPECT_EQ(count(mainDb(), links, {m_job, m_contact}), 1);
    EXPECT_EQ(count(mainDb(), QStringLiteral("SELECT COUNT(*) FROM JobCompanyContact")), 1);

    const Filed third = add(Mail(QStringLiteral("Third visit"), true, m_company, m_contact, m_job));
    emFileIt_All(m_mailbox);
    EXPECT_EQ(status(third.emailId), 2);
    EXPECT_EQ(count(mainDb(), links, {m_job, m_contact}), 1);
}

TEST_F(Filing, AFiledNameThatIsTakenGetsAFreeNameAndTheFileThereStays)
{
    // Two e-mails of one subject from one contact in the same minute get the same filed name; the
    // holding files of the two even hold the same bytes.
    const Filed first = add(Mail(QStringLiteral("Same minute"), true, m_company, m_contact));
    Filed second = add(Mail(QStringLiteral("Same minute"), true, m_company, m_contact));
    second.sent = first.sent;
    ASSERT_TRUE(file(first)) << everything().toStdString();
    const QString name = QStringLiteral("2026-03-02 - alpha ltd - js - same minute-1001.eml");
    ASSERT_EQ(email(first.emailId, QStringLiteral("EmailDocFileName")).toString(), name);
    ASSERT_TRUE(file(second));
    EXPECT_EQ(status(second.emailId), 2) << everything().toStdString();
    const QString secondName = email(second.emailId, QStringLiteral("EmailDocFileName")).toString();
    EXPECT_NE(secondName, name);
    EXPECT_TRUE(secondName.startsWith(QStringLiteral("2026-03-02 - alpha ltd - js - same minute-1001_"))) << secondName.toStdString();
    QStringList both{name, secondName};
    both.sort();
    EXPECT_EQ(filesIn(companyMail()), both);

    // A file put there by hand under the name is kept as it is.
    const Filed third = add(Mail(QStringLiteral("By hand"), true, m_company, m_contact));
    const QString handName = QStringLiteral("2026-03-02 - alpha ltd - js - by hand-1003.eml");
    writeFile(companyMail() + handName, "kept by hand");
    ASSERT_TRUE(file(third));
    EXPECT_EQ(status(third.emailId), 2) << everything().toStdString();
    EXPECT_NE(email(third.emailId, QStringLiteral("EmailDocFileName")).toString(), handName);
    QFile kept(companyMail() + handName);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept by hand"));
    EXPECT_EQ(filesIn(companyMail()).size(), 4);
}

// The batch filing's workers: many e-mails of one subject, sent in the same minute, filed in one
// run into one folder, choose their names at once; each keeps a file of its own and nothing is
// written over, also where two message files hold the same bytes.
TEST_F(Filing, SameNamedEmailsFiledTogetherEachKeepTheirOwnFile)
{
    setFilingWorkers(4);
    const auto reset = qScopeGuard([] { setFilingWorkers(0); });
    QList<Filed> all;
    for (int i = 0; i < 80; ++i) {
        Filed f = add(Mail(QStringLiteral("Same minute"), true, m_company, m_contact).with({QStringLiteral("drawing %1.pdf").arg(i)}));
        // Every fourth message file says whose it is; the rest hold the same bytes.
        if (i % 4 == 0) {
            writeFile(holding(true) + f.uniqueId + QStringLiteral(".eml"), "own " + f.uniqueId.toUtf8());
            recordAsImported(f.emailId, 0, holding(true) + f.uniqueId + QStringLiteral(".eml"));
        }
        run(emailDb(), QStringLiteral("UPDATE Email SET EmailSentDateTime = '2026-03-02 10:01:00' WHERE EmailID = ?"), {f.emailId});
        all << f;
    }
    emFileIt_All(m_mailbox);
    QSet<QString> names;
    for (const Filed &f : all) {
        SCOPED_TRACE(f.uniqueId.toStdString());
        EXPECT_EQ(status(f.emailId), 2) << everything().toStdString();
        const QString path = email(f.emailId, QStringLiteral("EmailDocPath")).toString() +
                             email(f.emailId, QStringLiteral("EmailDocFileName")).toString();
        names << path;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray text = file.readAll();
        EXPECT_EQ(text.startsWith("own "), text == "own " + f.uniqueId.toUtf8());
        EXPECT_EQ(storeFolderOf(f.uniqueId), QStringLiteral("Inbox/Clients/Alpha"));
    }
    EXPECT_EQ(names.size(), all.size());
    EXPECT_EQ(filesIn(companyMail()).filter(QStringLiteral(".eml")).size(), all.size());
    EXPECT_EQ(count(emailDb(), QStringLiteral("SELECT COUNT(DISTINCT FileName) FROM EmailFile")), all.size());
    EXPECT_EQ(errors(), QStringList());
    EXPECT_TRUE(QDir(filingPlanFolder()).entryList(QDir::Files).filter(QStringLiteral(".plan")).isEmpty());
}

// The same e-mails filed by the workers and filed alone on the main thread leave the same rows,
// files, mail folders and log lines; one whose move fails stays ready with its reason, and those
// after it are filed.
TEST_F(Filing, FilingWithWorkersLeavesWhatFilingAloneLeaves)
{
    const auto reset = qScopeGuard([] { setFilingWorkers(0); });
    const QStringList subjects{QStringLiteral("Order 1"), QStringLiteral("Same"), QStringLiteral("Same"),
                               QStringLiteral("Blocked"), QStringLiteral("With files"), QStringLiteral("Job mail"),
                               QStringLiteral("Junk"), QStringLiteral("Private"), QStringLiteral("Colleague"),
                               QStringLiteral("No file"), QStringLiteral("Same"), QStringLiteral("Last")};
    struct Outcome {
        QStringList rows;
        QStringList log;
    };
    const auto fileAll = [&](int year, int workers) {
        m_year = year;
        m_added = 0;
        QList<Filed> set;
        for (int i = 0; i < subjects.size(); ++i) {
            const QString &subject = subjects.at(i);
            Mail m(subject, i % 5 != 4, m_company, m_contact, subject == QLatin1String("Job mail") ? m_job : 0);
            if (subject == QLatin1String("Junk"))
                m.asJunk();
            if (subject == QLatin1String("Private"))
                m.asPersonal();
            if (subject == QLatin1String("Colleague"))
                m.asInternal();
            if (subject == QLatin1String("No file"))
                m.withoutHoldingFile();
            if (subject == QLatin1String("With files"))
                m.with({QStringLiteral("plan %1.pdf").arg(year), QStringLiteral("note %1.txt").arg(year)});
            Filed f = add(m);
            if (subject == QLatin1String("Same"))
                run(emailDb(), QStringLiteral("UPDATE Email SET EmailSentDateTime = ? WHERE EmailID = ?"),
                    {QStringLiteral("%1-03-02 11:00:00").arg(year), f.emailId});
            set << f;
        }
        // A folder in the way of one e-mail's filed name: its move cannot be made.
        const QString blocked = Getx_EmailMessageFileName3(set.at(3).sent, QStringLiteral("Alpha Ltd"), QStringLiteral("JS"),
                                                           QStringLiteral("Blocked"), QString(), QString());
        EXPECT_TRUE(QDir().mkpath(companyMail() + blocked));
        setFilingWorkers(workers);
        QFile::remove(logPath());
        emFileIt_All(m_mailbox);
        Outcome o;
        o.log = logTexts();
        for (const Filed &f : set) {
            const QString uniqueId = f.uniqueId;
            const auto plain = [&](QString text) {
                text.replace(uniqueId, QStringLiteral("<id>"));
                text.replace(QString::number(year), QStringLiteral("<year>"));
                return text;
            };
            for (QString &line : o.log)
                line = plain(line);
            QStringList attachments;
            const Result<QList<QVariantMap>> files =
                emailDb().query(QStringLiteral("SELECT FileName FROM EmailFile WHERE EmailID = ? ORDER BY EmailFileID"), {f.emailId});
            for (const QVariantMap &row : files.value())
                attachments << plain(row.value(QStringLiteral("FileName")).toString());
            o.rows << plain(QStringLiteral("%1 | %2 | %3%4 | %5 | %6 | %7")
                                .arg(f.mail.subject)
                                .arg(status(f.emailId))
                                .arg(email(f.emailId, QStringLiteral("EmailDocPath")).toString(),
                                     email(f.emailId, QStringLiteral("EmailDocFileName")).toString(),
                                     email(f.emailId, QStringLiteral("FilingNote")).toString(), attachments.join(QLatin1Char(',')),
                                     storeFolderOf(f.uniqueId)));
        }
        // What stays ready is left out of the next run, its files put back.
        run(emailDb(), QStringLiteral("UPDATE Email SET FiledStatusID = 9 WHERE FiledStatusID = 1"));
        clearFinishedFilingPlans(m_mailbox);
        return o;
    };
    const Outcome alone = fileAll(2026, -1);
    const Outcome workers = fileAll(2027, 4);
    // Names made unique by the time they were chosen differ in that stamp only.
    const QRegularExpression stamp(QStringLiteral("_[0-9.]+(_[0-9]+)?\\.eml"));
    const auto unstamped = [&](QStringList lines) {
        for (QString &line : lines)
            line.replace(stamp, QStringLiteral("_<stamp>.eml"));
        return lines;
    };
    EXPECT_EQ(unstamped(workers.rows), unstamped(alone.rows));
    EXPECT_EQ(unstamped(workers.log), unstamped(alone.log));
    // The blocked e-mail stays ready with its reason; the ones after it are filed.
    EXPECT_TRUE(workers.rows.at(3).startsWith(QStringLiteral("Blocked | 1 |"))) << workers.rows.at(3).toStdString();
    EXPECT_EQ(errors().filter(QStringLiteral("Filing Cancelled for Blocked!")).size(), 2);
    for (int i : {4, 5, 9, 10, 11})
        EXPECT_TRUE(workers.rows.at(i).contains(QStringLiteral(" | 2 | "))) << workers.rows.at(i).toStdString();
}

// A run stopped while the workers hold e-mails finishes those: each e-mail is then filed, or
// ready with its file where its row names it; none is left moved and not saved. The next run
// files the rest.
TEST_F(Filing, AStopWhileTheWorkersHoldEmailsLeavesEachFiledOrReady)
{
    setFilingWorkers(4);
    const auto reset = qScopeGuard([] {
        setFilingWorkers(0);
        clearRunStop();
    });
    // Each blocked e-mail reports two errors: past the run's limit the run is asked to stop.
    QStringList obstacles;
    for (int i = 0; i < 30; ++i) {
        const Filed f = add(Mail(QStringLiteral("Blocked %1").arg(i), true, m_company, m_contact));
        obstacles << companyMail() + Getx_EmailMessageFileName3(f.sent, QStringLiteral("Alpha Ltd"), QStringLiteral("JS"),
                                                                f.mail.subject, QString(), QString());
        ASSERT_TRUE(QDir().mkpath(obstacles.last()));
    }
    QList<Filed> plain;
    for (int i = 0; i < 40; ++i)
        plain << add(Mail(QStringLiteral("Plain %1").arg(i), true, m_company, m_contact));
    emFileIt_All(m_mailbox);
    ASSERT_TRUE(Run_StopRequested());
    int filed = 0;
    for (const Filed &f : plain) {
        SCOPED_TRACE(f.mail.subject.toStdString());
        const QString path = email(f.emailId, QStringLiteral("EmailDocPath")).toString() +
                             email(f.emailId, QStringLiteral("EmailDocFileName")).toString();
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        EXPECT_TRUE(path.startsWith(status(f.emailId) == 2 ? companyMail() : holding(true))) << path.toStdString();
        EXPECT_FALSE(QFile::exists(filingPlanPath(f.emailId)));
        filed += status(f.emailId) == 2 ? 1 : 0;
    }
    // Those the workers held when the stop came were filed; those after them wait.
    EXPECT_GT(filed, 0);
    EXPECT_LT(filed, plain.size());

    clearRunStop();
    gnErrorCount = 0;
    for (const QString &obstacle : obstacles)
        ASSERT_TRUE(QDir().rmdir(obstacle));
    emFileIt_All(m_mailbox);
    EXPECT_EQ(count(emailDb(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 1")), 0) << everything().toStdString();
    EXPECT_EQ(filesIn(companyMail()).size(), 70);
    EXPECT_TRUE(QDir(filingPlanFolder()).entryList(QDir::Files).filter(QStringLiteral(".plan")).isEmpty());
}

} // namespace
} // namespace zym::test
