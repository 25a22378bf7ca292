// Tests of the filing switches, folder names, mailbox-group choices and mailbox password the filing reads.
#include "agent/core/FilingParams.h"
#include "agent/core/MailboxParams.h"

#include "platform/secrets/SecretStore.h"
#include "tests/agent/core/AgentFixture.h"

#include <functional>

namespace zym::test {
namespace {

// Checks how the filing reads its settings: switches and folder names from Param, the choices per
// mailbox and group from zmtMailboxGroup, and the password from zmtMailbox. The tests write the
// rows through SQL, call the getters and compare both the results and the messages recorded in
// m_ui. For the length of a test the fixture moves the default secret key file into the temporary
// folder, so that sealing and unsealing share one throwaway key, and puts the previous path back
// afterwards.
class FilingSettings : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        // The default path belongs to the class and not to one store, so it has to be remembered
        // before it is replaced; read later it would only give the temporary path.
        m_previousKey = SecretStore::defaultKeyFilePath();
        SecretStore::setDefaultKeyFilePath(m_tmp.path() + QStringLiteral("/keys/secret.key"));
    }
    void TearDown() override
    {
        SecretStore::setDefaultKeyFilePath(m_previousKey);
        AgentFixture::TearDown();
    }
    // An invalid value removes the row; a null one leaves a row without a value.
    void setParam(const QString &name, const QVariant &value)
    {
        mainExec(QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {name});
        if (value.isValid())
            mainExec(QStringLiteral("INSERT INTO Param (ParamName, ParamValue) VALUES (?, ?)"), {name, value});
    }
    qint64 addMailbox()
    {
        Result<qint64> id = office().addMailbox(0, QStringLiteral("Box"), QStringLiteral("box@example.com"), QStringLiteral("box"));
        // ASSERT cannot be used in a function that returns a value, so a failure is recorded with
        // EXPECT and the caller runs on with mailbox 0.
        EXPECT_TRUE(id.ok());
        return id.ok() ? id.value() : 0;
    }
    void emailExec(const QString &sql, const QVariantList &binds)
    {
        Result<qint64> done = emailDb().execute(sql, binds);
        // ASSERT leaves only this helper: the calling test is marked as failed but goes on with
        // its next statement.
        ASSERT_TRUE(done.ok()) << done.errorText().toStdString();
    }

    QString m_previousKey;
};

TEST_F(FilingSettings, SwitchTable)
{
    struct Getter {
        const char *key;
        std::function<bool()> get;
        bool defaultValue;
    };
    // The five FileTo switches are off by default and the two attachment switches on, so the
    // states that fall back to the default must give different results for the two kinds.
    const Getter getters[] = {
        {"FileToCRMYN", prmGetf_FileToCRMYN, false},
        {"FileToExploreYN", prmGetf_FileToExploreYN, false},
        {"FileToOutlookYN", prmGetf_FileToOutlookYN, false},
        {"FileToOutlookPublicFolderYN", prmGetf_FileToOutlookPublicFolderYN, false},
        {"FileToOutlookPrivateFolderYN", prmGetf_FileToOutlookPrivateFolderYN, false},
        {"Explore_FileAttachments_Inbox", prmGetf_Explore_FileAttachments_Inbox, true},
        {"Explore_FileAttachments_SentItems", prmGetf_Explore_FileAttachments_SentItems, true},
    };
    struct Stored {
        const char *name;
        QVariant value;
        std::optional<bool> expected; // nullopt: the getter's default
        bool reported;
    };
    // QVariant() is invalid and leaves no row, the QString-typed variant without a value is valid
    // but null and stores NULL, and the empty literal stores empty text. Only the first two take
    // the default. For Explore_FileAttachments_Inbox, NULL therefore gives true without a message,
    // while the word yes gives false and one error.
    const Stored stored[] = {
        {"no row", QVariant(), std::nullopt, false},
        {"row without value", QVariant(QMetaType::fromType<QString>()), std::nullopt, false},
        {"agent's 1", QStringLiteral("1"), true, false},
        {"filer's -1", QStringLiteral("-1"), true, false},
        {"0", QStringLiteral("0"), false, false},
        {"empty text is no number", QStringLiteral(""), false, true},
        {"a word", QStringLiteral("yes"), false, true},
    };
    for (const Getter &getter : getters) {
        for (const Stored &s : stored) {
            SCOPED_TRACE(std::string(getter.key) + ": " + s.name);
            // Errors are counted for each combination, so the calls recorded for the one before
            // are dropped first.
            m_ui.reset();
            setParam(QLatin1String(getter.key), s.value);
            EXPECT_EQ(getter.get(), s.expected.value_or(getter.defaultValue));
            EXPECT_EQ(shown(UiCallKind::Error).size(), s.reported ? 1 : 0);
            // A row that was missing is left behind without a value; the default is never stored.
            if (!s.value.isValid()) {
                EXPECT_EQ(mainValue(QStringLiteral("SELECT COUNT(*) FROM Param WHERE ParamName = ? AND ParamValue IS NULL"),
                                    {QLatin1String(getter.key)})
                              .toInt(),
                          1);
            }
        }
    }
}

TEST_F(FilingSettings, AttachmentFolderNamesAreAsStored)
{
    setParam(QStringLiteral("ExploreFolderName_Mail_Inbox_Attach"), QVariant());
    setParam(QStringLiteral("ExploreFolderName_Mail_SentItems_Attach"), QStringLiteral("Attachments  "));
    // QString() compares equal to any empty string, so this asks for an empty result, not for a
    // null one.
    EXPECT_EQ(prmGetf_ExploreFolderName_Mail_Inbox_Attach(), QString());
    // The two trailing spaces must come back, as the name is not trimmed.
    EXPECT_EQ(prmGetf_ExploreFolderName_Mail_SentItems_Attach(), QStringLiteral("Attachments  "));
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(FilingSettings, MailboxGroupChoicesTable)
{
    const qint64 mailbox = addMailbox();
    emailExec(QStringLiteral("INSERT INTO zmtMailboxGroup (MailboxID, GroupID, FileToOutlookYN, FileToGroupLevelYN) VALUES (?, 1, NULL, NULL)"),
              {mailbox});
    emailExec(QStringLiteral("INSERT INTO zmtMailboxGroup (MailboxID, GroupID, FileToOutlookYN, FileToGroupLevelYN) VALUES (?, 2, 0, -1)"),
              {mailbox});
    emailExec(QStringLiteral("INSERT INTO zmtMailboxGroup (MailboxID, GroupID, FileToOutlookYN, FileToGroupLevelYN) VALUES (?, 3, 1, 0)"),
              {mailbox});
    // Another mailbox's row for group 4 is not this mailbox's.
    emailExec(QStringLiteral("INSERT INTO zmtMailboxGroup (MailboxID, GroupID, FileToOutlookYN, FileToGroupLevelYN) VALUES (?, 4, 1, 1)"),
              {mailbox + 1});
    struct Case {
        const char *name;
        qint64 mailbox;
        qint32 group;
        bool toOutlook;
        bool groupLevel;
    };
    // A NULL FileToOutlookYN in an existing row counts as on, while a row that is not there counts
    // as off; FileToGroupLevelYN is off in both cases. So group 1 gives true and false, and group
    // 9 gives false twice. A stored -1 and a stored 1 both mean on.
    const Case cases[] = {
        {"null fields", mailbox, 1, true, false},
        {"values off and on", mailbox, 2, false, true},
        {"values on and off", mailbox, 3, true, false},
        {"no row for the group", mailbox, 9, false, false},
        {"another mailbox's row", mailbox, 4, false, false},
        {"mailbox 0", 0, 1, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(prmGetf_MailboxGroup_FileToOutlookYN(static_cast<qint32>(c.mailbox), c.group), c.toOutlook);
        EXPECT_EQ(prmGetf_MailboxGroup_FileToGroupLevelYN(static_cast<qint32>(c.mailbox), c.group), c.groupLevel);
    }
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(FilingSettings, MailboxPasswordIsDecryptedForTheLogOnOnly)
{
    const qint64 mailbox = addMailbox();
    // Both kinds of quote are in the text, so a step that pasted it into SQL unescaped or stripped
    // quotes would show.
    const QString password = QStringLiteral("s3cret 'quoted\" pass");
    // A store built without a path uses the default key file, which SetUp has placed in the
    // temporary folder. The getter can unseal the value only with that same key.
    const Result<QString> sealed = SecretStore().encrypt(password);
    ASSERT_TRUE(sealed.ok()) << sealed.errorText().toStdString();

    emailExec(QStringLiteral("UPDATE zmtMailbox SET MailboxPassword = ? WHERE MailboxID = ?"), {sealed.value(), mailbox});
    EXPECT_EQ(prmGetf_MailboxPassword(static_cast<qint32>(mailbox)), password);

    emailExec(QStringLiteral("UPDATE zmtMailbox SET MailboxPassword = NULL WHERE MailboxID = ?"), {mailbox});
    EXPECT_EQ(prmGetf_MailboxPassword(static_cast<qint32>(mailbox)), QString());
    // There is no mailbox with this id; the result is the same empty text as for a NULL password,
    // again without a message.
    EXPECT_EQ(prmGetf_MailboxPassword(static_cast<qint32>(mailbox) + 50), QString());

    // A value kept in clear from before the passwords were sealed still logs on.
    emailExec(QStringLiteral("UPDATE zmtMailbox SET MailboxPassword = 'plain-old' WHERE MailboxID = ?"), {mailbox});
    EXPECT_EQ(prmGetf_MailboxPassword(static_cast<qint32>(mailbox)), QStringLiteral("plain-old"));
    EXPECT_TRUE(m_ui.calls().empty());

    // Sealed under another key: reported without the value, and nothing is handed on.
    const Result<QString> foreign = SecretStore(m_tmp.path() + QStringLiteral("/other/secret.key")).encrypt(password);
    ASSERT_TRUE(foreign.ok());
    emailExec(QStringLiteral("UPDATE zmtMailbox SET MailboxPassword = ? WHERE MailboxID = ?"), {foreign.value(), mailbox});
    EXPECT_EQ(prmGetf_MailboxPassword(static_cast<qint32>(mailbox)), QString());
    const QStringList errors = shown(UiCallKind::Error);
    // No call was recorded before the foreign value was read, so this one error belongs to it. The
    // size is asserted because front() must not be called on an empty list.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors.front().contains(password));
    EXPECT_FALSE(errors.front().contains(foreign.value()));
}

} // namespace
} // namespace zym::test
