// Tests of the actions on selected e-mails: unallocate, unfile and delete with their rows and files, the questions asked first, a failed step keeping its line, and the holding-area clean-up.
#include "filer/filing/SelectedEmails.h"

#include "filer/filing/Allocation.h"
#include "filer/filing/FileOne.h"

#include "filer/lists/HoldingFiles.h"
#include "filer/lists/TreeKeys.h"

#include "filer/core/Globals.h"
#include "common/DocumentFolders.h"
#include "tests/filer/filing/FilingFixture.h"
#include "tests/support/WriteLockHolder.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zym::test {
namespace {

class SelectedEmails : public FilingFixture {
protected:
    static QString today() { return QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(" 09:00:00"); }

    // An e-mail allocated to company 1 and saved: Ready To File.
    qint64 readyMail(const QString &subject)
    {
        return addMail(subject, QStringLiteral("Bob Brown"), QStringLiteral("bob@acme.test"),
                       EmailRow{.filedStatus = 1, .sent = today(), .contactId = 2, .companyTemp = 1, .readyToFile = true});
    }
    // An e-mail filed into company 1's folder with an attachment beside it and its action.
    qint64 filedMail(const QString &subject, bool originated = false)
    {
        const qint64 email = addMail(subject, QStringLiteral("Bob Brown"), QStringLiteral("bob@acme.test"),
                                     EmailRow{.filedStatus = 2, .sent = today(), .contactId = 2, .companyTemp = 1});
        const QString name = subject + QStringLiteral(".eml");
        writeFile(filedFolder() + name);
        writeFile(filedFolder() + subject + QStringLiteral(" plan.pdf"), "plan");
        runIn(layout().actionFile(), QStringLiteral("INSERT INTO Action (OutlookMsgUniqueID, SubjectText) VALUES (?, ?)"),
              {QStringLiteral("msg-%1").arg(email), subject});
        const qint64 action = valueIn(layout().actionFile(), QStringLiteral("SELECT MAX(ActionID) FROM Action")).toLongLong();
        runIn(layout().actionFile(), QStringLiteral("INSERT INTO ActionCompanyContact (ActionID, CompanyContactID) VALUES (?, 2)"), {action});
        runIn(layout().actionFile(), QStringLiteral("INSERT INTO ActionFile (ActionID, FileName) VALUES (?, ?)"), {action, name});
        runIn(layout().emailFile(),
              QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = ?, ActionID = ?, OriginatedInActionLogYN = ? "
                             "WHERE EmailID = ?"),
              {filedFolder(), name, action, originated ? 1 : 0, email});
        runIn(layout().emailFile(), QStringLiteral("INSERT INTO EmailFile (EmailID, FileName) VALUES (?, ?)"),
              {email, subject + QStringLiteral(" plan.pdf")});
        recordContent(email, filedFolder() + name);
        recordContent(email, filedFolder() + subject + QStringLiteral(" plan.pdf"), subject + QStringLiteral(" plan.pdf"));
        return email;
    }
    QString filedFolder() const { return companyDocs() + QStringLiteral("Acme/Mail/Inbox/"); }
    // Exactly one error was shown since the last look, and it says each of the texts.
    void expectOneErrorSaying(const QStringList &texts)
    {
        const QStringList errors = takeErrors();
        const std::string said = errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(errors.size(), 1) << said;
        for (const QString &text : texts)
            EXPECT_TRUE(errors.join(QLatin1Char('\n')).contains(text)) << text.toStdString() << " not in: " << said;
    }
    // A Ready To File e-mail whose message the import held in the holding area under that name,
    // with those bytes recorded.
    qint64 heldMail(const QString &subject, const QString &fileName, const QByteArray &bytes = "message")
    {
        const qint64 email = readyMail(subject);
        runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = ? WHERE EmailID = ?"),
              {holdingFolder(), fileName, email});
        writeFile(holdingFolder() + fileName, bytes);
        recordContent(email, holdingFolder() + fileName);
        return email;
    }
    qint64 actionRows(qint64 actionId) const
    {
        return countIn(layout().actionFile(),
                       QStringLiteral("SELECT (SELECT COUNT(*) FROM Action WHERE ActionID = ?) + (SELECT COUNT(*) FROM "
                                      "ActionCompanyContact WHERE ActionID = ?) + (SELECT COUNT(*) FROM ActionFile WHERE "
                                      "ActionID = ?)"),
                       {actionId, actionId, actionId});
    }
};

TEST_F(SelectedEmails, WithoutAFocusedLineNothingIsDone)
{
    const qint64 email = readyMail(QStringLiteral("Ready"));
    showList(1);
    m_form.list.selection().clear();
    m_form.list.selection().setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_ui.reset();
    zUnAllocate(m_form);
    zDeleteEmails(m_form);
    EXPECT_EQ(emailRow(email).value(QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_EQ(listKeys(), QStringList{key(email)});
    EXPECT_EQ(m_form.destination.nodeCount(), 0); // not even rebuilt
    EXPECT_TRUE(m_ui.calls().empty());
}

// The selected e-mails go back to Not Allocated in Email and the work list, keeping what they were
// allocated to; lines not selected stay, a filed e-mail's line too; the destination tree is rebuilt.
TEST_F(SelectedEmails, UnallocateSendsTheSelectionBackKeepingTheAllocation)
{
    const qint64 first = readyMail(QStringLiteral("First"));
    const qint64 second = readyMail(QStringLiteral("Second"));
    const qint64 kept = readyMail(QStringLiteral("Not selected"));
    showList(1);
    gnTreeMode = kTreeModeClientJob;
    buildDestination(kTreeModeClientJob);
    ASSERT_EQ(m_form.destination.addNode(QStringLiteral("Com1@1"), key(first), QStringLiteral("node"), QString()), TreeAddError::None);
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 2 WHERE EmailID = ?"), {second});
    select({first, second});

    zUnAllocate(m_form);
    EXPECT_EQ(listKeys(), (QStringList{key(second), key(kept)}));
    for (const QVariantMap &row : {emailRow(first), listRow(first)}) {
        EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 3);
        EXPECT_EQ(row.value(QStringLiteral("ReadyToFileYN")).toInt(), 0);
        EXPECT_EQ(row.value(QStringLiteral("CompanyContactID")).toInt(), 2);
        EXPECT_EQ(row.value(QStringLiteral("LastUpdatedBYUserID")).toLongLong(), m_user);
    }
    EXPECT_EQ(emailRow(first).value(QStringLiteral("CompanyID_TEMP")).toInt(), 1);
    EXPECT_EQ(emailRow(second).value(QStringLiteral("FiledStatusID")).toInt(), 2);
    EXPECT_EQ(emailRow(kept).value(QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("\"Second\" is filed: unfile it before it is unallocated.")});
    EXPECT_EQ(m_form.destination.indexOfKey(key(first)), 0);
    EXPECT_NE(m_form.destination.indexOfKey(QStringLiteral("Com1@1")), 0);
}

// Another user deleted the e-mail after the list was loaded (or another workstation's agent filed
// it as junk, which leaves it no row): unallocate (from the list or from its folder node), unfile,
// delete and File-It each say so in one box, naming it by the subject the list shows, and change
// nothing: its line and its row of the work list stay, and so does the node it was unallocated
// from. Another selected e-mail is handled as ever, the gone one's box the only one.
TEST_F(SelectedEmails, AnActionOnAnEmailAnotherUserDeletedSaysSoAndChangesNothing)
{
    const struct {
        const char *name;
        qint32 list;
        std::function<void(qint64)> act;
        QString outcome;
    } cases[] = {
        {"unallocate", 1, [this](qint64) { zUnAllocate(m_form); }, QStringLiteral("it was not unallocated")},
        {"unallocate from its node", 1, [this](qint64 id) { zUnAllocate_2_One(&m_form.destination, static_cast<qint32>(id)); },
         QStringLiteral("it was not unallocated")},
        {"unfile", 2, [this](qint64) { zUnFile(m_form); }, QStringLiteral("it was not unfiled")},
        {"delete", 1, [this](qint64) { zDeleteEmails(m_form); }, QStringLiteral("Refresh takes its line off the list")},
        {"File-It", 1, [](qint64 id) { zFileOne(static_cast<qint32>(id)); },
         QStringLiteral("it was not handed over for filing")},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString subject = QStringLiteral("Gone %1").arg(++n);
        const qint64 gone = c.list == 2 ? filedMail(subject) : readyMail(subject);
        showList(c.list);
        gnTreeMode = kTreeModeClientJob;
        buildDestination(kTreeModeClientJob);
        ASSERT_EQ(m_form.destination.addNode(QStringLiteral("Com1@1"), key(gone), subject, QString()), TreeAddError::None);
        runIn(layout().emailFile(), QStringLiteral("DELETE FROM Email WHERE EmailID = ?"), {gone});
        const QVariantMap listed = listRow(gone);
        ASSERT_FALSE(listed.isEmpty());
        select({gone});
        m_ui.reset();

        c.act(gone);

        EXPECT_TRUE(listKeys().contains(key(gone)));
        EXPECT_EQ(listRow(gone), listed);
        if (QLatin1String(c.name) == QLatin1String("unallocate from its node")) {
            EXPECT_NE(m_form.destination.indexOfKey(key(gone)), 0);
        }
        EXPECT_EQ(takeErrors(),
                  QStringList{QStringLiteral("\"%1\" was deleted by another user after your list was loaded: %2.").arg(subject, c.outcome)});
    }

    // Two selected, one of them gone.
    const qint64 gone = readyMail(QStringLiteral("Gone with another"));
    const qint64 other = readyMail(QStringLiteral("Still there"));
    showList(1);
    runIn(layout().emailFile(), QStringLiteral("DELETE FROM Email WHERE EmailID = ?"), {gone});
    select({gone, other});
    m_ui.reset();
    zUnAllocate(m_form);
    EXPECT_TRUE(listKeys().contains(key(gone)));
    EXPECT_FALSE(listKeys().contains(key(other)));
    EXPECT_EQ(emailRow(other).value(QStringLiteral("FiledStatusID")).toInt(), 3);
    const QStringList told = takeErrors();
    ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(told.first().contains(QStringLiteral("\"Gone with another\" was deleted by another user after your list was "
                                                     "loaded: it was not unallocated.")))
        << told.first().toStdString();
}

// A block of selected lines leaves the list in one step once each of its e-mails is done, not one
// pass over the whole list per line; the line the action refused stays.
TEST_F(SelectedEmails, ABlockOfLinesLeavesTheListInOneStepAndARefusedLineStays)
{
    QList<qint64> block;
    const QString day = QDate::currentDate().toString(Qt::ISODate);
    for (int i = 0; i < 20; ++i)
        block << addMail(QStringLiteral("Ready %1").arg(i), QStringLiteral("Bob Brown"), QStringLiteral("bob@acme.test"),
                         EmailRow{.filedStatus = 1, .sent = day + QStringLiteral(" 09:%1:00").arg(i, 2, 10, QLatin1Char('0')),
                                  .contactId = 2, .companyTemp = 1, .readyToFile = true});
    const qint64 filedMeanwhile = block.at(10);
    showList(1);
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 2 WHERE EmailID = ?"), {filedMeanwhile});
    select(block);
    int removals = 0;
    QObject::connect(&m_form.list.model(), &QAbstractItemModel::rowsRemoved, [&removals] { ++removals; });

    zUnAllocate(m_form);
    EXPECT_EQ(listKeys(), QStringList{key(filedMeanwhile)});
    EXPECT_EQ(removals, 2); // the lines above the refused one, and those below it
    for (qint64 email : block) {
        SCOPED_TRACE(email);
        EXPECT_EQ(emailRow(email).value(QStringLiteral("FiledStatusID")).toInt(), email == filedMeanwhile ? 2 : 3);
    }
}

// The lock by which a run of the agent holds the mailbox, taken as a run takes it, for as long as
// the object lives; the file a killed run leaves, without the lock, when told so.
class MailboxRun {
public:
    MailboxRun(qint32 mailboxId, bool holding)
    {
        const QString path = emGetf_DocPathHoldingArea() + agentRunLockName(mailboxId);
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        EXPECT_GE(m_fd, 0) << path.toStdString();
        if (holding && m_fd >= 0) {
            EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
        }
    }
    ~MailboxRun()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    MailboxRun(const MailboxRun &) = delete;
    MailboxRun &operator=(const MailboxRun &) = delete;

private:
    int m_fd = -1;
};

// What the box says of an e-mail that has a filing plan: that the agent is filing it just now only
// while a run holds its mailbox; otherwise that a stopped run left the plan, named, which the
// mailbox's next run clears.
QString planBox(const QString &subject, const QString &notDone, bool runHolds, const QString &plan)
{
    return runHolds ? QStringLiteral("The agent is filing \"%1\" just now, so it was not %2. Please try again once the filing "
                                     "is done.")
                          .arg(subject, notDone)
                    : QStringLiteral("\"%1\" was not %2: a run of the agent that stopped part way through filing it left "
                                     "its filing plan %3, and no run of the agent is working on its mailbox now. The "
                                     "agent's next run for the mailbox (the scheduled one, or File It of this e-mail) "
                                     "finishes or clears the plan; please try again after it.")
                          .arg(subject, notDone, plan);
}

// An e-mail with a filing plan in the holding area is neither unallocated nor deleted: the user is
// told, and the line stays; whether a run of the agent holds the mailbox just now decides what.
// Once the plan is gone it can be.
TEST_F(SelectedEmails, AnEmailTheAgentIsFilingIsNeitherUnallocatedNorDeleted)
{
    const qint64 email = readyMail(QStringLiteral("Being filed"));
    ASSERT_TRUE(filingPlanFolder().startsWith(m_tmp.path())) << filingPlanFolder().toStdString();
    const QString plan = filingPlanFolder() + QString::number(email) + QStringLiteral(".plan");
    writeFile(plan);
    showList(1);
    for (const bool runHolds : {true, false}) {
        SCOPED_TRACE(runHolds ? "a run holds the mailbox" : "no run holds it");
        const MailboxRun run(static_cast<qint32>(m_mailbox), runHolds);
        select({email});
        m_ui.reset();
        zUnAllocate(m_form);
        EXPECT_EQ(emailRow(email).value(QStringLiteral("FiledStatusID")).toInt(), 1);
        EXPECT_EQ(listKeys(), QStringList{key(email)});
        select({email});
        zDeleteEmails(m_form);
        EXPECT_FALSE(emailRow(email).isEmpty());
        EXPECT_EQ(listKeys(), QStringList{key(email)});
        EXPECT_EQ(takeErrors(), (QStringList{planBox(QStringLiteral("Being filed"), QStringLiteral("unallocated"), runHolds, plan),
                                             planBox(QStringLiteral("Being filed"), QStringLiteral("deleted"), runHolds, plan)}));
    }

    ASSERT_TRUE(QFile::remove(plan));
    select({email});
    zUnAllocate(m_form);
    EXPECT_EQ(emailRow(email).value(QStringLiteral("FiledStatusID")).toInt(), 3);
}

// A filed e-mail with a filing plan in the holding area (a run filing it anew, or one stopped after
// saving its filing and before removing the plan) is not unfiled either: its files stay where the
// plan names them, with its action, and the user is told. Once the plan is gone it can be.
TEST_F(SelectedEmails, AFiledEmailWithAFilingPlanIsNotUnfiled)
{
    const qint64 email = filedMail(QStringLiteral("Plan left"));
    const qint64 action = emailRow(email).value(QStringLiteral("ActionID")).toLongLong();
    const QString plan = filingPlanFolder() + QString::number(email) + QStringLiteral(".plan");
    writeFile(plan);
    showList(2);
    for (const bool runHolds : {true, false}) {
        SCOPED_TRACE(runHolds ? "a run holds the mailbox" : "no run holds it");
        const MailboxRun run(static_cast<qint32>(m_mailbox), runHolds);
        select({email});
        m_ui.reset();

        zUnFile(m_form);
        EXPECT_EQ(listKeys(), QStringList{key(email)});
        for (const QVariantMap &row : {emailRow(email), listRow(email)}) {
            EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 2);
            EXPECT_EQ(row.value(QStringLiteral("EmailDocPath")).toString(), filedFolder());
            EXPECT_EQ(row.value(QStringLiteral("ActionID")).toLongLong(), action);
        }
        EXPECT_TRUE(QFile::exists(filedFolder() + QStringLiteral("Plan left.eml")));
        EXPECT_TRUE(QFile::exists(filedFolder() + QStringLiteral("Plan left plan.pdf")));
        EXPECT_FALSE(QFile::exists(holdingFolder() + QStringLiteral("Plan left.eml")));
        EXPECT_EQ(actionRows(action), 3);
        EXPECT_EQ(takeErrors(), QStringList{planBox(QStringLiteral("Plan left"), QStringLiteral("unfiled"), runHolds, plan)});
    }

    ASSERT_TRUE(QFile::remove(plan));
    select({email});
    zUnFile(m_form);
    EXPECT_EQ(emailRow(email).value(QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_EQ(actionRows(action), 0);
}

// An e-mail the list loaded as filed holds what the list knows of it, so only its being filed keeps
// Unallocate off it: from the selection and from its node alike it is refused with its reason,
// and it stays filed with its document and action, in Email and in the work list.
TEST_F(SelectedEmails, AnEmailListedAsFiledIsNotUnallocated)
{
    const qint64 email = filedMail(QStringLiteral("Filed when listed"));
    const qint64 action = emailRow(email).value(QStringLiteral("ActionID")).toLongLong();
    struct Way {
        const char *name;
        std::function<void()> unallocate;
    };
    const Way ways[] = {
        {"the selected line", [&] {
             select({email});
             zUnAllocate(m_form);
         }},
        {"its node", [&] { zUnAllocate_2_One(&m_form.destination, static_cast<qint32>(email)); }},
    };
    gnTreeMode = kTreeModeClientJob;
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        showList(2);
        buildDestination(kTreeModeClientJob);
        ASSERT_EQ(m_form.destination.addNode(QStringLiteral("Com1@1"), key(email), QStringLiteral("node"), QString()),
                  TreeAddError::None);
        m_ui.reset();

        way.unallocate();
        EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("\"Filed when listed\" is filed: unfile it before it is "
                                                           "unallocated.")});
        EXPECT_EQ(listKeys(), QStringList{key(email)});
        for (const QVariantMap &row : {emailRow(email), listRow(email)}) {
            EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 2);
            EXPECT_EQ(row.value(QStringLiteral("EmailDocPath")).toString(), filedFolder());
        }
        EXPECT_EQ(emailRow(email).value(QStringLiteral("ActionID")).toLongLong(), action);
        EXPECT_TRUE(QFile::exists(filedFolder() + QStringLiteral("Filed when listed.eml")));
        EXPECT_EQ(actionRows(action), 3);
    }
    EXPECT_NE(m_form.destination.indexOfKey(key(email)), 0);
}

// Unfile takes the filing back: the document and its attachment go back to the holding area under
// their names, Email and the work list name them and lose the action, and the action filing made
// goes with its rows; the next filing starts afresh.
TEST_F(SelectedEmails, UnfileMovesTheDocumentBackAndTakesTheActionAway)
{
    const qint64 email = filedMail(QStringLiteral("Survey report"));
    const qint64 other = filedMail(QStringLiteral("Other report"));
    const qint64 action = emailRow(email).value(QStringLiteral("ActionID")).toLongLong();
    const qint64 otherAction = emailRow(other).value(QStringLiteral("ActionID")).toLongLong();
    // A file of that name in the holding area already: the document takes a free name.
    writeFile(holdingFolder() + QStringLiteral("Survey report.eml"), "another message");
    showList(2);
    select({email});

    zUnFile(m_form);
    EXPECT_EQ(listKeys(), QStringList{key(other)});
    for (const QVariantMap &row : {emailRow(email), listRow(email)}) {
        EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 1);
        EXPECT_TRUE(row.value(QStringLiteral("ActionID")).isNull());
        EXPECT_EQ(row.value(QStringLiteral("EmailDocPath")).toString(), holdingFolder());
        EXPECT_EQ(row.value(QStringLiteral("EmailDocFileName")).toString(), QStringLiteral("Survey report_2.eml"));
    }
    EXPECT_FALSE(QFile::exists(filedFolder() + QStringLiteral("Survey report.eml")));
    EXPECT_TRUE(QFile::exists(holdingFolder() + QStringLiteral("Survey report_2.eml")));
    EXPECT_TRUE(QFile::exists(holdingFolder() + QStringLiteral("Survey report.eml")));
    EXPECT_FALSE(QFile::exists(filedFolder() + QStringLiteral("Survey report plan.pdf")));
    EXPECT_TRUE(QFile::exists(holdingFolder() + QStringLiteral("Survey report plan.pdf")));
    EXPECT_EQ(valueIn(layout().emailFile(), QStringLiteral("SELECT FileName FROM EmailFile WHERE EmailID = ?"), {email}).toString(),
              QStringLiteral("Survey report plan.pdf"));
    EXPECT_EQ(actionRows(action), 0);
    EXPECT_EQ(actionRows(otherAction), 3);
    EXPECT_TRUE(QFile::exists(filedFolder() + QStringLiteral("Other report.eml")));
    EXPECT_TRUE(takeErrors().isEmpty());
}

// An e-mail that came from a CRM action keeps that action: only its link goes.
TEST_F(SelectedEmails, UnfileLeavesTheCrmActionAnEmailCameFrom)
{
    const qint64 email = filedMail(QStringLiteral("From the CRM"), true);
    const qint64 action = emailRow(email).value(QStringLiteral("ActionID")).toLongLong();
    showList(2);
    select({email});
    zUnFile(m_form);
    EXPECT_TRUE(emailRow(email).value(QStringLiteral("ActionID")).isNull());
    EXPECT_EQ(actionRows(action), 3);
}

// A holding name another e-mail still holds, its file gone, is given to no file unfile brings back:
// another e-mail's row names its attachment there, and a plan left for a third e-mail takes a
// message file from there. Their filings would take the files brought back for their own.
TEST_F(SelectedEmails, UnfileGivesNoHoldingNameAnotherEmailStillHolds)
{
    const qint64 email = filedMail(QStringLiteral("Survey report"));
    const qint64 other = heldMail(QStringLiteral("Other report"), QStringLiteral("other.eml"));
    runIn(layout().emailFile(), QStringLiteral("INSERT INTO EmailFile (EmailID, FileName) VALUES (?, 'Survey report plan.pdf')"), {other});
    ASSERT_TRUE(QDir().mkpath(filingPlanFolder()));
    writeFile(filingPlanFolder() + QStringLiteral("999.plan"),
              QStringLiteral("{\"EmailID\": 999, \"Moves\": [{\"Source\": \"%1\", \"Destination\": \"%2\", \"EmailFileID\": 0}]}")
                  .arg(holdingFolder() + QStringLiteral("Survey report.eml"), filedFolder() + QStringLiteral("elsewhere.eml"))
                  .toUtf8());
    showList(2);
    select({email});

    zUnFile(m_form);
    EXPECT_EQ(emailRow(email).value(QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_EQ(emailRow(email).value(QStringLiteral("EmailDocFileName")).toString(), QStringLiteral("Survey report_2.eml"));
    EXPECT_EQ(valueIn(layout().emailFile(), QStringLiteral("SELECT FileName FROM EmailFile WHERE EmailID = ?"), {email}).toString(),
              QStringLiteral("Survey report plan_2.pdf"));
    EXPECT_TRUE(QFile::exists(holdingFolder() + QStringLiteral("Survey report_2.eml")));
    EXPECT_TRUE(QFile::exists(holdingFolder() + QStringLiteral("Survey report plan_2.pdf")));
    EXPECT_FALSE(QFile::exists(holdingFolder() + QStringLiteral("Survey report.eml")));
    EXPECT_FALSE(QFile::exists(holdingFolder() + QStringLiteral("Survey report plan.pdf")));
}

// The filer killed while an unfile writes its rows (another program holds the e-mail file, the PC
// is switched off): the e-mail is still filed, so its document and attachment must still be where
// its row says; nothing is left only in the holding area, where the clean-up would take it.
TEST_F(SelectedEmails, AFilerKilledDuringAnUnfileLeavesTheFiledDocumentInPlace)
{
    const qint64 email = filedMail(QStringLiteral("Killed"));
    showList(2);
    select({email});
    Result<Database> holder = Database::open(layout().emailFile());
    ASSERT_TRUE(holder.ok()) << holder.errorText().toStdString();
    ASSERT_TRUE(holder.value().executeScript(QStringLiteral("BEGIN IMMEDIATE")).ok());

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        zUnFile(m_form);
        ::_exit(0);
    }
    // The unfile waits on the held file after its file step; it is killed there.
    QDeadlineTimer deadline(3000);
    while (!QFile::exists(holdingFolder() + QStringLiteral("Killed.eml")) && !deadline.hasExpired())
        QThread::msleep(5);
    QThread::msleep(300);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the unfile ended before it was killed";
    ASSERT_TRUE(holder.value().executeScript(QStringLiteral("ROLLBACK")).ok());

    const QVariantMap row = emailRow(email);
    EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 2);
    EXPECT_EQ(row.value(QStringLiteral("EmailDocPath")).toString(), filedFolder());
    EXPECT_TRUE(QFile::exists(filedFolder() + QStringLiteral("Killed.eml")));
    EXPECT_TRUE(QFile::exists(filedFolder() + QStringLiteral("Killed plan.pdf")));

    // Unfiled again, it goes back whole.
    zUnFile(m_form);
    EXPECT_EQ(emailRow(email).value(QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_FALSE(QFile::exists(filedFolder() + QStringLiteral("Killed.eml")));
    EXPECT_TRUE(QFile::exists(emailRow(email).value(QStringLiteral("EmailDocPath")).toString() +
                              emailRow(email).value(QStringLiteral("EmailDocFileName")).toString()));
}

// A step that fails keeps its line and leaves everything as it was: an e-mail that is not filed is
// not unfiled; rows that cannot be written bring the moved files back.
TEST_F(SelectedEmails, AFailedUnfileKeepsItsLineAndItsFiles)
{
    const qint64 email = filedMail(QStringLiteral("Locked"));
    showList(2);
    runIn(layout().emailFile(), QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF FiledStatusID ON Email "
                                               "BEGIN SELECT RAISE(ABORT, 'no unfiling'); END"));
    select({email});
    zUnFile(m_form);
    EXPECT_EQ(listKeys(), QStringList{key(email)});
    EXPECT_TRUE(QFile::exists(filedFolder() + QStringLiteral("Locked.eml")));
    EXPECT_TRUE(QFile::exists(filedFolder() + QStringLiteral("Locked plan.pdf")));
    EXPECT_FALSE(QFile::exists(holdingFolder() + QStringLiteral("Locked.eml")));
    EXPECT_EQ(emailRow(email).value(QStringLiteral("EmailDocPath")).toString(), filedFolder());
    EXPECT_EQ(actionRows(emailRow(email).value(QStringLiteral("ActionID")).toLongLong()), 3);
    EXPECT_FALSE(takeErrors().isEmpty());

    runIn(layout().emailFile(), QStringLiteral("DROP TRIGGER refuse"));
    const qint64 ready = readyMail(QStringLiteral("Not filed"));
    showList(1);
    select({ready});
    zUnFile(m_form);
    EXPECT_EQ(listKeys(), QStringList{key(ready)});
    EXPECT_EQ(emailRow(ready).value(QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("\"Not filed\" is not filed: there is nothing to unfile.")});
}

// Delete takes the e-mail's rows in one go and its files of the holding area; a document filed into
// a company folder stays. The list's lines go; a step that fails keeps its line and its file.
TEST_F(SelectedEmails, DeleteRemovesTheRowsAndOnlyHoldingAreaFiles)
{
    const qint64 held = readyMail(QStringLiteral("Held"));
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = 'held.eml' WHERE EmailID = ?"),
          {holdingFolder(), held});
    runIn(layout().emailFile(), QStringLiteral("INSERT INTO EmailFile (EmailID, FileName) VALUES (?, 'held plan.pdf')"), {held});
    runIn(layout().emailFile(), QStringLiteral("INSERT INTO EmailCompanyContact (EmailID, CompanyContactID) VALUES (?, 2)"), {held});
    writeFile(holdingFolder() + QStringLiteral("held.eml"));
    writeFile(holdingFolder() + QStringLiteral("held plan.pdf"), "plan");
    recordContent(held, holdingFolder() + QStringLiteral("held.eml"));
    recordContent(held, holdingFolder() + QStringLiteral("held plan.pdf"), QStringLiteral("held plan.pdf"));
    const qint64 filed = filedMail(QStringLiteral("Filed"));
    showList(2);
    select({filed});
    zDeleteEmails(m_form);
    EXPECT_TRUE(listKeys().isEmpty());
    EXPECT_TRUE(emailRow(filed).isEmpty());
    EXPECT_TRUE(QFile::exists(filedFolder() + QStringLiteral("Filed.eml")));
    EXPECT_TRUE(QFile::exists(filedFolder() + QStringLiteral("Filed plan.pdf")));

    showList(1);
    select({held});
    zDeleteEmails(m_form);
    EXPECT_TRUE(listKeys().isEmpty());
    EXPECT_TRUE(emailRow(held).isEmpty());
    EXPECT_TRUE(listRow(held).isEmpty());
    for (const char *table : {"EmailFile", "EmailCompanyContact"})
        EXPECT_EQ(countIn(layout().emailFile(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE EmailID = ?").arg(QLatin1String(table)),
                          {held}),
                  0);
    EXPECT_FALSE(QFile::exists(holdingFolder() + QStringLiteral("held.eml")));
    EXPECT_FALSE(QFile::exists(holdingFolder() + QStringLiteral("held plan.pdf")));

    const qint64 locked = readyMail(QStringLiteral("Locked"));
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = 'locked.eml' WHERE EmailID = ?"),
          {holdingFolder(), locked});
    writeFile(holdingFolder() + QStringLiteral("locked.eml"));
    showList(1);
    runInWork(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON yyEmail_List BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    select({locked});
    zDeleteEmails(m_form);
    EXPECT_EQ(listKeys(), QStringList{key(locked)});
    EXPECT_FALSE(emailRow(locked).isEmpty());
    EXPECT_TRUE(QFile::exists(holdingFolder() + QStringLiteral("locked.eml")));
}

// A file under the name of one of the e-mail's attachment rows that does not hold the bytes the
// import recorded of that attachment is someone else's: Unfile leaves it in the company's folder
// and Delete in the holding area, each naming it, while the e-mail's own files go.
TEST_F(SelectedEmails, UnfileAndDeleteTakeOnlyTheEmailsOwnAttachments)
{
    const qint64 filed = filedMail(QStringLiteral("Drawings"));
    const QString companysPlan = filedFolder() + QStringLiteral("Drawings plan.pdf");
    writeFile(companysPlan, "the company's own plan");
    showList(2);
    select({filed});
    zUnFile(m_form);
    EXPECT_EQ(emailRow(filed).value(QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_FALSE(QFile::exists(filedFolder() + QStringLiteral("Drawings.eml")));
    EXPECT_EQ(contentOf(companysPlan), QByteArray("the company's own plan"));
    EXPECT_FALSE(QFile::exists(holdingFolder() + QStringLiteral("Drawings plan.pdf")));
    const QStringList unfileErrors = takeErrors();
    ASSERT_EQ(unfileErrors.size(), 1);
    EXPECT_TRUE(unfileErrors.first().startsWith(QStringLiteral("\"%1\" stays where it is while \"Drawings\" is unfiled").arg(companysPlan)))
        << unfileErrors.first().toStdString();

    const qint64 held = readyMail(QStringLiteral("Held"));
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = 'held.eml' WHERE EmailID = ?"),
          {holdingFolder(), held});
    runIn(layout().emailFile(), QStringLiteral("INSERT INTO EmailFile (EmailID, FileName) VALUES (?, 'held plan.pdf')"), {held});
    writeFile(holdingFolder() + QStringLiteral("held.eml"));
    writeFile(holdingFolder() + QStringLiteral("held plan.pdf"), "plan");
    recordContent(held, holdingFolder() + QStringLiteral("held.eml"));
    recordContent(held, holdingFolder() + QStringLiteral("held plan.pdf"), QStringLiteral("held plan.pdf"));
    writeFile(holdingFolder() + QStringLiteral("held plan.pdf"), "a colleague's plan saved under that name");
    showList(1);
    select({held});
    zDeleteEmails(m_form);
    EXPECT_TRUE(emailRow(held).isEmpty());
    EXPECT_FALSE(QFile::exists(holdingFolder() + QStringLiteral("held.eml")));
    EXPECT_EQ(contentOf(holdingFolder() + QStringLiteral("held plan.pdf")), QByteArray("a colleague's plan saved under that name"));
    const QStringList deleteErrors = takeErrors();
    ASSERT_EQ(deleteErrors.size(), 1);
    EXPECT_TRUE(deleteErrors.first().startsWith(
        QStringLiteral("\"%1\" was left where it is as \"Held\" was deleted").arg(holdingFolder() + QStringLiteral("held plan.pdf"))))
        << deleteErrors.first().toStdString();
}

// Another workstation or the agent changed the e-mail after this list loaded it (here: another
// contact): unfile and delete find the row changed in their own write, change nothing, keep the
// line and the files, and say why.
TEST_F(SelectedEmails, UnfileAndDeleteLeaveAnEmailChangedSinceTheListLoadedIt)
{
    const qint64 filed = filedMail(QStringLiteral("Changed filed"));
    const qint64 ready = readyMail(QStringLiteral("Changed ready"));
    struct Case {
        const char *name;
        qint64 email;
        qint32 list;
        void (*act)(FilingForm &);
        QString told;
    };
    const Case cases[] = {
        {"unfile", filed, 2, zUnFile,
         QStringLiteral("\"Changed filed\" was given the contact \"Cat Cole\" by another user or by the agent after your "
                        "list was loaded, so it was not unfiled. Refresh shows it as it is now.")},
        {"delete", ready, 1, zDeleteEmails,
         QStringLiteral("\"Changed ready\" was allocated anew to the contact \"Cat Cole\" of \"Acme Ltd\" by another user "
                        "or by the agent after your list was loaded, so it was not deleted. Refresh shows it as it is now.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        showList(c.list);
        runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET CompanyContactID = 3 WHERE EmailID = ?"), {c.email});
        const QVariantMap before = emailRow(c.email);
        select({c.email});

        c.act(m_form);

        EXPECT_EQ(listKeys(), QStringList{key(c.email)});
        EXPECT_EQ(emailRow(c.email), before);
        EXPECT_EQ(takeErrors(), QStringList{c.told});
    }
    EXPECT_TRUE(QFile::exists(filedFolder() + QStringLiteral("Changed filed.eml")));
    EXPECT_TRUE(QFile::exists(filedFolder() + QStringLiteral("Changed filed plan.pdf")));
    EXPECT_FALSE(QFile::exists(holdingFolder() + QStringLiteral("Changed filed.eml")));
    EXPECT_EQ(actionRows(emailRow(filed).value(QStringLiteral("ActionID")).toLongLong()), 3);
}

// A row whose message file lies behind a link in the document folders or the holding area, to a
// folder elsewhere: neither unfile nor delete moves or deletes the file there.
TEST_F(SelectedEmails, UnfileAndDeleteReachNoFileThroughALink)
{
    const QString outside = m_tmp.path() + QStringLiteral("/outside/");
    ASSERT_TRUE(QDir().mkpath(outside));
    const qint64 filed = filedMail(QStringLiteral("Away"));
    ASSERT_TRUE(QFile::rename(filedFolder() + QStringLiteral("Away.eml"), outside + QStringLiteral("Away.eml")));
    ASSERT_TRUE(QFile::link(outside, filedFolder() + QStringLiteral("lnk")));
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET EmailDocPath = ? WHERE EmailID = ?"),
          {filedFolder() + QStringLiteral("lnk/"), filed});
    showList(2);
    select({filed});
    zUnFile(m_form);
    EXPECT_EQ(contentOf(outside + QStringLiteral("Away.eml")), QByteArray("message")) << takeErrors().join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(holdingFolder() + QStringLiteral("Away.eml")));

    const qint64 held = readyMail(QStringLiteral("Held away"));
    writeFile(outside + QStringLiteral("held.eml"));
    ASSERT_TRUE(QDir().mkpath(holdingFolder()));
    ASSERT_TRUE(QFile::link(outside, holdingFolder() + QStringLiteral("lnk")));
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = 'held.eml' WHERE EmailID = ?"),
          {holdingFolder() + QStringLiteral("lnk/"), held});
    showList(1);
    select({held});
    zDeleteEmails(m_form);
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("held.eml")));
}

// Unfile takes a filed file away only while it is the very file it copied back and holds the bytes
// of its copy. A file saved in the filed message's place while the unfile is under way (after its
// copies, held there as another program holds the e-mail file; the file is saved once the unfile is
// seen waiting for it) of the very size of the filed one with other bytes stays where it is with
// its bytes, whether saved as a new file under the name or written over the same file; the e-mail
// is unfiled from its copy, and what was left is said.
TEST_F(SelectedEmails, AFileSavedInTheFiledFilesPlaceWhileUnfileRunsStays)
{
    for (const bool writtenOver : {false, true}) {
        SCOPED_TRACE(writtenOver ? "the filed file written over" : "a new file saved under its name");
        const QString subject = writtenOver ? QStringLiteral("Written over") : QStringLiteral("Saved anew");
        const qint64 email = filedMail(subject);
        const QString filed = filedFolder() + subject + QStringLiteral(".eml");
        const QByteArray saved = "MESSAGE"; // as long as the filed "message"
        ASSERT_EQ(contentOf(filed).size(), saved.size());
        showList(2);
        select({email});
        WriteLockHolder holder(layout().emailFile());
        ASSERT_TRUE(holder.holding());
        const pid_t self = ::getpid();
        const pid_t unfiling = static_cast<pid_t>(::gettid());
        std::atomic<bool> savedThere{false};
        std::thread colleague([&] {
            QDeadlineTimer deadline(60000);
            while (!threadAsleep(self, unfiling) && !deadline.hasExpired())
                QThread::msleep(2);
            if (writtenOver) {
                QFile file(filed);
                savedThere = file.open(QIODevice::ReadWrite) && file.write(saved) == saved.size();
            } else {
                QFile file(filed + QStringLiteral(".saving"));
                savedThere = file.open(QIODevice::WriteOnly) && file.write(saved) == saved.size();
                file.close();
                savedThere = savedThere && ::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(filed).constData()) == 0;
            }
            holder.release();
        });

        zUnFile(m_form);
        colleague.join();

        ASSERT_TRUE(savedThere);
        EXPECT_EQ(contentOf(filed), saved);
        const QVariantMap row = emailRow(email);
        EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 1);
        EXPECT_EQ(row.value(QStringLiteral("EmailDocPath")).toString(), holdingFolder());
        EXPECT_EQ(contentOf(holdingFolder() + row.value(QStringLiteral("EmailDocFileName")).toString()), QByteArray("message"));
        expectOneErrorSaying({filed, QStringLiteral("could not be removed from where it was filed")});
        EXPECT_FALSE(QFile::exists(filingPlanFolder() + unfilePlanFileName(email)));
    }
}

// A folder on the way to the file that is a link, which the system does not follow, is the cause
// it names: the company's "Mail" folder put elsewhere and a link left in its place (to a folder
// outside the office, or to another folder inside it) leaves Unfile refused saying so, and that
// "Filed To" is right, never that it be corrected; the e-mail stays filed with its files. Delete of
// an e-mail whose holding folder is such a link deletes the rows and says which files were left
// where they are, and why.
TEST_F(SelectedEmails, ALinkOnTheWayIsNamedAsTheCauseOfWhatUnfileAndDeleteLeave)
{
    const struct {
        const char *name;
        bool outside;
    } cases[] = {{"a link to a folder outside the office", true}, {"a link to another folder inside it", false}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        const QString subject = QStringLiteral("Linked %1").arg(n);
        const qint64 filed = filedMail(subject);
        const QString mail = companyDocs() + QStringLiteral("Acme/Mail");
        const QString away = c.outside ? m_tmp.path() + QStringLiteral("/elsewhere-%1/Mail").arg(n)
                                       : companyDocs() + QStringLiteral("Acme/Mail moved %1").arg(n);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(away).path()));
        ASSERT_TRUE(QDir().rename(mail, away));
        ASSERT_EQ(::symlink(QFile::encodeName(c.outside ? away : QFileInfo(away).fileName()).constData(),
                            QFile::encodeName(mail).constData()),
                  0);
        showList(2);
        select({filed});
        zUnFile(m_form);
        const QString errors = takeErrors().join(QLatin1Char('\n'));
        EXPECT_TRUE(errors.contains(QStringLiteral("\"%1\" was not unfiled").arg(subject))) << errors.toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("reached through the link \"%1\"").arg(mail))) << errors.toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("\"Filed To\" is right: the link is the cause"))) << errors.toStdString();
        EXPECT_FALSE(errors.contains(QStringLiteral("Correct"))) << errors.toStdString();
        EXPECT_EQ(emailRow(filed).value(QStringLiteral("FiledStatusID")).toInt(), 2);
        EXPECT_EQ(contentOf(away + QStringLiteral("/Inbox/") + subject + QStringLiteral(".eml")), QByteArray("message"));
        ASSERT_TRUE(QFile::remove(mail));
        ASSERT_TRUE(QDir().rename(away, mail));

        const qint64 held = heldMail(subject + QStringLiteral(" held"), QStringLiteral("held %1.eml").arg(n));
        runIn(layout().emailFile(), QStringLiteral("INSERT INTO EmailFile (EmailID, FileName) VALUES (?, ?)"),
              {held, QStringLiteral("held plan %1.pdf").arg(n)});
        writeFile(holdingFolder() + QStringLiteral("held plan %1.pdf").arg(n), "plan");
        recordContent(held, holdingFolder() + QStringLiteral("held plan %1.pdf").arg(n), QStringLiteral("held plan %1.pdf").arg(n));
        const QString mailbox = holdingFolder().chopped(1);
        const QString moved = c.outside ? m_tmp.path() + QStringLiteral("/elsewhere-%1/MB").arg(n) : mailbox + QStringLiteral(" moved");
        ASSERT_TRUE(QDir().rename(mailbox, moved));
        ASSERT_EQ(::symlink(QFile::encodeName(c.outside ? moved : QFileInfo(moved).fileName()).constData(),
                            QFile::encodeName(mailbox).constData()),
                  0);
        showList(1);
        select({held});
        zDeleteEmails(m_form);
        const QString said = takeErrors().join(QLatin1Char('\n'));
        EXPECT_TRUE(emailRow(held).isEmpty());
        EXPECT_EQ(contentOf(moved + QStringLiteral("/held %1.eml").arg(n)), QByteArray("message"));
        EXPECT_EQ(contentOf(moved + QStringLiteral("/held plan %1.pdf").arg(n)), QByteArray("plan"));
        for (const QString &name : {QStringLiteral("held %1.eml").arg(n), QStringLiteral("held plan %1.pdf").arg(n)})
            EXPECT_TRUE(said.contains(QStringLiteral("\"%1/%2\"").arg(mailbox, name)) && said.contains(QStringLiteral("left where it is")))
                << name.toStdString() << " in: " << said.toStdString();
        EXPECT_TRUE(said.contains(mailbox + QStringLiteral("\", which the system does not follow"))) << said.toStdString();
        ASSERT_TRUE(QFile::remove(mailbox));
        ASSERT_TRUE(QDir().rename(moved, mailbox));
    }
}

// A file of the size the import recorded of the e-mail's message, holding other bytes, is not the
// e-mail's: the filed message written over with a text of the same length stays in the company's
// folder on Unfile, with the e-mail filed; a held message written over so stays in the holding area
// on Delete. Each is said.
TEST_F(SelectedEmails, UnfileAndDeleteLeaveAFileOfTheRecordedSizeWithOtherBytes)
{
    const qint64 filed = filedMail(QStringLiteral("Same size"));
    const QString filedFile = filedFolder() + QStringLiteral("Same size.eml");
    writeFile(filedFile, "MESSAGE");
    showList(2);
    select({filed});
    zUnFile(m_form);
    EXPECT_EQ(emailRow(filed).value(QStringLiteral("FiledStatusID")).toInt(), 2);
    EXPECT_EQ(contentOf(filedFile), QByteArray("MESSAGE"));
    EXPECT_FALSE(QFile::exists(holdingFolder() + QStringLiteral("Same size.eml")));
    EXPECT_EQ(actionRows(emailRow(filed).value(QStringLiteral("ActionID")).toLongLong()), 3);
    expectOneErrorSaying({QStringLiteral("\"Same size\" was not unfiled"),
                          QStringLiteral("does not hold the bytes the import saved of it")});

    const qint64 held = heldMail(QStringLiteral("Same size held"), QStringLiteral("same size.eml"));
    writeFile(holdingFolder() + QStringLiteral("same size.eml"), "MESSAGE");
    showList(1);
    select({held});
    zDeleteEmails(m_form);
    EXPECT_TRUE(emailRow(held).isEmpty());
    EXPECT_EQ(contentOf(holdingFolder() + QStringLiteral("same size.eml")), QByteArray("MESSAGE"));
    expectOneErrorSaying({QStringLiteral("does not hold the bytes the import saved of it")});
}

// A filed e-mail whose "Filed To" names a file in the holding area: Unfile takes it as the e-mail's
// message come back, needing no move, only when it holds the e-mail's message. Another e-mail's held
// message, or a letter saved there, leaves the e-mail filed with its action and the reason, the file
// where it is with its bytes and the e-mail's own filed message in the company's folder.
TEST_F(SelectedEmails, UnfileTakesAHoldingFileAsTheMessageComeBackOnlyByItsBytes)
{
    struct Case {
        const char *name;
        const char *subject;
        const char *file; // in the holding area, named as the e-mail's "Filed To"
        bool own;
    };
    const Case cases[] = {
        {"another e-mail's held message", "Names a held message", "waiting.eml", false},
        {"a letter saved into the holding area", "Names a letter", "letter.eml", false},
        {"its own message back already", "Back already", "back.eml", true},
    };
    const qint64 waiting = heldMail(QStringLiteral("Waiting"), QStringLiteral("waiting.eml"), "the waiting message");
    writeFile(holdingFolder() + QStringLiteral("letter.eml"), "a letter saved by hand");
    writeFile(holdingFolder() + QStringLiteral("back.eml"), "message");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString subject = QString::fromLatin1(c.subject);
        const qint64 email = filedMail(subject);
        const qint64 action = emailRow(email).value(QStringLiteral("ActionID")).toLongLong();
        const QString file = holdingFolder() + QString::fromLatin1(c.file);
        const QByteArray bytes = contentOf(file);
        runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = ? WHERE EmailID = ?"),
              {holdingFolder(), QString::fromLatin1(c.file), email});
        showList(2);
        select({email});

        zUnFile(m_form);

        const QVariantMap row = emailRow(email);
        EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), c.own ? 1 : 2);
        EXPECT_EQ(row.value(QStringLiteral("EmailDocPath")).toString() + row.value(QStringLiteral("EmailDocFileName")).toString(),
                  file);
        EXPECT_EQ(actionRows(action), c.own ? 0 : 3);
        EXPECT_EQ(contentOf(file), bytes);
        EXPECT_TRUE(QFile::exists(filedFolder() + subject + QStringLiteral(".eml")));
        if (c.own) {
            EXPECT_EQ(takeErrors(), QStringList());
        } else {
            expectOneErrorSaying({QStringLiteral("\"%1\" was not unfiled").arg(subject)});
        }
    }
    EXPECT_EQ(emailRow(waiting).value(QStringLiteral("FiledStatusID")).toInt(), 1);
}

// Another e-mail's message holding the very bytes of this e-mail's (one message delivered twice),
// named by that e-mail's row through "./", "//", "../" or a link to its folder: Unfile of a filed
// e-mail whose "Filed To" names it plainly, and Delete of a held one, leave it where it is with the
// other e-mail, and say why.
TEST_F(SelectedEmails, UnfileAndDeleteKnowAnotherEmailsMessageHoweverItsRowSpellsItsFolder)
{
    const auto last = [](const QString &folder) { return QFileInfo(folder.chopped(1)).fileName(); };
    struct Case {
        const char *name;
        std::function<QString(const QString &folder)> spelt;
    };
    const Case cases[] = {
        {"through ./", [](const QString &folder) { return folder + QStringLiteral("./"); }},
        {"through //",
         [&](const QString &folder) {
             return QFileInfo(folder.chopped(1)).path() + QStringLiteral("//") + last(folder) + QLatin1Char('/');
         }},
        {"through ../", [&](const QString &folder) { return folder + QStringLiteral("../") + last(folder) + QLatin1Char('/'); }},
        {"through a link",
         [&](const QString &folder) {
             const QString parent = QFileInfo(folder.chopped(1)).path() + QLatin1Char('/');
             const QString link = parent + last(folder) + QStringLiteral(" link");
             if (!QFileInfo(link).isSymLink()) {
                 EXPECT_TRUE(QFile::link(folder, link));
             }
             return link + QLatin1Char('/');
         }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        const qint64 other = filedMail(QStringLiteral("Twin %1").arg(n));
        const QString othersFile = filedFolder() + QStringLiteral("Twin %1.eml").arg(n);
        runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET EmailDocPath = ? WHERE EmailID = ?"),
              {c.spelt(filedFolder()), other});
        const qint64 filed = filedMail(QStringLiteral("Delivered twice %1").arg(n));
        runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET EmailDocFileName = ? WHERE EmailID = ?"),
              {QFileInfo(othersFile).fileName(), filed});
        showList(2);
        select({filed});
        zUnFile(m_form);
        EXPECT_EQ(emailRow(filed).value(QStringLiteral("FiledStatusID")).toInt(), 2);
        EXPECT_EQ(contentOf(othersFile), QByteArray("message"));
        EXPECT_EQ(emailRow(other).value(QStringLiteral("FiledStatusID")).toInt(), 2);
        expectOneErrorSaying({QStringLiteral("\"Delivered twice %1\" was not unfiled").arg(n),
                              QStringLiteral("is the message file of another e-mail")});

        const QString heldName = QStringLiteral("twin %1.eml").arg(n);
        const qint64 waiting = heldMail(QStringLiteral("Held twin %1").arg(n), heldName);
        runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET EmailDocPath = ? WHERE EmailID = ?"),
              {c.spelt(holdingFolder()), waiting});
        const qint64 held = heldMail(QStringLiteral("Held delivered twice %1").arg(n), QStringLiteral("own %1.eml").arg(n));
        runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET EmailDocFileName = ? WHERE EmailID = ?"), {heldName, held});
        showList(1);
        select({held});
        zDeleteEmails(m_form);
        EXPECT_TRUE(emailRow(held).isEmpty());
        EXPECT_EQ(contentOf(holdingFolder() + heldName), QByteArray("message"));
        EXPECT_FALSE(emailRow(waiting).isEmpty());
        expectOneErrorSaying({QStringLiteral("is the message file of another e-mail")});
    }
}

// Each action asks its question first; No changes nothing; Delete then clears the import marks.
TEST_F(SelectedEmails, EachActionAsksFirst)
{
    const qint64 email = readyMail(QStringLiteral("Asked"));
    showList(1);
    select({email});
    for (SelectedEmailsAction action : {SelectedEmailsAction::UnAllocate, SelectedEmailsAction::UnFile,
                                        SelectedEmailsAction::Delete, SelectedEmailsAction::FileIt})
        Filer_SelectedEmails_Ask(m_form, action);
    EXPECT_EQ(shown(UiCallKind::Confirm),
              (QStringList{QStringLiteral("Unallocate selected emails back to 'Not Allocated'. "),
                           QStringLiteral("Unfile selected emails back to 'Allocated Not Filed'. Their messages stay in "
                                          "the FILED folders of your mailbox until they are filed again. "),
                           QStringLiteral("Delete selected email records (this does NOT delete them from the Inbox or "
                                          "Sent Items of your mailbox)"),
                           QStringLiteral("File selected emails")}));
    EXPECT_EQ(listKeys(), QStringList{key(email)});

    runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET LastImportedMsgEntryID_Inbox = 'x'"));
    m_ui.queueConfirm(true);
    Filer_SelectedEmails_Ask(m_form, SelectedEmailsAction::Delete);
    EXPECT_TRUE(emailRow(email).isEmpty());
    EXPECT_TRUE(valueIn(layout().emailFile(), QStringLiteral("SELECT LastImportedMsgEntryID_Inbox FROM zmtMailbox WHERE MailboxID = ?"),
                        {m_mailbox})
                    .isNull());
}

// An error raised while the Unallocate button's action runs is reported with the button's handler
// in front, and goes no further: what was done stays done.
TEST_F(SelectedEmails, AnErrorOfTheUnallocateButtonIsReportedWithItsHandlersName)
{
    const qint64 email = readyMail(QStringLiteral("Broken tree"));
    showList(1);
    select({email});
    m_form.destinationBroken = true;
    m_ui.queueConfirm(true);
    cmdUnAllocate_Click(m_form);
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("Fn: cmdUnAllocate_Click () the folder tree is gone")});
    EXPECT_EQ(emailRow(email).value(QStringLiteral("FiledStatusID")).toInt(), 3);
    EXPECT_TRUE(listKeys().isEmpty());
}

// Holding files last changed more than the days ago go, in both directions; younger ones stay.
TEST_F(SelectedEmails, OldHoldingFilesAreDeletedByAge)
{
    const QString outbound = emGetf_HoldingFolder(false, static_cast<qint32>(m_mailbox));
    const QDateTime now = QDateTime::currentDateTime();
    const auto place = [&](const QString &path, double daysAgo) {
        writeFile(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(now.addSecs(static_cast<qint64>(-daysAgo * 86400)), QFileDevice::FileModificationTime));
    };
    place(holdingFolder() + QStringLiteral("old.eml"), 365.01);
    place(holdingFolder() + QStringLiteral("young.eml"), 364.99);
    place(outbound + QStringLiteral("old sent.eml"), 400);
    zHoldingFiles_DeleteOld_One(static_cast<qint32>(m_mailbox), 365);
    EXPECT_FALSE(QFile::exists(holdingFolder() + QStringLiteral("old.eml")));
    EXPECT_TRUE(QFile::exists(holdingFolder() + QStringLiteral("young.eml")));
    EXPECT_FALSE(QFile::exists(outbound + QStringLiteral("old sent.eml")));

    place(holdingFolder() + QStringLiteral("week.eml"), 8);
    zHoldingFiles_DeleteOld_All(7);
    EXPECT_FALSE(QFile::exists(holdingFolder() + QStringLiteral("week.eml")));
    EXPECT_FALSE(QFile::exists(holdingFolder() + QStringLiteral("young.eml")));
    EXPECT_FALSE(m_ui.statusVisible());
}

} // namespace
} // namespace zym::test
