// Tests of ASPFTP, the installer's FTP client, against a real FTP server (pyftpdlib) on 127.0.0.1.
#include "installer/ftp/ASPFTP.h"

#include "tests/support/TestSupport.h"
#include "tests/support/ftp/FtpTestServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>

using zym::ASPFTP;
using zym::test::FtpTestServer;
using zym::test::TempFolder;

namespace {

// These tests set the properties of an ASPFTP object, call its operations and compare the result,
// the error fields and the files on both sides. The ASPFTPState and server name tests need no
// server, while the fixture starts one for each of its tests and looks into the server's home
// folder directly. Most operations answer with a bool and leave the reason in lErrorNum(),
// sErrorDesc() and sError(). The next operation overwrites those fields, so a test has to read
// them straight after the call they belong to. The number is -1 for the class's own errors, an FTP
// reply code such as 550 for the server's, or an errno value such as EEXIST.
std::string str(const QString &text)
{
    return text.toStdString();
}

// Turns a listing joined with semicolons into a set, so the comparison does not depend on the
// order in which the server names its entries. An empty listing gives an empty set, because empty
// parts are skipped.
QSet<QString> nameSet(const QString &joined)
{
    // The list needs a name of its own, since begin() and end() must come from the same object.
    const QStringList names = joined.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return QSet<QString>(names.begin(), names.end());
}

// Every test gets its own server and its own local folder, so files left by one test cannot affect
// another.
class ASPFTPTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        // A fatal failure in SetUp() makes gtest skip the test body, so no test runs without its
        // server.
        ASSERT_TRUE(m_server.start(&error)) << str(error);
    }

    // The port is taken from the running server, so this is meaningful only after SetUp().
    QString serverName() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.port()); }
    QString user() const { return m_server.options().user; }
    QString password() const { return m_server.options().password; }

    // Sets the log-on the way the installer does before it connects.
    void logOn(ASPFTP &ftp) const
    {
        // This only stores the values. The connection is made by bConnect() or by the first
        // transfer.
        ftp.sServerName(serverName());
        ftp.sUserID(user());
        ftp.sPassword(password());
    }

    // Maps a path as the client sees it from the server's root to the file on disk, so an effect
    // can be checked without asking the client.
    QString onServer(const QString &relative) const { return m_server.home().filePath(relative); }

    FtpTestServer m_server;
    TempFolder m_local;
};

} // namespace

TEST(ASPFTPState, ANewObjectHasTheStartingValues)
{
    ASPFTP ftp;
    EXPECT_EQ(ftp.sUserID(), QStringLiteral("anonymous"));
    EXPECT_TRUE(ftp.sServerName().isEmpty());
    EXPECT_TRUE(ftp.sPassword().isEmpty());
    EXPECT_TRUE(ftp.bPassiveMode());
    EXPECT_EQ(ftp.lTransferType(), 1);
    EXPECT_TRUE(ftp.bOverWrite());
    EXPECT_EQ(ftp.lAccessType(), 1);
    EXPECT_EQ(ftp.lFileAccess(), 1);
    EXPECT_EQ(ftp.lErrorNum(), 0);
    // sError() joins the number, a colon with a space, and the description. With no error that
    // leaves "0: " and not an empty text.
    EXPECT_EQ(ftp.sError(), QStringLiteral("0: "));
    EXPECT_TRUE(ftp.bDisconnect());  // closes nothing, but succeeds
    EXPECT_EQ(ftp.lGetDirCount(), 0);
}

TEST(ASPFTPState, PropertiesTrimTextAndFileAccessTakesTwoValues)
{
    ASPFTP ftp;
    ftp.sServerName(QStringLiteral("  ftp.example.org "));
    ftp.sUserID(QStringLiteral(" someone\t"));
    // The password is trimmed like the other texts, so one that begins or ends with a space cannot
    // be set.
    ftp.sPassword(QStringLiteral(" pw "));
    ftp.sProxyName(QStringLiteral(" proxy:8080 "));
    ftp.sProxyBypass(QStringLiteral(" local; intranet "));
    EXPECT_EQ(ftp.sServerName(), QStringLiteral("ftp.example.org"));
    EXPECT_EQ(ftp.sUserID(), QStringLiteral("someone"));
    EXPECT_EQ(ftp.sPassword(), QStringLiteral("pw"));
    EXPECT_EQ(ftp.sProxyName(), QStringLiteral("proxy:8080"));
    // Only the outer spaces go; the one after the semicolon belongs to the value.
    EXPECT_EQ(ftp.sProxyBypass(), QStringLiteral("local; intranet"));

    // 1 is kept and every other value tried here reads back as 2, so 0 and 7 both give 2. The last
    // pair shows that 1 can be set again afterwards. The test of open remote files shows the
    // effect: 1 opens for writing and 2 for reading.
    const struct {
        qint16 set;
        qint16 read;
    } accesses[] = {{2, 2}, {1, 1}, {0, 2}, {7, 2}, {1, 1}};
    for (const auto &a : accesses) {
        ftp.lFileAccess(a.set);
        EXPECT_EQ(ftp.lFileAccess(), a.read) << a.set;
    }
    ftp.bOverWrite(false);
    EXPECT_FALSE(ftp.bOverWrite());
}

TEST(ASPFTPState, ConnectWithoutServerNameFails)
{
    ASPFTP ftp;
    // The name is empty in a new object, so this fails with the class's own number -1 and needs no
    // network.
    EXPECT_FALSE(ftp.bConnect());
    EXPECT_EQ(ftp.sError(), QStringLiteral("-1: Server name required."));
}

TEST(ASPFTPState, ConvertCrLfMarksLineBreaksForAPage)
{
    ASPFTP ftp;
    // Only the line feed of a CRLF pair turns into <br>, and the carriage return before it stays.
    // A line feed or carriage return on its own is left as it is, as the next check shows.
    EXPECT_EQ(ftp.sConvertCrLf(QStringLiteral("a\r\nb")), QStringLiteral("a\r<br>b"));
    EXPECT_EQ(ftp.sConvertCrLf(QStringLiteral("a\nb\rc")), QStringLiteral("a\nb\rc"));
    EXPECT_EQ(ftp.sConvertCrLf(QStringLiteral("\r\n\r\n")), QStringLiteral("\r<br>\r<br>"));
}

TEST(ASPFTPState, OperationsWithoutAConnection)
{
    ASPFTP ftp;
    struct Case {
        const char *what;
        bool result;
    };
    // The calls run while the array is filled, in the order written. The error text checked after
    // the loop is therefore the one left by bSetCurrentDir().
    const Case cases[] = {
        {"bMakeDir", ftp.bMakeDir(QStringLiteral("a"))},
        {"bRemoveDir", ftp.bRemoveDir(QStringLiteral("a"))},
        {"bDeleteFile", ftp.bDeleteFile(QStringLiteral("a"))},
        {"bSetCurrentDir", ftp.bSetCurrentDir(QStringLiteral("a"))},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(c.result) << c.what;
    EXPECT_EQ(ftp.sError(), QStringLiteral("-1: No available connection."));

    EXPECT_FALSE(ftp.bGetDir(QString(), 0));
    EXPECT_EQ(ftp.sError(), QStringLiteral("-1: No available connection."));

    // This method returns a text, so the error comes back in place of the folder name. A caller
    // cannot find this failure through lErrorNum(), which reads 0 afterwards.
    EXPECT_EQ(ftp.sGetCurrentDir(), QStringLiteral("-1: No available connection."));
    EXPECT_EQ(ftp.lErrorNum(), 0);  // told in the result only
    EXPECT_TRUE(ftp.sErrorDesc().isEmpty());

    // Reading and writing depend on an open file, so here they report that and not the missing
    // connection.
    EXPECT_EQ(ftp.sReadFile(), QString());
    EXPECT_EQ(ftp.sError(), QStringLiteral("-1: No File Opened."));
    EXPECT_FALSE(ftp.bWriteFile(QStringLiteral("x")));
    EXPECT_EQ(ftp.sError(), QStringLiteral("-1: No File Opened."));
    // Closing with no file open succeeds, and it clears the error that bWriteFile() has just left.
    EXPECT_TRUE(ftp.bCloseFile());
    EXPECT_EQ(ftp.lErrorNum(), 0);

    // The names are counted from 1, so 0 is out of range for a list of any length.
    EXPECT_EQ(ftp.sGetDirName(0), QString());
    EXPECT_EQ(ftp.sError(), QStringLiteral("-1: Index out of range."));
}

TEST_F(ASPFTPTest, TheInstallersFetchOfOneFile)
{
    // The explicit length lets the data run on past its NUL byte, where a plain C string would
    // end.
    const QByteArray release("version 2.0.1\r\n\x00\x01\xfe\xff", 18);
    m_server.home().write(QStringLiteral("release/VersionNo.txt"), release);
    const QString target = m_local.filePath(QStringLiteral("VersionNo.XXX"));

    ASPFTP ftp;
    logOn(ftp);
    ASSERT_TRUE(ftp.bConnect()) << str(ftp.sError());
    ftp.bOverWrite(true);
    // Binary matters here: an ASCII transfer would turn the CRLF into a line feed, and the
    // comparison of the bytes would fail.
    ftp.lTransferType(ASPFTP::TransferTypeBinary);
    ASSERT_TRUE(ftp.bGetFile(QStringLiteral("release/VersionNo.txt"), target)) << str(ftp.sError());
    EXPECT_EQ(m_local.read(QStringLiteral("VersionNo.XXX")), release);
    EXPECT_EQ(ftp.lErrorNum(), 0);
}

TEST_F(ASPFTPTest, AMissingRemoteFileGivesTheServersReplyAndNoLocalFile)
{
    ASPFTP ftp;
    logOn(ftp);
    ASSERT_TRUE(ftp.bConnect());
    const QString target = m_local.filePath(QStringLiteral("missing.txt"));
    EXPECT_FALSE(ftp.bGetFile(QStringLiteral("missing.txt"), target));
    EXPECT_EQ(ftp.lErrorNum(), 550);
    EXPECT_FALSE(ftp.sErrorDesc().isEmpty());
    // The description holds the server's words without the reply code, which sError() puts in
    // front.
    EXPECT_TRUE(ftp.sErrorDesc().startsWith(QStringLiteral("No such file"))) << str(ftp.sErrorDesc());
    EXPECT_TRUE(ftp.sError().startsWith(QStringLiteral("550: "))) << str(ftp.sError());
    EXPECT_FALSE(QFileInfo::exists(target));
    // Looks at the whole folder, hidden entries included, so a partial file left under another
    // name would be found as well.
    EXPECT_TRUE(QDir(m_local.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(ASPFTPTest, OverWriteDecidesWhetherAGetReplacesALocalFile)
{
    m_server.home().write(QStringLiteral("new.txt"), "new");
    const QString target = m_local.write(QStringLiteral("here.txt"), "old");
    ASPFTP ftp;
    logOn(ftp);
    ftp.lTransferType(ASPFTP::TransferTypeBinary);

    // There is no bConnect() in this test: a get opens the connection itself when none is there.
    ftp.bOverWrite(false);
    EXPECT_FALSE(ftp.bGetFile(QStringLiteral("new.txt"), target));
    // The refusal is about the local file, so it carries an errno value and not an FTP reply code.
    EXPECT_EQ(ftp.lErrorNum(), EEXIST);
    EXPECT_EQ(m_local.read(QStringLiteral("here.txt")), QByteArray("old"));

    ftp.bOverWrite(true);
    ASSERT_TRUE(ftp.bGetFile(QStringLiteral("new.txt"), target)) << str(ftp.sError());
    EXPECT_EQ(m_local.read(QStringLiteral("here.txt")), QByteArray("new"));
}

TEST_F(ASPFTPTest, AWrongPasswordGivesReply530AndNeverShowsThePassword)
{
    ASPFTP ftp;
    logOn(ftp);
    // Has to follow logOn(), which would otherwise put the right password back.
    ftp.sPassword(QStringLiteral("Not-The-Password-4711"));
    EXPECT_FALSE(ftp.bConnect());
    // 530 is the FTP reply for a log-on that was not accepted.
    EXPECT_EQ(ftp.lErrorNum(), 530);
    EXPECT_FALSE(ftp.sErrorDesc().isEmpty());
    EXPECT_FALSE(ftp.sError().contains(QStringLiteral("Not-The-Password-4711"))) << str(ftp.sError());

    // An operation that connects on demand replaces the server's reason with its own.
    EXPECT_FALSE(ftp.bGetFile(QStringLiteral("x"), m_local.filePath(QStringLiteral("x"))));
    EXPECT_EQ(ftp.sError(), QStringLiteral("-1: Could not connect to server."));
}

TEST_F(ASPFTPTest, ThePasswordAppearsInNoErrorText)
{
    ASPFTP ftp;
    logOn(ftp);
    QStringList errors;
    // Expects the call to have failed and keeps its error text at once, before the next call can
    // replace it.
    auto note = [&](bool result) {
        EXPECT_FALSE(result);
        errors << ftp.sError();
    };
    // Comes first because a get connects on demand. The folder and rename calls after it can then
    // fail with a reply from the server and not just for lack of a connection.
    note(ftp.bGetFile(QStringLiteral("nothing"), m_local.filePath(QStringLiteral("n"))));
    note(ftp.bPutFile(m_local.filePath(QStringLiteral("no local file")), QStringLiteral("n")));
    note(ftp.bSetCurrentDir(QStringLiteral("nowhere")));
    note(ftp.bRename(QStringLiteral("nothing"), QStringLiteral("other")));
    note(ftp.bDeleteFile(QStringLiteral("nothing")));
    // With access 1 the open would create the missing file and succeed. With 2 it has to fail, as
    // note() expects.
    ftp.lFileAccess(2);
    note(ftp.bOpenFile(QStringLiteral("nothing")));
    // Comes last because a quick operation stores the server name it is given, so later calls on
    // this object would go to that address.
    note(ftp.bQGetFile(QStringLiteral("127.0.0.1:1"), user(), password(), QStringLiteral("x"),
                       m_local.filePath(QStringLiteral("x")), 2, true));
    for (const QString &error : errors)
        EXPECT_FALSE(error.contains(password())) << str(error);
}

TEST_F(ASPFTPTest, GetAndPutConnectOnDemandInBothDataModes)
{
    QByteArray data;
    // 4096 bytes hold each value from 0 to 255 sixteen times, so NUL, CR and LF are all among the
    // data to be carried unchanged.
    for (int i = 0; i < 4096; ++i)
        data.append(static_cast<char>(i % 256));
    const QString source = m_local.write(QStringLiteral("all bytes.bin"), data);
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        // A new object for each pass, so that the connection is opened in the mode of that pass
        // and not carried over from the one before.
        ASPFTP ftp;
        logOn(ftp);
        ftp.bPassiveMode(passive);
        ftp.lTransferType(ASPFTP::TransferTypeBinary);
        // Different names keep the second pass from succeeding on a file that the first one left
        // behind.
        const QString remote = passive ? QStringLiteral("p.bin") : QStringLiteral("a.bin");
        ASSERT_TRUE(ftp.bPutFile(source, remote)) << str(ftp.sError());
        EXPECT_EQ(m_server.home().read(remote), data);
        ASSERT_TRUE(ftp.bGetFile(remote, m_local.filePath(remote))) << str(ftp.sError());
        EXPECT_EQ(m_local.read(remote), data);
    }
}

TEST_F(ASPFTPTest, TransferTypeChoosesAsciiOrBinary)
{
    m_server.home().write(QStringLiteral("text.txt"), "one\r\ntwo\n");
    // The text mixes both line endings. In ASCII mode "one\r\n" loses its carriage return while
    // "two\n" is already as it should be. Type 0 is accepted without an error and behaves like
    // binary.
    const struct {
        qint32 type;
        QByteArray expected;
    } cases[] = {
        {ASPFTP::TransferTypeAscii, "one\ntwo\n"},   // the server's CRLF lines become local LF lines
        {ASPFTP::TransferTypeBinary, "one\r\ntwo\n"},  // bytes as they are
        {0, "one\r\ntwo\n"},                           // unknown type: binary
    };
    int n = 0;
    for (const auto &c : cases) {
        // Each case writes to a new file, text1.txt to text3.txt, so no result can come from an
        // earlier case.
        const QString local = m_local.filePath(QStringLiteral("text%1.txt").arg(++n));
        ASPFTP ftp;
        ASSERT_TRUE(ftp.bQGetFile(serverName(), user(), password(), QStringLiteral("text.txt"), local, c.type, true))
            << str(ftp.sError());
        EXPECT_EQ(m_local.read(QFileInfo(local).fileName()), c.expected) << c.type;
    }
}

TEST_F(ASPFTPTest, FoldersCurrentFolderRenameAndDelete)
{
    ASPFTP ftp;
    logOn(ftp);
    ftp.lTransferType(ASPFTP::TransferTypeBinary);
    ASSERT_TRUE(ftp.bConnect());
    EXPECT_EQ(ftp.sGetCurrentDir(), QStringLiteral("/"));

    ASSERT_TRUE(ftp.bMakeDir(QStringLiteral("updates"))) << str(ftp.sError());
    EXPECT_TRUE(QFileInfo(onServer(QStringLiteral("updates"))).isDir());
    // A relative name is taken from the current folder, so "updates" leads from "/" to "/updates".
    ASSERT_TRUE(ftp.bSetCurrentDir(QStringLiteral("updates")));
    EXPECT_EQ(ftp.sGetCurrentDir(), QStringLiteral("/updates"));

    const QString local = m_local.write(QStringLiteral("file.bin"), "content");
    ASSERT_TRUE(ftp.bPutFile(local, QStringLiteral("file.bin")));
    // The remote name had no folder in it, so the file went to the current folder and not to the
    // server's root.
    EXPECT_EQ(m_server.home().read(QStringLiteral("updates/file.bin")), QByteArray("content"));
    ASSERT_TRUE(ftp.bRename(QStringLiteral("file.bin"), QStringLiteral("renamed.bin"))) << str(ftp.sError());
    EXPECT_TRUE(QFileInfo::exists(onServer(QStringLiteral("updates/renamed.bin"))));
    EXPECT_FALSE(QFileInfo::exists(onServer(QStringLiteral("updates/file.bin"))));

    EXPECT_FALSE(ftp.bSetCurrentDir(QStringLiteral("missing")));
    EXPECT_EQ(ftp.lErrorNum(), 550);
    // A change of folder that fails leaves the current folder as it was.
    EXPECT_EQ(ftp.sGetCurrentDir(), QStringLiteral("/updates"));

    // Back to the root, so that "updates" names the folder itself in the calls below.
    ASSERT_TRUE(ftp.bSetCurrentDir(QStringLiteral("..")));
    EXPECT_FALSE(ftp.bRemoveDir(QStringLiteral("updates")));  // not empty yet
    EXPECT_EQ(ftp.lErrorNum(), 550);
    // The renamed file is what kept the folder from being removed. Once it is gone, the same
    // bRemoveDir() call succeeds.
    ASSERT_TRUE(ftp.bDeleteFile(QStringLiteral("updates/renamed.bin"))) << str(ftp.sError());
    ASSERT_TRUE(ftp.bRemoveDir(QStringLiteral("updates"))) << str(ftp.sError());
    EXPECT_FALSE(QFileInfo::exists(onServer(QStringLiteral("updates"))));

    // Deleting a file that is already gone is an error and not a silent success.
    EXPECT_FALSE(ftp.bDeleteFile(QStringLiteral("updates/renamed.bin")));
    EXPECT_EQ(ftp.lErrorNum(), 550);

    // After a disconnect the folder operations need a new connection.
    EXPECT_TRUE(ftp.bDisconnect());
    // Unlike a get or a put, bMakeDir() does not connect on demand, so the log-on values still
    // stored in the object do not help it.
    EXPECT_FALSE(ftp.bMakeDir(QStringLiteral("again")));
    EXPECT_EQ(ftp.sError(), QStringLiteral("-1: No available connection."));
}

TEST_F(ASPFTPTest, ListingsFilterByAttributeMask)
{
    const TempFolder &home = m_server.home();
    home.write(QStringLiteral("folder one/x.txt"), "x");
    QDir(home.path()).mkpath(QStringLiteral("folder two"));
    QDir(home.path()).mkpath(QStringLiteral("empty"));
    home.write(QStringLiteral("plain.txt"), "p");
    // These two names need a file system that tells letter case apart; otherwise the second write
    // would replace the first file and the count of seven would be wrong.
    home.write(QStringLiteral("Readme"), "1");
    home.write(QStringLiteral("README"), "2");
    home.write(QStringLiteral("locked.txt"), "l");
    // Without write permission the entry counts as read-only, which is what the 0x01 bit of the
    // masks below selects.
    QFile::setPermissions(home.filePath(QStringLiteral("locked.txt")), QFileDevice::ReadOwner);

    ASPFTP ftp;
    logOn(ftp);
    ASSERT_TRUE(ftp.bConnect());

    // Every entry, names that differ only in letter case included.
    EXPECT_EQ(nameSet(ftp.sListDir(QString(), 0)),
              (QSet<QString>{QStringLiteral("folder one"), QStringLiteral("folder two"), QStringLiteral("empty"),
                             QStringLiteral("plain.txt"), QStringLiteral("Readme"), QStringLiteral("README"),
                             QStringLiteral("locked.txt")}));
    EXPECT_EQ(ftp.lErrorNum(), 0);
    // Three folders and four files. The filter of sListDir() works on its result, while the stored
    // list keeps everything.
    EXPECT_EQ(ftp.lGetDirCount(), 7);  // sListDir leaves the list unfiltered

    // 0x11 in sListDir: folders or read-only entries.
    EXPECT_EQ(nameSet(ftp.sListDir(QString(), 0x11)),
              (QSet<QString>{QStringLiteral("folder one"), QStringLiteral("folder two"), QStringLiteral("empty"),
                             QStringLiteral("locked.txt")}));

    // 0x10 in bGetDir: folders only, and the filtered list stays.
    ASSERT_TRUE(ftp.bGetDir(QString(), 0x10)) << str(ftp.sError());
    ASSERT_EQ(ftp.lGetDirCount(), 3);
    QSet<QString> folders;
    // The index runs from 1 to the count inclusive, so 4 is the first one past the end.
    for (qint16 i = 1; i <= 3; ++i)
        folders.insert(ftp.sGetDirName(i));
    EXPECT_EQ(folders, (QSet<QString>{QStringLiteral("folder one"), QStringLiteral("folder two"), QStringLiteral("empty")}));
    EXPECT_EQ(ftp.sGetDirName(4), QString());
    EXPECT_EQ(ftp.sError(), QStringLiteral("-1: Index out of range."));
    EXPECT_EQ(ftp.sGetDirName(0), QString());
    EXPECT_EQ(ftp.sError(), QStringLiteral("-1: Index out of range."));

    // 0x11 in bGetDir: entries that hold both bits, none here.
    ASSERT_TRUE(ftp.bGetDir(QString(), 0x11));
    // No match is still a success: the call gives true and the number is 0, with only the text
    // telling that nothing was found. The same mask gave four names in sListDir(), which takes an
    // entry that has either bit, whereas bGetDir() wants both.
    EXPECT_EQ(ftp.sError(), QStringLiteral("0: No Matching Entries"));
    EXPECT_EQ(ftp.lGetDirCount(), 0);  // which clears the error fields, as every call does

    // A folder given to a listing becomes the current folder.
    ASSERT_TRUE(ftp.bGetDir(QStringLiteral("folder one"), 0x10));
    // The folder holds only the file x.txt, so the mask for folders matches nothing.
    EXPECT_EQ(ftp.sError(), QStringLiteral("0: No Matching Entries"));
    EXPECT_EQ(ftp.sGetCurrentDir(), QStringLiteral("/folder one"));
    EXPECT_EQ(ftp.sListDir(QString(), 0x10), QString());
    EXPECT_EQ(ftp.sError(), QStringLiteral("0: No Matching Entries"));
    // The empty name lists the current folder, by now "/folder one", which the calls before have
    // not left.
    EXPECT_EQ(ftp.sListDir(QString(), 0), QStringLiteral("x.txt"));

    // The leading slash is needed because the current folder is "/folder one", where a plain
    // "empty" would not be found.
    ASSERT_TRUE(ftp.bGetDir(QStringLiteral("/empty"), 0));
    // A folder without entries is told apart from one whose entries were all filtered out, and
    // both count as success.
    EXPECT_EQ(ftp.sError(), QStringLiteral("0: Empty Directory"));
    EXPECT_EQ(ftp.sListDir(QString(), 0), QString());
    EXPECT_EQ(ftp.sError(), QStringLiteral("0: Empty Directory"));

    EXPECT_FALSE(ftp.bGetDir(QStringLiteral("/missing"), 0));
    EXPECT_EQ(ftp.lErrorNum(), 550);
    // sListDir() returns an empty text here just as it does for an empty folder. Only the error
    // number tells the two apart: 550 here and 0 there.
    EXPECT_EQ(ftp.sListDir(QStringLiteral("/missing"), 0), QString());
    EXPECT_EQ(ftp.lErrorNum(), 550);
}

TEST_F(ASPFTPTest, RemoteFilesOpenReadWriteAndClose)
{
    // The umlaut and the sharp s take more than one byte in UTF-8, so the read below also checks
    // the decoding.
    m_server.home().write(QStringLiteral("note.txt"), "Grüße\nzwei");
    ASPFTP ftp;
    logOn(ftp);
    ftp.lTransferType(ASPFTP::TransferTypeBinary);

    ftp.lFileAccess(2);
    ASSERT_TRUE(ftp.bOpenFile(QStringLiteral("note.txt"))) << str(ftp.sError());
    EXPECT_EQ(ftp.sReadFile(), QStringLiteral("Grüße\nzwei"));
    // At the end of the file the result is empty and the number stays 0. An empty result alone is
    // therefore no sign of an error.
    EXPECT_EQ(ftp.sReadFile(), QString());  // the whole file was read
    EXPECT_EQ(ftp.lErrorNum(), 0);
    EXPECT_FALSE(ftp.bWriteFile(QStringLiteral("no")));
    // EBADF means that a file is open but not for this direction. After bCloseFile() the same kind
    // of call gives -1 and "No File Opened." instead.
    EXPECT_EQ(ftp.lErrorNum(), EBADF);
    EXPECT_TRUE(ftp.bCloseFile());
    EXPECT_EQ(ftp.sReadFile(), QString());
    EXPECT_EQ(ftp.sError(), QStringLiteral("-1: No File Opened."));

    EXPECT_FALSE(ftp.bOpenFile(QStringLiteral("absent.txt")));
    EXPECT_EQ(ftp.lErrorNum(), 550);

    ftp.lFileAccess(1);
    ASSERT_TRUE(ftp.bOpenFile(QStringLiteral("written.txt"))) << str(ftp.sError());
    EXPECT_TRUE(QFileInfo::exists(onServer(QStringLiteral("written.txt"))));
    // Opening for writing creates the file on the server at once, still empty, before the first
    // bWriteFile().
    EXPECT_EQ(m_server.home().read(QStringLiteral("written.txt")), QByteArray());
    ASSERT_TRUE(ftp.bWriteFile(QStringLiteral("Hello ")));
    ASSERT_TRUE(ftp.bWriteFile(QStringLiteral("Wörld")));
    // Writing an empty text succeeds and adds nothing, as the content checked next shows.
    ASSERT_TRUE(ftp.bWriteFile(QString()));
    // The two texts follow one another, and they can be seen on the server while the file is still
    // open. The result is 12 bytes for 11 characters, since the umlaut takes two in UTF-8.
    EXPECT_EQ(m_server.home().read(QStringLiteral("written.txt")), QStringLiteral("Hello Wörld").toUtf8());
    EXPECT_EQ(ftp.sReadFile(), QString());
    EXPECT_EQ(ftp.lErrorNum(), EBADF);

    // The open file stays where it was opened when the current folder changes.
    ASSERT_TRUE(ftp.bMakeDir(QStringLiteral("elsewhere")));
    ASSERT_TRUE(ftp.bSetCurrentDir(QStringLiteral("elsewhere")));
    ASSERT_TRUE(ftp.bWriteFile(QStringLiteral("!")));
    // The new text is added to the end of the first file, and nothing of it goes to "elsewhere".
    EXPECT_EQ(m_server.home().read(QStringLiteral("written.txt")), QStringLiteral("Hello Wörld!").toUtf8());
    EXPECT_TRUE(ftp.bCloseFile());
    EXPECT_FALSE(ftp.bWriteFile(QStringLiteral("closed")));
    EXPECT_EQ(ftp.sError(), QStringLiteral("-1: No File Opened."));
}

TEST_F(ASPFTPTest, QuickOperationsLogOnDoOneThingAndDisconnect)
{
    // The length of 4 is given because the data starts with a NUL byte and would otherwise count
    // as empty.
    const QString local = m_local.write(QStringLiteral("up.bin"), QByteArray("\x00\r\n\x01", 4));
    ASPFTP ftp;
    ASSERT_TRUE(ftp.bQPutFile(serverName(), user(), password(), local, QStringLiteral("up.bin"), 2))
        << str(ftp.sError());
    EXPECT_EQ(m_server.home().read(QStringLiteral("up.bin")), QByteArray("\x00\r\n\x01", 4));
    // The arguments of a quick operation stay in the object's properties and replace what was set
    // there before.
    EXPECT_EQ(ftp.sServerName(), serverName());
    EXPECT_EQ(ftp.sUserID(), user());
    EXPECT_EQ(ftp.sPassword(), password());
    EXPECT_EQ(ftp.lTransferType(), 2);
    // The connection is closed again afterwards, so an operation that needs an existing one fails.
    EXPECT_EQ(ftp.sGetCurrentDir(), QStringLiteral("-1: No available connection."));

    const QString existing = m_local.write(QStringLiteral("existing.bin"), "keep");
    // The last argument sets bOverWrite() as well, which still reads false after the refused get.
    // The next call has to pass true to replace the file.
    EXPECT_FALSE(ftp.bQGetFile(serverName(), user(), password(), QStringLiteral("up.bin"), existing, 2, false));
    EXPECT_EQ(m_local.read(QStringLiteral("existing.bin")), QByteArray("keep"));
    EXPECT_FALSE(ftp.bOverWrite());
    ASSERT_TRUE(ftp.bQGetFile(serverName(), user(), password(), QStringLiteral("up.bin"), existing, 2, true));
    EXPECT_EQ(m_local.read(QStringLiteral("existing.bin")), QByteArray("\x00\r\n\x01", 4));

    ASSERT_TRUE(ftp.bQMakeDir(serverName(), user(), password(), QStringLiteral("quick")));
    EXPECT_TRUE(QFileInfo(onServer(QStringLiteral("quick"))).isDir());
    // The new name may lie in another folder, so a rename also moves the file.
    ASSERT_TRUE(ftp.bQRename(serverName(), user(), password(), QStringLiteral("up.bin"), QStringLiteral("quick/moved.bin")));
    EXPECT_TRUE(QFileInfo::exists(onServer(QStringLiteral("quick/moved.bin"))));
    EXPECT_FALSE(ftp.bQRemoveDir(serverName(), user(), password(), QStringLiteral("quick")));
    // The server's reply is still readable although the connection it came from has been closed.
    EXPECT_EQ(ftp.lErrorNum(), 550);
    ASSERT_TRUE(ftp.bQDeleteFile(serverName(), user(), password(), QStringLiteral("quick/moved.bin")));
    ASSERT_TRUE(ftp.bQRemoveDir(serverName(), user(), password(), QStringLiteral("quick")));
    EXPECT_FALSE(QFileInfo::exists(onServer(QStringLiteral("quick"))));
    EXPECT_EQ(ftp.sGetCurrentDir(), QStringLiteral("-1: No available connection."));

    // A log-on that fails is told as the quick operation's own error.
    EXPECT_FALSE(ftp.bQDeleteFile(serverName(), user(), QStringLiteral("wrong"), QStringLiteral("x")));
    EXPECT_EQ(ftp.sError(), QStringLiteral("-1: Could not connect to server."));
    // The password is stored even though the log-on with it failed, so later calls on this object
    // need the right one to be set again.
    EXPECT_EQ(ftp.sPassword(), QStringLiteral("wrong"));
}

TEST(ASPFTPServerName, APortMayFollowTheServerName)
{
    ASPFTP ftp;
    ftp.sServerName(QStringLiteral("127.0.0.1:notaport"));
    EXPECT_FALSE(ftp.bConnect());
    // The text after the colon is not a number, so the name is refused with an errno value and
    // without a reply from any server.
    EXPECT_EQ(ftp.lErrorNum(), EINVAL);

    // An IPv6 address in brackets with its port is taken apart, not refused as a bad name.
    ASPFTP v6;
    v6.sServerName(QStringLiteral("[::1]:1"));
    // The colons inside the brackets belong to the address, and only the one after them starts the
    // port, here 1.
    EXPECT_FALSE(v6.bConnect());
    // A number of 12000 or more is neither EINVAL nor an FTP reply code. It shows that the name
    // was taken apart and that the attempt to connect is what failed.
    EXPECT_GE(v6.lErrorNum(), 12000) << v6.sError().toStdString();
}
