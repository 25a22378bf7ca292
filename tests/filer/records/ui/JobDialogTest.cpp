// Tests of the job dialog and a new job made through it: the client list, the folder name rules, a new client, delete rights, closing.
#include "filer/records/ui/frmJob_Edit.h"

#include "filer/core/Globals.h"
#include "filer/records/JobMethods.h"
#include "tests/filer/records/ui/DialogFixture.h"

#include <QDir>

namespace zym::test {
namespace {

// Opens the job dialog on a stored job, or lets Job_AddNew open it on a new one, and checks the
// fields, the folder name and what is handed back on closing. The job is found through gnCurJobID,
// which set-up fills before a dialog is made. On a save the number and name go back through
// gsEditJobNo and gsEditJobName, while Cancel leaves these alone. Set-up also makes a real folder
// under the job base path, since the naming rules look at the folders on disk.
class JobDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        m_jobs = documents() + QStringLiteral("Jobs/");
        // The folder whose number and name the folder rules pick up when 1234 is entered as the
        // job number.
        ASSERT_TRUE(QDir().mkpath(m_jobs + QStringLiteral("1234 - Harbour Wall")));
        setParam(QStringLiteral("DocPathJob"), m_jobs);
        // Jobs keep their folders under the job base path, not inside their client's folder.
        setParam(QStringLiteral("FileToClientJobYN"), QStringLiteral("0"));
        m_client = m_office.addCompany(QStringLiteral("Client Co"), QString(), 0, QString()).value();
        // A second company, so that a client list cut down to the job's own client can be told
        // from the full one.
        m_office.addCompany(QStringLiteral("Another Co"), QString(), 0, QString()).value();
        m_job = m_office.addJob(QStringLiteral("500"), QStringLiteral("Quay"), m_client).value();
        // Differs from "500 - Quay", the name the number and job name would give, so a folder name
        // rebuilt on loading would be noticed.
        runInMain(QStringLiteral("UPDATE Job SET JobDocFolder = 'stored folder' WHERE JobID = ?"), {m_job});
        gnCurJobID = static_cast<qint32>(m_job);
    }
    QVariant jobField(const QString &field) const
    {
        return mainValue(QStringLiteral("SELECT %1 FROM Job WHERE JobID = ?").arg(field), {m_job});
    }

    QString m_jobs;
    qint64 m_client = 0;
    qint64 m_job = 0;
};

TEST_F(JobDialog, OpensOnItsJob)
{
    // A company left over from elsewhere; opening the dialog sets it back to 0.
    gnCurCompanyID = 9;
    runInMain(QStringLiteral("UPDATE Job SET JobStatusID = 3 WHERE JobID = ?"), {m_job});
    frmJob_Edit dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Job Record"));
    EXPECT_EQ(gnCurCompanyID, 0);
    EXPECT_EQ(edit(dialog, QStringLiteral("txtJobNo"))->text(), QStringLiteral("500"));
    EXPECT_EQ(edit(dialog, QStringLiteral("txtJobName"))->text(), QStringLiteral("Quay"));
    // Loading leaves the stored folder name alone.
    EXPECT_EQ(edit(dialog, QStringLiteral("txtJobDocFolder"))->text(), QStringLiteral("stored folder"));
    EXPECT_EQ(edit(dialog, QStringLiteral("JobDocBasePath"))->text(), m_jobs);
    // The list is in order of its texts, not of its keys, which run 4, 3, 2.
    EXPECT_EQ(entries(combo(dialog, QStringLiteral("cboJobStatusID"))),
              (QStringList{QStringLiteral("Closed=4"), QStringLiteral("Completed=3"), QStringLiteral("Open=2")}));
    EXPECT_EQ(selected(combo(dialog, QStringLiteral("cboJobStatusID"))), QStringLiteral("Completed"));
    QComboBox *client = combo(dialog, QStringLiteral("cboCompanyID"));
    // The list starts with the job's own client alone. Entering the box brings in the other
    // company, and the selection has to survive the refill.
    EXPECT_EQ(entries(client), QStringList{QStringLiteral("Client Co=%1").arg(m_client)});
    enter(client);
    EXPECT_EQ(client->count(), 2);
    EXPECT_EQ(selected(client), QStringLiteral("Client Co"));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(JobDialog, TheFolderNameFollowsNumberAndName)
{
    frmJob_Edit dialog;
    dialog.show();
    QLineEdit *number = edit(dialog, QStringLiteral("txtJobNo"));
    QLineEdit *name = edit(dialog, QStringLiteral("txtJobName"));
    QLineEdit *folder = edit(dialog, QStringLiteral("txtJobDocFolder"));
    // Changing either box rebuilds the folder name as number, " - " and name: "1234" and "Har"
    // give "1234 - Har".
    number->setText(QStringLiteral("1234"));
    name->clear();
    name->setText(QStringLiteral("Har"));
    EXPECT_EQ(folder->text(), QStringLiteral("1234 - Har"));

    // From the folder of that number, while naming from folders is on.
    setParam(QStringLiteral("ActivateAutoJobNamingFromFolderYN"), -1);
    // With the name empty, leaving the number box finds the folder "1234 - Harbour Wall". The job
    // name becomes what follows the number, "- Harbour Wall", and the folder box takes the
    // folder's name as it is, not "1234 - - Harbour Wall".
    name->clear();
    leave(number);
    EXPECT_EQ(name->text(), QStringLiteral("- Harbour Wall"));
    EXPECT_EQ(folder->text(), QStringLiteral("1234 - Harbour Wall"));
    // No folder has this number: the job name stays, and the folder box is emptied instead of
    // being built from number and name.
    number->setText(QStringLiteral("9999"));
    leave(number);
    EXPECT_EQ(name->text(), QStringLiteral("- Harbour Wall"));
    EXPECT_EQ(folder->text(), QString());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(JobDialog, AddNewClient)
{
    frmJob_Edit dialog;
    dialog.show();
    QComboBox *client = combo(dialog, QStringLiteral("cboCompanyID"));
    // The answers are used up in order over three clicks: no; yes with an empty name; yes with a
    // real name. A click that asked more or fewer questions would shift the answers of those after
    // it.
    m_ui.queueConfirm(false);
    m_ui.queueConfirm(true);
    m_ui.queueInput(QString());
    m_ui.queueConfirm(true);
    m_ui.queueInput(QStringLiteral("Bloggs & O'Neill"));
    click(dialog, QStringLiteral("mdAddNewClient"));
    click(dialog, QStringLiteral("mdAddNewClient"));
    // After the first two clicks the list is unchanged and there is one message between them.
    EXPECT_EQ(client->count(), 1);
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("Add New Client cancelled!!")});
    click(dialog, QStringLiteral("mdAddNewClient"));
    // The query gives a key, not a count, and 0 would mean that no such company was stored. The &
    // and the apostrophe in the name must arrive unchanged.
    const qint64 added = mainCount(QStringLiteral("SELECT CompanyID FROM Company WHERE CompanyName = ?"),
                                   {QStringLiteral("Bloggs & O'Neill")});
    ASSERT_NE(added, 0);
    EXPECT_EQ(gnCurCompanyID, added);
    // The new client is put at the end of the list, not in its place by name, and is not selected:
    // the job keeps its client until the user chooses.
    EXPECT_EQ(entries(client).last(), QStringLiteral("Bloggs & O'Neill=%1").arg(added));
    EXPECT_EQ(selected(client), QStringLiteral("Client Co"));
    // Three clicks but two requests for a name, as the first click was declined before it came to
    // that.
    EXPECT_EQ(shown(UiCallKind::Input), QStringList(2, QStringLiteral("Enter Company Name")));
}

TEST_F(JobDialog, DeleteIsForManagersAndExistingJobs)
{
    const struct {
        qint32 level;
        qint32 mode;
        // Levels 1 and 2 may delete and 3 may not; in mode 1, a new job, even level 1 may not.
        bool enabled;
    } cases[] = {{1, 2, true}, {2, 2, true}, {3, 2, false}, {1, 1, false}};
    for (const auto &c : cases) {
        // Both are set before the dialog is made, and the check follows directly after it is
        // shown.
        gnUserLevelID = c.level;
        gnEditMode = c.mode;
        frmJob_Edit dialog;
        dialog.show();
        EXPECT_EQ(control<QPushButton>(dialog, QStringLiteral("cmdDelete"))->isEnabled(), c.enabled)
            << "level " << c.level << " mode " << c.mode;
        dialog.cmdSave_Click();
    }
}

TEST_F(JobDialog, ClosingHandsTheNumberAndNameBack)
{
    const struct {
        const char *name;
        std::function<void(frmJob_Edit &)> close;
        bool saved;
    } cases[] = {
        {"Save", [](frmJob_Edit &d) { d.cmdSave_Click(); }, true},
        {"the close box", [](frmJob_Edit &d) { d.close(); }, true},
        {"Email List", [](frmJob_Edit &d) { d.cmdEmailList_Click(); }, true},
        {"Cancel", [](frmJob_Edit &d) { d.cmdCancel_Click(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases that save leave "New Quay" behind, so the name is put back for the next one to
        // have a change to make.
        runInMain(QStringLiteral("UPDATE Job SET JobName = 'Quay' WHERE JobID = ?"), {m_job});
        // A marker no job holds: where it is still there afterwards, nothing was handed back.
        gsEditJobNo = QStringLiteral("before");
        gsEditJobName = QStringLiteral("before");
        {
            frmJob_Edit dialog;
            dialog.show();
            edit(dialog, QStringLiteral("txtJobName"))->setText(QStringLiteral("New Quay"));
            c.close(dialog);
        }
        EXPECT_EQ(jobField(QStringLiteral("JobName")).toString(), c.saved ? QStringLiteral("New Quay") : QStringLiteral("Quay"));
        EXPECT_EQ(gsEditJobNo, c.saved ? QStringLiteral("500") : QStringLiteral("before"));
        EXPECT_EQ(gsEditJobName, c.saved ? QStringLiteral("New Quay") : QStringLiteral("before"));
        // Cancel drops the changes to an existing job but not the job itself.
        EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM Job WHERE JobID = ?"), {m_job}), 1);
    }
    EXPECT_EQ(gnFilter_JobID, m_job);
    // The job dialog rebuilds no list.
    EXPECT_FALSE(m_screen.calls.contains(QStringLiteral("clearListSelection")));
}

// Email List saves the job before the screen shows its e-mails. A save refused (another workstation
// changed the job after this dialog opened it) keeps the dialog open with what was typed, and the
// screen as it was; a second click, the user told of the other change, saves and shows the list.
TEST_F(JobDialog, AnEmailListWhoseSaveIsRefusedLeavesTheDialogOpenAndTheScreenAsItWas)
{
    showTheEmailsNotAllocated();
    frmJob_Edit dialog;
    dialog.show();
    QLineEdit *name = edit(dialog, QStringLiteral("txtJobName"));
    name->setText(QStringLiteral("New Quay"));
    // Made after the dialog has loaded "Quay", so the name now differs on both sides: "New Quay"
    // typed here, "Quay East" stored there.
    runInMain(QStringLiteral("UPDATE Job SET JobName = 'Quay East', LastUpdatedBYUserID = 7 WHERE JobID = ?"), {m_job});

    dialog.cmdEmailList_Click();
    expectOpenWithTheScreenAsItWas(dialog, QStringLiteral("Not saved, as someone else changed it after this window opened it:"));
    EXPECT_EQ(name->text(), QStringLiteral("New Quay"));
    EXPECT_EQ(jobField(QStringLiteral("JobName")).toString(), QStringLiteral("Quay East"));

    // The typed name was not touched in between, so this click shows that the same save goes
    // through once the user has been told.
    dialog.cmdEmailList_Click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(jobField(QStringLiteral("JobName")).toString(), QStringLiteral("New Quay"));
    EXPECT_EQ(gnListMode, 1);
    EXPECT_EQ(gnFilter_JobID, m_job);
    ASSERT_FALSE(m_screen.calls.isEmpty());
    // The refused click left the screen as it was, so the calls that end here belong to the second
    // click.
    EXPECT_EQ(m_screen.calls.last(), QStringLiteral("zSetLabels"));
}

TEST_F(JobDialog, ANewJobSavedOrCancelled)
{
    // With automatic numbers on, the new job gets the number after set-up's 500, which the
    // function below finds in the box as 501.
    setParam(QStringLiteral("AutoJobNoYN"), QStringLiteral("True"));
    // Plays the user in the dialog that Job_AddNew opens. It has to be in place before that call,
    // whose result is final when it returns.
    m_driven.job = [](QDialog &dialog) {
        EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("txtJobNo"))->text(), QStringLiteral("501"));
        dialog.findChild<QLineEdit *>(QStringLiteral("txtJobName"))->setText(QStringLiteral("Slipway"));
        static_cast<frmJob_Edit &>(dialog).cmdSave_Click();
    };
    const qint32 kept = Job_AddNew(static_cast<qint32>(m_client));
    EXPECT_FALSE(gfNewRecordDiscardedYN);
    EXPECT_EQ(gsEditJobNo, QStringLiteral("501"));
    EXPECT_EQ(gsEditJobName, QStringLiteral("Slipway"));
    // The folder name was not typed: it followed from the number and the name and was saved along
    // with them.
    EXPECT_EQ(mainValue(QStringLiteral("SELECT JobDocFolder FROM Job WHERE JobID = ?"), {kept}).toString(),
              QStringLiteral("501 - Slipway"));
    EXPECT_EQ(gnEditMode, 2);

    m_driven.job = [](QDialog &dialog) {
        EXPECT_FALSE(dialog.findChild<QPushButton *>(QStringLiteral("cmdDelete"))->isEnabled());
        static_cast<frmJob_Edit &>(dialog).cmdCancel_Click();
    };
    // The key is returned even for a cancelled job, but its row is gone; gfNewRecordDiscardedYN
    // tells a caller so.
    const qint32 dropped = Job_AddNew(0);
    EXPECT_TRUE(gfNewRecordDiscardedYN);
    EXPECT_TRUE(gfCancelledYN);
    EXPECT_EQ(mainCount(QStringLiteral("SELECT COUNT(*) FROM Job WHERE JobID = ?"), {dropped}), 0);
    // Still the number of the job saved before, as the cancelled one hands nothing back.
    EXPECT_EQ(gsEditJobNo, QStringLiteral("501"));
}

TEST_F(JobDialog, BrowseMakesAndOpensTheJobsFolder)
{
    frmJob_Edit dialog;
    dialog.show();
    // Typed but not saved: Browse goes by what the box shows, not by the stored folder name.
    edit(dialog, QStringLiteral("txtJobDocFolder"))->setText(QStringLiteral("500 - Quay"));
    click(dialog, QStringLiteral("lblBrowsePath"));
    // Set-up made no folder of this name, so it was the click that created it. The path is then
    // opened with a slash at its end.
    EXPECT_TRUE(QDir(m_jobs + QStringLiteral("500 - Quay")).exists());
    EXPECT_EQ(m_opener.opened(), QStringList{m_jobs + QStringLiteral("500 - Quay/")});
}

} // namespace
} // namespace zym::test
