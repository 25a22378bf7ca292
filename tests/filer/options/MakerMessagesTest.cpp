// Tests of the maker's download page, start-up banner and alert, against a server database reached through the SQLite ODBC driver.
#include "filer/options/MakerMessages.h"

#include "filer/core/FilerStartUp.h"
#include "filer/core/Globals.h"
#include "filer/core/ServerConnection.h"
#include "filer/core/ServerDatabase.h"

#include "platform/secrets/SecretStore.h"
#include "tests/filer/core/ServerFixtureFiles.h"
#include "tests/filer/options/MyOptionsFixture.h"

#include <random>

namespace zym::test {
namespace {

// Checks the odds and draw that decide whether the banner opens, then the banner, alert and
// download actions themselves. The fixture makes a one-row company table in an SQLite file, which
// the program reaches through its ODBC connection settings while the tests set and read the row
// directly. The page opener and the dialogs are recorded, so a test prepares the row and the
// answers, calls the action, and compares pages, boxes and row. Page addresses are built on the
// MakerWebHost setting, which the tests change to see addresses refused.
const QString kBanner = QStringLiteral("https://maker.example/Nuv/Zym/Banner1.asp?ID=7");

TEST(BannerOdds, TheShareGivesTheOddsRoundedHalvesToEven)
{
    struct Case {
        double share;
        std::optional<qint16> odds;
    };
    // The odds are 1 divided by the share, rounded: 0.4 gives 2.5 and so 2, 0.6 gives 1.67 and so
    // 2, and a share of 2 gives 0.5 and so 0. For 1e-6 the result would be 1000000, which does not
    // fit a qint16, so there is no value.
    const Case cases[] = {
        {0.25, 4}, {1, 1}, {0.4, 2}, {2, 0}, {0.5, 2}, {0.6, 2}, {0.1, 10}, {-0.5, -2}, {1e-6, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.share);
        EXPECT_EQ(bannerOdds(c.share), c.odds);
    }
}

TEST(BannerOdds, ADrawOpensWhenItTimesTheOddsRoundsToOne)
{
    struct Case {
        qint16 odds;
        double draw;
        bool opens;
    };
    // The banner opens when draw times odds lies from 0.5 up to, but not including, 1.5. With odds
    // 4, 0.125 gives 0.5 and opens, 0.374 gives 1.496 and opens, 0.375 gives 1.5 and does not.
    // Here a product of 0.5 counts as 1, unlike the rounding to even in bannerOdds. Odds of 0 or
    // below cannot reach the range.
    const Case cases[] = {
        {4, 0.0, false},  {4, 0.12, false}, {4, 0.125, true},  {4, 0.374, true}, {4, 0.375, false},
        {1, 0.49, false}, {1, 0.5, true},   {1, 0.999, true},  {2, 0.25, true},  {2, 0.75, false},
        {0, 0.9, false},  {-2, 0.9, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.draw).arg(c.odds).toStdString());
        EXPECT_EQ(bannerDrawOpens(c.odds, c.draw), c.opens);
    }
}

TEST(BannerOdds, OverManyStartsTheBannerShowsOnTheShareItsOddsGive)
{
    struct Case {
        double share;
        double expected; // the part of the starts that open the banner
    };
    // The expected part is the width of the opening range inside 0 to 1. Odds 4 open from 0.125 to
    // 0.375, a quarter. Odds 1 open from 0.5 up, so a share of 1 shows the banner on half the
    // starts, not on all. A share of 0.4 rounds to odds 2, open from 0.25 to 0.75, again half.
    const Case cases[] = {{0.25, 0.25}, {1, 0.5}, {0.4, 0.5}, {0.1, 0.1}, {2, 0}};
    // The fixed seed repeats the same draws on each run, so the test does not fail now and then by
    // chance.
    std::mt19937 generator(2026);
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.share);
        const qint16 odds = bannerOdds(c.share).value();
        int opened = 0;
        const int starts = 20000;
        for (int i = 0; i < starts; ++i)
            opened += bannerDrawOpens(odds, draw(generator)) ? 1 : 0;
        // At one half and 20000 starts the standard deviation is about 0.0035, so the margin is
        // some four times that.
        EXPECT_NEAR(static_cast<double>(opened) / starts, c.expected, 0.015);
    }
}

// Gives each test a server database with company 7 in it and connection settings that lead there.
class MakerMessages : public MyOptionsFixture {
protected:
    void SetUp() override
    {
        MyOptionsFixture::SetUp();
        m_serverFile = m_tmp.filePath(QStringLiteral("server/Velto.db"));
        // The row holds just its id; the other columns are NULL until a test sets them, which is
        // also the state of an alert not yet read.
        ASSERT_TRUE(makeServerFile(m_serverFile,
                                   QStringLiteral("CREATE TABLE zmtOwnCompany (OwnCompanyID INTEGER PRIMARY KEY, "
                                                  "Zym_BannerFreqPerc REAL, AlertReadYN INTEGER, AlertMessage TEXT, "
                                                  "AlertFile TEXT, LastUpdatedTS TEXT, LastUpdatedByUserID INTEGER);"
                                                  "INSERT INTO zmtOwnCompany (OwnCompanyID) VALUES (7);"))
                        .ok());
        connectTo(sqliteOdbcDriver());
        // Selects the row the program reads, and must match the id inserted above.
        gnCompanyID = 7;
    }

    void TearDown() override
    {
        // The connection is global, so it is closed before the base fixture takes its part down
        // and does not pass to the next test.
        adoConnection_Close();
        MyOptionsFixture::TearDown();
    }

    void connectTo(const QString &driver)
    {
        // Writes the connection string in its separate parts, the password encrypted as the
        // program expects to find it. A later call replaces the settings, which is how a test
        // swaps in another driver. A failed ASSERT leaves just this helper, not the calling test.
        ASSERT_TRUE(writeServerConnection(iniPath(), QStringLiteral("DRIVER=") + driver + QStringLiteral(";SERVER=localhost"),
                                          QStringLiteral(";Database=") + m_serverFile, QStringLiteral(";UID=office"),
                                          QStringLiteral(";Password=") + SecretStore().encrypt(QStringLiteral("s3cret")).value())
                        .ok());
    }

    // The assignments become part of the SQL text; values given in binds fill their question marks
    // in order. It works on the file directly, so it needs no ODBC connection.
    void setRow(const QString &assignments, const QVariantList &binds = {})
    {
        runIn(m_serverFile, QStringLiteral("UPDATE zmtOwnCompany SET ") + assignments + QStringLiteral(" WHERE OwnCompanyID = 7"),
              binds);
    }
    QVariant rowField(const QString &field) const
    {
        return valueIn(m_serverFile, QStringLiteral("SELECT %1 FROM zmtOwnCompany WHERE OwnCompanyID = 7").arg(field));
    }

    QString m_serverFile;
};

TEST_F(MakerMessages, TheBannerOpensOnTheDrawsTheShareAllows)
{
    struct Case {
        const char *name;
        qint32 companyId;
        QVariant share;
        double draw;
        QStringList opened;
        QStringList errors;
    };
    // A share of 0.25 gives odds 4: the draw 0.3 makes 1.2, which rounds to 1 and opens the
    // banner, while 0.05 makes 0.2 and does not. Company 8 has no row and a NULL share has no
    // odds, and both pass silently. The share too small for its odds is the one case that shows an
    // error.
    const Case cases[] = {
        {"no row of the installation", 8, 0.25, 0.3, {}, {}},
        {"no share", 7, QVariant(), 0.3, {}, {}},
        {"a quarter, a draw that rounds to 1", 7, 0.25, 0.3, {kBanner}, {}},
        {"a quarter, a draw that rounds to 0", 7, 0.25, 0.05, {}, {}},
        {"a share of 2 or more never opens", 7, 2.0, 0.3, {}, {}},
        {"a share too small for the odds", 7, 1e-6, 0.3, {}, {QStringLiteral("Overflow")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The recorders add up over calls, so they are emptied for each case.
        m_ui.reset();
        m_opener.clear();
        gnCompanyID = c.companyId;
        setRow(QStringLiteral("Zym_BannerFreqPerc = ?"), {c.share});
        // Replaces the random draw by the case's number. The function holds a reference into the
        // local table; the fixture's TearDown removes it after the test.
        setBannerDraw([&c] { return c.draw; });
        ShowBannerPage();
        EXPECT_EQ(m_opener.opened(), c.opened);
        EXPECT_EQ(shown(UiCallKind::Error), c.errors);
        // The connection is opened for the call and closed again, also after the overflow.
        EXPECT_FALSE(gadoConnection().isOpen());
    }
}

TEST_F(MakerMessages, AnUnreachableServerShowsAndWritesNothing)
{
    // Overwrites the good settings from SetUp with a driver that cannot be loaded.
    connectTo(QStringLiteral("{No Such Driver}"));
    setRow(QStringLiteral("Zym_BannerFreqPerc = 1, AlertMessage = 'Hello'"));
    // Share 1 gives odds 1, and 0.7 rounds to 1, so the banner would open if the server could be
    // read.
    setBannerDraw([] { return 0.7; });
    ShowBannerPage();
    ShowAlertMessageOrFile();
    EXPECT_TRUE(m_opener.opened().isEmpty());
    EXPECT_TRUE(shown(UiCallKind::Confirm).isEmpty());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
    // Still NULL as created: an alert nobody could see is not marked as read.
    EXPECT_TRUE(rowField(QStringLiteral("AlertReadYN")).isNull());
}

TEST_F(MakerMessages, TheAlertIsShownOnceAndMarkedReadWhateverTheAnswer)
{
    struct Case {
        const char *name;
        QVariant message;
        QVariant file;
        QList<bool> answers;
        QStringList asked;
        QStringList opened;
    };
    const QString page = QStringLiteral("https://maker.example/Nuv/Zym/alerts/v3.htm");
    // The page opens only after a Yes to the message. A page with no message asks nothing, so that
    // case queues no answer and opens nothing.
    const Case cases[] = {
        {"answered yes: its page opens", QStringLiteral("Version 3 is out. Read about it?"), QStringLiteral("alerts/v3.htm"),
         {true}, {QStringLiteral("Version 3 is out. Read about it?")}, {page}},
        {"answered no: its page stays shut", QStringLiteral("Version 3 is out. Read about it?"),
         QStringLiteral("alerts/v3.htm"), {false}, {QStringLiteral("Version 3 is out. Read about it?")}, {}},
        {"a page without a message opens nothing", QVariant(), QStringLiteral("alerts/v3.htm"), {}, {}, {}},
        {"a message without a page", QStringLiteral("Closed on Friday"), QVariant(), {true},
         {QStringLiteral("Closed on Friday")}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        m_opener.clear();
        // Makes the alert unread and clears the update fields, so the values checked below must
        // come from this call.
        setRow(QStringLiteral("AlertReadYN = 0, AlertMessage = ?, AlertFile = ?, LastUpdatedTS = NULL, "
                              "LastUpdatedByUserID = NULL"),
               {c.message, c.file});
        for (bool answer : c.answers)
            m_ui.queueConfirm(answer);
        ShowAlertMessageOrFile();
        EXPECT_EQ(shown(UiCallKind::Confirm), c.asked);
        EXPECT_EQ(m_opener.opened(), c.opened);
        // The alert counts as read in each of these cases, also after a No and when there was no
        // message to show.
        EXPECT_EQ(rowField(QStringLiteral("AlertReadYN")).toInt(), 1);
        EXPECT_EQ(rowField(QStringLiteral("LastUpdatedByUserID")).toLongLong(), m_user);
        // Just the date is compared, since the exact time of the write is not known here.
        EXPECT_TRUE(rowField(QStringLiteral("LastUpdatedTS")).toString().startsWith(
            QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
        EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
        EXPECT_FALSE(gadoConnection().isOpen());

        // Read once: the next start shows nothing and writes nothing.
        m_ui.reset();
        // A text that is no date: any further update of the row would replace it. No answer is
        // queued, as no question may come.
        setRow(QStringLiteral("LastUpdatedTS = 'kept'"));
        ShowAlertMessageOrFile();
        EXPECT_TRUE(shown(UiCallKind::Confirm).isEmpty());
        EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
        EXPECT_EQ(rowField(QStringLiteral("LastUpdatedTS")).toString(), QStringLiteral("kept"));
    }
}

TEST_F(MakerMessages, AnAlertPageOffTheMakersSiteIsNotOpened)
{
    // The page's name comes from the server; the site it lies on is the setting's.
    setIni(QStringLiteral("Params"), QStringLiteral("MakerWebHost"), QStringLiteral("maker.example@elsewhere.example"));
    // In an address, what stands before the @ is a user name, so this setting would lead to the
    // host after it.
    setRow(QStringLiteral("AlertReadYN = 0, AlertMessage = 'Read this?', AlertFile = 'a.htm'"));
    // A Yes, so that the address check is all that stands between the alert and the browser.
    m_ui.queueConfirm(true);
    ShowAlertMessageOrFile();
    EXPECT_TRUE(m_opener.opened().isEmpty());
    ASSERT_EQ(shown(UiCallKind::Error).size(), 1);
    EXPECT_TRUE(shown(UiCallKind::Error).first().startsWith(QStringLiteral("The alert's page is not on the maker's web site")));
    // The refused page does not keep the alert unread, so it will not return at the next start.
    EXPECT_EQ(rowField(QStringLiteral("AlertReadYN")).toInt(), 1);
}

TEST_F(MakerMessages, OnlyHttpsAddressesOnTheConfiguredHostAreTheMakers)
{
    struct Case {
        const char *host;
        const char *address;
        bool makers;
    };
    // Scheme, host and port must all fit. The host is compared without regard to case, and a port
    // other than the usual one is accepted only when the setting names it. An address with a user
    // part is refused, even if the setting holds the same text, and an empty setting matches
    // nothing. A host that merely begins with the right name is another host.
    const Case cases[] = {
        {"maker.example", "https://maker.example/Nuv/Zym/a.htm", true},
        {"Maker.Example", "https://maker.example/Nuv/Zym/a.htm?ID=7", true},
        {"maker.example:8443", "https://maker.example:8443/Nuv/Zym/a.htm", true},
        {"maker.example", "https://maker.example:8443/Nuv/Zym/a.htm", false},
        {"maker.example", "http://maker.example/Nuv/Zym/a.htm", false},
        {"maker.example", "https://elsewhere.example/Nuv/Zym/a.htm", false},
        {"maker.example", "https://maker.example.elsewhere.example/a.htm", false},
        {"maker.example", "https://user@maker.example/a.htm", false},
        {"maker.example", "file:///etc/passwd", false},
        {"maker.example", "/Nuv/Zym/a.htm", false},
        {"", "https:///Nuv/Zym/a.htm", false},
        {"maker.example@elsewhere.example", "https://maker.example@elsewhere.example/Nuv/Zym/a.htm", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        setIni(QStringLiteral("Params"), QStringLiteral("MakerWebHost"), QString::fromLatin1(c.host));
        EXPECT_EQ(isMakerAddress(QString::fromLatin1(c.address)), c.makers);
    }
}

TEST_F(MakerMessages, TheDownloadPageQuitsTheFilerOnlyWhenAsked)
{
    const QString question =
        QStringLiteral("Download Zym Filer Update? (this will take you to a web page, and quit Zym Filer)");
    // After a No, neither the browser nor the end of the program may follow.
    m_ui.queueConfirm(false);
    zDownloadUpdate(nullptr);
    EXPECT_EQ(shown(UiCallKind::Confirm), QStringList{question});
    EXPECT_TRUE(m_opener.opened().isEmpty());
    EXPECT_FALSE(filerProgramEnded());

    // No browser starts: the filer goes all the same.
    m_opener.setResult(Error{QStringLiteral("no browser")});
    m_ui.queueConfirm(true);
    zDownloadUpdate(nullptr);
    EXPECT_EQ(m_opener.opened(), QStringList{QStringLiteral("https://maker.example/Zym/download_install.htm")});
    EXPECT_TRUE(filerProgramEnded());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(MakerMessages, WithoutTheMakersSiteTheDownloadSaysSoAndTheFilerStays)
{
    // Unlike a browser that fails to start, a missing site keeps the filer running: there is no
    // address to send the user to, and the error names the setting to fill in.
    setIni(QStringLiteral("Params"), QStringLiteral("MakerWebHost"), QString());
    m_ui.queueConfirm(true);
    zDownloadUpdate(nullptr);
    EXPECT_TRUE(m_opener.opened().isEmpty());
    EXPECT_FALSE(filerProgramEnded());
    ASSERT_EQ(shown(UiCallKind::Error).size(), 1);
    EXPECT_TRUE(shown(UiCallKind::Error).first().contains(QStringLiteral("MakerWebHost")));
}

} // namespace
} // namespace zym::test
