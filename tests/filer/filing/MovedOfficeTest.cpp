// Tests of an office moved to a new path: the agent program files its waiting e-mails there, and the filing screen's Unfile and Delete work on e-mails filed before the move, once the settings name the new folders, and change nothing while they do not.
#include "filer/filing/SelectedEmails.h"

#include "filer/core/DataFiles.h"
#include "filer/core/FilerSettings.h"
#include "filer/core/Globals.h"
#include "filer/core/MailboxUserGets.h"
#include "common/FileHelpers.h"
#include "common/SystemHelpers.h"
#include "demo/MailMessage.h"
#include "tests/filer/filing/FilingFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace zym::test {
namespace {

// The office of the filing tests with its mailbox "pat", the agent program in its program folder,
// and the settings that file allocated mail into the company folders and the CRM (not into the
// mail store). Mail comes from Bob of Acme Ltd, each message with a drawing of its own.
class MovedOffice : public FilingFixture {
protected:
    void SetUp() override
    {
        FilingFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const auto &[name, value] : {std::pair{"FileToExploreYN", -1}, std::pair{"FileToCRMYN", -1}, std::pair{"FileToOutlookYN", 0}})
            ASSERT_TRUE(m_office.setParam(QLatin1String(name), value).ok());
        m_layout = layout();
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_AGENT), m_layout.agentFolder + QStringLiteral("ZymAgent")));
        ASSERT_TRUE(QFile::copy(m_layout.serverFolder + QStringLiteral("ZymTemp.db"), m_layout.agentFolder + QStringLiteral("ZymTemp.db")));
    }

    void deliver(int count)
    {
        for (int i = 0; i < count; ++i) {
            demo::MailMessage message;
            message.from(QStringLiteral("Bob Brown"), QStringLiteral("bob@acme.test"))
                .to(QStringLiteral("Pat Jones"), QStringLiteral("pat@example.com"))
                .subject(QStringLiteral("Drawing issue %1").arg(i))
                .date(QDateTime::currentDateTime().addSecs(-3600))
                .messageId(QStringLiteral("drawing-%1@acme.test").arg(i))
                .body(QStringLiteral("The drawing of issue %1 is attached.").arg(i))
                .attach(QStringLiteral("drawing-%1.pdf").arg(i), QStringLiteral("application/pdf"), "%PDF-1.4 drawing " + QByteArray::number(i));
            const Result<QString> delivered = m_office.deliver(QStringLiteral("pat"), QStringLiteral("Inbox"), message, true);
            ASSERT_TRUE(delivered) << delivered.errorText().toStdString();
        }
    }

    // One run of the agent program of the office where it stands now; its exit code and output.
    std::pair<int, QString> runAgent(const QString &work)
    {
        QProcess process;
        process.setWorkingDirectory(m_layout.agentFolder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(m_layout.agentFolder + QStringLiteral("ZymAgent"), {QStringLiteral("AUTO_%1_MAILBOXID=%2").arg(work).arg(m_mailbox)});
        EXPECT_TRUE(process.waitForStarted(30000));
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(), QString::fromUtf8(process.readAll())};
    }

    QVariantMap row(qint64 emailId) const
    {
        Result<Database> email = Database::open(m_layout.emailFile());
        return email ? email.value().query(QStringLiteral("SELECT * FROM Email WHERE EmailID = ?"), {emailId}).valueOr({}).value(0)
                     : QVariantMap();
    }
    QString fileOf(qint64 emailId) const
    {
        const QVariantMap r = row(emailId);
        return r.value(QStringLiteral("EmailDocPath")).toString() + r.value(QStringLiteral("EmailDocFileName")).toString();
    }
    QString attachmentOf(qint64 emailId) const
    {
        Result<Database> email = Database::open(m_layout.emailFile());
        return email ? row(emailId).value(QStringLiteral("EmailDocPath")).toString() +
                           email.value()
                               .queryValue(QStringLiteral("SELECT FileName FROM EmailFile WHERE EmailID = ?"), {emailId})
                               .valueOr(QVariant())
                               .toString()
                     : QString();
    }
    qint64 emailOf(int issue) const
    {
        Result<Database> email = Database::open(m_layout.emailFile());
        return email ? email.value()
                           .queryValue(QStringLiteral("SELECT EmailID FROM Email WHERE EmailSubject = ?"),
                                       {QStringLiteral("Drawing issue %1").arg(issue)})
                           .valueOr(QVariant())
                           .toLongLong()
                     : 0;
    }
    void allocate(qint64 emailId)
    {
        runIn(m_layout.emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyID_TEMP = 1, "
                                                   "CompanyContactID = 2 WHERE EmailID = ?"),
              {emailId});
    }
    QString acmeMail() const { return m_layout.documentsFolder + QStringLiteral("Companies/Acme/Mail/Inbox/"); }

    // The office's folder renamed to a new path, as a share is renamed or moved to a new disk.
    // With links, the settings that name its data files and its mail store name them there (the
    // filer, started anew at its new place, opens them there); the folders filing uses are named as
    // before until the settings of folders change too (settingsOfFolders).
    void moveOffice()
    {
        closeFilerDataFiles();
        m_oldRoot = QDir::cleanPath(m_layout.root) + QLatin1Char('/');
        const QString newRoot = m_tmp.path() + QStringLiteral("/moved-office/");
        ASSERT_TRUE(QDir().rename(m_oldRoot, newRoot));
        QDirIterator it(newRoot, {QStringLiteral("*.Ini"), QStringLiteral("*.ini")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            QByteArray text = file.readAll();
            file.close();
            text.replace(QFile::encodeName(m_oldRoot), QFile::encodeName(newRoot));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size());
        }
        m_layout = demo::OfficeLayout::under(newRoot);
        runIn(m_layout.emailFile(), QStringLiteral("UPDATE zmtMailbox SET OutlookPSTFile = replace(OutlookPSTFile, ?, ?)"),
              {m_oldRoot, newRoot});
        startFilerAgain();
    }
    void settingsOfFolders()
    {
        closeFilerDataFiles();
        runIn(m_layout.mainFile(), QStringLiteral("UPDATE Param SET ParamValue = replace(ParamValue, ?, ?)"), {m_oldRoot, m_layout.root});
        startFilerAgain();
    }
    void startFilerAgain()
    {
        clearFilerSettingsCaches();
        clearFilerUserCache();
        setAppPathOverride(m_layout.filerFolder);
    }

    // The screen's list of e-mails of that status with the e-mail's line selected.
    void selectIn(qint32 filedStatusId, qint64 emailId)
    {
        showList(filedStatusId);
        select({emailId});
        ASSERT_TRUE(listKeys().contains(key(emailId)));
    }

    demo::OfficeLayout m_layout;
    QString m_oldRoot;
};

// Two e-mails filed into Acme's folder, one waiting to be filed and one not allocated, when the
// office is moved to a new path. While the settings name the folders where they were, the agent
// files nothing and marks nothing filed, and the screen's Unfile and Delete say which file they
// looked for and where, and change nothing. Once the settings name the new folders, Unfile takes a
// filed e-mail's files back into the holding area at the new place, Delete takes away a filed
// e-mail's rows (its document stays Acme's) and a not allocated one's with its files, and the agent
// files the waiting and the unfiled e-mail there with their own bytes; nothing is left that no row
// names but the document of the e-mail deleted after its filing.
TEST_F(MovedOffice, UnfileDeleteAndFilingWorkAtTheNewPathOnceTheSettingsNameIt)
{
    deliver(4);
    const auto [imported, importOutput] = runAgent(QStringLiteral("IMPORT_ImportNeeded"));
    ASSERT_EQ(imported, 0) << importOutput.toStdString();
    const qint64 unfiled = emailOf(0);
    const qint64 deletedFiled = emailOf(1);
    const qint64 waiting = emailOf(2);
    const qint64 deletedWaiting = emailOf(3);
    for (const qint64 id : {unfiled, deletedFiled, waiting, deletedWaiting})
        ASSERT_GT(id, 0);
    runIn(m_layout.emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 3, ReadyToFileYN = 0"));
    allocate(unfiled);
    allocate(deletedFiled);
    const auto [filed, filedOutput] = runAgent(QStringLiteral("FILEALL"));
    ASSERT_EQ(filed, 0) << filedOutput.toStdString();
    ASSERT_EQ(row(unfiled).value(QStringLiteral("FiledStatusID")).toInt(), 2) << filedOutput.toStdString();
    ASSERT_EQ(row(deletedFiled).value(QStringLiteral("FiledStatusID")).toInt(), 2);
    allocate(waiting);
    QHash<qint64, std::pair<QByteArray, QByteArray>> bytes;
    for (const qint64 id : {unfiled, deletedFiled, waiting, deletedWaiting}) {
        bytes.insert(id, {contentOf(fileOf(id)), contentOf(attachmentOf(id))});
        ASSERT_FALSE(bytes.value(id).first.isEmpty());
        ASSERT_FALSE(bytes.value(id).second.isEmpty());
    }
    const QString unfiledAt = QFileInfo(fileOf(unfiled)).fileName();
    const QString deletedFiledAt = QFileInfo(fileOf(deletedFiled)).fileName();
    const QString deletedFiledNote = QFileInfo(attachmentOf(deletedFiled)).fileName();

    moveOffice();
    if (HasFatalFailure())
        return;
    const QString oldAcme = m_oldRoot + QDir(m_layout.root).relativeFilePath(acmeMail()) + QLatin1Char('/');
    runAgent(QStringLiteral("FILEALL"));
    EXPECT_EQ(row(waiting).value(QStringLiteral("FiledStatusID")).toInt(), 1);
    takeErrors();
    selectIn(2, unfiled);
    zUnFile(m_form);
    QStringList said = takeErrors();
    EXPECT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said.join('\n').contains(QStringLiteral("was not unfiled")) && said.join('\n').contains(oldAcme + unfiledAt) &&
                said.join('\n').contains(QStringLiteral("is not there")))
        << said.join('\n').toStdString();
    EXPECT_EQ(row(unfiled).value(QStringLiteral("FiledStatusID")).toInt(), 2);
    EXPECT_EQ(contentOf(acmeMail() + unfiledAt), bytes.value(unfiled).first);
    selectIn(3, deletedWaiting);
    zDeleteEmails(m_form);
    said = takeErrors();
    EXPECT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said.join('\n').contains(QStringLiteral("was not deleted"))) << said.join('\n').toStdString();
    EXPECT_FALSE(row(deletedWaiting).isEmpty());
    EXPECT_FALSE(QDir(m_oldRoot).exists());

    settingsOfFolders();
    selectIn(2, unfiled);
    zUnFile(m_form);
    EXPECT_EQ(takeErrors(), QStringList());
    EXPECT_EQ(row(unfiled).value(QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_TRUE(fileOf(unfiled).startsWith(m_layout.serverFolder)) << fileOf(unfiled).toStdString();
    EXPECT_FALSE(QFile::exists(acmeMail() + unfiledAt));
    selectIn(2, deletedFiled);
    zDeleteEmails(m_form);
    selectIn(3, deletedWaiting);
    const QString deletedWaitingFile = fileOf(deletedWaiting);
    const QString deletedWaitingNote = attachmentOf(deletedWaiting);
    zDeleteEmails(m_form);
    EXPECT_EQ(takeErrors(), QStringList());
    EXPECT_TRUE(row(deletedFiled).isEmpty());
    EXPECT_TRUE(row(deletedWaiting).isEmpty());
    EXPECT_FALSE(QFile::exists(deletedWaitingFile)) << deletedWaitingFile.toStdString();
    EXPECT_FALSE(QFile::exists(deletedWaitingNote)) << deletedWaitingNote.toStdString();

    const auto [again, againOutput] = runAgent(QStringLiteral("FILEALL"));
    EXPECT_EQ(again, 0) << againOutput.toStdString();
    for (const qint64 id : {unfiled, waiting}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(row(id).value(QStringLiteral("FiledStatusID")).toInt(), 2) << row(id).value(QStringLiteral("FilingNote")).toString().toStdString();
        EXPECT_EQ(QFileInfo(fileOf(id)).path() + QLatin1Char('/'), acmeMail());
        EXPECT_EQ(contentOf(fileOf(id)), bytes.value(id).first);
        EXPECT_EQ(contentOf(attachmentOf(id)), bytes.value(id).second);
    }
    // What is left in Acme's folder: the e-mails' files, and the document of the one deleted after
    // its filing, which stays the company's.
    QStringList left = QDir(acmeMail()).entryList(QDir::Files);
    QStringList expected{QFileInfo(fileOf(unfiled)).fileName(), QFileInfo(attachmentOf(unfiled)).fileName(),
                         QFileInfo(fileOf(waiting)).fileName(), QFileInfo(attachmentOf(waiting)).fileName(), deletedFiledAt,
                         deletedFiledNote};
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(contentOf(acmeMail() + deletedFiledAt), bytes.value(deletedFiled).first);
    EXPECT_EQ(QDir(holdingFolder()).entryList(QDir::Files), QStringList());
}

} // namespace
} // namespace zym::test
