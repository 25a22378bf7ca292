// Tests of the desktop openers: the real one hands the target over whole, the recording one records.
#include "platform/process/RecordingDesktopOpener.h"
#include "platform/process/XdgDesktopOpener.h"

#include "tests/platform/process/EchoRecord.h"
#include "tests/platform/process/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

namespace zym {
namespace {

// Checks how a target travels from open() to the opener program, how a later failure comes back,
// and how the current opener is swapped. The fixture names an echo file in a temporary folder
// through the environment, so openedWith() can start the echo program as the opener and read back
// the arguments it got. The failure test runs a shell script instead and pumps the event loop
// until its end has been seen. The last two tests work on a recorder and on DesktopOpener's
// current instance.
class XdgDesktopOpenerTest : public ::testing::Test {
protected:
    XdgDesktopOpenerTest()
        : m_echoFile(folder.filePath(QStringLiteral("echo.bin"))),
          m_echoVariable(test::kEchoFileVariable, QFile::encodeName(m_echoFile))
    {
    }

    // What the opener program received for one target.
    std::optional<QStringList> openedWith(const QString &target)
    {
        // awaitEchoRecord() returns as soon as the file exists, so a record left by the previous
        // target would be read as this one's.
        QFile::remove(m_echoFile);
        XdgDesktopOpener opener(test::echoProgram());
        const Status opened = opener.open(target);
        EXPECT_TRUE(opened.ok()) << opened.errorText().toStdString();
        if (!opened)
            return std::nullopt;
        const auto record = test::awaitEchoRecord(m_echoFile);
        if (!record)
            return std::nullopt;
        // Drops argv[0], the program's own name.
        return record->arguments.mid(1);
    }

    // Must stay declared ahead of the private members: they are built in declaration order,
    // m_echoFile from this folder and m_echoVariable from m_echoFile.
    test::TempFolder folder;

private:
    QString m_echoFile;
    test::ScopedEnvironment m_echoVariable;
};

TEST_F(XdgDesktopOpenerTest, TargetArrivesAsOneArgument)
{
    for (const QString &target : {QStringLiteral("/home/anne/Filed Mail/it's a \"report\"; rm -rf ~ $(id).eml"),
                                  QStringLiteral("/srv/Jobs/J-1001 Acme/"),
                                  QStringLiteral("https://example.com/help?page=1&lang=en")}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_EQ(openedWith(target), std::optional<QStringList>(QStringList{target}));
    }
}

TEST_F(XdgDesktopOpenerTest, TargetStartingWithADashIsNotTakenForAnOption)
{
    // The "./" keeps the target naming the same relative file while its first character is no
    // longer a dash.
    EXPECT_EQ(openedWith(QStringLiteral("--manual")), std::optional<QStringList>(QStringList{QStringLiteral("./--manual")}));
}

TEST(XdgDesktopOpenerErrorsTest, NothingToOpenOrNoOpenerIsAnError)
{
    XdgDesktopOpener opener(QStringLiteral("/nonexistent/xdg-open"));
    EXPECT_FALSE(opener.open(QStringLiteral("/tmp/file.txt")).ok());
    XdgDesktopOpener real;
    EXPECT_FALSE(real.open(QString()).ok());
    EXPECT_FALSE(real.open(QStringLiteral("   ")).ok());
}

// An opener that fails after open() has returned (xdg-open finding no program for the file) is
// reported with the line that says why, once the event loop sees it end; one that succeeds is not,
// whatever it wrote on the way.
TEST(XdgDesktopOpenerFailureTest, AFailureAfterTheStartIsReportedWithTheOpenersLastLine)
{
    test::TempFolder folder;
    const QString done = folder.filePath(QStringLiteral("done"));
    // Each run writes the links2 line to stderr; an .eml target then adds a second line and exits
    // with 3, while other targets create the "done" file.
    const QString script = folder.write(QStringLiteral("opener.sh"),
                             "#!/bin/sh\n"
                             "echo \"opener.sh: 882: links2: not found\" >&2\n"
                             "case \"$1\" in *.eml) echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3 ;; esac\n"
                             "touch \"$ZYM_TEST_OPENED\"\n");
    ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    test::ScopedEnvironment opened("ZYM_TEST_OPENED", QFile::encodeName(done));

    QStringList reports;
    DesktopOpener::setFailureReport([&reports](const QString &text) { reports << text; });
    // Waits up to 60 seconds for the condition, then pumps events for about another half second
    // (50 rounds of 10 ms). Without that tail, the check for no reports could pass before an
    // unwanted one had arrived.
    const auto settle = [&](const std::function<bool()> &until) {
        QDeadlineTimer deadline(60000);
        while (!until() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        // The end of the opener that wrote the file comes through the event loop too.
        for (int i = 0; i < 50; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    };

    XdgDesktopOpener opener(script);
    ASSERT_TRUE(opener.open(QStringLiteral("/srv/Companies/Acme/Mail/report.pdf")).ok());
    settle([&] { return QFile::exists(done); });
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();

    const QString message = QStringLiteral("/srv/Companies/Acme/Mail/it's a quote.eml");
    ASSERT_TRUE(opener.open(message).ok());
    settle([&] { return !reports.isEmpty(); });
    // Exactly one report is expected, carrying the second stderr line and not the links2 one;
    // arg() fills in both %1 places with the path.
    EXPECT_EQ(reports, QStringList{QStringLiteral("\"%1\" could not be opened: xdg-open: no method available for opening '%1'").arg(message)});
    // The callback refers to the local list, so it is taken out before the list goes away.
    DesktopOpener::setFailureReport(nullptr);
}

TEST(RecordingDesktopOpenerTest, RecordsTargetsAndAnswersAsTold)
{
    RecordingDesktopOpener recorder;
    EXPECT_TRUE(recorder.open(QStringLiteral("/a b/c.eml")).ok());
    recorder.setResult(makeError(QStringLiteral("no program for this file")));
    const Status refused = recorder.open(QStringLiteral("https://example.com"));
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.errorText(), QStringLiteral("no program for this file"));
    // The refused target is recorded too.
    EXPECT_EQ(recorder.opened(), QStringList({QStringLiteral("/a b/c.eml"), QStringLiteral("https://example.com")}));
}

TEST(CurrentDesktopOpenerTest, ReplacedForATestAndPutBack)
{
    RecordingDesktopOpener recorder;
    DesktopOpener *before = DesktopOpener::setCurrent(&recorder);
    EXPECT_TRUE(DesktopOpener::current().open(QStringLiteral("/x")).ok());
    // setCurrent() hands back the opener it replaces, which is how the earlier one is kept and
    // restored.
    EXPECT_EQ(DesktopOpener::setCurrent(before), &recorder);
    EXPECT_EQ(recorder.opened(), QStringList{QStringLiteral("/x")});

    DesktopOpener::setCurrent(nullptr);
    EXPECT_NE(dynamic_cast<XdgDesktopOpener *>(&DesktopOpener::current()), nullptr);
    DesktopOpener::setCurrent(before);
}

} // namespace
} // namespace zym
