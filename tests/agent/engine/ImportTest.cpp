// Tests of the import: staging, holding files, hold-folder move, e-mail records, matching, marks and the new-mail check, on real Maildir folders.
#include "tests/agent/engine/EngineFixture.h"
#include "tests/support/imap/DovecotTestServer.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentUser.h"
#include "agent/core/DocumentFolders.h"
#include "agent/core/MessageList.h"
#include "agent/core/RunChecks.h"
#include "agent/engine/EmailLogon.h"
#include "agent/engine/EngineEntryPoints.h"
#include "agent/engine/HoldingArea.h"
#include "agent/engine/HoldingFolder.h"
#include "agent/engine/ImportRun.h"
#include "agent/engine/ImportScan.h"
#include "agent/engine/ImportStaging.h"
#include "agent/engine/Matching.h"
#include "agent/engine/OrderedWorkers.h"
#include "common/DocumentFolders.h"
#include "common/PathChecks.h"

#include "common/SafePath.h"
#include "common/StringHelpers.h"

#include "demo/MailMessage.h"
#include "demo/MaildirWriter.h"

#include "platform/secrets/SecretStore.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <numeric>
#include <utility>
#include <vector>

namespace zym::test {
namespace {

// The records of new holding files in a folder, by name.
QStringList recordsIn(const QString &folder)
{
    return QDir(folder).entryList({kNewHoldingFilesRecord + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
}

// What a holding file of those bytes holds, as a record notes it.
FileContent contentOfBytes(const QByteArray &bytes)
{
    return {QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()), bytes.size()};
}

// Writes a new holding file through the folder, as the import does.
void writeHeld(const HoldingFolder &held, const QString &name, const QByteArray &bytes)
{
    ASSERT_TRUE(held.handle().writeNew(name, files::Flush::Later,
                                       [&](int fd) { return files::writeAll(fd, bytes) ? QString() : QStringLiteral("failed"); }));
}

class Import : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        if (HasFatalFailure())
            return;
        writeIni(agentIni(), QStringLiteral("Folders"), QStringLiteral("FolderLorn_Inbox_Hold"), QStringLiteral("Hold"));
        gnMailboxID = m_mailbox;
        zUser_Load(static_cast<qint32>(m_user));
        Result<qint64> company = office().addCompany(QStringLiteral("Client Ltd"), QStringLiteral("Client"), 0,
                                                     QStringLiteral("info@client.example"));
        ASSERT_TRUE(company);
        m_company = company.value();
        Result<qint64> contact = office().addContact(m_company, QStringLiteral("Sam"), QStringLiteral("Client"),
                                                     QStringLiteral("Sam@Client.example"));
        ASSERT_TRUE(contact);
        m_contact = contact.value();
        m_now = QDateTime::currentDateTime();
    }

    // minutesAgo before now. In the first two hours of a day, times under two hours back are all
    // moved on by as much as puts two hours back at midnight, keeping their order, so that the
    // new-mail check's hold-back for mail sent today within two hours sees them as such.
    QDateTime sentAt(int minutesAgo) const
    {
        const QDateTime sent = m_now.addSecs(-60 * minutesAgo);
        const qint64 sinceMidnight = QDateTime(m_now.date(), QTime(0, 0)).secsTo(m_now);
        if (minutesAgo >= 120 || sinceMidnight >= 120 * 60)
            return sent;
        return sent.addSecs(120 * 60 - sinceMidnight);
    }

    // A message from sam@client.example (or the given sender), received minutesAgo before now.
    demo::MailMessage message(const QString &subject, int minutesAgo, const QString &from = QStringLiteral("sam@client.example"))
    {
        demo::MailMessage m;
        m.from(QStringLiteral("Sender"), from)
            .to(QStringLiteral("Pat Lee"), QStringLiteral("pat@example.com"))
            .subject(subject)
            .date(sentAt(minutesAgo))
            .body(QStringLiteral("Body of ") + subject + QStringLiteral("\n-----Original Message-----\nolder text"));
        return m;
    }

    QString put(const QString &folder, const demo::MailMessage &m)
    {
        Result<QString> id = office().deliver(QStringLiteral("pat"), folder, m, false);
        EXPECT_TRUE(id) << id.errorText().toStdString();
        return id ? id.value() : QString();
    }

    ImportRunCounts import() { return emEmails_Import_Run(m_mailbox, pstSession(storePath())); }

    qint64 emailCount(const QString &where = QStringLiteral("1"))
    {
        return emailDb().queryValue(QStringLiteral("SELECT COUNT(*) FROM Email WHERE ") + where).value().toLongLong();
    }
    QVariant emailValue(const QString &sql, const QVariantList &binds = {})
    {
        Result<QVariant> v = emailDb().queryValue(sql, binds);
        EXPECT_TRUE(v) << v.errorText().toStdString();
        return v ? v.value() : QVariant();
    }
    QStringList folderIds(const QString &folder)
    {
        QStringList ids;
        for (const QString &sub : {QStringLiteral("/new"), QStringLiteral("/cur")}) {
            for (const QString &name : QDir(storePath() + QLatin1Char('/') + folder + sub).entryList(QDir::Files))
                ids << name.section(QLatin1Char(':'), 0, 0);
        }
        ids.sort();
        return ids;
    }
    QString inboundHolding() { return emGetf_HoldingFolder(true, m_mailbox); }
    // The inbound holding folder as a pass opens it, held by the caller alone.
    std::shared_ptr<HoldingFolder> openHolding()
    {
        const Result<std::shared_ptr<HoldingFolder>> opened = HoldingFolder::open(inboundHolding());
        EXPECT_TRUE(opened) << opened.errorText().toStdString();
        return opened ? opened.value() : nullptr;
    }

    qint64 m_company = 0;
    qint64 m_contact = 0;
    QDateTime m_now;
};

TEST_F(Import, StoresMessagesFilesAddresseesAndMarksOnce)
{
    demo::MailMessage withFiles = message(QStringLiteral("Drawings"), 50);
    withFiles.cc(QStringLiteral("Kim"), QStringLiteral("kim@other.example"))
        .attach(QStringLiteral("../../x.pdf"), QStringLiteral("application/pdf"), "one")
        .attach(QStringLiteral("a/b"), QStringLiteral("application/octet-stream"), "two")
        .attach(QStringLiteral("same.pdf"), QStringLiteral("application/pdf"), "three")
        .attach(QStringLiteral("same.pdf"), QStringLiteral("application/pdf"), "four")
        .attach(QStringLiteral("bad\x01\x1fname.pdf"), QStringLiteral("application/pdf"), "five")
        .attach(QStringLiteral("image001.jpg"), QStringLiteral("image/jpeg"), "dropped");
    const QString first = put(QStringLiteral("Inbox"), withFiles);
    const QString unknown = put(QStringLiteral("Inbox"), message(QStringLiteral("Hello"), 40, QStringLiteral("nobody@else.example")));
    const QString noSubject = put(QStringLiteral("Inbox"), message(QString(), 30));
    demo::MailMessage foreign = message(QStringLiteral("Réunion – façade"), 25);
    foreign.attach(QStringLiteral("Plan façade.pdf"), QStringLiteral("application/pdf"), "six");
    const QString accented = put(QStringLiteral("Inbox"), foreign);
    demo::MailMessage sent;
    sent.from(QStringLiteral("Pat Lee"), QStringLiteral("pat@example.com"))
        .to(QStringLiteral("Sam"), QStringLiteral("SAM@client.example"))
        .subject(QStringLiteral("Re: Drawings"))
        .date(sentAt(20))
        .header(QStringLiteral("X-VeltoGUID"), QStringLiteral("ACT-17"))
        .body(QStringLiteral("Thanks"));
    const QString outbound = put(QStringLiteral("Sent Items"), sent);

    const ImportRunCounts counts = import();
    EXPECT_TRUE(counts.stored);
    EXPECT_EQ(counts.staged, 5);
    EXPECT_EQ(counts.added, 5);
    EXPECT_EQ(counts.contactsMatched, 4);
    EXPECT_EQ(counts.attachments, 6);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT EmailSubject FROM Email WHERE OutlookMsgUniqueID = ?"), {accented}).toString(),
              QStringLiteral("Réunion – façade"));

    // The Inbox was gathered into the hold folder; a move keeps the ids.
    EXPECT_TRUE(folderIds(QStringLiteral("Inbox")).isEmpty());
    QStringList inboundIds = {first, unknown, noSubject, accented};
    inboundIds.sort();
    EXPECT_EQ(folderIds(QStringLiteral("Hold")), inboundIds);

    EXPECT_EQ(emailCount(QStringLiteral("InboundYN = 1 AND InOutID = 1")), 4);
    EXPECT_EQ(emailCount(QStringLiteral("InboundYN = 0 AND InOutID = 2")), 1);
    EXPECT_EQ(emailCount(QStringLiteral("FiledStatusID = 3 AND BatchID IS NOT NULL")), 5);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT CompanyContactID FROM Email WHERE OutlookMsgUniqueID = ?"), {first}).toLongLong(),
              m_contact);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT CompanyID_TEMP FROM Email WHERE OutlookMsgUniqueID = ?"), {first}).toLongLong(),
              m_company);
    EXPECT_TRUE(emailValue(QStringLiteral("SELECT CompanyContactID FROM Email WHERE OutlookMsgUniqueID = ?"), {unknown}).isNull());
    EXPECT_EQ(emailValue(QStringLiteral("SELECT EmailSubject FROM Email WHERE OutlookMsgUniqueID = ?"), {noSubject}).toString(),
              QString());
    EXPECT_EQ(emailValue(QStringLiteral("SELECT BodyText FROM Email WHERE OutlookMsgUniqueID = ?"), {first}).toString().trimmed(),
              QStringLiteral("Body of Drawings"));
    EXPECT_EQ(emailValue(QStringLiteral("SELECT VeltoGUID FROM Email WHERE OutlookMsgUniqueID = ? AND OriginatedInActionLogYN = 1"),
                         {outbound})
                  .toString(),
              QStringLiteral("ACT-17"));
    EXPECT_EQ(emailValue(QStringLiteral("SELECT ContactEmailAddress FROM Email WHERE OutlookMsgUniqueID = ?"), {outbound}).toString(),
              QStringLiteral("SAM@client.example"));
    // Addressees: To and Cc of the first message, with the contact where the address is one.
    EXPECT_EQ(emailValue(QStringLiteral("SELECT COUNT(*) FROM EmailCompanyContact c JOIN Email e USING (EmailID) "
                                        "WHERE e.OutlookMsgUniqueID = ?"),
                         {first})
                  .toInt(),
              2);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT CompanyContactID FROM EmailCompanyContact WHERE ContactEmailAddress = ?"),
                         {QStringLiteral("SAM@client.example")})
                  .toLongLong(),
              m_contact);

    // Every kept attachment is one file of its own inside the holding folder, and each row names a saved file.
    const QString holding = inboundHolding();
    Result<QList<QVariantMap>> files = emailDb().query(QStringLiteral("SELECT FileName FROM EmailFile"));
    ASSERT_TRUE(files);
    QSet<QString> names;
    for (const QVariantMap &row : files.value()) {
        const QString name = row.value(QStringLiteral("FileName")).toString();
        names.insert(name);
        EXPECT_TRUE(QFileInfo(holding + name).isFile()) << name.toStdString();
        EXPECT_EQ(name, safePathComponent(name));
    }
    EXPECT_EQ(names.size(), 6);
    QSet<QByteArray> contents;
    for (const QString &name : names) {
        QFile f(holding + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        contents.insert(f.readAll());
    }
    EXPECT_EQ(contents, (QSet<QByteArray>{"one", "two", "three", "four", "five", "six"}));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(holding).dir().absolutePath() + QStringLiteral("/../x.pdf")));
    for (const QString &id : inboundIds)
        EXPECT_TRUE(QFileInfo(holding + Getx_EmailMessageFileName_Import(id)).isFile());
    EXPECT_TRUE(QFileInfo(emGetf_HoldingFolder(false, m_mailbox) + Getx_EmailMessageFileName_Import(outbound)).isFile());

    // The marks name each folder's newest message.
    EXPECT_EQ(emailValue(QStringLiteral("SELECT LastImportedMsgEntryID_Inbox FROM zmtMailbox WHERE MailboxID = ?"), {m_mailbox})
                  .toString(),
              accented);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT LastImportedMsgEntryID_SentItems FROM zmtMailbox WHERE MailboxID = ?"),
                         {m_mailbox})
                  .toString(),
              outbound);

    // A second import with no new mail adds nothing.
    const qint64 batches = mainValue(QStringLiteral("SELECT COUNT(*) FROM Batch")).toLongLong();
    const ImportRunCounts again = import();
    EXPECT_EQ(again.staged, 0);
    EXPECT_EQ(emailCount(), 5);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT COUNT(*) FROM EmailFile")).toInt(), 6);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT COUNT(*) FROM EmailCompanyContact")).toInt(), 6);
    EXPECT_EQ(mainValue(QStringLiteral("SELECT COUNT(*) FROM Batch")).toLongLong(), batches);
}

// The steps that store a batch report nothing themselves: the import run reports the first that
// fails, once, and the transaction takes back what the steps before it wrote.
TEST_F(Import, AFailedStepIsReportedOnceAndNothingOfTheBatchIsStored)
{
    put(QStringLiteral("Inbox"), message(QStringLiteral("Drawings"), 10));
    ASSERT_TRUE(emailDb().execute(QStringLiteral("DROP TABLE EmailCompanyContact")).ok());

    const ImportRunCounts counts = import();
    EXPECT_FALSE(counts.stored);
    EXPECT_EQ(counts.added, 0);
    EXPECT_EQ(emailCount(), 0);
    EXPECT_TRUE(emailValue(QStringLiteral("SELECT LastImportedMsgEntryID_Inbox FROM zmtMailbox WHERE MailboxID = ?"),
                           {m_mailbox})
                    .isNull());
    const QStringList errors = shown(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.front().startsWith(QStringLiteral("emEmailCoCo_Append(): "))) << errors.front().toStdString();
}

// The every-few-minutes run with no new mail finds the staging tables empty and writes nothing to
// the work file: no transaction, no wait for the disk.
TEST_F(Import, ARunWithNoNewMailLeavesTheWorkFileAlone)
{
    put(QStringLiteral("Inbox"), message(QStringLiteral("Drawings"), 10));
    ASSERT_TRUE(import().stored);
    ASSERT_EQ(import().staged, 0); // empties what the first run staged
    ASSERT_NE(TempDB(), nullptr);
    const QString work = TempDB()->path();
    const auto changed = [&work] {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(work).constData(), &st), 0);
        return std::pair(qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec));
    };
    const auto before = changed();
    QThread::msleep(50);
    EXPECT_EQ(import().staged, 0);
    EXPECT_EQ(changed(), before);
    EXPECT_EQ(emailCount(), 1);
}

// The staging rows of a large import, deleted by the next run, leave no file of free pages behind:
// the work file is checked at each start, page by page. A few rows leave the file as it is.
TEST_F(Import, TheWorkFileGivesBackTheSpaceOfALargeImportWhenItsRowsGo)
{
    put(QStringLiteral("Inbox"), message(QStringLiteral("Drawings"), 10));
    ASSERT_TRUE(import().stored);
    ASSERT_EQ(import().staged, 0);
    zym::Database *work = TempDB();
    ASSERT_NE(work, nullptr);
    const auto pages = [work](const QString &pragma) { return work->queryValue(pragma).value().toLongLong(); };
    const auto stage = [work](int rows) {
        ASSERT_TRUE(work->execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                                 "INSERT INTO yyEmail2 (EmailSubject, BodyText) "
                                                 "SELECT 'Staged', hex(zeroblob(1500)) FROM n"),
                                  {rows}));
    };
    stage(5);
    const qint64 small = pages(QStringLiteral("PRAGMA page_count"));
    EXPECT_EQ(import().staged, 0);
    EXPECT_EQ(pages(QStringLiteral("PRAGMA page_count")), small);

    stage(2000);
    ASSERT_GT(pages(QStringLiteral("PRAGMA page_count")), small + 1000);
    EXPECT_EQ(import().staged, 0);
    EXPECT_LE(pages(QStringLiteral("PRAGMA page_count")), small);
    EXPECT_EQ(pages(QStringLiteral("PRAGMA freelist_count")), 0);
    EXPECT_EQ(pages(QStringLiteral("SELECT COUNT(*) FROM yyEmail2")), 0);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// An import that stored its e-mails leaves no staged row in the work file: every later run checks
// that file at its start, and would walk the rows of the last import until the next one.
TEST_F(Import, AnImportThatStoredItsEmailsLeavesTheWorkFileEmpty)
{
    for (int i = 0; i < 30; ++i)
        put(QStringLiteral("Inbox"), message(QStringLiteral("Drawings %1").arg(i), 10 + i));
    const ImportRunCounts counts = import();
    ASSERT_TRUE(counts.stored);
    ASSERT_EQ(counts.added, 30);
    zym::Database *work = TempDB();
    ASSERT_NE(work, nullptr);
    for (const char *table : {"yyEmail2", "yyEmail2File", "yyEmail2CoCo"})
        EXPECT_EQ(work->queryValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).value().toLongLong(), 0)
            << table;
    EXPECT_EQ(emailValue(QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailSubject LIKE 'Drawings %'")).toInt(), 30);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// Mail from an address of one of the office's mailboxes is internal. An import that stages
// nothing has nothing to mark, and its work file is not joined to the e-mail file for it.
TEST_F(Import, MailFromAMailboxOfTheOfficeIsMarkedInternal)
{
    const auto attached = [] {
        QStringList names;
        for (const QVariantMap &row : TempDB()->query(QStringLiteral("PRAGMA database_list")).value())
            names << row.value(QStringLiteral("name")).toString();
        return names;
    };
    ASSERT_EQ(import().staged, 0);
    ASSERT_NE(TempDB(), nullptr);
    EXPECT_EQ(attached(), QStringList{QStringLiteral("main")});

    put(QStringLiteral("Inbox"), message(QStringLiteral("From a colleague"), 20, QStringLiteral("Pat@Example.com")));
    put(QStringLiteral("Inbox"), message(QStringLiteral("From a client"), 10));
    ASSERT_TRUE(import().stored);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT InternalYN FROM Email WHERE EmailSubject = 'From a colleague'")).toInt(), 1);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT InternalYN FROM Email WHERE EmailSubject = 'From a client'")).toInt(), 0);
}

// A run with no new mail takes the date of the newest sent message from its mark, not from the
// message: its text, here changed in place to a date before the cut-off, is not read. New sent
// mail after it is still stored once.
TEST_F(Import, ARunWithNoNewMailDoesNotReadTheNewestSentMessage)
{
    setMailboxField(QStringLiteral("EmailActionLink_StartDate"), m_now.addDays(-2).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    put(QStringLiteral("Sent Items"), message(QStringLiteral("Older"), 300, QStringLiteral("pat@example.com")));
    const QString newest = put(QStringLiteral("Sent Items"), message(QStringLiteral("Newest"), 200, QStringLiteral("pat@example.com")));
    ASSERT_EQ(import().added, 2);
    const QString markSql = QStringLiteral("SELECT LastImportedMsgEntryID_SentItems FROM zmtMailbox WHERE MailboxID = ?");
    ASSERT_EQ(emailValue(markSql, {m_mailbox}).toString(), newest);
    // Folders changed a while ago: the next listing notes a state the store trusts without a listing.
    for (const char *sub : {"/new", "/cur"}) {
        const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 10, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(storePath() + QStringLiteral("/Sent Items") + QLatin1String(sub)).constData(),
                              times, 0),
                  0);
    }
    ASSERT_EQ(import().staged, 0);

    QString path;
    for (const QString &sub : {QStringLiteral("/new"), QStringLiteral("/cur")}) {
        for (const QFileInfo &file : QDir(storePath() + QStringLiteral("/Sent Items") + sub).entryInfoList(QDir::Files)) {
            if (file.fileName().startsWith(newest))
                path = file.filePath();
        }
    }
    ASSERT_FALSE(path.isEmpty());
    {
        // The file keeps its time, by which the store knows the folder unchanged.
        demo::MailMessage changed = message(QStringLiteral("Newest"), 60 * 24 * 30, QStringLiteral("pat@example.com"));
        QFile file(path);
        const QDateTime modified = QFileInfo(path).lastModified();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        file.write(changed.toBytes());
        file.flush();
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(import().staged, 0);
    EXPECT_EQ(emailValue(markSql, {m_mailbox}).toString(), newest);

    const QString fresh = put(QStringLiteral("Sent Items"), message(QStringLiteral("Fresh"), 100, QStringLiteral("pat@example.com")));
    EXPECT_EQ(import().added, 1);
    EXPECT_EQ(import().added, 0);
    EXPECT_EQ(emailCount(QStringLiteral("OutlookMsgUniqueID = '") + fresh + QLatin1Char('\'')), 1);
    EXPECT_EQ(emailCount(), 3);
    EXPECT_EQ(emailValue(markSql, {m_mailbox}).toString(), fresh);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// The store's note of a folder's last listing is written without a flush to the disk: after a
// crash it may be gone, empty, cut short, left as zeros or be the one before. Each costs a listing
// of the folder: the mail delivered meanwhile is found and imported once, and nothing twice.
TEST_F(Import, AFolderStateLostOrTornInACrashCostsAListingAndNothingMore)
{
    setMailboxField(QStringLiteral("EmailActionLink_StartDate"), m_now.addDays(-2).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const QString inbox = storePath() + QStringLiteral("/Inbox");
    const QString statePath = inbox + QStringLiteral("/.zym-folder-state");
    // As if the folder had last changed a while ago, so that a listing's state is trusted; each
    // time another, as a change sets.
    long tick = 0;
    const auto settleInbox = [&] {
        ++tick;
        for (const char *sub : {"/new", "/cur"}) {
            const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 10, tick * 1000}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(inbox + QLatin1String(sub)).constData(), times, 0), 0);
        }
    };
    const auto readState = [&] {
        QFile file(statePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QStringList ids{put(QStringLiteral("Inbox"), message(QStringLiteral("First"), 110))};
    settleInbox();
    ASSERT_EQ(import().added, 1);
    // The import took the message into the hold folder: a listing long after notes a state that
    // a later check trusts.
    settleInbox();
    ASSERT_FALSE(zGetf_fNewMailYN(m_mailbox, false));
    const QByteArray before = readState();
    ASSERT_TRUE(before.startsWith("zym-folder-state 1\n"));

    struct Case {
        const char *name;
        std::function<void()> tear;
    };
    const auto writeState = [&](const QByteArray &text) {
        QFile file(statePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    const QList<Case> cases = {
        {"gone", [&] { QFile::remove(statePath); }},
        {"empty", [&] { writeState({}); }},
        {"zeros", [&] { writeState(QByteArray(before.size(), '\0')); }},
        {"cut short", [&] { writeState(before.left(before.size() / 2)); }},
        {"the one before", [&] { writeState(before); }},
    };
    int minutes = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Mail came, then the machine stopped and took the folder's state with it.
        ids << put(QStringLiteral("Inbox"), message(QString::fromLatin1(c.name), minutes));
        minutes -= 10;
        settleInbox();
        c.tear();
        EXPECT_TRUE(zGetf_fNewMailYN(m_mailbox, false));
        EXPECT_EQ(import().added, 1);
        EXPECT_EQ(import().added, 0);
        // Nothing came since: the state torn again brings nothing twice.
        settleInbox();
        c.tear();
        EXPECT_EQ(import().added, 0);
        EXPECT_FALSE(zGetf_fNewMailYN(m_mailbox, false));
    }
    EXPECT_EQ(emailCount(), ids.size());
    for (const QString &id : std::as_const(ids))
        EXPECT_EQ(emailCount(QStringLiteral("OutlookMsgUniqueID = '") + id + QLatin1Char('\'')), 1) << id.toStdString();
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(Import, MessageMetAgainIsNotStoredTwice)
{
    struct Case {
        const char *fileToOutlook;
        int statusBefore;
        int statusAfter;
    };
    // Without a value the switch is off, as filing reads it: the filing left the message where it
    // was, so meeting it again is no reason to file it again.
    const Case cases[] = {{"-1", 2, 1}, {"-1", 3, 3}, {"0", 2, 2}, {nullptr, 2, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileToOutlook ? c.fileToOutlook : "no value");
        emailDb().execute(QStringLiteral("DELETE FROM Email")).value();
        emailDb().execute(QStringLiteral("DELETE FROM EmailFile")).value();
        for (const QString &sub : {QStringLiteral("/Hold/new"), QStringLiteral("/Hold/cur")}) {
            QDir box(storePath() + sub);
            for (const QString &name : box.entryList(QDir::Files))
                box.remove(name);
        }
        demo::MailMessage m = message(QStringLiteral("Again"), 10);
        m.attach(QStringLiteral("plan.pdf"), QStringLiteral("application/pdf"), "plan");
        const QString id = put(QStringLiteral("Inbox"), m);
        if (c.fileToOutlook)
            setParam(QStringLiteral("FileToOutlookYN"), QLatin1String(c.fileToOutlook));
        else
            removeParam(QStringLiteral("FileToOutlookYN"));
        ASSERT_EQ(import().added, 1);
        emailDb().execute(QStringLiteral("UPDATE Email SET FiledStatusID = ?"), {c.statusBefore}).value();
        // The mark is lost, so the walk meets the message again.
        setMailboxField(QStringLiteral("LastImportedMsgEntryID_Inbox"), QVariant());
        const ImportRunCounts again = import();
        EXPECT_EQ(again.added, 0);
        EXPECT_EQ(emailCount(), 1);
        EXPECT_EQ(emailValue(QStringLiteral("SELECT COUNT(*) FROM EmailFile")).toInt(), 1);
        EXPECT_EQ(emailValue(QStringLiteral("SELECT FiledStatusID FROM Email WHERE OutlookMsgUniqueID = ?"), {id}).toInt(),
                  c.statusAfter);
        EXPECT_EQ(emailValue(QStringLiteral("SELECT LastImportedMsgEntryID_Inbox FROM zmtMailbox WHERE MailboxID = ?"),
                             {m_mailbox})
                      .toString(),
                  id);
    }
}

TEST_F(Import, MailBeforeTheCutOffStaysInTheInbox)
{
    setMailboxField(QStringLiteral("EmailActionLink_StartDate"), m_now.addDays(-2).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const QString old = put(QStringLiteral("Inbox"), message(QStringLiteral("Old"), 60 * 24 * 5));
    const QString fresh = put(QStringLiteral("Inbox"), message(QStringLiteral("Fresh"), 5));
    const ImportRunCounts counts = import();
    EXPECT_EQ(counts.added, 1);
    EXPECT_EQ(folderIds(QStringLiteral("Inbox")), QStringList{old});
    EXPECT_EQ(folderIds(QStringLiteral("Hold")), QStringList{fresh});
    EXPECT_EQ(emailCount(QStringLiteral("OutlookMsgUniqueID = '") + fresh + QLatin1Char('\'')), 1);
}

TEST_F(Import, AMessageWithoutADateIsDatedWhenItCameIntoTheStore)
{
    const QByteArray raw = "From: Pat Lee <pat@example.com>\r\nTo: Sam <sam@client.example>\r\nSubject: Undated\r\n"
                           "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nNo date here.\r\n";
    const QDateTime arrived = m_now.addSecs(-600);
    Result<QString> id = demo::MaildirWriter::deliver(storePath() + QStringLiteral("/Sent Items"), raw, true, arrived);
    ASSERT_TRUE(id);
    EXPECT_EQ(import().added, 1);
    const QDateTime stored = QDateTime::fromString(
        emailValue(QStringLiteral("SELECT EmailSentDateTime FROM Email WHERE OutlookMsgUniqueID = ?"), {id.value()}).toString(),
        QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(stored.isValid());
    EXPECT_LE(std::abs(stored.secsTo(arrived)), 2);
}

TEST_F(Import, WithTheInboxAsHoldFolderMailIsImportedWhereItIs)
{
    // "inbox" in any case, or no hold folder set up at all: nothing moves and no folder is made.
    for (const QString &hold : {QStringLiteral("INBOX"), QStringLiteral("inbox"), QString()}) {
        SCOPED_TRACE(hold.toStdString());
        writeIni(agentIni(), QStringLiteral("Folders"), QStringLiteral("FolderLorn_Inbox_Hold"), hold);
        const QString id = put(QStringLiteral("Inbox"), message(QStringLiteral("Stays ") + hold, 5));
        EXPECT_EQ(import().added, 1);
        EXPECT_TRUE(folderIds(QStringLiteral("Inbox")).contains(id));
        EXPECT_FALSE(QDir(storePath() + QStringLiteral("/Hold")).exists());
        EXPECT_EQ(emailCount(QStringLiteral("InboundYN = 1 AND OutlookMsgUniqueID = '") + id + QLatin1Char('\'')), 1);
    }
}

TEST_F(Import, MatchingFillsOnlyWhatIsEmptyAndDecidesReadiness)
{
    setParam(QStringLiteral("AutoFileYN"), QStringLiteral("-1"));
    gfAutoFileYN = true;
    const QString id = put(QStringLiteral("Inbox"), message(QStringLiteral("Order"), 15));
    const QString other = put(QStringLiteral("Inbox"), message(QStringLiteral("Misc"), 10, QStringLiteral("x@y.example")));
    // An e-mail action of the CRM for the same message id, with a job; and one already tied to another message.
    ASSERT_TRUE(actionDb()
                    .execute(QStringLiteral("INSERT INTO Action (ActionTypeID, CompanyContactID, JobID, OutlookMsgUniqueID) "
                                            "VALUES (4, NULL, 77, ?)"),
                             {id})
                    .ok());
    // A CRM e-mail action of the contact at the time the other message came in, without a message
    // id, and one at that time that already names another message.
    const QString orderTime = sentAt(15).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    demo::MailMessage timed = message(QStringLiteral("Timed"), 15);
    const QString timedId = put(QStringLiteral("Inbox"), timed);
    for (const QVariant &existing : {QVariant(QMetaType::fromType<QString>()), QVariant(QStringLiteral("OTHER"))})
        ASSERT_TRUE(actionDb()
                        .execute(QStringLiteral("INSERT INTO Action (ActionTypeID, CompanyContactID, ReceivedTime, "
                                                "OutlookMsgUniqueID) VALUES (4, ?, ?, ?)"),
                                 {m_contact, orderTime, existing})
                        .ok());
    const ImportRunCounts counts = import();
    EXPECT_EQ(counts.added, 3);
    EXPECT_EQ(actionDb()
                  .queryValue(QStringLiteral("SELECT COUNT(*) FROM Action WHERE OutlookMsgUniqueID IN (?, ?)"),
                              {id, timedId})
                  .value()
                  .toInt(),
              2); // the first action and the timed one (which of the two same-time messages is not defined)
    EXPECT_EQ(actionDb().queryValue(QStringLiteral("SELECT COUNT(*) FROM Action WHERE OutlookMsgUniqueID = 'OTHER'")).value().toInt(),
              1);
    // The address match set the contact; the action gave the job and its id but did not empty the contact.
    EXPECT_EQ(emailValue(QStringLiteral("SELECT CompanyContactID FROM Email WHERE OutlookMsgUniqueID = ?"), {id}).toLongLong(),
              m_contact);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT JobID FROM Email WHERE OutlookMsgUniqueID = ?"), {id}).toLongLong(), 77);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT FiledStatusID FROM Email WHERE OutlookMsgUniqueID = ?"), {id}).toInt(), 1);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT FiledStatusID FROM Email WHERE OutlookMsgUniqueID = ?"), {other}).toInt(), 3);
    EXPECT_EQ(counts.readyToFile, 2);
}

// Every mix of discard, personal, job filing, contact and job, with and without automatic filing:
// discarded and personal e-mails are ready, those filed to a job with their job, the others with
// their contact when the filing is automatic; the filing status follows. An e-mail of another batch
// and one of the batch that was not staged keep what they had.
TEST_F(Import, ReadinessFollowsDiscardPersonalJobFilingContactAndJob)
{
    for (const bool autoFile : {false, true}) {
        SCOPED_TRACE(autoFile ? "automatic filing" : "no automatic filing");
        ASSERT_TRUE(emailDb().execute(QStringLiteral("DELETE FROM Email")));
        ASSERT_NE(TempDB(), nullptr);
        ASSERT_TRUE(TempDB()->execute(QStringLiteral("DELETE FROM yyEmail2")));
        const auto add = [&](const QString &id, qint64 batch, qint64 source, int bits) {
            ASSERT_TRUE(emailDb().execute(
                QStringLiteral("INSERT INTO Email (OutlookMsgUniqueID, BatchID, yyEmailID_Source, DiscardYN, PersonalYN, "
                               "FileToJobYN, CompanyContactID, JobID, ReadyToFileYN, FiledStatusID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 5)"),
                {id, batch, source, bits & 1, (bits >> 1) & 1, (bits >> 2) & 1,
                 bits & 8 ? QVariant(m_contact) : QVariant(QMetaType::fromType<qint64>()),
                 bits & 16 ? QVariant(77) : QVariant(QMetaType::fromType<qint64>())}));
        };
        for (int bits = 0; bits < 32; ++bits) {
            add(QStringLiteral("mix%1").arg(bits), 9, bits + 1, bits);
            ASSERT_TRUE(TempDB()->execute(QStringLiteral("INSERT INTO yyEmail2 (Email2ID) VALUES (?)"), {bits + 1}));
        }
        add(QStringLiteral("other batch"), 8, 1, 1);
        add(QStringLiteral("not staged"), 9, 99, 1);
        ASSERT_TRUE(emEmails_ReadyToFile_Update(*EmailDB(), ImportBatch{9, 0}, autoFile));
        for (int bits = 0; bits < 32; ++bits) {
            const bool discardOrPersonal = (bits & 3) != 0;
            const bool toJob = (bits & 4) != 0;
            const bool ready = discardOrPersonal || (toJob ? (bits & 16) != 0 : autoFile && (bits & 8) != 0);
            const QVariantList binds{QStringLiteral("mix%1").arg(bits)};
            EXPECT_EQ(emailValue(QStringLiteral("SELECT ReadyToFileYN FROM Email WHERE OutlookMsgUniqueID = ?"), binds).toInt(),
                      ready ? 1 : 0)
                << bits;
            EXPECT_EQ(emailValue(QStringLiteral("SELECT FiledStatusID FROM Email WHERE OutlookMsgUniqueID = ?"), binds).toInt(),
                      ready ? 1 : 3)
                << bits;
        }
        EXPECT_EQ(emailValue(QStringLiteral("SELECT group_concat(ReadyToFileYN || '/' || FiledStatusID) FROM Email "
                                            "WHERE OutlookMsgUniqueID IN ('other batch', 'not staged')"))
                      .toString(),
                  QStringLiteral("0/5,0/5"));
    }
}

// The statements of an import and the counts it reports reach its own e-mails only: rows of an
// earlier import that name the same batch and the same staged rows, half of them matched, ready
// and with a file, keep every value, gain no file or addressee and count for nothing.
TEST_F(Import, AnImportLeavesTheRowsOfEarlierImportsAloneWhateverBatchTheyName)
{
    setParam(QStringLiteral("AutoFileYN"), QStringLiteral("-1"));
    setParam(QStringLiteral("FileToJobYN"), QStringLiteral("-1"));
    gfAutoFileYN = true;
    const qint64 nextBatch =
        mainValue(QStringLiteral("SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'Batch'), 0), "
                                 "COALESCE((SELECT MAX(BatchID) FROM Batch), 0)) + 1"))
            .toLongLong();
    const QString earlier = QStringLiteral("OutlookMsgUniqueID LIKE 'earlier%'");
    const QString earlierRows = QStringLiteral(
        "SELECT group_concat(OutlookMsgUniqueID || '/' || IFNULL(CompanyContactID, '-') || '/' || IFNULL(CompanyID_TEMP, '-') "
        "|| '/' || ContactName || '/' || InboundYN || '/' || ReadyToFileYN || '/' || FiledStatusID || '/' || "
        "IFNULL(GroupID_Primary, '-') || '/' || FileToJobYN, ',') FROM (SELECT * FROM Email WHERE %1 ORDER BY EmailID)")
                                    .arg(earlier);
    // Staged rows are numbered on from the work file's last one; the earlier rows cover the next ones.
    for (int source = 1; source <= 40; ++source) {
        const bool matched = source % 2 == 0;
        ASSERT_TRUE(emailDb().execute(
            QStringLiteral("INSERT INTO Email (OutlookMsgUniqueID, BatchID, yyEmailID_Source, ContactEmailAddress, ContactName, "
                           "CompanyContactID, CompanyID_TEMP, InboundYN, ReadyToFileYN, FiledStatusID) "
                           "VALUES (?, ?, ?, 'sam@client.example', 'Earlier', ?, ?, 0, ?, ?)"),
            {QStringLiteral("earlier%1").arg(source), nextBatch, source,
             matched ? QVariant(m_contact) : QVariant(QMetaType::fromType<qint64>()), m_company, matched ? 1 : 0,
             matched ? 1 : 5}));
        if (matched) {
            ASSERT_TRUE(emailDb().execute(
                QStringLiteral("INSERT INTO EmailFile (FileName, EmailID) SELECT 'earlier.pdf', EmailID FROM Email "
                               "WHERE OutlookMsgUniqueID = ?"),
                {QStringLiteral("earlier%1").arg(source)}));
        }
    }
    const QString before = emailValue(earlierRows).toString();
    demo::MailMessage withFile = message(QStringLiteral("Drawings"), 15);
    withFile.cc(QStringLiteral("Kim"), QStringLiteral("kim@other.example"))
        .attach(QStringLiteral("plan.pdf"), QStringLiteral("application/pdf"), "one");
    const QString matched = put(QStringLiteral("Inbox"), withFile);
    const QString unmatched = put(QStringLiteral("Inbox"), message(QStringLiteral("Misc"), 10, QStringLiteral("x@y.example")));

    const ImportRunCounts counts = import();
    ASSERT_TRUE(counts.stored);
    EXPECT_EQ(counts.added, 2);
    EXPECT_EQ(mainValue(QStringLiteral("SELECT MAX(BatchID) FROM Batch")).toLongLong(), nextBatch);
    EXPECT_EQ(emailCount(QStringLiteral("BatchID = %1 AND NOT ").arg(nextBatch) + earlier), 2);
    EXPECT_EQ(emailValue(earlierRows).toString(), before);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT COUNT(*) FROM EmailFile AS f JOIN Email AS e USING (EmailID) WHERE ") + earlier)
                  .toInt(),
              20);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT COUNT(*) FROM EmailCompanyContact AS c JOIN Email AS e USING (EmailID) WHERE ") +
                         earlier)
                  .toInt(),
              0);
    // The new e-mails got what an import gives.
    EXPECT_EQ(emailValue(QStringLiteral("SELECT CompanyContactID FROM Email WHERE OutlookMsgUniqueID = ?"), {matched}).toLongLong(),
              m_contact);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT FiledStatusID FROM Email WHERE OutlookMsgUniqueID = ?"), {matched}).toInt(), 1);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT FiledStatusID FROM Email WHERE OutlookMsgUniqueID = ?"), {unmatched}).toInt(), 3);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT ContactName FROM Email WHERE OutlookMsgUniqueID = ?"), {matched}).toString(),
              QStringLiteral("Sender"));
    EXPECT_EQ(emailValue(QStringLiteral("SELECT COUNT(*) FROM EmailFile AS f JOIN Email AS e USING (EmailID) "
                                        "WHERE e.OutlookMsgUniqueID = ?"),
                         {matched})
                  .toInt(),
              1);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT COUNT(*) FROM EmailCompanyContact AS c JOIN Email AS e USING (EmailID) "
                                        "WHERE e.OutlookMsgUniqueID IN (?, ?)"),
                         {matched, unmatched})
                  .toInt(),
              3);
    // The counts are the new e-mails' own.
    EXPECT_EQ(counts.contactsMatched, 1);
    EXPECT_EQ(counts.readyToFile, 1);
    EXPECT_EQ(counts.attachments, 1);
}

TEST_F(Import, ContactsAreMatchedWhateverTheLetterCaseOfTheirAddresses)
{
    // The match ignores case by itself: here the CRM's contact addresses compare with case, as a
    // column declared without a collation does.
    ASSERT_TRUE(mainDb().execute(QStringLiteral("ALTER TABLE CompanyContact RENAME COLUMN Email TO EmailAsEntered")));
    ASSERT_TRUE(mainDb().execute(QStringLiteral("ALTER TABLE CompanyContact ADD COLUMN Email TEXT")));
    ASSERT_TRUE(mainDb().execute(QStringLiteral("UPDATE CompanyContact SET Email = EmailAsEntered")));
    const Result<qint64> kim =
        office().addContact(m_company, QStringLiteral("Kim"), QStringLiteral("Other"), QStringLiteral("Kim.Other@Client.Example"));
    ASSERT_TRUE(kim);
    demo::MailMessage m = message(QStringLiteral("Case"), 20, QStringLiteral("SAM@client.EXAMPLE"));
    m.cc(QStringLiteral("Kim"), QStringLiteral("kim.other@CLIENT.example"));
    const QString id = put(QStringLiteral("Inbox"), m);

    EXPECT_EQ(import().added, 1);
    // The sender is the contact Sam@Client.example, of the company Client Ltd.
    EXPECT_EQ(emailValue(QStringLiteral("SELECT CompanyContactID FROM Email WHERE OutlookMsgUniqueID = ?"), {id}).toLongLong(),
              m_contact);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT CompanyID_TEMP FROM Email WHERE OutlookMsgUniqueID = ?"), {id}).toLongLong(),
              m_company);
    // The addressee in copy is the contact Kim.
    EXPECT_EQ(emailValue(QStringLiteral("SELECT COUNT(*) FROM EmailCompanyContact AS c JOIN Email AS e ON e.EmailID = c.EmailID "
                                        "WHERE e.OutlookMsgUniqueID = ? AND c.CompanyContactID = ?"),
                         {id, kim.value()})
                  .toInt(),
              1);
}

// A holding folder below the test's folder, opened as an import pass opens one.
std::shared_ptr<HoldingFolder> holdingFolderIn(const TempFolder &tmp)
{
    const Result<std::shared_ptr<HoldingFolder>> opened = HoldingFolder::open(tmp.path() + QLatin1Char('/'), tmp.path() + QStringLiteral("/hold/"));
    EXPECT_TRUE(opened) << opened.errorText().toStdString();
    return opened ? opened.value() : nullptr;
}

TEST(ImportNames, AttachmentNamesBecomeOneSafeFileNameInsideTheFolder)
{
    TempFolder tmp;
    const QString folder = tmp.path() + QStringLiteral("/hold/");
    const std::shared_ptr<HoldingFolder> held = holdingFolderIn(tmp);
    ASSERT_TRUE(held);
    const struct {
        QString given;
        QString base;
    } cases[] = {
        {QStringLiteral("../../x"), QStringLiteral("x")},
        {QStringLiteral("a/b"), QStringLiteral("b")},
        {QStringLiteral("C:\\docs\\plan.pdf"), QStringLiteral("plan.pdf")},
        {QStringLiteral(".."), QStringLiteral("__")},
        {QStringLiteral("dir/"), QStringLiteral("attachment")},
        {QStringLiteral("tab\tname.pdf"), QStringLiteral("tab_name.pdf")},
    };
    QSet<QString> taken;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        EXPECT_EQ(holdingAttachmentBaseName(c.given), c.base);
        for (int twice = 0; twice < 2; ++twice) {
            const QString path = reserveHoldingAttachmentPath(*held, c.given);
            ASSERT_FALSE(path.isEmpty());
            EXPECT_TRUE(pathInsideFolder(path, folder));
            EXPECT_EQ(QFileInfo(path).absolutePath() + QLatin1Char('/'), folder);
            EXPECT_FALSE(taken.contains(path));
            taken.insert(path);
        }
    }
    // The stored form: base before the first dot, extension after the last.
    EXPECT_TRUE(QFileInfo(reserveHoldingAttachmentPath(*held, QStringLiteral("report.final.pdf"))).fileName().startsWith(
        QStringLiteral("report_")));
    EXPECT_TRUE(reserveHoldingAttachmentPath(*held, QStringLiteral("report.final.pdf")).endsWith(QStringLiteral(".pdf")));
}

// A holding name whose file is gone is not free while another e-mail still holds it: a stored
// e-mail's row names the file there, or a filing or unfile plan left for an e-mail takes it from
// there. Its filing, or the plan's, would take a new file of that name for that e-mail's own. A plan
// set aside as refused, which no run carries out, and a row of an e-mail that keeps its files in
// another folder hold nothing here.
TEST_F(Import, AHoldingNameAnotherEmailStillHoldsIsGivenToNoNewFile)
{
    setAgentFileClock([] { return QDateTime(QDate(2026, 12, 14), QTime(10, 30)); });
    const QString name = QStringLiteral("scan_4375.pdf");
    const QString plans = filingPlanFolder();
    ASSERT_TRUE(QDir().mkpath(plans));
    const auto planFrom = [&](const QString &file, const QString &source) {
        QFile plan(plans + file);
        ASSERT_TRUE(plan.open(QIODevice::WriteOnly | QIODevice::NewOnly)) << file.toStdString();
        plan.write(QStringLiteral("{\"EmailID\": 77, \"Moves\": [{\"Source\": \"%1\", \"Destination\": \"/elsewhere/%2\", "
                                  "\"EmailFileID\": 5}]}")
                       .arg(source, name)
                       .toUtf8());
    };
    const auto rowIn = [&](qint32 mailbox) {
        ASSERT_TRUE(emailDb().execute(QStringLiteral("INSERT INTO Email (MailboxID, OutlookMsgUniqueID, InboundYN, InOutID, "
                                                     "FiledStatusID, EmailDocPath, EmailDocFileName) VALUES (?, 'held', 1, 1, 1, ?, 'held.eml')"),
                                      {mailbox, emGetf_HoldingFolder(true, mailbox)}));
        ASSERT_TRUE(emailDb().execute(QStringLiteral("INSERT INTO EmailFile (EmailID, FileName) VALUES (?, ?)"),
                                      {emailDb().lastInsertId(), name}));
    };
    const struct {
        const char *what;
        std::function<void()> leave;
        bool held;
    } cases[] = {
        {"a stored e-mail's row", [&] { rowIn(m_mailbox); }, true},
        {"a filing plan left for an e-mail", [&] { planFrom(QStringLiteral("77.plan"), inboundHolding() + name); }, true},
        {"an unfile plan left for an e-mail", [&] { planFrom(QStringLiteral("77.unfile"), inboundHolding() + name); }, true},
        {"a plan set aside as refused", [&] { planFrom(QStringLiteral("77.plan.refused-20261214-103000"), inboundHolding() + name); }, false},
        {"a row of another mailbox's e-mail", [&] { rowIn(m_mailbox + 1); }, false},
        {"nothing", [] {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(emailDb().execute(QStringLiteral("DELETE FROM EmailFile")));
        ASSERT_TRUE(emailDb().execute(QStringLiteral("DELETE FROM Email")));
        for (const QString &left : QDir(plans).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(plans + left));
        c.leave();
        const std::shared_ptr<HoldingFolder> held = openHolding();
        ASSERT_TRUE(held);
        const QString path = reserveHoldingAttachmentPath(*held, QStringLiteral("scan.pdf"));
        EXPECT_EQ(QFileInfo(path).fileName().toStdString(), (c.held ? QStringLiteral("scan_4375_2.pdf") : name).toStdString());
        ASSERT_TRUE(QFile::remove(path));
    }
}

TEST(ImportNames, EachEntryIdHasAHoldingFileOfItsOwn)
{
    const struct {
        QString entryId;
        QString name;
    } cases[] = {
        {QStringLiteral("1733.M1P2.host"), QStringLiteral("1733.M1P2.host.eml")},
        {QStringLiteral("x\\y"), QStringLiteral("x%5Cy.eml")},
        {QStringLiteral("x_y"), QStringLiteral("x_y.eml")},
        {QStringLiteral("x%5Cy"), QStringLiteral("x%255Cy.eml")},
        {QStringLiteral("x\x1by"), QStringLiteral("x%1By.eml")},
        {QStringLiteral("x\u0085y"), QStringLiteral("x%85y.eml")},
        {QStringLiteral(" x "), QStringLiteral("%20x%20.eml")},
        {QStringLiteral("x"), QStringLiteral("x.eml")},
        {QStringLiteral(".."), QStringLiteral("%2E%2E.eml")},
        {QStringLiteral("a b"), QStringLiteral("a b.eml")},
        {QString(), QString()},
    };
    QSet<QString> names;
    for (const auto &c : cases) {
        const QString name = Getx_EmailMessageFileName_Import(c.entryId);
        EXPECT_EQ(name, c.name) << c.entryId.toStdString();
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.insert(name);
        if (!name.isEmpty()) {
            EXPECT_TRUE(isPlainFileName(name)) << name.toStdString();
        }
    }
}

// A file name holds 255 bytes, not characters: ids of characters two, three and four bytes long in
// UTF-8, just within and just past what fits, each in neighbours that differ only in their last
// character. Each gets a name of at most 255 bytes, cut between whole characters, of its own, that
// a folder takes; an id that fits keeps it whole.
TEST(ImportNames, HoldingNamesOfWideCharactersFitAFileNameInBytes)
{
    TempFolder tmp;
    const struct {
        QString body;
        QString lasts[2];
    } widths[] = {
        {QStringLiteral("\u00e9"), {QStringLiteral("\u00e8"), QStringLiteral("\u00ea")}},
        {QStringLiteral("\u6587"), {QStringLiteral("\u5b57"), QStringLiteral("\u6f22")}},
        {QString::fromUtf8("\xF0\x9D\x84\x9E"), {QString::fromUtf8("\xF0\x9D\x84\xA2"), QString::fromUtf8("\xF0\x9F\x98\x80")}},
    };
    QSet<QString> names;
    for (const auto &w : widths) {
        const qsizetype width = utf8Bytes(w.body);
        // 251 bytes and ".eml" are a whole file name.
        for (qsizetype idBytes : {249, 250, 251, 252, 253, 254, 255, 600}) {
            const qsizetype room = idBytes - width; // for all but the last character
            const QString start = QString(room % width, QLatin1Char('m')) + w.body.repeated(room / width);
            for (const QString &last : w.lasts) {
                const QString id = start + last;
                SCOPED_TRACE(QStringLiteral("%1 bytes of %2-byte characters, ending %3").arg(idBytes).arg(width).arg(last).toStdString());
                ASSERT_EQ(utf8Bytes(id), idBytes);
                const QString name = Getx_EmailMessageFileName_Import(id);
                EXPECT_LE(utf8Bytes(name), 255);
                EXPECT_TRUE(name.isValidUtf16() && !name.contains(QChar::ReplacementCharacter)) << "cut inside a character";
                EXPECT_TRUE(name.endsWith(QStringLiteral(".eml")));
                EXPECT_TRUE(isPlainFileName(name));
                if (idBytes + 4 <= 255) {
                    EXPECT_EQ(name, id + QStringLiteral(".eml"));
                }
                EXPECT_FALSE(names.contains(name));
                names.insert(name);
                QFile file(tmp.path() + QLatin1Char('/') + name);
                EXPECT_TRUE(file.open(QIODevice::NewOnly)) << file.errorString().toStdString();
            }
        }
    }
}

TEST_F(Import, EveryAttachmentIsStoredUnderTheNameOfItsFile)
{
    demo::MailMessage m = message(QStringLiteral("Odd names"), 30);
    m.attach(QString(300, QLatin1Char('a')) + QStringLiteral(".pdf"), QStringLiteral("application/pdf"), "long")
        .attach(QString(120, QChar(0x00e9)) + QStringLiteral(".pdf"), QStringLiteral("application/pdf"), "accents")
        .attach(QStringLiteral("passwd"), QStringLiteral("application/octet-stream"), "plain");
    put(QStringLiteral("Inbox"), m);
    const ImportRunCounts counts = import();
    EXPECT_EQ(counts.attachments, 3) << everything().toStdString();
    const Result<QList<QVariantMap>> rows = emailDb().query(QStringLiteral("SELECT FileName FROM EmailFile"));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows.value().size(), 3);
    QStringList stored;
    for (const QVariantMap &row : rows.value())
        stored << row.value(QStringLiteral("FileName")).toString();
    stored.sort();
    QStringList onDisk = QDir(inboundHolding()).entryList({QStringLiteral("*")}, QDir::Files);
    onDisk.removeIf([](const QString &name) { return name.endsWith(QLatin1String(".eml")); });
    onDisk.sort();
    EXPECT_EQ(stored, onDisk);
}

// Names as outside mail brings them: long, not in ASCII, without an extension. Each is kept under
// a name Linux accepts, within the room filing needs, and without a dot at its end.
TEST(ImportNames, LongAndExtensionlessAttachmentNamesAreKept)
{
    TempFolder tmp;
    const std::shared_ptr<HoldingFolder> held = holdingFolderIn(tmp);
    ASSERT_TRUE(held);
    const QString wide = QString(120, QChar(0x6587));                       // 120 characters, 360 bytes
    const QString clefs = QString::fromUtf8("\xF0\x9D\x84\x9E").repeated(70); // 280 bytes
    const struct {
        QString given;
        QString startsWith;
        QString endsWith; // the extension, or "_" and digits without one
    } cases[] = {
        {QString(300, QLatin1Char('a')) + QStringLiteral(".pdf"), QStringLiteral("aaaa"), QStringLiteral(".pdf")},
        {wide + QStringLiteral(".docx"), wide.left(10), QStringLiteral(".docx")},
        {wide, wide.left(10), QString()},
        {clefs + QStringLiteral(".txt"), clefs.left(10), QStringLiteral(".txt")},
        {QStringLiteral("report.") + QString(300, QLatin1Char('x')), QStringLiteral("report_"), QString(64, QLatin1Char('x'))},
        {QStringLiteral("passwd"), QStringLiteral("passwd_"), QString()},
        {QStringLiteral("CON"), QStringLiteral("CON_"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given.left(20).toStdString());
        for (int twice = 0; twice < 2; ++twice) {
            const QString path = reserveHoldingAttachmentPath(*held, c.given);
            ASSERT_FALSE(path.isEmpty());
            const QString name = QFileInfo(path).fileName();
            EXPECT_TRUE(QFile::exists(path));
            EXPECT_LE(name.toUtf8().size(), kHoldingNameMaxBytes);
            EXPECT_TRUE(name.startsWith(c.startsWith));
            EXPECT_FALSE(name.endsWith(QLatin1Char('.')));
            if (c.endsWith.isEmpty())
                EXPECT_FALSE(name.contains(QLatin1Char('.'))) << name.toStdString();
            else
                EXPECT_TRUE(name.endsWith(c.endsWith)) << name.toStdString();
            EXPECT_FALSE(name.toUtf8().contains('\xEF')) << "a character was cut in two"; // no replacement character
        }
    }
}

// Dates as the data files hold them: local time to the second, four-digit years and two-digit
// fields; a year of other length as the locale writes it; nothing for an invalid date.
TEST(ImportNames, DatesAreWrittenInLocalTimeToTheSecond)
{
    const struct {
        QDateTime date;
        const char *text;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7, 999)), "2026-12-15 09:05:07"},
        {QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)), "2024-02-29 23:59:59"},
        {QDateTime(QDate(1000, 1, 1), QTime(0, 0)), "1000-01-01 00:00:00"},
        {QDateTime(QDate(999, 12, 31), QTime(12, 0)), "0999-12-31 12:00:00"},
        {QDateTime(QDate(9999, 12, 31), QTime(1, 2, 3)), "9999-12-31 01:02:03"},
        {QDateTime(QDate(10000, 1, 2), QTime(4, 5, 6)), "10000-01-02 04:05:06"},
        {QDateTime(QDate(-5, 3, 4), QTime(7, 8, 9)), "-0005-03-04 07:08:09"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(importDateValue(c.date).toString(), QLatin1String(c.text)) << c.text;
    // A time given in another zone is written as the local time it is (here two hours on).
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    ::tzset();
    EXPECT_EQ(importDateValue(QDateTime(QDate(2026, 7, 1), QTime(12, 30, 15), Qt::UTC)).toString(),
              QStringLiteral("2026-07-01 14:30:15"));
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    ::tzset();
    const QVariant none = importDateValue(QDateTime());
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.metaType(), QMetaType::fromType<QString>());
}

TEST(ImportNames, KeepRuleAndAddressRepair)
{
    EXPECT_TRUE(emAttachment_KeepYN(QStringLiteral("Scan.PDF"), 1));
    EXPECT_FALSE(emAttachment_KeepYN(QStringLiteral("image001.jpg"), 1));
    EXPECT_TRUE(emAttachment_KeepYN(QStringLiteral("image001.png"), 1));
    EXPECT_TRUE(emAttachment_KeepYN(QStringLiteral("Minutes.doc"), 5));
    EXPECT_FALSE(emAttachment_KeepYN(QStringLiteral("Re: minutes"), 5));
    EXPECT_EQ(Getx_EmailAddress_Clean(QStringLiteral("a@b.com [c@d.com]")), QStringLiteral("c@d.com]"));
    EXPECT_EQ(Getx_EmailAddress_Clean(QStringLiteral("Name [c@d.com]")), QStringLiteral("Name [c@d.com]"));
    EXPECT_EQ(emGetf_BodyBeforeReply(QStringLiteral("a-----original message-----b")), QStringLiteral("a-----original message-----b"));
}

// The check reads the mailbox's latest e-mail from the end of the table, whatever the mailbox's size:
// through the filing index it would read, and sort, every e-mail of the mailbox.
TEST_F(Import, NewMailCheckReadsTheLatestEmailFromTheEndOfTheTable)
{
    const Result<QList<QVariantMap>> plan =
        emailDb().query(QStringLiteral("EXPLAIN QUERY PLAN ") + latestEmailOfMailboxSql(), {m_mailbox});
    ASSERT_TRUE(plan.ok()) << plan.errorText().toStdString();
    QStringList steps;
    for (const QVariantMap &row : plan.value())
        steps << row.value(QStringLiteral("detail")).toString();
    EXPECT_EQ(steps, QStringList{QStringLiteral("SCAN Email")});
}

TEST_F(Import, NewMailCheckComparesEachFolderWithItsOwnMark)
{
    // Empty folders: nothing to import.
    EXPECT_FALSE(zGetf_fNewMailYN(m_mailbox, false));
    put(QStringLiteral("Inbox"), message(QStringLiteral("One"), 10));
    EXPECT_TRUE(zGetf_fNewMailYN(m_mailbox, false));
    import();
    // Everything taken, and the latest e-mail was sent 10 minutes ago: the 120-minute rule holds back.
    EXPECT_FALSE(zGetf_fNewMailYN(m_mailbox, false));
    // New mail in Sent Items alone is seen against the Sent Items mark.
    demo::MailMessage sent = message(QStringLiteral("Out"), 5, QStringLiteral("pat@example.com"));
    put(QStringLiteral("Sent Items"), sent);
    EXPECT_TRUE(zGetf_fNewMailYN(m_mailbox, false));
    import();
    EXPECT_FALSE(zGetf_fNewMailYN(m_mailbox, false));
    // An e-mail sent long ago is no reason to hold back.
    emailDb().execute(QStringLiteral("UPDATE Email SET EmailSentDateTime = '2020-01-01 10:00:00'")).value();
    EXPECT_TRUE(zGetf_fNewMailYN(m_mailbox, false));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();

    EXPECT_FALSE(zGetf_fNewMailYN(0, false));
    EXPECT_EQ(errors(), QStringList{QStringLiteral("zGetf_fNewMailYN():- No Mailbox ID!!!! New Mail Check Cancelled!")});
    gfCmdImportNeededYN = true;
    EXPECT_TRUE(zGetf_fNewMailYN(0, false));
}

// The same mailbox reached through the Exchange log-on mode: Dovecot serves its Maildir.
class ImportOnServer : public Import {
protected:
    void SetUp() override
    {
        Import::SetUp();
        if (HasFatalFailure())
            return;
        if (!DovecotTestServer::available())
            GTEST_SKIP() << "Dovecot is not installed";
        m_previousCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_tmp.path() + QStringLiteral("/cache")));
        DovecotTestServer::Options options;
        options.user = QStringLiteral("pat");
        options.password = QStringLiteral("Pa55-word!");
        options.mailRoot = storePath();
        m_server = std::make_unique<DovecotTestServer>(options);
        QString error;
        ASSERT_TRUE(m_server->start(&error)) << error.toStdString();
        setMailboxField(QStringLiteral("MailboxName"), QStringLiteral("pat"));
        setMailboxField(QStringLiteral("OutlookPSTFile"), QVariant());
        setMailboxField(QStringLiteral("MailboxPassword"), SecretStore().encrypt(options.password).value());
        setParam(QStringLiteral("ExchangeServerYN"), QStringLiteral("-1"));
        setParam(QStringLiteral("ExchangeServerName"), m_server->server());
    }
    void TearDown() override
    {
        m_server.reset();
        if (m_previousCache.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", m_previousCache);
        Import::TearDown();
    }
    QString putOnServer(const QString &folder, const demo::MailMessage &m)
    {
        const QString name = put(folder, m);
        m_server->handOver();
        return name;
    }
    ImportRunCounts importOnServer()
    {
        const SessionRef session = emGetf_Session2(m_mailbox);
        EXPECT_TRUE(session) << errors().join(QLatin1Char('\n')).toStdString();
        return session ? emEmails_Import_Run(m_mailbox, session) : ImportRunCounts();
    }
    // The sessions that have ended so far (each logs what it read: headers and bodies), once
    // there are as many as expected.
    QStringList endedSessions(qsizetype expected)
    {
        QStringList lines;
        // The server logs a session's end in its own time: however busy the machine, it comes.
        const QDeadlineTimer deadline(std::chrono::minutes(3));
        while (!deadline.hasExpired()) {
            lines = m_server->log().split(QLatin1Char('\n')).filter(QStringLiteral("Disconnected: Logged out"));
            if (lines.size() >= expected)
                break;
            QThread::msleep(20);
        }
        return lines;
    }

    QByteArray m_previousCache;
    std::unique_ptr<DovecotTestServer> m_server;
};

TEST_F(ImportOnServer, TheNewMailCheckAsksOneStatusPerFolderAndASecondImportFindsNothing)
{
    EXPECT_FALSE(zGetf_fNewMailYN(m_mailbox, false));
    putOnServer(QStringLiteral("Inbox"), message(QStringLiteral("One"), 10));
    EXPECT_TRUE(zGetf_fNewMailYN(m_mailbox, false));
    EXPECT_EQ(importOnServer().staged, 1);
    EXPECT_EQ(folderIds(QStringLiteral("Hold")).size(), 1) << "moved into the hold folder on the server";
    // Everything taken and the latest e-mail sent 10 minutes ago: no new mail, from folder states alone.
    EXPECT_FALSE(zGetf_fNewMailYN(m_mailbox, false));
    // Four sessions so far, three checks and the import: the checks read no header and no body.
    const QStringList sessions = endedSessions(4);
    ASSERT_EQ(sessions.size(), 4) << m_server->log().toStdString();
    EXPECT_EQ(sessions.filter(QRegularExpression(QStringLiteral(" hdr_count=0 .* body_count=0 "))).size(), 3)
        << sessions.join(QLatin1Char('\n')).toStdString();

    putOnServer(QStringLiteral("Sent Items"), message(QStringLiteral("Out"), 5, QStringLiteral("pat@example.com")));
    EXPECT_TRUE(zGetf_fNewMailYN(m_mailbox, false));
    EXPECT_EQ(importOnServer().staged, 1);
    EXPECT_FALSE(zGetf_fNewMailYN(m_mailbox, false));
    EXPECT_EQ(importOnServer().staged, 0);
    EXPECT_EQ(emailCount(), 2);
    EXPECT_EQ(emailCount(QStringLiteral("OutlookMsgUniqueID IS NULL OR OutlookMsgUniqueID = ''")), 0);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// Runs a step when the progress list shows a line holding a text: the scan shows "Record No: k
// of n" just before it reads the k-th message, newest first.
class ProgressHook : public MessageListView {
public:
    ProgressHook(QString text, std::function<void()> step) : m_text(std::move(text)), m_step(std::move(step))
    {
        MessageList::current().setView(this);
    }
    ~ProgressHook() override { MessageList::current().setView(nullptr); }
    void open() override {}
    void display(const QString &header, const QString &lines, const QString &footer) override
    {
        if (m_step && (header + lines + footer).contains(m_text))
            std::exchange(m_step, nullptr)();
    }
    void close() override {}
    void processEvents() override {}

private:
    QString m_text;
    std::function<void()> m_step;
};

TEST_F(Import, AMessageDeletedAfterTheListingIsLeftForTheNextRun)
{
    const QString older = put(QStringLiteral("Inbox"), message(QStringLiteral("Stays"), 50));
    const QString newer = put(QStringLiteral("Inbox"), message(QStringLiteral("Deleted"), 40));
    // The mail program deletes the newest message after the scan has listed the hold folder.
    ProgressHook hook(QStringLiteral("Received Items  Record No: 1 of 2"), [&] {
        QDirIterator it(storePath() + QStringLiteral("/Hold"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).fileName().startsWith(newer)) {
                ASSERT_TRUE(QFile::remove(path));
            }
        }
    });
    gfAutoYN = false;
    const ImportRunCounts counts = import();
    EXPECT_EQ(counts.added, 1);
    EXPECT_EQ(emailCount(), 1);
    EXPECT_EQ(emailCount(QStringLiteral("EmailSubject IS NULL OR EmailSubject = ''")), 0);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT OutlookMsgUniqueID FROM Email")).toString(), older);
    // The mark stays before the message, so a message that comes back is taken by the next run.
    EXPECT_TRUE(emailValue(QStringLiteral("SELECT COALESCE(LastImportedMsgEntryID_Inbox, '') FROM zmtMailbox WHERE MailboxID = ?"),
                           {m_mailbox})
                    .toString()
                    .isEmpty());
    EXPECT_TRUE(everything().contains(QStringLiteral("Zym EntryID Error: "))) << everything().toStdString();
}

TEST_F(Import, FilesOfAMessageThatWasNotStoredGoWithTheNextPass)
{
    const QString id = put(QStringLiteral("Inbox"), message(QStringLiteral("Later"), 50));
    // What a run stopped before storing its e-mails leaves: the record of the files it made, with
    // what each held, and the files; one of them is named by a stored e-mail meanwhile and stays,
    // and another has been written over since and is no longer the run's.
    {
        const Result<std::shared_ptr<HoldingFolder>> held = HoldingFolder::open(inboundHolding());
        ASSERT_TRUE(held) << held.errorText().toStdString();
        for (const char *name : {"report_5883.pdf", "kept_5883.pdf", "changed_5883.pdf"}) {
            const QByteArray bytes = QByteArray("written by the run: ") + name;
            const FileContent content{QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
                                      bytes.size()};
            ASSERT_TRUE(held.value()->note(QLatin1String(name), content));
            ASSERT_TRUE(held.value()->handle().writeNew(QLatin1String(name), files::Flush::Later,
                                                        [&](int fd) { return files::writeAll(fd, bytes) ? QString() : QStringLiteral("failed"); }));
        }
    }
    const QString orphan = inboundHolding() + QStringLiteral("report_5883.pdf");
    const QString kept = inboundHolding() + QStringLiteral("kept_5883.pdf");
    const QString changed = inboundHolding() + QStringLiteral("changed_5883.pdf");
    {
        QFile file(changed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("a document saved here by hand");
    }
    // A stored e-mail of the mailbox whose attachment lies in this holding folder.
    ASSERT_TRUE(emailDb().execute(QStringLiteral("INSERT INTO Email (EmailID, MailboxID, InboundYN, OutlookMsgUniqueID, EmailDocPath, "
                                                 "EmailDocFileName) VALUES (99, ?, 1, 'stored-99', ?, 'stored-99.eml')"),
                                  {m_mailbox, inboundHolding()}));
    ASSERT_TRUE(emailDb().execute(QStringLiteral("INSERT INTO EmailFile (EmailID, FileName) VALUES (99, 'kept_5883.pdf')")));
    const ImportRunCounts counts = import();
    EXPECT_EQ(counts.added, 1);
    EXPECT_FALSE(QFile::exists(orphan));
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_EQ(contentOf(changed), QByteArray("a document saved here by hand"));
    EXPECT_TRUE(QFile::exists(inboundHolding() + id + QStringLiteral(".eml")));
    // Stored, the run's e-mails name their files: the record is gone, and so is the one left.
    EXPECT_TRUE(recordsIn(inboundHolding()).isEmpty()) << recordsIn(inboundHolding()).join(' ').toStdString();
}

// A holding file the run noted and wrote, then replaced by another hand with other bytes of the
// very same size (a colleague's document saved under its name), stays through every clean-up that
// takes the run's files away: the run's own after a failed store, the clean-up of the record a
// run left when it ended, and the removal of one file the run made. The file as the run wrote it
// goes each way.
TEST_F(Import, ACleanUpTakesAFileOnlyWhileItHoldsTheBytesTheRunWrote)
{
    const QByteArray written = "the drawing the run saved: 0123456789";
    const QByteArray other = "a colleague's own document, 987654321";
    ASSERT_EQ(written.size(), other.size());
    const QString name = QStringLiteral("drawing_5883.pdf");
    const QString path = inboundHolding() + name;
    const struct {
        const char *how;
        std::function<void(std::shared_ptr<HoldingFolder> &held)> cleanUp;
    } ways[] = {
        {"the run's clean-up after a failed store", [](std::shared_ptr<HoldingFolder> &held) { held->removeUnstored(); }},
        {"the clean-up of an ended run's record",
         [this](std::shared_ptr<HoldingFolder> &held) {
             held.reset();
             const std::shared_ptr<HoldingFolder> next = openHolding();
             ASSERT_TRUE(next);
             next->removeLeftByEndedRuns();
         }},
        {"one file of the run taken away",
         [&](std::shared_ptr<HoldingFolder> &held) { held->removeOwn(name, contentOfBytes(written)); }},
    };
    for (const auto &way : ways) {
        for (const bool replaced : {false, true}) {
            SCOPED_TRACE(std::string(way.how) + (replaced ? ", replaced" : ", as written"));
            std::shared_ptr<HoldingFolder> held = openHolding();
            ASSERT_TRUE(held);
            ASSERT_TRUE(held->note(name, contentOfBytes(written)));
            writeHeld(*held, name, written);
            if (replaced) {
                const QString saved = m_tmp.write(QStringLiteral("saved.pdf"), other);
                ASSERT_EQ(::rename(QFile::encodeName(saved).constData(), QFile::encodeName(path).constData()), 0);
            }
            way.cleanUp(held);
            if (replaced) {
                EXPECT_EQ(contentOf(path), other);
                ASSERT_TRUE(QFile::remove(path));
            } else {
                EXPECT_FALSE(QFile::exists(path));
            }
            if (held)
                held->forget();
        }
    }
}

// A pass that makes more files than one record of new holding files may name goes on in further
// records of its own, each within the bound, each locked while the run lives: another run's
// clean-up leaves them and their files, and the run's own clean-up after a failed store takes the
// files every one of them names, then the records.
TEST_F(Import, ARunWithMoreFilesThanOneRecordHoldsNotesThemInRecordsOfItsOwn)
{
    std::shared_ptr<HoldingFolder> held = openHolding();
    ASSERT_TRUE(held);
    const QByteArray bytes = "a drawing";
    const QString longName = QString(200, QLatin1Char('d'));
    const QString first = QStringLiteral("first.pdf");
    ASSERT_TRUE(held->note(first, contentOfBytes(bytes)));
    writeHeld(*held, first, bytes);
    int notes = 1;
    while (held->recordNames().size() < 2) {
        ASSERT_TRUE(held->note(longName + QString::number(++notes) + QStringLiteral(".pdf"), contentOfBytes(bytes)));
        ASSERT_LT(notes, 10000);
    }
    const QString last = QStringLiteral("last.pdf");
    ASSERT_TRUE(held->note(last, contentOfBytes(bytes)));
    writeHeld(*held, last, bytes);
    const QStringList records = held->recordNames();
    ASSERT_EQ(records.size(), 2);
    for (const QString &record : records)
        EXPECT_LE(QFileInfo(inboundHolding() + record).size(), kMostRecordBytes) << record.toStdString();

    const std::shared_ptr<HoldingFolder> other = openHolding();
    ASSERT_TRUE(other);
    other->removeLeftByEndedRuns();
    EXPECT_EQ(recordsIn(inboundHolding()).size(), 2);
    EXPECT_EQ(contentOf(inboundHolding() + first), bytes);
    EXPECT_EQ(contentOf(inboundHolding() + last), bytes);

    held->removeUnstored();
    EXPECT_FALSE(QFile::exists(inboundHolding() + first));
    EXPECT_FALSE(QFile::exists(inboundHolding() + last));
    EXPECT_TRUE(recordsIn(inboundHolding()).isEmpty()) << recordsIn(inboundHolding()).join(' ').toStdString();
}

// A run's record of new holding files is locked for as long as the run lives: another run's clean-up
// of the folder (at the start of its pass) leaves it and its files, which the run may yet store,
// and clears the record of an earlier version, which no run holds. Once the run has ended without
// storing, its record and files are cleared like any other ended run's.
TEST_F(Import, TheRecordOfARunStillAtWorkIsLeftWithItsFiles)
{
    const QByteArray bytes = "written by a run still at work";
    std::shared_ptr<HoldingFolder> working = openHolding();
    ASSERT_TRUE(working);
    ASSERT_TRUE(working->note(QStringLiteral("pending.eml"), contentOfBytes(bytes)));
    writeHeld(*working, QStringLiteral("pending.eml"), bytes);
    // An earlier version's record, named alone, of a file of its own.
    const QByteArray older = "left by an earlier version";
    m_tmp.write(QDir(m_tmp.path()).relativeFilePath(inboundHolding() + QStringLiteral("older.eml")), older);
    m_tmp.write(QDir(m_tmp.path()).relativeFilePath(inboundHolding() + kNewHoldingFilesRecord),
                contentOfBytes(older).sha256.toLatin1() + ' ' + QByteArray::number(older.size()) + " older.eml\n");

    const std::shared_ptr<HoldingFolder> other = openHolding();
    ASSERT_TRUE(other);
    other->removeLeftByEndedRuns();
    EXPECT_EQ(contentOf(inboundHolding() + QStringLiteral("pending.eml")), bytes);
    EXPECT_EQ(recordsIn(inboundHolding()), QStringList{working->recordName()});
    EXPECT_FALSE(QFile::exists(inboundHolding() + QStringLiteral("older.eml")));

    // The run ends (its record closes) without storing.
    working.reset();
    other->removeLeftByEndedRuns();
    EXPECT_FALSE(QFile::exists(inboundHolding() + QStringLiteral("pending.eml")));
    EXPECT_TRUE(recordsIn(inboundHolding()).isEmpty()) << recordsIn(inboundHolding()).join(' ').toStdString();
}

// The holding folder's path as the settings spell it (here with a "/" doubled) is the one the
// e-mails' rows name: the clean-up after a run that stored its e-mails and stopped before it forgot
// its record knows the stored e-mail's file by that path and leaves it.
TEST_F(Import, TheCleanUpKnowsAStoredEmailsFileByThePathItsRowNames)
{
    const QString holding = inboundHolding().replace(QStringLiteral("/Inbox/"), QStringLiteral("//Inbox/"));
    const QByteArray bytes = "the stored e-mail's message";
    const FileContent content{QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()), bytes.size()};
    const Result<std::shared_ptr<HoldingFolder>> held = HoldingFolder::open(holding);
    ASSERT_TRUE(held) << held.errorText().toStdString();
    EXPECT_EQ(held.value()->path(), holding);
    ASSERT_TRUE(held.value()->note(QStringLiteral("stored.eml"), content));
    ASSERT_TRUE(held.value()->handle().writeNew(QStringLiteral("stored.eml"), files::Flush::Later,
                                                [&](int fd) { return files::writeAll(fd, bytes) ? QString() : QStringLiteral("failed"); }));
    ASSERT_TRUE(emailDb().execute(QStringLiteral("INSERT INTO Email (MailboxID, FiledStatusID, EmailDocPath, EmailDocFileName) "
                                                 "VALUES (?, 1, ?, 'stored.eml')"),
                                  {m_mailbox, holding}));
    held.value()->removeUnstored();
    EXPECT_EQ(contentOf(inboundHolding() + QStringLiteral("stored.eml")), bytes);
}

// Results come back in the order the jobs were given, whatever order they finish in, whether the
// jobs were handed to the threads in a batch or are taken before any hand-over.
TEST(OrderedWorkers, ResultsComeInTheOrderTheJobsWereGiven)
{
    OrderedWorkers<int> workers(3);
    const auto job = [](int n) {
        return [n] {
            // Later jobs finish first.
            QThread::msleep(static_cast<unsigned long>((10 - n % 10) * 2));
            return n;
        };
    };
    for (int n = 0; n < 10; ++n)
        workers.give(job(n));
    workers.start();
    for (int n = 10; n < 13; ++n)
        workers.give(job(n));
    std::vector<int> taken;
    while (workers.waiting() > 0)
        taken.push_back(workers.takeOldest());
    std::vector<int> expected(13);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(taken, expected);
}

// A pool starts its threads when the first jobs are handed over: one given nothing, or given jobs
// not yet handed over, runs no thread.
TEST(OrderedWorkers, ThreadsStartWithTheFirstJobsHandedOver)
{
    const auto threads = [] {
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    const qsizetype before = threads();
    OrderedWorkers<int> workers(3);
    EXPECT_EQ(threads(), before);
    workers.give([] { return 1; });
    EXPECT_EQ(threads(), before);
    EXPECT_EQ(workers.takeOldest(), 1);
    EXPECT_EQ(threads(), before + 3);
    workers.give([] { return 2; });
    workers.start();
    EXPECT_EQ(workers.takeOldest(), 2);
    EXPECT_EQ(threads(), before + 3);
}

// Whether this process holds a file open under the path, also one removed meanwhile.
bool heldOpen(const QString &path)
{
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
        const QString target = fd.symLinkTarget();
        if (target == path || target == path + QStringLiteral(" (deleted)"))
            return true;
    }
    return false;
}

// The record of new files stays open between notes; once it is forgotten it is closed (a share
// keeps a removed file that is still open), and a record taken away by another hand is made
// afresh, so that no note is lost.
TEST(HoldingRecord, ANoteAfterTheRecordWentStartsItAfresh)
{
    TempFolder tmp;
    const std::shared_ptr<HoldingFolder> held = holdingFolderIn(tmp);
    ASSERT_TRUE(held);
    const QString record = held->path() + held->recordName();
    const FileContent content{QString(64, QLatin1Char('a')), 3};
    const struct {
        const char *how;
        std::function<void()> takeAway;
        bool closedByUs;
    } cases[] = {
        {"forgotten by the run", [&] { held->forget(); }, true},
        {"removed by another hand", [&] { ASSERT_TRUE(QFile::remove(record)); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(held->note(QStringLiteral("first.eml"), content));
        c.takeAway();
        EXPECT_FALSE(QFile::exists(record));
        if (c.closedByUs) {
            EXPECT_FALSE(heldOpen(record));
        }
        ASSERT_TRUE(held->note(QStringLiteral("second.eml"), content));
        EXPECT_EQ(contentOf(record), QString(64, QLatin1Char('a')).toLatin1() + " 3 second.eml\n");
        held->forget();
    }
}

// Another hand puts a link, or a second name of a document of the office, in the place of the
// record while a run writes it: the note goes into a new record of its own, and the file the link
// or the second name leads to keeps its bytes.
TEST(HoldingRecord, ALinkOrASecondNameInTheRecordsPlaceIsReplacedNeverWritten)
{
    const struct {
        const char *how;
        std::function<void(const QString &outside, const QString &record)> plant;
    } cases[] = {
        {"a link", [](const QString &outside, const QString &record) { ASSERT_TRUE(QFile::link(outside, record)); }},
        {"a second name", [](const QString &outside, const QString &record) {
             ASSERT_EQ(::link(QFile::encodeName(outside).constData(), QFile::encodeName(record).constData()), 0);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        TempFolder tmp;
        const std::shared_ptr<HoldingFolder> held = holdingFolderIn(tmp);
        ASSERT_TRUE(held);
        const QString record = held->path() + held->recordName();
        const QString outside = tmp.write(QStringLiteral("contract.pdf"), "kept as it is\n");
        const FileContent content{QString(64, QLatin1Char('b')), 5};
        ASSERT_TRUE(held->note(QStringLiteral("first.eml"), content));
        ASSERT_TRUE(QFile::remove(record));
        c.plant(outside, record);
        const Status noted = held->note(QStringLiteral("second.eml"), content);
        EXPECT_TRUE(noted) << noted.errorText().toStdString();
        EXPECT_EQ(contentOf(outside), QByteArray("kept as it is\n"));
        EXPECT_FALSE(QFileInfo(record).isSymLink());
        EXPECT_EQ(contentOf(record), QString(64, QLatin1Char('b')).toLatin1() + " 5 second.eml\n");
        held->removeUnstored();
        EXPECT_EQ(contentOf(outside), QByteArray("kept as it is\n"));
    }
}

// The workers that read the messages and write their files change nothing of what is stored: the
// e-mails get their ids in the same order, with the same values, files and addressees, whether one
// worker reads them or several (and several are ahead of the one being staged).
TEST_F(Import, SeveralWorkersStoreWhatOneWorkerStores)
{
    setParam(QStringLiteral("FileToOutlookYN"), QStringLiteral("-1"));
    setAgentFileClock([] { return QDateTime(QDate(2026, 12, 14), QTime(10, 30)); });
    QString again;
    for (int i = 0; i < 14; ++i) {
        demo::MailMessage m = message(QStringLiteral("Order %1").arg(i), 200 - i);
        m.cc(QStringLiteral("Kim"), QStringLiteral("kim%1@other.example").arg(i % 3));
        if (i % 3 == 0)
            m.attach(QStringLiteral("same.pdf"), QStringLiteral("application/pdf"), QByteArray("pdf of ") + QByteArray::number(i));
        if (i % 4 == 1)
            m.attach(QStringLiteral("image001.jpg"), QStringLiteral("image/jpeg"), "dropped")
                .attach(QStringLiteral("plan %1.dwg").arg(i), QStringLiteral("application/octet-stream"), QByteArray(70000, 'x'));
        const QString id = put(QStringLiteral("Inbox"), m);
        if (i == 5)
            again = id;
    }
    // Damaged: a multipart cut short inside its attachment. It is stored with what could be read.
    const QByteArray broken = "From: Sam <sam@client.example>\r\nTo: pat@example.com\r\nSubject: Cut short\r\n"
                              "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
                              "--b1\r\nContent-Type: text/plain\r\n\r\nWhat was read\r\n--b1\r\n"
                              "Content-Type: application/pdf; name=\"cut.pdf\"\r\nContent-Transfer-Encoding: base64\r\n"
                              "Content-Disposition: attachment; filename=\"cut.pdf\"\r\n\r\nJVBERi0xLjQK";
    ASSERT_TRUE(demo::MaildirWriter::deliver(storePath() + QStringLiteral("/Inbox"), broken, true, m_now.addSecs(-60)));

    const auto importWith = [&](int workers) {
        // A message met again, filed: offered for filing again, not stored twice.
        EXPECT_TRUE(emailDb().execute(QStringLiteral("INSERT INTO Email (OutlookMsgUniqueID, MailboxID, FiledStatusID) "
                                                     "VALUES (?, ?, 2)"),
                                      {again, m_mailbox}));
        setImportWorkers(workers);
        const ImportRunCounts counts = import();
        setImportWorkers(0);
        EXPECT_TRUE(counts.stored);
        EXPECT_EQ(counts.added, 14);
        QStringList rows;
        for (const QString &sql :
             {QStringLiteral("SELECT OutlookMsgUniqueID, EmailSubject, BodyText, ContactEmailAddress, ContactName, "
                             "CompanyContactID, EmailDocPath, EmailDocFileName, ReceivedTime, EmailSentDateTime, ReadYN, "
                             "InboundYN, FiledStatusID FROM Email ORDER BY EmailID"),
              QStringLiteral("SELECT e.OutlookMsgUniqueID, f.FileName FROM EmailFile f JOIN Email e USING (EmailID) "
                             "ORDER BY f.EmailFileID"),
              QStringLiteral("SELECT e.OutlookMsgUniqueID, c.ContactEmailAddress, c.AddresseeTypeID FROM "
                             "EmailCompanyContact c JOIN Email e USING (EmailID) ORDER BY c.EmailCompanyContactID")}) {
            const Result<QList<QVariantMap>> got = emailDb().query(sql);
            EXPECT_TRUE(got) << got.errorText().toStdString();
            for (const QVariantMap &row : got ? got.value() : QList<QVariantMap>()) {
                QStringList values;
                for (const QVariant &value : row)
                    values << value.toString();
                rows << values.join(QLatin1Char('|'));
            }
        }
        QDir holding(inboundHolding());
        for (const QString &name : holding.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            QFile file(holding.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            rows << name + QLatin1Char('=') + QString::number(qHash(file.readAll()));
        }
        // What the next run starts from: the messages in the hold folder, nothing imported.
        for (const char *sql : {"DELETE FROM Email", "DELETE FROM EmailFile", "DELETE FROM EmailCompanyContact",
                                "UPDATE zmtMailbox SET LastImportedMsgEntryID_Inbox = NULL"})
            EXPECT_TRUE(emailDb().execute(QLatin1String(sql)));
        EXPECT_TRUE(holding.removeRecursively());
        return rows;
    };
    const QStringList one = importWith(1);
    EXPECT_TRUE(one.contains(QStringLiteral("same_4375_3.pdf") + QLatin1Char('=') + QString::number(qHash(QByteArray("pdf of 6")))))
        << one.join(QLatin1Char('\n')).toStdString();
    // Columns come in the order of their names: the body first, the subject eighth.
    const QStringList cut = one.filter(QStringLiteral("|Cut short|"));
    ASSERT_EQ(cut.size(), 1);
    EXPECT_TRUE(cut.first().startsWith(QStringLiteral("What was read"))) << cut.first().toStdString();
    EXPECT_EQ(one.filter(again).size(), 1);
    EXPECT_EQ(importWith(6), one);
}

// Many more messages than the workers hold at once and than one look-up of the stored e-mails
// covers, with two workers: each is stored once, with its own text, its own message file and its
// own attachment, whether its file is read whole or, past a megabyte, a piece at a time.
TEST_F(Import, ManyMessagesAcrossTheWorkersBoundAreEachStoredOnceAsTheyAre)
{
    constexpr int kMessages = 260;
    const auto attachment = [](int i) {
        QByteArray content = "attachment of message " + QByteArray::number(i) + '\n';
        const qsizetype size = i == 100 ? 1536 * 1024 : 200 * 1024;
        while (content.size() < size)
            content += QByteArray::number(i * 7919 + content.size()) + ' ';
        return content;
    };
    QHash<QString, int> numberOfId;
    for (int i = 0; i < kMessages; ++i) {
        demo::MailMessage m = message(QStringLiteral("Order %1").arg(i), 400 - i);
        if (i % 9 == 0 || i == 100)
            m.attach(QStringLiteral("order %1.pdf").arg(i), QStringLiteral("application/pdf"), attachment(i));
        numberOfId.insert(put(QStringLiteral("Inbox"), m), i);
    }
    setImportWorkers(2);
    const ImportRunCounts counts = import();
    setImportWorkers(0);
    EXPECT_TRUE(counts.stored);
    EXPECT_EQ(counts.added, kMessages);

    const Result<QList<QVariantMap>> rows = emailDb().query(
        QStringLiteral("SELECT EmailID, OutlookMsgUniqueID, EmailSubject, BodyText, EmailDocPath, EmailDocFileName FROM Email"));
    ASSERT_TRUE(rows) << rows.errorText().toStdString();
    EXPECT_EQ(rows.value().size(), kMessages);
    QSet<int> seen;
    QHash<qint64, int> numberOfEmail;
    for (const QVariantMap &row : rows.value()) {
        const QString id = row.value(QStringLiteral("OutlookMsgUniqueID")).toString();
        ASSERT_TRUE(numberOfId.contains(id)) << id.toStdString();
        const int i = numberOfId.value(id);
        EXPECT_FALSE(seen.contains(i)) << i;
        seen.insert(i);
        numberOfEmail.insert(row.value(QStringLiteral("EmailID")).toLongLong(), i);
        const QString subject = QStringLiteral("Order %1").arg(i);
        EXPECT_EQ(row.value(QStringLiteral("EmailSubject")).toString(), subject);
        EXPECT_EQ(row.value(QStringLiteral("BodyText")).toString().trimmed(), QStringLiteral("Body of ") + subject);
        QFile held(row.value(QStringLiteral("EmailDocPath")).toString() + row.value(QStringLiteral("EmailDocFileName")).toString());
        ASSERT_TRUE(held.open(QIODevice::ReadOnly)) << held.fileName().toStdString();
        EXPECT_TRUE(held.readAll().contains("Subject: " + subject.toUtf8() + "\r\n")) << i;
    }
    EXPECT_EQ(seen.size(), kMessages);

    const Result<QList<QVariantMap>> files = emailDb().query(QStringLiteral("SELECT EmailID, FileName FROM EmailFile"));
    ASSERT_TRUE(files) << files.errorText().toStdString();
    QSet<int> withFile;
    for (const QVariantMap &row : files.value()) {
        const int i = numberOfEmail.value(row.value(QStringLiteral("EmailID")).toLongLong(), -1);
        EXPECT_FALSE(withFile.contains(i)) << i;
        withFile.insert(i);
        QFile file(inboundHolding() + row.value(QStringLiteral("FileName")).toString());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        EXPECT_TRUE(file.readAll() == attachment(i)) << i;
    }
    QSet<int> attached;
    for (int i = 0; i < kMessages; ++i) {
        if (i % 9 == 0 || i == 100)
            attached.insert(i);
    }
    EXPECT_EQ(withFile, attached);
}

// The record of the holding files an import made: after a store that fails, the files it names go
// with it (no holding file is left that no row names, and nothing is left for a later run to
// guess at); after a store that succeeds, the record goes and every file stays.
TEST_F(Import, TheRecordOfNewHoldingFilesFollowsTheOutcomeOfTheStore)
{
    put(QStringLiteral("Inbox"), message(QStringLiteral("With drawings"), 50)
                                     .attach(QStringLiteral("drawing.pdf"), QStringLiteral("application/pdf"), "plan"));
    const auto holdingFiles = [&] {
        QStringList names = QDir(inboundHolding()).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    };
    // The rows a failed store leaves: none.
    ASSERT_TRUE(emailDb().execute(QStringLiteral("CREATE TRIGGER stop BEFORE INSERT ON EmailFile "
                                                 "BEGIN SELECT RAISE(ABORT, 'no files'); END")));
    ImportRunCounts counts = import();
    EXPECT_FALSE(counts.stored);
    EXPECT_EQ(emailCount(), 0);
    EXPECT_TRUE(holdingFiles().isEmpty()) << holdingFiles().join(' ').toStdString();

    ASSERT_TRUE(emailDb().execute(QStringLiteral("DROP TRIGGER stop")));
    counts = import();
    EXPECT_TRUE(counts.stored);
    EXPECT_EQ(emailCount(), 1);
    EXPECT_TRUE(recordsIn(inboundHolding()).isEmpty()) << recordsIn(inboundHolding()).join(' ').toStdString();
    const QString message = emailValue(QStringLiteral("SELECT EmailDocFileName FROM Email")).toString();
    const QString attachment = emailValue(QStringLiteral("SELECT FileName FROM EmailFile")).toString();
    QStringList named{message, attachment};
    named.sort();
    EXPECT_EQ(holdingFiles(), named);
}

TEST_F(Import, AMarkThatCannotBeWrittenStoresNothing)
{
    put(QStringLiteral("Inbox"), message(QStringLiteral("Marked"), 50));
    ASSERT_TRUE(emailDb().execute(QStringLiteral("CREATE TRIGGER stop BEFORE UPDATE ON zmtMailbox "
                                                 "BEGIN SELECT RAISE(ABORT, 'no marks'); END")));
    const ImportRunCounts counts = import();
    EXPECT_FALSE(counts.stored);
    EXPECT_EQ(emailCount(), 0);
    ASSERT_TRUE(emailDb().execute(QStringLiteral("DROP TRIGGER stop")));
    EXPECT_EQ(import().added, 1);
}

} // namespace
} // namespace zym::test
