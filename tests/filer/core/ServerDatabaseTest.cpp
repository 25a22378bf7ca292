// Tests of the server database connection: the connection string from the settings and the secrets layer, and opening it through the SQLite ODBC driver.
#include "filer/core/ServerDatabase.h"

#include "filer/core/Globals.h"
#include "filer/core/ServerConnection.h"

#include "platform/db/Database.h"
#include "platform/ini/IniFile.h"
#include "platform/secrets/SecretStore.h"
#include "tests/filer/core/FilerFixture.h"
#include "tests/filer/core/ServerFixtureFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zym::test {
namespace {

// Checks how the four connection fragments in the settings file become one ODBC connection string,
// and how the global server connection is opened, logged and closed with it. Each test starts with
// its own key file and a small SQLite file in the role of the server database. Most then store
// fragments, call the code under test, and look at the returned text, the recorded UI calls, the
// settings file or the log. The key path and the connection are shared by the whole process, so
// set-up and tear-down must stay in step.
class ServerDatabase : public FilerFixture {
protected:
    void SetUp() override
    {
        FilerFixture::SetUp();
        // The default key path is a process-wide setting that outlives this object, so the old one
        // is kept for TearDown to put back.
        m_previousKey = SecretStore::defaultKeyFilePath();
        // This has to come before any call of sealed(): a value sealed under one key cannot be
        // read under another.
        SecretStore::setDefaultKeyFilePath(m_tmp.filePath(QStringLiteral("keys/secret.key")));
        m_serverFile = m_tmp.filePath(QStringLiteral("server/Velto.db"));
        // The insert leaves AlertReadYN at its default of 0, so the 1 that the ODBC test reads
        // back can only come from its own update.
        ASSERT_TRUE(makeServerFile(m_serverFile,
                                   QStringLiteral("CREATE TABLE zmtOwnCompany (CompanyID INTEGER PRIMARY KEY, AlertMessage TEXT, "
                                                  "AlertReadYN INTEGER NOT NULL DEFAULT 0);"
                                                  "INSERT INTO zmtOwnCompany (CompanyID, AlertMessage) VALUES (7, 'New version out');"))
                        .ok());
    }

    void TearDown() override
    {
        // The connection is global and may still be open on the file in the temporary folder when
        // an assertion ended the test early. Closing it with nothing open is allowed, so tests
        // that never opened it need no special case.
        adoConnection_Close();
        SecretStore::setDefaultKeyFilePath(m_previousKey);
        FilerFixture::TearDown();
    }

    // Seals with the key file chosen in SetUp, the same key the code under test unseals with.
    QString sealed(const QString &password) const { return SecretStore().encrypt(password).value(); }

    // The fragments are stored as given, so every fragment but the first must bring its own
    // leading semicolon. ASSERT_TRUE returns from this helper only: after a failed write the test
    // is marked as failed but runs on.
    void writeConnection(const QString &prefix, const QString &database, const QString &user, const QString &password)
    {
        ASSERT_TRUE(writeServerConnection(iniPath(), prefix, database, user, password).ok());
    }

    // A log that does not exist reads as empty text, so comparing with QString() covers both no
    // log file and an empty one.
    QString logText() const
    {
        QFile log(appFolder() + QStringLiteral("Log/Log2.txt"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // Reads the raw file and not its parsed values, so that a search finds a password or key name
    // wherever it stands in the file.
    QString iniText() const
    {
        QFile ini(iniPath());
        return ini.open(QIODevice::ReadOnly) ? QString::fromUtf8(ini.readAll()) : QString();
    }

    QString m_serverFile;
    QString m_previousKey;
};

TEST_F(ServerDatabase, TheFourFragmentsAreJoinedWithTheRealPassword)
{
    writeConnection(QStringLiteral("DRIVER={SQL Server};SERVER=db.example.org"), QStringLiteral(";Database=Zym"),
                    QStringLiteral(";UID=office"), QStringLiteral(";Password=") + sealed(QStringLiteral("s3cret!")));

    // The first three fragments are joined unchanged. Only the last is rewritten: its value is
    // unsealed and its key "Password" becomes "PWD".
    EXPECT_EQ(Getf_ConnectionString(),
              QStringLiteral("DRIVER={SQL Server};SERVER=db.example.org;Database=Zym;UID=office;PWD=s3cret!"));
    EXPECT_EQ(shown(UiCallKind::Error), QStringList());
}

TEST_F(ServerDatabase, ThePasswordFragmentInTheFormTheDriverNeeds)
{
    struct Case {
        const char *name;
        QString fragment;
        QString expected;
    };
    // Three rules meet here. The key "Password" turns into "PWD", while "Pwd" and "PWD" keep their
    // spelling. A value without a seal is the older form with its first and last characters
    // swapped, so "tecres" gives "secret". A value with characters that would end the entry is put
    // in braces with each closing brace doubled, so a;b}c= becomes {a;b}}c=}. An empty fragment
    // gives nothing at all, but an empty value keeps its key.
    const Case cases[] = {
        {"sealed, Password", QStringLiteral(";Password=") + sealed(QStringLiteral("s3cret")), QStringLiteral(";PWD=s3cret")},
        {"sealed, Pwd kept", QStringLiteral(";Pwd=") + sealed(QStringLiteral("s3cret")), QStringLiteral(";Pwd=s3cret")},
        {"sealed, PWD", QStringLiteral(";PWD=") + sealed(QStringLiteral("s3cret")), QStringLiteral(";PWD=s3cret")},
        {"older clear form", QStringLiteral(";Password=tecres"), QStringLiteral(";PWD=secret")},
        {"older form, Pwd", QStringLiteral(";Pwd=tecres"), QStringLiteral(";Pwd=secret")},
        {"older form, two characters", QStringLiteral(";Password=ba"), QStringLiteral(";PWD=ab")},
        {"characters that end an entry", QStringLiteral(";Password=") + sealed(QStringLiteral("a;b}c=")),
         QStringLiteral(";PWD={a;b}}c=}")},
        {"no password set", QString(), QString()},
        {"empty value", QStringLiteral(";Password="), QStringLiteral(";PWD=")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Getf_ConnectionPwd(c.fragment), c.expected);
    }
    // An absent or empty password counts as a valid setting, so none of the cases may report
    // anything.
    EXPECT_EQ(shown(UiCallKind::Error), QStringList());
}

TEST_F(ServerDatabase, AFragmentThatCannotBeReadIsReportedWithoutThePassword)
{
    // One character has no two ends to swap, so the value comes out empty and the key stays.
    EXPECT_EQ(Getf_ConnectionPwd(QStringLiteral(";Password=x")), QStringLiteral(";PWD="));
    // Without "=" there is no telling key from value, so the whole fragment is dropped.
    EXPECT_EQ(Getf_ConnectionPwd(QStringLiteral("hunter2")), QString());
    // Sealed under a second key file, so the value is well formed but cannot be opened with the
    // default key.
    const QString otherKey = SecretStore(m_tmp.filePath(QStringLiteral("other/secret.key"))).encrypt(QStringLiteral("hunter2")).value();
    EXPECT_EQ(Getf_ConnectionPwd(QStringLiteral(";Password=") + otherKey), QStringLiteral(";PWD="));

    // The reports stand in the order of the three calls above; the size is asserted first because
    // the indexes below rely on it.
    const QStringList reported = shown(UiCallKind::Error);
    ASSERT_EQ(reported.size(), 3);
    EXPECT_TRUE(reported[0].startsWith(QStringLiteral("strSwapEnds: ")));
    EXPECT_TRUE(reported[1].startsWith(QStringLiteral("The server password setting (Connect_SQLS_Password) has no \"=\"")));
    EXPECT_TRUE(reported[2].startsWith(QStringLiteral("The server database password (Connect_SQLS_Password) cannot be read: ")));
    for (const QString &text : reported)
        EXPECT_FALSE(text.contains(QStringLiteral("hunter2"))) << text.toStdString();
}

TEST_F(ServerDatabase, AnOlderClearPasswordIsSealedInPlace)
{
    writeConnection(QStringLiteral("DRIVER={SQL Server};SERVER=db"), QStringLiteral(";Database=Zym"),
                    QStringLiteral(";UID=office"), QStringLiteral(";Pwd=tecres"));

    const QString expected = QStringLiteral("DRIVER={SQL Server};SERVER=db;Database=Zym;UID=office;Pwd=secret");
    // This call does two things: it returns the string with the real password, and it replaces the
    // clear value in the settings file with a sealed one. The stored value must therefore be read
    // after it.
    EXPECT_EQ(Getf_ConnectionString(), expected);
    const QString stored = readIni(QStringLiteral("DataLink"), QStringLiteral("Connect_SQLS_Password"));
    // Sealing changes the value alone; the key keeps its spelling "Pwd".
    EXPECT_TRUE(stored.startsWith(QStringLiteral(";Pwd=enc1:"))) << stored.toStdString();
    // Both spellings have to be gone, since the swapped form gives the password away as easily as
    // the plain one.
    EXPECT_FALSE(iniText().contains(QStringLiteral("tecres")));
    EXPECT_FALSE(iniText().contains(QStringLiteral("secret")));

    // The second call takes the sealed path: it must give the same string and leave the stored
    // text as it is.
    EXPECT_EQ(Getf_ConnectionString(), expected);
    EXPECT_EQ(readIni(QStringLiteral("DataLink"), QStringLiteral("Connect_SQLS_Password")), stored);
}

TEST_F(ServerDatabase, EmptyKeysTakeTheInstallationDefaultsAndOnlyThePasswordStaysOut)
{
    // The slash at the end is needed because the file name is appended directly to this folder.
    const QString serverFolder = m_tmp.filePath(QStringLiteral("shared")) + QLatin1Char('/');
    QDir().mkpath(serverFolder);
    // This entry leads the filer to the installation's settings; its own file holds no connection
    // fragment yet.
    IniFile(iniPath()).write(QStringLiteral("Params"), QStringLiteral("ServerSystemPath"), serverFolder).ok();
    IniFile installation(serverFolder + QStringLiteral("ZymAgent.Ini"));
    ASSERT_TRUE(installation.write(QStringLiteral("DataLink"), QStringLiteral("Connect_SQLS_ADO_Pfx"),
                                   QStringLiteral("DRIVER={SQL Server};SERVER=velto.example.org")).ok());
    ASSERT_TRUE(installation.write(QStringLiteral("DataLink"), QStringLiteral("Connect_SQLS_ADO_DB"),
                                   QStringLiteral(";Database=VeltoCRM")).ok());
    ASSERT_TRUE(installation.write(QStringLiteral("DataLink"), QStringLiteral("Connect_SQLS_User"),
                                   QStringLiteral(";UID=zymfiler")).ok());
    ASSERT_TRUE(installation.write(QStringLiteral("DataLink"), QStringLiteral("Connect_SQLS_Password"),
                                   QStringLiteral(";Password=") + sealed(QStringLiteral("fromInstall"))).ok());

    EXPECT_EQ(Getf_ConnectionString(),
              QStringLiteral("DRIVER={SQL Server};SERVER=velto.example.org;Database=VeltoCRM;UID=zymfiler;PWD=fromInstall"));

    // Building the string also copied the three harmless fragments into the filer's own file. The
    // password was used for the string but not copied, which the last check confirms for any
    // spelling of the key.
    EXPECT_EQ(readIni(QStringLiteral("DataLink"), QStringLiteral("Connect_SQLS_ADO_Pfx")),
              QStringLiteral("DRIVER={SQL Server};SERVER=velto.example.org"));
    EXPECT_EQ(readIni(QStringLiteral("DataLink"), QStringLiteral("Connect_SQLS_ADO_DB")), QStringLiteral(";Database=VeltoCRM"));
    EXPECT_EQ(readIni(QStringLiteral("DataLink"), QStringLiteral("Connect_SQLS_User")), QStringLiteral(";UID=zymfiler"));
    EXPECT_FALSE(iniText().contains(QStringLiteral("Connect_SQLS_Password"), Qt::CaseInsensitive));

    // A value of the filer's own file wins over the installation's.
    IniFile(iniPath()).write(QStringLiteral("DataLink"), QStringLiteral("Connect_SQLS_ADO_DB"), QStringLiteral(";Database=Test")).ok();
    // The closing semicolon belongs to the user fragment that follows, so the match proves that
    // the name is exactly "Test" and that the joining went on after it.
    EXPECT_TRUE(Getf_ConnectionString().contains(QStringLiteral(";Database=Test;")));
}

TEST_F(ServerDatabase, OpensTheServerThroughOdbcAndRunsQueries)
{
    // The SQLite driver opens a file, so a path stands where a server would have a database name.
    writeConnection(QStringLiteral("DRIVER=") + sqliteOdbcDriver() + QStringLiteral(";SERVER=localhost"),
                    QStringLiteral(";Database=") + m_serverFile, QStringLiteral(";UID=office"),
                    QStringLiteral(";Password=") + sealed(QStringLiteral("s3cret")));

    ASSERT_TRUE(adoConnection_OpenServer(true)) << logText().toStdString();
    ASSERT_TRUE(gadoConnection().isOpen());
    const auto rows = gadoConnection().query(QStringLiteral("SELECT AlertMessage, AlertReadYN FROM zmtOwnCompany WHERE CompanyID = ?"),
                                             {7});
    ASSERT_TRUE(rows.ok()) << rows.errorText().toStdString();
    ASSERT_EQ(rows.value().size(), 1);
    EXPECT_EQ(rows.value().at(0).value(QStringLiteral("AlertMessage")).toString(), QStringLiteral("New version out"));
    const auto marked = gadoConnection().execute(QStringLiteral("UPDATE zmtOwnCompany SET AlertReadYN = ? WHERE CompanyID = ?"),
                                                 {1, 7});
    ASSERT_TRUE(marked.ok()) << marked.errorText().toStdString();
    // The count is the number of rows changed: one, for the single company 7.
    EXPECT_EQ(marked.value(), 1);

    adoConnection_Close();
    EXPECT_FALSE(gadoConnection().isOpen());
    // A second close with nothing open must do no harm, as TearDown relies on it.
    adoConnection_Close();

    // The row was written to the server's file; a fresh open reads it back.
    ASSERT_TRUE(adoConnection_OpenServer(true));
    const auto again = gadoConnection().query(QStringLiteral("SELECT AlertReadYN FROM zmtOwnCompany"));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value().value(0).value(QStringLiteral("AlertReadYN")).toInt(), 1);
    EXPECT_EQ(shown(UiCallKind::Error), QStringList());
    EXPECT_EQ(logText(), QString());
}

TEST_F(ServerDatabase, AConnectionThatFailsIsLoggedWithoutThePassword)
{
    struct Case {
        const char *name;
        QString prefix;
        QString database;
    };
    // A working driver, so that the third case gets past loading it and fails at the database.
    const QString goodDriver = QStringLiteral("DRIVER=") + sqliteOdbcDriver() + QStringLiteral(";SERVER=localhost");
    // Each case puts the password's text into a driver or database name as well. The first two
    // fail over the driver, the third because the folder of its database does not exist.
    const Case cases[] = {
        {"wrong driver", QStringLiteral("DRIVER=/nonexistent/zym/s3cretLib.so;SERVER=localhost"),
         QStringLiteral(";Database=") + m_serverFile},
        {"no such driver name", QStringLiteral("DRIVER={No Such Driver s3cretLib};SERVER=localhost"),
         QStringLiteral(";Database=") + m_serverFile},
        {"wrong database", goodDriver, QStringLiteral(";Database=") + m_tmp.filePath(QStringLiteral("no/such/folder/s3cretLib.db"))},
    };
    // Logging is needed for the log line and debug mode for the status line; both are checked for
    // each case.
    gfLoggingYN = true;
    gfDebugModeYN = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The log and the recorded UI calls are emptied for each case, so the single line counted
        // below belongs to this attempt.
        QFile::remove(appFolder() + QStringLiteral("Log/Log2.txt"));
        m_ui.reset();
        // The password appears in the driver's own words too, so the masking of the messages is seen.
        writeConnection(c.prefix, c.database, QStringLiteral(";UID=office"),
                        QStringLiteral(";Password=") + sealed(QStringLiteral("s3cretLib")));

        EXPECT_FALSE(adoConnection_OpenServer(true));
        EXPECT_FALSE(gadoConnection().isOpen());

        // Empty parts are skipped, or the line break at the end of the log would count as a second
        // line.
        const QStringList lines = logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << logText().toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral(" | ADO Connection error (adoConnection_Set()): "))) << lines[0].toStdString();
        EXPECT_FALSE(lines[0].contains(QStringLiteral("s3cretLib"))) << lines[0].toStdString();
        // A failed open is told in the log alone: no error box and no message interrupts the user.
        EXPECT_EQ(shown(UiCallKind::Error), QStringList());
        EXPECT_EQ(shown(UiCallKind::Message), QStringList());
        // The status is shown once while connecting and has to be taken down again although the
        // open failed.
        EXPECT_EQ(shown(UiCallKind::StatusShow), QStringList{QStringLiteral("Connecting to Velto Server Database...")});
        EXPECT_FALSE(m_ui.statusVisible());
    }
}

// An office without a server database has no connection settings, neither its own nor the
// installation's: each start-up message finds nothing to open, and the log stays free of errors.
TEST_F(ServerDatabase, WithoutAnyConnectionSettingNothingIsOpenedOrLogged)
{
    // With logging on, an empty log shows that nothing was reported, not merely that logging was
    // off.
    gfLoggingYN = true;
    QFile::remove(appFolder() + QStringLiteral("Log/Log2.txt"));
    EXPECT_EQ(Getf_ConnectionString(), QString());
    EXPECT_FALSE(adoConnection_OpenServer(true));
    // Repeated because a later attempt must stay as quiet as the first.
    EXPECT_FALSE(adoConnection_OpenServer(true));
    EXPECT_FALSE(gadoConnection().isOpen());
    EXPECT_EQ(logText(), QString());
    EXPECT_EQ(shown(UiCallKind::Error), QStringList());
}

TEST_F(ServerDatabase, WithoutDebugModeNoStatusIsShown)
{
    // The prefix keeps this apart from having no settings at all: there is something to open, and
    // it fails on a library that does not exist.
    writeConnection(QStringLiteral("DRIVER=/nonexistent/zym/lib.so"), QString(), QString(), QString());
    EXPECT_FALSE(adoConnection_OpenServer(true));
    EXPECT_EQ(shown(UiCallKind::StatusShow), QStringList());
    EXPECT_FALSE(m_ui.statusVisible());
}

TEST_F(ServerDatabase, ThePasswordIsMaskedInAConnectionString)
{
    struct Case {
        const char *name;
        QString text;
        QString masked;
        QString password;
    };
    // The mask is four asterisks whatever the length, so it does not tell how long the password
    // is. In braces, neither the semicolon nor the doubled brace ends the value: {a;b}}c} is
    // masked as a whole and read back as a;b}c. Other braced entries such as the driver name stay
    // untouched.
    const Case cases[] = {
        {"PWD", QStringLiteral("DRIVER=x;PWD=abc;UID=u"), QStringLiteral("DRIVER=x;PWD=****;UID=u"), QStringLiteral("abc")},
        {"Password at the end", QStringLiteral("SERVER=s;Password=abc"), QStringLiteral("SERVER=s;Password=****"),
         QStringLiteral("abc")},
        {"lower case", QStringLiteral("pwd=abc;UID=u"), QStringLiteral("pwd=****;UID=u"), QStringLiteral("abc")},
        {"in braces", QStringLiteral("DRIVER={SQL Server};PWD={a;b}}c};UID=u"),
         QStringLiteral("DRIVER={SQL Server};PWD=****;UID=u"), QStringLiteral("a;b}c")},
        {"none", QStringLiteral("DRIVER={SQL Server};UID=u"), QStringLiteral("DRIVER={SQL Server};UID=u"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ServerConnection::maskedConnectionString(c.text), c.masked);
        EXPECT_EQ(ServerConnection::passwordOf(c.text), c.password);
    }
}

TEST_F(ServerDatabase, SwappingTheEnds)
{
    // Swapping the first and last characters undoes itself, so the same function turns "secret"
    // into "tecres" and back.
    EXPECT_EQ(strSwapEnds(QStringLiteral("secret")), QStringLiteral("tecres"));
    EXPECT_EQ(strSwapEnds(QStringLiteral("ab")), QStringLiteral("ba"));
    EXPECT_EQ(strSwapEnds(QStringLiteral("a")), QString());
    // Only the one-character text is reported; the two swaps before it are silent.
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
}

} // namespace
} // namespace zym::test
