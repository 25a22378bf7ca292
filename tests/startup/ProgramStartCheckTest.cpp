// Tests of the start check: new copies of programs are started with the version query before they are put in place.
#include "startup/ProgramStartCheck.h"

#include "tests/startup/LauncherTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>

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

// A copy that takes the place of one of the system's programs (by its name, or because the file
// at its place carries a marker) and carries no marker itself is one whose writer has not reached
// the marker yet.
TEST_F(ProgramStartCheckTest, ACopyInThePlaceOfAProgramOfTheSystemMustCarryAMarker)
{
    const QByteArray plain = test::readAll(test::fakeAppProgram());
    const QString marked = program(QStringLiteral("local/marked"), plain + "ZYM-VERSION:3.0.0.0;");
    const QString unmarked = program(QStringLiteral("local/unmarked"), plain);
    struct Case {
        const char *name;
        QString relative;
        QByteArray bytes;
        QString target;           // the file at its place
        QStringList replaces;     // told by the caller
        bool refused;
    };
    const Case cases[] = {
        {"the agent's name", QStringLiteral("ZymAgent"), plain, QString(), {}, true},
        {"the agent's name, only zeros yet", QStringLiteral("ZymAgent"), QByteArray(8192, '\0'), QString(), {}, true},
        {"the launcher's name in a folder", QStringLiteral("bin/startup"), plain, QString(), {}, true},
        {"in the place of a program with a marker", QStringLiteral("tool"), plain, marked, {}, true},
        {"only zeros in the place of a program with a marker", QStringLiteral("tool"), QByteArray(8192, '\0'), marked, {}, true},
        {"in the place of a program the caller names", QStringLiteral("tool"), plain, unmarked, {QStringLiteral("tool")}, true},
        {"in the place of a program without a marker", QStringLiteral("tool"), plain, unmarked, {}, false},
        {"a new program", QStringLiteral("tool"), plain, QString(), {}, false},
        {"a data file of the agent", QStringLiteral("ZymAgent.dat"), QByteArray(8192, '\0'), QString(), {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = program(QStringLiteral("new"), c.bytes);
        ProgramStartCheck check;
        check.setReplacesProgram(c.replaces);
        const std::optional<StagedCopy::Refusal> refused =
            check.checkAll({{QStringLiteral("/share/") + c.relative, c.relative, path, c.target}}, scratch());
        EXPECT_EQ(refused.has_value(), c.refused);
        if (refused) {
            EXPECT_EQ(refused->index, 0);
            EXPECT_EQ(refused->reason, QStringLiteral("The program \"/share/%1\" cannot start: its file carries no version "
                                                      "marker, as every program of the system does; it is not yet "
                                                      "wholly written.")
                                           .arg(c.relative));
        }
    }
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

} // namespace
} // namespace zym
