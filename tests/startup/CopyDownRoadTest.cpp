// The copy-down on a copy of the demo office: the real launcher brings the real agent down from the server folder.
#include "tests/startup/CopyDownRoad.h"
#include "tests/support/HeldStart.h"

#include "startup/StagedCopy.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>
#include <functional>

#include <cstdio>

namespace zym {
namespace {

// A release still being written to the share, at its full size with zeros past what is written, is
// never put in place of the working agent: the launcher says why and starts the working one, and
// copies the release once it is whole.
TEST_F(CopyDownRoadTest, AProgramWrittenOnlyInPartIsNotPutInPlaceAndIsOnceWhole)
{
    ASSERT_GT(m_new.size(), 2600000);
    for (const qsizetype past : {0, 300000, 600000}) {
        SCOPED_TRACE(past);
        placeProgram(local(), m_working);
        placeProgram(server(), test::writtenPastMarker(m_new, past));
        ASSERT_EQ(readVersionMarker(server()), m_newVersion);

        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(local()) == m_working);
        // Its writer has not reached the table of sections at its end.
        const QString why = QStringLiteral("The program file \"%1\" is not wholly written").arg(server());
        EXPECT_TRUE(m_stderr.contains(why)) << m_stderr.toStdString();
        EXPECT_TRUE(log().contains(why)) << log().toStdString();

        placeProgram(server(), m_new);
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(local()) == m_new);
        EXPECT_EQ(m_stderr, QString());
    }
}

// An agent of the server's version that cannot start (an earlier launcher put a copy in place while
// the release was still being written) is named and copied down again; once whole it stays.
TEST_F(CopyDownRoadTest, ALocalProgramThatCannotStartIsCopiedAgain)
{
    placeProgram(local(), test::writtenPastMarker(m_new, 250000));
    placeProgram(server(), m_new);
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(local()) == m_new);
    const QString why = QStringLiteral("The program \"%1\" cannot start").arg(local());
    EXPECT_TRUE(m_stderr.contains(why + QStringLiteral(": it broke off when started"))) << m_stderr.toStdString();
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("It is copied down again."))) << m_stderr.toStdString();

    const QDateTime placed = QFileInfo(local()).lastModified();
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_EQ(m_stderr, QString());
    EXPECT_EQ(QFileInfo(local()).lastModified(), placed);
    EXPECT_TRUE(QDir(m_layout.agentFolder).entryList({StagedCopy::stagingPrefix() + QLatin1Char('*')},
                                                     QDir::Dirs | QDir::Hidden)
                    .isEmpty());
}

// Whichever way the agent comes down, a release that cannot start is refused with its reason, and
// the working agent stays and runs.
TEST_F(CopyDownRoadTest, EveryMethodRefusesAProgramThatCannotStart)
{
    // Method 1's install program copies the release over the agent in place, as cp does.
    const QString install = test::writeText(m_layout.startupFolder + QStringLiteral("install.sh"),
                                            "#!/bin/sh\ncp '" + QFile::encodeName(server()) + "' '" +
                                                QFile::encodeName(local()) + "'\n");
    ASSERT_TRUE(QFile::setPermissions(install, QFile::permissions(install) | QFile::ExeOwner));
    setStartUp(QStringLiteral("Params"), QStringLiteral("InstallFile"), QStringLiteral("install.sh"));
    placeProgram(server(), test::writtenPastMarker(m_new, 250000));
    const QString why = QStringLiteral("The program file \"%1\" is not wholly written");
    const struct {
        const char *method;
        QString said;
    } cases[] = {
        {"1", QStringLiteral(" installed a program that cannot start - Copy down Failed")},
        {"2", QStringLiteral("Copy Error: Source: ") + server()},
        {"3", QStringLiteral("Copy Down Failed for ") + server()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        placeProgram(local(), m_working);
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("CopyDownMethod"), QLatin1String(c.method));
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(local()) == m_working);
        EXPECT_TRUE(m_stderr.contains(c.said)) << m_stderr.toStdString();
        EXPECT_TRUE(m_stderr.contains(why.arg(std::string(c.method) == "1" ? local() : server())))
            << m_stderr.toStdString();
        EXPECT_TRUE(m_stderr.contains(QStringLiteral("Copy Down Process failed - the local copy ") + local()))
            << m_stderr.toStdString();
    }
}

// A launcher killed between the renames of a copy-down leaves the file that tells the next start
// whether the copy is up to date as it was, whichever file that is, so the next start completes the
// set: killed after the first rename and after the second of three, by either method, with either
// check, the list naming that file first (listed last, the list's own order would place it last).
TEST_F(CopyDownRoadTest, AKillBetweenTheRenamesLeavesASetTheNextStartCompletes)
{
    const QString companion = m_layout.agentFolder + QStringLiteral("ZymAgent.dat");
    const QString trigger = m_layout.agentFolder + QStringLiteral("VersionNo_App.txt");
    const QStringList programFirst{QStringLiteral("ZymAgent"), QStringLiteral("ZymAgent.dat"), QStringLiteral("VersionNo_App.txt")};
    const QStringList triggerFirst{QStringLiteral("VersionNo_App.txt"), QStringLiteral("ZymAgent.dat"), QStringLiteral("ZymAgent")};
    const struct {
        const char *name;
        const char *method;
        const char *check; // IsUpToDateMethod: 2 compares the programs' versions, 1 reads the trigger file
        QStringList list;
    } cases[] = {
        {"files, the program's version checked", "2", "2", programFirst},
        {"files, the trigger file checked", "2", "1", triggerFirst},
        {"folders, the program's version checked", "3", "2", programFirst},
        {"folders, the trigger file checked", "3", "1", triggerFirst},
    };
    for (const auto &c : cases) {
        for (const int renames : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", killed after rename " + std::to_string(renames));
            setStartUp(QStringLiteral("CopyDown"), QStringLiteral("CopyDownMethod"), QLatin1String(c.method));
            setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QLatin1String(c.check));
            setStartUp(QStringLiteral("CopyDown"), QStringLiteral("TriggerFile"), QStringLiteral("VersionNo_App.txt"));
            for (int n = 0; n < c.list.size(); ++n)
                listFile(n + 1, c.list.at(n));
            placeProgram(local(), m_working);
            test::writeText(companion, "data 1");
            test::writeText(trigger, "1.0\n");
            placeProgram(server(), m_new);
            test::writeText(m_layout.serverFolder + QStringLiteral("ZymAgent.dat"), "data 2");
            test::writeText(m_layout.serverFolder + QStringLiteral("VersionNo_App.txt"), "2.0\n");

            EXPECT_EQ(runLauncher({{QStringLiteral("ZYM_TEST_KILL_AFTER_RENAME_INTO"), m_layout.agentFolder},
                                   {QStringLiteral("ZYM_TEST_KILL_AFTER_RENAMES"), QString::number(renames)}}),
                      -1);
            // That many files were put in place; the one the version check reads was not.
            const bool programPlaced = test::readAll(local()) == m_new;
            const bool companionPlaced = test::readAll(companion) == "data 2";
            const bool triggerPlaced = test::readAll(trigger) == "2.0\n";
            EXPECT_EQ(int(programPlaced) + int(companionPlaced) + int(triggerPlaced), renames);
            EXPECT_FALSE(std::string(c.check) == "2" ? programPlaced : triggerPlaced);

            EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
            EXPECT_TRUE(test::readAll(local()) == m_new);
            EXPECT_EQ(test::readAll(companion), QByteArray("data 2"));
            EXPECT_EQ(test::readAll(trigger), QByteArray("2.0\n"));
        }
    }
}

// A local folder on a file system without hard links: a copy-down of several files cannot keep the
// files it replaces for a roll-back, and says so and what the administrator can do; one file alone
// needs no roll-back and comes down.
TEST_F(CopyDownRoadTest, AFolderWithoutHardLinksIsNamedAsTheCause)
{
    const QList<std::pair<QString, QString>> noLinks{{QStringLiteral("ZYM_TEST_NO_HARD_LINKS_IN"), m_layout.agentFolder}};
    placeProgram(server(), m_new);
    test::writeText(m_layout.serverFolder + QStringLiteral("ZymAgent.dat"), "data 2");
    test::writeText(m_layout.agentFolder + QStringLiteral("ZymAgent.dat"), "data 1");
    listFile(2, QStringLiteral("ZymAgent.dat"));
    EXPECT_EQ(runLauncher(noLinks), 0) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(local()) == m_working);
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("The folder \"%1\" is on a file system that keeps no hard links")
                                      .arg(m_layout.agentFolder)))
        << m_stderr.toStdString();
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("Please ask your administrator to put the local folder (LocalPath in "
                                                 "StartUp.Ini) on a file system that keeps hard links")))
        << m_stderr.toStdString();

    listFile(2, QString());
    EXPECT_EQ(runLauncher(noLinks), 0) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(local()) == m_new);
    EXPECT_EQ(m_stderr, QString());
}

// The trigger file named in the settings is copied with the program; where the check compares the
// programs' versions, a server without it lacks nothing and nobody is told of it. Where the check
// reads it, its absence is told.
TEST_F(CopyDownRoadTest, AMissingTriggerFileIsAnErrorOnlyWhereItIsRead)
{
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("TriggerFile"), QStringLiteral("VersionNo.txt"));
    placeProgram(server(), m_new);
    ASSERT_FALSE(QFile::exists(m_layout.serverFolder + QStringLiteral("VersionNo.txt")));
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(local()) == m_new);
    EXPECT_EQ(m_stderr, QString());
    EXPECT_FALSE(log().contains(QStringLiteral("VersionNo.txt"))) << log().toStdString();

    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("1"));
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("Copy Error: Source: ") + m_layout.serverFolder +
                                  QStringLiteral("VersionNo.txt")))
        << m_stderr.toStdString();
}

// Where the writer of a new agent on the share has got to, as a copier that sets the file's full
// size first leaves it: what it has written, and zeros elsewhere.
struct Writing {
    const char *name;
    std::function<QByteArray(const QByteArray &)> bytes;
};

QList<Writing> writingsOf(const QByteArray &program, const QString &version)
{
    constexpr qsizetype kPage = 4096;
    const qsizetype marker = program.indexOf("ZYM-VERSION:" + version.toLatin1() + ';');
    const auto [text, textSize] = test::sectionOf(program, ".text");
    // The part the loader binds lazily unless told to bind at once: the table of the library
    // functions' addresses, and what follows it.
    auto [bound, boundSize] = test::sectionOf(program, ".got.plt");
    if (bound < 0)
        std::tie(bound, boundSize) = test::sectionOf(program, ".got");
    EXPECT_GT(marker, 0);
    EXPECT_GT(text, 0);
    EXPECT_GT(bound, 0);
    const qsizetype markerPage = marker / kPage * kPage;
    const qsizetype codePage = (text + textSize / 2) / kPage * kPage;
    return {
        {"written up to before its marker", [=](const QByteArray &p) { return test::writtenUpTo(p, markerPage); }},
        {"all but the page of its marker", [=](const QByteArray &p) { return test::withZeros(p, markerPage, markerPage + kPage); }},
        {"written up to the part bound lazily", [=](const QByteArray &p) { return test::writtenUpTo(p, bound / kPage * kPage); }},
        {"all but a page of its code", [=](const QByteArray &p) { return test::withZeros(p, codePage, codePage + kPage); }},
        {"cut short", [](const QByteArray &p) { return p.left(p.size() / 2); }},
    };
}

// Whichever way the agent comes down (the trigger file or the program's version telling that it is
// out of date; the files copied, or a signed release installed by the install program), a release
// that is not yet wholly written is never put in place, wherever its writer has got to: the working
// agent stays and runs. Once whole it is put in place, once.
class WrittenReleaseRoadTest : public CopyDownRoadTest {
protected:
    void SetUp() override
    {
        CopyDownRoadTest::SetUp();
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("TriggerFile"), QStringLiteral("VersionNo.txt"));
    }

    // The install program of method 1: the real installer, run unattended, fetches the maker's
    // signed release from an FTP folder into the agent's folder.
    void installFromASignedRelease()
    {
        setUpInstaller({QStringLiteral("ZymAgent"), QStringLiteral("VersionNo.txt")});
        m_release = releaseFolder();
    }

    // The share (and the release, when there is one) as the administrator leaves it: the agent as
    // far as it is written, and a version file of a number not seen before.
    void offer(const QByteArray &agent)
    {
        const QByteArray version = "2." + QByteArray::number(++m_number) + "\n";
        placeProgram(server(), agent);
        test::writeText(m_layout.serverFolder + QStringLiteral("VersionNo.txt"), version);
        if (m_release.isEmpty())
            return;
        publish({{QStringLiteral("ZymAgent"), agent}, {QStringLiteral("VersionNo.txt"), version}});
    }

    // copyDown: CopyDownMethod; check: IsUpToDateMethod; only: the names of the writings offered
    // (all when empty).
    void placedOnlyOnceWhole(const char *copyDown, const char *check, const QList<std::string> &only = {})
    {
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("CopyDownMethod"), QLatin1String(copyDown));
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QLatin1String(check));
        test::writeText(m_layout.agentFolder + QStringLiteral("VersionNo.txt"), "1.0\n");
        for (const Writing &writing : writingsOf(m_new, m_newVersion)) {
            if (!only.isEmpty() && !only.contains(std::string(writing.name)))
                continue;
            SCOPED_TRACE(writing.name);
            offer(writing.bytes(m_new));
            EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
            EXPECT_TRUE(test::readAll(local()) == m_working);
            // A program whose marker is not written yet is no newer one to the version check.
            if (std::string(check) == "1" || readVersionMarker(server()) == m_newVersion) {
                EXPECT_TRUE(m_stderr.contains(QStringLiteral("Copy Down Process failed - the local copy ") + local()))
                    << m_stderr.toStdString();
            }
        }
        offer(m_new);
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(local()) == m_new);
        EXPECT_FALSE(m_stderr.contains(QStringLiteral("Copy Down Process failed"))) << m_stderr.toStdString();

        const QDateTime placed = QFileInfo(local()).lastModified();
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_EQ(m_stderr, QString());
        EXPECT_EQ(QFileInfo(local()).lastModified(), placed);
    }

    QString m_release; // the FTP folder of the maker's release, for the install program
    int m_number = 0;
};

TEST_F(WrittenReleaseRoadTest, TheTriggerFileBringsDownOnlyAWhollyWrittenProgram)
{
    placedOnlyOnceWhole("2", "1");
}

TEST_F(WrittenReleaseRoadTest, TheVersionCheckBringsDownOnlyAWhollyWrittenProgram)
{
    placedOnlyOnceWhole("2", "2");
}

// The install program's result is checked as a copy is, by the same checks as the files copied
// above, each writing held by its own check there: here one writing that the check of a whole file
// refuses, and one that only the start check refuses (a whole program whose marker is not written
// yet, in the place of the agent that the installer has already replaced). Each of its starts
// downloads the whole agent through the installer, so it offers only these two.
TEST_F(WrittenReleaseRoadTest, TheInstallProgramPutsInPlaceOnlyAWhollyWrittenProgram)
{
    installFromASignedRelease();
    placedOnlyOnceWhole("1", "1", {"all but a page of its code", "all but the page of its marker"});
}

// A copy that takes the place of the agent and carries no version marker is not placed: while it
// is written, its marker's page still to come, and once it has stood so, as no program of the
// system.
TEST_F(CopyDownRoadTest, AnAgentWithoutItsMarkerIsNotPlaced)
{
    const qsizetype marker = m_new.indexOf("ZYM-VERSION:" + m_newVersion.toLatin1());
    ASSERT_GT(marker, 0);
    // The trigger file tells that it is out of date; the bytes of the marker alone are unwritten,
    // so every other check of the file holds.
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("1"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("TriggerFile"), QStringLiteral("VersionNo.txt"));
    test::writeText(m_layout.serverFolder + QStringLiteral("VersionNo.txt"), "2.1\n");
    test::writeText(m_layout.agentFolder + QStringLiteral("VersionNo.txt"), "2.0\n");
    placeProgram(server(), test::withZeros(m_new, marker, marker + 20));
    beingWritten(server());
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(local()) == m_working);
    EXPECT_TRUE(log().contains(QStringLiteral("The file \"%1\" changed while it was copied: it is still being written.").arg(server())))
        << log().toStdString();

    settled();
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(local()) == m_working);
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("The program \"%1\" cannot start: it is not a program of this system: its "
                                                 "file carries no version marker")
                                      .arg(server())))
        << m_stderr.toStdString();
}

// A local program that broke off at a run is checked again at the next start, whichever way the
// versions are compared: one that is not the server's copy is copied down again, once.
TEST_F(CopyDownRoadTest, AProgramThatCrashedAtARunIsCheckedAgainAtTheNextStart)
{
    // A stand-in of the agent's version that does its run as the launcher's arguments ask, or breaks
    // off when told to: the bytes after its marker tell the copies apart.
    const QByteArray stand = test::readAll(test::fakeAppProgram()) + "ZYM-VERSION:" + m_newVersion.toLatin1() + ';';
    const QString echo = m_temp.filePath(QStringLiteral("echo.txt"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("TriggerFile"), QStringLiteral("VersionNo.txt"));
    for (const char *check : {"2", "1"}) {
        SCOPED_TRACE(check);
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QLatin1String(check));
        test::writeText(m_layout.serverFolder + QStringLiteral("VersionNo.txt"), "2.0\n");
        test::writeText(m_layout.agentFolder + QStringLiteral("VersionNo.txt"), "2.0\n");
        placeProgram(local(), stand + "placed while damaged");
        placeProgram(server(), stand + "as released");

        m_variables = {{QStringLiteral("ZYM_TEST_ECHO_FILE"), echo}, {QStringLiteral("ZYM_TEST_APP_EXIT"), QStringLiteral("abort")}};
        EXPECT_NE(runLauncher(), 0);
        EXPECT_TRUE(test::readAll(local()) == stand + "placed while damaged");

        m_variables = {{QStringLiteral("ZYM_TEST_ECHO_FILE"), echo}};
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(local()) == stand + "as released");
        EXPECT_TRUE(m_stderr.contains(QStringLiteral("The program \"%1\" ended abnormally at its last run").arg(local())))
            << m_stderr.toStdString();

        const QDateTime placed = QFileInfo(local()).lastModified();
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_EQ(m_stderr, QString());
        EXPECT_EQ(QFileInfo(local()).lastModified(), placed);
    }
}

// A program with a library of its own beside it: a new program alone starts with the library
// already there, a program and its library come down together once, and a library with a page of
// its code unwritten is not placed until it is whole.
TEST_F(CopyDownRoadTest, AProgramWithItsOwnLibraryIsCheckedWithTheLibraryItWillFind)
{
    const QString libraryName = QFileInfo(test::ownLibrary()).fileName();
    const QString program = m_layout.agentFolder + QStringLiteral("LibraryProgram");
    const QString library = m_layout.agentFolder + libraryName;
    const QString echo = m_temp.filePath(QStringLiteral("echo.txt"));
    m_variables = {{QStringLiteral("ZYM_TEST_ECHO_FILE"), echo}};
    const QByteArray built = test::readAll(test::libraryProgram());
    const QByteArray ownLibrary = test::readAll(test::ownLibrary());
    const QByteArray working = built + "ZYM-VERSION:2.0.0.0;";
    setStartUp(QStringLiteral("Params"), QStringLiteral("Codefile"), QStringLiteral("LibraryProgram"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("2"));
    listFile(1, QStringLiteral("LibraryProgram"));
    placeProgram(program, working);
    placeProgram(library, ownLibrary);
    const auto ran = [&] {
        const QByteArray said = test::readAll(echo);
        QFile::remove(echo);
        return said.startsWith("RAN AUTO_IMPORT");
    };

    // Listed alone, with its library already in the folder.
    const QByteArray second = built + "ZYM-VERSION:2.1.0.0;";
    placeProgram(m_layout.serverFolder + QStringLiteral("LibraryProgram"), second);
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(program) == second) << m_stderr.toStdString();
    EXPECT_TRUE(ran());

    // Listed with its library, whose code is not yet wholly written on the share.
    listFile(2, libraryName);
    const QByteArray third = built + "ZYM-VERSION:2.2.0.0;";
    const auto [text, textSize] = test::sectionOf(ownLibrary, ".text");
    ASSERT_GT(textSize, 3 * 4096);
    const qsizetype page = (text + textSize / 2) / 4096 * 4096;
    placeProgram(m_layout.serverFolder + QStringLiteral("LibraryProgram"), third);
    placeProgram(m_layout.serverFolder + libraryName, test::withZeros(ownLibrary, page, page + 4096));
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(program) == second);
    EXPECT_TRUE(test::readAll(library) == ownLibrary);
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("is not wholly written: its code holds only zeros"))) << m_stderr.toStdString();
    EXPECT_TRUE(ran());

    // Whole, both come down together; later starts find the program in place starting with its
    // library, and copy nothing.
    placeProgram(m_layout.serverFolder + libraryName, ownLibrary + QByteArray(64, '\0'));
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(program) == third);
    EXPECT_TRUE(test::readAll(library) == ownLibrary + QByteArray(64, '\0'));
    EXPECT_TRUE(ran());
    const QDateTime placed = QFileInfo(program).lastModified();
    for (int start = 0; start < 2; ++start) {
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_EQ(m_stderr, QString());
        EXPECT_EQ(QFileInfo(program).lastModified(), placed);
        EXPECT_TRUE(ran());
    }
}

// Whether the process still runs: neither gone nor ended and waiting to be collected.
bool stillRuns(qint64 pid)
{
    const QByteArray stat = test::readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && close + 2 < stat.size() && stat.at(close + 2) != 'Z' && stat.at(close + 2) != 'X';
}

// A launcher killed while a new program is under its check leaves no program under check running.
TEST_F(CopyDownRoadTest, AProgramUnderCheckEndsWithItsLauncher)
{
    // A release that does not answer its version query until its check gives up on it.
    placeProgram(server(), test::readAll(test::fakeAppProgram()) + "ZYM-VERSION:" + m_newVersion.toLatin1() + ';');
    m_variables = {{QStringLiteral("ZYM_TEST_APP_VERSION_ANSWER"), QStringLiteral("hang")}};
    QProcess launcher;
    startLauncher(launcher);
    ASSERT_TRUE(launcher.waitForStarted(30000));
    QList<qint64> checked;
    const QDeadlineTimer started(120000);
    while (checked.isEmpty() && !started.hasExpired() && launcher.state() == QProcess::Running) {
        checked = childrenWith(launcher.processId(), "--version");
        QThread::msleep(20);
    }
    ASSERT_EQ(checked.size(), 1) << launcher.readAllStandardError().toStdString();

    launcher.kill();
    ASSERT_TRUE(launcher.waitForFinished(30000));
    const QDeadlineTimer ended(30000);
    while (stillRuns(checked.first()) && !ended.hasExpired())
        QThread::msleep(20);
    EXPECT_FALSE(stillRuns(checked.first()));
    if (stillRuns(checked.first()))
        ::kill(pid_t(checked.first()), SIGKILL);
}

// Copy-down method 1 through the installer: a release whose agent cannot start (cut short a little
// past its version marker, as a copy stopped there leaves it) is not left in place, and neither is
// its version file. The working agent and the version file that was there (or none, when there was
// none) are put back, so every later start tries again, and a corrected release of the same number
// arrives and stays.
TEST_F(CopyDownRoadTest, APutBackByMethodOnePutsBackTheVersionFileSoACorrectedReleaseArrives)
{
    setUpInstaller({QStringLiteral("ZymAgent"), QStringLiteral("VersionNo.txt")});
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("CopyDownMethod"), QStringLiteral("1"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("1"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("TriggerFile"), QStringLiteral("VersionNo.txt"));
    const QString version = m_layout.agentFolder + QStringLiteral("VersionNo.txt");
    // The administrator's version file on the share names the release.
    test::writeText(m_layout.serverFolder + QStringLiteral("VersionNo.txt"), "2.5\n");
    const QString said = QStringLiteral(" installed a program that cannot start - Copy down Failed");
    for (const bool hadVersion : {true, false}) {
        SCOPED_TRACE(hadVersion ? "a version file before" : "no version file before");
        placeProgram(local(), m_working);
        QFile::remove(version);
        if (hadVersion)
            test::writeText(version, "2.0\r\n");
        const qsizetype marker = m_new.indexOf("ZYM-VERSION:");
        ASSERT_GT(marker, 0);
        publish({{QStringLiteral("ZymAgent"), m_new.left(marker + 250000)}, {QStringLiteral("VersionNo.txt"), "2.5\n"}});

        for (int start = 0; start < 2; ++start) {
            EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
            EXPECT_TRUE(test::readAll(local()) == m_working);
            EXPECT_TRUE(m_stderr.contains(said)) << m_stderr.toStdString();
            EXPECT_TRUE(m_stderr.contains(QStringLiteral("The version file %1 is put back as it was.").arg(version)))
                << m_stderr.toStdString();
            EXPECT_TRUE(m_stderr.contains(QStringLiteral("The working program is put back in its place.")))
                << m_stderr.toStdString();
            EXPECT_EQ(QFile::exists(version), hadVersion);
            if (hadVersion) {
                EXPECT_EQ(test::readAll(version), QByteArray("2.0\r\n"));
            }
        }

        publish({{QStringLiteral("ZymAgent"), m_new}, {QStringLiteral("VersionNo.txt"), "2.5\n"}});
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(local()) == m_new);
        EXPECT_EQ(test::readAll(version), QByteArray("2.5\n"));
        EXPECT_FALSE(m_stderr.contains(said)) << m_stderr.toStdString();

        const QDateTime placed = QFileInfo(local()).lastModified();
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_EQ(QFileInfo(local()).lastModified(), placed);
        EXPECT_EQ(m_stderr, QString());
    }
}

// Started by cron, the launcher has no display. The installer named as the install program itself
// opens its menu, which cannot be done there: it says so and ends without a crash, the launcher
// says what the install program lacked and what runs instead, and the working agent runs.
TEST_F(CopyDownRoadTest, TheInstallerStartedWithoutADisplaySaysItNeedsOneAndTheLauncherSaysWhatRunsInstead)
{
    setUpInstaller({QStringLiteral("ZymAgent")});
    setStartUp(QStringLiteral("Params"), QStringLiteral("InstallFile"), QStringLiteral("Install/installer"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("CopyDownMethod"), QStringLiteral("1"));
    placeProgram(server(), m_new);
    publish({{QStringLiteral("ZymAgent"), m_new}});

    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(local()) == m_working);
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("installer: the installer's menu needs a display, and none is open.")))
        << m_stderr.toStdString();
    EXPECT_TRUE(m_stderr.contains(installer() + QStringLiteral(" ended with exit code 1 - Copy down Failed / It was started "
                                                               "without a display, and an install program that shows "
                                                               "a window needs one.")))
        << m_stderr.toStdString();
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("a script that runs the installer with AUTO_DOWNLOAD")))
        << m_stderr.toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("It was started without a display"))) << log().toStdString();
    EXPECT_FALSE(m_stderr.contains(QStringLiteral("crashed"))) << m_stderr.toStdString();
}

// A version file in an encoding that is not read (UTF-32) is refused, and the launcher's message
// shows its bytes instead of quoting text whose NULs would hide.
TEST_F(CopyDownRoadTest, AVersionFileInAnotherEncodingIsRefusedShowingItsBytes)
{
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("1"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("TriggerFile"), QStringLiteral("VersionNo.txt"));
    test::writeText(m_layout.agentFolder + QStringLiteral("VersionNo.txt"), "2.0\n");
    const QString serverVersion = m_layout.serverFolder + QStringLiteral("VersionNo.txt");
    test::writeText(serverVersion, QByteArray("2\0\0\0.\0\0\0" "5\0\0\0\n\0\0\0", 16));
    placeProgram(server(), m_new);

    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(local()) == m_working);
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("IsUpToDate() - the version file %1 gives no version number: its first line "
                                                 "holds characters that do not show; its first bytes are 32 00 00 00 2E 00 "
                                                 "00 00 35 00 00 00 0A 00 00 00 (a version file is read as UTF-8 or UTF-16)")
                                      .arg(serverVersion)))
        << m_stderr.toStdString();
    EXPECT_FALSE(m_stderr.contains(QChar(0)));
    EXPECT_FALSE(log().contains(QChar(0)));
}

// A program started as a new release is renamed over its file (a second launcher's copy-down) finds
// its own folder all the same, with its settings and data files: held just after the system loaded
// it, before its first line, while the new file takes its place, then let go. The agent, the
// launcher and the installer, each started by its full path from another folder, and the launcher
// by its bare name through PATH, as a cron line may start it.
TEST_F(CopyDownRoadTest, AProgramWhoseFileIsReplacedAsItStartsFindsItsFolder)
{
    setUpInstaller({QStringLiteral("VersionNo.txt")});
    publish({{QStringLiteral("VersionNo.txt"), "2.5\n"}});
    setStartUp(QStringLiteral("Copydown"), QStringLiteral("ActivateCopyDown"), QStringLiteral("NO"));
    const QString fetched = m_layout.agentFolder + QStringLiteral("VersionNo_FTP.txt");
    const struct {
        const char *name;
        QString program;
        QByteArray replacement;
        QStringList arguments;
        QString argv0; // the name it is given for itself; its path when empty
    } cases[] = {
        {"the agent", local(), m_new, {QStringLiteral("AUTO_IMPORT_**HIDE**_MAILBOXID=1")}, {}},
        {"the launcher", m_layout.startupFolder + QStringLiteral("startup"), test::readAll(test::startupProgram()),
         {QStringLiteral("AUTO_IMPORT_**HIDE**_MAILBOXID=1")}, {}},
        {"the launcher by its name", m_layout.startupFolder + QStringLiteral("startup"),
         test::readAll(test::startupProgram()), {QStringLiteral("AUTO_IMPORT_**HIDE**_MAILBOXID=1")}, QStringLiteral("startup")},
        {"the installer", installer(), test::readAll(QStringLiteral(ZYM_INSTALLER_PROGRAM)), {QStringLiteral("AUTO_GETVERSIONFILE")}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        placeProgram(local(), m_working);
        QFile::remove(fetched);
        QProcessEnvironment environment = test::unattendedEnvironment(m_temp.filePath(QStringLiteral("home/.config")));
        environment.insert(QStringLiteral("HOME"), m_temp.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_temp.filePath(QStringLiteral("home/.cache")));
        environment.insert(QStringLiteral("PATH"), m_layout.startupFolder + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_temp.path());
        test::HeldStart held(process);
        QString error;
        ASSERT_TRUE(held.start(c.program, c.arguments, &error, c.argv0)) << error.toStdString();
        if (!c.argv0.isEmpty()) {
            ASSERT_TRUE(test::readAll(QStringLiteral("/proc/%1/cmdline").arg(process.processId())).startsWith(
                QFile::encodeName(c.argv0) + '\0'));
        }
        // Put in place as a copy-down does: written beside it, then renamed over it.
        const QString beside = c.program + QStringLiteral(".new");
        test::writeText(beside, c.replacement);
        ASSERT_TRUE(QFile::setPermissions(beside, QFile::permissions(c.program)));
        ASSERT_EQ(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(c.program).constData()), 0);
        ASSERT_TRUE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(process.processId())).symLinkTarget().endsWith(
            QStringLiteral(" (deleted)")));
        ASSERT_TRUE(held.release(&error)) << error.toStdString();

        ASSERT_TRUE(process.waitForFinished(180000));
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();
        EXPECT_FALSE(errors.contains(QStringLiteral("missing"))) << errors.toStdString();
        if (c.program == installer()) {
            EXPECT_EQ(test::readAll(fetched), QByteArray("2.5\n"));
        }
    }
}

} // namespace
} // namespace zym
