// Tests of the start check: new copies of programs are started with the version query before they are put in place.
#include "startup/ProgramStartCheck.h"

#include "platform/version/ProgramFile.h"

#include "tests/startup/LauncherTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <elf.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace zym {
namespace {

using namespace std::chrono_literals;

class ProgramStartCheckTest : public ::testing::Test {
protected:
    // A copy of a program below the test's folder, runnable.
    QString program(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_temp.write(QStringLiteral("staged/") + name, bytes);
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        return path;
    }
    // A fresh folder for one check, as a staged copy gives it.
    QString scratch()
    {
        const QString path = m_temp.filePath(QStringLiteral("check-%1").arg(++m_checks));
        QDir().mkpath(path);
        return path;
    }

    test::TempFolder m_temp;
    int m_checks = 0;
};

TEST_F(ProgramStartCheckTest, AProgramMustAnswerItsOwnVersionInTime)
{
    const QByteArray stand = test::readAll(test::fakeAppProgram()) + "ZYM-VERSION:3.0.0.0;";
    const QByteArray agent = test::readAll(test::agentProgram());
    ASSERT_GT(agent.size(), 3000000);
    struct Case {
        const char *name;
        QByteArray bytes;
        QByteArray fault; // ZYM_TEST_APP_VERSION_ANSWER
        const char *refusal; // nullptr: it starts
    };
    const Case cases[] = {
        {"the real agent", agent, "", nullptr},
        {"a program that answers", stand, "", nullptr},
        {"the real agent written only a little past its marker", test::writtenPastMarker(agent, 250000), "", "it broke off when started"},
        {"a program that hangs", stand, "hang", "it did not answer its version query within 0.3 seconds"},
        {"a program that crashes", stand, "crash", "it broke off when started"},
        {"a program that ends with a failure", stand, "status", "it ended with status 7"},
        {"a program that answers another version", stand, "other", "it answered \"9.9.9.9\", and its file carries 3.0.0.0"},
        {"a program that answers only where nothing leads it to the office", stand, "environment", nullptr},
        // Files that are no program of the system are not started.
        {"a program without a marker", test::readAll(test::fakeAppProgram()), "crash", nullptr},
        {"a script", "#!/bin/sh\n# ZYM-VERSION:3.0.0.0;\nexit 1\n", "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const test::ScopedVariable fault("ZYM_TEST_APP_VERSION_ANSWER", c.fault);
        const QString path = program(QStringLiteral("app"), c.bytes);
        const std::optional<StagedCopy::Refusal> refused =
            ProgramStartCheck(c.fault == "hang" ? 300ms : ProgramStartCheck::kAnswerLimit)
                .checkAll({{QStringLiteral("/share/app"), QStringLiteral("app"), path, QString()}}, scratch());
        if (!c.refusal) {
            EXPECT_FALSE(refused.has_value()) << refused->reason.toStdString();
            continue;
        }
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->index, 0);
        EXPECT_TRUE(refused->reason.startsWith(QStringLiteral("The program \"/share/app\" cannot start: ")))
            << refused->reason.toStdString();
        EXPECT_TRUE(refused->reason.contains(QLatin1String(c.refusal))) << refused->reason.toStdString();
    }
}

// The copy starts among the programs and libraries of its copy-down, at their places, and nothing
// else: no settings file that would lead it to the office. The one that fails is named.
TEST_F(ProgramStartCheckTest, ProgramsStartBesideTheirLibrariesAndNothingElse)
{
    const QByteArray stand = test::readAll(test::fakeAppProgram()) + "ZYM-VERSION:3.0.0.0;";
    const QString library = program(QStringLiteral("lib/libextra.so"), test::readAll(test::fileSystemFaultsLibrary()));
    const QString settings = program(QStringLiteral("ZymAgent.Ini"), "[Params]\nServerSystemPath=/office/\n");
    const QString good = program(QStringLiteral("good"), stand);
    const QByteArray fake = test::readAll(test::fakeAppProgram());
    const QString bad = program(QStringLiteral("tools/bad"), test::writtenUpTo(fake, 4096) + "ZYM-VERSION:3.0.0.0;");
    const test::ScopedVariable fault("ZYM_TEST_APP_VERSION_ANSWER", "");
    const QString folder = scratch();
    const std::optional<StagedCopy::Refusal> refused = ProgramStartCheck().checkAll(
        {{QStringLiteral("/share/ZymAgent.Ini"), QStringLiteral("ZymAgent.Ini"), settings, QString()},
         {QStringLiteral("/share/libextra.so"), QStringLiteral("lib/libextra.so"), library, QString()},
         {QStringLiteral("/share/good"), QStringLiteral("good"), good, QString()},
         {QStringLiteral("/share/tools/bad"), QStringLiteral("tools/bad"), bad, QString()}},
        folder);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->index, 3);
    EXPECT_TRUE(refused->reason.contains(QStringLiteral("\"/share/tools/bad\""))) << refused->reason.toStdString();
    const QString run = folder + QStringLiteral("/run/");
    EXPECT_EQ(QDir(run).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("good"), QStringLiteral("lib"), QStringLiteral("tools")}));
    EXPECT_EQ(test::readAll(run + QStringLiteral("lib/libextra.so")), test::readAll(library));
}

// A copy that takes the place of one of the system's programs (by its name, wherever it lies, or
// because the file at its place carries a marker) is an executable of this machine and carries a
// marker itself: one whose first page is not written yet is no executable, and a whole program
// without a marker is not one of the system's.
TEST_F(ProgramStartCheckTest, ACopyInThePlaceOfAProgramOfTheSystemMustBeOneOfThisMachineAndCarryAMarker)
{
    const QByteArray plain = test::readAll(test::fakeAppProgram());
    const QString marked = program(QStringLiteral("local/marked"), plain + "ZYM-VERSION:3.0.0.0;");
    const QString unmarked = program(QStringLiteral("local/unmarked"), plain);
    const QString notSystems = QStringLiteral("it is not a program of this system: its file carries no version marker, "
                                              "as each of the system's programs does.");
    const QString noExecutable = QStringLiteral("it is not an executable of this machine (its first bytes are not those "
                                                "of a program).");
    struct Case {
        const char *name;
        QString relative;
        QByteArray bytes;
        QString target;           // the file at its place
        QStringList replaces;     // told by the caller
        QString refusal;          // empty: not refused
    };
    const Case cases[] = {
        // Each of the system's programs by its own name.
        {"the filer's name", QStringLiteral("ZymFiler"), plain, QString(), {}, notSystems},
        {"the agent's name", QStringLiteral("ZymAgent"), plain, QString(), {}, notSystems},
        {"the launcher's name", QStringLiteral("startup"), plain, QString(), {}, notSystems},
        {"the installer's name", QStringLiteral("installer"), plain, QString(), {}, notSystems},
        {"the file copier's name", QStringLiteral("Ferrycopy"), plain, QString(), {}, notSystems},
        {"the file copier's name in a folder", QStringLiteral("bin/Ferrycopy"), plain, QString(), {}, notSystems},
        {"the launcher's name in a folder", QStringLiteral("bin/startup"), plain, QString(), {}, notSystems},
        {"another maker's whole program in the agent's place", QStringLiteral("ZymAgent"), test::readAll(QStringLiteral("/usr/bin/true")),
         QString(), {}, notSystems},
        {"the agent's name, only zeros yet", QStringLiteral("ZymAgent"), QByteArray(8192, '\0'), QString(), {}, noExecutable},
        {"the agent's name, its first page not written yet", QStringLiteral("ZymAgent"),
         test::withZeros(plain + "ZYM-VERSION:3.0.0.0;", 0, 4096), QString(), {}, noExecutable},
        {"in the place of a program with a marker", QStringLiteral("tool"), plain, marked, {}, notSystems},
        {"only zeros in the place of a program with a marker", QStringLiteral("tool"), QByteArray(8192, '\0'), marked, {}, noExecutable},
        {"in the place of a program the caller names", QStringLiteral("tool"), plain, unmarked, {QStringLiteral("tool")}, notSystems},
        {"in the place of a program without a marker", QStringLiteral("tool"), plain, unmarked, {}, QString()},
        {"a new program", QStringLiteral("tool"), plain, QString(), {}, QString()},
        {"a data file of the agent", QStringLiteral("ZymAgent.dat"), QByteArray(8192, '\0'), QString(), {}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = program(QStringLiteral("new"), c.bytes);
        ProgramStartCheck check;
        check.setReplacesProgram(c.replaces);
        const std::optional<StagedCopy::Refusal> refused =
            check.checkAll({{QStringLiteral("/share/") + c.relative, c.relative, path, c.target}}, scratch());
        EXPECT_EQ(refused.has_value(), !c.refusal.isEmpty());
        if (refused) {
            EXPECT_EQ(refused->index, 0);
            EXPECT_EQ(refused->reason, QStringLiteral("The program \"/share/%1\" cannot start: ").arg(c.relative) + c.refusal);
        }
    }
}

// The type of an ELF file of this machine (e_type, which follows the identification bytes in both
// word sizes).
quint16 elfType(const QByteArray &elf)
{
    quint16 type = 0;
    if (elf.size() >= EI_NIDENT + qsizetype(sizeof type))
        std::memcpy(&type, elf.constData() + EI_NIDENT, sizeof type);
    return type;
}

// A copy that takes the place of a library of this machine must be one as well, whatever program
// needs it: a copy whose first page is not written yet, a server's page of text, or a library made
// for another processor is refused by name, with what it is, and so is every other file of this
// machine's format that its loader does not load as a library: a program (at a fixed address, or
// a position-independent one, which has a library's type), an object file not yet linked, a core
// dump. A library that also runs as a program (the C library) is one. Where the file in place is
// no library (or there is none), the copy is not judged so.
TEST_F(ProgramStartCheckTest, ACopyInThePlaceOfALibraryOfThisMachineMustBeOneToo)
{
    const QByteArray library = test::readAll(test::ownLibrary());
    QByteArray otherProcessor = library;
    const quint16 machine = 0xBEEF;
    std::memcpy(otherProcessor.data() + 18, &machine, sizeof machine); // e_machine, in both word sizes
    QByteArray core = library;
    const quint16 coreType = ET_CORE;
    std::memcpy(core.data() + EI_NIDENT, &coreType, sizeof coreType);
    const QByteArray fixedAddress = test::readAll(QStringLiteral(ZYM_TEST_FIXEDADDRESSAPP));
    const QByteArray positionIndependent = test::readAll(test::fakeAppProgram());
    const QByteArray objectFile = test::readAll(QStringLiteral(ZYM_TEST_OBJECTFILE));
    // The files are what their cases say.
    ASSERT_EQ(elfType(fixedAddress), ET_EXEC);
    ASSERT_EQ(elfType(positionIndependent), ET_DYN);
    ASSERT_EQ(programFileKind(test::fakeAppProgram()), ProgramFileKind::Program);
    ASSERT_EQ(elfType(objectFile), ET_REL);
    Dl_info cLibraryInfo{};
    ASSERT_NE(::dladdr(reinterpret_cast<void *>(&::getpid), &cLibraryInfo), 0);
    const QByteArray cLibrary = test::readAll(QFile::decodeName(cLibraryInfo.dli_fname));
    ASSERT_EQ(elfType(cLibrary), ET_DYN);
    ASSERT_FALSE(programLinks(QFile::decodeName(cLibraryInfo.dli_fname)).interpreter.isEmpty());
    const QString installed = program(QStringLiteral("local/libwork.so"), library);
    const QString notes = program(QStringLiteral("local/notes.txt"), "notes\n");
    const QString notFirstBytes = QStringLiteral("its first bytes are not those of a library");
    const QString notLoaded = QStringLiteral("this computer's loader does not load it as a library");
    const QByteArray page = "<html><head><title>502 Bad Gateway</title></head></html>\r\n";
    struct Case {
        const char *name;
        QByteArray bytes;
        QString target;
        QString refusal; // empty: not refused
    };
    const Case cases[] = {
        {"a whole library", library, installed, QString()},
        {"a library whose first page is not written yet", test::withZeros(library, 0, 4096), installed, notFirstBytes},
        {"a page of text", page, installed, notFirstBytes},
        {"a library for another processor", otherProcessor, installed, notLoaded},
        {"a program at a fixed address", fixedAddress, installed, notLoaded},
        {"a position-independent program", positionIndependent, installed, notLoaded},
        {"an object file not yet linked", objectFile, installed, notFirstBytes},
        {"a core dump", core, installed, notFirstBytes},
        {"the C library, which also runs as a program", cLibrary, installed, QString()},
        {"a page of text in the place of a text", page, notes, QString()},
        {"a page of text where nothing stands", page, QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = program(QStringLiteral("new"), c.bytes);
        const std::optional<StagedCopy::Refusal> refused =
            ProgramStartCheck().checkAll({{QStringLiteral("/share/libwork.so"), QStringLiteral("libwork.so"), path, c.target}}, scratch());
        EXPECT_EQ(refused.has_value(), !c.refusal.isEmpty());
        if (refused) {
            EXPECT_EQ(refused->index, 0);
            EXPECT_EQ(refused->reason, QStringLiteral("The library \"/share/libwork.so\" cannot take the place of \"%1\": it is not a "
                                                      "library of this machine (%2), as the file it replaces is.")
                                           .arg(c.target, c.refusal));
        }
    }
}

// Every entry below the folder, links not followed, with what each holds.
QStringList treeOf(const QString &folder)
{
    QStringList tree;
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QFileInfo info(path);
        tree << path + (info.isSymLink() ? QStringLiteral(" -> ") + info.symLinkTarget() : QString());
    }
    tree.sort();
    return tree;
}

// A program that finds its library in a folder beside its own ("$ORIGIN/../lib") starts with it,
// as a copy and in place; the check lays the folders out inside its own folder (below "run"),
// makes nothing anywhere else, and leaves nothing behind.
TEST_F(ProgramStartCheckTest, ALibraryInAFolderBesideTheProgramsIsLaidOutInsideTheChecksOwnFolder)
{
    const QByteArray built = test::readAll(test::upLibraryProgram());
    const QString libraryName = QFileInfo(test::ownLibrary()).fileName();
    const QString installed = program(QStringLiteral("office/app/UpLibProgram"), built + "ZYM-VERSION:2.0.0.0;");
    program(QStringLiteral("office/lib/") + libraryName, test::readAll(test::ownLibrary()));
    const QString copy = program(QStringLiteral("share/UpLibProgram"), built + "ZYM-VERSION:2.1.0.0;");
    const QStringList before = treeOf(m_temp.path());

    const QString folder = scratch();
    EXPECT_FALSE(ProgramStartCheck().checkAll({{copy, QStringLiteral("UpLibProgram"), copy, installed}}, folder))
        << "the copy";
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("answer.txt"), QStringLiteral("errors.txt"), QStringLiteral("home"), QStringLiteral("run")}));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/run/app/UpLibProgram")).isSymLink());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/run/lib/") + libraryName).isSymLink());
    QDir(folder).removeRecursively();
    EXPECT_EQ(treeOf(m_temp.path()), before);

    const ProgramStartCheck check;
    EXPECT_FALSE(StagedCopy(m_temp.filePath(QStringLiteral("staged/office/app")))
                     .checkInPlace({QStringLiteral("UpLibProgram")}, [&check](const QList<StagedCopy::Staged> &files, const QString &scratch) {
                         return check.checkAll(files, scratch);
                     }))
        << "the program in place";
    EXPECT_EQ(treeOf(m_temp.path()), before);
}

// A versioned library: the program needs the loader's name, a link in the target folder to the
// file of the library that the copy replaces. The copy starts with the new library through that
// link, as it will once in place; the layout keeps the link as the folder has it.
TEST_F(ProgramStartCheckTest, AVersionedLibraryIsFoundThroughItsLinkAsTheLoaderWillFindIt)
{
    const QString libraryName = QFileInfo(test::versionedLibrary(test::Edition::Newer)).fileName();
    const QString loaderName = libraryName.left(libraryName.lastIndexOf(QLatin1Char('.')));
    const QString target = m_temp.filePath(QStringLiteral("staged/local/"));
    program(QStringLiteral("local/VersionedProgram"), test::readAll(test::versionedProgram(test::Edition::Older)) + "ZYM-VERSION:2.0.0.0;");
    program(QStringLiteral("local/") + libraryName, test::readAll(test::versionedLibrary(test::Edition::Older)));
    ASSERT_TRUE(QFile::link(libraryName, target + loaderName));
    const QString newProgram = program(QStringLiteral("new/program"), test::readAll(test::versionedProgram(test::Edition::Newer)) + "ZYM-VERSION:2.1.0.0;");
    const QString newLibrary = program(QStringLiteral("new/library"), test::readAll(test::versionedLibrary(test::Edition::Newer)));

    const QString folder = scratch();
    const std::optional<StagedCopy::Refusal> refused = ProgramStartCheck().checkAll(
        {{QStringLiteral("/share/") + libraryName, libraryName, newLibrary, target + libraryName},
         {QStringLiteral("/share/VersionedProgram"), QStringLiteral("VersionedProgram"), newProgram, target + QStringLiteral("VersionedProgram")}},
        folder);
    EXPECT_FALSE(refused.has_value()) << refused->reason.toStdString();
    EXPECT_EQ(QFile::symLinkTarget(folder + QStringLiteral("/run/") + loaderName), folder + QStringLiteral("/run/") + libraryName);

    // The program alone, with the old library the link leads to: it cannot start, and says why.
    const std::optional<StagedCopy::Refusal> alone = ProgramStartCheck().checkAll(
        {{QStringLiteral("/share/VersionedProgram"), QStringLiteral("VersionedProgram"), newProgram, target + QStringLiteral("VersionedProgram")}},
        scratch());
    ASSERT_TRUE(alone.has_value());
    EXPECT_TRUE(alone->reason.contains(QStringLiteral("undefined symbol"))) << alone->reason.toStdString();
}

// A program starts with the libraries it will find where it runs: a library already in the target
// folder that is not among the copies, and in place, its own. The layout copies neither.
TEST_F(ProgramStartCheckTest, AProgramStartsWithTheLibrariesItWillFind)
{
    const QByteArray built = test::readAll(test::libraryProgram());
    const QString libraryName = QFileInfo(test::ownLibrary()).fileName();
    const QString target = m_temp.filePath(QStringLiteral("staged/local/"));
    const QString installed = program(QStringLiteral("local/bin/app"), built + "ZYM-VERSION:2.0.0.0;");
    const QString library = program(QStringLiteral("local/bin/") + libraryName, test::readAll(test::ownLibrary()));
    const QString copy = program(QStringLiteral("staged/new-0"), built + "ZYM-VERSION:2.1.0.0;");
    const QString relative = QStringLiteral("bin/app");

    const QString staging = scratch();
    EXPECT_FALSE(ProgramStartCheck().checkAll({{QStringLiteral("/share/bin/app"), relative, copy, target + relative}}, staging))
        << "a copy beside the library in its target folder";
    EXPECT_TRUE(QFileInfo(staging + QStringLiteral("/run/bin/") + libraryName).isSymLink());
    EXPECT_TRUE(QFileInfo(staging + QStringLiteral("/run/bin/app")).isSymLink());

    const QString inPlace = scratch();
    EXPECT_FALSE(ProgramStartCheck().checkAll({{installed, relative, installed, installed}}, inPlace))
        << "the program in place";
    EXPECT_TRUE(QFileInfo(inPlace + QStringLiteral("/run/bin/app")).isSymLink());

    ASSERT_TRUE(QFile::remove(library));
    const std::optional<StagedCopy::Refusal> refused =
        ProgramStartCheck().checkAll({{QStringLiteral("/share/bin/app"), relative, copy, target + relative}}, scratch());
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->reason.contains(QStringLiteral("error while loading shared libraries"))) << refused->reason.toStdString();
}

// A program refused by its start is judged with what its loader finds for it on this computer. A
// library it needs that neither the files nor this computer hold is this computer's lack (the
// refusal is this computer's, names the library, and notes nothing of it); one the files hold
// where the loader does not look for it is the copy's own fault. Where the loader found every
// library, the refusal notes what the program drew on of this computer: the libraries found outside
// the files (here one in a folder of LD_LIBRARY_PATH that lacks a function the program binds), the
// loader, and what leads the loader to them; not the copies.
TEST_F(ProgramStartCheckTest, ARefusalIsJudgedWithWhatTheLoaderFindsOnThisComputer)
{
    const QString ownName = QFileInfo(test::ownLibrary()).fileName();
    const QString lazyName = QFileInfo(test::lazyLibrary(false)).fileName();
    const QString computers = m_temp.filePath(QStringLiteral("computer-lib"));
    QDir().mkpath(computers);
    const QString lacking = program(QStringLiteral("lacking/") + lazyName, test::readAll(test::lazyLibrary(true)));
    ASSERT_TRUE(QFile::copy(lacking, computers + QLatin1Char('/') + lazyName));
    const test::ScopedVariable searched("LD_LIBRARY_PATH", QFile::encodeName(computers));
    const QString libraryProgram = program(QStringLiteral("new-0"), test::readAll(test::libraryProgram()) + "ZYM-VERSION:2.1.0.0;");
    const QString lazyProgram = program(QStringLiteral("new-1"), test::readAll(test::lazyProgram()) + "ZYM-VERSION:2.1.0.0;");
    const QString elsewhere = program(QStringLiteral("new-2"), test::readAll(test::ownLibrary()));
    struct Case {
        const char *name;
        QList<StagedCopy::Staged> files;
        bool here;
        QString said;
    };
    const Case cases[] = {
        {"a library neither the files nor this computer hold",
         {{QStringLiteral("/share/app"), QStringLiteral("app"), libraryProgram, QString()}}, true,
         QStringLiteral("This computer has no \"%1\", which the program needs and which is not among the files of the release")
             .arg(ownName)},
        {"a library the files hold where the loader does not look for it",
         {{QStringLiteral("/share/app"), QStringLiteral("app"), libraryProgram, QString()},
          {QStringLiteral("/share/lib/") + ownName, QStringLiteral("lib/") + ownName, elsewhere, QString()}},
         false, QStringLiteral("cannot open shared object file")},
        {"a library of this computer lacking a function the program binds",
         {{QStringLiteral("/share/app"), QStringLiteral("app"), lazyProgram, QString()}}, false,
         QStringLiteral("undefined symbol: lazyWork")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<StagedCopy::Refusal> refused = ProgramStartCheck().checkAll(c.files, scratch());
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->index, 0);
        EXPECT_EQ(refused->here, c.here);
        EXPECT_TRUE(refused->reason.contains(c.said)) << refused->reason.toStdString();
        QStringList drawn;
        for (const LocalStanding &standing : refused->local) {
            EXPECT_EQ(standing, LocalStanding::of(standing.what));
            drawn << standing.what;
        }
        if (c.here) {
            EXPECT_TRUE(drawn.isEmpty()) << drawn.join(QLatin1Char(' ')).toStdString();
            continue;
        }
        EXPECT_TRUE(drawn.contains(QStringLiteral("$LD_LIBRARY_PATH")));
        EXPECT_TRUE(drawn.contains(QDir::cleanPath(computers)));
        EXPECT_TRUE(drawn.contains(QFileInfo(programLinks(libraryProgram).interpreter).canonicalFilePath()))
            << drawn.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(drawn.contains(QFileInfo(computers + QLatin1Char('/') + lazyName).canonicalFilePath()),
                  c.files.first().path == lazyProgram)
            << drawn.join(QLatin1Char(' ')).toStdString();
        for (const StagedCopy::Staged &file : c.files)
            EXPECT_FALSE(drawn.contains(QFileInfo(file.path).canonicalFilePath())) << file.path.toStdString();
    }
}

} // namespace
} // namespace zym
