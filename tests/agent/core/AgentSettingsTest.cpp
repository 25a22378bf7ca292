// Tests of the agent's INI settings: debug switch with its write-back, log folder from the server copy, other INI files, folders and data-file paths.
#include "agent/core/AgentSettings.h"
#include "agent/core/AgentStrings.h"

#include "common/ParamIni.h"
#include "platform/version/VersionReader.h"
#include "tests/agent/core/AgentFixture.h"

#include <QLocale>

#include <functional>

namespace zym::test {
namespace {

using AgentSettings = AgentFixture;

// The getter writes as well as reads: with the key missing it returns false and stores "NO", while
// a value already there keeps its spelling. A bare "Y" counts as off. A row sets or removes the
// key itself, so the rows do not depend on their order.
TEST_F(AgentSettings, DebugModeTable)
{
    struct Case {
        const char *stored; // nullptr: no key
        bool on;
        const char *storedAfter;
    };
    const Case cases[] = {
        {nullptr, false, "NO"}, // the first run writes the key for the administrator to find
        {"YES", true, "YES"},
        {"yes", true, "yes"}, // the agent reads any letter case; the filer needs "YES"
        {"Yes", true, "Yes"},
        {"NO", false, "NO"},
        {"Y", false, "Y"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        if (c.stored)
            writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("DebugModeYN"), QString::fromLatin1(c.stored));
        else
            removeIniKey(agentIni(), QStringLiteral("Params"), QStringLiteral("DebugModeYN"));
        EXPECT_EQ(prmGetf_DebugModeYN(), c.on);
        EXPECT_EQ(readIni(agentIni(), QStringLiteral("Params"), QStringLiteral("DebugModeYN")), QString::fromLatin1(c.storedAfter));
    }
}

TEST_F(AgentSettings, LogFolderComesFromTheServerCopy)
{
    // Stored without a closing slash and expected with one, so the getter completes the folder.
    writeIni(serverIni(), QStringLiteral("Params"), QStringLiteral("LogFilePath"), m_tmp.filePath(QStringLiteral("shared/logs")));
    EXPECT_EQ(prmGetf_LogFilePath(1), m_tmp.filePath(QStringLiteral("shared/logs/")));
    removeIniKey(serverIni(), QStringLiteral("Params"), QStringLiteral("LogFilePath"));
    // The agent's own copy still names logs/agent/, but only the server copy counts.
    EXPECT_EQ(prmGetf_LogFilePath(1), agentFolder() + QStringLiteral("Log/"));
}

// The first call fixes the path in a cache, so a changed INI shows only after
// clearAgentSettingsCaches. The test therefore asks before the change, after the change and after
// the clearing.
TEST_F(AgentSettings, ServerSystemPathIsKeptForTheRun)
{
    EXPECT_EQ(prmGetf_ServerSystemPath(), layout().serverFolder);
    writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("ServerSystemPath"), m_tmp.filePath(QStringLiteral("moved")));
    EXPECT_EQ(prmGetf_ServerSystemPath(), layout().serverFolder);
    clearAgentSettingsCaches();
    EXPECT_EQ(prmGetf_ServerSystemPath(), m_tmp.filePath(QStringLiteral("moved/")));
    // Removing the key needs another clearing as well; without it the getter would still return
    // moved/ and not fall back to the agent's folder.
    removeIniKey(agentIni(), QStringLiteral("Params"), QStringLiteral("ServerSystemPath"));
    clearAgentSettingsCaches();
    EXPECT_EQ(prmGetf_ServerSystemPath(), agentFolder());
}

TEST_F(AgentSettings, OtherIniFiles)
{
    // The same key holds a different number in three files, so the value alone tells which file
    // was read: 42 for a bare name looked up in the agent's folder, 77 for a full path, 5 for an
    // empty name, which means pexa.ini in the agent's folder.
    m_tmp.write(QStringLiteral("programs/agent/Vars.Ini"), "[Vars]\nEmailID=42\n");
    m_tmp.write(QStringLiteral("handoff/Vars.Ini"), "[Vars]\nEmailID=77\n");
    m_tmp.write(QStringLiteral("programs/agent/pexa.ini"), "[Vars]\nEmailID=5\n");
    const QString own = agentFolder() + QStringLiteral("Vars.Ini");
    EXPECT_TRUE(QFile::exists(own)) << own.toStdString();
    EXPECT_EQ(Get_ParamINI_File(QStringLiteral("Vars.Ini"), QStringLiteral("Vars"), QStringLiteral("EmailID")), QStringLiteral("42"));
    EXPECT_EQ(Get_ParamINI_File(m_tmp.filePath(QStringLiteral("handoff/Vars.Ini")), QStringLiteral("Vars"), QStringLiteral("EmailID")),
              QStringLiteral("77"));
    EXPECT_EQ(Get_ParamINI_File(QString(), QStringLiteral("Vars"), QStringLiteral("EmailID")), QStringLiteral("5"));
    EXPECT_EQ(Get_ParamINI_File(QStringLiteral("Vars.Ini"), QStringLiteral("Vars"), QStringLiteral("Missing")), QString());

    EXPECT_EQ(Get_ParamINIFolder(QStringLiteral("zymagent.ini")), agentFolder());
    // Vars.Ini does exist in the agent's folder at this point, yet the answer is empty: being
    // there is not enough for this function to name a folder.
    EXPECT_EQ(Get_ParamINIFolder(QStringLiteral("Vars.Ini")), QString());
}

// The getter adds a closing slash only where one is lacking, so /srv/zym/code and /srv/zym/code/
// give the same folder. An empty value gets the slash too, which is why a missing key yields "/"
// and not an empty string.
TEST_F(AgentSettings, CodeFilePathTable)
{
    struct Case {
        const char *stored; // nullptr: no key
        QString expected;
    };
    const Case cases[] = {
        {nullptr, QStringLiteral("/")},
        {"/srv/zym/code", QStringLiteral("/srv/zym/code/")},
        {"/srv/zym/code/", QStringLiteral("/srv/zym/code/")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        if (c.stored)
            writeIni(agentIni(), QStringLiteral("DataLink"), QStringLiteral("CodeFilePath"), QString::fromLatin1(c.stored));
        else
            removeIniKey(agentIni(), QStringLiteral("DataLink"), QStringLiteral("CodeFilePath"));
        EXPECT_EQ(prmGetf_CodeFilePath(), c.expected);
    }
}

TEST_F(AgentSettings, DataFilePathsTable)
{
    const QString data = layout().dataFolder;
    struct Case {
        const char *name;
        std::function<QString()> call;
        QString expected;
    };
    // With the key gone, the name Data_Action.db cannot come from the INI and has to be the
    // getter's default.
    removeIniKey(agentIni(), QStringLiteral("DataLink"), QStringLiteral("DataFileName_Action"));
    const Case cases[] = {
        {"DataFileRef", [] { return prmGetf_DataFileRef(); }, data + QStringLiteral("CrmData.db")},
        {"ActionDataFileRef (name missing)", [] { return prmGetf_ActionDataFileRef(); }, data + QStringLiteral("Data_Action.db")},
        {"EmailDataFileRef", [] { return prmGetf_EmailDataFileRef(); }, data + QStringLiteral("ZymData.db")},
        {"EmailDataFileRef2", [] { return prmGetf_EmailDataFileRef2(); }, data + QStringLiteral("ZymData.db")},
        {"MailboxDataFileRef", [] { return prmGetf_MailboxDataFileRef(); }, data + QStringLiteral("ZymData.db")},
        {"DataFilePath2", [] { return prmGetf_DataFilePath2(); }, data},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.expected);
    }
    // Removed only after the loop, since the rows above need these folders. The two missing keys
    // then differ: DataFilePath2 turns into "/", while ZymDataPath stays empty, so the e-mail file
    // becomes the bare name ZymData.db and not /ZymData.db.
    removeIniKey(agentIni(), QStringLiteral("DataLink"), QStringLiteral("DataFilePath"));
    removeIniKey(agentIni(), QStringLiteral("DataLink"), QStringLiteral("ZymDataPath"));
    EXPECT_EQ(prmGetf_DataFilePath2(), QStringLiteral("/"));
    EXPECT_EQ(prmGetf_ZymDataPath(), QString());
    EXPECT_EQ(prmGetf_EmailDataFileRef2(), QStringLiteral("ZymData.db"));
}

// Stricter than the debug switch: "yes" in small letters leaves logging off. The INI key really is
// prmGetf_ActivateLoggingYN, though the function is called prmGetf_LoggingOnYN.
TEST_F(AgentSettings, LoggingSwitchIsExactlyYes)
{
    // std::pair deduces const char * for the words, so the three entries share one type, as the
    // braced list requires, although the literals differ in length.
    for (const auto &[stored, on] : {std::pair{"YES", true}, std::pair{"yes", false}, std::pair{"NO", false}}) {
        writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("prmGetf_ActivateLoggingYN"), QString::fromLatin1(stored));
        EXPECT_EQ(prmGetf_LoggingOnYN(), on) << stored;
    }
}

// Str_RemoveChar works in place and also returns the result, so both are compared. Trimming has to
// follow the removal: taking away the two double quotes around " quoted " uncovers the spaces
// inside them, which must go as well. Text without the character is trimmed too.
TEST(AgentStrings, RemoveCharTable)
{
    struct Case {
        QString text;
        int code;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral(" 'O' "), 39, QStringLiteral("O")},
        {QStringLiteral("  plain text "), 39, QStringLiteral("plain text")},
        {QStringLiteral("O'Brien's"), 39, QStringLiteral("OBriens")},
        {QStringLiteral("\" quoted \""), 34, QStringLiteral("quoted")},
        {QString(), 39, QString()},
    };
    for (const Case &c : cases) {
        QString text = c.text;
        EXPECT_EQ(Str_RemoveChar(text, c.code), c.expected) << c.text.toStdString();
        EXPECT_EQ(text, c.expected);
    }
}

// The first dot stays and the later parts are run together behind it: 3.1.10 becomes 3.110. A lone
// 4 is filled up with zeros to 4.00.
TEST(AgentStrings, VersionNumberTable)
{
    const std::pair<const char *, const char *> cases[] = {
        {"3.1.3", "3.13"}, {"3.0.5", "3.05"}, {"3.1.10", "3.110"}, {"2.0.0", "2.00"}, {"4", "4.00"},
    };
    for (const auto &[version, expected] : cases)
        EXPECT_EQ(versionNumberText(QString::fromLatin1(version)), QString::fromLatin1(expected)) << version;
    const QString number = versionNumberText(currentProgramVersion());
    EXPECT_DOUBLE_EQ(Get_AppVersionNumber(), number.toDouble());
    EXPECT_EQ(Get_VersionText(), versionText(currentProgramVersion()));
}

// The text is the version number without its trailing zeros: 3.1.10 gives 3.110 and then 3.11,
// while 2.0.0 gives 2.00 and then a plain 2.
TEST(AgentStrings, VersionTextTable)
{
    const std::pair<const char *, const char *> cases[] = {
        {"2.0.0", "2"}, {"3.0.5", "3.05"}, {"3.1.0", "3.1"}, {"3.1.3", "3.13"}, {"3.1.10", "3.11"}, {"4", "4"},
    };
    for (const auto &[version, expected] : cases)
        EXPECT_EQ(versionText(QString::fromLatin1(version)),
                  QStringLiteral("Version ") + QString::fromLatin1(expected).replace(QLatin1Char('.'), QLocale().decimalPoint()))
            << version;
}

// Where the locale writes "," the separator follows it; whole numbers have none.
TEST(AgentStrings, VersionTextTakesTheLocaleSeparator)
{
    // A default-built QLocale copies the current default, so this must come before setDefault.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::pair<const char *, const char *> cases[] = {
        {"2.0.0", "Version 2"}, {"3.1.3", "Version 3,13"}, {"3.0.5", "Version 3,05"},
    };
    for (const auto &[version, expected] : cases)
        EXPECT_EQ(versionText(QString::fromLatin1(version)), QString::fromLatin1(expected)) << version;
    // Restored for later tests in the same process. The EXPECT checks above do not leave the
    // function, so a mismatch still gets here.
    QLocale::setDefault(before);
}

} // namespace
} // namespace zym::test
