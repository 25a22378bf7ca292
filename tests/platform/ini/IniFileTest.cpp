// Tests of IniFile on real settings files in a temporary folder.
#include "platform/ini/IniFile.h"
#include "platform/files/LockFile.h"

#include "tests/support/OfficeAccounts.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace zym {
namespace {

using test::contentOf;
using test::TempFolder;

QString repeated(const char *text, int times) { return QString::fromLatin1(text).repeated(times); }

// Hidden and system entries are listed too, so a lock file or a copy left behind shows up in the
// comparisons. Sorting by name makes the result comparable with a written-out list.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The mask drops the file type and keeps the permission, set-id and sticky bits. If stat fails,
// the zeroed struct gives 0, which matches no mode expected here.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// A file as an administrator might have left it: comments, blank lines, odd spacing.
const QByteArray kSettings = "; ZymAgent settings for this workstation\n"
                             "\n"
                             "[DataLink]\n"
                             "DataFilePath=/srv/zym/data/\n"
                             "  DataFileName =  Data.db   \n"
                             "Empty=\n"
                             "Blank=    \n"
                             "Quoted=\"  spaced  \"\n"
                             "Single='x'\n"
                             "Unbalanced=\"abc\n"
                             "Inner=a \"b\" c\n"
                             "Sum=a=b\n"
                             "Dup=first\n"
                             "dup=second\n"
                             "NoEquals\n"
                             "; Connect=commented out\n"
                             "\n"
                             "[Params]\n"
                             "DebugModeYN=YES\n"
                             "Long=" + QString::fromLatin1("0123456789").repeated(30).toLatin1() + "\n"
                             "\n"
                             "[ Spaced Section ]\n"
                             "Key=v\n"
                             "[params]\n"
                             "Later=not seen\n";

// Looks up kSettings with a row for each reading rule. Section and key names match without regard
// to case or surrounding blanks, the first of two equal keys or sections wins, and a matching pair
// of quotes is taken off, with the blanks inside it trimmed as well. The default stands in only
// for a missing key: an empty or blank value comes back empty.
TEST(IniFileRead, TableOfLookups)
{
    TempFolder tmp;
    const IniFile ini(tmp.write(QStringLiteral("ZymAgent.Ini"), kSettings));

    struct Case {
        const char *section;
        const char *key;
        const char *defaultValue;
        QString expected;
    };
    // Long holds 10 x 30 = 300 characters, and the default length lets 254 of them through. A
    // commented-out line cannot be reached as a key, either with or without its semicolon. Later
    // sits in the second [params], which the first [Params] hides.
    const Case cases[] = {
        {"DataLink", "DataFilePath", "", QStringLiteral("/srv/zym/data/")},
        {"DATALINK", "datafilename", "", QStringLiteral("Data.db")},
        {" Params ", " DebugModeYN ", "", QStringLiteral("YES")},
        {"DataLink", "Empty", "dflt", QString()},
        {"DataLink", "Blank", "dflt", QString()},
        {"DataLink", "Quoted", "", QStringLiteral("spaced")},
        {"DataLink", "Single", "", QStringLiteral("x")},
        {"DataLink", "Unbalanced", "", QStringLiteral("\"abc")},
        {"DataLink", "Inner", "", QStringLiteral("a \"b\" c")},
        {"DataLink", "Sum", "", QStringLiteral("a=b")},
        {"DataLink", "DUP", "", QStringLiteral("first")},
        {"DataLink", "NoEquals", "dflt", QStringLiteral("dflt")},
        {"DataLink", "; Connect", "dflt", QStringLiteral("dflt")},
        {"DataLink", "Connect", "dflt", QStringLiteral("dflt")},
        {"DataLink", "Missing", "dflt", QStringLiteral("dflt")},
        {"DataLink", "Missing", "  padded  ", QStringLiteral("padded")},
        {"Nowhere", "DataFilePath", "dflt", QStringLiteral("dflt")},
        {"Params", "DataFilePath", "", QString()},
        {"Spaced Section", "key", "", QStringLiteral("v")},
        {"Params", "Later", "dflt", QStringLiteral("dflt")},
        {"Params", "Long", "", repeated("0123456789", 30).left(254)},
        {"", "DataFilePath", "dflt", QStringLiteral("dflt")},
        {"DataLink", "", "dflt", QStringLiteral("dflt")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ini.read(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QString::fromLatin1(c.defaultValue)),
                  c.expected)
            << "[" << c.section << "] " << c.key;
    }
}

TEST(IniFileRead, BufferLengthCutsValuesAndDefaults)
{
    TempFolder tmp;
    const IniFile ini(tmp.write(QStringLiteral("a.ini"), "[S]\nLong=" + QByteArray(300, 'v') + "\nCut=abc   def\n"));
    EXPECT_EQ(ini.read(QStringLiteral("S"), QStringLiteral("Long")).size(), 254);
    // The length counts one place more than the text it lets through, so 10 gives nine characters.
    // A length of 0 gives an empty string and not an error.
    EXPECT_EQ(ini.read(QStringLiteral("S"), QStringLiteral("Long"), {}, 10), QStringLiteral("vvvvvvvvv"));
    EXPECT_EQ(ini.read(QStringLiteral("S"), QStringLiteral("Long"), {}, 0), QString());
    // The cut falls among the blanks inside the value; what is left is trimmed.
    EXPECT_EQ(ini.read(QStringLiteral("S"), QStringLiteral("Cut"), {}, 6), QStringLiteral("abc"));
    // The default goes through the same cut as a value from the file: 300 characters come back as
    // 254.
    EXPECT_EQ(ini.read(QStringLiteral("S"), QStringLiteral("Missing"), QString(300, QLatin1Char('d'))).size(), 254);
}

TEST(IniFileRead, MissingFileGivesDefaultsAndNoNames)
{
    TempFolder tmp;
    const IniFile ini(tmp.filePath(QStringLiteral("ZymAgent.Ini")));
    EXPECT_EQ(ini.read(QStringLiteral("Params"), QStringLiteral("LogFileName"), QStringLiteral("Log2.txt")),
              QStringLiteral("Log2.txt"));
    EXPECT_EQ(ini.read(QStringLiteral("Params"), QStringLiteral("LogFileName")), QString());
    EXPECT_FALSE(ini.contains(QStringLiteral("Params"), QStringLiteral("LogFileName")));
    EXPECT_TRUE(ini.sections().isEmpty());
    EXPECT_TRUE(ini.keys(QStringLiteral("Params")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(ini.path()));
}

// Files far beyond anything a program writes are refused whole, naming the file and the bound:
// they read as a missing file, and nothing is written into them. Files at the bounds are read.
TEST(IniFileRead, FilesBeyondTheBoundsAreRefusedWhole)
{
    TempFolder tmp;
    const QByteArray head = "[DataLink]\nDataFileName=Data.db\n";
    QByteArray sections;
    // Counting from 1 makes kMaxSections - 1 headers; with [DataLink] from head the file holds
    // exactly the allowed number, and [Last] is the one too many.
    for (int i = 1; i < IniFile::kMaxSections; ++i)
        sections += "[S" + QByteArray::number(i) + "]\n";
    struct Case {
        const char *name;
        QByteArray text;
        qint64 sparseSize; // the file grown to this size with zeros, when not 0
        const char *refused; // what the refusal says after the file's name; empty: read
    };
    // "Long=" takes 5 characters, so kMaxLineLength - 5 filler characters make a line of exactly
    // 65536, and - 4 makes one of 65537. The third case gives 3 x 65536 + 5 = 196613 and has no
    // line end, so the bound also holds for an unfinished last line.
    const Case cases[] = {
        {"a line at the bound", head + "Long=" + QByteArray(IniFile::kMaxLineLength - 5, 'x') + "\n", 0, ""},
        {"a line one past it", head + "Long=" + QByteArray(IniFile::kMaxLineLength - 4, 'x') + "\n", 0,
         "is refused: line 3 is 65537 characters long; a line may hold at most 65536"},
        {"a far longer line", head + "Long=" + QByteArray(3 * IniFile::kMaxLineLength, 'x'), 0,
         "is refused: line 3 is 196613 characters long; a line may hold at most 65536"},
        {"sections at the bound", head + sections, 0, ""},
        {"one section more", head + sections + "[Last]\n", 0, "is refused: it has more than 10000 sections"},
        {"a file beyond the size bound", head, IniFile::kMaxFileBytes + 1, "is refused: it is 16777217 bytes long; "
                                                                          "a settings file may hold at most 16777216"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.write(QStringLiteral("ZymAgent.Ini"), c.text);
        if (c.sparseSize != 0) {
            ASSERT_TRUE(QFile::resize(path, c.sparseSize));
        }
        IniFile ini(path);
        const Status usable = ini.check();
        if (!*c.refused) {
            EXPECT_TRUE(usable) << usable.errorText().toStdString();
            EXPECT_EQ(ini.read(QStringLiteral("DataLink"), QStringLiteral("DataFileName")), QStringLiteral("Data.db"));
            continue;
        }
        ASSERT_FALSE(usable);
        // Both arguments go into one arg call, so a percent sign in the path cannot be taken for
        // the second placeholder.
        EXPECT_EQ(usable.errorText(), QStringLiteral("The settings file \"%1\" %2").arg(path, QLatin1String(c.refused)));
        EXPECT_EQ(ini.read(QStringLiteral("DataLink"), QStringLiteral("DataFileName"), QStringLiteral("dflt")),
                  QStringLiteral("dflt"));
        EXPECT_FALSE(ini.contains(QStringLiteral("DataLink"), QStringLiteral("DataFileName")));
        EXPECT_TRUE(ini.sections().isEmpty());
        const qint64 size = QFileInfo(path).size();
        const Status written = ini.write(QStringLiteral("DataLink"), QStringLiteral("DataFileName"), QStringLiteral("New.db"));
        // The write must fail with the same text that check gave, and the unchanged size shows
        // that nothing was appended or cut off.
        EXPECT_EQ(written.errorText(), usable.errorText());
        EXPECT_EQ(QFileInfo(path).size(), size);
    }

    // Put right, the file is read again.
    const QString path = tmp.write(QStringLiteral("ZymAgent.Ini"), head);
    // A fresh IniFile on the same path must read the repaired file, so no refusal may stick to the
    // path once the content has changed.
    EXPECT_TRUE(IniFile(path).check());
    EXPECT_EQ(IniFile(path).read(QStringLiteral("DataLink"), QStringLiteral("DataFileName")), QStringLiteral("Data.db"));
}

// A pipe or a folder at a settings file's name is no settings file: it reads as a missing one at
// once (a pipe is never waited on), and a write to it is refused.
TEST(IniFileRead, APipeOrAFolderAtTheNameReadsAsAMissingFile)
{
    TempFolder tmp;
    const QString pipe = tmp.filePath(QStringLiteral("Vars.Ini"));
    // Opening a pipe for reading blocks while nobody has it open for writing, so code that simply
    // opened this name would hang the test here rather than fail it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = tmp.filePath(QStringLiteral("ZymAgent.Ini"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString &path : {pipe, folder}) {
        SCOPED_TRACE(path.toStdString());
        IniFile ini(path);
        EXPECT_EQ(ini.read(QStringLiteral("vars"), QStringLiteral("nEmailID"), QStringLiteral("0")), QStringLiteral("0"));
        EXPECT_FALSE(ini.readSection(QStringLiteral("vars")));
        EXPECT_FALSE(ini.write(QStringLiteral("vars"), QStringLiteral("nEmailID"), QStringLiteral("7")));
    }
}

TEST(IniFileRead, SectionsKeysAndContains)
{
    TempFolder tmp;
    const IniFile ini(tmp.write(QStringLiteral("ZymAgent.Ini"), kSettings));
    // Names come in file order and in the spelling of their first appearance. The later [params]
    // adds no second section, and the header with blanks inside its brackets is listed trimmed.
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("DataLink"), QStringLiteral("Params"), QStringLiteral("Spaced Section")}));
    // The second spelling, dup, is not listed beside Dup, and lines without an equals sign or
    // behind a semicolon are no keys. Empty and Blank are listed, because a key exists even when
    // its value is empty.
    EXPECT_EQ(ini.keys(QStringLiteral("datalink")),
              (QStringList{QStringLiteral("DataFilePath"), QStringLiteral("DataFileName"), QStringLiteral("Empty"),
                           QStringLiteral("Blank"), QStringLiteral("Quoted"), QStringLiteral("Single"),
                           QStringLiteral("Unbalanced"), QStringLiteral("Inner"), QStringLiteral("Sum"), QStringLiteral("Dup")}));
    EXPECT_TRUE(ini.contains(QStringLiteral("DataLink"), QStringLiteral("empty")));
    EXPECT_FALSE(ini.contains(QStringLiteral("DataLink"), QStringLiteral("NoEquals")));
    EXPECT_FALSE(ini.contains(QStringLiteral("Nowhere"), QStringLiteral("Key")));
}

TEST(IniFileRead, EncodingsAndLineEnds)
{
    TempFolder tmp;
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // The byte fc cannot occur in valid UTF-8, which is how the Latin-1 file can be told apart;
    // all four files must give the same name. The last one also stops without a line end.
    const Case cases[] = {
        {"utf-8", "[Login]\nUser=M\xc3\xbcller\n"},
        {"latin-1", "[Login]\nUser=M\xfcller\n"},
        {"crlf", "[Login]\r\nUser=M\xc3\xbcller\r\n"},
        {"bom", "\xEF\xBB\xBF[Login]\r\nUser=M\xc3\xbcller"},
    };
    for (const Case &c : cases) {
        const IniFile ini(tmp.write(QString::fromLatin1(c.name) + QStringLiteral(".ini"), c.bytes));
        EXPECT_EQ(ini.read(QStringLiteral("login"), QStringLiteral("user")), QStringLiteral("M\u00fcller")) << c.name;
        // A byte order mark taken as text would stand before the bracket and hide the first
        // header.
        EXPECT_EQ(ini.sections(), QStringList{QStringLiteral("Login")}) << c.name;
    }
}

TEST(IniFileWrite, UpdatesAKeyInTheMiddleAndKeepsEveryOtherLine)
{
    TempFolder tmp;
    const QByteArray before = "; settings\n"
                              "\n"
                              "[DataLink]\n"
                              "DataFilePath=/old/\n"
                              "  ZymDataPath =  /mail/old/   \n"
                              "DataFileName=Data.db\n"
                              "\n"
                              "; the agent's switches\n"
                              "[Params]\n"
                              "DebugModeYN=NO\n";
    IniFile ini(tmp.write(QStringLiteral("ZymAgent.Ini"), before));

    // Section and key are passed in another case than the file uses, and the file's own spelling
    // must survive the write.
    const Status written = ini.write(QStringLiteral("datalink"), QStringLiteral("ZYMDATAPATH"), QStringLiteral("/mail/new/"));
    ASSERT_TRUE(written.ok()) << written.errorText().toStdString();
    QByteArray expected = before;
    // Only the value and the blanks behind it change: the indent and the blanks around the equals
    // sign stay as they were.
    expected.replace("  ZymDataPath =  /mail/old/   \n", "  ZymDataPath =  /mail/new/\n");
    EXPECT_EQ(tmp.read(QStringLiteral("ZymAgent.Ini")), expected);
    EXPECT_EQ(ini.read(QStringLiteral("DataLink"), QStringLiteral("ZymDataPath")), QStringLiteral("/mail/new/"));
    EXPECT_EQ(entries(tmp.path()), QStringList{QStringLiteral("ZymAgent.Ini")});
}

TEST(IniFileWrite, TableOfLineKeepingWrites)
{
    struct Case {
        const char *name;
        QByteArray before;
        const char *section;
        const char *key;
        const char *value;
        QByteArray after;
    };
    // A new key goes directly under the section's last key, or under the header if there is none,
    // so comments and blank lines before the next section stay with what follows them. A new
    // section gets a blank line before it, except in an empty file. A last line without a line end
    // gets one before anything is added, and an updated line keeps its own, as the mixed case
    // shows.
    const Case cases[] = {
        {"new key follows the section's last key", "[A]\nx=1\n; about B\n\n[B]\ny=2\n", "a", "New", "v",
         "[A]\nx=1\nNew=v\n; about B\n\n[B]\ny=2\n"},
        {"new key in an empty section", "[A]\n[B]\ny=2\n", "A", "k", "v", "[A]\nk=v\n[B]\ny=2\n"},
        {"new section after a blank line", "; top\n[A]\nx=1\n", "Status", "FilingNeededYN", "YES",
         "; top\n[A]\nx=1\n\n[Status]\nFilingNeededYN=YES\n"},
        {"last line without a line end", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2\n"},
        {"new section into a file without a line end", "[A]\nx=1", "B", "y", "2", "[A]\nx=1\n\n[B]\ny=2\n"},
        {"crlf file keeps crlf", "[A]\r\nx=1\r\n; note\r\n", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n; note\r\n"},
        {"crlf update", "[A]\r\nx=1\r\nz=3\r\n", "A", "X", "9", "[A]\r\nx=9\r\nz=3\r\n"},
        {"mixed line ends kept", "[A]\nx=1\r\nz=3\n", "A", "z", "4", "[A]\nx=1\r\nz=4\n"},
        {"first of duplicate keys", "[A]\nk=1\nK=2\n", "A", "k", "3", "[A]\nk=3\nK=2\n"},
        {"empty value", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
        {"value written as given", "[A]\n", "A", "k", "  padded  ", "[A]\nk=  padded  \n"},
        {"empty file", "", "A", "k", "v", "[A]\nk=v\n"},
        {"latin-1 file stays latin-1", "[A]\nName=M\xfcller\n", "A", "City", "K\xf6ln",
         "[A]\nName=M\xfcller\nCity=K\xf6ln\n"},
        {"bom kept", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
    };
    for (const Case &c : cases) {
        TempFolder tmp;
        IniFile ini(tmp.write(QStringLiteral("s.ini"), c.before));
        // The C strings are taken as Latin-1 here, so K\xf6ln becomes the four characters of the
        // name, and the writer has to turn them back into the bytes of the file's own encoding.
        const Status written =
            ini.write(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        ASSERT_TRUE(written.ok()) << c.name << ": " << written.errorText().toStdString();
        EXPECT_EQ(tmp.read(QStringLiteral("s.ini")), c.after) << c.name;
    }
}

TEST(IniFileWrite, CreatesTheFileSectionAndKey)
{
    TempFolder tmp;
    IniFile ini(tmp.filePath(QStringLiteral("ZymAgent.Ini")));
    ASSERT_TRUE(ini.write(QStringLiteral("Params"), QStringLiteral("ZymAgentSystemPath"), QStringLiteral("/opt/zym/")).ok());
    ASSERT_TRUE(ini.write(QStringLiteral("Params"), QStringLiteral("ZymAgent_ExeFileName"), QStringLiteral("ZymAgent")).ok());
    ASSERT_TRUE(ini.write(QStringLiteral("DataLink"), QStringLiteral("DataFileName"), QStringLiteral("Data.db")).ok());
    EXPECT_EQ(tmp.read(QStringLiteral("ZymAgent.Ini")), "[Params]\n"
                                                         "ZymAgentSystemPath=/opt/zym/\n"
                                                         "ZymAgent_ExeFileName=ZymAgent\n"
                                                         "\n"
                                                         "[DataLink]\n"
                                                         "DataFileName=Data.db\n");
    EXPECT_EQ(entries(tmp.path()), QStringList{QStringLiteral("ZymAgent.Ini")});
}

TEST(IniFileWrite, ValuesReadBackAsTheSystemExpects)
{
    TempFolder tmp;
    IniFile ini(tmp.filePath(QStringLiteral("ZymAgent.Ini")));
    const struct {
        QString written;
        QString readBack;
    } cases[] = {
        {QStringLiteral("  spaced  "), QStringLiteral("spaced")},
        {QString(), QString()},
        {repeated("x", 300), repeated("x", 254)},
        {QStringLiteral("K\u00f6ln \u20ac"), QStringLiteral("K\u00f6ln \u20ac")},
        {QStringLiteral("a=b;c#d[e]"), QStringLiteral("a=b;c#d[e]")},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(ini.write(QStringLiteral("Params"), QStringLiteral("Value"), c.written).ok());
        // The non-empty default tells a stored empty value from a missing key: the empty case must
        // read back as empty and not as dflt.
        EXPECT_EQ(ini.read(QStringLiteral("Params"), QStringLiteral("Value"), QStringLiteral("dflt")), c.readBack);
        EXPECT_TRUE(ini.contains(QStringLiteral("Params"), QStringLiteral("Value")));
    }
    EXPECT_EQ(ini.keys(QStringLiteral("Params")), QStringList{QStringLiteral("Value")});
}

TEST(IniFileWrite, Latin1FileTurnsToUtf8OnlyWhenItMust)
{
    TempFolder tmp;
    IniFile ini(tmp.write(QStringLiteral("old.ini"), "[A]\r\nName=M\xfcller\r\n"));
    ASSERT_TRUE(ini.write(QStringLiteral("A"), QStringLiteral("Price"), QStringLiteral("10 \u20ac")).ok());
    // The euro sign has no Latin-1 code, so the whole file is converted: the u with its two dots
    // in the old line goes from the one byte fc to c3 bc. Writing only the new value in UTF-8
    // would leave a file of two encodings. The carriage returns stay.
    EXPECT_EQ(tmp.read(QStringLiteral("old.ini")), "[A]\r\nName=M\xc3\xbcller\r\nPrice=10 \xe2\x82\xac\r\n");
    EXPECT_EQ(ini.read(QStringLiteral("A"), QStringLiteral("Name")), QStringLiteral("M\u00fcller"));
}

TEST(IniFileWrite, KeepsTheFilePermissions)
{
    TempFolder tmp;
    const QString path = tmp.write(QStringLiteral("ZymAgent.Ini"), "[A]\nx=1\n");
    // A write puts a new file in the old one's place, so the mode has to be carried over on
    // purpose. 0640 differs from the 0644 that a new file gets under the common mask 022.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    IniFile ini(path);
    ASSERT_TRUE(ini.write(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2")).ok());
    EXPECT_EQ(modeOf(path), 0640u);
}

// Tells a rewritten file from an untouched one: a write that renames a fresh copy over the file
// gives it another inode. A failed stat gives 0.
ino_t inodeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

TEST(IniFileWrite, AValueTheKeyHoldsAlreadyLeavesTheFileAsItIs)
{
    TempFolder tmp;
    const QByteArray before = "[Status]\nFilingNeededYN = NO\n";
    const QString path = tmp.write(QStringLiteral("ZymAgent.Ini"), before);
    IniFile ini(path);
    const ino_t inode = inodeOf(path);
    // The same value, also in another case of the key's name: the file is not written again, and
    // the write does not wait for another program that holds the file.
    {
        // The lock is held through both writes, so a write that took its turn before comparing the
        // values would fail here. The end of the block ends the hold before YES is written below,
        // which does need the lock.
        files::LockFile other(path + QStringLiteral(".lock"));
        ASSERT_EQ(other.tryLock(), files::LockFile::Outcome::Locked);
        ASSERT_TRUE(ini.write(QStringLiteral("Status"), QStringLiteral("FilingNeededYN"), QStringLiteral("NO")).ok());
        ASSERT_TRUE(ini.write(QStringLiteral("status"), QStringLiteral("filingneededyn"), QStringLiteral("NO")).ok());
    }
    EXPECT_EQ(inodeOf(path), inode);
    EXPECT_EQ(tmp.read(QStringLiteral("ZymAgent.Ini")), before);
    // Another value is written as ever.
    ASSERT_TRUE(ini.write(QStringLiteral("Status"), QStringLiteral("FilingNeededYN"), QStringLiteral("YES")).ok());
    // The old file still exists while its replacement is made, so the two cannot have the same
    // inode number.
    EXPECT_NE(inodeOf(path), inode);
    EXPECT_EQ(ini.read(QStringLiteral("Status"), QStringLiteral("FilingNeededYN")), QStringLiteral("YES"));
}

// Two accounts of an office write one settings file in a folder they share through a group, each
// in turn (each with the mask 002); each rewrite keeps the file's group and mode (one others may
// not read stays so), so neither finds it read-only. A file one account's rewrite left in its own
// group (as writers used to leave it) is taken into the folder's group by the other's. One of the
// office's group that the group may not write stays refused to the other account, as read-only,
// and unchanged.
TEST(IniFileWrite, ASettingsFileOneAccountRewritesStaysWritableByTheOther)
{
    if (const std::string why = test::whyAccountsCannotBeUsed(); !why.empty())
        GTEST_SKIP() << why;
    // shared says whether the writes must go through. In the 0640 case the second account must be
    // refused, because the office's group has no write bit on the file, even though the folder
    // itself would let the file be replaced.
    const struct {
        const char *what;
        gid_t group;
        mode_t mode;
        bool shared;
    } cases[] = {
        {"of the office's group", test::kOfficeGroup, 0660, true},
        {"of the first account's own group", test::kFirstAccount.gid, 0664, true},
        {"of the office's group, which may only read it", test::kOfficeGroup, 0640, false},
    };
    TempFolder tmp;
    // The accounts have to pass through the temporary folder to reach the ones inside it, which
    // takes the execute bit for others.
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0755), 0);
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = tmp.filePath(QStringLiteral("programs-%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        // Root owns the folder and the accounts get their write access through its group; they
        // need it for the lock file, the copy and the rename.
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, test::kOfficeGroup), 0);
        // Without the set-group-id bit, a new file on Linux takes the group of the process that
        // makes it, so the folder's group reaches the rewritten file only if the writer sets it.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
        const QByteArray before = "[Status]\nFilingNeededYN=NO\n";
        const QString path = tmp.write(QStringLiteral("programs-%1/ZymAgent.Ini").arg(n), before);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), test::kFirstAccount.uid, c.group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        // The second account goes first because the file starts out as the first account's, so the
        // very first write already meets a file of the other. Round two repeats this on a file
        // that has changed hands.
        for (int round = 1; round <= 2 && !HasFailure(); ++round) {
            for (const test::OfficeAccount &account : {test::kSecondAccount, test::kFirstAccount}) {
                const QString value = QStringLiteral("%1-%2").arg(QLatin1String(account.name)).arg(round);
                // The callback answers with a number: 0 for written, 2 for refused as read-only, 1
                // for another failure. Keeping 2 apart means that a lock or path problem is not
                // taken for the expected refusal.
                const int written = test::runAsAccount(account, 002, [&] {
                    const Status status = IniFile(path).write(QStringLiteral("Status"), QLatin1String(account.name), value);
                    if (!status)
                        std::fprintf(stderr, "%s\n", status.errorText().toLocal8Bit().constData());
                    return status ? 0 : status.errorText().endsWith(QStringLiteral(": the file is read-only")) ? 2 : 1;
                });
                if (!c.shared) {
                    EXPECT_EQ(written, 2);
                    EXPECT_EQ(contentOf(path), before);
                    break;
                }
                ASSERT_EQ(written, 0) << account.name << " in round " << round;
                struct stat st {};
                ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
                // The file now belongs to the account that wrote last, because it is that
                // account's copy renamed into place, while the group must be the office's and the
                // mode that of the case.
                EXPECT_EQ(st.st_uid, account.uid);
                EXPECT_EQ(st.st_gid, test::kOfficeGroup);
                EXPECT_EQ(st.st_mode & 07777, c.mode);
                EXPECT_EQ(IniFile(path).read(QStringLiteral("Status"), QLatin1String(account.name)), value);
            }
            if (!c.shared)
                break;
        }
        EXPECT_EQ(IniFile(path).read(QStringLiteral("Status"), QStringLiteral("FilingNeededYN")), QStringLiteral("NO"));
    }
}

// A writer's turn is the lock a live program holds on the lock file beside the settings file,
// never the file itself: one that a writer killed between making it and writing into it left empty
// is taken at once, and goes with the write. A live holder keeps the others out: a write waits for
// it and is then refused, naming it, and the file keeps its value.
TEST(IniFileWrite, ALockFileAKilledWriterLeftIsTakenAtOnceAndOnlyALiveHolderKeepsAWriterOut)
{
    TempFolder tmp;
    const QString path = tmp.write(QStringLiteral("ZymAgent.Ini"), "[Status]\nFilingNeededYN = NO\n");
    const QString lock = path + QStringLiteral(".lock");
    // Stands for what a killed writer leaves: the lock file is there and empty, but nobody holds a
    // lock on it.
    tmp.write(QStringLiteral("ZymAgent.Ini.lock"), QByteArray());
    IniFile ini(path);
    const Status written = ini.write(QStringLiteral("Status"), QStringLiteral("FilingNeededYN"), QStringLiteral("YES"));
    ASSERT_TRUE(written.ok()) << written.errorText().toStdString();
    EXPECT_EQ(ini.read(QStringLiteral("Status"), QStringLiteral("FilingNeededYN")), QStringLiteral("YES"));
    EXPECT_FALSE(QFile::exists(lock));

    // The holder lives in this same process, so the lock has to shut out other users within the
    // process as well, and the refusal below must name the test's own process number.
    files::LockFile other(lock);
    ASSERT_EQ(other.tryLock(), files::LockFile::Outcome::Locked);
    const Status refused = ini.write(QStringLiteral("Status"), QStringLiteral("FilingNeededYN"), QStringLiteral("NO"));
    ASSERT_FALSE(refused.ok());
    // gethostname is offered one byte less than the buffer has, so the zero at the end stays even
    // when a long name is cut.
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(refused.errorText(), QStringLiteral("Cannot write the settings file \"%1\": another program holds it (process %2 on %3)")
                                       .arg(path)
                                       .arg(::getpid())
                                       .arg(QString::fromLocal8Bit(host)));
    EXPECT_EQ(ini.read(QStringLiteral("Status"), QStringLiteral("FilingNeededYN")), QStringLiteral("YES"));
    other.unlock();
    EXPECT_TRUE(ini.write(QStringLiteral("Status"), QStringLiteral("FilingNeededYN"), QStringLiteral("NO")).ok());
    EXPECT_FALSE(QFile::exists(lock));
}

// ASSERT macros return from the function they stand in, so this one has to be void, and a failure
// here does not stop the calling test by itself.
void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// A writer killed between writing its copy and renaming it leaves the copy beside the file; the
// next write clears those an hour old, and nothing else.
TEST(IniFileWrite, ClearsTheCopiesOfKilledWritersAndNothingElse)
{
    TempFolder tmp;
    const QString path = tmp.write(QStringLiteral("ZymAgent.Ini"), "[A]\nx=1\n");
    const QDateTime twoHoursAgo = QDateTime::currentDateTime().addSecs(-7200);
    struct Case {
        const char *name;
        bool old;
        bool kept;
    };
    const Case cases[] = {
        {"ZymAgent.Ini.zym-new-Ab12Cd", true, false}, // a killed writer's
        {"ZymAgent.Ini.zym-new-Xy34Zw", false, true}, // another writer's, under way
        {"ZymAgent.Ini.backup", true, true},          // not a copy of a writer
        {"Other.Ini.zym-new-Ab12Cd", true, true},     // another file's
    };
    for (const Case &c : cases) {
        const QString file = tmp.write(QString::fromLatin1(c.name), "[A]\nx=0\n");
        if (c.old)
            setModified(file, twoHoursAgo);
    }
    // A link of that name is never followed to what it names.
    const QString target = tmp.write(QStringLiteral("target.txt"), "kept");
    const QString link = tmp.filePath(QStringLiteral("ZymAgent.Ini.zym-new-Link01"));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    // The target is made old while the link itself is new. Code that asked for the age through the
    // link would take it for an abandoned copy, so both must still be there after the write.
    setModified(target, twoHoursAgo);

    IniFile ini(path);
    ASSERT_TRUE(ini.write(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2")).ok());
    EXPECT_EQ(ini.read(QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("2"));
    for (const Case &c : cases)
        EXPECT_EQ(QFileInfo::exists(tmp.filePath(QString::fromLatin1(c.name))), c.kept) << c.name;
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(tmp.read(QStringLiteral("target.txt")), "kept");
    // The write itself leaves no copy behind.
    for (const QString &name : entries(tmp.path()))
        EXPECT_FALSE(name.startsWith(QStringLiteral("ZymAgent.Ini.zym-new-")) && name != QStringLiteral("ZymAgent.Ini.zym-new-Xy34Zw") &&
                     name != QStringLiteral("ZymAgent.Ini.zym-new-Link01"))
            << name.toStdString();
}

TEST(IniFileWrite, UnwritablePlacesFailCleanly)
{
    TempFolder tmp;
    // The test makes no exception for root, so the refusal has to come from the mode bits
    // themselves even where the account could replace the file regardless of them.
    const QString readOnly = tmp.write(QStringLiteral("locked.ini"), "[A]\nx=1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    tmp.write(QStringLiteral("plain.txt"), "not a folder");
    QDir().mkdir(tmp.filePath(QStringLiteral("folder.ini")));

    const QString places[] = {
        tmp.filePath(QStringLiteral("missing/ZymAgent.Ini")),
        tmp.filePath(QStringLiteral("plain.txt/ZymAgent.Ini")),
        tmp.filePath(QStringLiteral("folder.ini")),
        readOnly,
        QString(),
    };
    for (const QString &place : places) {
        IniFile ini(place);
        // Looked at before a write, as callers that write several files as one do: refused alike.
        const Status writable = ini.writable();
        const Status written = ini.write(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2"));
        EXPECT_FALSE(written.ok()) << place.toStdString();
        EXPECT_FALSE(written.errorText().isEmpty());
        EXPECT_FALSE(writable.ok()) << place.toStdString();
        // Comparing the texts shows that both calls reach the same verdict for the same reason,
        // and not merely that both fail.
        EXPECT_EQ(writable.errorText(), written.errorText()) << place.toStdString();
    }
    for (const QString &place : {tmp.filePath(QStringLiteral("plain.ini")), tmp.filePath(QStringLiteral("new.ini"))}) {
        if (place.endsWith(QLatin1String("plain.ini")))
            tmp.write(QStringLiteral("plain.ini"), "[A]\nx=1\n");
        EXPECT_TRUE(IniFile(place).writable().ok()) << place.toStdString();
        QFile::remove(place);
    }
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("missing"))));
    EXPECT_EQ(tmp.read(QStringLiteral("locked.ini")), "[A]\nx=1\n");
    EXPECT_EQ(tmp.read(QStringLiteral("plain.txt")), "not a folder");
    EXPECT_EQ(entries(tmp.path()),
              (QStringList{QStringLiteral("folder.ini"), QStringLiteral("locked.ini"), QStringLiteral("plain.txt")}));
}

TEST(IniFileWrite, RefusesTextThatWouldChangeTheFileStructure)
{
    TempFolder tmp;
    const QByteArray before = "[Params]\nx=1\n";
    IniFile ini(tmp.write(QStringLiteral("s.ini"), before));
    // Written as they are, these rows would read back as something else or not at all. A line
    // break starts a new line, and in the first row a new section; "x=y" with the value 1 would
    // become key x with the value y=1; "; x" would turn into a comment. The blank key and the
    // empty section leave no name to look up.
    const struct {
        QString section;
        QString key;
        QString value;
    } cases[] = {
        {QStringLiteral("Params"), QStringLiteral("x"), QStringLiteral("1\n[Evil]\ny=2")},
        {QStringLiteral("Params"), QStringLiteral("x"), QStringLiteral("1\r2")},
        {QStringLiteral("Params"), QStringLiteral("x=y"), QStringLiteral("1")},
        {QStringLiteral("Params"), QStringLiteral("[x]"), QStringLiteral("1")},
        {QStringLiteral("Params"), QStringLiteral("; x"), QStringLiteral("1")},
        {QStringLiteral("Params"), QStringLiteral("  "), QStringLiteral("1")},
        {QStringLiteral("Par]ams"), QStringLiteral("x"), QStringLiteral("1")},
        {QStringLiteral("Par\nams"), QStringLiteral("x"), QStringLiteral("1")},
        {QString(), QStringLiteral("x"), QStringLiteral("1")},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(ini.write(c.section, c.key, c.value).ok()) << c.section.toStdString() << "/" << c.key.toStdString();
        EXPECT_EQ(tmp.read(QStringLiteral("s.ini")), before);
    }
}

TEST(IniFileWrite, WritersOfOneFileDoNotLoseEachOthersKeys)
{
    TempFolder tmp;
    const QString path = tmp.filePath(QStringLiteral("ZymAgent.Ini"));
    constexpr int kWrites = 40;
    // Each thread works through its own IniFile on the same path. An ASSERT that fails here ends
    // only the lambda, and the missing keys then show in the count below.
    auto writer = [&path](const QString &prefix) {
        IniFile ini(path);
        for (int i = 0; i < kWrites; ++i)
            ASSERT_TRUE(ini.write(QStringLiteral("Status"), prefix + QString::number(i), QString::number(i)).ok());
    };
    // The prefixes keep the keys apart: a0 to a39 and b0 to b39. The file does not exist yet, so
    // the two threads also compete to create it.
    std::thread first(writer, QStringLiteral("a"));
    std::thread second(writer, QStringLiteral("b"));
    // The threads hold path by reference, so both must end before the test returns; a std::thread
    // destroyed while still joinable would also terminate the program.
    first.join();
    second.join();

    const IniFile ini(path);
    // 2 x 40 = 80 keys. A writer that read the file before it had its turn would write back an
    // older copy and drop keys the other had just added.
    EXPECT_EQ(ini.keys(QStringLiteral("Status")).size(), 2 * kWrites);
    EXPECT_EQ(entries(tmp.path()), QStringList{QStringLiteral("ZymAgent.Ini")});
}

// Rewrites a file where it stands, so it keeps its inode.
void writeInPlace(const QString &path, const QByteArray &content)
{
    // The file is closed when it goes out of scope, so the content is written out before the
    // caller goes on to read it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
}

// Writes a new file beside it and renames it over the old one, as most editors and
// copy programs do.
void writeByRename(const QString &path, const QByteArray &content, const QDateTime &modified = {})
{
    // The new file lies in the same folder because a rename cannot cross file systems. The inner
    // block closes it first, so its buffered content is written out before it takes the old name.
    const QString fresh = path + QStringLiteral(".new");
    {
        QFile file(fresh);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
        if (modified.isValid()) {
            ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        }
    }
    ASSERT_EQ(std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()), 0);
}

TEST(IniFileCache, ChangesMadeByOtherWritersAreSeenOnTheNextRead)
{
    TempFolder tmp;
    const QByteArray before = "[S]\nKey=old value\n";
    const QByteArray after = "[S]\nKey=new value\n"; // the same size
    // With equal sizes the length cannot give a rewrite away, so other traces must. The check
    // guards the two sample texts against a later edit that would weaken the cases.
    ASSERT_EQ(before.size(), after.size());

    struct Case {
        const char *name;
        std::function<void(const QString &path)> change;
        QString expected; // empty: the key is gone
    };
    const Case cases[] = {
        {"in place, same size", [&](const QString &path) { writeInPlace(path, after); }, QStringLiteral("new value")},
        {"in place, same size, old time put back",
         [&](const QString &path) {
             // After this change the size, the inode and the modification time are all as before.
             // What still moves is the inode's change time, which the calls here cannot set back.
             const QDateTime old = QFileInfo(path).lastModified();
             writeInPlace(path, after);
             setModified(path, old);
         },
         QStringLiteral("new value")},
        {"renamed over", [&](const QString &path) { writeByRename(path, after); }, QStringLiteral("new value")},
        {"renamed over, old time kept",
         [&](const QString &path) { writeByRename(path, after, QFileInfo(path).lastModified()); },
         QStringLiteral("new value")},
        {"longer in place", [&](const QString &path) { writeInPlace(path, "[S]\nKey=a longer value\n"); },
         QStringLiteral("a longer value")},
        {"written through another IniFile",
         [&](const QString &path) { ASSERT_TRUE(IniFile(path).write(QStringLiteral("S"), QStringLiteral("Key"), QStringLiteral("new value")).ok()); },
         QStringLiteral("new value")},
        {"deleted", [&](const QString &path) { ASSERT_TRUE(QFile::remove(path)); }, QString()},
        {"emptied", [&](const QString &path) { writeInPlace(path, QByteArray()); }, QString()},
    };

    // The paths stand in the order of cases, and the loops below use one index for both. Preparing
    // all the files before the single wait means that it is paid once and not for each of the
    // eight cases.
    QStringList paths;
    for (const Case &c : cases)
        paths.append(tmp.write(QString::fromLatin1(c.name) + QStringLiteral(".ini"), before));
    // Files changed within the last moments are read again on every call whatever
    // their stamp says; these must be old enough to be kept, so that the stamp alone
    // has to tell the change.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));

    // The first read can fill the cache and the second can be answered from it; both must give the
    // old value before anything is changed.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const IniFile ini(paths.at(i));
        ASSERT_EQ(ini.read(QStringLiteral("S"), QStringLiteral("Key")), QStringLiteral("old value")) << cases[i].name;
        ASSERT_EQ(ini.read(QStringLiteral("S"), QStringLiteral("Key")), QStringLiteral("old value")) << cases[i].name;
    }
    for (qsizetype i = 0; i < paths.size(); ++i)
        cases[i].change(paths.at(i));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // The object that did the earlier reads is gone by now, so a stale value here would come
        // from content kept for the path and not in the object.
        const IniFile ini(paths.at(i));
        const Case &c = cases[i];
        EXPECT_EQ(ini.read(QStringLiteral("S"), QStringLiteral("Key"), QStringLiteral("dflt")),
                  c.expected.isEmpty() ? QStringLiteral("dflt") : c.expected)
            << c.name;
        EXPECT_EQ(ini.contains(QStringLiteral("S"), QStringLiteral("Key")), !c.expected.isEmpty()) << c.name;
        if (QString::fromLatin1(c.name) == QStringLiteral("deleted")) {
            EXPECT_TRUE(ini.sections().isEmpty());
            EXPECT_TRUE(ini.keys(QStringLiteral("S")).isEmpty());
        }
    }
}

// A small file system whose file times keep whole seconds, as on the shares and older disks
// that settings files may lie on: an ext2 image with small inodes, mounted over a folder of the
// test and let go again. Only root may mount here.
class WholeSecondDisk {
public:
    // Stops at the first step that fails, be it a missing right, tool or loop device, and leaves
    // m_mounted false, so that the caller can skip the test instead of failing it.
    explicit WholeSecondDisk(const TempFolder &tmp) : m_folder(tmp.filePath(QStringLiteral("disk")))
    {
        if (::geteuid() != 0 || !QDir().mkpath(m_folder))
            return;
        const QString image = tmp.filePath(QStringLiteral("disk.img"));
        // The image is 1 MiB (1 << 20 bytes), brought to its full size and closed before mkfs.ext2
        // works on it.
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(1 << 20))
            return;
        file.close();
        // Inodes of 128 bytes have no room for fractions of a second, which gives the whole-second
        // times. -F lets mkfs.ext2 work on a plain file, and mount runs only if the format
        // succeeded.
        m_mounted = quietly(QStringLiteral("mkfs.ext2"), {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-I"),
                                                          QStringLiteral("128"), image}) &&
                    quietly(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, m_folder});
    }
    ~WholeSecondDisk()
    {
        if (m_mounted)
            quietly(QStringLiteral("umount"), {m_folder});
    }
    bool mounted() const { return m_mounted; }
    QString folder() const { return m_folder; }

private:
    static bool quietly(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        // waitForFinished also gives false when the program could not be started or is still
        // running after 30 seconds, so these count as failures along with a crash and a nonzero
        // exit code.
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QString m_folder;
    bool m_mounted = false;
};

TEST(IniFileCache, AFileRewrittenWithinTheSameSecondIsReadAgain)
{
    TempFolder tmp;
    // Declared after tmp and so destroyed before it: the disk must be unmounted before the
    // temporary folder that holds its image and its mount point is removed.
    WholeSecondDisk disk(tmp);
    if (!disk.mounted())
        GTEST_SKIP() << "no file system with whole-second file times could be mounted (it takes root, mkfs.ext2 and a loop device)";
    const QByteArray before = "[S]\nKey=old value\n";
    struct Case {
        const char *name;
        QByteArray after;
        QString expected;
    };
    const Case cases[] = {
        {"same size", "[S]\nKey=new value\n", QStringLiteral("new value")},
        {"longer", "[S]\nKey=a longer value\n", QStringLiteral("a longer value")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = disk.folder() + QLatin1Char('/') + QString::fromLatin1(c.name) + QStringLiteral(".ini");
        bool sameSecond = false;
        // Several tries are allowed because a busy machine may push the rewrite into the next
        // second. The wait runs to about 20 ms past the next full second: at 300 ms it is 1020 -
        // 300 = 720 ms.
        for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
            // Begin just after a second starts, so that the reads and the rewrite fall in it.
            std::this_thread::sleep_for(std::chrono::milliseconds(1020 - QTime::currentTime().msec()));
            writeInPlace(path, before);
            const IniFile ini(path);
            ASSERT_EQ(ini.read(QStringLiteral("S"), QStringLiteral("Key")), QStringLiteral("old value"));
            ASSERT_EQ(ini.read(QStringLiteral("S"), QStringLiteral("Key")), QStringLiteral("old value"));
            struct stat first {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &first), 0);
            writeInPlace(path, c.after);
            struct stat second {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &second), 0);
            // Besides the equal seconds, the zero nanoseconds confirm that the file system keeps
            // no fractions. In the case of equal size the two stamps then do not differ at all, so
            // only reading the file again can show the new value. An attempt that misses these
            // conditions proves nothing and is repeated.
            sameSecond = first.st_mtim.tv_sec == second.st_mtim.tv_sec && first.st_ctim.tv_sec == second.st_ctim.tv_sec &&
                         first.st_mtim.tv_nsec == 0 && second.st_ctim.tv_nsec == 0;
            if (sameSecond) {
                EXPECT_EQ(ini.read(QStringLiteral("S"), QStringLiteral("Key")), c.expected);
            }
        }
        EXPECT_TRUE(sameSecond) << "the rewrite never fell in the second of the first write";
    }
}

TEST(IniFileCache, ReadersSeeEveryWriteOfTheirOwnProcess)
{
    TempFolder tmp;
    const QString path = tmp.write(QStringLiteral("ZymAgent.Ini"), "[Status]\nCount=0\n");
    const IniFile reader(path);
    IniFile writer(path);
    // From 1 to 9 the file keeps its size, and the writes follow one another without a wait, so
    // neither the size nor coarse file times can be counted on to show a change.
    for (int i = 1; i <= 20; ++i) {
        ASSERT_TRUE(writer.write(QStringLiteral("Status"), QStringLiteral("Count"), QString::number(i)).ok());
        ASSERT_EQ(reader.read(QStringLiteral("Status"), QStringLiteral("Count")), QString::number(i));
    }
    // The same file reached by another spelling of its path.
    const IniFile relative(QDir::current().relativeFilePath(path));
    // The last write left 20, and the relative spelling must lead to that value and not to older
    // content kept under another name.
    EXPECT_EQ(relative.read(QStringLiteral("Status"), QStringLiteral("Count")), QStringLiteral("20"));
}

} // namespace
} // namespace zym
