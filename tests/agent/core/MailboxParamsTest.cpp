// Tests of the agent's mailbox, folder-name and filing parameters: defaults and write-backs as a table, the asking getter, the row limit.
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentServices.h"
#include "agent/core/FilingParams.h"
#include "agent/core/MailboxParams.h"

#include "common/FileHelpers.h"
#include "common/ValueHelpers.h"
#include "tests/agent/core/AgentFixture.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace zym::test {
namespace {

// Checks where the agent's mailbox and filing parameters come from and what reading them leaves
// behind. The folder and server names kept in Param are read there first; where there is no row,
// an INI value or a default is used and stored in Param, so the next read is settled by the table.
// Other settings stay in the INI file: PersonalYN may ask the user for a value, and RowNoMax is
// cached until clearMailboxParamCaches() is called. Because the getters write back, rows and keys
// have to be reset between cases.
class MailboxParams : public AgentFixture {
protected:
    // nullopt means that there is no row. A NULL value and an empty text both come back as an
    // empty string, so a test that must tell them apart has to ask in SQL.
    std::optional<QString> paramValue(const QString &name)
    {
        Result<QList<QVariantMap>> rows =
            mainDb().query(QStringLiteral("SELECT ParamValue FROM Param WHERE ParamName = ?"), {name});
        EXPECT_TRUE(rows.ok());
        if (!rows.ok() || rows.value().isEmpty())
            return std::nullopt;
        return rows.value().first().value(QStringLiteral("ParamValue")).toString();
    }
    void setParam(const QString &name, const QString &value)
    {
        mainExec(QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {name});
        ASSERT_TRUE(office().setParam(name, value).ok());
    }
    // This clears the whole table and not just the names a case lists, since a getter may have
    // stored rows under further names, such as the one ending in _Sub.
    void resetParams() { mainExec(QStringLiteral("DELETE FROM Param")); }
    void resetFolderKeys()
    {
        // A key left by one case would be taken for the INI value of the next, and
        // FolderLorn_Personal is even written by a getter. ExchangeServerName stands in the Login
        // section and is therefore removed separately.
        for (const char *key : {"FolderLorn_Inbox_Hold", "FolderLorn_Inbox", "FolderLorn_SentItems", "FolderLorn_JunkMail",
                                "FolderLorn_JunkMail_SentItems", "FolderLorn_Personal", "FolderLorn_Internal"})
            removeIniKey(agentIni(), QStringLiteral("Folders"), QString::fromLatin1(key));
        removeIniKey(agentIni(), QStringLiteral("Login"), QStringLiteral("ExchangeServerName"));
    }
    QString folders(const char *key) { return readIni(agentIni(), QStringLiteral("Folders"), QString::fromLatin1(key)); }
};

using Pairs = std::vector<std::pair<const char *, const char *>>;

// Each getter against the table and the INI file: what it returns and what it leaves stored.
TEST_F(MailboxParams, DefaultsAndWriteBacksTable)
{
    struct Case {
        const char *name;
        Pairs params;      // Param rows before
        Pairs folderKeys;  // "Folders" keys before
        std::function<QString()> call;
        QString expected;
        Pairs paramsAfter; // Param values after ("" for a row with an empty value)
        Pairs folderKeysAfter;
    };
    // These getters return the folder and put the subfolder into their reference argument. Both
    // are joined with a bar, as in Sent Items|Archive, so one text covers the two. The starting
    // value (unset) would show up in the result if a getter left its argument alone.
    auto withSub = [](QString (*getter)(QString &)) {
        return [getter] {
            QString sub = QStringLiteral("(unset)");
            const QString folder = getter(sub);
            return folder + QLatin1Char('|') + sub;
        };
    };
    // With no Param row the INI text is used: FolderLorn_Internal set to Staff returns Staff and
    // stores it as OutlookFolder_Inbox_Internal. With Office in the table already, Staff is
    // ignored. An empty list of Param values after the call means that they are not checked, not
    // that the table must be empty. Flags pass through QString::number, so a stored -1 and a
    // stored 1 both come out as 1.
    const Case cases[] = {
        {"internal folder: nothing set", {}, {}, [] { return prmGetf_Folder_InboxInternal(); }, QStringLiteral("Internal"),
         {{"OutlookFolder_Inbox_Internal", "Internal"}}, {}},
        {"internal folder: from the INI file", {}, {{"FolderLorn_Internal", "Staff"}}, [] { return prmGetf_Folder_InboxInternal(); },
         QStringLiteral("Staff"), {{"OutlookFolder_Inbox_Internal", "Staff"}}, {}},
        {"internal folder: the table decides", {{"OutlookFolder_Inbox_Internal", "Office"}}, {{"FolderLorn_Internal", "Staff"}},
         [] { return prmGetf_Folder_InboxInternal(); }, QStringLiteral("Office"), {{"OutlookFolder_Inbox_Internal", "Office"}}, {}},
        {"sent personal: nothing set", {}, {}, withSub(prmGetf_Folder_SentItemsPersonal), QStringLiteral("Sent Items|Archive"),
         {{"OutlookFolder_SentItems_Personal", "Sent Items"}, {"OutlookFolder_SentItems_Personal_Sub", "Archive"}}, {}},
        {"sent personal: set", {{"OutlookFolder_SentItems_Personal", "Private"}, {"OutlookFolder_SentItems_Personal_Sub", "Old"}}, {},
         withSub(prmGetf_Folder_SentItemsPersonal), QStringLiteral("Private|Old"), {}, {}},
        {"inbox personal: nothing set", {}, {}, withSub(prmGetf_Folder_InboxPersonal), QStringLiteral("|"),
         {{"OutlookFolder_Inbox_Personal", ""}}, {{"FolderLorn_Personal", ""}}},
        {"inbox junk: from the INI file", {{"OutlookFolder_Inbox_Junk_Sub", "Spam"}}, {{"FolderLorn_JunkMail", "Junk E-mail"}},
         withSub(prmGetf_Folder_InboxJunk), QStringLiteral("Junk E-mail|Spam"), {{"OutlookFolder_Inbox_Junk", "Junk E-mail"}}, {}},
        {"sent junk: nothing set", {}, {}, withSub(prmGetf_Folder_SentItemsJunk), QStringLiteral("|"),
         {{"OutlookFolder_SentItems_Junk", ""}}, {}},
        {"exchange server: nothing set", {}, {}, [] { return prmGetf_ExchangeServerName(); }, QString(),
         {{"ExchangeServerName", ""}}, {}},
        {"hosted exchange: missing", {}, {}, [] { return QString::number(prmGetf_HostedExchangeYN()); }, QStringLiteral("0"), {}, {}},
        {"hosted exchange: -1", {{"HostedExchangeYN", "-1"}}, {}, [] { return QString::number(prmGetf_HostedExchangeYN()); },
         QStringLiteral("1"), {}, {}},
        {"exchange server flag: 1", {{"ExchangeServerYN", "1"}}, {}, [] { return QString::number(prmGetf_ExchangeServerYN()); },
         QStringLiteral("1"), {}, {}},
        {"exchange server flag: 0", {{"ExchangeServerYN", "0"}}, {}, [] { return QString::number(prmGetf_ExchangeServerYN()); },
         QStringLiteral("0"), {}, {}},
        {"job in company: both on", {{"FileToJobYN", "-1"}, {"FileToClientJobYN", "1"}}, {},
         [] { return QString::number(prmGetf_FileToJobAndClientJobYN()); }, QStringLiteral("1"), {}, {}},
        // FileToJobYN without a value is on, as the filer reads it when it places a job's folder.
        {"job in company: FileToJobYN missing", {{"FileToClientJobYN", "-1"}}, {},
         [] { return QString::number(prmGetf_FileToJobAndClientJobYN()); }, QStringLiteral("1"), {}, {}},
        // FileToClientJobYN without a value is on, as the filer's tree offers "By Client/Job".
        {"job in company: FileToClientJobYN missing", {{"FileToJobYN", "-1"}}, {},
         [] { return QString::number(prmGetf_FileToJobAndClientJobYN()); }, QStringLiteral("1"), {}, {}},
        {"job in company: FileToClientJobYN off", {{"FileToJobYN", "-1"}, {"FileToClientJobYN", "0"}}, {},
         [] { return QString::number(prmGetf_FileToJobAndClientJobYN()); }, QStringLiteral("0"), {}, {}},
        {"internal filing: missing means on", {}, {}, [] { return QString::number(prmGetf_Explore_File_InternalYN()); },
         QStringLiteral("1"), {}, {}},
        {"mail folder name: missing", {}, {}, [] { return prmGetf_ExploreFolderName_Mail(); }, QStringLiteral("Mail"), {}, {}},
        {"mail folder name: empty stays empty", {{"ExploreFolderName_Mail", ""}}, {}, [] { return prmGetf_ExploreFolderName_Mail(); },
         QString(), {}, {}},
        {"sent items folder name: missing", {}, {}, [] { return prmGetf_ExploreFolderName_Mail_SentItems(); },
         QStringLiteral("Sent Items"), {}, {}},
        {"inbox hold folder", {}, {{"FolderLorn_Inbox_Hold", "Hold"}}, [] { return prmGetf_Folder_InboxHold(); }, QStringLiteral("Hold"), {}, {}},
        {"inbox folder: missing, nothing written", {}, {}, [] { return prmGetf_Folder_Inbox(); }, QString(), {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Everything is cleared before the case writes its own rows and keys; in the other order
        // the reset would delete them again.
        resetParams();
        m_ui.reset();
        resetFolderKeys();
        for (const auto &[name, value] : c.params)
            setParam(QString::fromLatin1(name), QString::fromLatin1(value));
        for (const auto &[key, value] : c.folderKeys)
            writeIni(agentIni(), QStringLiteral("Folders"), QString::fromLatin1(key), QString::fromLatin1(value));

        EXPECT_EQ(c.call(), c.expected);
        // An expected empty value still demands a row: a missing one gives nullopt, which is not
        // equal to an optional that holds an empty text.
        for (const auto &[name, value] : c.paramsAfter)
            EXPECT_EQ(paramValue(QString::fromLatin1(name)), std::optional<QString>(QString::fromLatin1(value))) << name;
        for (const auto &[key, value] : c.folderKeysAfter) {
            // The value expected in the file is empty, so the presence of the key is checked on
            // its own.
            EXPECT_TRUE(iniHas(agentIni(), QStringLiteral("Folders"), QString::fromLatin1(key))) << key;
            EXPECT_EQ(folders(key), QString::fromLatin1(value));
        }
        // Among these cases only the inbox personal folder is expected to write its key to the INI
        // file. No case sets FolderLorn_Personal beforehand, so finding it here would mean that
        // another getter had written it.
        if (c.folderKeysAfter.empty()) {
            EXPECT_FALSE(iniHas(agentIni(), QStringLiteral("Folders"), QStringLiteral("FolderLorn_Personal")));
        }
        // None of the getters in the table may ask or report anything, even when a name is found
        // nowhere.
        EXPECT_EQ(uiCallCount(), 0);
    }
}

TEST_F(MailboxParams, AFlagThatIsNoNumberIsReportedAndOff)
{
    setParam(QStringLiteral("HostedExchangeYN"), QStringLiteral("sometimes"));
    // Text that is no number reads as off with one error, whereas the missing row in the table
    // above reads as off without any.
    EXPECT_FALSE(prmGetf_HostedExchangeYN());
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
}

TEST_F(MailboxParams, ExchangeServerNameFromTheIniBecomesTheParam)
{
    writeIni(agentIni(), QStringLiteral("Login"), QStringLiteral("ExchangeServerName"), QStringLiteral("mail.example.org"));
    EXPECT_EQ(prmGetf_ExchangeServerName(), QStringLiteral("mail.example.org"));
    EXPECT_EQ(paramValue(QStringLiteral("ExchangeServerName")), std::optional<QString>(QStringLiteral("mail.example.org")));
    // The first read stored the name in Param, so this later change to the INI file must no longer
    // have an effect.
    writeIni(agentIni(), QStringLiteral("Login"), QStringLiteral("ExchangeServerName"), QStringLiteral("changed"));
    EXPECT_EQ(prmGetf_ExchangeServerName(), QStringLiteral("mail.example.org"));
}

// A run reads the name at every start: an empty name stored already is left as it is (a trigger
// refuses any change of the table), while a Null becomes the empty text.
TEST_F(MailboxParams, AnEmptyExchangeServerNameIsNotWrittenAgain)
{
    setParam(QStringLiteral("ExchangeServerName"), QString());
    // setParam() has created the row; this makes sure that it holds an empty text and not NULL,
    // whichever of the two a null QString was stored as.
    mainExec(QStringLiteral("UPDATE Param SET ParamValue = '' WHERE ParamName = 'ExchangeServerName'"));
    // The trigger is created only once the row is ready, because it would refuse the preparing
    // UPDATE as well.
    mainExec(QStringLiteral("CREATE TRIGGER ParamStaysAsItIs BEFORE UPDATE ON Param BEGIN SELECT RAISE(ABORT, 'written'); END"));
    EXPECT_EQ(prmGetf_ExchangeServerName(), QString());
    EXPECT_EQ(uiCallCount(), 0);
    // The trigger has to go before the next step, which updates Param itself.
    mainExec(QStringLiteral("DROP TRIGGER ParamStaysAsItIs"));

    mainExec(QStringLiteral("UPDATE Param SET ParamValue = NULL WHERE ParamName = 'ExchangeServerName'"));
    EXPECT_EQ(prmGetf_ExchangeServerName(), QString());
    // In SQL, comparing NULL with an empty text gives NULL, which toInt() turns into 0. A result
    // of 1 therefore proves that the NULL was replaced, which paramValue() could not show.
    EXPECT_EQ(mainValue(QStringLiteral("SELECT ParamValue = '' FROM Param WHERE ParamName = 'ExchangeServerName'")).toInt(), 1);
    EXPECT_EQ(uiCallCount(), 0);
}

TEST_F(MailboxParams, PersonalSwitchAsksOnceAndKeepsTheAnswer)
{
    // The getter asks only when the first two flags, AUTO and debug, are both off.
    Agent_SetRunFlags(false, false, false);
    // The answer must be queued before the call, as the getter takes it while it runs.
    m_ui.queueInput(QStringLiteral("No"));
    EXPECT_FALSE(prmGetf_PersonalYN());
    ASSERT_EQ(shown(UiCallKind::Input).size(), 1);
    EXPECT_EQ(shown(UiCallKind::Input).front(),
              QStringLiteral("No value set up for parameter PersonalYN in the ZymAgent.Ini INI file. Please enter a value"));
    EXPECT_EQ(m_ui.callsOf(UiCallKind::Input).front().defaultText, QStringLiteral("Yes"));
    // What the person answered is what is kept, not the default.
    EXPECT_EQ(readIni(agentIni(), QStringLiteral("Params"), QStringLiteral("PersonalYN")), QStringLiteral("No"));
    EXPECT_FALSE(prmGetf_PersonalYN());
    // The recorded calls are not reset in between, so the count stays at 1 only if the second read
    // did not ask again.
    EXPECT_EQ(shown(UiCallKind::Input).size(), 1);
}

TEST_F(MailboxParams, PersonalSwitchWithoutAskingTable)
{
    struct Case {
        const char *name;
        bool autoRun;
        bool debug;
        std::optional<QString> answer; // interactive runs: the answer given (nullopt: cancelled)
        bool expected;
        QString stored;
    };
    // The answer is an optional so that an empty answer, QString(), differs from a cancelled box,
    // nullopt. Both end in the default Yes, which is stored too. A typed yes is stored just as
    // typed and still counts as on.
    const Case cases[] = {
        {"AUTO takes the default", true, false, std::nullopt, true, QStringLiteral("Yes")},
        {"debug mode takes the default", false, true, std::nullopt, true, QStringLiteral("Yes")},
        {"an empty answer takes the default", false, false, QString(), true, QStringLiteral("Yes")},
        {"a cancelled box takes the default", false, false, std::nullopt, true, QStringLiteral("Yes")},
        {"yes in lower case", false, false, QStringLiteral("yes"), true, QStringLiteral("yes")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the value stored by the row before would be found and nothing would be
        // asked.
        removeIniKey(agentIni(), QStringLiteral("Params"), QStringLiteral("PersonalYN"));
        m_ui.reset();
        Agent_SetRunFlags(c.autoRun, c.debug, false);
        // Either flag alone suppresses the question, so an answer or a cancel is queued only for
        // the rows that really ask.
        const bool asks = !c.autoRun && !c.debug;
        if (asks) {
            if (c.answer)
                m_ui.queueInput(*c.answer);
            else
                m_ui.queueInputCancel();
        }
        EXPECT_EQ(prmGetf_PersonalYN(), c.expected);
        EXPECT_EQ(shown(UiCallKind::Input).size(), asks ? 1 : 0);
        EXPECT_EQ(readIni(agentIni(), QStringLiteral("Params"), QStringLiteral("PersonalYN")), c.stored);
        // The run flags stay set after the call, so they are switched off again before anything
        // else runs.
        Agent_SetRunFlags(false, false, false);
    }
}

TEST_F(MailboxParams, RowLimitIsWrittenOnceAndKept)
{
    removeIniKey(agentIni(), QStringLiteral("Params"), QStringLiteral("RowNoMax"));
    EXPECT_EQ(prmGetf_RowNoMax(), 150);
    EXPECT_EQ(readIni(agentIni(), QStringLiteral("Params"), QStringLiteral("RowNoMax")), QStringLiteral("150"));
    writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("RowNoMax"), QStringLiteral("400"));
    // The file says 400 by now, but the value read first stays in force until the cache is
    // cleared.
    EXPECT_EQ(prmGetf_RowNoMax(), 150);

    clearMailboxParamCaches();
    EXPECT_EQ(prmGetf_RowNoMax(), 400);
    clearMailboxParamCaches();
    writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("RowNoMax"), QStringLiteral("0"));
    // A limit of 0 is replaced by the default of 150 without a message; the single error counted
    // at the end comes from the next value.
    EXPECT_EQ(prmGetf_RowNoMax(), 150);
    clearMailboxParamCaches();
    writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("RowNoMax"), QStringLiteral("many"));
    // Text that is no number gives 0 and an error, not the default that a missing key or a stored
    // 0 gives.
    EXPECT_EQ(prmGetf_RowNoMax(), 0);
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
}

TEST_F(MailboxParams, MailboxFieldsAndCutOff)
{
    Result<qint64> user = office().addUser(QStringLiteral("alex"), QStringLiteral("Alex"), QStringLiteral("Morgan"),
                                           QStringLiteral("alex@example.org"), false);
    ASSERT_TRUE(user.ok());
    Result<qint64> mailbox = office().addMailbox(user.value(), QStringLiteral("Alex Morgan"), QStringLiteral("alex@example.org"),
                                                 QStringLiteral("alex"));
    ASSERT_TRUE(mailbox.ok());
    const qint32 id = static_cast<qint32>(mailbox.value());

    // Both getters return the store name, which is the last argument of addMailbox(), while
    // prmGetf_MailboxName returns the second.
    EXPECT_EQ(emGetf_EmailStore(id), QStringLiteral("alex"));
    EXPECT_EQ(Getf_EmailStoreName(id), QStringLiteral("alex"));
    EXPECT_EQ(prmGetf_MailboxName(id), QStringLiteral("Alex Morgan"));
    EXPECT_EQ(prmGetf_OutlookPSTFile(id), office().mailboxStore(QStringLiteral("alex")));
    EXPECT_EQ(prmGetf_MailboxNo(id), id);
    EXPECT_EQ(prmGetf_MailboxName(99), QString());
    // An id without a row gives 0 and an existing one gives itself back, so this getter also tells
    // whether a mailbox exists.
    EXPECT_EQ(prmGetf_MailboxNo(99), 0);
    EXPECT_EQ(valueText(prmGetf_Mailbox_FieldValue(0, QStringLiteral("MailboxName"))), QString());
    EXPECT_TRUE(logTexts().contains(QStringLiteral("Getting Folder Store..")));

    // The fallback is midnight at the start of the day fifteen days back, not fifteen times 24
    // hours before now.
    const QDateTime fifteenDaysAgo(QDate::currentDate().addDays(-15), QTime(0, 0));
    // prmGetf_ImportStartDate takes no argument; the mailbox it reads is the one named by this
    // global, so it has to be set before each group of checks.
    gnMailboxID = id;
    EXPECT_EQ(prmGetf_ImportStartDate(), fifteenDaysAgo); // Null field
    // Without a WHERE this sets the date in every mailbox row, which includes the one selected
    // above.
    ASSERT_TRUE(emailDb().execute(QStringLiteral("UPDATE zmtMailbox SET EmailActionLink_StartDate = '2026-11-02 00:00:00'")).ok());
    EXPECT_EQ(prmGetf_ImportStartDate(), QDateTime(QDate(2026, 11, 2), QTime(0, 0)));
    gnMailboxID = 99;
    EXPECT_EQ(prmGetf_ImportStartDate(), fifteenDaysAgo); // no row: no cut-off of its own
    // For the same missing row the getter that takes an id returns the zero date, whereas the
    // import start falls back to fifteen days.
    EXPECT_EQ(prmGetf_EmailActionLink_StartDate(99), zeroDateTime());
    EXPECT_EQ(uiCallCount(), 0);
}

TEST_F(MailboxParams, FolderNameConstants)
{
    // Sent Items and Internal are also the texts that getters fall back to in
    // DefaultsAndWriteBacksTable, so a change of either name concerns both tests.
    EXPECT_EQ(Getx_FolderName_Inbox(), QStringLiteral("Inbox"));
    EXPECT_EQ(Getx_FolderName_SentItems(), QStringLiteral("Sent Items"));
    EXPECT_EQ(Getx_FolderName_Internal(), QStringLiteral("Internal"));
}

} // namespace
} // namespace zym::test
