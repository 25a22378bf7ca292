// Tests of the filer's mail-store folder names, holding-area paths, RowNoMax and the file copier start.
#include "filer/mailstore/MailStoreSettings.h"

#include "common/ProgramRules.h"
#include "tests/filer/core/FilerFixture.h"

#include <QDir>

namespace zym::test {
namespace {

// Checks the getters that turn stored settings into holding-area paths, mail folder names and the
// RowNoMax limit. Each test puts values in the param table m_data.params or in the INI file, calls
// a getter, then compares the answer and, where it matters, what the getter wrote back. Getters
// may keep an answer for the run, so the cache is emptied on both sides of a test. The path tests
// also switch between the filer's and the agent's program rules, since both must arrive at the
// same folder.
class MailStoreSettingsTest : public FilerFixture {
protected:
    void SetUp() override
    {
        FilerFixture::SetUp();
        // The cache is shared by the whole process: without this, a RowNoMax read by an earlier
        // test would be returned in place of this test's INI value.
        clearMailStoreSettingsCache();
    }
    void TearDown() override
    {
        clearMailStoreSettingsCache();
        FilerFixture::TearDown();
    }
};

TEST_F(MailStoreSettingsTest, HoldingFoldersCarryTheMailboxIdWithAtLeastTwoDigits)
{
    // No slash at the end here, while the next test gives one; both must yield a path with single
    // slashes.
    m_data.params.insert(QStringLiteral("DocPathHoldingArea"), QStringLiteral("/srv/hold"));
    // The id is padded to two digits but not cut: 9 gives MB09, 10 stays MB10 and 123 gives MB123.
    // Inbound mail goes under Inbox, the rest under Sent Items, the names used while no setting
    // replaces them.
    const struct {
        bool inbound;
        qint32 id;
        QString folder;
    } cases[] = {
        {true, 0, QStringLiteral("/srv/hold/Mail/Inbox/MB00/")},
        {true, 9, QStringLiteral("/srv/hold/Mail/Inbox/MB09/")},
        {false, 10, QStringLiteral("/srv/hold/Mail/Sent Items/MB10/")},
        {false, 123, QStringLiteral("/srv/hold/Mail/Sent Items/MB123/")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(emGetf_HoldingFolder(c.inbound, c.id), c.folder) << c.id;
    // The getter just builds the path; a caller that wants to write there has to make the folder
    // itself.
    EXPECT_FALSE(QDir(QStringLiteral("/srv/hold/Mail")).exists()) << "the holding folder is not created";

    m_data.params.insert(QStringLiteral("ExploreFolderName_Mail_Inbox"), QStringLiteral("In"));
    EXPECT_EQ(emGetf_HoldingFolder(true, 7), QStringLiteral("/srv/hold/Mail/In/MB07/"));
    // A root of "/" or an empty root comes back unchanged, with no folder name added.
    EXPECT_EQ(Getf_ExploreMailPath(QStringLiteral("/"), QStringLiteral("x")), QStringLiteral("/"));
    EXPECT_EQ(Getf_ExploreMailPath(QString(), QStringLiteral("x")), QString());
}

// The agent imports into the holding folder and the filer clears old files out of it, so both
// programs build it by one rule: a folder-name setting becomes one safe folder name, which can
// never lead out of the holding area.
TEST_F(MailStoreSettingsTest, AFolderNameSettingStaysOneFolderInsideTheHoldingAreaAsInTheAgent)
{
    m_data.params.insert(QStringLiteral("DocPathHoldingArea"), QStringLiteral("/srv/hold/"));
    // Both kinds of slash become an underscore, so "../../home" turns into the single name
    // ".._.._home". Its dots may stay, as they cannot climb without a separator, but a name that
    // is just ".." becomes "__".
    const struct {
        const char *mail;
        const char *inbox;
        const char *folder;
    } cases[] = {
        {"../../home", "Inbox", "/srv/hold/.._.._home/Inbox/MB07/"},
        {"Mail\\Inbox", "In", "/srv/hold/Mail_Inbox/In/MB07/"},
        {"Mail/Inbox", "In", "/srv/hold/Mail_Inbox/In/MB07/"},
        {"Mail", "..", "/srv/hold/Mail/__/MB07/"},
    };
    for (const auto &c : cases) {
        m_data.params.insert(QStringLiteral("ExploreFolderName_Mail"), QString::fromLatin1(c.mail));
        m_data.params.insert(QStringLiteral("ExploreFolderName_Mail_Inbox"), QString::fromLatin1(c.inbox));
        // Taken under the filer's rules first, to be compared with the same call under the
        // agent's.
        const QString filers = emGetf_HoldingFolder(true, 7);
        EXPECT_EQ(filers, QString::fromLatin1(c.folder)) << c.mail;
        installProgramRules(agentProgramRules());
        EXPECT_EQ(emGetf_HoldingFolder(true, 7), filers) << "the agent's folder for " << c.mail;
        // Put back before the next case, whose first call must again run as the filer.
        installProgramRules(filerProgramRules());
    }
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(MailStoreSettingsTest, TheDefaultHoldingAreaIsCreatedUnderTheServerFolderAndNotStored)
{
    // With no DocPathHoldingArea param the getter falls back to a folder below appFolder() and,
    // unlike the mail folders inside it, makes it.
    const QString root = emGetf_DocPathHoldingArea();
    EXPECT_EQ(root, appFolder() + QStringLiteral("Doc_HoldingArea/"));
    EXPECT_TRUE(QDir(root).exists());
    EXPECT_TRUE(m_data.paramWrites.isEmpty());
}

TEST_F(MailStoreSettingsTest, FolderNameGettersAndTheirWriteBacks)
{
    writeIni("[Folders]\nFolderLorn_Inbox=Filed In\nFolderLorn_JunkMail=Junk\n");
    EXPECT_EQ(prmGetf_Folder_Inbox(), QStringLiteral("Filed In"));
    EXPECT_EQ(prmGetf_Folder_SentItems(), QString());

    // The sub-folder comes back through this argument; the old text shows that the getter replaces
    // it.
    QString sub = QStringLiteral("stale");
    // The main name comes from the INI and the sub-folder from the param table. The name found in
    // the INI is then copied to its own param.
    m_data.params.insert(QStringLiteral("OutlookFolder_Inbox_Junk_Sub"), QStringLiteral("Spam"));
    EXPECT_EQ(prmGetf_Folder_InboxJunk(sub), QStringLiteral("Junk"));
    EXPECT_EQ(sub, QStringLiteral("Spam"));
    EXPECT_EQ(m_data.params.value(QStringLiteral("OutlookFolder_Inbox_Junk")), QStringLiteral("Junk"));

    // No personal folder anywhere: empty, the Param set empty, and the INI gains the empty key.
    EXPECT_EQ(prmGetf_Folder_InboxPersonal(sub), QString());
    EXPECT_TRUE(m_data.paramWrites.contains(QStringLiteral("OutlookFolder_Inbox_Personal=")));
    EXPECT_TRUE(QString::fromUtf8(m_tmp.read(QStringLiteral("ZymAgent.Ini"))).contains(QStringLiteral("FolderLorn_Personal=")));

    // A stored sub-folder without its main name does not survive: both fall back to their
    // defaults, and "Archive" replaces "Old" in the param table too.
    m_data.params.insert(QStringLiteral("OutlookFolder_SentItems_Personal_Sub"), QStringLiteral("Old"));
    EXPECT_EQ(prmGetf_Folder_SentItemsPersonal(sub), QStringLiteral("Sent Items"));
    EXPECT_EQ(sub, QStringLiteral("Archive"));
    EXPECT_EQ(m_data.params.value(QStringLiteral("OutlookFolder_SentItems_Personal")), QStringLiteral("Sent Items"));
    EXPECT_EQ(m_data.params.value(QStringLiteral("OutlookFolder_SentItems_Personal_Sub")), QStringLiteral("Archive"));
}

TEST_F(MailStoreSettingsTest, RowNoMaxWritesItsDefaultAndIsKeptForTheRun)
{
    // Text that is no number counts as no setting: the default 550 is returned and written over
    // "abc".
    writeIni("[Params]\nRowNoMax=abc\n");
    EXPECT_EQ(prmGetf_RowNoMax(), 550);
    EXPECT_EQ(readIni(QStringLiteral("Params"), QStringLiteral("RowNoMax")), QStringLiteral("550"));
    // The changed INI goes unnoticed until the cache is cleared, because the first answer is kept.
    writeIni("[Params]\nRowNoMax=20\n");
    EXPECT_EQ(prmGetf_RowNoMax(), 550);
    clearMailStoreSettingsCache();
    EXPECT_EQ(prmGetf_RowNoMax(), 20);
}

TEST_F(MailStoreSettingsTest, DecliningTheProfilePreFillReadsNothing)
{
    OutlookSettings settings;
    settings.storeName = QStringLiteral("kept");
    // The queued No ends the call before the settings are touched, and declining is not reported
    // as an error.
    m_ui.queueConfirm(false);
    EXPECT_FALSE(emMailbox_SetFromOutlook(settings));
    EXPECT_EQ(settings.storeName, QStringLiteral("kept"));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

} // namespace
} // namespace zym::test
