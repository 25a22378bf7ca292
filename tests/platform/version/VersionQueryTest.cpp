// Tests of the version query on the real built programs, started as a launcher starts a new copy.
#include "platform/version/VersionQuery.h"
#include "platform/version/VersionReader.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace zym {
namespace {

// Every program answers at once, with no display and no settings beside it, the version that its
// file carries (also one written into the file after it was built), and leaves nothing behind.
TEST(VersionQueryTest, EveryProgramAnswersTheVersionItsFileCarries)
{
    const QByteArray built = "ZYM-VERSION:" + currentFileVersion().toLatin1() + ';';
    QByteArray other = built;
    other[other.indexOf(':') + 1] = other.at(other.indexOf(':') + 1) == '9' ? '8' : '9';
    const char *programs[] = {ZYM_TEST_PROGRAM_ZYMFILER, ZYM_TEST_PROGRAM_ZYMAGENT, ZYM_TEST_PROGRAM_STARTUP,
                              ZYM_TEST_PROGRAM_INSTALLER, ZYM_TEST_PROGRAM_FERRYCOPY};
    for (const char *program : programs) {
        for (const QByteArray &marker : {built, other}) {
            SCOPED_TRACE(std::string(program) + " " + marker.toStdString());
            test::TempFolder folder;
            QByteArray bytes = test::contentOf(QString::fromLocal8Bit(program));
            ASSERT_EQ(bytes.count(built), 1);
            bytes.replace(built, marker);
            const QString copy = folder.write(QStringLiteral("bin/") + QFileInfo(QString::fromLocal8Bit(program)).fileName(), bytes);
            ASSERT_TRUE(QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner));
            const QString home = folder.filePath(QStringLiteral("home"));
            ASSERT_TRUE(QDir().mkpath(home));

            QProcess run;
            QProcessEnvironment environment = test::unattendedEnvironment(home + QStringLiteral("/.config"));
            environment.insert(QStringLiteral("HOME"), home);
            run.setProcessEnvironment(environment);
            run.setWorkingDirectory(folder.filePath(QStringLiteral("bin")));
            run.start(copy, {QString::fromLatin1(kVersionQueryArgument)});
            ASSERT_TRUE(run.waitForFinished(60000));
            EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
            EXPECT_EQ(run.readAllStandardOutput(), readVersionMarker(copy).toLatin1() + '\n');
            EXPECT_EQ(readVersionMarker(copy).toLatin1(), marker.mid(12, marker.size() - 13));
            EXPECT_EQ(QDir(folder.filePath(QStringLiteral("bin"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{QFileInfo(copy).fileName()});
            EXPECT_TRUE(QDir(home).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        }
    }
}

// Only the query alone is the query: with more on the command line a program runs as it always has.
TEST(VersionQueryTest, OnlyTheQueryAloneIsTheQuery)
{
    char name[] = "program";
    char query[] = "--version";
    char more[] = "FILEONE_MAILBOXID=3";
    char upper[] = "--VERSION";
    char *alone[] = {name, query, nullptr};
    char *withMore[] = {name, query, more, nullptr};
    char *otherCase[] = {name, upper, nullptr};
    char *none[] = {name, nullptr};
    EXPECT_TRUE(isVersionQuery(2, alone));
    EXPECT_FALSE(isVersionQuery(3, withMore));
    EXPECT_FALSE(isVersionQuery(2, otherCase));
    EXPECT_FALSE(isVersionQuery(1, none));
}

} // namespace
} // namespace zym
