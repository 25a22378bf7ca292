// Tests of FtpClient against a real FTP server (pyftpdlib) on 127.0.0.1.
#include "platform/ftp/FtpClient.h"

#include "tests/support/TestSupport.h"
#include "tests/support/ftp/FtpTestServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using zym::FtpClient;
using zym::FtpEntry;
using zym::test::FtpTestServer;
using zym::test::TempFolder;

namespace {

// Messages streamed into GoogleTest assertions go through this, because a QString has no stream
// operator for std::ostream.
std::string str(const QString &text)
{
    return text.toStdString();
}

// Test content in which a changed, dropped or converted byte shows up. Each repeat appends the
// values 0 to 255 in order, so 1200 repeats give 307200 bytes before the tail, with NUL, CR and LF
// in every run of 256.
QByteArray allByteValues(int repeats)
{
    QByteArray data;
    for (int r = 0; r < repeats; ++r) {
        for (int b = 0; b < 256; ++b)
            data.append(static_cast<char>(b));
    }
    return data + QByteArray("\r\n\n\r\x00\xff tail", 13);
}

// The comparison is exact and case-sensitive, and nullptr means that the name is not listed. The
// pointer goes into the caller's list, so that list must outlive it and stay unchanged; the tests
// keep the listing in a local variable for this.
const FtpEntry *findEntry(const QList<FtpEntry> &entries, const QString &name)
{
    for (const FtpEntry &entry : entries) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

// Every caller starts the server first and then reads its host and port here. The TLS mode, the
// certificate file and the use of a proxy stay at the client's defaults; a test that needs others
// changes them in the returned copy before it builds its client.
FtpClient::Settings settingsFor(const FtpTestServer &server, bool passive = true)
{
    FtpClient::Settings settings;
    settings.host = server.host();
    settings.port = server.port();
    settings.user = server.options().user;
    settings.password = server.options().password;
    settings.passive = passive;
    settings.connectTimeoutSeconds = 10;
    settings.responseTimeoutSeconds = 20;
    return settings;
}

// Sets or clears environment variables for one test and puts them back afterwards.
class EnvironmentGuard {
public:
    // The old value has to be remembered before the variable is written, or the destructor would
    // put the test's own value back.
    void set(const char *name, const QByteArray &value)
    {
        remember(name);
        qputenv(name, value);
    }
    void unset(const char *name)
    {
        remember(name);
        qunsetenv(name);
    }
    // Runs also when a failed ASSERT leaves the test early, so the changed variables do not reach
    // later tests in the same process.
    ~EnvironmentGuard()
    {
        for (const auto &[name, value] : m_saved) {
            if (value.has_value())
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }

private:
    void remember(const char *name)
    {
        // An unset variable is kept apart from one that is set but empty: the first stays without
        // a value here and is unset again by the destructor, the second is set again to its empty
        // value.
        std::optional<QByteArray> value;
        if (qEnvironmentVariableIsSet(name))
            value = qgetenv(name);
        m_saved.emplace_back(QByteArray(name), value);
    }
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

// GoogleTest builds a new fixture for each test, so each one gets its own server, home folder and
// local folder, and files left by one test cannot affect another.
class FtpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        // A fatal failure in SetUp keeps the test body from running, so a server that did not
        // start is reported once and not as a string of failed transfers.
        ASSERT_TRUE(m_server.start(&error)) << str(error);
    }

    FtpClient::Settings settings(bool passive = true) const { return settingsFor(m_server, passive); }
    // The path on this machine's disk of a file in the server's home. Checks made through it look
    // at what the server really did, without relying on the client under test.
    QString remoteFile(const QString &relative) const { return m_server.home().filePath(relative); }

    FtpTestServer m_server;
    TempFolder m_local;
};

} // namespace

TEST_F(FtpClientTest, ConnectsAndStartsInTheLogOnFolder)
{
    // This test connects explicitly to look at the state before and after. Many others go straight
    // to a transfer or command, which shows that the client opens the connection itself when it
    // needs one.
    FtpClient client(settings());
    const zym::Status status = client.connect();
    ASSERT_TRUE(status.ok()) << str(status.errorText());
    EXPECT_TRUE(client.isConnected());
    EXPECT_EQ(client.currentFolder(), QStringLiteral("/"));
    EXPECT_TRUE(client.lastError().isEmpty());
    client.disconnect();
    EXPECT_FALSE(client.isConnected());
}

TEST_F(FtpClientTest, WrongPasswordGivesTheServersReplyNumberAndNeverThePassword)
{
    FtpClient::Settings wrong = settings();
    wrong.password = QStringLiteral("Wr0ng-Secret-8731");
    FtpClient client(wrong);
    const zym::Status status = client.connect();
    ASSERT_FALSE(status.ok());
    // The error code of a refusal is the server's own FTP reply number, here 530 for a failed
    // log-on. Later tests tell this apart from errno values and from codes at or above
    // LibraryErrorBase.
    EXPECT_EQ(status.error().code, 530);
    EXPECT_EQ(client.lastReplyCode(), 530);
    EXPECT_TRUE(client.lastReplyText().startsWith(QStringLiteral("530 "))) << str(client.lastReplyText());
    EXPECT_FALSE(client.isConnected());
    // The password could surface in three places: the returned status, the client's last error and
    // the server's reply text. Each is searched for the password that was actually sent.
    for (const QString &text : {status.errorText(), client.lastError(), client.lastReplyText()})
        EXPECT_FALSE(text.contains(wrong.password)) << str(text);
}

TEST_F(FtpClientTest, ThePasswordAppearsInNoErrorText)
{
    const QString password = m_server.options().password;
    FtpClient client(settings());
    ASSERT_TRUE(client.connect().ok());
    QStringList texts;
    // The operation passed as argument has finished before the body runs, so for an operation on
    // client the last error and reply collected here are the ones it left behind. An operation
    // that succeeds by mistake fails the test, since it would give no error text to examine.
    auto note = [&](const zym::Status &status) {
        EXPECT_FALSE(status.ok());
        texts << status.errorText() << client.lastError() << client.lastReplyText();
    };
    note(client.get(QStringLiteral("missing.bin"), m_local.filePath(QStringLiteral("x"))));
    note(client.put(m_local.filePath(QStringLiteral("no such file")), QStringLiteral("x")));
    note(client.setCurrentFolder(QStringLiteral("nowhere")));
    note(client.rename(QStringLiteral("nothing"), QStringLiteral("else")));
    note(client.quote({QStringLiteral("SITE NONSENSE")}));
    // A listing returns a result with a value and not a plain status, so its failure is wrapped
    // into one. The condition runs the listing before lastError is read, so the text belongs to
    // this call.
    note(client.list(QStringLiteral("no folder")).ok() ? zym::Status() : zym::Status(zym::makeError(client.lastError())));

    FtpClient::Settings closed = settings();
    closed.port = 1;  // nothing listens there
    FtpClient unreachable(closed);
    note(unreachable.connect());

    for (const QString &text : texts)
        EXPECT_FALSE(text.contains(password)) << str(text);
}

TEST_F(FtpClientTest, GetOfAMissingFileFailsAndLeavesNoLocalFile)
{
    FtpClient client(settings());
    const QString target = m_local.filePath(QStringLiteral("download.bin"));
    const zym::Status status = client.get(QStringLiteral("missing.bin"), target);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, 550);
    EXPECT_EQ(client.lastReplyCode(), 550);
    EXPECT_FALSE(QFileInfo::exists(target));
    // Hidden entries are listed too, so a partial download under a dot name would also be found.
    // At this point the test has written nothing locally, so the folder must be completely empty.
    EXPECT_TRUE(QDir(m_local.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << "a temporary file was left behind";

    // A file already under the target name keeps its content when the download fails.
    m_local.write(QStringLiteral("download.bin"), "old content");
    EXPECT_FALSE(client.get(QStringLiteral("missing.bin"), target).ok());
    EXPECT_EQ(m_local.read(QStringLiteral("download.bin")), QByteArray("old content"));
}

TEST_F(FtpClientTest, GetReplacesAnExistingFileOnlyWhenAllowed)
{
    m_server.home().write(QStringLiteral("new.txt"), "new content");
    const QString target = m_local.write(QStringLiteral("here.txt"), "old content");
    FtpClient client(settings());

    // The last argument is the permission to replace. Without it the client refuses with the errno
    // value EEXIST, not with an FTP reply number, and the local content stays as it was.
    const zym::Status refused = client.get(QStringLiteral("new.txt"), target, FtpClient::TransferMode::Binary, false);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, EEXIST);
    EXPECT_EQ(m_local.read(QStringLiteral("here.txt")), QByteArray("old content"));

    ASSERT_TRUE(client.get(QStringLiteral("new.txt"), target, FtpClient::TransferMode::Binary, true).ok());
    EXPECT_EQ(m_local.read(QStringLiteral("here.txt")), QByteArray("new content"));
}

// In ASCII mode text goes as CRLF lines on the wire and comes back with the local LF line
// ends; binary mode moves the bytes as they are.
TEST_F(FtpClientTest, AsciiModeConvertsLineEndsAndBinaryModeKeepsThem)
{
    using Mode = FtpClient::TransferMode;
    // Lines of changing length, 538890 bytes in all (50000 times the 6 bytes of "line " and LF,
    // plus 238890 digits), put the line ends at many different offsets. A conversion that handles
    // each chunk by itself would show errors where a CR and its LF are parted.
    QByteArray manyLines;
    for (int i = 0; i < 50000; ++i)
        manyLines += "line " + QByteArray::number(i) + "\n";
    struct Case {
        const char *what;
        bool upload;
        Mode mode;
        QByteArray in;
        QByteArray out;  // on the server after an upload, locally after a download
    };
    // The two downloads with mixed line ends start from the same 5 bytes on the server: ASCII mode
    // drops the CR and leaves 4 bytes, binary mode keeps all 5. For an ASCII upload the server
    // turns the CRLF of the wire back into LF, so the stored file equals the local one.
    const Case cases[] = {
        {"ascii put of LF text", true, Mode::Ascii, "x\ny\n", "x\ny\n"},
        {"binary put keeps CRs", true, Mode::Binary, "x\r\ny\r\n", "x\r\ny\r\n"},
        {"ascii get gives LF", false, Mode::Ascii, "x\r\ny\n", "x\ny\n"},
        {"binary get keeps CRs", false, Mode::Binary, "x\r\ny\n", "x\r\ny\n"},
        {"ascii put across chunks", true, Mode::Ascii, manyLines, manyLines},
        {"ascii get across chunks", false, Mode::Ascii, manyLines, manyLines},
    };
    // One client serves all the cases, which switch between ASCII and binary, so a mode that stuck
    // from one transfer to the next would be noticed.
    FtpClient client(settings());
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new name for each case, text1.txt to text6.txt, so a file left by an earlier case can
        // neither satisfy a check nor stand in the way of a download.
        const QString name = QStringLiteral("text%1.txt").arg(++n);
        if (c.upload) {
            const QString local = m_local.write(name, c.in);
            ASSERT_TRUE(client.put(local, name, c.mode).ok()) << str(client.lastError());
            EXPECT_EQ(m_server.home().read(name), c.out);
        } else {
            m_server.home().write(name, c.in);
            ASSERT_TRUE(client.get(name, m_local.filePath(name), c.mode).ok()) << str(client.lastError());
            EXPECT_EQ(m_local.read(name), c.out);
        }
    }
}

TEST_F(FtpClientTest, FoldersRenameAndDelete)
{
    FtpClient client(settings());
    ASSERT_TRUE(client.makeFolder(QStringLiteral("new folder")).ok()) << str(client.lastError());
    EXPECT_TRUE(QFileInfo(remoteFile(QStringLiteral("new folder"))).isDir());

    // Writing into the folder and renaming inside it also cover names with spaces, in the folder
    // part as well as in the file name.
    ASSERT_TRUE(client.write("content", QStringLiteral("new folder/f.txt")).ok()) << str(client.lastError());
    ASSERT_TRUE(client.rename(QStringLiteral("new folder/f.txt"), QStringLiteral("new folder/g h.txt")).ok())
        << str(client.lastError());
    EXPECT_FALSE(QFileInfo::exists(remoteFile(QStringLiteral("new folder/f.txt"))));
    EXPECT_EQ(m_server.home().read(QStringLiteral("new folder/g h.txt")), QByteArray("content"));

    // A folder that still holds a file is not removed.
    const zym::Status notEmpty = client.removeFolder(QStringLiteral("new folder"));
    EXPECT_FALSE(notEmpty.ok());
    EXPECT_EQ(notEmpty.error().code, 550);
    EXPECT_TRUE(QFileInfo::exists(remoteFile(QStringLiteral("new folder"))));

    // The file has to go first: the same removeFolder call that was refused above succeeds once
    // the folder is empty.
    ASSERT_TRUE(client.remove(QStringLiteral("new folder/g h.txt")).ok()) << str(client.lastError());
    EXPECT_FALSE(QFileInfo::exists(remoteFile(QStringLiteral("new folder/g h.txt"))));
    ASSERT_TRUE(client.removeFolder(QStringLiteral("new folder")).ok()) << str(client.lastError());
    EXPECT_FALSE(QFileInfo::exists(remoteFile(QStringLiteral("new folder"))));

    struct Refusal {
        const char *what;
        zym::Status status;
    };
    // The calls run in row order while the array is built, and each row keeps its own status, so
    // the loop can examine them after later calls have replaced the client's last error.
    const Refusal refusals[] = {
        {"rename of a missing file", client.rename(QStringLiteral("missing"), QStringLiteral("other"))},
        {"delete of a missing file", client.remove(QStringLiteral("missing"))},
        {"remove of a missing folder", client.removeFolder(QStringLiteral("missing"))},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(r.status.ok());
        EXPECT_EQ(r.status.error().code, 550);
    }
}

TEST_F(FtpClientTest, CurrentFolderChangesOnlyToFoldersThatExist)
{
    // Two files share the name file.txt but differ in content, so the text that a relative
    // download brings back tells which folder the name was resolved in.
    m_server.home().write(QStringLiteral("sub/deeper/file.txt"), "deep");
    m_server.home().write(QStringLiteral("sub/file.txt"), "in sub");
    FtpClient client(settings());
    ASSERT_TRUE(client.connect().ok());

    ASSERT_TRUE(client.setCurrentFolder(QStringLiteral("sub")).ok()) << str(client.lastError());
    EXPECT_EQ(client.currentFolder(), QStringLiteral("/sub"));
    ASSERT_TRUE(client.get(QStringLiteral("file.txt"), m_local.filePath(QStringLiteral("a"))).ok());
    EXPECT_EQ(m_local.read(QStringLiteral("a")), QByteArray("in sub"));

    ASSERT_TRUE(client.setCurrentFolder(QStringLiteral("deeper")).ok());
    EXPECT_EQ(client.currentFolder(), QStringLiteral("/sub/deeper"));
    // Uploads must follow the current folder just as downloads do; the check on the server's disk
    // shows that the file landed two levels down.
    ASSERT_TRUE(client.write("put here", QStringLiteral("written.txt")).ok());
    EXPECT_EQ(m_server.home().read(QStringLiteral("sub/deeper/written.txt")), QByteArray("put here"));

    ASSERT_TRUE(client.setCurrentFolder(QStringLiteral("..")).ok());
    EXPECT_EQ(client.currentFolder(), QStringLiteral("/sub"));
    const auto listed = client.list();
    ASSERT_TRUE(listed.ok()) << str(listed.errorText());
    EXPECT_NE(findEntry(listed.value(), QStringLiteral("deeper")), nullptr);

    // A refused change must leave the current folder as it was, or later relative names would
    // point into a folder that does not exist.
    const zym::Status missing = client.setCurrentFolder(QStringLiteral("missing"));
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, 550);
    EXPECT_EQ(client.currentFolder(), QStringLiteral("/sub"));

    // A file is no folder to change into.
    EXPECT_FALSE(client.setCurrentFolder(QStringLiteral("file.txt")).ok());
    EXPECT_EQ(client.currentFolder(), QStringLiteral("/sub"));

    ASSERT_TRUE(client.setCurrentFolder(QStringLiteral("/")).ok());
    EXPECT_EQ(client.currentFolder(), QStringLiteral("/"));
}

TEST(FtpClientPaths, ResolveAgainstTheCurrentFolder)
{
    struct Case {
        const char *base;
        const char *path;
        const char *expected;
    };
    // Resolution is pure text work and needs no server. An absolute path ignores the base, "." and
    // a trailing slash disappear, and an empty path gives the base itself. Going up stops at the
    // root: "../.." from "/a" climbs one level more than there is and still gives "/".
    const Case cases[] = {
        {"/", "a", "/a"},
        {"/a", "b/c", "/a/b/c"},
        {"/a/b", "..", "/a"},
        {"/a", "../..", "/"},
        {"/a", "/x/./y/", "/x/y"},
        {"/a", "", "/a"},
        {"/a", "b c/ü", "/a/b c/ü"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FtpClient::resolvePath(QString::fromUtf8(c.base), QString::fromUtf8(c.path)),
                  QString::fromUtf8(c.expected))
            << c.base << " + " << c.path;
    }
}

TEST_F(FtpClientTest, QuoteCommandsRunInOrderAndLineBreaksAreRefused)
{
    FtpClient client(settings());
    // The second folder can only be made inside the first, so its existence proves that the
    // commands ran in the order given.
    ASSERT_TRUE(client.quote({QStringLiteral("MKD /q1"), QStringLiteral("MKD /q1/q2")}).ok())
        << str(client.lastError());
    EXPECT_TRUE(QFileInfo(remoteFile(QStringLiteral("q1/q2"))).isDir());

    // "*" lets a command fail without ending the list; without it the list ends there.
    ASSERT_TRUE(client.quote({QStringLiteral("*DELE /nothing"), QStringLiteral("MKD /q3")}).ok());
    EXPECT_TRUE(QFileInfo::exists(remoteFile(QStringLiteral("q3"))));
    // Making /q4 would have succeeded by itself, so its absence shows that the list ended at the
    // failed DELE. The status returned is that of the command that stopped it.
    const zym::Status stopped = client.quote({QStringLiteral("DELE /nothing"), QStringLiteral("MKD /q4")});
    EXPECT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().code, 550);
    EXPECT_FALSE(QFileInfo::exists(remoteFile(QStringLiteral("q4"))));

    // A line break inside a name or command would smuggle in a second command.
    m_server.home().write(QStringLiteral("a.txt"), "a");
    m_server.home().write(QStringLiteral("b.txt"), "b");
    // Both CRLF and a lone LF are tried, in a file name, in a quoted command, in the target of a
    // rename and in a folder name. The quoted list starts with a valid NOOP, so a good first
    // command does not get the bad one through.
    const zym::Status smuggled[] = {
        client.remove(QStringLiteral("a.txt\r\nDELE /b.txt")),
        client.quote({QStringLiteral("NOOP"), QStringLiteral("DELE /a.txt\nDELE /b.txt")}),
        client.rename(QStringLiteral("a.txt"), QStringLiteral("c.txt\r\nDELE /b.txt")),
        client.makeFolder(QStringLiteral("x\r\nDELE /a.txt")),
    };
    for (const zym::Status &status : smuggled) {
        EXPECT_FALSE(status.ok());
        // EINVAL is an errno value and not a reply number: the refusal comes from the client and
        // not from the server.
        EXPECT_EQ(status.error().code, EINVAL);
    }
    // The first halves must not have run either. Had any text been sent up to its line break,
    // a.txt would have been deleted or renamed, so both files have to be there still.
    EXPECT_TRUE(QFileInfo::exists(remoteFile(QStringLiteral("a.txt"))));
    EXPECT_TRUE(QFileInfo::exists(remoteFile(QStringLiteral("b.txt"))));
}

TEST(FtpClientRights, AUserWithReadRightsOnlyIsRefusedAnUpload)
{
    FtpTestServer::Options options;
    options.reader = QStringLiteral("reader");
    FtpTestServer server(options);
    QString error;
    ASSERT_TRUE(server.start(&error)) << str(error);
    server.home().write(QStringLiteral("open.txt"), "readable");
    TempFolder local;

    FtpClient::Settings settings = settingsFor(server);
    settings.user = QStringLiteral("reader");
    FtpClient client(settings);
    // The successful download shows that this user can log on and read, so the refusal that
    // follows is about the right to write and not about the log-on.
    ASSERT_TRUE(client.get(QStringLiteral("open.txt"), local.filePath(QStringLiteral("open.txt"))).ok());
    const zym::Status refused = client.write("nope", QStringLiteral("new.txt"));
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, 550);
    EXPECT_FALSE(QFileInfo::exists(server.home().filePath(QStringLiteral("new.txt"))));
}

TEST(FtpClientTimeouts, AServerThatNeverAnswersIsGivenUp)
{
    // A socket that listens but never accepts: the connection opens, no greeting comes.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port. It is known only after bind, so getsockname reads
    // it back into the same structure, in network byte order, which is why ntohs is applied below.
    address.sin_port = 0;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // The system completes incoming connections for a listening socket up to its backlog even when
    // accept is never called, which gives a peer that is reachable but silent.
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);

    FtpClient::Settings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = ntohs(address.sin_port);
    settings.password = QStringLiteral("irrelevant");
    // Both limits are short so that the test ends within seconds, whichever of them runs out
    // first.
    settings.connectTimeoutSeconds = 2;
    settings.responseTimeoutSeconds = 1;
    FtpClient client(settings);
    // The listener has to stay open until connect returns, or the attempt would end in a refused
    // connection and not in a timeout. It is closed before the first assertion, so a failure there
    // does not leave the socket open.
    const zym::Status status = client.connect();
    ::close(listener);
    ASSERT_FALSE(status.ok());
    EXPECT_GE(status.error().code, FtpClient::LibraryErrorBase);
    EXPECT_FALSE(client.isConnected());
}

TEST_F(FtpClientTest, ADirectConnectionIgnoresTheEnvironmentsProxy)
{
    EnvironmentGuard environment;
    environment.set("ftp_proxy", "http://127.0.0.1:9");
    environment.set("all_proxy", "http://127.0.0.1:9");
    // libcurl reads both spellings, and an exception covering the server's address would bypass
    // the proxy. The second half of the test would then connect although it must fail.
    environment.unset("no_proxy");
    environment.unset("NO_PROXY");

    FtpClient direct(settings());
    EXPECT_TRUE(direct.connect().ok()) << str(direct.lastError());

    // The counter-check: with the same server and environment but without the direct setting, the
    // connection must fail at the dead proxy. Without it, the success above would not show that
    // the variables have any effect.
    FtpClient::Settings viaEnvironment = settings();
    viaEnvironment.directConnection = false;
    FtpClient proxied(viaEnvironment);
    const zym::Status status = proxied.connect();
    EXPECT_FALSE(status.ok()) << "the proxy of the environment was not used";
    EXPECT_GE(status.error().code, FtpClient::LibraryErrorBase);
}

TEST_F(FtpClientTest, BadServerNamesAreRefusedBeforeAnyConnection)
{
    // An empty name, one with spaces and one with a slash each end in EINVAL, an errno value; the
    // port and log-on data are those of the running server, so the name alone is the reason.
    for (const QString &host : {QString(), QStringLiteral("bad host name"), QStringLiteral("a/b")}) {
        FtpClient::Settings bad = settings();
        bad.host = host;
        FtpClient client(bad);
        const zym::Status status = client.connect();
        EXPECT_FALSE(status.ok()) << str(host);
        EXPECT_EQ(status.error().code, EINVAL) << str(host);
    }
}

// Transfers and listings in each data-connection mode, with and without MLSD.
struct ModeCase {
    bool passive;
    bool mlsd;
};

// The two halves of the parameter act in different places: mlsd configures the server in SetUp,
// while passive is handed to the client by each test through settingsFor.
class FtpClientModes : public ::testing::TestWithParam<ModeCase> {
protected:
    void SetUp() override
    {
        FtpTestServer::Options options;
        options.mlsd = GetParam().mlsd;
        // The server is held by pointer because its options depend on the parameter, so it is made
        // in SetUp and not as a plain member.
        m_server = std::make_unique<FtpTestServer>(options);
        QString error;
        ASSERT_TRUE(m_server->start(&error)) << str(error);
    }
    std::unique_ptr<FtpTestServer> m_server;
    TempFolder m_local;
};

TEST_P(FtpClientModes, BinaryRoundTripKeepsEveryByte)
{
    const QByteArray data = allByteValues(1200);
    const QString source = m_local.write(QStringLiteral("source.bin"), data);
    FtpClient client(settingsFor(*m_server, GetParam().passive));

    ASSERT_TRUE(client.put(source, QStringLiteral("stored.bin")).ok()) << str(client.lastError());
    EXPECT_EQ(m_server->home().read(QStringLiteral("stored.bin")), data);

    const QString target = m_local.filePath(QStringLiteral("back.bin"));
    ASSERT_TRUE(client.get(QStringLiteral("stored.bin"), target).ok()) << str(client.lastError());
    EXPECT_EQ(m_local.read(QStringLiteral("back.bin")), data);

    // This reads by absolute path what was stored under a relative name. Both mean the same file
    // because the session starts in "/".
    const auto read = client.read(QStringLiteral("/stored.bin"));
    ASSERT_TRUE(read.ok()) << str(read.errorText());
    EXPECT_EQ(read.value(), data);

    // Append must keep what is there: the file ends up as the earlier bytes followed by the four
    // new ones.
    ASSERT_TRUE(client.write("more", QStringLiteral("stored.bin"), FtpClient::TransferMode::Binary,
                             FtpClient::WriteMode::Append)
                    .ok());
    EXPECT_EQ(m_server->home().read(QStringLiteral("stored.bin")), data + "more");
}

TEST_P(FtpClientModes, ListsFilesAndFolders)
{
    const QDateTime stamp(QDate(2021, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    const zym::test::TempFolder &home = m_server->home();
    home.write(QStringLiteral("a.txt"), "0123456789");
    home.write(QStringLiteral("Grüße und mehr.txt"), "abc");
    home.write(QStringLiteral("sub/inner.bin"), "x");
    home.write(QStringLiteral("ro.txt"), "r");
    QDir(home.path()).mkdir(QStringLiteral("empty"));
    {
        // The time is set after the content, since writing would move it on, and the block closes
        // the file before the server lists it. Qt needs the file open to change its time.
        QFile file(home.filePath(QStringLiteral("a.txt")));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    QFile::setPermissions(home.filePath(QStringLiteral("ro.txt")), QFileDevice::ReadOwner | QFileDevice::ReadGroup);

    FtpClient client(settingsFor(*m_server, GetParam().passive));
    const auto root = client.list();
    ASSERT_TRUE(root.ok()) << str(root.errorText());
    // Exactly the five entries made above: three files and two folders. Entries such as "." and
    // ".." must not be reported.
    ASSERT_EQ(root.value().size(), 5);

    const FtpEntry *a = findEntry(root.value(), QStringLiteral("a.txt"));
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->isFolder);
    EXPECT_EQ(a->size, 10);
    EXPECT_FALSE(a->readOnly);
    // A listing of an old file may give only the day.
    EXPECT_EQ(a->modified.toUTC().date(), stamp.date());
    // MLSD sends the time in UTC down to the second, so the whole stamp can be compared there;
    // with a plain listing only the day is checked.
    if (GetParam().mlsd) {
        EXPECT_EQ(a->modified, stamp);
    }

    const FtpEntry *umlauts = findEntry(root.value(), QStringLiteral("Grüße und mehr.txt"));
    ASSERT_NE(umlauts, nullptr);
    EXPECT_EQ(umlauts->size, 3);

    for (const QString &folder : {QStringLiteral("sub"), QStringLiteral("empty")}) {
        const FtpEntry *entry = findEntry(root.value(), folder);
        ASSERT_NE(entry, nullptr) << str(folder);
        EXPECT_TRUE(entry->isFolder) << str(folder);
    }
    const FtpEntry *ro = findEntry(root.value(), QStringLiteral("ro.txt"));
    ASSERT_NE(ro, nullptr);
    EXPECT_TRUE(ro->readOnly);

    const auto sub = client.list(QStringLiteral("sub"));
    ASSERT_TRUE(sub.ok()) << str(sub.errorText());
    ASSERT_EQ(sub.value().size(), 1);
    EXPECT_EQ(sub.value()[0].name, QStringLiteral("inner.bin"));

    // An empty folder is a success with no entries, while the missing folder below is an error.
    // Callers can tell the two apart by the status alone.
    const auto empty = client.list(QStringLiteral("/empty"));
    ASSERT_TRUE(empty.ok()) << str(empty.errorText());
    EXPECT_TRUE(empty.value().isEmpty());

    const auto missing = client.list(QStringLiteral("missing"));
    ASSERT_FALSE(missing.ok());
    EXPECT_GE(missing.error().code, 500);  // 550, or 501 for MLSD of a missing folder
    EXPECT_LT(missing.error().code, 600);
    // A refused listing of a missing folder does not stop the next listing.
    EXPECT_TRUE(client.list(QStringLiteral("sub")).ok()) << str(client.lastError());
}

INSTANTIATE_TEST_SUITE_P(DataConnections, FtpClientModes,
                         ::testing::Values(ModeCase{true, true}, ModeCase{false, true}, ModeCase{true, false},
                                           ModeCase{false, false}),
                         [](const ::testing::TestParamInfo<ModeCase> &param) {
                             // GoogleTest requires unique suffixes of letters, digits and
                             // underscores. The four cases become PassiveMlsd, ActiveMlsd,
                             // PassiveList and ActiveList.
                             return std::string(param.param.passive ? "Passive" : "Active")
                                 + (param.param.mlsd ? "Mlsd" : "List");
                         });

// FTPS: explicit TLS on the control and data connections (passive mode; libcurl 7.87 and 7.88
// cannot hold TLS on an active data connection).
class FtpClientTls : public ::testing::Test {
protected:
    // Starts a server; false (and the test skipped) when this machine cannot offer TLS.
    bool startServer(FtpTestServer::Tls tls)
    {
        FtpTestServer::Options options;
        options.tls = tls;
        m_server = std::make_unique<FtpTestServer>(options);
        QString error;
        const bool started = m_server->start(&error);
        // Only missing TLS support counts as a reason to skip. Any other failed start is recorded
        // as a failure here, and the skip that follows in the caller does not hide it. The skip
        // itself must stand in the test body, because GTEST_SKIP returns only from the function it
        // is written in.
        if (!started && !m_server->tlsUnavailable())
            ADD_FAILURE() << str(error);
        return started;
    }
    std::unique_ptr<FtpTestServer> m_server;
    TempFolder m_local;
};

TEST_F(FtpClientTls, TransfersAndListsOverTls)
{
    if (!startServer(FtpTestServer::Tls::Require))
        GTEST_SKIP() << "TLS cannot be offered by the test server here";
    const QByteArray data = allByteValues(100);
    FtpClient::Settings settings = settingsFor(*m_server);
    // The test server's own certificate is named as the authority to check against, so
    // verification stays on and passes. As the server requires TLS, these transfers cannot have
    // gone through over plain FTP.
    settings.caFile = m_server->certificateFile();
    FtpClient client(settings);  // TLS "when offered", the default
    ASSERT_TRUE(client.write(data, QStringLiteral("secret.bin")).ok()) << str(client.lastError());
    EXPECT_EQ(m_server->home().read(QStringLiteral("secret.bin")), data);
    ASSERT_TRUE(client.get(QStringLiteral("secret.bin"), m_local.filePath(QStringLiteral("s.bin"))).ok());
    EXPECT_EQ(m_local.read(QStringLiteral("s.bin")), data);
    const auto listed = client.list();
    ASSERT_TRUE(listed.ok()) << str(listed.errorText());
    EXPECT_NE(findEntry(listed.value(), QStringLiteral("secret.bin")), nullptr);
}

TEST_F(FtpClientTls, AnUntrustedCertificateIsRefusedNotBypassed)
{
    // The server only offers TLS here, so a client that went back to plain FTP after the failed
    // certificate check could still log on. The refusal shows that "when offered" does not mean
    // going on without TLS once the check has failed.
    if (!startServer(FtpTestServer::Tls::Offer))
        GTEST_SKIP() << "TLS cannot be offered by the test server here";
    FtpClient client(settingsFor(*m_server));  // no certificate to trust
    const zym::Status status = client.connect();
    ASSERT_FALSE(status.ok());
    EXPECT_GE(status.error().code, FtpClient::LibraryErrorBase);
}

TEST_F(FtpClientTls, PlainFtpIsRefusedByAServerThatRequiresTls)
{
    if (!startServer(FtpTestServer::Tls::Require))
        GTEST_SKIP() << "TLS cannot be offered by the test server here";
    FtpClient::Settings settings = settingsFor(*m_server);
    settings.tls = FtpClient::TlsMode::Off;
    FtpClient client(settings);
    const zym::Status status = client.connect();
    ASSERT_FALSE(status.ok());
    // The refusal must be an FTP reply in the 4xx or 5xx range, so it came from the server and not
    // from the client's library. The exact number is left open.
    EXPECT_GE(status.error().code, 400);
    EXPECT_LT(status.error().code, 600);
}

TEST(FtpClientTlsRequired, APlainServerIsRefusedWhenTlsIsRequired)
{
    FtpTestServer server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << str(error);
    FtpClient::Settings settings = settingsFor(server);
    settings.tls = FtpClient::TlsMode::Require;
    FtpClient client(settings);
    EXPECT_FALSE(client.connect().ok());

    // The second client uses the same server with only the TLS mode changed. Its success shows
    // that the first was refused for want of TLS and not because the server could not be reached.
    settings.tls = FtpClient::TlsMode::Try;  // falls back to plain FTP
    FtpClient fallback(settings);
    EXPECT_TRUE(fallback.connect().ok()) << str(fallback.lastError());
}
