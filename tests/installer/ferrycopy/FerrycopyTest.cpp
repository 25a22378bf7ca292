// Tests of the file copier: the question, the two copies, the placeholders and the refusals.
#include "installer/ferrycopy/Ferrycopy.h"

#include "platform/ini/IniFile.h"
#include "platform/ui/ScriptedUiServices.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using zym::ferrycopy::Ferrycopy;
using zym::test::TempFolder;

namespace {

// Each test runs the copier against temporary folders and then checks two things: the files on
// disk and the calls recorded by the scripted UI. The fixture makes that UI the current one,
// points the environment at a temporary home and writes a valid settings file. A test then changes
// a setting, variable or folder, queues the answer to the question and calls Main() on a fresh
// Ferrycopy. The queueing has to come before Main(), which asks during the call. File 1 is usually
// the one made to fail, while file 2 shows that the rest of the run goes on.
class FerrycopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setCurrent() hands back the services that were current before. They are kept so that
        // TearDown() can put them back.
        m_previous = zym::UiServices::setCurrent(&ui);
        writeSettings();
    }

    // The two files and a "Ferrycopy.Ini" that copies them into the user's folders.
    void writeSettings()
    {
        // The placeholders are resolved from this environment object, which is handed to the
        // copier, so the tests never write to the real user's folders.
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        source1 = program.write(QStringLiteral("source/one/Template.dotm"), "first file");
        // The source path for this file is written with a trailing slash below, and the one for
        // file 1 without. Both forms have to join with the file name.
        source2 = program.write(QStringLiteral("shared/Normal.cfg"), "second file");
        // The destination folders exist from the start, so a test that needs them missing has to
        // remove them itself.
        QDir().mkpath(home.filePath(QStringLiteral("data/Zym/Templates")));
        QDir().mkpath(home.filePath(QStringLiteral("config/Zym")));

        set(QStringLiteral("File1SourceFileName"), QStringLiteral("Template.dotm"));
        set(QStringLiteral("File1SourcePath"), program.filePath(QStringLiteral("source/one")));
        set(QStringLiteral("File1DestPath"), QStringLiteral("%localappdata%/Zym/Templates"));
        set(QStringLiteral("File2SourceFileName"), QStringLiteral("Normal.cfg"));
        set(QStringLiteral("File2SourcePath"), program.filePath(QStringLiteral("shared")) + QLatin1Char('/'));
        set(QStringLiteral("File2DestPath"), QStringLiteral("%appdata%/Zym/"));
    }

    // The ui member dies with the fixture, so it must stop being the current services before that.
    void TearDown() override { zym::UiServices::setCurrent(m_previous); }

    // A failed ASSERT leaves only this helper. The calling test is marked as failed but carries on
    // with the old value.
    void set(const QString &key, const QString &value)
    {
        ASSERT_TRUE(zym::IniFile(iniPath()).write(QStringLiteral("Params"), key, value).ok());
    }
    QString iniPath() const { return program.filePath(QStringLiteral("Ferrycopy.Ini")); }
    // Builds a new Ferrycopy on each call from the settings file and the environment as they are
    // now. A test can therefore change either one between two calls.
    Ferrycopy copier() const { return Ferrycopy(iniPath(), environment); }
    // Gives the texts of the message boxes only, so questions and beeps do not count towards its
    // size.
    QStringList messages() const
    {
        QStringList texts;
        for (const zym::UiCall &call : ui.callsOf(zym::UiCallKind::Message))
            texts.append(call.text);
        return texts;
    }

    // Holds the settings file and both source files, apart from the home folder the copies go to.
    TempFolder program;
    TempFolder home;
    QString source1;
    QString source2;
    QProcessEnvironment environment;
    zym::ScriptedUiServices ui;

private:
    zym::UiServices *m_previous = nullptr;
};

TEST_F(FerrycopyTest, YesCopiesBothFilesIntoTheUsersFolders)
{
    // An older file already stands at the destination, so the check on Normal.cfg below also
    // proves that a copy replaces what is there.
    home.write(QStringLiteral("config/Zym/Normal.cfg"), "an older copy");
    ui.queueConfirm(true);
    copier().Main();

    const auto questions = ui.callsOf(zym::UiCallKind::Confirm);
    // Has to be an ASSERT, since at(0) below needs an element.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions.at(0).text, QStringLiteral("Ferrycopy Files"));
    EXPECT_EQ(questions.at(0).title, QStringLiteral("Confirmation"));
    // File 1 uses %localappdata%, which leads to XDG_DATA_HOME, and file 2 uses %appdata%, which
    // leads to XDG_CONFIG_HOME.
    EXPECT_EQ(home.read(QStringLiteral("data/Zym/Templates/Template.dotm")), QByteArray("first file"));
    EXPECT_EQ(home.read(QStringLiteral("config/Zym/Normal.cfg")), QByteArray("second file"));
    // Without debug mode a good run says nothing.
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(FerrycopyTest, NoCopiesNothing)
{
    ui.queueConfirm(false);
    copier().Main();
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("data/Zym/Templates/Template.dotm"))));
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("config/Zym/Normal.cfg"))));
    // The single call is the question itself, so a No ends the run without a message or a beep.
    EXPECT_EQ(ui.calls().size(), 1u);
}

TEST_F(FerrycopyTest, PlaceholdersAreExpandedInTheirOwnKeyAndCaseOnly)
{
    // File 1 knows only %localappdata% and file 2 only %appdata%. The other name, another letter
    // case or a missing closing percent sign stays in the path as plain text. The last case shows
    // that a placeholder is replaced wherever it stands and as often as it occurs: with config
    // standing for the folder, "/srv/%appdata%/%appdata%" becomes "/srv/" + config + "/" + config.
    const struct {
        int file;
        const char *setting;
        QString expanded;
    } cases[] = {
        {1, "%localappdata%/Zym", home.filePath(QStringLiteral("data")) + "/Zym"},
        {1, "%LOCALAPPDATA%/Zym", QStringLiteral("%LOCALAPPDATA%/Zym")},
        {1, "%appdata%/Zym", QStringLiteral("%appdata%/Zym")},
        {2, "%appdata%/Zym", home.filePath(QStringLiteral("config")) + "/Zym"},
        {2, "%localappdata%/Zym", QStringLiteral("%localappdata%/Zym")},
        {2, "%appdata/Zym", QStringLiteral("%appdata/Zym")},
        {2, "/srv/%appdata%/%appdata%", "/srv/" + home.filePath(QStringLiteral("config")) + "/"
                                            + home.filePath(QStringLiteral("config"))},
    };
    for (const auto &c : cases) {
        set(QStringLiteral("File%1DestPath").arg(c.file), QString::fromLatin1(c.setting));
        // Asks for the folder alone, so no question comes up and no answer needs to be queued.
        EXPECT_EQ(copier().destinationFolder(c.file), c.expanded) << c.setting;
    }
}

TEST_F(FerrycopyTest, XdgFoldersFallBackToTheHomeFolder)
{
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    // The XDG rules accept absolute paths only, so a relative value counts the same as the unset
    // variable above.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("relative/config"));
    EXPECT_EQ(copier().localAppDataFolder(), home.path() + "/.local/share");
    EXPECT_EQ(copier().appDataFolder(), home.path() + "/.config");
}

TEST_F(FerrycopyTest, FailedCopyIsReportedAndTheSecondFileStillCopied)
{
    set(QStringLiteral("DebugModeYN"), QStringLiteral("YES"));
    set(QStringLiteral("File1SourceFileName"), QStringLiteral("Absent.dotm"));
    // In debug mode the question still comes first, so it needs its answer here too.
    ui.queueConfirm(true);
    // One failed copy is enough to make the result false, although the second file arrives.
    EXPECT_FALSE(copier().Main());

    EXPECT_EQ(home.read(QStringLiteral("config/Zym/Normal.cfg")), QByteArray("second file"));
    const QStringList shown = messages();
    // Debug mode adds messages to the one about the failure. The first is only counted, and the
    // order of the other two is fixed by their index.
    ASSERT_EQ(shown.size(), 3) << shown.join('\n').toStdString();
    // The destination ends in the source file's own name, because the settings give only a folder
    // for it.
    EXPECT_EQ(shown.at(1), program.filePath(QStringLiteral("source/one/Absent.dotm")) + QStringLiteral(" NOT copied to ") +
                               home.filePath(QStringLiteral("data")) + QStringLiteral("/Zym/Templates/Absent.dotm"));
    EXPECT_EQ(shown.at(2), QStringLiteral("Copy completed!"));
    // Each box comes after a beep.
    EXPECT_EQ(ui.callsOf(zym::UiCallKind::Beep).size(), 3u);
}

// On a fresh account the user's folders for the files do not exist yet: they are made, inside the
// user's folder only, and the answer says whether both files were copied.
TEST_F(FerrycopyTest, AFreshAccountGetsItsFoldersAndTheAnswerSaysWhetherItCopied)
{
    // Takes away what writeSettings() made, including the data and config folders themselves and
    // not just the Zym folders in them.
    ASSERT_TRUE(QDir(home.filePath(QStringLiteral("data"))).removeRecursively());
    ASSERT_TRUE(QDir(home.filePath(QStringLiteral("config"))).removeRecursively());
    ui.queueConfirm(true);
    EXPECT_TRUE(copier().Main());
    EXPECT_EQ(home.read(QStringLiteral("data/Zym/Templates/Template.dotm")), QByteArray("first file"));
    EXPECT_EQ(home.read(QStringLiteral("config/Zym/Normal.cfg")), QByteArray("second file"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();

    ui.queueConfirm(false);
    // A declined question also gives false, even though both files are in place from the run
    // before.
    EXPECT_FALSE(copier().Main());

    // A placeholder path that climbs out of the user's folder gets no folder made.
    set(QStringLiteral("File1DestPath"), QStringLiteral("%localappdata%/../escaped"));
    ui.queueConfirm(true);
    EXPECT_FALSE(copier().Main());
    // "data/../escaped" resolves to "escaped" beside the data folder. That is still inside the
    // temporary home but outside the folder the placeholder stands for.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("escaped"))));
    EXPECT_EQ(home.read(QStringLiteral("config/Zym/Normal.cfg")), QByteArray("second file"));
}

// A folder inside the user's folder by its name whose link leads elsewhere (or nowhere) gets
// nothing made or copied, and the refusal names the link and where it leads.
TEST_F(FerrycopyTest, AFolderLinkedOutOfTheUsersFolderIsRefusedNamingWhereTheLinkLeads)
{
    // A separate temporary folder, so that anything made through the link would show up in it.
    const TempFolder elsewhere;
    const QString link = home.filePath(QStringLiteral("data/Velto"));
    const struct {
        const char *name;
        QString target;
        // The end of the expected message, which depends on whether the link's target exists.
        QString said;
    } cases[] = {
        {"a link elsewhere", elsewhere.path(), QStringLiteral(", outside it.")},
        {"a link that leads nowhere", elsewhere.filePath(QStringLiteral("gone")), QStringLiteral(", which does not exist.")},
    };
    set(QStringLiteral("File1DestPath"), QStringLiteral("%localappdata%/Velto/Zym/Templates"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the calls of the previous case, otherwise the count of one message below would
        // fail on the second pass.
        ui.reset();
        // Removes the link itself and not its target. On the first pass there is nothing to
        // remove, so the result is not checked.
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(c.target, link));
        ui.queueConfirm(true);
        EXPECT_FALSE(copier().Main());
        const QStringList shown = messages();
        ASSERT_EQ(shown.size(), 1);
        // %1 is the data folder and fills two places. For the first case the text ends with the
        // link, "is a link to", the other folder and ", outside it."
        EXPECT_EQ(shown.front(), QStringLiteral("File1 is not copied: %1/Velto/Zym/Templates is not a folder inside %1: "
                                                "%2 is a link to %3")
                                         .arg(home.filePath(QStringLiteral("data")), link, c.target) +
                                     c.said);
        // Holds for both cases, since the missing target "gone" would also have been made in this
        // folder.
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
        EXPECT_EQ(home.read(QStringLiteral("config/Zym/Normal.cfg")), QByteArray("second file"));
    }
}

TEST_F(FerrycopyTest, AMissingSettingsFileIsSaidToBeMissing)
{
    ASSERT_TRUE(QFile::remove(iniPath()));
    EXPECT_FALSE(copier().Main());
    // The missing file is noticed before the question, which is why no answer is queued.
    EXPECT_TRUE(ui.callsOf(zym::UiCallKind::Confirm).empty());
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages().first(), QStringLiteral("The settings file %1 is missing: nothing is copied.").arg(iniPath()));
}

TEST_F(FerrycopyTest, DebugModeIsYesExactly)
{
    // These differ from "YES" in letter case, in length, in the word itself or by being empty, and
    // each of them leaves debug mode off.
    for (const char *value : {"yes", "Y", "TRUE", ""}) {
        set(QStringLiteral("DebugModeYN"), QString::fromLatin1(value));
        EXPECT_FALSE(copier().debugMode()) << value;
    }
    set(QStringLiteral("DebugModeYN"), QStringLiteral("YES"));
    EXPECT_TRUE(copier().debugMode());
}

TEST_F(FerrycopyTest, EmptySettingRefusesToCopyInsteadOfNamingTheRoot)
{
    // An empty folder joined with a slash and a file name would point at the root of the file
    // system, so an empty value has to be refused before the paths are built.
    for (const char *key : {"File1SourcePath", "File1DestPath", "File1SourceFileName"}) {
        ui.reset();
        // Restores the key that the previous pass emptied, so that one key at a time is empty.
        writeSettings();
        set(QString::fromLatin1(key), QString());
        ui.queueConfirm(true);
        copier().Main();
        const QStringList shown = messages();
        ASSERT_EQ(shown.size(), 1) << key;
        EXPECT_TRUE(shown.at(0).startsWith(QStringLiteral("File1 is not copied: ") + key + " is empty"))
            << shown.at(0).toStdString();
        EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("data/Zym/Templates/Template.dotm")))) << key;
        EXPECT_EQ(home.read(QStringLiteral("config/Zym/Normal.cfg")), QByteArray("second file")) << key;
        // Removes the copy of file 2, so the next pass has to make it again for its check to hold.
        QFile::remove(home.filePath(QStringLiteral("config/Zym/Normal.cfg")));
    }
}

// A "Ferrycopy.Ini" beyond the bounds of a settings file is refused, named in one message, and
// nothing is copied.
TEST_F(FerrycopyTest, ASettingsFileBeyondTheBoundsIsRefusedNamingItAndNothingCopied)
{
    QFile file(iniPath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    // The two characters "; " and kMaxLineLength times 'x' make a line two characters over the
    // limit. The valid settings before it stay untouched, so this line alone causes the refusal,
    // although it is only a comment.
    file.write("; " + QByteArray(zym::IniFile::kMaxLineLength, 'x') + "\n");
    file.close();
    ui.queueConfirm(true);
    copier().Main();
    const QStringList shown = messages();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.front().startsWith(QStringLiteral("The settings file \"") + iniPath() + QStringLiteral("\" is refused: line ")))
        << shown.front().toStdString();
    // The refusal must be shown once, even though several settings are read from the same file.
    EXPECT_EQ(shown.count(shown.front()), 1);
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("data/Zym/Templates/Template.dotm"))));
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("config/Zym/Normal.cfg"))));
}

TEST_F(FerrycopyTest, UnknownHomeRefusesThePlaceholder)
{
    // HOME is the fallback for XDG_DATA_HOME, so both must go before %localappdata% has nothing to
    // stand for. XDG_CONFIG_HOME stays set, which is why file 2 is still copied.
    environment.remove(QStringLiteral("HOME"));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    ui.queueConfirm(true);
    copier().Main();
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_TRUE(messages().at(0).startsWith(QStringLiteral("File1 is not copied: "))) << messages().at(0).toStdString();
    EXPECT_EQ(home.read(QStringLiteral("config/Zym/Normal.cfg")), QByteArray("second file"));
}

} // namespace
