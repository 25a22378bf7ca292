// Tests of the holding area and the document folders: the templates, the roots' order, internal mail, and names that try to leave their folder.
#include "agent/core/DocumentFolders.h"
#include "common/SafePath.h"

#include "tests/agent/core/AgentFixture.h"

#include <QDir>
#include <QFile>

#include <optional>
#include <tuple>

namespace zym::test {
namespace {

// Adds to the agent fixture the rows a folder path is built from: settings, groups, companies and
// jobs. The add helpers insert into the main database and return the new number for the call under
// test. An invalid QVariant stands for a missing value in the settings and the inserted rows.
class DocumentFolders : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        m_docs = layout().documentsFolder;
    }
    // Deletes the row first, so an invalid value leaves the setting missing, while an empty string
    // is still valid and gets stored. A failed ASSERT in here leaves only this helper, not the
    // calling test.
    void setParam(const QString &name, const QVariant &value)
    {
        mainExec(QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {name});
        if (value.isValid()) {
            ASSERT_TRUE(office().setParam(name, value).ok());
        }
    }
    // An empty path is stored as NULL: a group that has no root of its own.
    qint64 addGroup(const QString &path)
    {
        mainExec(QStringLiteral("INSERT INTO zmtGroup (GroupName, RankingNoForPrimaryGroup, PathForCompanyDocs) VALUES ('G', 10, ?)"),
                 {path.isEmpty() ? QVariant() : QVariant(path)});
        return mainDb().lastInsertId();
    }
    qint64 addCompany(const QString &name, const QVariant &folderName, const QVariant &docBase, qint64 groupId)
    {
        mainExec(QStringLiteral("INSERT INTO Company (CompanyName, CompanyFolderName, DocBasePath, GroupID_Primary) VALUES (?, ?, ?, ?)"),
                 {name, folderName, docBase, groupId});
        // Taken before the CompanyGroup insert, which would replace the last insert number.
        const qint64 id = mainDb().lastInsertId();
        if (groupId != 0)
            mainExec(QStringLiteral("INSERT INTO CompanyGroup (CompanyID, GroupID) VALUES (?, ?)"), {id, groupId});
        return id;
    }
    qint64 addJob(const QString &jobNo, const QVariant &docFolder, qint64 companyId)
    {
        mainExec(QStringLiteral("INSERT INTO Job (JobNo, JobDocFolder, CompanyID) VALUES (?, ?, ?)"), {jobNo, docFolder, companyId});
        return mainDb().lastInsertId();
    }
    QString m_docs;
};

// The path is built from the root, Mail, the direction and MB with the mailbox number padded to at
// least two digits: 7 gives MB07, 123 stays MB123.
TEST_F(DocumentFolders, HoldingFoldersTable)
{
    const QString holding = layout().serverFolder + QStringLiteral("Doc_HoldingArea/");
    struct Case {
        const char *name;
        bool inbound;
        qint32 mailbox;
        QString expected;
    };
    const Case cases[] = {
        {"mailbox 7, sent", false, 7, holding + QStringLiteral("Mail/Sent Items/MB07/")},
        {"mailbox 3, received", true, 3, holding + QStringLiteral("Mail/Inbox/MB03/")},
        {"mailbox 10", true, 10, holding + QStringLiteral("Mail/Inbox/MB10/")},
        {"mailbox 123", false, 123, holding + QStringLiteral("Mail/Sent Items/MB123/")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(emGetf_HoldingFolder(c.inbound, c.mailbox), c.expected);
    }
    // The default root is made; the mailbox folders are left to the import.
    EXPECT_TRUE(QDir(holding).exists());
    EXPECT_FALSE(QDir(holding + QStringLiteral("Mail")).exists());
    EXPECT_EQ(uiCallCount(), 0);
}

TEST_F(DocumentFolders, HoldingAreaFromItsSetting)
{
    const QString root = m_tmp.filePath(QStringLiteral("hold"));
    setParam(QStringLiteral("DocPathHoldingArea"), root);
    // The value is used as a single folder name, so its separators become underscores:
    // ../../outside ends up as .._.._outside below the root and does not climb out of it.
    setParam(QStringLiteral("ExploreFolderName_Mail"), QStringLiteral("../../outside"));
    EXPECT_EQ(emGetf_DocPathHoldingArea(), root + QLatin1Char('/'));
    // Unlike the default root, a root taken from the setting is not created by asking for it.
    EXPECT_FALSE(QDir(root).exists());
    EXPECT_EQ(emGetf_HoldingFolder(true, 1), root + QStringLiteral("/.._.._outside/Inbox/MB01/"));

    // With the setting missing, the dump folder falls back to Doc_Dump under the server folder
    // and, like the default holding root, is made on the spot.
    setParam(QStringLiteral("DocPathDump"), QVariant());
    EXPECT_EQ(Getf_DocPathDump(), layout().serverFolder + QStringLiteral("Doc_Dump/"));
    EXPECT_TRUE(QDir(layout().serverFolder + QStringLiteral("Doc_Dump")).exists());
}

// The document folder of one e-mail, as the filing engine asks for it.
TEST_F(DocumentFolders, DocumentFolderTable)
{
    const QString companies = m_docs + QStringLiteral("Companies/");
    const QString jobs = m_docs + QStringLiteral("Jobs/");
    const QString clients = m_docs + QStringLiteral("Clients/");
    const QString dump = m_docs + QStringLiteral("Dump/");
    // Two groups, one with a root for its companies and one without, so that the rows can tell the
    // group's root from the office root DocPathCompany.
    const qint64 clientGroup = addGroup(clients);
    const qint64 plainGroup = addGroup(QString());

    struct Case {
        const char *name;
        // Company: name, folder name, own root, group (0: none); no company when name is nullptr.
        const char *companyName;
        QVariant folderName;
        QVariant docBase;
        qint64 group;
        // Job: number and folder; no job when number is nullptr.
        const char *jobNo;
        QVariant jobFolder;
        bool inbound;
        // Handed to the call through a variable that the call may clear; internalAfter holds the
        // value expected back.
        bool internal;
        const char *staffGroup;
        QString fallback;
        // Settings that differ from: DocPathCompany and DocPathJob set, job folders apart.
        QVariant docPathCompany;
        QVariant docPathJob;
        // Sets both FileToJobYN and FileToClientJobYN; a job then lies inside its company's folder
        // and DocPathJob is not needed.
        bool jobInCompany;
        QVariant internalName;
        // A missing value counts as on: J105 goes to the internal folder without it, and J107
        // needs "0" to turn that off.
        QVariant internalOn;
        // Refusal is kept apart from a path by nullopt, because a refused call returns an empty
        // string and must also report an error.
        std::optional<QString> expected; // nullopt: refused
        bool internalAfter;
    };
    const QVariant none;
    const QVariant companiesRoot = companies;
    const QVariant jobsRoot = jobs;
    // A company's root is its own DocBasePath if set, else its group's, else DocPathCompany; the
    // folder name, Mail, the direction and a staff group follow. So Acme with the root own and the
    // clients group files to own/Acme/Mail/Inbox/. A job's root is DocPathJob, or the company's
    // folder when jobs lie inside it, as in Acme/J104/Mail/Inbox/. Names are reduced to one path
    // component: ../../etc becomes .._.._etc, and two dots alone become two underscores. A root
    // that is no full path is refused, not repaired.
    const Case cases[] = {
        {"company under its group's root", "Acme Supplies", QStringLiteral("Acme Supplies"), none, clientGroup, nullptr, none, true,
         false, "", dump, companiesRoot, jobsRoot, false, none, none, clients + QStringLiteral("Acme Supplies/Mail/Inbox/"), false},
        {"the company's own root wins", "Acme", QStringLiteral("Acme"), m_docs + QStringLiteral("own"), clientGroup, nullptr, none,
         true, false, "", dump, companiesRoot, jobsRoot, false, none, none, m_docs + QStringLiteral("own/Acme/Mail/Inbox/"), false},
        {"the office root when nothing else is set", "Acme", QStringLiteral("Acme"), none, plainGroup, nullptr, none, false, false, "",
         dump, companiesRoot, jobsRoot, false, none, none, companies + QStringLiteral("Acme/Mail/Sent Items/"), false},
        {"no root at all is refused", "Acme", QStringLiteral("Acme"), none, 0, nullptr, none, true, false, "", dump, none, jobsRoot,
         false, none, none, std::nullopt, false},
        {"a root that is no full path is refused", "Acme", QStringLiteral("Acme"), QStringLiteral("P:\\Clients\\"), 0, nullptr, none,
         true, false, "", dump, companiesRoot, jobsRoot, false, none, none, std::nullopt, false},
        {"an empty folder name is filled from the name", "Beta & Co", none, none, 0, nullptr, none, true, false, "", dump,
         companiesRoot, jobsRoot, false, none, none, companies + QStringLiteral("Beta & Co/Mail/Inbox/"), false},
        {"a company name that climbs", "../../etc", none, none, 0, nullptr, none, true, false, "", dump, companiesRoot, jobsRoot,
         false, none, none, companies + QStringLiteral(".._.._etc/Mail/Inbox/"), false},
        {"a folder name of dots", "Dots", QStringLiteral(".."), none, 0, nullptr, none, true, false, "", dump, companiesRoot, jobsRoot,
         false, none, none, companies + QStringLiteral("__/Mail/Inbox/"), false},
        {"a folder name with separators and a line break", "X", QStringLiteral("A/..\\b\nc"), none, 0, nullptr, none, true, false, "",
         dump, companiesRoot, jobsRoot, false, none, none, companies + QStringLiteral("A_.._b_c/Mail/Inbox/"), false},
        {"a staff group", "Acme", QStringLiteral("Acme"), none, 0, nullptr, none, true, false, "ENG", dump, companiesRoot, jobsRoot,
         false, none, none, companies + QStringLiteral("Acme/Mail/Inbox/ENG/"), false},
        {"a staff group code that climbs", "Acme", QStringLiteral("Acme"), none, 0, nullptr, none, true, false, "../..", dump,
         companiesRoot, jobsRoot, false, none, none, companies + QStringLiteral("Acme/Mail/Inbox/.._../"), false},
        {"a job apart from its company", "Acme", QStringLiteral("Acme"), none, 0, "J100", QStringLiteral("J100 Tower"), true, false,
         "", dump, companiesRoot, jobsRoot, false, none, none, jobs + QStringLiteral("J100 Tower/Mail/Inbox/"), false},
        {"a job without a folder uses its number", "Acme", QStringLiteral("Acme"), none, 0, "J101", none, true, false, "", dump,
         companiesRoot, jobsRoot, false, none, none, jobs + QStringLiteral("J101/Mail/Inbox/"), false},
        {"a job number that climbs", "Acme", QStringLiteral("Acme"), none, 0, "../../../tmp", QString(), true, false, "", dump,
         companiesRoot, jobsRoot, false, none, none, jobs + QStringLiteral(".._.._.._tmp/Mail/Inbox/"), false},
        {"a job folder that is a full path", "Acme", QStringLiteral("Acme"), none, 0, "J102", QStringLiteral("/etc"), true, false, "",
         dump, companiesRoot, jobsRoot, false, none, none, jobs + QStringLiteral("_etc/Mail/Inbox/"), false},
        {"a job without DocPathJob is refused", "Acme", QStringLiteral("Acme"), none, 0, "J103", none, true, false, "", dump,
         companiesRoot, none, false, none, none, std::nullopt, false},
        {"a job inside its company", "Acme", QStringLiteral("Acme"), none, 0, "J104", none, true, false, "", dump, companiesRoot, none,
         true, none, none, companies + QStringLiteral("Acme/J104/Mail/Inbox/"), false},
        {"internal mail to a job", "Acme", QStringLiteral("Acme"), none, 0, "J105", none, true, true, "", dump, companiesRoot,
         jobsRoot, false, QStringLiteral("Internal Mail"), none, jobs + QStringLiteral("J105/Mail/Internal Mail/"), true},
        {"internal mail to a job, no internal folder", "Acme", QStringLiteral("Acme"), none, 0, "J106", none, false, true, "", dump,
         companiesRoot, jobsRoot, false, none, none, jobs + QStringLiteral("J106/Mail/Sent Items/"), true},
        {"internal mail to a job, internal filing off", "Acme", QStringLiteral("Acme"), none, 0, "J107", none, true, true, "", dump,
         companiesRoot, jobsRoot, false, QStringLiteral("Internal Mail"), QStringLiteral("0"), jobs + QStringLiteral("J107/Mail/Inbox/"),
         false},
        {"internal mail to a company goes to the direction folder", "Acme", QStringLiteral("Acme"), none, 0, nullptr, none, true, true,
         "", dump, companiesRoot, jobsRoot, false, QStringLiteral("Internal Mail"), none, companies + QStringLiteral("Acme/Mail/Inbox/"),
         false},
        {"neither company nor job: the dump folder", nullptr, none, none, 0, nullptr, none, true, false, "", dump, companiesRoot,
         jobsRoot, false, none, none, dump + QStringLiteral("Mail/Inbox/"), false},
        {"neither company nor job, no dump folder", nullptr, none, none, 0, nullptr, none, true, false, "", QString(), companiesRoot,
         jobsRoot, false, none, none, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        // The settings are rewritten for each row, including the missing ones, so nothing is left
        // over from the row before.
        setParam(QStringLiteral("DocPathCompany"), c.docPathCompany);
        setParam(QStringLiteral("DocPathJob"), c.docPathJob);
        setParam(QStringLiteral("FileToJobYN"), c.jobInCompany ? QStringLiteral("-1") : QStringLiteral("0"));
        setParam(QStringLiteral("FileToClientJobYN"), c.jobInCompany ? QStringLiteral("-1") : QStringLiteral("0"));
        setParam(QStringLiteral("ExploreFolderName_Mail_Internal"), c.internalName);
        setParam(QStringLiteral("Explore_File_InternalYN"), c.internalOn);
        // A fresh company and job per row: a folder name filled in by an earlier row cannot reach
        // a later one, though many rows use the name Acme.
        const qint64 company = c.companyName ? addCompany(QString::fromUtf8(c.companyName), c.folderName, c.docBase, c.group) : 0;
        const qint64 job = c.jobNo ? addJob(QString::fromUtf8(c.jobNo), c.jobFolder, company) : 0;

        bool internal = c.internal;
        const QString folder = Getf_ExploreFolder_Email(qint32(company), qint32(job), c.fallback, c.inbound, internal,
                                                        QString::fromUtf8(c.staffGroup));
        if (c.expected) {
            EXPECT_EQ(folder, *c.expected);
            // Checked apart from the exact path: whatever the row's names contain, the result must
            // stay below the documents folder.
            EXPECT_TRUE(pathInsideFolder(folder, m_docs));
            EXPECT_EQ(shown(UiCallKind::Error), QStringList());
        } else {
            EXPECT_EQ(folder, QString());
            EXPECT_FALSE(shown(UiCallKind::Error).isEmpty());
            // Other boxes may come first, so only the last one is compared, and only its fixed
            // beginning.
            EXPECT_TRUE(shown(UiCallKind::Error).last().startsWith(QStringLiteral("The e-mail cannot be filed to a document folder: ")))
                << shown(UiCallKind::Error).last().toStdString();
        }
        // The flag stays set for internal mail to a job, even where no internal folder is named
        // (J106). It is cleared when internal filing is off (J107) or the mail goes to a company,
        // so the caller learns what was decided.
        EXPECT_EQ(internal, c.internalAfter);
    }
}

TEST_F(DocumentFolders, CompanyFolderNameIsFilledOnceAndKept)
{
    setParam(QStringLiteral("DocPathCompany"), m_docs);
    const qint64 company = addCompany(QStringLiteral("Acme Supplies"), QVariant(), QVariant(), 0);
    // The first call fills the empty CompanyFolderName from the company name and saves it.
    EXPECT_EQ(Getf_CompanyDocPath(qint32(company)), m_docs + QStringLiteral("Acme Supplies/"));
    EXPECT_EQ(mainValue(QStringLiteral("SELECT CompanyFolderName FROM Company WHERE CompanyID = ?"), {company}).toString(),
              QStringLiteral("Acme Supplies"));
    // After the rename the saved name still wins, so the company's documents stay in one folder.
    mainExec(QStringLiteral("UPDATE Company SET CompanyName = 'Acme Holdings' WHERE CompanyID = ?"), {company});
    EXPECT_EQ(Getf_CompanyDocPath(qint32(company)), m_docs + QStringLiteral("Acme Supplies/"));
}

TEST_F(DocumentFolders, OfficeRootIsReportedOnlyWhenItIsNeeded)
{
    setParam(QStringLiteral("DocPathCompany"), QVariant());
    const qint64 own = addCompany(QStringLiteral("Own"), QStringLiteral("Own"), m_docs + QStringLiteral("own/"), 0);
    // Asked three times to show that the missing office root goes unreported while the company has
    // its own.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Getf_CompanyDocPath(qint32(own)), m_docs + QStringLiteral("own/Own/"));
    EXPECT_EQ(uiCallCount(), 0);

    const qint64 bare = addCompany(QStringLiteral("Bare"), QStringLiteral("Bare"), QVariant(), 0);
    EXPECT_EQ(Getf_CompanyDocPath(qint32(bare)), QString());
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("No Company Doc Path set up!")});
}

TEST_F(DocumentFolders, JobFolders)
{
    setParam(QStringLiteral("DocPathJob"), m_docs + QStringLiteral("Jobs"));
    const qint64 job = addJob(QStringLiteral("J200"), QStringLiteral("Tower"), 0);
    EXPECT_EQ(Getf_JobFolder(qint32(job), 0, true), m_docs + QStringLiteral("Jobs/Tower/"));
    EXPECT_EQ(Getf_JobDocFolder(qint32(job)), QStringLiteral("Tower"));
    EXPECT_EQ(Getf_JobDocFolder(0), QString());
    // A blank folder name files under the job number, never into the base itself.
    const qint64 blank = addJob(QStringLiteral("J201"), QStringLiteral("  "), 0);
    EXPECT_EQ(Getf_JobFolder(qint32(blank), 0, true), m_docs + QStringLiteral("Jobs/J201/"));
    // A job dialog's unsaved folder name and number take the same road.
    EXPECT_EQ(Getf_JobFolder_Of(qint32(job), 0, true, QStringLiteral("Tower/../Annex"), QStringLiteral("J200")),
              m_docs + QStringLiteral("Jobs/Tower_.._Annex/"));
    // An empty name falls back to the number passed in, although the stored job still has Tower as
    // its folder.
    EXPECT_EQ(Getf_JobFolder_Of(qint32(job), 0, true, QString(), QStringLiteral("J200")), m_docs + QStringLiteral("Jobs/J200/"));
    // From here on there is no base: the job's folder name alone must not yield a path, so the
    // result is empty and one box names the missing setting.
    setParam(QStringLiteral("DocPathJob"), QVariant());
    EXPECT_EQ(Getf_JobFolder(qint32(job), 0, false), QString());
    ASSERT_EQ(shown(UiCallKind::Error).size(), 1);
    EXPECT_TRUE(shown(UiCallKind::Error).front().contains(QStringLiteral("DocPathJob")));
}

TEST_F(DocumentFolders, SmallJoinersAndStatus)
{
    // Path_Join adds the slash to the caller's folder variable as well, so the variable is checked
    // after the call. An empty folder stays without a slash and gives the bare file name, not
    // /a.eml.
    QString folder = QStringLiteral("/srv/docs");
    EXPECT_EQ(Path_Join(folder, QStringLiteral("a.eml")), QStringLiteral("/srv/docs/a.eml"));
    EXPECT_EQ(folder, QStringLiteral("/srv/docs/"));
    QString empty;
    EXPECT_EQ(Path_Join(empty, QStringLiteral("a.eml")), QStringLiteral("a.eml"));
    EXPECT_EQ(Path_JoinFolder(QStringLiteral("/srv/"), QStringLiteral("docs")), QStringLiteral("/srv/docs/"));
    // The last non-empty argument wins; the first is used only when the two after it are empty.
    EXPECT_EQ(Getx_PreferredPath(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")), QStringLiteral("3"));
    EXPECT_EQ(Getx_PreferredPath(QStringLiteral("1"), QStringLiteral("2"), QString()), QStringLiteral("2"));
    EXPECT_EQ(Getx_PreferredPath(QStringLiteral("1"), QString(), QString()), QStringLiteral("1"));
    EXPECT_EQ(Getf_FiledStatusID(true, true), 3);
    EXPECT_EQ(Getf_FiledStatusID(false, true), 2);
    EXPECT_EQ(Getf_FiledStatusID(false, false), 1);
}

TEST(SafePath, ComponentsAndContainment)
{
    // Blanks at the ends go, separators and control characters turn into underscores, and a name
    // made only of dots gets one underscore per dot. The name ..hidden stays, because it is not
    // all dots. The literal after nel is split before csi, since the c would otherwise be read as
    // a further hex digit of the escape.
    const std::pair<const char *, const char *> components[] = {
        {"Acme Supplies", "Acme Supplies"}, {" padded ", "padded"}, {"..", "__"}, {".", "_"}, {"...", "___"},
        {"../x", ".._x"}, {"a\\b", "a_b"}, {"tab\there", "tab_here"}, {"", ""}, {"..hidden", "..hidden"},
        {"esc\x1b[0m", "esc_[0m"}, {"del\x7f", "del_"}, {"nel\x85" "csi\x9b", "nel_csi_"}, {"caf\xe9", "caf\xe9"},
    };
    for (const auto &[text, safe] : components)
        EXPECT_EQ(safePathComponent(QString::fromLatin1(text)), QString::fromLatin1(safe)) << text;
    // Every control character (C0, DEL, C1, the bidirectional embeddings, overrides and isolates)
    // and nothing else: not the marks and separators beside them, nor a right-to-left letter.
    QList<char16_t> codes;
    for (char16_t code = 0; code < 0x100; ++code)
        codes << code;
    // Covers the neighbours of the bidirectional controls too, so that 0x200E, 0x2029 and 0x2060
    // are seen to pass unchanged.
    for (char16_t code = 0x2000; code < 0x2070; ++code)
        codes << code;
    // A Hebrew and an Arabic letter, the Arabic letter mark and the zero-width no-break space, all
    // of which must come back unchanged.
    codes << 0x05D0 << 0x0627 << 0x061C << 0xFEFF;
    for (const char16_t code : codes) {
        const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
                             (code >= 0x2066 && code <= 0x2069);
        EXPECT_EQ(withoutControlCharacters(QString(QChar(code))), control ? QStringLiteral("_") : QString(QChar(code))) << int(code);
    }
    // The override character would make the rest display reversed, so that fdp.exe reads like
    // exe.pdf; with an underscore in its place the real ending shows.
    EXPECT_EQ(safePathComponent(QString::fromUtf8("Invoice \u202Efdp.exe")), QStringLiteral("Invoice _fdp.exe"));

    // The folder counts as inside itself, with or without its closing slash. A climb through ..
    // that ends elsewhere is outside, and so is docsX, which merely begins with the same letters.
    // A relative path is refused even though its text would match the folder.
    EXPECT_TRUE(pathInsideFolder(QStringLiteral("/srv/docs/a/b/"), QStringLiteral("/srv/docs/")));
    EXPECT_TRUE(pathInsideFolder(QStringLiteral("/srv/docs/"), QStringLiteral("/srv/docs")));
    EXPECT_FALSE(pathInsideFolder(QStringLiteral("/srv/docs/../etc/"), QStringLiteral("/srv/docs/")));
    EXPECT_FALSE(pathInsideFolder(QStringLiteral("/srv/docsX/"), QStringLiteral("/srv/docs/")));
    EXPECT_FALSE(pathInsideFolder(QStringLiteral("docs/a/"), QStringLiteral("docs/")));
}

// A path is inside its folder by what it leads to: links below the folder are followed (the
// folder's own link too), and one that leads out, or nowhere, is outside.
TEST(SafePath, ContainmentFollowsLinks)
{
    TempFolder tmp;
    const QString base = tmp.path() + QStringLiteral("/base");
    const QString outside = tmp.path() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/sub")) && QDir().mkpath(outside));
    tmp.write(QStringLiteral("base/real.txt"), "x");
    // QFile::link takes the target first and the link's name second, so out in base leads to the
    // folder outside.
    ASSERT_TRUE(QFile::link(outside, base + QStringLiteral("/out")));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/sub"), base + QStringLiteral("/in")));
    // The target none is never created, so this link leads nowhere.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/none"), base + QStringLiteral("/dangling")));
    ASSERT_TRUE(QFile::link(base, tmp.path() + QStringLiteral("/linkedBase")));
    const QString linkedBase = tmp.path() + QStringLiteral("/linkedBase");
    // A path that does not exist yet is inside as long as no link on the way leads out. In
    // out/../x.txt the link is followed before the .. applies, so it means x.txt beside base,
    // although the text alone reads as base/x.txt. The path must also be written through the
    // folder as given: base/real.txt is outside linkedBase, though it is the same file as
    // linkedBase/real.txt.
    const std::tuple<QString, QString, bool> cases[] = {
        {base + QStringLiteral("/real.txt"), base, true},
        {base + QStringLiteral("/not/there/yet.txt"), base, true},
        {base + QStringLiteral("/in/x.txt"), base, true},
        {base + QStringLiteral("/out"), base, false},
        {base + QStringLiteral("/out/x.txt"), base, false},
        {base + QStringLiteral("/out/new/x.txt"), base + QStringLiteral("/"), false},
        {base + QStringLiteral("/dangling"), base, false},
        {base + QStringLiteral("/out/../x.txt"), base, false},
        {linkedBase + QStringLiteral("/real.txt"), linkedBase, true},
        {base + QStringLiteral("/real.txt"), linkedBase, false},
        {linkedBase + QStringLiteral("/out/x.txt"), linkedBase, false},
    };
    for (const auto &[path, folder, inside] : cases)
        EXPECT_EQ(pathInsideFolder(path, folder), inside) << path.toStdString() << " in " << folder.toStdString();
}

} // namespace
} // namespace zym::test
