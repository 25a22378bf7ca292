// Tests of the mailbox getters (the password among them) and of the current user's number.
#include "filer/core/MailboxUserGets.h"

#include "filer/core/DataFiles.h"
#include "filer/core/Globals.h"
#include "tests/filer/core/FilerDataFixture.h"

#include "common/Log.h"
#include "common/SystemHelpers.h"
#include "common/ValueHelpers.h"

#include "platform/secrets/SecretStore.h"

#include <QFile>

namespace zym::test {
namespace {

// Checks how mailbox fields, the mail-store password and the current user's number are read back
// from real data files. The mailbox fixture adds a logged-on user and one mailbox before each
// test, keeps their ids, and lets a test overwrite the stored password so that sealed and plain
// forms can be tried. The tests call the getters, setting gnMailboxID where a getter works on the
// current mailbox, and compare the result as well as the reports recorded in m_ui. The second
// fixture adds no user, so each of its tests decides when one appears.
class FilerMailboxGets : public FilerDataFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the user and the mailbox are added to what it
        // prepares.
        FilerDataFixture::SetUp();
        m_user = addLoggedOnUser();
        Result<qint64> mailbox = m_office.addMailbox(m_user, QStringLiteral("Pat's box"), QStringLiteral("pat@example.com"),
                                                     QStringLiteral("pat"));
        // A fatal failure in SetUp keeps the test body from running, and it returns before value()
        // is taken from a failed result.
        ASSERT_TRUE(mailbox) << mailbox.errorText().toStdString();
        m_mailbox = static_cast<qint32>(mailbox.value());
    }
    void storePassword(const QString &stored)
    {
        // Written straight into the table with bound values, so the stored text is exactly what
        // the test gives, quotes included.
        runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET MailboxPassword = ? WHERE MailboxID = ?"),
              {stored, m_mailbox});
    }

    qint64 m_user = 0;
    qint32 m_mailbox = 0;
};

TEST_F(FilerMailboxGets, WithoutACurrentMailboxNothingIsReadAndTheResultIsEmpty)
{
    EXPECT_TRUE(isEmptyValue(Get_ParamMB(QStringLiteral("MailboxName"))));
    // Checked right after the first getter: no cached handle means the call ended without opening
    // the e-mail file.
    EXPECT_EQ(filerDataFiles().cached(DatabaseKind::Email), nullptr);
    EXPECT_EQ(prmGetf_MailboxName(0), QString());
    EXPECT_EQ(prmGetf_MailboxPassword(0), QString());
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(FilerMailboxGets, TheFieldsOfTheCurrentAndOfAnyMailbox)
{
    // Get_MailboxID and Get_ParamMB take the mailbox from this global; the prmGetf_ getters are
    // given the id as an argument instead.
    gnMailboxID = m_mailbox;
    EXPECT_EQ(Get_MailboxID(), m_mailbox);
    EXPECT_EQ(Get_ParamMB(QStringLiteral("MailboxName")), QVariant(QStringLiteral("Pat's box")));
    // SetUp names no age, so 30 is what a mailbox added this way starts with.
    EXPECT_EQ(Get_ParamMB(QStringLiteral("EmailListAgeDays")).toInt(), 30);
    EXPECT_EQ(Get_ParamMB(QStringLiteral("ZymTimerIntervalMinutes")), QVariant(QStringLiteral(""))); // Null reads as empty
    EXPECT_EQ(prmGetf_EmailStore(m_mailbox), QStringLiteral("pat"));
    EXPECT_EQ(prmGetf_MailboxName(m_mailbox), QStringLiteral("Pat's box"));
    EXPECT_EQ(prmGetf_OutlookPSTFile(m_mailbox), m_office.mailboxStore(QStringLiteral("pat")));
    // No row with that id: an empty text, and nothing reported.
    EXPECT_EQ(prmGetf_Mailbox_FieldValue2(m_mailbox + 5, QStringLiteral("MailboxName")), QVariant(QStringLiteral("")));
    // Only one mailbox was added, so its id plus 5 cannot match a row.
    EXPECT_EQ(prmGetf_EmailStore(m_mailbox + 5), QString());
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(FilerMailboxGets, AFieldTheRowLacksIsReportedWithTheGettersName)
{
    gnMailboxID = m_mailbox;
    EXPECT_TRUE(isEmptyValue(Get_ParamMB(QStringLiteral("NoSuchField"))));
    EXPECT_TRUE(isEmptyValue(prmGetf_Mailbox_FieldValue2(m_mailbox, QStringLiteral("NoSuchField"))));
    // Here the row exists and only the field is missing, which is an error, unlike an unknown id.
    // The list is compared whole and in call order, so an extra report would fail too.
    EXPECT_EQ(shown(UiCallKind::Error),
              (QStringList{QStringLiteral("Get_ParamMB(): Item not found in this collection: no field NoSuchField"),
                           QStringLiteral("prmGetf_Mailbox_FieldValue2(): Item not found in this collection: no field NoSuchField")}));
}

TEST_F(FilerMailboxGets, TheLookupOnTheEmailFileComparesNumbersAsNumbersAndTextsAsTexts)
{
    // The arguments are table, result field, key and key field. The key is a number here, so it is
    // compared with MailboxID as one.
    EXPECT_EQ(Getf_Find_MailboxDB(QStringLiteral("zmtMailbox"), QStringLiteral("MailboxID"), m_mailbox,
                                  QStringLiteral("MailboxID")).toInt(),
              m_mailbox);
    // The stored name is "Pat's box": the match ignores case, and the apostrophe in the key does
    // not disturb the lookup.
    EXPECT_EQ(Getf_Find_MailboxDB(QStringLiteral("zmtMailbox"), QStringLiteral("MailboxID"), QStringLiteral("PAT'S BOX"),
                                  QStringLiteral("MailboxName")).toInt(),
              m_mailbox);
    EXPECT_TRUE(isEmptyValue(Getf_Find_MailboxDB(QStringLiteral("zmtMailbox"), QStringLiteral("MailboxID"), nullValue(),
                                                 QStringLiteral("MailboxID"))));
    // Pasted into the statement, this key could make the condition hold for every row. The empty
    // result shows that it is compared as one plain text.
    EXPECT_TRUE(isEmptyValue(Getf_Find_MailboxDB(QStringLiteral("zmtMailbox"), QStringLiteral("MailboxID"),
                                                 QStringLiteral("x' OR 1=1 --"), QStringLiteral("MailboxName"))));
    // The cached handles are closed after the file is removed, so the next lookup has to open it
    // again and fails. The reset drops earlier calls, which leaves the count below to that lookup
    // alone.
    ASSERT_TRUE(QFile::remove(layout().emailFile()));
    closeFilerDataFiles();
    m_ui.reset();
    EXPECT_TRUE(isEmptyValue(Getf_Find_MailboxDB(QStringLiteral("zmtMailbox"), QStringLiteral("MailboxID"), m_mailbox,
                                                 QStringLiteral("MailboxID"))));
    EXPECT_EQ(shown(UiCallKind::Message).size(), 1); // the e-mail handle's own report
}

TEST_F(FilerMailboxGets, ASealedPasswordIsOpenedForTheLogOnAndShownNowhere)
{
    // Quotes, a semicolon and dashes in the password show that it comes through sealing, storing
    // and opening unchanged.
    const QString password = QStringLiteral("Hunter2'\"; --");
    const Result<QString> sealed = SecretStore().encrypt(password);
    ASSERT_TRUE(sealed) << sealed.errorText().toStdString();
    storePassword(sealed.value());
    gnMailboxID = m_mailbox;
    // Logging is switched on and a first line written before the password is read, so the log
    // check at the end covers the time of the read.
    gfLoggingYN = true;
    LogIt(QStringLiteral("before"));

    EXPECT_EQ(prmGetf_MailboxPassword(m_mailbox), password);
    // The generic getter hands out the stored, sealed form only.
    EXPECT_EQ(Get_ParamMB(QStringLiteral("MailboxPassword")), QVariant(sealed.value()));
    EXPECT_TRUE(m_ui.calls().empty());
    EXPECT_FALSE(logText().contains(password));
}

TEST_F(FilerMailboxGets, APasswordSealedUnderAnotherKeyIsReportedWithoutItsValue)
{
    const QString password = QStringLiteral("correct horse");
    const Result<QString> sealed = SecretStore(m_tmp.path() + QStringLiteral("/other/secret.key")).encrypt(password);
    ASSERT_TRUE(sealed);
    storePassword(sealed.value());
    // Gives the default store a key of its own before the read, so that the failure comes from the
    // wrong key and not from a missing one.
    ASSERT_TRUE(SecretStore().encrypt(QStringLiteral("makes the default key")));
    gfLoggingYN = true;

    // A password that cannot be opened reads as an empty text, the same result as for no mailbox;
    // only the report tells the two apart.
    EXPECT_EQ(prmGetf_MailboxPassword(m_mailbox), QString());
    const QStringList errors = shown(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 1);
    // Only the start of the report is fixed here, up to the mailbox number; the reason after the
    // colon is left open.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("The mail-store password of mailbox %1 cannot be read: ").arg(m_mailbox)))
        << errors[0].toStdString();
    for (const QString &text : {everythingShown(), logText()}) {
        EXPECT_FALSE(text.contains(password));
        EXPECT_FALSE(text.contains(sealed.value()));
        EXPECT_FALSE(text.contains(sealed.value().mid(5, 12))); // no piece of the sealed form either
    }
    // The report did reach the log, so the checks above looked through a log that had something to
    // give away.
    EXPECT_TRUE(logText().contains(QStringLiteral("cannot be read")));
}

TEST_F(FilerMailboxGets, APasswordStoredBeforeSealingIsTakenAsItStands)
{
    storePassword(QStringLiteral("plain-old"));
    // A stored text that is not in sealed form is handed back unchanged and without a report.
    EXPECT_EQ(prmGetf_MailboxPassword(m_mailbox), QStringLiteral("plain-old"));
    EXPECT_TRUE(m_ui.calls().empty());
}

class FilerCurrentUser : public FilerDataFixture {};

TEST_F(FilerCurrentUser, ALoginNameWithoutAUserGivesZeroOnEveryCallAndSaysNothing)
{
    // A user with another login name is present, so 0 shows that the lookup goes by name and does
    // not settle for whatever row there is.
    ASSERT_TRUE(m_office.addUser(QStringLiteral("someone-else"), QStringLiteral("A"), QStringLiteral("B"), QString(), false));
    EXPECT_EQ(Get_UserIDNo(), 0);
    EXPECT_EQ(Get_UserIDNo(), 0);
    const qint64 user = addLoggedOnUser();
    // Not kept while 0: the next call looks again.
    EXPECT_EQ(Get_UserIDNo(), user);
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(FilerCurrentUser, TheFirstUserFoundIsKeptForTheRun)
{
    const qint64 first = addLoggedOnUser();
    addLoggedOnUser();
    // With two rows added, the lookup settles on the earlier one.
    EXPECT_EQ(Get_UserIDNo(), first);
    // The row is deleted directly in the file. The getter still gives its number, so it answers
    // from the kept value and does not query again.
    runIn(layout().mainFile(), QStringLiteral("DELETE FROM zmtUser WHERE UserIDNo = ?"), {first});
    EXPECT_EQ(Get_UserIDNo(), first);
}

TEST_F(FilerCurrentUser, LoadingAUserNumberThatNoRowHasForgetsTheUserAndSaysSo)
{
    const qint64 user = addLoggedOnUser();
    zUser_Load(static_cast<qint32>(user));
    EXPECT_EQ(Get_UserIDNo(), user);
    zUser_Load(static_cast<qint32>(user + 50));
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("User ID or Password not found.")});
    // The count stays at 1 from the call before: loading number 0 adds no report.
    zUser_Load(0);
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
}

TEST_F(FilerCurrentUser, LevelAndIdComeFromTheLogOnsGlobals)
{
    // No user row is added in this test, so both answers can come only from the globals.
    gnUserLevelID = 3;
    gsUserID = QStringLiteral("pjones");
    EXPECT_EQ(Get_UserIDLEvelID(), 3);
    EXPECT_EQ(Get_UserID(), QStringLiteral("pjones"));
}

TEST_F(FilerCurrentUser, LogLinesCarryTheCurrentUsersNumber)
{
    const qint64 user = addLoggedOnUser();
    gfLoggingYN = true;
    // Nothing asked for the user number beforehand; LogIt gets it by itself for the line it
    // writes.
    LogIt(QStringLiteral("hello"));
    EXPECT_TRUE(logText().contains(QStringLiteral(" | UserIDNo: %1 | hello").arg(user))) << logText().toStdString();
}

TEST_F(FilerCurrentUser, WithoutTheMainFileTheLogStillWritesItsLine)
{
    // The user cannot be looked up without this file. The log line falls back to number 0 and is
    // written all the same.
    ASSERT_TRUE(QFile::remove(layout().mainFile()));
    gfLoggingYN = true;
    LogIt(QStringLiteral("still here"));
    EXPECT_TRUE(logText().contains(QStringLiteral(" | UserIDNo: 0 | still here"))) << logText().toStdString();
    EXPECT_EQ(Get_UserIDNo(), 0);
}

} // namespace
} // namespace zym::test
