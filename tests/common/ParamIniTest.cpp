// Tests of Get_ParamINI and Set_ParamINI: defaults of missing parts, trimming, the value limit and bad input.
#include "common/ParamIni.h"

#include "common/FileHelpers.h"
#include "common/SettingsGetters.h"
#include "common/SettingsSnapshot.h"

#include "common/ValueHelpers.h"
#include "common/ZymAgentIni.h"
#include "tests/common/CommonFixture.h"

#include <QDir>
#include <QFileInfo>

namespace zym::test {
namespace {

// Reads and writes settings through real files in a temporary folder and compares the value
// returned, the bytes left in the file and the messages shown. An empty folder or file argument
// means ZymAgent.Ini in the program's folder, which setAppPathOverride can move. While a
// SettingsSnapshot is current, values come from it once read, and writes made through Set_ParamINI
// update it; writeIni goes past it and so plays the part of another program. A test that makes its
// local snapshot current must put the previous one back before the snapshot goes out of scope.
class CommonParamIni : public CommonFixture {
protected:
    // This path and the two helpers below name the same file only while the program's folder is
    // the root of m_tmp, so a test that moves the folder must mind which file it means.
    QString iniPath() const { return appFolder() + QStringLiteral("ZymAgent.Ini"); }
    void writeIni(const QByteArray &content) { m_tmp.write(QStringLiteral("ZymAgent.Ini"), content); }
    QByteArray iniBytes() const { return m_tmp.read(QStringLiteral("ZymAgent.Ini")); }
};

TEST_F(CommonParamIni, MissingPartsReadAsEmpty)
{
    writeIni("[Params]\nLogFileName=\nDebugModeYN = YES \n\n[DataLink]\nDataFilePath=/srv/data/\n");
    struct Case {
        const char *section;
        const char *key;
        const char *expected;
    };
    // An empty value, a missing key and a missing section all give the same empty text, so a
    // caller cannot tell them apart by the result.
    const Case cases[] = {
        {"Params", "LogFileName", ""},        // present, empty
        {"Params", "LogFilePath", ""},        // key missing
        {"Login", "ExchangeServerName", ""},  // section missing
        {"Params", "DebugModeYN", "YES"},     // blanks around it dropped
        {"PARAMS", "debugmodeyn", "YES"},     // names without case
        {"datalink", "DATAFILEPATH", "/srv/data/"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Get_ParamINI(QString(), QString(), QString::fromLatin1(c.section), QString::fromLatin1(c.key)),
                  QString::fromLatin1(c.expected))
            << c.section << "/" << c.key;
    }
    // A missing file reads as empty too, and says nothing.
    EXPECT_EQ(Get_ParamINI(appFolder(), QStringLiteral("Other.Ini"), QStringLiteral("Params"), QStringLiteral("X")),
              QString());
    EXPECT_TRUE(m_ui.calls().empty());
}

// Inside a run's snapshot a value is read from the file once, whatever the spelling of its names,
// and the run's own write is read back at once under every spelling.
TEST_F(CommonParamIni, ARunReadsEachValueOnceAndItsOwnWritesAtOnce)
{
    writeIni("[Params]\nLogFileName=First.txt\nDebugModeYN=NO\n");
    SettingsSnapshot snapshot;
    // From here until the previous pointer is put back, Get_ParamINI and Set_ParamINI work with
    // this snapshot.
    SettingsSnapshot *previous = SettingsSnapshot::setCurrent(&snapshot);
    const auto read = [](const char *section, const char *key) {
        return Get_ParamINI(QString(), QString(), QString::fromLatin1(section), QString::fromLatin1(key));
    };
    // These reads fill the snapshot under two spellings; the file still agrees, so the proof that
    // it is not read again comes after the next writeIni.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(read("Params", "LogFileName"), QStringLiteral("First.txt"));
        EXPECT_EQ(read("PARAMS", "logfilename"), QStringLiteral("First.txt"));
    }
    // Another program's change is seen by the next run.
    writeIni("[Params]\nLogFileName=Other.txt\nDebugModeYN=NO\n");
    // The file now says Other.txt, so First.txt can only come from the snapshot.
    EXPECT_EQ(read("Params", "LogFileName"), QStringLiteral("First.txt"));
    // This first read of the key leaves NO in the snapshot, which the write under capitals below
    // has to replace.
    EXPECT_EQ(read("params", "DebugModeYN"), QStringLiteral("NO"));
    ASSERT_TRUE(Set_ParamINI(QString(), QStringLiteral("Params"), QStringLiteral("LogFileName"), QStringLiteral("Own.txt")));
    EXPECT_EQ(read("Params", "LogFileName"), QStringLiteral("Own.txt"));
    EXPECT_EQ(read("PARAMS", "logfilename"), QStringLiteral("Own.txt"));
    // Written under one spelling and read under another: if the snapshot told the two apart, the
    // read would still find the NO kept before.
    ASSERT_TRUE(Set_ParamINI(QString(), QStringLiteral("PARAMS"), QStringLiteral("DEBUGMODEYN"), QStringLiteral("YES")));
    EXPECT_EQ(read("params", "DebugModeYN"), QStringLiteral("YES"));
    EXPECT_EQ(read("Params", "LogFileName"), QStringLiteral("Own.txt"));
    // The snapshot is a local object, so it must stop being current before the test ends. The
    // calls below use it directly and do not need it to be current.
    SettingsSnapshot::setCurrent(previous);

    // A value kept again under another spelling replaces the one found before.
    const QString path = iniPath();
    snapshot.keepIniValue(path, QStringLiteral("Params"), QStringLiteral("RowNoMax"), QStringLiteral("10"));
    // Asking twice under the same spelling gives the snapshot the chance to remember where it
    // found the value; the change below must not leave that earlier answer in use.
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(snapshot.iniValue(path, QStringLiteral("Params"), QStringLiteral("RowNoMax")), QStringLiteral("10"));
    // Neither case nor blanks around the section make a new entry: " PARAMS " with rownomax
    // replaces the 10 kept for Params and RowNoMax by 20.
    snapshot.keepIniValue(path, QStringLiteral(" PARAMS "), QStringLiteral("rownomax"), QStringLiteral("20"));
    EXPECT_EQ(snapshot.iniValue(path, QStringLiteral("Params"), QStringLiteral("RowNoMax")), QStringLiteral("20"));
}

// The logging switch is asked before every log line: inside a run it follows the run's own writes
// and the program's folder, and outside one it is read from the file each time.
TEST_F(CommonParamIni, TheLoggingSwitchFollowsTheRunsOwnWritesAndTheProgramsFolder)
{
    writeIni("[Params]\nprmGetf_ActivateLoggingYN=NO\n");
    // A second program folder with its own NO, used below to show that the switch is remembered
    // for each folder and not once for the whole run.
    m_tmp.write(QStringLiteral("other/ZymAgent.Ini"), "[Params]\nprmGetf_ActivateLoggingYN=NO\n");
    SettingsSnapshot snapshot;
    SettingsSnapshot *previous = SettingsSnapshot::setCurrent(&snapshot);
    // Asked twice so that a remembered answer exists before the write; the YES below must get past
    // it.
    EXPECT_FALSE(prmGetf_LoggingOnYN());
    EXPECT_FALSE(prmGetf_LoggingOnYN());
    ASSERT_TRUE(Set_ParamINI(QString(), QStringLiteral("Params"), QStringLiteral("prmGetf_ActivateLoggingYN"),
                             QStringLiteral("YES")));
    EXPECT_TRUE(prmGetf_LoggingOnYN());
    // Another program's change is seen by the next run.
    writeIni("[Params]\nprmGetf_ActivateLoggingYN=NO\n");
    // The file says NO again, but the run holds on to the YES it wrote itself.
    EXPECT_TRUE(prmGetf_LoggingOnYN());
    // The other folder's file has never held YES, so a single flag kept without its folder would
    // give the wrong answer here.
    setAppPathOverride(appFolder() + QStringLiteral("other/"));
    EXPECT_FALSE(prmGetf_LoggingOnYN());
    EXPECT_FALSE(prmGetf_LoggingOnYN());
    setAppPathOverride(appFolder());
    // Back in the first folder the answer is YES although its file says NO: the value kept from
    // the run's own write is found again.
    EXPECT_TRUE(prmGetf_LoggingOnYN());
    SettingsSnapshot::setCurrent(previous);
    // With the run's snapshot put aside the file decides, first with its NO and then, straight
    // after the next writeIni, with YES.
    EXPECT_FALSE(prmGetf_LoggingOnYN());
    writeIni("[Params]\nprmGetf_ActivateLoggingYN=YES\n");
    EXPECT_TRUE(prmGetf_LoggingOnYN());
}

TEST_F(CommonParamIni, FolderAndFileAreJoinedAsGiven)
{
    // The two files hold different values under the same section and key, so the answer shows
    // which one was read.
    m_tmp.write(QStringLiteral("agent/ZymAgent.Ini"), "[Params]\nLogFileName=Agent.txt\n");
    writeIni("[Params]\nLogFileName=Filer.txt\n");
    EXPECT_EQ(Get_ParamINI(appFolder() + QStringLiteral("agent/"), QStringLiteral("ZymAgent.Ini"),
                           QStringLiteral("Params"), QStringLiteral("LogFileName")),
              QStringLiteral("Agent.txt"));
    EXPECT_EQ(Get_ParamINI(QString(), QString(), QStringLiteral("Params"), QStringLiteral("LogFileName")),
              QStringLiteral("Filer.txt"));
    EXPECT_EQ(Get_ParamINIFileName(), QStringLiteral("ZymAgent.Ini"));
}

TEST_F(CommonParamIni, WritesCreateTheFileSectionAndKeyAndReadBackTrimmed)
{
    // The program folder given without its closing "/" still gets the file inside it.
    setAppPathOverride(m_tmp.path());
    // One call makes the file, the section and the key. The blanks around the value are gone when
    // it is read; the test does not settle whether they were dropped on writing or on reading.
    EXPECT_TRUE(Set_ParamINI(QString(), QStringLiteral("Params"), QStringLiteral("LogFileName"), QStringLiteral("  Mine.txt  ")));
    EXPECT_EQ(Get_ParamINI(QString(), QString(), QStringLiteral("Params"), QStringLiteral("LogFileName")),
              QStringLiteral("Mine.txt"));
    EXPECT_TRUE(QFileInfo::exists(iniPath()));

    // The same file is now given by its full path, and the names in another case, which must find
    // the line written before.
    EXPECT_TRUE(Set_ParamINI(iniPath(), QStringLiteral("PARAMS"), QStringLiteral("logfilename"), QStringLiteral("Other.txt")));
    EXPECT_EQ(Get_ParamINI(QString(), QString(), QStringLiteral("Params"), QStringLiteral("LogFileName")),
              QStringLiteral("Other.txt"));
    // count() heeds case, so 1 means that the line is still there under its first spelling, while
    // the read above shows that its value was changed.
    EXPECT_EQ(iniBytes().count("LogFileName"), 1);
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(CommonParamIni, ValuesOfEachKindAreWrittenAsText)
{
    struct Case {
        const char *key;
        QVariant value;
        const char *stored;
    };
    // Booleans become "True" with a capital and dates run from year to second, with a blank
    // between day and time.
    const Case cases[] = {
        {"Null", nullValue(), ""},
        {"Number", 5, "5"},
        {"Negative", -1, "-1"},
        {"Flag", QStringLiteral("YES"), "YES"},
        {"Boolean", true, "True"},
        {"When", QDateTime(QDate(2024, 3, 7), QTime(14, 2, 9)), "2024-03-07 14:02:09"},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(Set_ParamINI(QString(), QStringLiteral("Params"), QString::fromLatin1(c.key), c.value)) << c.key;
        EXPECT_EQ(Get_ParamINI(QString(), QString(), QStringLiteral("Params"), QString::fromLatin1(c.key)),
                  QString::fromLatin1(c.stored))
            << c.key;
    }
    // The bytes are checked because reading gives an empty text for a missing key too; only the
    // file shows that a null value still writes its key.
    EXPECT_TRUE(iniBytes().contains("Null=\n"));
}

TEST_F(CommonParamIni, ALongValueReadsBackCutTo254)
{
    const QByteArray longValue(300, 'x');
    // The long value is written straight into the file, since Set_ParamINI refuses one of this
    // length. Of its 300 characters the first 254 are read and the last 46 dropped.
    writeIni("[Params]\nServerSystemPath=" + longValue + "\n");
    EXPECT_EQ(Get_ParamINI(QString(), QString(), QStringLiteral("Params"), QStringLiteral("ServerSystemPath")),
              QString(254, QLatin1Char('x')));
}

TEST_F(CommonParamIni, AValueTooLongToReadBackIsRefusedAndNothingChanges)
{
    writeIni("[Params]\nServerSystemPath=/srv/zym/\n");
    const QByteArray before = iniBytes();
    // 254 characters is the longest value accepted. The file is then put back, so that the
    // comparison after the refused write starts from the known content.
    EXPECT_TRUE(Set_ParamINI(QString(), QStringLiteral("Params"), QStringLiteral("ServerSystemPath"), QString(254, QLatin1Char('a'))));
    writeIni(before);

    // One character more is refused outright instead of being cut, because a read would give back
    // only 254 of the 255.
    EXPECT_FALSE(Set_ParamINI(QString(), QStringLiteral("Params"), QStringLiteral("ServerSystemPath"), QString(255, QLatin1Char('a'))));
    EXPECT_EQ(iniBytes(), before);
    const QStringList errors = shown(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("255 characters"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("ServerSystemPath")));
}

TEST_F(CommonParamIni, BadInputIsReportedAndChangesNothing)
{
    writeIni("[Params]\nLogFileName=Log2.txt\n");
    const QByteArray before = iniBytes();
    struct Case {
        const char *name;
        QString file;
        QString key;
        QString value;
    };
    // A null file means the usual settings file. A line break in a value would leave "b" as a line
    // of its own, and a key beginning with "[" would read back as a section heading.
    const Case cases[] = {
        {"line break in the value", QString(), QStringLiteral("LogFileName"), QStringLiteral("a\nb")},
        {"line break in the path", appFolder() + QStringLiteral("Zym\nAgent.Ini"), QStringLiteral("K"), QStringLiteral("v")},
        {"folder missing", appFolder() + QStringLiteral("missing/ZymAgent.Ini"), QStringLiteral("K"), QStringLiteral("v")},
        {"key that would start a section", QString(), QStringLiteral("[Evil]"), QStringLiteral("v")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the messages of the case before, so that the single error counted below belongs
        // to this one.
        m_ui.reset();
        EXPECT_FALSE(Set_ParamINI(c.file, QStringLiteral("Params"), c.key, c.value));
        EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
        // The usual file is compared in every case, also in those that aim at another path.
        EXPECT_EQ(iniBytes(), before);
    }
    // A missing folder makes the write fail; it is not created on the way.
    EXPECT_FALSE(QFileInfo::exists(appFolder() + QStringLiteral("missing")));
}

TEST_F(CommonParamIni, AnUnreadableFileIsReportedAndReadsAsEmpty)
{
    // A folder where the file should be cannot be read (a permission test would not hold for root).
    ASSERT_TRUE(QDir().mkpath(iniPath()));
    // The result is empty as for a missing file, but here an error is shown, which is how the two
    // differ.
    EXPECT_EQ(Get_ParamINI(QString(), QString(), QStringLiteral("Params"), QStringLiteral("LogFileName")), QString());
    const QStringList errors = shown(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Cannot read the settings file"))) << errors[0].toStdString();

    m_ui.reset();
    // A tab in the file name is reported as an error and not passed over as a file that happens to
    // be missing.
    EXPECT_EQ(Get_ParamINI(appFolder(), QStringLiteral("Zym\tAgent.Ini"), QStringLiteral("Params"), QStringLiteral("X")),
              QString());
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
}

TEST_F(CommonParamIni, KeyNamesOfTheSettingsFile)
{
    // The names other programs and people rely on, spelt as the file has always had them.
    EXPECT_EQ(QString(ini::kActivateLoggingYN), QStringLiteral("prmGetf_ActivateLoggingYN"));
    EXPECT_EQ(QString(ini::kFileName), QStringLiteral("ZymAgent.Ini"));
    EXPECT_EQ(QString(ini::kDefaultLogFileName), QStringLiteral("Log2.txt"));
    // This is the bound on which the two length tests above rest.
    EXPECT_EQ(ini::kMaxValueLength, 254);
}

} // namespace
} // namespace zym::test
