// Tests of the record dialogs while another program (the sqlite3 shell) holds their table's file: the save waits for it, one held past the wait or a reader kept past the commit leaves the dialog open with its values, and a new row's Cancel waits as Save does.
#include "filer/records/ui/frmCoCo_Edit.h"
#include "filer/records/ui/frmCompany_Edit.h"
#include "filer/records/ui/frmGroup_Edit.h"
#include "filer/records/ui/frmJob_Edit.h"
#include "filer/records/ui/frmMailboxGroup_Edit.h"
#include "filer/records/ui/frmMailbox_Edit.h"
#include "filer/records/ui/frmUser_Edit.h"
#include "filer/records/ui/frmzmtStaffGroup_Edit.h"

#include "filer/core/DataFiles.h"
#include "filer/core/Globals.h"
#include "tests/filer/records/ui/DialogFixture.h"
#include "tests/support/WriteLockHolder.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <memory>
#include <optional>

#include <unistd.h>

namespace zym::test {
namespace {

// The wait of the filer's handles while a test holds a file past it: the holder lets go only once
// the save is over, so the length plays no part but the test's own.
constexpr int kShortWaitMs = 200;

class DialogLocks : public DialogFixture {
protected:
    // One record dialog: the row it is opened on, the change the user makes in it, and where the
    // change is stored.
    struct Dialog {
        const char *name;
        bool emailFile;                                  // the table is in the e-mail file, else the main file
        std::function<std::unique_ptr<QDialog>()> open;  // sets the dialog's globals and opens it
        QString box;                                     // the control the user changes
        QString typed;                                   // typed into a text box; empty: a check box ticked
        std::function<QString()> stored;                 // the changed field as stored now
    };

    QList<Dialog> everyDialog()
    {
        // Where the job dialog finds its jobs' folders.
        EXPECT_TRUE(QDir().mkpath(documents() + QStringLiteral("Jobs/")));
        setParam(QStringLiteral("DocPathJob"), documents() + QStringLiteral("Jobs/"));
        setParam(QStringLiteral("FileToClientJobYN"), QStringLiteral("0"));
        const qint64 company = m_office.addCompany(QStringLiteral("Acme"), QStringLiteral("Acme"), 0, QString()).value();
        const qint64 contact =
            m_office.addContact(company, QStringLiteral("Kim"), QStringLiteral("Lee"), QStringLiteral("kim@acme.test")).value();
        const qint64 job = m_office.addJob(QStringLiteral("500"), QStringLiteral("Quay"), company).value();
        const qint64 group = m_office.addGroup(QStringLiteral("Suppliers"), 20).value();
        const qint64 staffGroup = m_office.addStaffGroup(QStringLiteral("Civil"), QStringLiteral("CIV")).value();
        const qint64 sam = m_office.addUser(QStringLiteral("sam"), QStringLiteral("Sam"), QStringLiteral("Hill"),
                                            QStringLiteral("sam@example.com"), false)
                               .value();
        const qint64 mailbox =
            m_office.addMailbox(m_user, QStringLiteral("Pat"), QStringLiteral("pat@example.com"), QStringLiteral("pat")).value();
        runIn(layout().emailFile(), QStringLiteral("INSERT INTO zmtMailboxGroup (MailboxID, GroupID, FileToOutlookYN, "
                                                   "FileToGroupLevelYN) VALUES (?, ?, 0, 0)"),
              {mailbox, group});
        const qint64 mailboxGroup = valueIn(layout().emailFile(), QStringLiteral("SELECT MAX(MailboxGroupID) FROM zmtMailboxGroup")).toLongLong();
        const auto inMain = [this](const QString &sql, qint64 key) {
            return [this, sql, key] { return mainValue(sql, {key}).toString(); };
        };
        const auto inEmail = [this](const QString &sql, qint64 key) {
            return [this, sql, key] { return valueIn(layout().emailFile(), sql, {key}).toString(); };
        };
        return {
            {"company", false,
             [company] {
                 gnCurCompanyID = static_cast<qint32>(company);
                 return std::make_unique<frmCompany_Edit>();
             },
             QStringLiteral("txtCompanyName"), QStringLiteral("Acme Renamed"),
             inMain(QStringLiteral("SELECT CompanyName FROM Company WHERE CompanyID = ?"), company)},
            {"contact", false,
             [contact] {
                 gnCurCompanyContactID = static_cast<qint32>(contact);
                 return std::make_unique<frmCoCo_Edit>();
             },
             QStringLiteral("txtLastName"), QStringLiteral("Leigh"),
             inMain(QStringLiteral("SELECT LastName FROM CompanyContact WHERE CompanyContactID = ?"), contact)},
            {"job", false,
             [job] {
                 gnCurJobID = static_cast<qint32>(job);
                 return std::make_unique<frmJob_Edit>();
             },
             QStringLiteral("txtJobName"), QStringLiteral("Quay Wall"),
             inMain(QStringLiteral("SELECT JobName FROM Job WHERE JobID = ?"), job)},
            {"mailbox", true,
             [mailbox] {
                 gnMailboxID = static_cast<qint32>(mailbox);
                 gnEditMailboxID = gnMailboxID;
                 return std::make_unique<frmMailbox_Edit>();
             },
             QStringLiteral("txtMailboxName"), QStringLiteral("Pat Jones"),
             inEmail(QStringLiteral("SELECT MailboxName FROM zmtMailbox WHERE MailboxID = ?"), mailbox)},
            {"group", false,
             [group] {
                 gnEditGroupID = static_cast<qint32>(group);
                 return std::make_unique<frmGroup_Edit>();
             },
             QStringLiteral("txtRankingNoForPrimaryGroup"), QStringLiteral("25"),
             inMain(QStringLiteral("SELECT RankingNoForPrimaryGroup FROM zmtGroup WHERE GroupID = ?"), group)},
            {"user", false,
             [sam] {
                 gnEditUserIDNo = static_cast<qint32>(sam);
                 return std::make_unique<frmUser_Edit>();
             },
             QStringLiteral("txtWindowsUserID"), QStringLiteral("shill"),
             inMain(QStringLiteral("SELECT WindowsUserID FROM zmtUser WHERE UserIDNo = ?"), sam)},
            {"staff group", false,
             [staffGroup] {
                 gnEditStaffGroupID = static_cast<qint32>(staffGroup);
                 return std::make_unique<frmzmtStaffGroup_Edit>();
             },
             QStringLiteral("txtStaffGroupName"), QStringLiteral("Civil Works"),
             inMain(QStringLiteral("SELECT StaffGroupName FROM zmtStaffGroup WHERE StaffGroupID = ?"), staffGroup)},
            {"mailbox group", true,
             [mailboxGroup] {
                 gnEditMailboxGroupID = static_cast<qint32>(mailboxGroup);
                 return std::make_unique<frmMailboxGroup_Edit>();
             },
             QStringLiteral("chkFileToOutlookYN"), QString(),
             inEmail(QStringLiteral("SELECT FileToOutlookYN FROM zmtMailboxGroup WHERE MailboxGroupID = ?"), mailboxGroup)},
        };
    }

    QString fileOf(const Dialog &dialog) const { return dialog.emailFile ? layout().emailFile() : layout().mainFile(); }

    // The user's change in the dialog, and what it stores.
    static void change(QDialog &dialog, const Dialog &d)
    {
        if (d.typed.isEmpty())
            check(dialog, d.box)->setChecked(true);
        else
            edit(dialog, d.box)->setText(d.typed);
    }
    static QString changed(const Dialog &d) { return d.typed.isEmpty() ? QStringLiteral("1") : d.typed; }
    static bool stillShown(QDialog &dialog, const Dialog &d)
    {
        return d.typed.isEmpty() ? check(dialog, d.box)->isChecked() : edit(dialog, d.box)->text() == d.typed;
    }

    // Both handles the dialogs write through wait no longer than ms for a file.
    static void waitAtMost(int ms)
    {
        CurrentDB()->setBusyTimeout(ms);
        EmailDB()->setBusyTimeout(ms);
    }
    static void waitAsTheFilerDoes()
    {
        CurrentDB()->setBusyTimeout(DatabaseOptions().busyTimeoutMs);
        EmailDB()->setBusyTimeout(DatabaseOptions().busyTimeoutMs);
    }

    QString errors() const { return shown(UiCallKind::Error).join(QLatin1Char('\n')); }
    void refusedThenSavedAgain(WriteLockHolder::Hold hold);
    QString heldFileNamed(const QString &file) const
    {
        return QStringLiteral(" kept %1 in use ").arg(QFileInfo(file).absoluteFilePath());
    }
};

// Each record dialog's save takes the write lock of its table's file before it reads the row it
// compares with: while another program writes that file, the save waits for it, and once the other
// program lets go it saves without a word and closes.
TEST_F(DialogLocks, EveryRecordDialogsSaveWaitsForAnotherProgramWritingItsFile)
{
    for (const Dialog &d : everyDialog()) {
        SCOPED_TRACE(d.name);
        m_ui.reset();
        const std::unique_ptr<QDialog> dialog = d.open();
        dialog->show();
        change(*dialog, d);

        WriteLockHolder other(fileOf(d));
        ASSERT_TRUE(other.holding());
        LetGoOnceWaiting letGo(other, ::getpid(), ::getpid());
        click(*dialog, QStringLiteral("cmdSave"));
        EXPECT_TRUE(letGo.stop());

        EXPECT_EQ(errors(), QString());
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(d.stored(), changed(d));
    }
}

// Another program holds the dialog's file past the wait (hold): the save writes nothing and says
// once which file was held; the dialog stays open with the user's change, and Save again, once the
// file is free, writes it.
void DialogLocks::refusedThenSavedAgain(WriteLockHolder::Hold hold)
{
    for (const Dialog &d : everyDialog()) {
        SCOPED_TRACE(d.name);
        m_ui.reset();
        const std::unique_ptr<QDialog> dialog = d.open();
        dialog->show();
        const QString before = d.stored();
        change(*dialog, d);

        {
            WriteLockHolder other(fileOf(d), hold);
            ASSERT_TRUE(other.holding());
            waitAtMost(kShortWaitMs);
            click(*dialog, QStringLiteral("cmdSave"));
            waitAsTheFilerDoes();
        }

        EXPECT_EQ(shown(UiCallKind::Error).size(), 1) << errors().toStdString();
        EXPECT_TRUE(errors().contains(heldFileNamed(fileOf(d)))) << errors().toStdString();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(stillShown(*dialog, d));
        EXPECT_EQ(d.stored(), before);

        m_ui.reset();
        click(*dialog, QStringLiteral("cmdSave"));
        EXPECT_EQ(errors(), QString());
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(d.stored(), changed(d));
    }
}

// Held for writing past the wait, the save cannot take the file's write lock.
TEST_F(DialogLocks, ASaveRefusedForAFileHeldPastTheWaitKeepsTheDialogAndItsValues)
{
    refusedThenSavedAgain(WriteLockHolder::Hold::Writing);
}

// Another program reads the file in a transaction it keeps open (a long report on another
// workstation): the save's write is done, but its commit must wait for the reader. Kept past that
// wait, the commit fails, and the save is told and kept as any other that failed.
TEST_F(DialogLocks, ASaveWhoseCommitFailsSaysSoAndKeepsTheDialogAndItsValues)
{
    refusedThenSavedAgain(WriteLockHolder::Hold::Reading);
}

// A contact moved to another company takes its e-mails along in the e-mail file: whichever of the
// two files another program holds past the wait, the box names that one, and nothing is written.
TEST_F(DialogLocks, AContactsCompanyChangeNamesTheFileThatWasHeld)
{
    const qint64 beta = m_office.addCompany(QStringLiteral("Beta"), QString(), 0, QString()).value();
    const qint64 alpha = m_office.addCompany(QStringLiteral("Alpha"), QString(), 0, QString()).value();
    const qint64 contact =
        m_office.addContact(beta, QStringLiteral("Kim"), QStringLiteral("Lee"), QStringLiteral("kim@beta.test")).value();
    const qint64 mail = addEmail({.contactId = contact, .companyTemp = beta});
    gnCurCompanyContactID = static_cast<qint32>(contact);
    const struct {
        const char *name;
        QString held;
        QString other;
    } cases[] = {
        {"the e-mail file held", layout().emailFile(), layout().mainFile()},
        {"the main file held", layout().mainFile(), layout().emailFile()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        frmCoCo_Edit dialog;
        dialog.show();
        choose(combo(dialog, QStringLiteral("cboCompanyID")), QStringLiteral("Alpha"));

        {
            WriteLockHolder other(c.held);
            ASSERT_TRUE(other.holding());
            waitAtMost(kShortWaitMs);
            dialog.cmdSave_Click();
            waitAsTheFilerDoes();
        }

        EXPECT_EQ(shown(UiCallKind::Error).size(), 1) << errors().toStdString();
        EXPECT_TRUE(errors().contains(heldFileNamed(c.held))) << errors().toStdString();
        EXPECT_FALSE(errors().contains(QFileInfo(c.other).absoluteFilePath())) << errors().toStdString();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(mainValue(QStringLiteral("SELECT CompanyID FROM CompanyContact WHERE CompanyContactID = ?"), {contact}).toLongLong(),
                  beta);
        EXPECT_EQ(emailField(mail, QStringLiteral("CompanyID_TEMP")).toLongLong(), beta);
        dialog.cmdCancel_Click();
    }
    (void)alpha;
}

// A new job's row is written before its dialog opens, and Cancel takes it away again. While
// another program holds the main file past the wait, Cancel cannot: the dialog stays open, the
// reason shown once, rather than leave the job for good; a second Cancel, the file free again,
// takes the job away and closes the dialog.
TEST_F(DialogLocks, ANewJobsCancelUnderALockKeepsTheDialogOpenUntilTheJobIsTakenAway)
{
    const qint64 job = m_office.addJob(QStringLiteral("501"), QString(), 0).value();
    gnCurJobID = static_cast<qint32>(job);
    gnEditMode = 1;
    gfNewRecordDiscardedYN = false;
    frmJob_Edit dialog;
    dialog.show();
    const auto jobs = [this, job] { return mainCount(QStringLiteral("SELECT COUNT(*) FROM Job WHERE JobID = ?"), {job}); };

    {
        WriteLockHolder other(layout().mainFile());
        ASSERT_TRUE(other.holding());
        waitAtMost(kShortWaitMs);
        click(dialog, QStringLiteral("cmdCancel"));
        waitAsTheFilerDoes();
    }
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1) << errors().toStdString();
    EXPECT_TRUE(errors().contains(heldFileNamed(layout().mainFile()))) << errors().toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(jobs(), 1);
    EXPECT_FALSE(gfNewRecordDiscardedYN);

    m_ui.reset();
    // Still open, it is cancelled again, as the user can.
    if (dialog.isVisible())
        click(dialog, QStringLiteral("cmdCancel"));
    EXPECT_EQ(errors(), QString());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(jobs(), 0);
    EXPECT_TRUE(gfNewRecordDiscardedYN);
    EXPECT_TRUE(gfCancelledYN);
}

} // namespace
} // namespace zym::test
