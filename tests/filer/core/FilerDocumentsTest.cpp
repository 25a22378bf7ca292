// Tests of opening a saved message in the mail program and a folder in the file manager.
#include "filer/core/FilerDocuments.h"
#include "filer/core/ScreenWork.h"

#include "tests/filer/core/FilerFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace zym::test {
namespace {

// These cases check which files File_OpenDocument opens, by which route, and what it reports when
// it cannot. Without a configured program a message goes to the scripted desktop opener; with
// MailProgramPath in the ini file that program is started instead and waited for. mailProgram
// supplies a small script whose output file shows the arguments it received. The last case covers
// Folder_Explore, which uses the same opener.
class FilerDocuments : public FilerFixture {
protected:
    // A stand-in mail program that writes its arguments, one per line, and then ends.
    QString mailProgram()
    {
        // The sleep comes before the write, so a call that returned without waiting would find no
        // .args file. Printing one argument per line would show a path that had been split at its
        // spaces.
        const QString script = m_tmp.write(QStringLiteral("bin/mailer"),
                                           "#!/bin/sh\nsleep 0.2\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
        // A freshly written file is not executable, so the owner's execute right is added before
        // the script can be started.
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return script;
    }
};

TEST_F(FilerDocuments, WhichFilesAreOpened)
{
    m_tmp.write(QStringLiteral("Mail.eml"), "Subject: x\n\nbody\n");
    // The two names differ only in case, so the folder must lie on a file system that tells them
    // apart.
    m_tmp.write(QStringLiteral("Mail.EML"), "Subject: x\n\nbody\n");
    m_tmp.write(QStringLiteral("Report.pdf"), "%PDF");
    struct Case {
        const char *name;
        QString path;
        bool result;
        bool opened;
        const char *report;
    };
    // A result of true does not mean that something was opened: Mail.EML and Report.pdf both
    // return true with no call to the opener. An empty path returns false without a report, while
    // a missing file names its path in one.
    const Case cases[] = {
        {"empty path", QString(), false, false, nullptr},
        {"missing", appFolder() + QStringLiteral("Gone.eml"), false, false, " does not Exist or is already open!"},
        {"capital extension", appFolder() + QStringLiteral("Mail.EML"), true, false, nullptr},
        {"other kind", appFolder() + QStringLiteral("Report.pdf"), true, false, nullptr},
        {"message", appFolder() + QStringLiteral("Mail.eml"), true, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one fixture, so the boxes and the opener's list are emptied to keep an
        // earlier row from counting in a later one.
        m_ui.reset();
        m_opener.clear();
        EXPECT_EQ(File_OpenDocument(c.path), c.result);
        EXPECT_EQ(m_opener.opened(), c.opened ? QStringList{c.path} : QStringList());
        const QStringList errors = shown(UiCallKind::Error);
        if (c.report) {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_EQ(errors[0], c.path + QString::fromLatin1(c.report));
        } else {
            EXPECT_TRUE(errors.isEmpty());
        }
    }
}

TEST_F(FilerDocuments, AConfiguredMailProgramGetsTheFileAsOneArgumentAndIsWaitedFor)
{
    const QString program = mailProgram();
    writeIni("[Params]\nMailProgramPath=" + program.toUtf8() + "\n");
    // The name holds spaces, quotes, a semicolon and $HOME, which a shell would split or expand.
    // It arrives unchanged only if it is passed on as a single argument.
    const QString message = m_tmp.write(QStringLiteral("Re: \"quotes\"; and $HOME.eml"), "Subject: x\n\n");

    // The wait keeps the windows running, marked as the screen's work so that a refresh waits.
    bool markedWhileWaiting = false;
    // A zero timer fires only when events are processed, so the flag turns true only if the wait
    // keeps the event loop running and ScreenWork is marked during it.
    QTimer::singleShot(0, [&markedWhileWaiting] { markedWhileWaiting = ScreenWork::running(); });
    EXPECT_TRUE(File_OpenDocument(message));
    EXPECT_TRUE(markedWhileWaiting);
    EXPECT_FALSE(ScreenWork::running());
    // The program has ended by the time the call returns.
    QFile args(program + QStringLiteral(".args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()), message + QLatin1Char('\n'));
    // The configured program replaces the desktop opener; the message is not opened twice.
    EXPECT_TRUE(m_opener.opened().isEmpty());
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(FilerDocuments, AMailProgramThatIsNotThereIsReported)
{
    writeIni("[Params]\nMailProgramPath=" + appFolder().toUtf8() + "bin/nomailer\n");
    const QString message = m_tmp.write(QStringLiteral("Mail.eml"), "Subject: x\n\n");
    EXPECT_FALSE(File_OpenDocument(message));
    EXPECT_EQ(shown(UiCallKind::Error),
              QStringList{QStringLiteral("Mail program not found! (") + appFolder() + QStringLiteral("bin/nomailer)")});

    m_ui.reset();
    // A bare name without a folder has to fail as well, with exactly one error and no fallback to
    // the desktop opener.
    writeIni("[Params]\nMailProgramPath=zym-no-such-mailer\n");
    EXPECT_FALSE(File_OpenDocument(message));
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
    EXPECT_TRUE(m_opener.opened().isEmpty());
}

TEST_F(FilerDocuments, AnOpenerThatFailsIsReported)
{
    const QString message = m_tmp.write(QStringLiteral("Mail.eml"), "Subject: x\n\n");
    m_opener.setResult(makeError(QStringLiteral("No program opens this file")));
    EXPECT_FALSE(File_OpenDocument(message));
    // The opener's own error text reaches the user unchanged.
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("No program opens this file")});
}

TEST_F(FilerDocuments, FolderExploreOpensTheFolderWithItsSlash)
{
    Folder_Explore(QStringLiteral("/srv/docs/Acme"));
    // A path that already ends with a slash does not get a second one.
    Folder_Explore(QStringLiteral("/srv/docs/Acme/"));
    EXPECT_EQ(m_opener.opened(), (QStringList{QStringLiteral("/srv/docs/Acme/"), QStringLiteral("/srv/docs/Acme/")}));
    EXPECT_TRUE(m_ui.calls().empty());
}

} // namespace
} // namespace zym::test
