// The program's set on the road, on a copy of the demo office with the real launcher: files still being written on the share, a set checked again after a crash, the last working set kept, the crash mark, and sets the loader finds by links and by folders beside the program's.
#include "tests/startup/CopyDownRoad.h"

#include "startup/StagedCopy.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <elf.h>

#include <cstdio>
#include <cstring>

namespace zym {
namespace {

// The agent on the share written all but its first page, as a writer that writes out of order
// leaves it: while it is being written it is not copied, by the version marker's method and by
// the trigger file's; a writer that stalls leaves a file that is no executable, which is not put
// in place either. Once whole it comes down, once. An agent put in place so by an earlier
// launcher is copied again.
TEST_F(ProgramSetRoadTest, AnAgentWhoseFirstPageIsNotWrittenIsNeverPlacedAndTheWholeOneComesDown)
{
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("TriggerFile"), QStringLiteral("VersionNo.txt"));
    const QByteArray headless = test::withZeros(m_new, 0, 4096);
    for (const char *check : {"2", "1"}) {
        SCOPED_TRACE(std::string("IsUpToDateMethod ") + check);
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QLatin1String(check));
        placeProgram(local(), m_working);
        test::writeText(agentFile(QStringLiteral("VersionNo.txt")), "2.0\n");
        test::writeText(serverFile(QStringLiteral("VersionNo.txt")), "2.1\n");
        placeProgram(server(), headless);

        beingWritten(server());
        takeLog();
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(local()) == m_working);
        const QString logged = takeLog();
        EXPECT_TRUE(logged.contains(QStringLiteral("The file \"%1\" changed while it was copied: it is still being written.").arg(server())))
            << logged.toStdString();
        EXPECT_EQ(m_stderr, QString());

        settled();
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(local()) == m_working);
        EXPECT_TRUE(m_stderr.contains(QStringLiteral("The program \"%1\" cannot start: it is not an executable of this "
                                                     "machine (its first bytes are not those of a program).")
                                          .arg(server())))
            << m_stderr.toStdString();

        placeProgram(server(), m_new);
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(local()) == m_new);
        EXPECT_EQ(m_stderr, QString());
        const QDateTime placed = QFileInfo(local()).lastModified();
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_EQ(m_stderr, QString());
        EXPECT_EQ(QFileInfo(local()).lastModified(), placed);
    }

    // Put in place by an earlier launcher, with the share's version: it is no program, and the
    // share's comes down.
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("2"));
    placeProgram(local(), headless);
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(local()) == m_new);
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("The program \"%1\" cannot start: it is not an executable of this machine")
                                      .arg(local())))
        << m_stderr.toStdString();
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("It is copied down again."))) << m_stderr.toStdString();
}

// Where a library's relocations lie in its file: the first whole page of them that holds only
// relocations naming a symbol (those the loader does not fill in by the library's own address).
qsizetype symbolRelocationPage(const QByteArray &library)
{
#if defined(__x86_64__)
    constexpr quint32 kRelative = R_X86_64_RELATIVE;
#elif defined(__aarch64__)
    constexpr quint32 kRelative = R_AARCH64_RELATIVE;
#else
    constexpr quint32 kRelative = 0;
#endif
    const auto [at, size] = test::sectionOf(library, ".rela.dyn");
    for (qsizetype page = (at + 4095) / 4096 * 4096; page + 4096 <= at + size; page += 4096) {
        bool symbols = true;
        for (qsizetype entry = at + (page - at + qsizetype(sizeof(Elf64_Rela)) - 1) / qsizetype(sizeof(Elf64_Rela)) * qsizetype(sizeof(Elf64_Rela));
             entry < page + 4096 && entry + qsizetype(sizeof(Elf64_Rela)) <= at + size; entry += qsizetype(sizeof(Elf64_Rela))) {
            Elf64_Rela relocation{};
            std::memcpy(&relocation, library.constData() + entry, sizeof relocation);
            symbols = symbols && ELF64_R_TYPE(relocation.r_info) != kRelative;
        }
        if (symbols)
            return page;
    }
    return -1;
}

// A program and its library, both listed: a library still being written on the share (a page of
// its relocations, or a stretch of its values, still zeros) is not placed. One whose writer
// stalled with a page of relocations unwritten passes every check of its file and its start, is
// placed, and the run crashes; once the share's library is whole, the next start compares every
// file of the set with the share's, brings the library down again, and the run does its work. The
// start after says nothing.
TEST_F(ProgramSetRoadTest, ALibraryStillBeingWrittenIsNotPlacedAndOnePlacedDamagedIsRepairedAfterTheCrash)
{
    const QString libraryName = QFileInfo(test::relocatedLibrary()).fileName();
    const QString program = agentFile(QStringLiteral("RelocatedProgram"));
    const QString library = agentFile(libraryName);
    const QByteArray whole = test::readAll(test::relocatedLibrary());
    const qsizetype relocations = symbolRelocationPage(whole);
    const auto [data, dataSize] = test::sectionOf(whole, ".data");
    ASSERT_GT(relocations, 0);
    // A whole page of values written in the file (the table of addresses is zeros there).
    qsizetype dataPage = (data + 4095) / 4096 * 4096;
    while (dataPage + 4096 <= data + dataSize && whole.mid(dataPage, 4096).count('\0') == 4096)
        dataPage += 4096;
    ASSERT_LE(dataPage + 4096, data + dataSize);
    useProgram(QStringLiteral("RelocatedProgram"), {libraryName});
    placeProgram(program, marked(test::relocatedProgram(), "2.0.0.0"));
    placeProgram(library, whole);
    int version = 0;
    const auto offer = [&](const QByteArray &libraryBytes) {
        placeProgram(serverFile(QStringLiteral("RelocatedProgram")),
                     marked(test::relocatedProgram(), QByteArray("2.1.0." + QByteArray::number(++version)).constData()));
        placeProgram(serverFile(libraryName), libraryBytes);
    };
    const struct {
        const char *name;
        QByteArray bytes;
    } writings[] = {
        {"a page of relocations unwritten", test::withZeros(whole, relocations, relocations + 4096)},
        {"a stretch of values unwritten", test::withZeros(whole, dataPage, dataPage + 4096)},
    };
    for (const auto &writing : writings) {
        SCOPED_TRACE(writing.name);
        beingWritten(serverFile(libraryName));
        offer(writing.bytes);
        takeLog();
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(library) == whole);
        const QString logged = takeLog();
        EXPECT_TRUE(logged.contains(QStringLiteral("The file \"%1\" changed while it was copied: it is still being written.")
                                        .arg(serverFile(libraryName))))
            << logged.toStdString();
        EXPECT_TRUE(ran());
    }

    // The writer stalled with the page of relocations unwritten: the file has stood unchanged.
    settled();
    offer(writings[0].bytes);
    EXPECT_NE(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(library) == writings[0].bytes);
    EXPECT_FALSE(ran());
    EXPECT_TRUE(QFileInfo::exists(agentFile(QStringLiteral(".RelocatedProgram.crashed"))));

    placeProgram(serverFile(libraryName), whole);
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(library) == whole);
    EXPECT_TRUE(ran());
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("The program \"%1\" ended abnormally at its last run. These of its files "
                                                 "are not the server's copies and are copied down again: %2.")
                                      .arg(program, libraryName)))
        << m_stderr.toStdString();
    EXPECT_FALSE(QFileInfo::exists(agentFile(QStringLiteral(".RelocatedProgram.crashed"))));

    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_EQ(m_stderr, QString());
    EXPECT_TRUE(ran());
}

// The launcher killed between the library's rename and the program's leaves the new library with
// the old program, which cannot start with it. The share then out of reach, the next start puts
// the kept set back and runs it, as every start does until the share is back; then the new set
// comes down whole.
TEST_F(ProgramSetRoadTest, AKillBetweenTheRenamesWithTheShareOutOfReachRunsTheKeptSet)
{
    const QString libraryName = QFileInfo(test::versionedLibrary(test::Edition::Newer)).fileName();
    const QString loaderName = libraryName.left(libraryName.lastIndexOf(QLatin1Char('.')));
    const QString program = agentFile(QStringLiteral("VersionedProgram"));
    const QString library = agentFile(libraryName);
    const QByteArray olderProgram = marked(test::versionedProgram(test::Edition::Older), "2.0.0.0");
    const QByteArray olderLibrary = test::readAll(test::versionedLibrary(test::Edition::Older));
    const QByteArray newerProgram = marked(test::versionedProgram(test::Edition::Newer), "2.1.0.0");
    const QByteArray newerLibrary = test::readAll(test::versionedLibrary(test::Edition::Newer));
    useProgram(QStringLiteral("VersionedProgram"), {libraryName});
    placeProgram(program, olderProgram);
    placeProgram(library, olderLibrary);
    ASSERT_TRUE(QFile::link(libraryName, agentFile(loaderName)));
    placeProgram(serverFile(QStringLiteral("VersionedProgram")), newerProgram);
    placeProgram(serverFile(libraryName), newerLibrary);

    EXPECT_EQ(runLauncher({{QStringLiteral("ZYM_TEST_KILL_AFTER_RENAME_INTO"), m_layout.agentFolder},
                           {QStringLiteral("ZYM_TEST_KILL_AFTER_RENAMES"), QStringLiteral("1")}}),
              -1);
    ASSERT_TRUE(test::readAll(library) == newerLibrary);
    ASSERT_TRUE(test::readAll(program) == olderProgram);

    const QString share = m_layout.serverFolder;
    setStartUp(QStringLiteral("Paths"), QStringLiteral("ServerSystemPath"), m_temp.filePath(QStringLiteral("share-out-of-reach/")));
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(ran()) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(library) == olderLibrary);
        EXPECT_TRUE(test::readAll(program) == olderProgram);
        EXPECT_EQ(m_stderr.contains(QStringLiteral("the files of the last working set are put back (%1)").arg(libraryName)),
                  start == 0)
            << m_stderr.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(agentFile(StagedCopy::keptFolderName())));

    setStartUp(QStringLiteral("Paths"), QStringLiteral("ServerSystemPath"), share);
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(ran()) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(library) == newerLibrary);
    EXPECT_TRUE(test::readAll(program) == newerProgram);
    EXPECT_FALSE(QFileInfo::exists(agentFile(StagedCopy::keptFolderName())));
}

// A crash mark planted as a link, to a file elsewhere or to nothing: no start takes it for a mark,
// a crashed run puts its own mark in its place, and nothing is written where the link leads.
TEST_F(ProgramSetRoadTest, ACrashMarkPlantedAsALinkIsNeitherReadNorWrittenThrough)
{
    const QString elsewhere = m_temp.filePath(QStringLiteral("elsewhere.txt"));
    const QString nowhere = m_temp.filePath(QStringLiteral("nowhere.txt"));
    placeProgram(local(), stand("as released"));
    placeProgram(server(), stand("as released"));
    for (const QString &leadsTo : {elsewhere, nowhere}) {
        SCOPED_TRACE(leadsTo.toStdString());
        test::writeText(elsewhere, "a file of someone else's");
        QFile::remove(nowhere);
        QFile::remove(markFile());
        ASSERT_TRUE(QFile::link(leadsTo, markFile()));

        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_FALSE(m_stderr.contains(QStringLiteral("ended abnormally"))) << m_stderr.toStdString();
        EXPECT_TRUE(QFileInfo(markFile()).isSymLink());

        EXPECT_NE(runEndingAs(QStringLiteral("abort")), 0);
        EXPECT_EQ(test::readAll(elsewhere), QByteArray("a file of someone else's"));
        EXPECT_FALSE(QFileInfo::exists(nowhere));
        EXPECT_FALSE(QFileInfo(markFile()).isSymLink());
        EXPECT_TRUE(QFileInfo(markFile()).isFile());

        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(m_stderr.contains(QStringLiteral("ended abnormally"))) << m_stderr.toStdString();
        EXPECT_FALSE(QFileInfo::exists(markFile()));
        EXPECT_EQ(test::readAll(elsewhere), QByteArray("a file of someone else's"));
        EXPECT_FALSE(QFileInfo::exists(nowhere));
    }
}

// A versioned library (the loader's name a link to the listed file) comes down with its program
// and is checked as the loader will find it: through the link, the new library. A program whose
// library lies in a folder beside its own ("$ORIGIN/../lib") is checked with it, in place and as
// a copy. Both are placed once and run; later starts copy nothing and say nothing.
TEST_F(ProgramSetRoadTest, AVersionedLibraryAndALibraryBesideTheFolderArePlacedOnceAndRun)
{
    const QString libraryName = QFileInfo(test::versionedLibrary(test::Edition::Newer)).fileName();
    const QString loaderName = libraryName.left(libraryName.lastIndexOf(QLatin1Char('.')));
    const QString upLibraries = QDir::cleanPath(m_layout.agentFolder + QStringLiteral("../lib")) + QLatin1Char('/');
    const struct {
        const char *name;
        QString program;
        QStringList listed;
        QByteArray working;
        QByteArray release;
        std::function<void()> around; // what the local folders hold besides
    } cases[] = {
        {"a versioned library", QStringLiteral("VersionedProgram"), {libraryName},
         marked(test::versionedProgram(test::Edition::Older), "2.0.0.0"), marked(test::versionedProgram(test::Edition::Newer), "2.1.0.0"),
         [&] {
             placeProgram(agentFile(libraryName), test::readAll(test::versionedLibrary(test::Edition::Older)));
             ASSERT_TRUE(QFile::link(libraryName, agentFile(loaderName)));
             placeProgram(serverFile(libraryName), test::readAll(test::versionedLibrary(test::Edition::Newer)));
         }},
        {"a library in a folder beside the program's", QStringLiteral("UpLibProgram"), {},
         marked(test::upLibraryProgram(), "2.0.0.0"), marked(test::upLibraryProgram(), "2.1.0.0"),
         [&] {
             ASSERT_TRUE(QDir().mkpath(upLibraries));
             placeProgram(upLibraries + QFileInfo(test::ownLibrary()).fileName(), test::readAll(test::ownLibrary()));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        useProgram(c.program, c.listed);
        placeProgram(agentFile(c.program), c.working);
        c.around();
        placeProgram(serverFile(c.program), c.release);

        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(agentFile(c.program)) == c.release) << m_stderr.toStdString();
        EXPECT_FALSE(m_stderr.contains(QStringLiteral("cannot start"))) << m_stderr.toStdString();
        EXPECT_TRUE(ran());
        const QDateTime placed = QFileInfo(agentFile(c.program)).lastModified();
        for (int start = 0; start < 2; ++start) {
            EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
            EXPECT_EQ(m_stderr, QString());
            EXPECT_EQ(QFileInfo(agentFile(c.program)).lastModified(), placed);
            EXPECT_TRUE(ran());
        }
    }
}

// What is not a program of this system, or not one of this machine, never takes the agent's
// place, and the message says which it is.
TEST_F(ProgramSetRoadTest, AForeignProgramInTheAgentsPlaceIsNamedForWhatItIs)
{
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("1"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("TriggerFile"), QStringLiteral("VersionNo.txt"));
    test::writeText(agentFile(QStringLiteral("VersionNo.txt")), "2.0\n");
    test::writeText(serverFile(QStringLiteral("VersionNo.txt")), "2.1\n");
    QByteArray otherProcessor = m_new;
    const quint16 machine = 0xBEEF;
    std::memcpy(otherProcessor.data() + offsetof(Elf64_Ehdr, e_machine), &machine, sizeof machine);
    const struct {
        const char *name;
        QByteArray bytes;
        QString said;
    } cases[] = {
        {"a whole program of another maker", test::readAll(QStringLiteral("/usr/bin/true")),
         QStringLiteral("it is not a program of this system: its file carries no version marker")},
        {"the agent made for another processor", otherProcessor,
         QStringLiteral("it is not an executable of this machine (it is not made for this computer's processor).")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        placeProgram(server(), c.bytes);
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(local()) == m_working);
        EXPECT_TRUE(m_stderr.contains(QStringLiteral("The program \"%1\" cannot start: ").arg(server()) + c.said))
            << m_stderr.toStdString();
        EXPECT_FALSE(m_stderr.contains(QStringLiteral("wholly written"))) << m_stderr.toStdString();
    }
}

// Runs at once: a start that checks the program after a crash clears only the mark it read. A mark
// that another run's crash puts in its place meanwhile stays, and the start after checks again.
TEST_F(ProgramSetRoadTest, AStartClearsOnlyTheCrashMarkItRead)
{
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("1"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("TriggerFile"), QStringLiteral("VersionNo.txt"));
    test::writeText(agentFile(QStringLiteral("VersionNo.txt")), "2.0\n");
    test::writeText(serverFile(QStringLiteral("VersionNo.txt")), "2.0\n");
    placeProgram(local(), stand("as released"));
    placeProgram(server(), stand("as released"));
    EXPECT_NE(runEndingAs(QStringLiteral("abort")), 0);
    ASSERT_TRUE(hasMark());

    // The start's check of the program answers only once the other run has crashed.
    const QString hold = m_temp.filePath(QStringLiteral("crashed-meanwhile"));
    m_variables = {{QStringLiteral("ZYM_TEST_ECHO_FILE"), m_echo},
                   {QStringLiteral("ZYM_TEST_APP_VERSION_ANSWER"), QStringLiteral("hang")},
                   {QStringLiteral("ZYM_TEST_APP_HOLD_FILE"), hold}};
    QProcess launcher;
    startLauncher(launcher);
    ASSERT_TRUE(launcher.waitForStarted(30000));
    const QDeadlineTimer checking(120000);
    while (childrenWith(launcher.processId(), "--version").isEmpty() && !checking.hasExpired() &&
           launcher.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_FALSE(childrenWith(launcher.processId(), "--version").isEmpty()) << launcher.readAllStandardError().toStdString();
    test::writeText(markFile() + QStringLiteral(".new"), "another run's crash\n");
    ASSERT_EQ(::rename(QFile::encodeName(markFile() + QStringLiteral(".new")).constData(), QFile::encodeName(markFile()).constData()), 0);
    test::writeText(hold, "crashed");
    ASSERT_TRUE(launcher.waitForFinished(180000));
    EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().toStdString();
    EXPECT_TRUE(hasMark());
    EXPECT_EQ(test::readAll(markFile()), QByteArray("another run's crash\n"));

    m_variables = {{QStringLiteral("ZYM_TEST_ECHO_FILE"), m_echo}};
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("ended abnormally at its last run"))) << m_stderr.toStdString();
    EXPECT_FALSE(hasMark());
}

// Only a program that broke off by a fault of its own leaves the crash mark: one that could not be
// started, was stopped at the limit of its time or was killed leaves none, and the next start says
// nothing of an abnormal end.
TEST_F(ProgramSetRoadTest, OnlyAProgramThatBrokeOffLeavesTheCrashMark)
{
    placeProgram(local(), stand("as released"));
    placeProgram(server(), stand("as released"));
    const struct {
        const char *ending;
        bool crash;
    } cases[] = {
        {"abort", true}, {"segv", true}, {"limit", false}, {"killed", false}, {"cannot start", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ending);
        // The run itself with the copy-down off, so that nothing mends the program before it.
        setStartUp(QStringLiteral("Copydown"), QStringLiteral("ActivateCopyDown"), QStringLiteral("NO"));
        const bool unstartable = std::string(c.ending) == "cannot start";
        if (unstartable) {
            ASSERT_TRUE(QFile::setPermissions(local(), QFile::ReadOwner | QFile::WriteOwner));
        }
        EXPECT_NE(runEndingAs(unstartable ? QStringLiteral("0") : QLatin1String(c.ending)), 0);
        EXPECT_EQ(hasMark(), c.crash);
        placeProgram(local(), stand("as released"));

        setStartUp(QStringLiteral("Copydown"), QStringLiteral("ActivateCopyDown"), QStringLiteral("YES"));
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_EQ(m_stderr.contains(QStringLiteral("ended abnormally at its last run")), c.crash) << m_stderr.toStdString();
        EXPECT_FALSE(hasMark());
    }
}

// After a crash, the local program is compared with the share's byte for byte: one of the share's
// size with other bytes is brought down again as one of another size is; one that is the share's
// is checked, the start says so once, and the start after says nothing.
TEST_F(ProgramSetRoadTest, ACrashedProgramIsComparedWithTheSharesByteForByte)
{
    const struct {
        const char *name;
        QByteArray local;
        bool copied;
    } cases[] = {
        {"the share's copy", stand("as released"), false},
        {"the share's size, other bytes", stand("as damaged."), true},
        {"another size", stand("as damaged, and longer"), true},
    };
    ASSERT_EQ(stand("as released").size(), stand("as damaged.").size());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        placeProgram(local(), c.local);
        placeProgram(server(), stand("as released"));
        EXPECT_NE(runEndingAs(QStringLiteral("abort")), 0);
        ASSERT_TRUE(hasMark());

        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(local()) == stand("as released"));
        EXPECT_EQ(timesIn(m_stderr, QStringLiteral("ended abnormally at its last run")), 1) << m_stderr.toStdString();
        EXPECT_EQ(m_stderr.contains(QStringLiteral("are copied down again: ZymAgent.")), c.copied) << m_stderr.toStdString();
        EXPECT_EQ(m_stderr.contains(QStringLiteral("Its files are the server's copies and it starts")), !c.copied)
            << m_stderr.toStdString();
        EXPECT_FALSE(hasMark());

        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_EQ(m_stderr, QString());
        EXPECT_FALSE(hasMark());
    }
}

// A crash whose program cannot be brought down again (the share's copy is still being written)
// keeps its mark: the next start checks again, and brings it down once it can. So does a crash
// followed by a copy-down of a newer release that fails.
TEST_F(ProgramSetRoadTest, ACrashMarkStaysUntilTheCopyDownAfterItSucceeds)
{
    placeProgram(local(), stand("as damaged."));
    placeProgram(server(), stand("as released"));
    EXPECT_NE(runEndingAs(QStringLiteral("abort")), 0);
    ASSERT_TRUE(hasMark());

    beingWritten(server());
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        placeProgram(server(), stand("as released"));
        takeLog();
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(m_stderr.contains(QStringLiteral("ended abnormally at its last run"))) << m_stderr.toStdString();
        EXPECT_TRUE(takeLog().contains(QStringLiteral("is still being written")));
        EXPECT_TRUE(test::readAll(local()) == stand("as damaged."));
        EXPECT_TRUE(hasMark());
    }

    settled();
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(local()) == stand("as released"));
    EXPECT_FALSE(hasMark());

    // A crash while a newer release is being written: the copy-down it calls for fails, and the
    // mark stays until that copy-down succeeds.
    EXPECT_NE(runEndingAs(QStringLiteral("abort")), 0);
    ASSERT_TRUE(hasMark());
    const QByteArray newer = test::readAll(test::fakeAppProgram()) + "ZYM-VERSION:99.0.0.0;";
    beingWritten(server());
    placeProgram(server(), newer);
    takeLog();
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(takeLog().contains(QStringLiteral("is still being written")));
    EXPECT_TRUE(test::readAll(local()) == stand("as released"));
    EXPECT_TRUE(hasMark());
    settled();
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(local()) == newer);
    EXPECT_FALSE(hasMark());
}

// A library on the share that is no library of this machine, beside a newer program that starts
// with the library in place: one whose first page is still zeros (its writer writes the header
// last), and a server's page of text saved in its place. Neither is put in place, by either method
// that copies: the local set stays and runs, and the reason names the library, on the error output
// and in the log. Once whole, the library comes down with its program.
TEST_F(ProgramSetRoadTest, ALibraryThatIsNoLibraryOfThisMachineIsNeverPlacedBesideANewerProgram)
{
    const QString libraryName = QFileInfo(test::ownLibrary()).fileName();
    const QString program = agentFile(QStringLiteral("LibraryProgram"));
    const QString library = agentFile(libraryName);
    const QByteArray whole = test::readAll(test::ownLibrary());
    const QByteArray working = marked(test::libraryProgram(), "2.0.0.0");
    useProgram(QStringLiteral("LibraryProgram"), {libraryName});
    const struct {
        const char *name;
        QByteArray bytes;
    } libraries[] = {
        {"its first page still zeros", test::withZeros(whole, 0, 4096)},
        {"a page of text in its place",
         "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 Bad Gateway</h1></center>\r\n"
         "</body>\r\n</html>\r\n"},
    };
    int version = 0;
    for (const char *method : {"2", "3"}) {
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("CopyDownMethod"), QLatin1String(method));
        for (const auto &damaged : libraries) {
            SCOPED_TRACE(std::string(damaged.name) + ", CopyDownMethod " + method);
            placeProgram(program, working);
            placeProgram(library, whole);
            placeProgram(serverFile(QStringLiteral("LibraryProgram")),
                         marked(test::libraryProgram(), QByteArray("2.1.0." + QByteArray::number(++version)).constData()));
            placeProgram(serverFile(libraryName), damaged.bytes);

            EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
            EXPECT_TRUE(ran()) << m_stderr.toStdString();
            EXPECT_TRUE(test::readAll(program) == working);
            EXPECT_TRUE(test::readAll(library) == whole);
            const QString why = QStringLiteral("The library \"%1\" cannot take the place of \"%2\": it is not a library of this "
                                               "machine (its first bytes are not those of a library), as the file it replaces is.")
                                    .arg(serverFile(libraryName), library);
            EXPECT_TRUE(m_stderr.contains(why)) << m_stderr.toStdString();
            EXPECT_TRUE(log().contains(why)) << log().toStdString();
        }
    }

    placeProgram(serverFile(libraryName), whole + QByteArray(64, '\0'));
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(ran()) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(program) == test::readAll(serverFile(QStringLiteral("LibraryProgram"))));
    EXPECT_TRUE(test::readAll(library) == whole + QByteArray(64, '\0'));
}

} // namespace
} // namespace zym
