// Tests of the filer's settings getters: defaults, write-backs, caches, Param flags, mailbox and group values.
#include "filer/core/FilerSettings.h"

#include "filer/core/Globals.h"

#include "common/FileHelpers.h"
#include "common/SystemHelpers.h"
#include "common/ValueHelpers.h"
#include "tests/filer/core/FilerFixture.h"

#include "platform/ini/IniFile.h"

#include <QFile>

#include <functional>
#include <optional>

namespace zym::test {
namespace {

// Checks the filer's settings getters against a settings file in a temporary folder and a data
// source held in maps. The table tests share one pattern: bring the state back, put a stored value
// in place, call the getter, then compare the result, what was written back and which boxes were
// shown. Getters that read the settings file can keep their first answer, so restart() has to
// clear their caches as well as the file. Param, mailbox and group values are put straight into
// the maps of m_data.
class FilerSettings : public FilerFixture {
protected:
    // Back to a program start without a settings file.
    void restart()
    {
        // File and caches go together: with the file alone removed, a getter could still answer
        // from the row before. The maps of m_data are not touched here.
        QFile::remove(iniPath());
        clearFilerSettingsCaches();
        m_ui.reset();
    }
    // appFolder() ends in a slash, so rest follows it directly: app("Log/") is the Log folder with
    // its closing slash.
    QString app(const char *rest = "") const { return appFolder() + QString::fromLatin1(rest); }
};

// The column stored separates the getters that write their default back from those that leave the
// file alone: FilterAgeDays gives 5 and stores 5, while LogFileName gives Log2.txt and stores
// nothing.
TEST_F(FilerSettings, DefaultsWithoutASettingsFile)
{
    struct Case {
        const char *getter;
        std::function<QString()> call;
        // The key need not match the getter: the logging switch lies under
        // prmGetf_ActivateLoggingYN, and the agent's log path is looked for under LogFilePath.
        const char *key;
        QString expected;
        std::optional<QString> stored; // what the file holds afterwards; nullopt: the key is absent
    };
    const Case cases[] = {
        {"LogFileName", [] { return prmGetf_LogFileName(); }, "LogFileName", QStringLiteral("Log2.txt"), std::nullopt},
        {"LogFilePath", [] { return prmGetf_LogFilePath(1); }, "LogFilePath", app("Log/"), std::nullopt},
        {"ActivateLoggingYN", [] { return prmGetf_ActivateLoggingYN(); }, "prmGetf_ActivateLoggingYN",
         QStringLiteral("NO"), std::nullopt},
        {"FilterAgeDays", [] { return QString::number(prmGetf_FilterAgeDays()); }, "FilterAgeDays", QStringLiteral("5"),
         QStringLiteral("5")},
        {"ZymAgentSystemPath", [] { return prmGetf_ZymAgentSystemPath(0); }, "ZymAgentSystemPath", app(), app()},
        {"ZymAgentSystemStartPath", [] { return prmGetf_ZymAgentSystemStartPath(0); }, "ZymAgentSystemStartPath",
         app("StartUp/"), app("StartUp/")},
        {"ZymAgent_ExeFileName", [] { return prmGetf_ZymAgent_ExeFileName(0); }, "ZymAgent_ExeFileName",
         QStringLiteral("ZymAgent"), QStringLiteral("ZymAgent")},
        {"ZymAgent_StartUpExeFileName", [] { return prmGetf_ZymAgent_StartUpExeFileName(0); },
         "ZymAgent_StartUpExeFileName", QStringLiteral("startup"), QStringLiteral("startup")},
        {"ServerSystemPath", [] { return prmGetf_ServerSystemPath(); }, "ServerSystemPath", app(), std::nullopt},
        {"ZymAgentLogFilePath", [] { return prmGetf_ZymAgentLogFilePath(); }, "LogFilePath", app("Log/"), std::nullopt},
        {"ZymAgentExeFileRef", [] { return Getf_ZymAgentExeFileRef(); }, "ZymAgent_ExeFileName", app("ZymAgent"),
         QStringLiteral("ZymAgent")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.getter);
        restart();
        EXPECT_EQ(c.call(), c.expected);
        // Without a stored text the key itself must be absent; a getter that wrote an empty value
        // back would fail its row too.
        if (c.stored)
            EXPECT_EQ(readIni(QStringLiteral("Params"), QString::fromLatin1(c.key)), *c.stored);
        else
            EXPECT_FALSE(IniFile(iniPath()).contains(QStringLiteral("Params"), QString::fromLatin1(c.key)));
    }
    EXPECT_FALSE(prmGetf_LoggingOnYN());
}

// The column storedAfter shows whether reading changed the file. Folder paths gain their closing
// slash in the result only: "/srv/zym" gives "/srv/zym/" and stays as it was. For FilterAgeDays
// "abc" and "0" give 5 and are replaced by it, while "12 days" counts as 12 and stays. Halves go
// to the even number, so 2.5 gives 2 and 3.5 gives 4. Logging is on for "YES" but not for "yes".
TEST_F(FilerSettings, StoredValuesTable)
{
    struct Case {
        const char *key;
        const char *stored;
        std::function<QString()> call;
        QString expected;
        const char *storedAfter;
    };
    const Case cases[] = {
        {"LogFilePath", "/var/log/zym", [] { return prmGetf_LogFilePath(1); }, QStringLiteral("/var/log/zym/"), "/var/log/zym"},
        {"LogFilePath", "/var/log/zym/", [] { return prmGetf_LogFilePath(1); }, QStringLiteral("/var/log/zym/"), "/var/log/zym/"},
        {"LogFileName", "Filer.log", [] { return prmGetf_LogFileName(); }, QStringLiteral("Filer.log"), "Filer.log"},
        {"ZymAgentSystemPath", "/opt/agent", [] { return prmGetf_ZymAgentSystemPath(0); }, QStringLiteral("/opt/agent/"),
         "/opt/agent"},
        {"ZymAgentSystemStartPath", "/opt/start", [] { return prmGetf_ZymAgentSystemStartPath(0); },
         QStringLiteral("/opt/start/"), "/opt/start"},
        {"ServerSystemPath", "/srv/zym", [] { return prmGetf_ServerSystemPath(); }, QStringLiteral("/srv/zym/"), "/srv/zym"},
        {"FilterAgeDays", "abc", [] { return QString::number(prmGetf_FilterAgeDays()); }, QStringLiteral("5"), "5"},
        {"FilterAgeDays", "0", [] { return QString::number(prmGetf_FilterAgeDays()); }, QStringLiteral("5"), "5"},
        {"FilterAgeDays", "12 days", [] { return QString::number(prmGetf_FilterAgeDays()); }, QStringLiteral("12"), "12 days"},
        {"FilterAgeDays", "2.5", [] { return QString::number(prmGetf_FilterAgeDays()); }, QStringLiteral("2"), "2.5"},
        {"FilterAgeDays", "3.5", [] { return QString::number(prmGetf_FilterAgeDays()); }, QStringLiteral("4"), "3.5"},
        {"prmGetf_ActivateLoggingYN", "YES", [] { return QString::number(prmGetf_LoggingOnYN()); }, QStringLiteral("1"), "YES"},
        {"prmGetf_ActivateLoggingYN", "yes", [] { return QString::number(prmGetf_LoggingOnYN()); }, QStringLiteral("0"), "yes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
        // restart() deletes the settings file, so it has to come before writeIni().
        restart();
        writeIni(QByteArray("[Params]\n") + c.key + "=" + c.stored + "\n");
        EXPECT_EQ(c.call(), c.expected);
        EXPECT_EQ(readIni(QStringLiteral("Params"), QString::fromLatin1(c.key)), QString::fromLatin1(c.storedAfter));
        // An unusable number is replaced by the default without a box.
        EXPECT_TRUE(m_ui.calls().empty());
    }
}

// The first answer is kept although the file changes; only the argument 1 makes a getter read
// again, and 0 or no argument does not. Getf_ZymAgentExeFileRef then joins the two values read
// again: "/opt/two/" and "AgentTwo" give "/opt/two/AgentTwo".
TEST_F(FilerSettings, FolderSettingsAreKeptUntilAskedToReadAgain)
{
    writeIni("[Params]\nZymAgentSystemPath=/opt/one/\nZymAgent_ExeFileName=AgentOne\nServerSystemPath=/srv/one\n");
    EXPECT_EQ(prmGetf_ZymAgentSystemPath(), QStringLiteral("/opt/one/"));
    EXPECT_EQ(prmGetf_ZymAgent_ExeFileName(), QStringLiteral("AgentOne"));
    EXPECT_EQ(prmGetf_ServerSystemPath(), QStringLiteral("/srv/one/"));

    writeIni("[Params]\nZymAgentSystemPath=/opt/two/\nZymAgent_ExeFileName=AgentTwo\nServerSystemPath=/srv/two\n");
    EXPECT_EQ(prmGetf_ZymAgentSystemPath(), QStringLiteral("/opt/one/"));
    EXPECT_EQ(prmGetf_ZymAgent_ExeFileName(0), QStringLiteral("AgentOne"));
    EXPECT_EQ(prmGetf_ServerSystemPath(), QStringLiteral("/srv/one/"));
    EXPECT_EQ(prmGetf_ZymAgentSystemPath(1), QStringLiteral("/opt/two/"));
    EXPECT_EQ(prmGetf_ZymAgent_ExeFileName(1), QStringLiteral("AgentTwo"));
    EXPECT_EQ(Getf_ZymAgentExeFileRef(), QStringLiteral("/opt/two/AgentTwo"));
}

// With no start path stored, the getter adds "StartUp/" to the agent's system path, reports the
// gap and writes the result to the file. The second call gives the same path without a second box.
TEST_F(FilerSettings, AMissingStartPathIsReportedOncePerRun)
{
    writeIni("[Params]\nZymAgentSystemPath=/opt/agent\n");
    EXPECT_EQ(prmGetf_ZymAgentSystemStartPath(), QStringLiteral("/opt/agent/StartUp/"));
    EXPECT_EQ(prmGetf_ZymAgentSystemStartPath(), QStringLiteral("/opt/agent/StartUp/"));
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("ZymAgentSystemStartPath is not set!!")});
    EXPECT_EQ(readIni(QStringLiteral("Params"), QStringLiteral("ZymAgentSystemStartPath")),
              QStringLiteral("/opt/agent/StartUp/"));
    // The stored value is found by the next start: nothing more is said.
    clearFilerSettingsCaches();
    m_ui.reset();
    EXPECT_EQ(prmGetf_ZymAgentSystemStartPath(), QStringLiteral("/opt/agent/StartUp/"));
    EXPECT_TRUE(m_ui.calls().empty());
}

// Two files named ZymAgent.Ini are in play: the one in the program folder names the agent's
// folder, and the one in that folder holds the agent's own settings. The agent getters use the
// first to find the second.
TEST_F(FilerSettings, TheAgentsCopyIsReachedThroughItsFolder)
{
    writeIni("[Params]\nZymAgentSystemPath=" + app("agent").toUtf8() + "\n");
    m_tmp.write(QStringLiteral("agent/ZymAgent.Ini"), "[Params]\nLogFilePath=/var/log/agent\n");
    EXPECT_EQ(Get_ParamINI_ZymAgent(QStringLiteral("Params"), QStringLiteral("LogFilePath")), QStringLiteral("/var/log/agent"));
    EXPECT_EQ(prmGetf_ZymAgentLogFilePath(), QStringLiteral("/var/log/agent/"));

    // With no file name given the value goes to the agent's copy, and the program's own file must
    // stay without the key.
    EXPECT_TRUE(Set_ParamINI_System(QString(), QStringLiteral("Params"), QStringLiteral("DebugModeYN"), QStringLiteral("YES")));
    EXPECT_EQ(IniFile(app("agent/ZymAgent.Ini")).read(QStringLiteral("Params"), QStringLiteral("DebugModeYN")),
              QStringLiteral("YES"));
    EXPECT_FALSE(IniFile(iniPath()).contains(QStringLiteral("Params"), QStringLiteral("DebugModeYN")));

    // A given file name is used as it stands, and the number 3 is stored as the text "3".
    EXPECT_TRUE(Set_ParamINI_System(app("Other.Ini"), QStringLiteral("Params"), QStringLiteral("K"), 3));
    EXPECT_EQ(IniFile(app("Other.Ini")).read(QStringLiteral("Params"), QStringLiteral("K")), QStringLiteral("3"));
}

// Two ways to read a flag. The integer form takes "True", "true" and numbers other than 0 as on,
// gives the caller's default for Null, and answers off with an error box for texts such as "abc"
// or "99999". The number form has no default and shows no box: "1" and "-1" are on, while "True"
// and "abc" are both off.
TEST_F(FilerSettings, ParamFlagsTable)
{
    enum class Form { Integer, Number };
    struct Case {
        const char *name;
        std::optional<const char *> value; // nullopt: a row without value (Null)
        Form form;
        bool defaultValue;
        bool expected;
        bool reported;
    };
    const Case cases[] = {
        {"FileToJobYN", "True", Form::Integer, true, true, false},
        {"FileToJobYN", "true", Form::Integer, true, true, false},
        {"FileToJobYN", "False", Form::Integer, true, false, false},
        {"FileToJobYN", "1", Form::Integer, true, true, false},
        {"FileToJobYN", "-1", Form::Integer, true, true, false},
        {"FileToJobYN", "0", Form::Integer, true, false, false},
        {"FileToJobYN", std::nullopt, Form::Integer, true, true, false},
        {"FileToJobYN", "", Form::Integer, true, false, true},
        {"FileToJobYN", "abc", Form::Integer, true, false, true},
        {"FileToJobYN", "99999", Form::Integer, true, false, true},
        {"HostedExchangeYN", "True", Form::Integer, false, true, false},
        {"HostedExchangeYN", std::nullopt, Form::Integer, false, false, false},
        {"ExchangeServerYN", std::nullopt, Form::Integer, false, false, false},
        {"FileToExploreYN", "True", Form::Number, false, false, false},
        {"FileToExploreYN", "1", Form::Number, false, true, false},
        {"FileToExploreYN", "-1", Form::Number, false, true, false},
        {"FileToExploreYN", "0", Form::Number, false, false, false},
        {"FileToExploreYN", "", Form::Number, false, false, false},
        {"FileToExploreYN", "abc", Form::Number, false, false, false},
        {"FileToCRMYN", std::nullopt, Form::Number, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value.value_or("(Null)"));
        // Clears the boxes of the row before, so the count below is 0 or 1 for this row alone.
        m_ui.reset();
        m_data.params.insert(QString::fromLatin1(c.name),
                             c.value ? QVariant(QString::fromLatin1(*c.value)) : nullValue());
        // The number form takes no default, so defaultValue means nothing in its rows.
        const bool result = c.form == Form::Integer ? paramFlagInteger(QString::fromLatin1(c.name), c.defaultValue)
                                                    : paramFlagNumber(QString::fromLatin1(c.name));
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(shown(UiCallKind::Error).size(), c.reported ? 1 : 0);
    }
}

// The two FileToJob flags are on by default, the other five off. The second half shows the two
// ways of reading at work: the same text "True" switches HostedExchangeYN on and leaves
// FileToExploreYN off.
TEST_F(FilerSettings, EachFlagGetterReadsItsParamWithItsDefault)
{
    // With no rows at all every getter sees Null and gives its default.
    EXPECT_TRUE(prmGetf_FileToJobYN());
    EXPECT_TRUE(prmGetf_FileToJobStaffGroupYN());
    EXPECT_FALSE(prmGetf_ExchangeServerYN());
    EXPECT_FALSE(prmGetf_HostedExchangeYN());
    EXPECT_FALSE(prmGetf_FileToExploreYN());
    EXPECT_FALSE(prmGetf_FileToCRMYN());
    EXPECT_FALSE(prmGetf_ActivateAutoJobNamingFromFolderYN());
    // Reading a missing name adds a row for it, so a getter that asked for a wrong name would
    // leave its own name absent here.
    for (const char *name : {"FileToJobYN", "FileToJobStaffGroupYN", "ExchangeServerYN", "HostedExchangeYN",
                             "FileToExploreYN", "FileToCRMYN", "ActivateAutoJobNamingFromFolderYN"})
        EXPECT_TRUE(m_data.params.contains(QString::fromLatin1(name))) << name;

    m_data.params.insert(QStringLiteral("HostedExchangeYN"), QStringLiteral("True"));
    m_data.params.insert(QStringLiteral("FileToExploreYN"), QStringLiteral("True"));
    m_data.params.insert(QStringLiteral("FileToJobStaffGroupYN"), QStringLiteral("0"));
    EXPECT_TRUE(prmGetf_HostedExchangeYN());
    EXPECT_FALSE(prmGetf_FileToExploreYN());
    EXPECT_FALSE(prmGetf_FileToJobStaffGroupYN());
    EXPECT_TRUE(m_ui.calls().empty());
}

// A failed read comes back as Empty, not Null, so even FileToJobYN, on by default, gives off, and
// the company id gives 0. Each of the three reads makes one box and adds one to the count.
TEST_F(FilerSettings, AFailedParamReadGivesOffAfterItsReport)
{
    m_data.failing = true;
    EXPECT_FALSE(prmGetf_FileToJobYN());
    EXPECT_FALSE(prmGetf_FileToExploreYN());
    EXPECT_EQ(prmGetf_CompanyID_Internal(), 0);
    EXPECT_EQ(shown(UiCallKind::Error).size(), 3);
    EXPECT_EQ(gnErrorCount, 3);
}

// While the Param is empty, the getter looks in the [Login] section and writes what it gets to the
// Param, even when that is empty as in the first call. Once the Param holds mail.example.org, the
// file is passed over: the later other.example.org changes nothing and nothing more is written.
TEST_F(FilerSettings, ExchangeServerNameFallsBackToTheSettingsFileAndStoresIt)
{
    EXPECT_EQ(prmGetf_ExchangeServerName(), QString());
    EXPECT_EQ(m_data.paramWrites, QStringList{QStringLiteral("ExchangeServerName=")});

    m_data.paramWrites.clear();
    writeIni("[Login]\nExchangeServerName=mail.example.org\n");
    EXPECT_EQ(prmGetf_ExchangeServerName(), QStringLiteral("mail.example.org"));
    EXPECT_EQ(m_data.paramWrites, QStringList{QStringLiteral("ExchangeServerName=mail.example.org")});

    m_data.paramWrites.clear();
    writeIni("[Login]\nExchangeServerName=other.example.org\n");
    EXPECT_EQ(prmGetf_ExchangeServerName(), QStringLiteral("mail.example.org"));
    EXPECT_TRUE(m_data.paramWrites.isEmpty());
}

// The age belongs to the mailbox whose id is in gnMailboxID. Null and "0" give 90 and have it
// written back; "14.5" gives 14 and is left as stored.
TEST_F(FilerSettings, EmailListAgeDaysOfTheCurrentMailbox)
{
    // No mailbox logged on: the default, and nothing written.
    EXPECT_EQ(gnMailboxID, 0);
    EXPECT_EQ(prmGetf_EmailListAgeDays(), 90);
    EXPECT_TRUE(m_data.mailboxWrites.isEmpty());

    struct Case {
        QVariant stored;
        qint32 expected;
        bool written;
    };
    const Case cases[] = {
        {nullValue(), 90, true},
        {QStringLiteral("0"), 90, true},
        {QStringLiteral("30"), 30, false},
        {QStringLiteral("14.5"), 14, false},
        {45, 45, false},
    };
    gnMailboxID = 3;
    for (const Case &c : cases) {
        SCOPED_TRACE(valueText(c.stored).toStdString());
        m_data.mailboxWrites.clear();
        // Replaces all fields of mailbox 3, so the 90 written back in one row is not found by the
        // next.
        m_data.mailboxes[3] = {{QStringLiteral("EmailListAgeDays"), c.stored}};
        EXPECT_EQ(prmGetf_EmailListAgeDays(), c.expected);
        EXPECT_EQ(m_data.mailboxWrites,
                  c.written ? QStringList{QStringLiteral("3.EmailListAgeDays=90")} : QStringList());
    }
}

// A group without a row gives id 0. A job folder gains its closing slash, but an empty one stays
// empty instead of turning into "/".
TEST_F(FilerSettings, GroupsJobFolderAndInternalCompany)
{
    m_data.groups = {{QStringLiteral("Client"), 4}, {QStringLiteral("Supplier"), 9}};
    EXPECT_EQ(Getf_GroupID_Client(), 4);
    EXPECT_EQ(Getf_GroupID_Supplier(), 9);
    EXPECT_EQ(Getf_GroupID_Prospect(), 0);

    EXPECT_EQ(Getf_DocPathJob(), QString());
    EXPECT_TRUE(prmGetf_fDocPathJobEmpty());
    m_data.params.insert(QStringLiteral("DocPathJob"), QStringLiteral("/srv/jobs"));
    EXPECT_EQ(Getf_DocPathJob(), QStringLiteral("/srv/jobs/"));
    EXPECT_FALSE(prmGetf_fDocPathJobEmpty());

    // Null gives the default 1; a text that is no number gives 0, not that default.
    EXPECT_EQ(prmGetf_CompanyID_Internal(), 1);
    m_data.params.insert(QStringLiteral("CompanyID_Internal"), QStringLiteral("5"));
    EXPECT_EQ(prmGetf_CompanyID_Internal(), 5);
    m_data.params.insert(QStringLiteral("CompanyID_Internal"), QStringLiteral("x"));
    EXPECT_EQ(prmGetf_CompanyID_Internal(), 0);

    EXPECT_EQ(prmGetf_ScanDaysDefault(), 100);
    EXPECT_EQ(prmGetf_RecordEmailListDays(), 365);
    EXPECT_EQ(Getx_DragImageKey(), QStringLiteral("MousePointer3"));
}

// The filing version is taken out of the program file itself: the text between "ZYM-VERSION:" and
// the semicolon, here 3.1.8.0. Without the file the version is empty and the text keeps only its
// label.
TEST_F(FilerSettings, VersionTexts)
{
    EXPECT_EQ(Get_FilerVersionText(), QStringLiteral("Filer Version ") + Get_AppVersion());
    EXPECT_EQ(Get_FilingVersion(), QString());
    EXPECT_EQ(Get_FilingVersionText(), QStringLiteral("Filing Version "));

    // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
    // and the E of ELF is one.
    m_tmp.write(QStringLiteral("ZymAgent"), "\x7f" "ELF...ZYM-VERSION:3.1.8.0;...");
    EXPECT_EQ(Get_FilingVersion(), QStringLiteral("3.1.8.0"));
    EXPECT_EQ(Get_FilingVersionText(), QStringLiteral("Filing Version 3.1.8.0"));
}

// Each global first gets a value other than its start value, so one that clearFilerGlobals()
// passed over would show.
TEST_F(FilerSettings, GlobalsStartEmpty)
{
    gnMailboxID = 4;
    gsLogFile = QStringLiteral("x");
    gfSettingsPasswordGivenYN = true;
    gnErrorCount = 3;
    gsImgNode = QStringLiteral("Folder");
    clearFilerGlobals();
    EXPECT_EQ(gnMailboxID, 0);
    EXPECT_TRUE(gsLogFile.isEmpty());
    EXPECT_FALSE(gfSettingsPasswordGivenYN);
    EXPECT_EQ(gnErrorCount, 0);
    EXPECT_TRUE(gsImgNode.isEmpty());
}

} // namespace
} // namespace zym::test
