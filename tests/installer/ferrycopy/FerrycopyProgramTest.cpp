// Tests of the file copier program itself, answered as a person answers its boxes, on a display of the test's own.
#include "platform/ini/IniFile.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using zym::test::TempFolder;
using zym::test::XvfbDisplay;

namespace {

class FerrycopyProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(display.running(&error)) << error.toStdString();
        // The program reads "Ferrycopy.Ini" beside itself.
        programPath = program.filePath(QStringLiteral("Ferrycopy"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_FERRYCOPY_PROGRAM), programPath));
        ASSERT_TRUE(QFile::setPermissions(programPath, QFile::permissions(QStringLiteral(ZYM_FERRYCOPY_PROGRAM))));
        program.write(QStringLiteral("source/Template.dotm"), "first file");
        program.write(QStringLiteral("source/Normal.cfg"), "second file");
        set(QStringLiteral("File1SourceFileName"), QStringLiteral("Template.dotm"));
        set(QStringLiteral("File1SourcePath"), program.filePath(QStringLiteral("source")));
        set(QStringLiteral("File2SourceFileName"), QStringLiteral("Normal.cfg"));
        set(QStringLiteral("File2SourcePath"), program.filePath(QStringLiteral("source")));
    }

    void set(const QString &key, const QString &value)
    {
        ASSERT_TRUE(zym::IniFile(program.filePath(QStringLiteral("Ferrycopy.Ini")))
                        .write(QStringLiteral("Params"), key, value)
                        .ok());
    }

    // Starts the program for the user whose folders lie in home (none of them made yet).
    void start(QProcess &process)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(display.environment(environment));
        process.start(programPath, {});
    }

    // Ends the program when a step of the test failed before it could end by itself.
    static int endOf(QProcess &process)
    {
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    XvfbDisplay display;
    TempFolder program;
    TempFolder home;
    QString programPath;
};

// The user's folder is made for a file only when the setting names a folder inside it: a folder
// beside it whose name merely begins with its name is not the user's, and nothing is made there.
TEST_F(FerrycopyProgramTest, AFolderBesideTheUsersFolderIsNeitherMadeNorWritten)
{
    const struct {
        int file;
        const char *setting;
        bool copies;
    } cases[] = {
        {1, "%localappdata%/Zym/Templates", true},
        {1, "%localappdata%-x/Zym", false},
        {1, "%localappdata%x", false},
        {1, "%localappdata%/../share-x", false},
        {2, "%appdata%-x/Zym", false},
    };
    // Each file where it goes when its setting is the fixture's: the other one's folder.
    const QString firstGoes = QStringLiteral("share/Zym/Templates/Template.dotm");
    const QString secondGoes = QStringLiteral("config/Zym/Normal.cfg");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        ASSERT_TRUE(QDir(home.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(home.path()));
        set(QStringLiteral("File1DestPath"), QStringLiteral("%localappdata%/Zym/Templates"));
        set(QStringLiteral("File2DestPath"), QStringLiteral("%appdata%/Zym"));
        set(QStringLiteral("File%1DestPath").arg(c.file), QString::fromLatin1(c.setting));

        QProcess process;
        start(process);
        QString error;
        EXPECT_TRUE(display.typeInto(QStringLiteral("Confirmation"), {QStringLiteral("y")}, &error))
            << error.toStdString();
        // The refusal is a box that waits for its OK.
        if (!c.copies) {
            EXPECT_TRUE(display.typeInto(QStringLiteral("Ferrycopy"), {QStringLiteral("Return")}, &error))
                << error.toStdString();
        }
        EXPECT_EQ(endOf(process), c.copies ? 0 : 1);

        // The other file goes to its own folder whatever became of this one, and nothing else is made.
        QStringList expected{QStringLiteral("config"), QStringLiteral("share")};
        if (!c.copies)
            expected.removeAt(c.file == 1 ? 1 : 0);
        EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                  expected);
        if (c.copies || c.file == 2) {
            EXPECT_EQ(zym::test::contentOf(home.filePath(firstGoes)), QByteArray("first file"));
        }
        if (c.copies || c.file == 1) {
            EXPECT_EQ(zym::test::contentOf(home.filePath(secondGoes)), QByteArray("second file"));
        }
    }
}

} // namespace
