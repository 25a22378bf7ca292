// Tests of the silent log-on, the first-run and data set-ups, the clearing of demonstration data and the data folder search.
#include "filer/core/FirstRunSetUp.h"

#include "filer/core/Globals.h"
#include "filer/core/Logon.h"
#include "tests/filer/core/FilerWorkFixture.h"

#include "common/ParamIni.h"
#include "common/SystemHelpers.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace zym::test {
namespace {

// Checks the log-on and set-up functions against real data files, with the user interface and the
// outside entry points replaced by recorders. A case first puts the office into a state through
// the fixture and m_office, then calls one function of the filer and reads the result back from
// the main file, the e-mail file or the settings. Shown errors, questions asked and recorded calls
// are compared too, so an unwanted side effect fails a case as surely as a wrong value. Answers to
// questions must be queued before the call.
class FilerSetUp : public FilerWorkFixture {
protected:
    QVariant param(const QString &name) const
    {
        return valueIn(layout().mainFile(), QStringLiteral("SELECT ParamValue FROM Param WHERE ParamName = ?"), {name});
    }
    QVariant mailbox(const QString &field) const
    {
        // Reads the row of m_mailbox, so addLoggedOnUserWithMailbox has to run first; before that
        // the ID is 0.
        return valueIn(layout().emailFile(), QStringLiteral("SELECT %1 FROM zmtMailbox WHERE MailboxID = ?").arg(field),
                       {m_mailbox});
    }
    QString login() const { return Get_WindowsUserName(); }
};

// ---- zLogon_Auto ----

TEST_F(FilerSetUp, TheSilentLogOnOfAKnownUserChangesNothingButAnEmptyExchangeServerName)
{
    addLoggedOnUserWithMailbox();
    m_entry.profile.exchangeServerName = QStringLiteral("mail.example.com");
    // Kept as a witness: if the log-on rewrote the user row and stamped it, the comparison after
    // the call would differ.
    const QVariant before = valueIn(layout().mainFile(), QStringLiteral("SELECT LastUpdatedTS FROM zmtUser"));

    zLogon_Auto();

    EXPECT_EQ(gnMailboxID, m_mailbox);
    EXPECT_EQ(gnUserIDNo, 0); // left to zLogon
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT LastUpdatedTS FROM zmtUser")), before);
    EXPECT_EQ(countIn(layout().emailFile(), QStringLiteral("SELECT count(*) FROM zmtMailbox")), 1);
    EXPECT_EQ(param(QStringLiteral("ExchangeServerName")), QVariant(QStringLiteral("mail.example.com")));

    // The second log-on offers another server name. The stored one must win, which shows that the
    // profile fills the parameter only while it is empty.
    m_entry.profile.exchangeServerName = QStringLiteral("other.example.com");
    zLogon_Auto();
    EXPECT_EQ(param(QStringLiteral("ExchangeServerName")), QVariant(QStringLiteral("mail.example.com")));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
    EXPECT_TRUE(m_ui.callsOf(UiCallKind::Confirm).empty());
}

TEST_F(FilerSetUp, TheSilentLogOnMakesUserAndMailboxFromTheLoginAndTheProfile)
{
    // Another user's mailbox holds number 4: the new one is numbered after it.
    Result<qint64> other = m_office.addUser(QStringLiteral("other"), QStringLiteral("O"), QStringLiteral("Ther"), QString(), true);
    ASSERT_TRUE(other);
    ASSERT_TRUE(m_office.addMailbox(other.value(), QStringLiteral("Other"), QString(), QStringLiteral("other")));
    // No WHERE is needed, as this is the only mailbox so far. The number is set to 4 so that the
    // expected 5 can only come from counting on from the highest number, not from counting rows,
    // which would give 2.
    runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET MailboxNo = 4"));
    m_entry.profile.mailboxName = QStringLiteral("Pat Jones");
    m_entry.profile.storeName = QStringLiteral("Pat Store");

    zLogon_Auto();

    const qint64 user =
        valueIn(layout().mainFile(), QStringLiteral("SELECT UserIDNo FROM zmtUser WHERE WindowsUserID = ?"), {login()}).toLongLong();
    ASSERT_NE(user, 0);
    // The columns are joined into one string, so a single comparison covers them all. In SQLite a
    // Null in any part makes the whole result Null, so an unset column fails the check as well.
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT UserID || '|' || LastName || '|' || AutoLogonYN || '|' || "
                                                          "UserLevelID FROM zmtUser WHERE UserIDNo = ?"),
                      {user})
                  .toString(),
              login() + QLatin1Char('|') + login() + QStringLiteral("|1|4")); // an administrator exists: level 4
    ASSERT_NE(gnMailboxID, 0);
    // Reads user, number, name, store and the synchronising flag as one string; with user 2, say,
    // it must be 2|5|Pat Jones|Pat Store|1.
    EXPECT_EQ(valueIn(layout().emailFile(), QStringLiteral("SELECT UserIDNo || '|' || MailboxNo || '|' || MailboxName || '|' || "
                                                           "EmailStore || '|' || SynchActiveYN FROM zmtMailbox WHERE MailboxID = ?"),
                      {gnMailboxID})
                  .toString(),
              QStringLiteral("%1|5|Pat Jones|Pat Store|1").arg(user));
}

TEST_F(FilerSetUp, TheSilentLogOnNeverTakesOverAUserLinkedToNoLogin)
{
    Result<qint64> user = m_office.addUser(login(), QStringLiteral("Boss"), QStringLiteral("Admin"), QString(), true);
    ASSERT_TRUE(user);
    // The user still carries the login as its User ID but is linked to no Windows login. Looking
    // up the login therefore finds nobody, while making a new user runs into the taken User ID.
    runIn(layout().mainFile(), QStringLiteral("UPDATE zmtUser SET WindowsUserID = NULL"));

    zLogon_Auto();

    EXPECT_TRUE(valueIn(layout().mainFile(), QStringLiteral("SELECT WindowsUserID FROM zmtUser")).isNull());
    // Still one row: the refused user was neither linked nor added a second time.
    EXPECT_EQ(countIn(layout().mainFile(), QStringLiteral("SELECT count(*) FROM zmtUser")), 1);
    EXPECT_EQ(gnMailboxID, 0);
    // The whole list is compared, so order counts: first the refusal of the new user, then the
    // missing mailbox that follows from it.
    EXPECT_EQ(shown(UiCallKind::Error),
              (QStringList{QStringLiteral("User ID '") + login() + QStringLiteral("' already exists!"),
                           QStringLiteral("No MailboxID found for Windows User:- ") + login() +
                               QStringLiteral(". Please update Mailboxes")}));
}

TEST_F(FilerSetUp, OnlyTheFirstUserOfAnInstallationWithoutAnAdministratorBecomesOne)
{
    // Three states in turn. With no users the level is 1; with a deactivated administrator it is
    // still 1, because that one does not count; with an active one it drops to 4.
    EXPECT_EQ(levelForUnconfirmedUser(), 1);
    Result<qint64> retired = m_office.addUser(QStringLiteral("old"), QString(), QString(), QString(), true);
    ASSERT_TRUE(retired);
    runIn(layout().mainFile(), QStringLiteral("UPDATE zmtUser SET DeactivatedYN = 1"));
    EXPECT_EQ(levelForUnconfirmedUser(), 1);
    ASSERT_TRUE(m_office.addUser(QStringLiteral("boss"), QString(), QString(), QString(), true));
    EXPECT_EQ(levelForUnconfirmedUser(), 4);
}

TEST_F(FilerSetUp, ANewPCUserIsNotMadeAdministratorWhenTheInstallationHasOne)
{
    ASSERT_TRUE(m_office.addUser(QStringLiteral("boss"), QString(), QString(), QString(), true));
    // The return value must not be 0, and the level is then read from the row itself, so both the
    // result and what was stored are checked.
    EXPECT_NE(zLogon_NewUser(login(), true), 0);
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT UserLevelID FROM zmtUser WHERE UserID = ?"), {login()}),
              QVariant(4));
    EXPECT_TRUE(m_ui.calls().empty());
}

// ---- zClearLocalTables ----

struct ClearCase {
    // Becomes the last part of the test's name, so it may hold only letters and digits.
    const char *name;
    bool markedDemo;
    int emails;
    std::optional<bool> answer; // nullopt: no question is asked
    bool cleared;
};

// Joins the office fixture with a ClearCase, so each row of the table below runs on an office of
// its own.
class FilerClearLocalTables : public FilerSetUp, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(FilerClearLocalTables, OnlyConfirmedDemonstrationDataIsCleared)
{
    if (GetParam().markedDemo) {
        ASSERT_TRUE(m_office.setParam(QStringLiteral("DemoDataYN"), QStringLiteral("-1")));
    }
    QList<qint64> emails;
    for (int i = 0; i < GetParam().emails; ++i)
        emails << addEmail({});
    const QString email = layout().emailFile();
    // From here one row goes into each of the seven linked tables, whatever the number of e-mails.
    // That is why a single expected count, 1 or 0, serves for all of them later.
    runIn(email, QStringLiteral("INSERT INTO EmailFile (EmailID, FileName) VALUES (1, 'a.pdf')"));
    runIn(email, QStringLiteral("INSERT INTO EmailCompanyContact (EmailID) VALUES (1)"));
    runIn(email, QStringLiteral("INSERT INTO EmailFolder (CompanyContactID, JobID) VALUES (1, -1)"));
    runIn(email, QStringLiteral("INSERT INTO zmtMailboxGroup (MailboxID, GroupID) VALUES (1, 1)"));
    const QString action = layout().actionFile();
    runIn(action, QStringLiteral("INSERT INTO Action (ActionID) VALUES (1)"));
    runIn(action, QStringLiteral("INSERT INTO ActionFile (ActionID) VALUES (1)"));
    runIn(action, QStringLiteral("INSERT INTO ActionCompanyContact (ActionID) VALUES (1)"));
    if (GetParam().answer)
        m_ui.queueConfirm(*GetParam().answer);

    zClearLocalTables();

    // Counts the questions as well as their effect: a case without an answer must not ask at all,
    // rather than ask and be refused.
    EXPECT_EQ(m_ui.callsOf(UiCallKind::Confirm).size(), GetParam().answer ? 1U : 0U);
    const qint64 left = GetParam().cleared ? 0 : 1;
    EXPECT_EQ(countIn(email, QStringLiteral("SELECT count(*) FROM Email")), GetParam().cleared ? 0 : GetParam().emails);
    for (const char *table : {"EmailFile", "EmailCompanyContact", "EmailFolder", "zmtMailboxGroup"})
        EXPECT_EQ(countIn(email, QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)), left) << table;
    for (const char *table : {"Action", "ActionFile", "ActionCompanyContact"})
        EXPECT_EQ(countIn(action, QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)), left) << table;
    // The mark has to go together with the data. After a confirmed clearing the office no longer
    // counts as demonstration data, while a declined one keeps its mark.
    EXPECT_EQ(isDemonstrationData(), GetParam().markedDemo && !GetParam().cleared);
    // Expected once in all four cases, so the group update runs even where nothing is cleared.
    EXPECT_EQ(m_entry.calls, (QStringList{QStringLiteral("Update_PrimaryGroupID(0, 0)")}));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
    // Reading the mark adds no row to an office that has none.
    if (!GetParam().markedDemo) {
        EXPECT_EQ(countIn(layout().mainFile(), QStringLiteral("SELECT count(*) FROM Param WHERE ParamName = 'DemoDataYN'")), 0);
    }
}

// 99 and 100 e-mails sit on either side of the limit. With 99 the question is asked, and a yes
// brings every count to 0; with 100 no question comes, so all 100 e-mails and the single linked
// rows stay.
INSTANTIATE_TEST_SUITE_P(Offices, FilerClearLocalTables,
                         ::testing::Values(ClearCase{"DemoConfirmed", true, 99, true, true},
                                           ClearCase{"DemoDeclined", true, 5, false, false},
                                           ClearCase{"DemoWithLiveMail", true, 100, std::nullopt, false},
                                           ClearCase{"RealOffice", false, 5, std::nullopt, false}),
                         [](const auto &test) { return std::string(test.param.name); });

TEST_F(FilerSetUp, AnEmailFileWithoutMailboxGroupsIsClearedWithoutAnError)
{
    // The mark is written as True here and as -1 in the cases above; both must be read as set.
    ASSERT_TRUE(m_office.setParam(QStringLiteral("DemoDataYN"), QStringLiteral("True")));
    addEmail({});
    // With the table gone, a plain delete from it would fail, so the clearing has to cope with its
    // absence and still empty the rest.
    runIn(layout().emailFile(), QStringLiteral("DROP TABLE zmtMailboxGroup"));
    m_ui.queueConfirm(true);

    zClearLocalTables();

    EXPECT_EQ(countIn(layout().emailFile(), QStringLiteral("SELECT count(*) FROM Email")), 0);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

// ---- zSetUpData and its parts ----

TEST_F(FilerSetUp, WithoutAMailboxTheDataSetUpChangesNothing)
{
    // No user or mailbox has been added, so the set-up must stop at its first check. The empty
    // Param table shows that it did so before writing any defaults.
    zSetUpData();
    EXPECT_EQ(shown(UiCallKind::Error), (QStringList{QStringLiteral("No Mailbox is connected yet to your Windows User ID")}));
    EXPECT_EQ(countIn(layout().mainFile(), QStringLiteral("SELECT count(*) FROM Param")), 0);
}

TEST_F(FilerSetUp, TheParameterDefaultsFillOnlyWhatIsMissing)
{
    // These three rows tell the cases apart: 5 and 0 are values and stay, while the empty
    // StandAloneYN counts as missing and gets its default of -1.
    ASSERT_TRUE(m_office.setParam(QStringLiteral("ZymTimerIntervalMinutes"), QStringLiteral("5")));
    ASSERT_TRUE(m_office.setParam(QStringLiteral("FileToCRMYN"), QStringLiteral("0")));
    ASSERT_TRUE(m_office.setParam(QStringLiteral("StandAloneYN"), QString())); // set, but empty

    zSetUpData_Params();

    EXPECT_EQ(param(QStringLiteral("ZymTimerIntervalMinutes")), QVariant(QStringLiteral("5")));
    EXPECT_EQ(param(QStringLiteral("FileToCRMYN")), QVariant(QStringLiteral("0")));
    EXPECT_EQ(param(QStringLiteral("StandAloneYN")), QVariant(QStringLiteral("-1")));
    EXPECT_EQ(param(QStringLiteral("ZymTimerActivatedYN")), QVariant(QStringLiteral("-1")));
    EXPECT_EQ(param(QStringLiteral("HostedExchangeYN")), QVariant(QStringLiteral("0")));
    EXPECT_EQ(param(QStringLiteral("CompanyID_Internal")), QVariant(QStringLiteral("1")));
    EXPECT_EQ(param(QStringLiteral("ExploreFolderName_Mail_Internal")), QVariant(QStringLiteral("Internal")));
    // The total includes the three rows set above. A default added to or taken from
    // zSetUpData_Params changes this number, here and after the second run.
    EXPECT_EQ(countIn(layout().mainFile(), QStringLiteral("SELECT count(*) FROM Param")), 22);
    // The office's logging switch is set, so it stays.
    EXPECT_EQ(Get_ParamINI(QString(), QString(), QStringLiteral("Params"), QStringLiteral("prmGetf_ActivateLoggingYN")),
              QStringLiteral("YES"));

    // A second run writes nothing over a value set since.
    runIn(layout().mainFile(), QStringLiteral("UPDATE Param SET ParamValue = '7' WHERE ParamName = 'ZymTimerIntervalMinutes'"));
    zSetUpData_Params();
    EXPECT_EQ(param(QStringLiteral("ZymTimerIntervalMinutes")), QVariant(QStringLiteral("7")));
    EXPECT_EQ(countIn(layout().mainFile(), QStringLiteral("SELECT count(*) FROM Param")), 22);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(FilerSetUp, AMissingLoggingSwitchIsWrittenOff)
{
    QFile ini(iniPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(ini.readAll());
    ini.close();
    // Takes out the whole line with its line break, so the key is absent rather than present with
    // an empty value.
    text.remove(QRegularExpression(QStringLiteral("prmGetf_ActivateLoggingYN=[^\\n]*\\n")));
    // The file must be closed before it can be opened again in another mode. Truncating matters
    // because the new text is shorter, and the old tail would otherwise remain.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(text.toUtf8());
    // Closing writes out what is still buffered, so the set-up reads the shortened text.
    ini.close();

    zSetUpData_Params();

    EXPECT_EQ(Get_ParamINI(QString(), QString(), QStringLiteral("Params"), QStringLiteral("prmGetf_ActivateLoggingYN")),
              QStringLiteral("NO"));
}

TEST_F(FilerSetUp, ANewMailboxGetsItsDefaults)
{
    addLoggedOnUserWithMailbox();
    // Cleared by hand so that the 90 expected below has to come from the set-up.
    runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET EmailListAgeDays = NULL"));
    // The day is taken before and after the call because midnight may fall between them. If the
    // run starts late on 10 March and ends on the 11th, a start date of either 9 or 10 March is
    // accepted.
    const QDate before = QDate::currentDate();

    zSetUpData_Mailbox(static_cast<qint32>(m_mailbox));

    const QDate after = QDate::currentDate();
    EXPECT_EQ(mailbox(QStringLiteral("ZymTimerOnYN")), QVariant(1));
    EXPECT_EQ(mailbox(QStringLiteral("ZymTimerIntervalMinutes")), QVariant(15));
    EXPECT_EQ(mailbox(QStringLiteral("EmailListAgeDays")), QVariant(90));
    EXPECT_EQ(mailbox(QStringLiteral("MailboxPassword")), QVariant(QStringLiteral("")));
    const QString start = mailbox(QStringLiteral("EmailActionLink_StartDate")).toString();
    EXPECT_TRUE(start == before.addDays(-1).toString(Qt::ISODate) + QStringLiteral(" 00:00:00") ||
                start == after.addDays(-1).toString(Qt::ISODate) + QStringLiteral(" 00:00:00"))
        << start.toStdString();
}

TEST_F(FilerSetUp, AMailboxSetUpEarlierKeepsItsSettingsAndItsPassword)
{
    addLoggedOnUserWithMailbox();
    // Each value differs from the default of a new mailbox, such as 30 against 15 minutes and 10
    // against 90 days, so an overwrite would show. The 0 for the timer checks that switched off is
    // not taken for unset.
    runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET ZymTimerOnYN = 0, ZymTimerIntervalMinutes = 30, "
                                               "EmailActionLink_StartDate = '2020-01-01 00:00:00', EmailListAgeDays = 10, "
                                               "MailboxPassword = 'enc1:sealed'"));

    zSetUpData_Mailbox(static_cast<qint32>(m_mailbox));

    EXPECT_EQ(mailbox(QStringLiteral("ZymTimerOnYN")), QVariant(0));
    EXPECT_EQ(mailbox(QStringLiteral("ZymTimerIntervalMinutes")), QVariant(30));
    EXPECT_EQ(mailbox(QStringLiteral("EmailActionLink_StartDate")), QVariant(QStringLiteral("2020-01-01 00:00:00")));
    EXPECT_EQ(mailbox(QStringLiteral("EmailListAgeDays")), QVariant(10));
    EXPECT_EQ(mailbox(QStringLiteral("MailboxPassword")), QVariant(QStringLiteral("enc1:sealed")));
}

TEST_F(FilerSetUp, TheDocumentFoldersAreMadeWithTheirParents)
{
    // One path ends in a slash and the other does not, and the folders above them do not exist
    // yet, so making only the last level would fail.
    const QString company = m_tmp.path() + QStringLiteral("/docs/Companies/");
    const QString job = m_tmp.path() + QStringLiteral("/jobs/all/Jobs");
    ASSERT_TRUE(m_office.setParam(QStringLiteral("DocPathCompany"), company));
    ASSERT_TRUE(m_office.setParam(QStringLiteral("DocPathJob"), job));

    zSetUpData_Paths();

    EXPECT_TRUE(QDir(company).exists());
    EXPECT_TRUE(QDir(job).exists());
}

TEST_F(FilerSetUp, TheSiteSetUpWithoutTheTimerRegistersNoTaskButImports)
{
    addLoggedOnUserWithMailbox();
    // The fixture leaves the globals alone, so the current mailbox is set here by hand.
    gnMailboxID = static_cast<qint32>(m_mailbox);
    // Must be set before the call: where this parameter is missing, the defaults write -1, which
    // switches the timer on.
    ASSERT_TRUE(m_office.setParam(QStringLiteral("ZymTimerActivatedYN"), QStringLiteral("0")));

    EXPECT_TRUE(zNewSite_SetUp());

    // Comparing the whole list proves both halves of the test's name: the import was called once
    // for this mailbox, and no other entry point was recorded.
    EXPECT_EQ(m_entry.calls, (QStringList{QStringLiteral("ZymAgent_Import(%1, auto)").arg(m_mailbox)}));
    EXPECT_FALSE(m_ui.statusVisible());
}

// ---- The data folder search ----

TEST_F(FilerSetUp, TheDataFolderIsTakenFromTheFirstBaseFolderThatHasIt)
{
    const QString q = m_tmp.path() + QStringLiteral("/q");
    const QString g = m_tmp.path() + QStringLiteral("/g");
    // Both folders get the file, so the order of the search decides. The path is made relative
    // first because m_tmp.write is given names below the temporary folder.
    for (const QString &base : {q, g})
        m_tmp.write(QDir(m_tmp.path()).relativeFilePath(base) + QStringLiteral("/velto/data/CrmData.db"), "x");
    // The setting mixes the forms that must be handled: a folder that does not exist, spaces
    // around a separator, a relative path, and a base with a closing slash.
    setIni(QStringLiteral("DataLink"), QStringLiteral("DataSearchFolders"),
           m_tmp.path() + QStringLiteral("/none ; relative/folder;") + q + QStringLiteral("/;") + g);

    // The base ends in a slash and the wanted path begins with one, yet only one may remain
    // between them. The second search finds the file nowhere and gives an empty string.
    EXPECT_EQ(Getf_DataDrive(QStringLiteral("/velto/data/"), QStringLiteral("CrmData.db")), q + QStringLiteral("/velto/data/"));
    EXPECT_EQ(Getf_DataDrive(QStringLiteral("/velto/data/"), QStringLiteral("Other.db")), QString());
    // Spaces are trimmed and the relative entry is dropped, but the folder that does not exist
    // stays in the list; it is passed over only when a file is looked for.
    EXPECT_EQ(dataSearchFolders(), (QStringList{m_tmp.path() + QStringLiteral("/none"), q + QStringLiteral("/"), g}));
}

TEST_F(FilerSetUp, WithoutASettingTheUsualMountPlacesAreSearched)
{
    // The order is part of the check, since the first folder that holds the file wins; the root
    // comes last.
    EXPECT_EQ(dataSearchFolders(), (QStringList{QStringLiteral("/mnt"), QStringLiteral("/media"), QStringLiteral("/srv"),
                                                QDir::homePath(), QStringLiteral("/")}));
}

TEST_F(FilerSetUp, APresentMainDataFileKeepsItsPaths)
{
    // A search folder is set, so a search would be possible; the stored path must stay all the
    // same, because the main data file is already found there.
    setIni(QStringLiteral("DataLink"), QStringLiteral("DataSearchFolders"), m_tmp.path());
    zSetDefaultPaths();
    EXPECT_EQ(Get_ParamINI(QString(), QString(), QStringLiteral("DataLink"), QStringLiteral("DataFilePath")),
              layout().dataFolder);
}

} // namespace
} // namespace zym::test
