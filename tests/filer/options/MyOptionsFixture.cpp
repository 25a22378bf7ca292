// MyOptionsFixture: the set-up shared by the tests of the my-options, developer, help and maker windows and the utility actions.
#include "tests/filer/options/MyOptionsFixture.h"

#include "filer/options/MakerMessages.h"

#include "filer/core/Globals.h"
#include "filer/mailstore/AgentTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace zym::test {

// Prepares a logged-on user with a current mailbox and points the desktop opener and the cron
// table, both process-wide, at the test's own. The previous ones are kept and TearDown puts them
// back. The helpers read and set the mailbox's row with SQL on the email file, read the crontab,
// list menus and write small programs that record being run.
void MyOptionsFixture::SetUp()
{
    FilerWorkFixture::SetUp();
    m_previousOpener = DesktopOpener::setCurrent(&m_opener);
    // Read before setTarget below, or TearDown would restore the test's own table.
    m_previousTarget = CronTable::target();
    m_crontab = m_tmp.filePath(QStringLiteral("crontab.txt"));
    CronTableTarget target;
    target.crontabProgram = QStringLiteral("/nonexistent/crontab"); // never the user's own table
    target.file = m_crontab;
    CronTable::setTarget(target);
    // A job that is not the agent's, so tests can see whether it survives changes to the table.
    m_tmp.write(QStringLiteral("crontab.txt"), "# the user's own job\n30 2 * * * /usr/bin/backup --all\n");
    clearAgentTaskCache();
    setIni(QStringLiteral("Params"), QStringLiteral("MakerWebHost"), QStringLiteral("maker.example"));
    // Fills m_user and m_mailbox, which the globals below copy.
    addLoggedOnUserWithMailbox();
    gnMailboxID = static_cast<qint32>(m_mailbox);
    gnUserIDNo = static_cast<qint32>(m_user);
    // The mailbox's store is the office's to change: the user here is an administrator unless a
    // case says otherwise.
    gnUserLevelID = 1;
}

void MyOptionsFixture::TearDown()
{
    // Drops a draw function that may refer to locals of the finished test.
    setBannerDraw({});
    clearAgentTaskCache();
    CronTable::setTarget(m_previousTarget);
    // m_opener dies with the fixture, so it must not stay the current opener.
    DesktopOpener::setCurrent(m_previousOpener);
    FilerWorkFixture::TearDown();
}

QVariant MyOptionsFixture::mailboxField(const QString &field) const
{
    return valueIn(layout().emailFile(), QStringLiteral("SELECT %1 FROM zmtMailbox WHERE MailboxID = ?").arg(field),
                   {m_mailbox});
}

void MyOptionsFixture::setMailboxField(const QString &field, const QVariant &value)
{
    runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET %1 = ? WHERE MailboxID = ?").arg(field),
          {value, m_mailbox});
}

QString MyOptionsFixture::crontabText() const
{
    QFile file(m_crontab);
    // A missing file and an empty one both read as empty text.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList MyOptionsFixture::menuNames(const QMenuBar *bar)
{
    QStringList names;
    // Expects a menu under each entry of the bar.
    for (QAction *menu : bar->actions()) {
        names << menu->text();
        for (QAction *item : menu->menu()->actions())
            names << item->objectName();
    }
    return names;
}

void MyOptionsFixture::writeMarkingProgram(const QString &relativePath, const QString &marker)
{
    const QString path = layout().filerFolder + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile program(path);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    // Appends its path and arguments, so repeated runs leave one line each.
    program.write("#!/bin/sh\necho \"$0 $@\" >> '" + QFile::encodeName(marker) + "'\n");
    // Closed before use: Linux refuses to run a file still open for writing.
    program.close();
    program.setPermissions(program.permissions() | QFile::ExeOwner);
}

} // namespace zym::test
