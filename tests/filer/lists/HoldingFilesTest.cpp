// Tests of clearing old holding-area files: the age, every mailbox and direction, and the files of e-mails not yet filed, which stay whatever their age.
#include "filer/lists/HoldingFiles.h"

#include "common/DocumentFolders.h"
#include "tests/filer/core/FilerWorkFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zym::test {
namespace {

// Runs the deletion of old holding files against real files on disk and e-mail rows in the
// office's e-mail file. SetUp logs a user on and adds two mailboxes; place puts a file of a chosen
// age into a mailbox's folder, and emailNaming, where a test needs it, adds the e-mail that names
// such files. Each test then deletes for one mailbox or for all and compares the returned count,
// the files left on disk and the errors shown.
class HoldingFiles : public FilerWorkFixture {
protected:
    void SetUp() override
    {
        FilerWorkFixture::SetUp();
        m_user = addLoggedOnUser();
        m_first = m_office.addMailbox(m_user, QStringLiteral("First"), QStringLiteral("first@example.com"),
                                      QStringLiteral("first")).value();
        m_second = m_office.addMailbox(m_user, QStringLiteral("Second"), QStringLiteral("second@example.com"),
                                       QStringLiteral("second")).value();
    }
    // A file in the mailbox's holding folder, last changed days ago.
    QString place(qint64 mailboxId, bool inbound, const QString &name, int daysOld)
    {
        // The name is appended with no separator between, so this relies on the folder's text
        // ending in one.
        const QString folder = emGetf_HoldingFolder(inbound, static_cast<qint32>(mailboxId));
        EXPECT_TRUE(QDir().mkpath(folder));
        QFile file(folder + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        // The write is buffered, so it has to reach the file before the time is set; written out
        // later, on closing, it would set the modification time back to now.
        file.flush();
        // The extra minute puts the file just past a limit of the same number of days: daysOld 30
        // gives 30 days and one minute, and daysOld 0 a file one minute old.
        EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-daysOld).addSecs(-60),
                                     QFileDevice::FileModificationTime));
        return folder + name;
    }
    // An e-mail of the mailbox naming its message file, with one attachment file.
    void emailNaming(qint64 mailboxId, const QVariant &filedStatus, const QString &message, const QString &attachment)
    {
        const qint64 id = addEmail({.mailboxId = mailboxId, .filedStatus = filedStatus});
        // The row holds the bare file name without its folder, and the attachment gets a row of
        // its own in EmailFile.
        runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET EmailDocFileName = ? WHERE EmailID = ?"), {message, id});
        runIn(layout().emailFile(), QStringLiteral("INSERT INTO EmailFile (EmailID, FileName) VALUES (?, ?)"), {id, attachment});
    }

    qint64 m_first = 0;
    qint64 m_second = 0;
};

TEST_F(HoldingFiles, OldFilesGoExceptThoseOfEmailsNotYetFiled)
{
    const QString oldIn = place(m_first, true, QStringLiteral("old.eml"), 40);
    const QString oldOut = place(m_second, false, QStringLiteral("old-out.eml"), 40);
    const QString young = place(m_first, true, QStringLiteral("young.eml"), 10);
    const QString waiting = place(m_first, true, QStringLiteral("waiting.eml"), 400);
    const QString waitingAttachment = place(m_first, true, QStringLiteral("waiting-plan.pdf"), 400);
    const QString allocated = place(m_second, false, QStringLiteral("allocated.eml"), 400);
    const QString noStatus = place(m_second, true, QStringLiteral("nostatus.eml"), 400);
    const QString filed = place(m_first, true, QStringLiteral("filed.eml"), 400);
    const QString filedAttachment = place(m_first, true, QStringLiteral("filed.pdf"), 400);
    // Statuses 3, 1 and none at all keep the files; status 2 lets them go. The names none.pdf and
    // none2.pdf belong to no file on disk, which must not raise an error.
    emailNaming(m_first, 3, QStringLiteral("waiting.eml"), QStringLiteral("waiting-plan.pdf"));
    emailNaming(m_second, 1, QStringLiteral("allocated.eml"), QStringLiteral("none.pdf"));
    emailNaming(m_second, QVariant(), QStringLiteral("nostatus.eml"), QStringLiteral("none2.pdf"));
    emailNaming(m_first, 2, QStringLiteral("filed.eml"), QStringLiteral("filed.pdf"));

    // The four are old.eml and old-out.eml, which no e-mail names, and filed.eml and filed.pdf of
    // the e-mail with status 2. young.eml stays by its age alone, at 10 days against the limit of
    // 30.
    EXPECT_EQ(zHoldingFiles_DeleteOld_All(30), 4);
    for (const QString &gone : {oldIn, oldOut, filed, filedAttachment})
        EXPECT_FALSE(QFile::exists(gone)) << gone.toStdString();
    for (const QString &kept : {young, waiting, waitingAttachment, allocated, noStatus})
        EXPECT_TRUE(QFile::exists(kept)) << kept.toStdString();
    EXPECT_FALSE(m_ui.statusVisible());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(HoldingFiles, OneMailboxAlone)
{
    const QString mine = place(m_first, false, QStringLiteral("a.eml"), 40);
    const QString theirs = place(m_second, false, QStringLiteral("b.eml"), 40);
    // Both files are 40 days old and outbound, so the mailbox is all that tells them apart.
    EXPECT_EQ(zHoldingFiles_DeleteOld_One(static_cast<qint32>(m_first), 30), 1) << everythingShown().toStdString();
    EXPECT_FALSE(QFile::exists(mine));
    EXPECT_TRUE(QFile::exists(theirs));
}

TEST_F(HoldingFiles, FilesOfAnImportStillRunningAreNeverTaken)
{
    const QString justSaved = place(m_first, true, QStringLiteral("new.eml"), 0);
    // With a limit of 0 days the minute-old file would be due by its age. The call must delete
    // nothing and show one error instead.
    EXPECT_EQ(zHoldingFiles_DeleteOld_All(0), 0);
    EXPECT_TRUE(QFile::exists(justSaved));
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
}

// A holding folder replaced by a link to a folder elsewhere: the old files there are not the
// holding area's, and none of them is deleted.
TEST_F(HoldingFiles, AHoldingFolderThatIsALinkLeadsNoDeletionOut)
{
    const QString elsewhere = place(m_first, true, QStringLiteral("elsewhere.eml"), 40);
    const QString folder = QDir::cleanPath(QFileInfo(elsewhere).path());
    const QString outside = m_tmp.path() + QStringLiteral("/outside");
    // The whole folder is moved, so the file keeps its age of 40 days and would be due if the link
    // were followed. The move also frees the folder's path, which the link then takes.
    ASSERT_TRUE(QDir().rename(folder, outside));
    ASSERT_TRUE(QFile::link(outside, folder));
    EXPECT_EQ(zHoldingFiles_DeleteOld_One(static_cast<qint32>(m_first), 30), 0);
    // The file is looked up by its real path, so the check does not depend on the link.
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/elsewhere.eml")));
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1) << everythingShown().toStdString();
}

} // namespace
} // namespace zym::test
