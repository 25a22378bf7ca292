// Tests of the agent program's import on the demo office: a full import, a second run that adds nothing, and runs killed part way and run again.
#include "common/FileIdentity.h"
#include "common/LogWriter.h"
#include "demo/MailMessage.h"
#include "demo/OfficeBuilder.h"
#include "platform/db/Database.h"
#include "platform/process/LoginName.h"
#include "tests/support/StoppedStart.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WriteLockHolder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <tuple>

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym::test {
namespace {

class ImportProcess : public ::testing::Test {
protected:
    // The demo office in a folder of its own, with the agent program copied into its program folder.
    void makeOffice(const QString &root)
    {
        const Result<QString> login = processLoginName();
        ASSERT_TRUE(login);
        ASSERT_TRUE(demo::buildDemoOffice(root, login.value(), QDateTime::currentDateTime()).ok());
        m_layout = demo::OfficeLayout::under(root);
        m_agent = m_layout.agentFolder + QStringLiteral("ZymAgent");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_AGENT), m_agent));
    }

    void startAgent(QProcess &process)
    {
        process.setWorkingDirectory(m_layout.agentFolder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(m_agent, {QStringLiteral("AUTO_IMPORT_ImportNeeded_MAILBOXID=1")});
        ASSERT_TRUE(process.waitForStarted(30000));
    }

    // One run of the agent for the command line; its exit code and what it wrote.
    std::pair<int, QString> runLine(const QString &line)
    {
        QProcess process;
        process.setWorkingDirectory(m_layout.agentFolder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(m_agent, {line});
        EXPECT_TRUE(process.waitForStarted(30000));
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(), QString::fromUtf8(process.readAll())};
    }

    void execute(const QString &file, const QString &sql, const QVariantList &binds = {})
    {
        Result<Database> db = Database::open(file);
        ASSERT_TRUE(db);
        const Result<qint64> done = db.value().execute(sql, binds);
        ASSERT_TRUE(done) << done.errorText().toStdString();
    }

    QVariantMap emailRow(qint64 emailId)
    {
        Result<Database> db = Database::open(m_layout.emailFile());
        EXPECT_TRUE(db);
        Result<QList<QVariantMap>> rows = db.value().query(QStringLiteral("SELECT * FROM Email WHERE EmailID = ?"), {emailId});
        EXPECT_TRUE(rows && !rows.value().isEmpty());
        return rows && !rows.value().isEmpty() ? rows.value().first() : QVariantMap();
    }

    QString planFolder() const { return m_layout.serverFolder + QStringLiteral("/Doc_HoldingArea/Filing/"); }

    QString runAgent()
    {
        QProcess process;
        startAgent(process);
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        m_exit = process.exitCode();
        return QString::fromUtf8(process.readAll());
    }

    qint64 count(const QString &sql)
    {
        Result<Database> db = Database::open(m_layout.emailFile());
        EXPECT_TRUE(db);
        Result<QVariant> value = db.value().queryValue(sql);
        EXPECT_TRUE(value) << value.errorText().toStdString();
        return value ? value.value().toLongLong() : -1;
    }

    // The demo office under the test's folder (in a folder of that name), with its demo mail
    // imported by one run of the agent.
    void importDemoMail(const QString &name = QStringLiteral("office"))
    {
        makeOffice(m_tmp.path() + QLatin1Char('/') + name);
        if (HasFatalFailure())
            return;
        runAgent();
    }

    // A message of Tom Reilly's to the mailbox's folder (below cur/, read, when the name carries
    // flags), under the file name given byte for byte, received at that time.
    void putMessage(const QString &folder, const QByteArray &name, const QByteArray &subject, const QDateTime &received)
    {
        const QByteArray sub = name.contains(":2,") ? "/cur/" : "/new/";
        const QByteArray path = QFile::encodeName(m_layout.mailFolder + QStringLiteral("alex.morgan/") + folder) + sub + name;
        const QByteArray text = "From: Tom Reilly <tom.reilly@northgate-dev.example>\r\nTo: Alex Morgan <alex.morgan@harbourvale.example>\r\n"
                                "Subject: " + subject + "\r\nMessage-ID: <" + QCryptographicHash::hash(name, QCryptographicHash::Md5).toHex() +
                                "@northgate-dev.example>\r\nDate: " + received.toString(Qt::RFC2822Date).toLatin1() +
                                "\r\n\r\nA message of its own: " + subject + "\r\n";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << path.constData();
        const bool written = ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
        const timespec times[2] = {{received.toSecsSinceEpoch(), 0}, {received.toSecsSinceEpoch(), 0}};
        const bool stamped = ::futimens(fd, times) == 0;
        ::close(fd);
        ASSERT_TRUE(written && stamped) << path.constData();
    }

    // The first e-mail that is ready to file.
    qint64 firstReadyEmail() { return count(QStringLiteral("SELECT MIN(EmailID) FROM Email WHERE FiledStatusID = 1")); }

    // The demo mail imported, then its first e-mail that is ready to file and the message file its
    // row names, which is there.
    std::pair<qint64, QString> importedReadyEmail(const QString &office = QStringLiteral("office"))
    {
        importDemoMail(office);
        if (HasFatalFailure())
            return {};
        const qint64 emailId = firstReadyEmail();
        EXPECT_GT(emailId, 0);
        const QVariantMap row = emailRow(emailId);
        const QString held = row.value(QStringLiteral("EmailDocPath")).toString() + row.value(QStringLiteral("EmailDocFileName")).toString();
        EXPECT_TRUE(QFileInfo(held).isFile()) << held.toStdString();
        return {emailId, held};
    }

    // Writes a plan for the e-mail, as a stopped run leaves it, that moves its message file from
    // source to destination; the plan's path, and what was written there.
    std::pair<QString, QByteArray> plantPlan(qint64 emailId, const QString &source, const QString &destination)
    {
        const QString plan = planFolder() + QString::number(emailId) + QStringLiteral(".plan");
        EXPECT_TRUE(QDir().mkpath(planFolder()));
        const QByteArray planted = QStringLiteral("{\"EmailID\": %1, \"Moves\": [{\"Source\": \"%2\", \"Destination\": "
                                                  "\"%3\", \"EmailFileID\": 0}]}")
                                       .arg(emailId)
                                       .arg(source, destination)
                                       .toUtf8();
        m_tmp.write(QDir(m_tmp.path()).relativeFilePath(plan), planted);
        return {plan, planted};
    }

    // Messages of Tom Reilly's in the mailbox's Inbox, read, each with a small PDF of its own,
    // received an hour ago; without attachments when attached is false.
    void putMessages(int count, bool attached = true)
    {
        const QDateTime received = QDateTime::currentDateTime().addSecs(-3600);
        for (int i = 0; i < count; ++i) {
            const QString subject = QStringLiteral("Drawing issue %1").arg(i);
            demo::MailMessage message;
            message.from(QStringLiteral("Tom Reilly"), QStringLiteral("tom.reilly@northgate-dev.example"))
                .to(QStringLiteral("Alex Morgan"), QStringLiteral("alex.morgan@harbourvale.example"))
                .subject(subject)
                .date(received)
                .messageId(QStringLiteral("drawing-%1@northgate-dev.example").arg(i))
                .body(QStringLiteral("The drawing of issue %1 is attached.").arg(i));
            if (attached)
                message.attach(QStringLiteral("drawing-%1.pdf").arg(i), QStringLiteral("application/pdf"),
                               "%PDF-1.4 drawing " + QByteArray::number(i));
            const QByteArray name = QByteArray::number(received.toSecsSinceEpoch()) + ".M" + QByteArray::number(i) + "P7.drawings:2,S";
            m_tmp.write(QDir(m_tmp.path()).relativeFilePath(m_layout.mailFolder + QStringLiteral("alex.morgan/Inbox/cur/")) +
                            QLatin1Char('/') + QFile::decodeName(name),
                        message.toBytes());
        }
    }

    // The mailbox's inbound holding folder, by the path the system resolves it to (no closing "/").
    QString inboundHoldingFolder() const
    {
        return QFileInfo(m_layout.serverFolder + QStringLiteral("Doc_HoldingArea")).canonicalFilePath() +
               QStringLiteral("/Mail/Inbox/MB01");
    }

    // A company's document that the office keeps: 4,042 bytes of its own.
    QString companyDocument()
    {
        QByteArray bytes(4042, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 131 + 7) % 251);
        const QString path = m_layout.documentsFolder + QStringLiteral("Companies/Northgate Developments/contract.pdf");
        m_tmp.write(QDir(m_tmp.path()).relativeFilePath(path), bytes);
        return path;
    }

    // Starts the agent for the command line with the library that stops it (zym_test_stopat) at the
    // step given, and waits until it has stopped there: false when it ended first.
    bool startStopped(QProcess &process, const QString &line, const QString &stopBefore)
    {
        process.setWorkingDirectory(m_layout.agentFolder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        return zym::test::startStopped(process, m_agent, {line}, QStringLiteral(ZYM_TEST_STOPAT), stopBefore);
    }

    // Lets a stopped agent go on, and waits for its end; what it wrote.
    QString goOn(QProcess &process)
    {
        letGoOn(process);
        EXPECT_TRUE(process.waitForFinished(120000));
        m_exit = process.exitCode();
        return QString::fromUtf8(process.readAll());
    }

    // The files (and links) in a folder, hidden ones too, by name.
    static QStringList filesIn(const QString &folder)
    {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.sort();
        return names;
    }

    // Every message of the demo mailbox is stored once, with its files and addressees once.
    void expectEveryMessageOnce()
    {
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE InOutID = 1")), 10);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE InOutID = 2")), 2);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT OutlookMsgUniqueID) FROM Email")), 12);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EmailFile")), 3);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM (SELECT EmailID, FileName FROM EmailFile GROUP BY EmailID, FileName "
                                       "HAVING COUNT(*) > 1)")),
                  0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM (SELECT EmailID, ContactEmailAddress FROM EmailCompanyContact "
                                       "GROUP BY EmailID, ContactEmailAddress HAVING COUNT(*) > 1)")),
                  0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE NOT EXISTS "
                                       "(SELECT 1 FROM EmailCompanyContact c WHERE c.EmailID = Email.EmailID)")),
                  0);
        expectRowsNameFiles();
    }

    // Every row names a file that is there (an attachment's row that names no file aside).
    void expectRowsNameFiles()
    {
        Result<Database> db = Database::open(m_layout.emailFile());
        ASSERT_TRUE(db);
        Result<QList<QVariantMap>> rows = db.value().query(QStringLiteral(
            "SELECT EmailDocPath || EmailDocFileName AS Path FROM Email UNION ALL "
            "SELECT e.EmailDocPath || f.FileName FROM EmailFile f JOIN Email e USING (EmailID) WHERE f.FileName IS NOT NULL"));
        ASSERT_TRUE(rows);
        for (const QVariantMap &row : rows.value())
            EXPECT_TRUE(QFileInfo(row.value(QStringLiteral("Path")).toString()).isFile())
                << row.value(QStringLiteral("Path")).toString().toStdString();
    }

    // The files below a folder, by path, that no Email or EmailFile row names.
    QStringList unnamedFiles(const QString &folder)
    {
        Result<Database> db = Database::open(m_layout.emailFile());
        EXPECT_TRUE(db);
        QStringList unnamed;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (db && it.hasNext()) {
            const QFileInfo file(it.next());
            const QString in = file.path() + QLatin1Char('/');
            const Result<QVariant> named = db.value().queryValue(
                QStringLiteral("SELECT (SELECT COUNT(*) FROM Email WHERE EmailDocPath = ? AND EmailDocFileName = ?) + "
                               "(SELECT COUNT(*) FROM EmailFile f JOIN Email e USING (EmailID) "
                               "WHERE e.EmailDocPath = ? AND f.FileName = ?)"),
                {in, file.fileName(), in, file.fileName()});
            if (named && named.value().toLongLong() == 0)
                unnamed << file.filePath();
        }
        return unnamed;
    }

    // Moves the office's document folders to a memory file system, so that filing moves files
    // between the holding area and them by copying; false where /dev/shm is no other file system.
    bool documentsOnAnotherFileSystem()
    {
        m_otherFileSystem = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/zymtest-XXXXXX"));
        struct stat here {};
        struct stat there {};
        if (!m_otherFileSystem->isValid() || ::stat(QFile::encodeName(m_layout.documentsFolder).constData(), &here) != 0 ||
            ::stat(QFile::encodeName(m_otherFileSystem->path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
            return false;
        const QString moved = m_otherFileSystem->path() + QStringLiteral("/documents/");
        std::error_code failed;
        std::filesystem::copy(QFile::encodeName(m_layout.documentsFolder).toStdString(), QFile::encodeName(moved).toStdString(),
                              std::filesystem::copy_options::recursive, failed);
        EXPECT_FALSE(failed) << failed.message();
        std::filesystem::remove_all(QFile::encodeName(m_layout.documentsFolder).toStdString(), failed);
        EXPECT_FALSE(failed) << failed.message();
        execute(m_layout.mainFile(),
                QStringLiteral("UPDATE Param SET ParamValue = ? || substr(ParamValue, ?) WHERE substr(ParamValue, 1, ?) = ?"),
                {moved, m_layout.documentsFolder.size() + 1, m_layout.documentsFolder.size(), m_layout.documentsFolder});
        m_layout.documentsFolder = moved;
        return !failed;
    }

    // The demo mail imported with the document folders on another file system (skipped where there
    // is none): the first e-mail ready to file, the message file its row names, and its bytes.
    // With Kill::AtRemoval it is skipped too where strace, which kills the runs, is not at hand.
    enum class Kill { Not, AtRemoval };
    std::tuple<qint64, QString, QByteArray> readyEmailWithDocumentsElsewhere(Kill kill, const QString &office = QStringLiteral("office"))
    {
        if (kill == Kill::AtRemoval && QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty()) {
            [] { GTEST_SKIP() << "strace is needed to kill the run at the removal"; }();
            return {};
        }
        const auto [emailId, held] = importedReadyEmail(office);
        if (HasFailure())
            return {};
        if (!documentsOnAnotherFileSystem()) {
            [] { GTEST_SKIP() << "no second file system at hand"; }();
            return {};
        }
        return {emailId, held, m_tmp.read(QDir(m_tmp.path()).relativeFilePath(held))};
    }

    // One filing run of the mailbox killed by strace at its first unlink of one of the paths; false
    // when the run was not killed there.
    bool fileAllKilledAtUnlinkOf(const QStringList &paths)
    {
        QStringList arguments{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null")};
        // A removal made through its folder's handle names the file within that folder only: the
        // folder stands for it, as the call's folder argument leads there.
        for (const QString &path : paths)
            arguments << QStringLiteral("-P") << path << QStringLiteral("-P") << QFileInfo(path).path();
        arguments << QStringLiteral("-e") << QStringLiteral("trace=unlink,unlinkat") << QStringLiteral("-e")
                  << QStringLiteral("inject=unlink,unlinkat:signal=SIGKILL:when=1") << m_agent
                  << QStringLiteral("AUTO_FILEALL_MAILBOXID=1");
        QProcess killed;
        killed.setWorkingDirectory(m_layout.agentFolder);
        killed.setProcessChannelMode(QProcess::MergedChannels);
        killed.start(QStringLiteral("strace"), arguments);
        EXPECT_TRUE(killed.waitForStarted(30000));
        EXPECT_TRUE(killed.waitForFinished(120000));
        // strace ends as its program did: a program killed by a signal ends it with 128 and the signal.
        return killed.exitCode() == 128 + SIGKILL || killed.exitStatus() == QProcess::CrashExit;
    }

    // A filing of the mailbox stopped after its plan moved the files and before the rows were saved
    // (the rows cannot be written), then the e-mail un-allocated as the filer saves it: the plan
    // stays, and the message file held is at the destination the plan names, which is returned.
    QString filingStoppedThenUnallocated(qint64 emailId, const QString &held)
    {
        execute(m_layout.emailFile(), QStringLiteral("CREATE TRIGGER stop BEFORE UPDATE OF EmailDocPath ON Email "
                                                     "BEGIN SELECT RAISE(ABORT, 'stopped'); END"));
        runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
        execute(m_layout.emailFile(), QStringLiteral("DROP TRIGGER stop"));
        QFile plan(planFolder() + QString::number(emailId) + QStringLiteral(".plan"));
        EXPECT_TRUE(plan.open(QIODevice::ReadOnly));
        QString filed;
        for (const QJsonValue &move : QJsonDocument::fromJson(plan.readAll()).object().value(QStringLiteral("Moves")).toArray()) {
            if (move.toObject().value(QStringLiteral("Source")).toString() == held)
                filed = move.toObject().value(QStringLiteral("Destination")).toString();
        }
        EXPECT_TRUE(filed.startsWith(m_layout.documentsFolder)) << filed.toStdString();
        EXPECT_TRUE(QFileInfo(filed).isFile() && !QFile::exists(held));
        execute(m_layout.emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 3, ReadyToFileYN = 0, CompanyID_TEMP = NULL, "
                                                     "CompanyContactID = NULL, JobID = NULL WHERE EmailID = ?"),
                {emailId});
        return filed;
    }

    // Two filing runs of the mailbox, each ending 0, after which the e-mail's message (its bytes) is
    // only in the file its row names, not at gone, nor in a file of the document folders that no
    // row names, nor aside on its way, and no plan is left; the file the row names.
    QString afterTwoRunsTheMessageIsOnlyAtItsRowsFile(qint64 emailId, const QByteArray &message, const QString &gone)
    {
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            const auto [exit, output] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
            EXPECT_EQ(exit, 0) << output.toStdString();
        }
        const QVariantMap row = emailRow(emailId);
        const QString file = row.value(QStringLiteral("EmailDocPath")).toString() + row.value(QStringLiteral("EmailDocFileName")).toString();
        QFile read(file);
        EXPECT_TRUE(read.open(QIODevice::ReadOnly) && read.readAll() == message) << file.toStdString();
        EXPECT_FALSE(QFile::exists(gone)) << gone.toStdString();
        EXPECT_TRUE(unnamedFiles(m_layout.documentsFolder).isEmpty()) << unnamedFiles(m_layout.documentsFolder).join(' ').toStdString();
        EXPECT_TRUE(setAsideOnTheWay().isEmpty()) << setAsideOnTheWay().join(' ').toStdString();
        EXPECT_TRUE(QDir(planFolder()).entryList({QStringLiteral("*.plan*")}, QDir::Files | QDir::Hidden).isEmpty());
        return file;
    }

    QStringList holdingFilesHolding(const QByteArray &bytes) const
    {
        return filesHolding(m_layout.serverFolder + QStringLiteral("Doc_HoldingArea"), bytes);
    }
    QStringList documentFilesHolding(const QByteArray &bytes) const { return filesHolding(m_layout.documentsFolder, bytes); }

    // A company's file the system was given reason to take for an e-mail's stays as it was: the very
    // same file (identity as the test read it) with its bytes, and no row of the e-mail file names it.
    void expectCompanysFileKept(const QString &path, const QByteArray &bytes, const QString &identity)
    {
        EXPECT_EQ(contentOf(path), bytes);
        EXPECT_EQ(fileIdentityText(path), identity);
        Result<Database> email = Database::open(m_layout.emailFile());
        ASSERT_TRUE(email);
        const Result<QVariant> naming = email.value().queryValue(
            QStringLiteral("SELECT (SELECT COUNT(*) FROM EmailFile WHERE FileName = ?) + "
                           "(SELECT COUNT(*) FROM Email WHERE EmailDocFileName = ?)"),
            {QFileInfo(path).fileName(), QFileInfo(path).fileName()});
        ASSERT_TRUE(naming) << naming.errorText().toStdString();
        EXPECT_EQ(naming.value().toLongLong(), 0);
    }

    // A demo office of its own (one for each file system set-up, unless named) with that many
    // messages of Tom Reilly's in its Inbox, each with a PDF of its own (putMessages), imported; its
    // document folders on another file system when asked (the test skipped where there is none).
    // Northgate's company id; 0 after a failure.
    qint64 officeWithDrawings(int count, bool acrossFileSystems, const QString &name = QString())
    {
        makeOffice(m_tmp.path() + QLatin1Char('/') +
                   (!name.isEmpty() ? name : acrossFileSystems ? QStringLiteral("office-two") : QStringLiteral("office-one")));
        if (HasFatalFailure())
            return 0;
        putMessages(count);
        runAgent();
        EXPECT_EQ(m_exit, 0);
        if (acrossFileSystems && !documentsOnAnotherFileSystem()) {
            [] { GTEST_SKIP() << "no second file system at hand"; }();
            return 0;
        }
        Result<Database> main = Database::open(m_layout.mainFile());
        EXPECT_TRUE(main);
        const Result<QVariant> northgate = main ? main.value().queryValue(QStringLiteral(
                                                      "SELECT CompanyID FROM Company WHERE CompanyName = 'Northgate Developments Ltd'"))
                                                : Result<QVariant>(main.error());
        EXPECT_TRUE(northgate && !northgate.value().isNull());
        return northgate ? northgate.value().toLongLong() : 0;
    }

    // The i-th e-mail of officeWithDrawings: its id, its message file in the holding area, and its
    // one attachment (its row's id, its file beside the message, the identity its row records); a
    // zero id after a failure.
    struct Drawing {
        qint64 emailId = 0;
        QString held;
        qint64 attachmentId = 0;
        QString heldNote;
        QString noteIdentity;
    };
    Drawing drawing(int i)
    {
        Drawing d;
        const qint64 emailId = count(QStringLiteral("SELECT EmailID FROM Email WHERE EmailSubject = 'Drawing issue %1'").arg(i));
        const QVariantMap row = emailRow(emailId);
        const QString holding = row.value(QStringLiteral("EmailDocPath")).toString();
        Result<Database> email = Database::open(m_layout.emailFile());
        const Result<QList<QVariantMap>> files =
            email ? email.value().query(QStringLiteral("SELECT EmailFileID, FileName, FileIdentity FROM EmailFile WHERE EmailID = ?"),
                                        {emailId})
                  : Result<QList<QVariantMap>>(email.error());
        if (emailId <= 0 || !files || files.value().size() != 1) {
            ADD_FAILURE() << "drawing issue " << i << " has no e-mail with one attachment";
            return d;
        }
        const QVariantMap &note = files.value().first();
        d.emailId = emailId;
        d.held = holding + row.value(QStringLiteral("EmailDocFileName")).toString();
        d.attachmentId = note.value(QStringLiteral("EmailFileID")).toLongLong();
        d.heldNote = holding + note.value(QStringLiteral("FileName")).toString();
        d.noteIdentity = note.value(QStringLiteral("FileIdentity")).toString();
        return d;
    }

    // The text of a plan of the drawing's e-mail, as filing writes it: its message file to go to
    // messageTo, its attachment to noteTo.
    static QByteArray drawingPlanText(const Drawing &d, const QString &messageTo, const QString &noteTo)
    {
        const QJsonArray moves{
            QJsonObject{{QStringLiteral("Source"), d.held}, {QStringLiteral("Destination"), messageTo}, {QStringLiteral("EmailFileID"), 0}},
            QJsonObject{{QStringLiteral("Source"), d.heldNote}, {QStringLiteral("Destination"), noteTo},
                        {QStringLiteral("EmailFileID"), d.attachmentId}}};
        return QJsonDocument(QJsonObject{{QStringLiteral("EmailID"), d.emailId}, {QStringLiteral("Moves"), moves}}).toJson();
    }

    // Writes the plan a stopped filing of the drawing's e-mail leaves (drawingPlanText).
    void plantDrawingPlan(const Drawing &d, const QString &messageTo, const QString &noteTo)
    {
        m_tmp.write(QDir(m_tmp.path()).relativeFilePath(planFolder() + QString::number(d.emailId) + QStringLiteral(".plan")),
                    drawingPlanText(d, messageTo, noteTo));
    }

    // The e-mail made ready to file for the company, or (company 0) no longer allocated, as the
    // filer saves it.
    void allocate(qint64 emailId, qint64 company)
    {
        if (company != 0)
            execute(m_layout.emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyID_TEMP = ?, "
                                                         "CompanyContactID = NULL, JobID = NULL WHERE EmailID = ?"),
                    {company, emailId});
        else
            execute(m_layout.emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 3, ReadyToFileYN = 0, CompanyID_TEMP = NULL, "
                                                         "CompanyContactID = NULL, JobID = NULL WHERE EmailID = ?"),
                    {emailId});
    }

    // An office of its own with one drawing (officeWithDrawings), whose e-mail alone is ready to
    // file, for Northgate; a zero id after a failure.
    Drawing theDrawingAloneReady()
    {
        const qint64 northgate = officeWithDrawings(1, false, QStringLiteral("office"));
        if (HasFatalFailure() || northgate == 0)
            return {};
        const Drawing d = drawing(0);
        execute(m_layout.emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 3, ReadyToFileYN = 0, CompanyID_TEMP = NULL, "
                                                     "CompanyContactID = NULL, JobID = NULL WHERE FiledStatusID = 1"));
        if (d.emailId > 0)
            allocate(d.emailId, northgate);
        return d;
    }

    // The files below the holding area a move across file systems keeps aside on the way.
    QStringList setAsideOnTheWay()
    {
        QStringList found;
        QDirIterator it(m_layout.serverFolder + QStringLiteral("Doc_HoldingArea"), {QStringLiteral("*.moving")},
                        QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

    // A moment a little before now in a window of the time number that names holding attachments
    // (8.64 s, the ten-thousandth part of a day), and (stamp) that number: a run whose clock is held
    // there (runLineAt) names the attachments it imports "<base>_<stamp>.<ext>".
    static qint64 stampWindowMoment(int &stamp)
    {
        const qint64 at = QDateTime::currentSecsSinceEpoch() - 30;
        stamp = static_cast<int>(qint64(QDateTime::fromSecsSinceEpoch(at).time().msecsSinceStartOfDay()) * 10000 / 86400000);
        return at;
    }

    // One run of the agent for the command line with its clock held at that time (seconds since
    // 1970; the stop library's clock); its exit code and what it wrote.
    std::pair<int, QString> runLineAt(const QString &line, qint64 clock)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZYM_TEST_STOPAT));
        environment.insert(QStringLiteral("ZYM_TEST_CLOCK_AT"), QString::number(clock));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_layout.agentFolder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(m_agent, {line});
        EXPECT_TRUE(process.waitForStarted(30000));
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(), QString::fromUtf8(process.readAll())};
    }

    // A message from the sender (name, address) to the Inbox of the store, received an hour ago,
    // with the files attached; read when seen.
    static void deliverWith(demo::OfficeBuilder &office, const QString &store, const QString &subject,
                            const std::pair<QString, QString> &from, const QList<std::pair<QString, QByteArray>> &files,
                            bool seen = true)
    {
        demo::MailMessage message;
        message.from(from.first, from.second)
            .to(store, store + QStringLiteral("@harbourvale.example"))
            .subject(subject)
            .date(QDateTime::currentDateTime().addSecs(-3600))
            .messageId(subject.toLower().replace(QLatin1Char(' '), QLatin1Char('-')) + QLatin1Char('@') + from.second.section(QLatin1Char('@'), 1))
            .body(subject + QStringLiteral(": the files are attached."));
        for (const auto &[name, bytes] : files)
            message.attach(name, QStringLiteral("application/octet-stream"), bytes);
        const Result<QString> delivered = office.deliver(store, QStringLiteral("Inbox"), message, seen);
        ASSERT_TRUE(delivered) << delivered.errorText().toStdString();
    }

    qint64 emailWithSubject(const QString &subject)
    {
        return count(QStringLiteral("SELECT EmailID FROM Email WHERE EmailSubject = '%1'").arg(subject));
    }

    // The e-mail's one attachment row.
    QVariantMap attachmentRow(qint64 emailId)
    {
        Result<Database> db = Database::open(m_layout.emailFile());
        EXPECT_TRUE(db);
        const Result<QList<QVariantMap>> rows =
            db ? db.value().query(QStringLiteral("SELECT * FROM EmailFile WHERE EmailID = ?"), {emailId})
               : Result<QList<QVariantMap>>(db.error());
        EXPECT_TRUE(rows && rows.value().size() == 1);
        return rows && rows.value().size() == 1 ? rows.value().first() : QVariantMap();
    }

    qint64 companyId(const QString &name)
    {
        Result<Database> main = Database::open(m_layout.mainFile());
        EXPECT_TRUE(main);
        const Result<QVariant> id =
            main ? main.value().queryValue(QStringLiteral("SELECT CompanyID FROM Company WHERE CompanyName = ?"), {name})
                 : Result<QVariant>(main.error());
        EXPECT_TRUE(id && !id.value().isNull()) << name.toStdString();
        return id ? id.value().toLongLong() : 0;
    }

    // The files that the rows of two e-mails name (a message file by its Email row, an attachment
    // by its EmailFile row beside its e-mail's message file).
    QStringList filesNamedByTwoEmails()
    {
        Result<Database> db = Database::open(m_layout.emailFile());
        EXPECT_TRUE(db);
        const Result<QList<QVariantMap>> rows = db ? db.value().query(QStringLiteral(
                                                         "SELECT Path FROM (SELECT EmailID, EmailDocPath || EmailDocFileName AS Path FROM Email "
                                                         "UNION ALL SELECT f.EmailID, e.EmailDocPath || f.FileName FROM EmailFile f "
                                                         "JOIN Email e USING (EmailID) WHERE f.FileName IS NOT NULL) "
                                                         "GROUP BY Path HAVING COUNT(DISTINCT EmailID) > 1"))
                                                   : Result<QList<QVariantMap>>(db.error());
        EXPECT_TRUE(rows);
        QStringList paths;
        for (const QVariantMap &row : rows.valueOr({}))
            paths << row.value(QStringLiteral("Path")).toString();
        return paths;
    }

    // A filing run of the mailbox killed by strace at its first flush, after its moves and before
    // its rows are saved; false when no plan was left (strace could not stop the run there).
    bool fileAllKilledAtTheFlush(qint32 mailbox = 1)
    {
        QProcess killed;
        killed.setWorkingDirectory(m_layout.agentFolder);
        killed.start(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                                 QStringLiteral("-e"), QStringLiteral("inject=syncfs:signal=SIGKILL:when=1"), m_agent,
                                                 QStringLiteral("AUTO_FILEALL_MAILBOXID=%1").arg(mailbox)});
        EXPECT_TRUE(killed.waitForStarted(30000));
        EXPECT_TRUE(killed.waitForFinished(120000));
        return !QDir(planFolder()).entryList({QStringLiteral("*.plan")}, QDir::Files).isEmpty();
    }

    TempFolder m_tmp;
    demo::OfficeLayout m_layout;
    QString m_agent;
    int m_exit = -1;
    std::unique_ptr<QTemporaryDir> m_otherFileSystem;
};

// An ext4 file system of its own, in an image file in the test's folder mounted over a folder for
// one test (root only), and let go again: no other program makes files there, so an inode number
// it frees goes to the next file the test makes.
class Ext4Image {
public:
    Ext4Image(const QString &image, const QString &folder) : m_folder(folder)
    {
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        QFile file(image);
        m_mounted = ::geteuid() == 0 && !mkfs.isEmpty() && QDir().mkpath(folder) && file.open(QIODevice::WriteOnly) &&
                    file.resize(512 * 1024 * 1024) && (file.close(), true) &&
                    QProcess::execute(mkfs, {QStringLiteral("-q"), QStringLiteral("-F"), image}) == 0 &&
                    QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, folder}) == 0;
    }
    ~Ext4Image()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
    }
    bool mounted() const { return m_mounted; }

private:
    QString m_folder;
    bool m_mounted = false;
};

// A small file system mounted over a folder for one test, and let go again. It holds the demo
// mailbox's holding files with both folders' records of new files beside them, and little more.
class SmallMount {
public:
    // A tmpfs of 128 KB (or of the size given), or a file system of another type (without a size:
    // ramfs has none).
    explicit SmallMount(const QString &folder, const QString &type = QStringLiteral("tmpfs"),
                        const QString &size = QStringLiteral("128k"))
        : m_folder(folder)
    {
        QStringList arguments{QStringLiteral("-t"), type};
        if (type == QLatin1String("tmpfs"))
            arguments << QStringLiteral("-o") << QStringLiteral("size=") + size;
        m_mounted = QProcess::execute(QStringLiteral("mount"), arguments << type << folder) == 0;
    }
    // Let go even while the test still holds a file there open (a data file of an office on it):
    // the file system goes once the last file is closed.
    ~SmallMount()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
    }
    bool mounted() const { return m_mounted; }

    // Fills the file system with one-page files, then frees the given number of pages.
    void fillLeaving(int pages)
    {
        QStringList fillers;
        for (int i = static_cast<int>(m_fillers.size());; ++i) {
            QFile file(m_folder + QStringLiteral("/filler%1").arg(i));
            if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(4096, 'x')) != 4096 || !file.flush()) {
                file.close();
                file.remove();
                break;
            }
            fillers << file.fileName();
        }
        for (int i = 0; i < pages && !fillers.isEmpty(); ++i)
            QFile::remove(fillers.takeLast());
        m_fillers += fillers;
    }
    void empty()
    {
        for (const QString &path : std::as_const(m_fillers))
            QFile::remove(path);
        m_fillers.clear();
    }
    QStringList fillers() const { return m_fillers; }

private:
    QString m_folder;
    bool m_mounted = false;
    QStringList m_fillers;
};

TEST_F(ImportProcess, ImportsTheDemoMailboxOnceAndASecondRunAddsNothing)
{
    makeOffice(m_tmp.path() + QStringLiteral("/office"));
    if (HasFatalFailure())
        return;
    const QString first = runAgent();
    EXPECT_TRUE(first.contains(QStringLiteral("12 messages imported"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("3 attachments saved"))) << first.toStdString();
    expectEveryMessageOnce();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE CompanyContactID IS NOT NULL")), 8);

    const QString second = runAgent();
    // Nothing new: the run says nothing of an import (a scheduled run mails what it prints).
    EXPECT_FALSE(second.contains(QStringLiteral("messages imported"))) << second.toStdString();
    expectEveryMessageOnce();
}

// A message's Maildir name may take the whole 255 bytes a file name can have, in characters of one
// to four bytes. Its holding file cannot then be its id and ".eml": it gets a shorter name of its
// own, which its e-mail records, and the rest of the mailbox is imported as ever. A second run
// finds nothing new.
TEST_F(ImportProcess, AMessageWithTheLongestMaildirNameIsImportedWithTheRest)
{
    makeOffice(m_tmp.path() + QStringLiteral("/office"));
    if (HasFatalFailure())
        return;
    const QDateTime received = QDateTime::currentDateTime().addSecs(-3600);
    struct Long {
        QString name;
        QByteArray subject;
    };
    // Names of 255 bytes in pairs that differ only in their last character: their shortened names
    // must differ.
    const QString stem = QString::number(received.toSecsSinceEpoch()) + QStringLiteral(".M1P1.");
    const auto longName = [&](const QString &body, const QString &last) {
        const qsizetype room = 255 - stem.size() - last.toUtf8().size();
        const qsizetype width = body.toUtf8().size();
        return stem + QString(room % width, QLatin1Char('h')) + body.repeated(room / width) + last;
    };
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
    const Long longs[] = {
        {longName(QStringLiteral("h"), QStringLiteral("a")), "Long name one"},
        {longName(QStringLiteral("h"), QStringLiteral("b")), "Long name two"},
        {longName(QStringLiteral("\u00e9"), QStringLiteral("\u00e8")), "Accented name one"},
        {longName(QStringLiteral("\u00e9"), QStringLiteral("\u00ea")), "Accented name two"},
        {longName(QStringLiteral("\u6587"), QStringLiteral("\u5b57")), "Chinese name one"},
        {longName(QStringLiteral("\u6587"), QStringLiteral("\u6f22")), "Chinese name two"},
        {longName(clef, clef), "Four-byte name one"},
        {longName(clef, QString::fromUtf8("\xF0\x9F\x98\x80")), "Four-byte name two"},
    };
    const QString all = QString::number(12 + std::size(longs));
    for (const Long &l : longs) {
        ASSERT_EQ(QFile::encodeName(l.name).size(), 255);
        putMessage(QStringLiteral("Inbox"), QFile::encodeName(l.name), l.subject, received);
        if (HasFatalFailure())
            return;
    }
    const QString first = runAgent();
    EXPECT_EQ(m_exit, 0) << first.toStdString();
    EXPECT_TRUE(first.contains(all + QStringLiteral(" messages imported"))) << first.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email")), all.toLongLong());
    expectRowsNameFiles();
    Result<Database> db = Database::open(m_layout.emailFile());
    ASSERT_TRUE(db);
    QSet<QString> names;
    for (const Long &l : longs) {
        SCOPED_TRACE(l.subject.constData());
        const Result<QList<QVariantMap>> rows = db.value().query(
            QStringLiteral("SELECT EmailDocPath, EmailDocFileName FROM Email WHERE OutlookMsgUniqueID = ?"), {l.name});
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows.value().size(), 1);
        const QString name = rows.value().first().value(QStringLiteral("EmailDocFileName")).toString();
        EXPECT_LE(QFile::encodeName(name).size(), 255);
        EXPECT_TRUE(name.endsWith(QStringLiteral(".eml"))) << name.toStdString();
        names.insert(name);
        QFile held(rows.value().first().value(QStringLiteral("EmailDocPath")).toString() + name);
        ASSERT_TRUE(held.open(QIODevice::ReadOnly));
        EXPECT_TRUE(held.readAll().contains("Subject: " + l.subject));
    }
    EXPECT_EQ(names.size(), static_cast<qsizetype>(std::size(longs)));

    const QString second = runAgent();
    EXPECT_EQ(m_exit, 0) << second.toStdString();
    EXPECT_FALSE(second.contains(QStringLiteral("messages imported"))) << second.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email")), all.toLongLong());
}

// Anyone who may write in the shared holding area may put a link in the place of a holding folder
// (the mail folder, a direction's, the mailbox's) or of a message's holding file. Nothing of the
// import goes where such a link leads: the messages it would have held are not imported and stay
// in the store, the run ends with errors and says which folder or file, and once the link is gone
// the next run imports them. So too for a link in the place of the name an attachment would take
// (its time number then comes from the file of its plain name, put there too).
TEST_F(ImportProcess, ALinkInTheHoldingAreaTakesNoFileOutOfTheOffice)
{
    const QDateTime received = QDateTime::currentDateTime().addSecs(-3600);
    const QByteArray extra = QByteArray::number(received.toSecsSinceEpoch()) + ".M1P1.linked";
    struct Case {
        const char *name;
        const char *linked; // below the holding area
        bool toNothing;     // the link leads to nothing at all
        qint64 inbound;     // e-mails stored while the link is there, of 11 and 2
        qint64 outbound;
        const char *said;
    };
    const Case cases[] = {
        {"the mail folder", "Mail", false, 0, 0, "leads outside the holding area"},
        {"the Inbox folder", "Mail/Inbox", false, 0, 2, "leads outside the holding area"},
        {"the mailbox's Inbox folder", "Mail/Inbox/MB01", false, 0, 2, "leads outside the holding area"},
        {"the mailbox's Sent Items folder", "Mail/Sent Items/MB01", false, 11, 0, "leads outside the holding area"},
        {"the mailbox's Inbox folder, to nothing", "Mail/Inbox/MB01", true, 0, 2, "leads outside the holding area"},
        {"a message's holding file", "Mail/Inbox/MB01/%1.eml", false, 10, 2, "lies outside the holding folder"},
        {"a message's holding file, to nothing", "Mail/Inbox/MB01/%1.eml", true, 10, 2, "lies outside the holding folder"},
        {"an attachment's holding file", "Mail/Inbox/MB01/INV-20931_5000.pdf", false, 10, 2, "lies outside the holding folder"},
        {"an attachment's holding file, to nothing", "Mail/Inbox/MB01/INV-20931_5000.pdf", true, 10, 2,
         "lies outside the holding folder"},
    };
    int office = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeOffice(m_tmp.path() + QStringLiteral("/office") + QString::number(++office));
        if (HasFatalFailure())
            return;
        putMessage(QStringLiteral("Inbox"), extra + ":2,S", "Held through a link", received);
        if (HasFatalFailure())
            return;
        const QString holding = m_layout.serverFolder + QStringLiteral("Doc_HoldingArea/");
        const QString outside = m_tmp.path() + QStringLiteral("/outside") + QString::number(office) + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(outside));
        // A file of the outside folder's own, and a record of new holding files as the import
        // keeps one in each holding folder.
        const QString planted = outside + QStringLiteral("planted.eml");
        const QString record = outside + QStringLiteral(".new-files");
        for (const QString &file : {planted, record})
            m_tmp.write(QDir(m_tmp.path()).relativeFilePath(file), "not the office's");
        const QString link = holding + QString::fromLatin1(c.linked).replace(QStringLiteral("%1"), QString::fromLatin1(extra));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
        QDir(link).removeRecursively();
        const bool toFile = !QFileInfo(link).suffix().isEmpty();
        const QString target = c.toNothing ? outside + QStringLiteral("nothing") : toFile ? planted : outside;
        ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
        if (QFileInfo(link).suffix() == QLatin1String("pdf")) {
            // Stamped at noon: an attachment of that name takes the time number 5000.
            const QString plain = QFileInfo(link).path() + QStringLiteral("/INV-20931.pdf");
            m_tmp.write(QDir(m_tmp.path()).relativeFilePath(plain), "a file of the attachment's name");
            QFile file(plain);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime(QDate::currentDate(), QTime(12, 0)), QFileDevice::FileModificationTime));
        }

        const QString linked = runAgent();
        EXPECT_EQ(m_exit, 5) << linked.toStdString();
        QStringList there;
        QDirIterator it(outside, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            there << it.next();
        there.sort();
        EXPECT_EQ(there.join(QLatin1Char('\n')), record + QLatin1Char('\n') + planted) << linked.toStdString();
        for (const QString &file : {planted, record})
            EXPECT_EQ(contentOf(file), QByteArray("not the office's")) << file.toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE InOutID = 1")), c.inbound) << linked.toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE InOutID = 2")), c.outbound);
        EXPECT_TRUE(linked.contains(QLatin1String(c.said))) << linked.toStdString();
        EXPECT_TRUE(linked.contains(QFileInfo(link).fileName())) << linked.toStdString();
        expectRowsNameFiles();

        // The link taken away, what it kept out comes in, once.
        ASSERT_TRUE(QFile::remove(link));
        const QString after = runAgent();
        EXPECT_EQ(m_exit, 0) << after.toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE InOutID = 1")), 11) << after.toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE InOutID = 2")), 2);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT OutlookMsgUniqueID) FROM Email")), 13);
        expectRowsNameFiles();
        EXPECT_EQ(contentOf(planted), QByteArray("not the office's"));
        if (HasFailure())
            return;
    }
}

// The folders below the mailbox's store holding a message file whose unique part is that name, by
// the bytes of their paths: a name that is not UTF-8 cannot be told from others by its text.
QStringList storeFoldersHolding(const QString &store, const QByteArray &unique)
{
    QStringList folders;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(QFile::encodeName(store).toStdString())) {
        const std::string name = entry.path().filename().native();
        if (entry.is_regular_file() && (name == unique.toStdString() || name.starts_with(unique.toStdString() + ':')))
            folders << QDir(store).relativeFilePath(QString::fromStdString(entry.path().parent_path().parent_path().native()));
    }
    folders.sort();
    return folders;
}

// Another program may give a message a file name that is not UTF-8: a byte of an older code page,
// a stray, cut or overlong sequence, or the whole 255 bytes of such a name. Each such message is
// imported once with the rest under a holding name that is UTF-8, the run ends without errors, a
// second run finds nothing new, and the filing moves the very file in the store.
TEST_F(ImportProcess, MessagesWhoseFileNamesAreNotUtf8AreImportedAndFiledLikeTheRest)
{
    // Qt's removal of the test's folder reads the names as UTF-8 and would not find these files.
    const auto removeAll = qScopeGuard([&] { std::filesystem::remove_all(QFile::encodeName(m_tmp.path()).toStdString()); });
    makeOffice(m_tmp.path() + QStringLiteral("/office"));
    if (HasFatalFailure())
        return;
    const QDateTime received = QDateTime::currentDateTime().addSecs(-3600);
    const QByteArray stem = QByteArray::number(received.toSecsSinceEpoch()) + ".M1P1.";
    QByteArray longest = stem;
    while (longest.size() < 251)
        longest += longest.size() % 2 ? "\xe9" : "x";
    const struct {
        const char *subject;
        QByteArray unique;
    } names[] = {
        {"Latin-1 byte", stem + "caf\xe9"},
        {"Stray continuation byte", stem + "a\x80z"},
        {"Cut sequence", stem + "cut\xc3"},
        {"Overlong sequence", stem + "over\xc0\xaflong"},
        {"Private character", stem + "pua\xee\xbe\x80"},
        {"Byte it could stand for", stem + "pua\x80"},
        {"Longest name", longest},
    };
    for (const auto &n : names) {
        putMessage(QStringLiteral("Inbox"), n.unique + ":2,S", n.subject, received);
        if (HasFatalFailure())
            return;
    }
    const qint64 all = 12 + static_cast<qint64>(std::size(names));

    const QString first = runAgent();
    EXPECT_EQ(m_exit, 0) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("%1 messages imported").arg(all))) << first.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT OutlookMsgUniqueID) FROM Email")), all);
    expectRowsNameFiles();
    Result<Database> db = Database::open(m_layout.emailFile());
    ASSERT_TRUE(db);
    QSet<QString> heldNames;
    for (const auto &n : names) {
        SCOPED_TRACE(n.subject);
        const Result<QList<QVariantMap>> rows = db.value().query(
            QStringLiteral("SELECT EmailID, EmailDocPath, EmailDocFileName FROM Email WHERE EmailSubject = ?"),
            {QString::fromLatin1(n.subject)});
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows.value().size(), 1);
        const QString name = rows.value().first().value(QStringLiteral("EmailDocFileName")).toString();
        const QByteArray bytes = QFile::encodeName(name);
        EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes);
        EXPECT_FALSE(name.contains(QChar::ReplacementCharacter)) << name.toStdString();
        EXPECT_LE(bytes.size(), 255);
        heldNames.insert(name);
        EXPECT_TRUE(contentOf(rows.value().first().value(QStringLiteral("EmailDocPath")).toString() + name)
                        .contains(QByteArray("Subject: ") + n.subject));
    }
    EXPECT_EQ(heldNames.size(), static_cast<qsizetype>(std::size(names)));

    const QString second = runAgent();
    EXPECT_EQ(m_exit, 0) << second.toStdString();
    EXPECT_FALSE(second.contains(QStringLiteral("messages imported"))) << second.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email")), all);

    // Filed to the company of their sender, each message file moves out of the Inbox as it is.
    const QString store = m_layout.mailFolder + QStringLiteral("alex.morgan");
    for (const auto &n : names)
        ASSERT_EQ(storeFoldersHolding(store, n.unique), QStringList{QStringLiteral("Inbox")}) << n.subject;
    Result<Database> main = Database::open(m_layout.mainFile());
    ASSERT_TRUE(main);
    const Result<QVariant> north = main.value().queryValue(
        QStringLiteral("SELECT CompanyID FROM Company WHERE CompanyFolderName = 'Northgate Developments'"));
    ASSERT_TRUE(north && !north.value().isNull());
    for (const auto &n : names) {
        execute(m_layout.emailFile(),
                QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyID_TEMP = ? WHERE EmailSubject = ?"),
                {north.value(), QString::fromLatin1(n.subject)});
    }
    const auto [filedExit, filing] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    EXPECT_EQ(filedExit, 0) << filing.toStdString();
    for (const auto &n : names) {
        SCOPED_TRACE(n.subject);
        EXPECT_EQ(count(QStringLiteral("SELECT FiledStatusID FROM Email WHERE EmailSubject = '%1'").arg(QLatin1String(n.subject))), 2)
            << filing.toStdString();
        const QStringList folders = storeFoldersHolding(store, n.unique);
        ASSERT_EQ(folders.size(), 1);
        EXPECT_NE(folders.first(), QStringLiteral("Inbox"));
    }
    expectRowsNameFiles();
}

// Junk of the demo office leaves the Inbox when it is filed, so that a later import that reads the
// whole mailbox again (after the filer's Delete clears the import marks) does not bring it back.
TEST_F(ImportProcess, DemoJunkStaysAwayWhenTheWholeMailboxIsImportedAgain)
{
    importDemoMail();
    if (HasFatalFailure())
        return;
    const qint64 before = count(QStringLiteral("SELECT COUNT(*) FROM Email"));
    const qint64 junk = count(QStringLiteral("SELECT MIN(EmailID) FROM Email WHERE CompanyContactID IS NULL AND InOutID = 1"));
    ASSERT_GT(junk, 0);
    const QString junkId = emailRow(junk).value(QStringLiteral("OutlookMsgUniqueID")).toString();
    execute(m_layout.emailFile(), QStringLiteral("UPDATE Email SET DiscardYN = 1, ReadyToFileYN = 1, FiledStatusID = 1 WHERE EmailID = ?"),
            {junk});
    const auto [filedExit, filed] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    EXPECT_EQ(filedExit, 0) << filed.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email")), before - 1);

    execute(m_layout.emailFile(), QStringLiteral("UPDATE zmtMailbox SET LastImportedMsgEntryID_Inbox = NULL, "
                                                 "LastImportedMsgEntryID_SentItems = NULL, LastImported_MsgDateTime_Inbox = NULL, "
                                                 "LastImported_MsgDateTime_SentItems = NULL"));
    const QString again = runAgent();
    EXPECT_FALSE(again.contains(QRegularExpression(QStringLiteral("[1-9][0-9]* messages imported")))) << again.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE OutlookMsgUniqueID = '") + junkId + QLatin1Char('\'')), 0);
}

// The system calls a filing run makes do not grow with the e-mails it files where a run needs the
// thing once: its log lines are written without looking at the log's path for each, the time zone
// is read once, a lookup in the main data file is read once per batch, and no message folder is
// read to find a message the import listed.
TEST_F(ImportProcess, AFilingRunLooksAtTheLogTheZoneAndTheMainFileOncePerBatch)
{
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "strace is needed to count the system calls";
    importDemoMail();
    if (HasFatalFailure())
        return;
    // Every ready e-mail goes to the company and contact of the first, so that what the first one
    // looked up is the others' too: what is left to look up is each e-mail's own (its sender).
    {
        Result<Database> db = Database::open(m_layout.emailFile());
        ASSERT_TRUE(db);
        ASSERT_TRUE(db.value().execute(QStringLiteral(
            "UPDATE Email SET (CompanyID_TEMP, CompanyContactID) = (SELECT CompanyID_TEMP, CompanyContactID FROM Email "
            "WHERE FiledStatusID = 1 AND CompanyID_TEMP IS NOT NULL ORDER BY EmailID LIMIT 1) WHERE FiledStatusID = 1")));
    }
    const qint64 ready = count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 1"));
    ASSERT_GT(ready, 3);
    const QString trace = m_tmp.path() + QStringLiteral("/filing.trace");
    QProcess process;
    process.setWorkingDirectory(m_layout.agentFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("TZ"));
    process.setProcessEnvironment(environment);
    // A batch also ends after half a second of the run's monotonic clock, which the stop library
    // makes run fifty times slower: the e-mails fall into batches by their number, however loaded
    // the machine is and however slow the tracing makes each of them.
    process.start(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), trace, QStringLiteral("-e"),
                                             QStringLiteral("trace=%%stat,access,syncfs,openat"), QStringLiteral("-E"),
                                             QStringLiteral("LD_PRELOAD=" ZYM_TEST_STOPAT), QStringLiteral("-E"),
                                             QStringLiteral("ZYM_TEST_MONOTONIC_SLOWER=50"), m_agent, QStringLiteral("AUTO_FILEALL_MAILBOXID=1")});
    ASSERT_TRUE(process.waitForStarted(30000));
    ASSERT_TRUE(process.waitForFinished(120000));
    const qint64 filed = ready - count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 1"));
    ASSERT_GT(filed, 3);
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The calls from the second e-mail's filing (the looks for its plan) to the last one's.
    const QByteArray all = file.readAll();
    const QByteArray plans = QFile::encodeName(m_layout.serverFolder + QStringLiteral("Doc_HoldingArea/Filing/"));
    const QByteArray firstPlan = all.mid(all.indexOf(plans), all.indexOf('"', all.indexOf(plans)) - all.indexOf(plans));
    const qsizetype first = all.indexOf(plans, all.lastIndexOf(firstPlan) + 1);
    const qsizetype last = all.lastIndexOf(plans);
    ASSERT_GE(first, 0);
    const QByteArray calls = all.mid(first, last - first);
    // The import kept the file of every message it listed: the folders it imported from are not
    // read in the whole run.
    QStringList listed;
    for (const QByteArray &line : all.split('\n')) {
        for (const char *folder : {"/Inbox/cur\"", "/Inbox/new\"", "/Sent Items/cur\"", "/Sent Items/new\""}) {
            if (line.contains("openat(") && line.contains("O_DIRECTORY") && line.contains(folder))
                listed << QString::fromUtf8(line);
        }
    }
    EXPECT_TRUE(listed.isEmpty()) << listed.join(QLatin1Char('\n')).toStdString();
    const auto looks = [&](const QString &path) { return calls.count('"' + QFile::encodeName(path) + '"'); };
    const QDir logs(m_layout.logFolder + QStringLiteral("agent"));
    const QStringList logFiles = logs.entryList({QStringLiteral("*.txt")}, QDir::Files);
    ASSERT_FALSE(logFiles.isEmpty());
    // The log's path is looked at for the first lines of the run only (and a few times as the run
    // starts its log): the lines after them are written without a look, however many e-mails the
    // run files.
    const QByteArray log = '"' + QFile::encodeName(logs.filePath(logFiles.first())) + '"';
    QFile logFile(logs.filePath(logFiles.first()));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const qsizetype lines = logFile.readAll().count('\n');
    ASSERT_GT(lines, 2 * LogWriter::kPathLookLines);
    EXPECT_LE(all.count(log), LogWriter::kPathLookLines + 16) << "log, " << lines << " lines";
    EXPECT_EQ(looks(QStringLiteral("/etc/localtime")), 0) << "zone";
    // A batch ends at a number of e-mails or after a time; each flushes the file systems once. Each
    // batch reads what its e-mails look up once, a few looks in all for e-mails that share their
    // company and contact, where each e-mail used to look at the file some nine times.
    const qsizetype batches = calls.count("syncfs(") + 1;
    EXPECT_LE(looks(m_layout.mainFile() + QStringLiteral("-journal")), 8 * batches) << "main file";
}

TEST_F(ImportProcess, ARunKilledAnywhereAndRunAgainImportsEveryMessageOnce)
{
    // The kill lands wherever the run happens to be; whatever that is, the next run must finish the job.
    const int delaysMs[] = {0, 10, 30, 60, 100, 200};
    int office = 0;
    for (const int delay : delaysMs) {
        SCOPED_TRACE(delay);
        makeOffice(m_tmp.path() + QStringLiteral("/office") + QString::number(++office));
        if (HasFatalFailure())
            return;
        {
            QProcess process;
            startAgent(process);
            QThread::msleep(static_cast<unsigned long>(delay));
            process.kill();
            process.waitForFinished(30000);
        }
        runAgent();
        expectEveryMessageOnce();
        runAgent();
        expectEveryMessageOnce();
    }
}

// The first run on a workstation copies its work database from the template; a run killed as the
// copy takes its name leaves no copy behind, and the next run imports every message once.
TEST_F(ImportProcess, ARunKilledAsItCopiesTheWorkDatabaseLeavesNoCopyBehind)
{
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "strace is needed to kill the run at the copy";
    makeOffice(m_tmp.path() + QStringLiteral("/office"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(QDir(m_layout.agentFolder).entryList({QStringLiteral("ZymTemp.db*")}, QDir::Files | QDir::Hidden).isEmpty());
    QProcess killed;
    killed.setWorkingDirectory(m_layout.agentFolder);
    killed.start(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                             QStringLiteral("-e"), QStringLiteral("inject=rename,linkat:signal=SIGKILL:when=1"),
                                             m_agent, QStringLiteral("AUTO_IMPORT_MAILBOXID=1")});
    ASSERT_TRUE(killed.waitForStarted(30000));
    ASSERT_TRUE(killed.waitForFinished(120000));
    runAgent();
    expectEveryMessageOnce();
    const QStringList left = QDir(m_layout.agentFolder).entryList({QStringLiteral("*zymtmp*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

// The mail store's own files (a folder's last listing, the lookup hints) are written under a name
// of their own and renamed onto theirs; a run killed as it renames them (its first renames) leaves no such
// copy in the store outside a folder's tmp/, where mail programs clear what is left.
TEST_F(ImportProcess, ARunKilledAsItRenamesLeavesNoCopyOfTheStoresOwnFiles)
{
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "strace is needed to kill the run at a rename";
    for (int when = 1; when <= 2; ++when) {
        SCOPED_TRACE(when);
        makeOffice(m_tmp.path() + QStringLiteral("/renamed") + QString::number(when));
        if (HasFatalFailure())
            return;
        QProcess killed;
        killed.setWorkingDirectory(m_layout.agentFolder);
        killed.start(QStringLiteral("strace"),
                     {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                      QStringLiteral("inject=rename:signal=SIGKILL:when=%1").arg(when), m_agent,
                      QStringLiteral("AUTO_IMPORT_ImportNeeded_MAILBOXID=1")});
        ASSERT_TRUE(killed.waitForStarted(30000));
        ASSERT_TRUE(killed.waitForFinished(120000));
        runAgent();
        expectEveryMessageOnce();
        QStringList left;
        QDirIterator it(m_layout.mailFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            if (file.fileName().startsWith(QLatin1String(".zym-")) && file.fileName().count(QLatin1Char('.')) > 1
                && !QDir(m_layout.mailFolder).relativeFilePath(file.filePath()).contains(QStringLiteral("/tmp/")))
                left << file.filePath();
        }
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(ImportProcess, AFullHoldingAreaLosesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a full holding area needs a small file system, which only root may mount here";
    makeOffice(m_tmp.path() + QStringLiteral("/office"));
    if (HasFatalFailure())
        return;
    const QString holding = m_layout.serverFolder + QStringLiteral("Doc_HoldingArea");
    SmallMount disk(holding);
    if (!disk.mounted())
        GTEST_SKIP() << "tmpfs could not be mounted over the holding area";
    disk.fillLeaving(6);

    // The disk fills part way: what could not be saved whole is not stored, and the run says so.
    runAgent();
    EXPECT_NE(m_exit, 0);
    const qint64 stored = count(QStringLiteral("SELECT COUNT(*) FROM Email"));
    EXPECT_LT(stored, 12);
    QStringList left = unnamedFiles(holding);
    left.removeAll(holding + QStringLiteral("/ZymAgent_MB01.lock"));
    for (const QString &filler : disk.fillers())
        left.removeAll(filler);
    EXPECT_TRUE(left.filter(QStringLiteral(".new-files")).size() == left.size()) << left.join(QLatin1Char('\n')).toStdString();
    expectRowsNameFiles();

    // Failing again on a disk without room leaves the same files and rows.
    disk.fillLeaving(0);
    const auto holdingFiles = [&] {
        QStringList files;
        QDirIterator it(holding, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!disk.fillers().contains(path))
                files << path;
        }
        files.sort();
        return files;
    };
    const QStringList before = holdingFiles();
    runAgent();
    EXPECT_NE(m_exit, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email")), stored);
    EXPECT_EQ(holdingFiles(), before);

    // With room again, the next run takes every message whole.
    disk.empty();
    runAgent();
    EXPECT_EQ(m_exit, 0);
    expectEveryMessageOnce();
    left = unnamedFiles(holding);
    left.removeAll(holding + QStringLiteral("/ZymAgent_MB01.lock"));
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
}

// A filing run killed at the flush before its batch's commit, when the e-mails of the batch have
// moved their files, leaves each of them ready with its plan; the next runs file each once, with
// one action each, and leave nothing in the plans' folder. So too when the next run is killed at
// its first rename (a plan read back is carried out as it stands, so that rename is one of the
// plan's own moves, and whatever it filed before stays filed once).
TEST_F(ImportProcess, AFilingRunKilledBeforeItsBatchIsSavedFilesEachEmailOnceOnTheNextRun)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "strace is needed to kill the run at the flush";
    struct Case {
        const char *name;
        const char *rerunKilledAt; // strace's injection for the first run after the killed one; none: it runs
    };
    const Case cases[] = {
        {"the next run finishes", nullptr},
        {"the next run is killed at its first rename", "inject=rename:signal=SIGKILL:when=1"},
    };
    int office = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeOffice(m_tmp.path() + QStringLiteral("/office") + QString::number(++office));
        if (HasFatalFailure())
            return;
        runAgent();
        const qint64 ready = count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 1"));
        ASSERT_GT(ready, 1);
        const QString plans = m_layout.serverFolder + QStringLiteral("/Doc_HoldingArea/Filing");
        const auto planFiles = [&] { return QDir(plans).entryList(QDir::Files | QDir::Hidden); };

        auto fileAll = [&](const char *killedAt) {
            QProcess process;
            process.setWorkingDirectory(m_layout.agentFolder);
            if (killedAt) {
                process.start(QStringLiteral("strace"),
                              {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                               QStringLiteral("-e"), QString::fromLatin1(killedAt), m_agent, QStringLiteral("AUTO_FILEALL_MAILBOXID=1")});
            } else {
                process.start(m_agent, {QStringLiteral("AUTO_FILEALL_MAILBOXID=1")});
            }
            ASSERT_TRUE(process.waitForStarted(30000));
            EXPECT_TRUE(process.waitForFinished(120000));
        };
        fileAll("inject=syncfs:signal=SIGKILL:when=1");
        if (planFiles().filter(QStringLiteral(".plan")).isEmpty() &&
            count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 1")) == 0)
            GTEST_SKIP() << "strace could not stop the run here";
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 1")), ready);
        EXPECT_FALSE(planFiles().filter(QStringLiteral(".plan")).isEmpty());
        if (c.rerunKilledAt) {
            fileAll(c.rerunKilledAt);
            EXPECT_LE(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 1")), ready);
        }

        fileAll(nullptr);
        const qint64 filed = count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID <> 1"));
        EXPECT_GT(filed, 1);
        fileAll(nullptr);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID <> 1")), filed);
        EXPECT_TRUE(planFiles().isEmpty()) << planFiles().join(QLatin1Char(' ')).toStdString();
        expectRowsNameFiles();
        Result<Database> action = Database::open(m_layout.actionFile());
        ASSERT_TRUE(action);
        const Result<QVariant> twice = action.value().queryValue(
            QStringLiteral("SELECT COUNT(*) FROM (SELECT OutlookMsgUniqueID FROM Action GROUP BY OutlookMsgUniqueID HAVING COUNT(*) > 1)"));
        ASSERT_TRUE(twice);
        EXPECT_EQ(twice.value().toLongLong(), 0);
        const Result<QVariant> actions = action.value().queryValue(QStringLiteral("SELECT COUNT(*) FROM Action"));
        ASSERT_TRUE(actions);
        EXPECT_EQ(actions.value().toLongLong(), count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE ActionID IS NOT NULL")));
        EXPECT_GT(actions.value().toLongLong(), 0);
    }
}

// A plan planted in the shared holding area that would move an e-mail's message file to a folder
// outside the document folders is refused by the run, said once (the run ends with a status that
// says errors were reported) and set aside whole for the administrator: nothing is moved outside,
// and the e-mail, whose files are where its rows name them, is filed from there like the others.
TEST_F(ImportProcess, APlantedPlanWithAnOutsideDestinationIsRefusedAndSetAside)
{
    const auto [emailId, held] = importedReadyEmail();
    if (HasFailure())
        return;
    const QString outside = m_tmp.path() + QStringLiteral("/outside/");
    ASSERT_TRUE(QDir().mkpath(outside));
    m_tmp.write(QStringLiteral("outside/notes.txt"), "the account's own file");
    const QByteArray message = m_tmp.read(QDir(m_tmp.path()).relativeFilePath(held));
    const auto [plan, planted] = plantPlan(emailId, held, outside + QStringLiteral("notes.txt"));

    const auto [exit, output] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    EXPECT_EQ(exit, 5) << output.toStdString();
    const QString log = QString::fromUtf8(m_tmp.read(QDir(m_tmp.path()).relativeFilePath(m_layout.logFolder + QStringLiteral("agent/Log2.txt"))));
    EXPECT_TRUE(log.contains(QStringLiteral("never plans"))) << log.toStdString();
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList{QStringLiteral("notes.txt")});
    EXPECT_EQ(m_tmp.read(QStringLiteral("outside/notes.txt")), QByteArray("the account's own file"));
    EXPECT_FALSE(QFile::exists(plan));
    const QStringList setAside = QFileInfo(plan).dir().entryList({QFileInfo(plan).fileName() + QStringLiteral(".refused-*")});
    ASSERT_EQ(setAside.size(), 1);
    EXPECT_EQ(m_tmp.read(QDir(m_tmp.path()).relativeFilePath(QFileInfo(plan).path() + QLatin1Char('/') + setAside.first())), planted);
    const QVariantMap row = emailRow(emailId);
    EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 2);
    const QString filed = row.value(QStringLiteral("EmailDocPath")).toString() + row.value(QStringLiteral("EmailDocFileName")).toString();
    EXPECT_TRUE(filed.startsWith(m_layout.documentsFolder)) << filed.toStdString();
    EXPECT_EQ(m_tmp.read(QDir(m_tmp.path()).relativeFilePath(filed)), message);

    const auto [again, said] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    EXPECT_EQ(again, 0) << said.toStdString();
}

// A plan of the kind filing writes that no longer fits the e-mail's files (its message file taken
// back under another name since) holds up that e-mail for one run: the run sets it aside, the
// e-mail stays ready with its file as it is, its row says why, the others are filed, and the run
// ends 0. The next run files the e-mail from where its row names its file, also ending 0.
TEST_F(ImportProcess, AnEmailWhosePlanNoLongerFitsSaysWhyOnceAndIsFiledByTheNextRun)
{
    const auto [emailId, held] = importedReadyEmail();
    if (HasFailure())
        return;
    const auto [plan, planted] = plantPlan(emailId, QFileInfo(held).path() + QStringLiteral("/earlier name.eml"),
                                           m_layout.documentsFolder + QStringLiteral("Companies/") + QFileInfo(held).fileName());

    const auto [exit, output] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    EXPECT_EQ(exit, 0) << output.toStdString();
    QVariantMap row = emailRow(emailId);
    EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 1);
    const QString note = row.value(QStringLiteral("FilingNote")).toString();
    EXPECT_TRUE(note.contains(QStringLiteral("does not describe the files")) && note.contains(QStringLiteral("set aside")))
        << note.toStdString();
    EXPECT_TRUE(QFileInfo(held).isFile());
    EXPECT_FALSE(QFile::exists(plan));
    const QStringList setAside = QFileInfo(plan).dir().entryList({QFileInfo(plan).fileName() + QStringLiteral(".refused-*")});
    ASSERT_EQ(setAside.size(), 1);
    EXPECT_EQ(m_tmp.read(QDir(m_tmp.path()).relativeFilePath(QFileInfo(plan).path() + QLatin1Char('/') + setAside.first())), planted);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 2")), 0);

    const auto [again, said] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    EXPECT_EQ(again, 0) << said.toStdString();
    row = emailRow(emailId);
    EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 2) << row.value(QStringLiteral("FilingNote")).toString().toStdString();
    const QString log = QString::fromUtf8(m_tmp.read(QDir(m_tmp.path()).relativeFilePath(m_layout.logFolder + QStringLiteral("agent/Log2.txt"))));
    EXPECT_FALSE(log.contains(QStringLiteral("does not describe the files"))) << log.toStdString();
}

// A filing stopped after its plan moved the files and before the rows were saved (here: the rows
// cannot be written), whose e-mail the user un-allocates meanwhile: the next run puts the files
// back, and the e-mail, allocated again to another company, is filed with its message file. The
// row and the action name a file that is there, no .eml stays behind unnamed, no plan is left.
TEST_F(ImportProcess, AnInterruptedFilingThenUnallocatedLeavesNoMessageFileBehind)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    importDemoMail();
    if (HasFatalFailure())
        return;
    const qint64 emailId = firstReadyEmail();
    ASSERT_GT(emailId, 0);
    const qint64 company = count(QStringLiteral("SELECT CompanyID_TEMP FROM Email WHERE EmailID = %1").arg(emailId));
    execute(m_layout.emailFile(), QStringLiteral("CREATE TRIGGER stop BEFORE UPDATE OF EmailDocPath ON Email "
                                                 "BEGIN SELECT RAISE(ABORT, 'stopped'); END"));
    runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    execute(m_layout.emailFile(), QStringLiteral("DROP TRIGGER stop"));
    ASSERT_TRUE(QFile::exists(planFolder() + QString::number(emailId) + QStringLiteral(".plan")));
    ASSERT_FALSE(unnamedFiles(m_layout.documentsFolder).isEmpty());
    // The filer saves the user's un-allocation.
    execute(m_layout.emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 3, ReadyToFileYN = 0, CompanyID_TEMP = NULL, "
                                                 "CompanyContactID = NULL, JobID = NULL WHERE EmailID = ?"),
            {emailId});

    runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    Result<Database> main = Database::open(m_layout.mainFile());
    ASSERT_TRUE(main);
    const Result<QVariant> other =
        main.value().queryValue(QStringLiteral("SELECT MIN(CompanyID) FROM Company WHERE CompanyID <> ?"), {company});
    ASSERT_TRUE(other && !other.value().isNull());
    execute(m_layout.emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyID_TEMP = ? "
                                                 "WHERE EmailID = ?"),
            {other.value(), emailId});
    const auto [exit, output] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    EXPECT_EQ(exit, 0) << output.toStdString();

    const QVariantMap row = emailRow(emailId);
    EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 2);
    const QString filed = row.value(QStringLiteral("EmailDocPath")).toString() + row.value(QStringLiteral("EmailDocFileName")).toString();
    EXPECT_TRUE(filed.startsWith(m_layout.documentsFolder)) << filed.toStdString();
    EXPECT_TRUE(QFileInfo(filed).isFile()) << filed.toStdString();
    Result<Database> action = Database::open(m_layout.actionFile());
    ASSERT_TRUE(action);
    const Result<QList<QVariantMap>> actions = action.value().query(
        QStringLiteral("SELECT EmailDocPath || EmailDocFileName AS Path FROM Action WHERE ActionID = ?"),
        {row.value(QStringLiteral("ActionID"))});
    ASSERT_TRUE(actions && actions.value().size() == 1);
    EXPECT_EQ(actions.value().first().value(QStringLiteral("Path")).toString(), filed);
    EXPECT_TRUE(unnamedFiles(m_layout.documentsFolder).isEmpty()) << unnamedFiles(m_layout.documentsFolder).join(' ').toStdString();
    expectRowsNameFiles();
    EXPECT_TRUE(QDir(planFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Filing moves an e-mail's message file from the holding area to a document folder on another file
// system by copying it and removing the original. A run killed between the two (at the removal)
// leaves the message at one place of its own: the next run files it there once, and no second copy
// of its bytes stays in the document folders for a later run to take for another's file.
TEST_F(ImportProcess, AFilingRunKilledBetweenTheCopyAndTheRemovalOfAMoveAcrossFileSystemsFilesTheMessageOnce)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    const auto [emailId, held, message] = readyEmailWithDocumentsElsewhere(Kill::AtRemoval);
    if (IsSkipped() || HasFailure())
        return;

    if (!fileAllKilledAtUnlinkOf({held, held + QStringLiteral(".moving")}))
        GTEST_SKIP() << "strace could not stop the run at the removal";
    // The copy stands in the document folder, and the run was stopped before the original went.
    EXPECT_EQ(emailRow(emailId).value(QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_EQ(unnamedFiles(m_layout.documentsFolder).size(), 1) << unnamedFiles(m_layout.documentsFolder).join(' ').toStdString();

    const QString filed = afterTwoRunsTheMessageIsOnlyAtItsRowsFile(emailId, message, held);
    EXPECT_EQ(emailRow(emailId).value(QStringLiteral("FiledStatusID")).toInt(), 2);
    EXPECT_TRUE(filed.startsWith(m_layout.documentsFolder)) << filed.toStdString();
    expectEveryMessageOnce();
}

// The same for the way back: a filing stopped before its rows were saved, whose e-mail the user
// un-allocates meanwhile, has its message file put back from the document folder on the other file
// system by copying; a run killed at the removal of the filed copy leaves the message at one place,
// and the next run puts it back once, with no copy left in the document folders.
TEST_F(ImportProcess, APutBackKilledBetweenTheCopyAndTheRemovalOfAMoveAcrossFileSystemsLeavesTheMessageOnce)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    const auto [emailId, held, message] = readyEmailWithDocumentsElsewhere(Kill::AtRemoval);
    if (IsSkipped() || HasFailure())
        return;
    const QString filed = filingStoppedThenUnallocated(emailId, held);
    if (HasFailure())
        return;

    if (!fileAllKilledAtUnlinkOf({filed}))
        GTEST_SKIP() << "strace could not stop the run at the removal";
    EXPECT_TRUE(QFileInfo(filed).isFile());

    EXPECT_EQ(afterTwoRunsTheMessageIsOnlyAtItsRowsFile(emailId, message, filed), held);
    expectRowsNameFiles();
}

// A file planted under "<name>.moving" beside an e-mail's holding file, where an earlier version of
// filing kept a file aside on its way between file systems, with the document folders on another
// file system: an empty one beside a ready e-mail, and one of other bytes beside a message a
// put-back brings back (a filing stopped before its rows were saved, the e-mail un-allocated since).
// Neither is taken for the e-mail's nor holds anything up: the first run files the e-mail (or puts
// its message back) and ends 0, the planted file stays where it is with its bytes, and the log says
// it was left.
TEST_F(ImportProcess, AMovingFileThatFilingDidNotMakeIsLeftWhereItIsAndHoldsNothingUp)
{
    for (const bool putBack : {false, true}) {
        SCOPED_TRACE(putBack ? "beside a message put back" : "beside a ready e-mail");
        const auto [emailId, held, message] =
            readyEmailWithDocumentsElsewhere(Kill::Not, putBack ? QStringLiteral("office-put-back") : QStringLiteral("office-ready"));
        if (IsSkipped() || HasFailure())
            return;
        const QString planted = held + QStringLiteral(".moving");
        const QByteArray plantedBytes = putBack ? QByteArray("another file") : QByteArray();
        QString filed;
        if (putBack) {
            filed = filingStoppedThenUnallocated(emailId, held);
            if (HasFailure())
                return;
        }
        m_tmp.write(QDir(m_tmp.path()).relativeFilePath(planted), plantedBytes);

        const auto [exit, output] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));

        EXPECT_EQ(exit, 0) << output.toStdString();
        EXPECT_TRUE(QFileInfo(planted).isFile());
        EXPECT_EQ(contentOf(planted), plantedBytes);
        const QString log = QString::fromUtf8(m_tmp.read(QDir(m_tmp.path()).relativeFilePath(m_layout.logFolder + QStringLiteral("agent/Log2.txt"))));
        EXPECT_TRUE(log.contains(planted + QStringLiteral(" was not made by the system")) ||
                    log.contains(planted + QStringLiteral(" is left where it is")))
            << log.toStdString();
        const QVariantMap row = emailRow(emailId);
        const QString named = row.value(QStringLiteral("EmailDocPath")).toString() + row.value(QStringLiteral("EmailDocFileName")).toString();
        EXPECT_EQ(contentOf(named), message);
        if (putBack) {
            EXPECT_EQ(named, held);
            EXPECT_FALSE(QFile::exists(filed));
        } else {
            EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 2);
            EXPECT_TRUE(named.startsWith(m_layout.documentsFolder)) << named.toStdString();
            EXPECT_FALSE(QFile::exists(held));
        }
        EXPECT_TRUE(unnamedFiles(m_layout.documentsFolder).isEmpty()) << unnamedFiles(m_layout.documentsFolder).join(' ').toStdString();
        EXPECT_TRUE(QDir(planFolder()).entryList({QStringLiteral("*.plan*")}, QDir::Files).isEmpty());
        m_otherFileSystem.reset();
    }
}

// The e-mail of a message with a delivery note attached (the import recorded the note's bytes and
// which file it wrote), made ready for Northgate or no longer allocated; a plan is planted naming a
// delivery note the company saved by hand beside its filed mail, with the very same bytes, as where
// the e-mail's note went; the e-mail's own holding note is deleted, or renamed "<name>.moving" as a
// move across file systems of an earlier version set a file aside. Carried out or put back, on one
// file system and across two, the company's note stays where it was, byte for byte, the very same
// file, and no row names it. The e-mail's own note, where it is there under the aside name, takes
// its name back and is filed under a name of its own beside the company's (or stays in the holding
// area); where it is gone, the plan is refused and set aside, and the e-mail's row says why. The
// run after ends 0.
TEST_F(ImportProcess, APlanNamingACompanysFileOfTheSameBytesNeitherTakesItOverNorMovesItAway)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    struct Case {
        bool carriedOut;
        bool aside; // the e-mail's note renamed "<name>.moving", else deleted
    };
    const Case cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
    for (const bool acrossFileSystems : {false, true}) {
        SCOPED_TRACE(acrossFileSystems ? "across two file systems" : "on one file system");
        const qint64 northgate = officeWithDrawings(static_cast<int>(std::size(cases)), acrossFileSystems);
        if (IsSkipped() || HasFatalFailure() || northgate == 0)
            return;
        const QString mail = m_layout.documentsFolder + QStringLiteral("Companies/Northgate Developments/Mail/Inbox/");
        struct Planted {
            Case c;
            qint64 emailId;
            QString heldNote;
            QByteArray note;
            QString companys;
            QString companysIdentity;
        };
        QList<Planted> planted;
        for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
            const Case c = cases[i];
            const Drawing d = drawing(i);
            ASSERT_GT(d.emailId, 0);
            Planted p{c, d.emailId, d.heldNote, contentOf(d.heldNote), mail + QStringLiteral("Delivery note %1.pdf").arg(i), {}};
            ASSERT_EQ(p.note, "%PDF-1.4 drawing " + QByteArray::number(i));
            m_tmp.write(QDir(m_tmp.path()).relativeFilePath(p.companys), p.note);
            p.companysIdentity = fileIdentityText(p.companys);
            plantDrawingPlan(d, mail + QStringLiteral("drawing issue %1.eml").arg(i), p.companys);
            if (c.aside) {
                ASSERT_TRUE(QFile::rename(p.heldNote, p.heldNote + QStringLiteral(".moving")));
            } else {
                ASSERT_TRUE(QFile::remove(p.heldNote));
            }
            allocate(d.emailId, c.carriedOut ? northgate : 0);
            planted << p;
        }

        const auto [first, firstOutput] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
        for (const Planted &p : std::as_const(planted)) {
            SCOPED_TRACE(std::string(p.c.carriedOut ? "carried out" : "put back") + (p.c.aside ? ", the note set aside" : ", the note deleted"));
            const QString plan = planFolder() + QString::number(p.emailId) + QStringLiteral(".plan");
            EXPECT_FALSE(QFile::exists(plan)) << firstOutput.toStdString();
            const qsizetype setAside = QDir(planFolder()).entryList({QString::number(p.emailId) + QStringLiteral(".plan.refused-*")}).size();
            EXPECT_EQ(setAside, p.c.aside ? 0 : 1) << firstOutput.toStdString();
            if (!p.c.aside) {
                EXPECT_TRUE(emailRow(p.emailId).value(QStringLiteral("FilingNote")).toString().contains(p.companys))
                    << emailRow(p.emailId).value(QStringLiteral("FilingNote")).toString().toStdString();
            }
        }
        const auto [second, secondOutput] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
        EXPECT_EQ(second, 0) << secondOutput.toStdString();

        for (const Planted &p : std::as_const(planted)) {
            SCOPED_TRACE(std::string(p.c.carriedOut ? "carried out" : "put back") + (p.c.aside ? ", the note set aside" : ", the note deleted"));
            expectCompanysFileKept(p.companys, p.note, p.companysIdentity);
            const QString companysName = QFileInfo(p.companys).fileName();
            EXPECT_FALSE(QFile::exists(p.heldNote + QStringLiteral(".moving")));
            const QVariantMap row = emailRow(p.emailId);
            Result<Database> email = Database::open(m_layout.emailFile());
            ASSERT_TRUE(email);
            const QString noteName =
                email.value().queryValue(QStringLiteral("SELECT FileName FROM EmailFile WHERE EmailID = ?"), {p.emailId}).value().toString();
            if (p.c.aside && p.c.carriedOut) {
                EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 2);
                EXPECT_NE(noteName, companysName);
                EXPECT_EQ(contentOf(mail + noteName), p.note);
                EXPECT_FALSE(QFile::exists(p.heldNote));
            } else if (p.c.aside) {
                EXPECT_EQ(contentOf(p.heldNote), p.note);
                EXPECT_NE(row.value(QStringLiteral("FiledStatusID")).toInt(), 2);
            } else {
                EXPECT_EQ(holdingFilesHolding(p.note), QStringList());
            }
        }
        m_otherFileSystem.reset();
    }
}

// An e-mail's holding file (its message, or its delivery note) is deleted and a file of Northgate's
// holding the same bytes is made in its freed inode number, as a colleague would make files until
// one is given it (ext4 gives a freed number to the next new file): a hand-saved letter, or a
// delivery note. A plan names that file as where the e-mail's file went, for an e-mail ready for
// Northgate (carried out) or no longer allocated (put back). The company's file carries the device
// and inode the rows recorded, but not the marks of the e-mail's file: it is not taken for the
// e-mail's. It stays where it is, the very same file with its bytes, no row names it and no other
// file of the document folders holds its bytes; the plan is set aside and the e-mail's row says why.
// The run after ends 0. On one file system, where a freed number is handed out again (an ext4 of
// its own where root may mount one); where the file system gives no marks, or gives the number to
// no new file, the test cannot run and says so.
TEST_F(ImportProcess, AFileMadeInTheFreedInodeNumberOfAnEmailsFileIsNeverTakenForIt)
{
    struct Case {
        bool message; // the message file, else the delivery note
        bool carriedOut;
    };
    const Case cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    // On a file system of its own where one can be mounted: no other program is given the freed
    // number before the colleague's files.
    const Ext4Image disk(m_tmp.filePath(QStringLiteral("ext4.img")), m_tmp.filePath(QStringLiteral("ext4")));
    const qint64 northgate = officeWithDrawings(static_cast<int>(std::size(cases)), false,
                                                disk.mounted() ? QStringLiteral("ext4/office") : QStringLiteral("office"));
    if (HasFatalFailure() || northgate == 0)
        return;
    if (!fileSystemMarksFiles(m_layout.documentsFolder))
        GTEST_SKIP() << "the file system of " << m_layout.documentsFolder.toStdString() << " gives its files no mark";
    const QString mail = m_layout.documentsFolder + QStringLiteral("Companies/Northgate Developments/Mail/Inbox/");
    ASSERT_TRUE(QDir().mkpath(mail));
    struct Planted {
        Case c;
        qint64 emailId;
        QByteArray bytes;
        QString companys;
        QString companysIdentity;
    };
    QList<Planted> planted;
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const Case c = cases[i];
        const Drawing d = drawing(i);
        ASSERT_GT(d.emailId, 0);
        const QString own = c.message ? d.held : d.heldNote;
        const QList<FileIdentity> recorded = identitiesFromText(
            c.message ? emailRow(d.emailId).value(QStringLiteral("EmailDocIdentity")).toString() : d.noteIdentity);
        ASSERT_EQ(recorded.size(), 1);
        ASSERT_EQ(fileIdentityText(own), identitiesText(recorded));
        Planted p{c, d.emailId, contentOf(own), mail + (c.message ? QStringLiteral("Letter %1.eml") : QStringLiteral("Delivery note %1.pdf")).arg(i), {}};
        const QString ownDestination = mail + (c.message ? QStringLiteral("drawing-%1.pdf") : QStringLiteral("drawing issue %1.eml")).arg(i);
        plantDrawingPlan(d, c.message ? p.companys : ownDestination, c.message ? ownDestination : p.companys);

        const QString given = fileGivenInodeNumberOf(own, mail, QFileInfo(p.companys).fileName());
        if (given.isEmpty())
            GTEST_SKIP() << "the file system gave the freed inode number of " << own.toStdString() << " to no new file";
        {
            QFile saved(given);
            ASSERT_TRUE(saved.open(QIODevice::WriteOnly) && saved.write(p.bytes) == p.bytes.size());
        }
        const QList<FileIdentity> companys = identitiesFromText(fileIdentityText(p.companys));
        ASSERT_EQ(companys.size(), 1);
        ASSERT_EQ(companys.first().device, recorded.first().device);
        ASSERT_EQ(companys.first().inode, recorded.first().inode);
        p.companysIdentity = identitiesText(companys);
        allocate(d.emailId, c.carriedOut ? northgate : 0);
        planted << p;
    }

    const auto trace = [](const Planted &p) {
        return std::string(p.c.message ? "the message" : "the delivery note") + (p.c.carriedOut ? ", carried out" : ", put back");
    };
    const auto [first, firstOutput] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    for (const Planted &p : std::as_const(planted)) {
        SCOPED_TRACE(trace(p));
        EXPECT_FALSE(QFile::exists(planFolder() + QString::number(p.emailId) + QStringLiteral(".plan")));
        EXPECT_EQ(QDir(planFolder()).entryList({QString::number(p.emailId) + QStringLiteral(".plan.refused-*")}).size(), 1)
            << firstOutput.toStdString();
        const QString filingNote = emailRow(p.emailId).value(QStringLiteral("FilingNote")).toString();
        EXPECT_TRUE(filingNote.contains(p.companys) && filingNote.contains(QStringLiteral("is not the file the system made")))
            << filingNote.toStdString();
    }
    const auto [second, secondOutput] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    EXPECT_EQ(second, 0) << secondOutput.toStdString();
    for (const Planted &p : std::as_const(planted)) {
        SCOPED_TRACE(trace(p));
        expectCompanysFileKept(p.companys, p.bytes, p.companysIdentity);
        EXPECT_EQ(documentFilesHolding(p.bytes), QStringList{p.companys});
        EXPECT_TRUE(holdingFilesHolding(p.bytes).isEmpty());
    }
}

// Filing moves a file between the holding area and a document folder on another file system by
// copying it and removing the original. A run held between the two (its copy written, before the
// copy takes its name), and a file of Northgate's holding the very bytes put in the original's
// place meanwhile (the original deleted), which the move copied nothing from: the move removes only
// the very file it copied, so the file put there stays, the same file with its bytes, and the log
// says it was left; the copy is the e-mail's file, and the run ends 0. Filing an e-mail ready for
// Northgate (the original in the holding area) and putting back the files of a filing stopped
// before its rows, whose e-mail was un-allocated since (the original in Northgate's folder).
TEST_F(ImportProcess, AFilePutInTheOriginalsPlaceWhileAMoveAcrossFileSystemsCopiesStays)
{
    for (const bool putBack : {false, true}) {
        SCOPED_TRACE(putBack ? "put back" : "filed");
        const qint64 northgate = officeWithDrawings(1, true, putBack ? QStringLiteral("office-put-back") : QStringLiteral("office-filed"));
        if (IsSkipped() || HasFatalFailure() || northgate == 0)
            return;
        const qint64 emailId = count(QStringLiteral("SELECT EmailID FROM Email WHERE EmailSubject = 'Drawing issue 0'"));
        ASSERT_GT(emailId, 0);
        const QVariantMap row = emailRow(emailId);
        const QString held = row.value(QStringLiteral("EmailDocPath")).toString() + row.value(QStringLiteral("EmailDocFileName")).toString();
        const QByteArray message = contentOf(held);
        ASSERT_FALSE(message.isEmpty());
        // Only this e-mail is filed, to Northgate: its message's move is the first copy into
        // Northgate's folder (or, put back, into the holding folder).
        execute(m_layout.emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 3, ReadyToFileYN = 0 WHERE EmailID <> ?"), {emailId});
        allocate(emailId, northgate);
        QString original = held;
        QString copiedInto = QDir::cleanPath(m_layout.documentsFolder + QStringLiteral("Companies/Northgate Developments/Mail/Inbox"));
        if (putBack) {
            original = filingStoppedThenUnallocated(emailId, held);
            if (HasFailure())
                return;
            copiedInto = inboundHoldingFolder();
        }

        QProcess run;
        ASSERT_TRUE(startStopped(run, QStringLiteral("AUTO_FILEALL_MAILBOXID=1"), QStringLiteral("name-into:%1:1").arg(copiedInto)));
        ASSERT_TRUE(QFile::exists(original));
        ASSERT_TRUE(QFile::remove(original));
        m_tmp.write(QDir(m_tmp.path()).relativeFilePath(original), message);
        const QString put = fileIdentityText(original);
        const QString output = goOn(run);

        EXPECT_EQ(m_exit, 0) << output.toStdString();
        EXPECT_EQ(contentOf(original), message);
        EXPECT_EQ(fileIdentityText(original), put);
        const QString log = QString::fromUtf8(m_tmp.read(QDir(m_tmp.path()).relativeFilePath(m_layout.logFolder + QStringLiteral("agent/Log2.txt"))));
        EXPECT_TRUE(log.contains(original + QStringLiteral(" is no longer the file that was copied"))) << log.toStdString();
        const QVariantMap after = emailRow(emailId);
        const QString named = after.value(QStringLiteral("EmailDocPath")).toString() + after.value(QStringLiteral("EmailDocFileName")).toString();
        EXPECT_NE(named, original);
        EXPECT_TRUE(named.startsWith(copiedInto + QLatin1Char('/'))) << named.toStdString();
        EXPECT_EQ(contentOf(named), message);
        EXPECT_EQ(after.value(QStringLiteral("FiledStatusID")).toInt(), putBack ? 3 : 2);
        m_otherFileSystem.reset();
    }
}

// On a file system that gives its files no mark that a file made later in a freed inode does not
// carry (ramfs: no birth time, no generation), the files of the office cannot be told from files
// made later in their place. A filing run killed after its moves and before its rows (at the flush
// before its batch's commit) leaves its plans; the next run takes none of the moved files over: it
// sets each plan aside and the e-mail's row says why. Nothing is lost or doubled: each message's
// attachment is in one file of the office. Where ramfs cannot be mounted (not root) or strace is
// not at hand, the test cannot run and says so.
TEST_F(ImportProcess, OnAFileSystemThatGivesNoMarksNoFileIsTakenForAStoppedRunsMove)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file system without marks (ramfs) needs root to mount";
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "strace is needed to kill the run at the flush";
    const QString root = m_tmp.path() + QStringLiteral("/unmarked");
    ASSERT_TRUE(QDir().mkpath(root));
    SmallMount disk(root, QStringLiteral("ramfs"));
    if (!disk.mounted())
        GTEST_SKIP() << "ramfs could not be mounted";
    ASSERT_FALSE(fileSystemMarksFiles(root));
    makeOffice(root + QStringLiteral("/office"));
    if (HasFatalFailure())
        return;
    putMessages(2);
    runAgent();
    ASSERT_EQ(m_exit, 0);
    Result<Database> main = Database::open(m_layout.mainFile());
    ASSERT_TRUE(main);
    const Result<QVariant> northgate =
        main.value().queryValue(QStringLiteral("SELECT CompanyID FROM Company WHERE CompanyName = 'Northgate Developments Ltd'"));
    ASSERT_TRUE(northgate && !northgate.value().isNull());
    execute(m_layout.emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyID_TEMP = ?, "
                                                 "CompanyContactID = NULL, JobID = NULL WHERE EmailSubject LIKE 'Drawing issue %'"),
            {northgate.value()});

    QProcess killed;
    killed.setWorkingDirectory(m_layout.agentFolder);
    killed.start(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                             QStringLiteral("-e"), QStringLiteral("inject=syncfs:signal=SIGKILL:when=1"), m_agent,
                                             QStringLiteral("AUTO_FILEALL_MAILBOXID=1")});
    ASSERT_TRUE(killed.waitForStarted(30000));
    ASSERT_TRUE(killed.waitForFinished(120000));
    const QStringList plans = QDir(planFolder()).entryList({QStringLiteral("*.plan")}, QDir::Files);
    if (plans.isEmpty())
        GTEST_SKIP() << "strace could not stop the run here";
    EXPECT_FALSE(unnamedFiles(m_layout.documentsFolder).isEmpty());

    const auto [exit, output] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    for (const QString &plan : plans) {
        SCOPED_TRACE(plan.toStdString());
        EXPECT_EQ(QDir(planFolder()).entryList({plan + QStringLiteral(".refused-*")}).size(), 1) << output.toStdString();
        const QString note = emailRow(plan.section(QLatin1Char('.'), 0, 0).toLongLong()).value(QStringLiteral("FilingNote")).toString();
        EXPECT_TRUE(note.contains(QStringLiteral("gives its files no mark"))) << note.toStdString();
    }
    const auto [again, said] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    EXPECT_EQ(again, 0) << said.toStdString();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(filesHolding(root, "%PDF-1.4 drawing " + QByteArray::number(i)).size(), 1);
    EXPECT_TRUE(QDir(planFolder()).entryList({QStringLiteral("*.plan")}, QDir::Files).isEmpty());
}

// A filing run killed once the files of its e-mails have moved and before their rows are saved (at
// the flush before its batch's commit), with messages that bring attachments: on one file system,
// where a move is a rename, and across two, where each copy was known to the rows before it took its
// name. The next run takes each moved file as the e-mail's own and files every message and
// attachment once: no file of the document folders is left that no row names, none twice, and no
// plan; the run after files nothing more.
TEST_F(ImportProcess, ARunKilledAfterItsMovesAndBeforeItsRowsFilesEachFileOnce)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "strace is needed to kill the run at the flush";
    for (const bool acrossFileSystems : {false, true}) {
        SCOPED_TRACE(acrossFileSystems ? "across two file systems" : "on one file system");
        const qint64 northgate = officeWithDrawings(3, acrossFileSystems);
        if (IsSkipped() || HasFatalFailure() || northgate == 0)
            return;
        execute(m_layout.emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyID_TEMP = ?, "
                                                     "CompanyContactID = NULL, JobID = NULL WHERE EmailSubject LIKE 'Drawing issue %'"),
                {northgate});
        const QString ready = QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 1 AND EmailSubject LIKE 'Drawing issue %'");
        ASSERT_EQ(count(ready), 3);

        QProcess killed;
        killed.setWorkingDirectory(m_layout.agentFolder);
        killed.start(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                                 QStringLiteral("-e"), QStringLiteral("inject=syncfs:signal=SIGKILL:when=1"), m_agent,
                                                 QStringLiteral("AUTO_FILEALL_MAILBOXID=1")});
        ASSERT_TRUE(killed.waitForStarted(30000));
        ASSERT_TRUE(killed.waitForFinished(120000));
        if (QDir(planFolder()).entryList({QStringLiteral("*.plan")}, QDir::Files).isEmpty())
            GTEST_SKIP() << "strace could not stop the run here";
        ASSERT_EQ(count(ready), 3);
        // Some files moved: the documents hold files that no row names yet.
        EXPECT_FALSE(unnamedFiles(m_layout.documentsFolder).isEmpty());

        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            const auto [exit, output] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
            EXPECT_EQ(exit, 0) << output.toStdString();
        }
        EXPECT_EQ(count(ready), 0);
        EXPECT_TRUE(unnamedFiles(m_layout.documentsFolder).isEmpty()) << unnamedFiles(m_layout.documentsFolder).join(' ').toStdString();
        for (int i = 0; i < 3; ++i) {
            const QByteArray note = "%PDF-1.4 drawing " + QByteArray::number(i);
            EXPECT_EQ(documentFilesHolding(note).size(), 1) << documentFilesHolding(note).join(' ').toStdString();
            EXPECT_TRUE(holdingFilesHolding(note).isEmpty());
        }
        expectRowsNameFiles();
        EXPECT_TRUE(QDir(planFolder()).entryList({QStringLiteral("*.plan*")}, QDir::Files | QDir::Hidden).isEmpty());
        m_otherFileSystem.reset();
    }
}

// What a killed filing run leaves in the plans' folder (the plan of an e-mail whose filing was
// saved, a half-written replacement, a spare plan file) is cleared by the next run of the mailbox,
// even one that only looks for new mail.
TEST_F(ImportProcess, EveryRunClearsThePlansAKilledRunLeft)
{
    importDemoMail();
    if (HasFatalFailure())
        return;
    runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    const qint64 filed = count(QStringLiteral("SELECT MIN(EmailID) FROM Email WHERE FiledStatusID = 2 AND EmailDocFileName <> ''"));
    ASSERT_GT(filed, 0);
    const QVariantMap row = emailRow(filed);
    const QString name = row.value(QStringLiteral("EmailDocFileName")).toString();
    ASSERT_TRUE(QDir().mkpath(planFolder()));
    const QString folder = QDir(m_tmp.path()).relativeFilePath(planFolder());
    m_tmp.write(folder + QStringLiteral("/%1.plan").arg(filed),
                QStringLiteral("{\"EmailID\": %1, \"Moves\": [{\"Source\": \"%2\", \"Destination\": \"%3\", \"EmailFileID\": 0}]}")
                    .arg(filed)
                    .arg(m_layout.serverFolder + QStringLiteral("/Doc_HoldingArea/") + name,
                         row.value(QStringLiteral("EmailDocPath")).toString() + name)
                    .toUtf8());
    m_tmp.write(folder + QStringLiteral("/%1.plan.new").arg(filed), "{\"EmailID\": ");
    m_tmp.write(folder + QStringLiteral("/7.spare"), "{}");

    const auto [exit, output] = runLine(QStringLiteral("AUTO_IMPORT_MAILBOXID=1"));
    EXPECT_EQ(exit, 0) << output.toStdString();
    EXPECT_TRUE(QDir(planFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(planFolder()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
    expectRowsNameFiles();
}

// The filer's request for one e-mail that carries another e-mail's subject and time (two requests
// mixed) files nothing and the run says so; the e-mail's own request files it.
TEST_F(ImportProcess, AFilingRequestMixedWithAnothersFilesNothing)
{
    importDemoMail();
    if (HasFatalFailure())
        return;
    const qint64 first = firstReadyEmail();
    const qint64 second = count(QStringLiteral("SELECT MAX(EmailID) FROM Email WHERE FiledStatusID = 1"));
    ASSERT_GT(second, first);
    const QVariantMap row = emailRow(first);
    const QVariantMap other = emailRow(second);
    const auto text = [](const QVariantMap &r, const char *field) { return r.value(QLatin1String(field)).toString(); };
    const auto number = [](const QVariantMap &r, const char *field) {
        return QString::number(r.value(QLatin1String(field)).toLongLong());
    };
    const auto writeRequest = [&](const QVariantMap &titled) {
        QByteArray request = "[vars]\n";
        const std::pair<const char *, QString> keys[] = {
            {"nEmailID", QString::number(first)}, {"nActionID", QStringLiteral("0")}, {"nCompanyID", number(row, "CompanyID_TEMP")},
            {"nCompanyContactID", number(row, "CompanyContactID")}, {"nJobID", number(row, "JobID")},
            {"sUniqueID", text(row, "OutlookMsgUniqueID")}, {"nMailboxID", QStringLiteral("1")},
            {"fFileToExploreYN", QStringLiteral("-1")}, {"fFileToCRMYN", QStringLiteral("-1")},
            {"fDiscardYN", row.value(QStringLiteral("DiscardYN")).toInt() ? QStringLiteral("-1") : QStringLiteral("0")},
            {"fPersonalYN", row.value(QStringLiteral("PersonalYN")).toInt() ? QStringLiteral("-1") : QStringLiteral("0")},
            {"fInternalYN", QStringLiteral("False")},
            {"fInboundYN", row.value(QStringLiteral("InboundYN")).toInt() ? QStringLiteral("-1") : QStringLiteral("0")},
            {"sEmailDocPath", text(row, "EmailDocPath")}, {"sEmailDocFileName", text(row, "EmailDocFileName")},
            {"nAddressTypeID", QStringLiteral("1")}, {"nRecCount", QStringLiteral("1")}, {"fShowErrYN", QStringLiteral("-1")},
            {"dEmailDateTime", text(titled, "EmailSentDateTime").replace(QLatin1Char('T'), QLatin1Char(' ')).left(19)},
            {"sSubjectForFilename", text(titled, "EmailSubjectForFilename")},
            {"fDuplicateYN", row.value(QStringLiteral("DuplicateYN")).toInt() ? QStringLiteral("-1") : QStringLiteral("0")},
            {"sJobNo", QString()}, {"sStaffGroupCode", QString()},
        };
        for (const auto &[key, value] : keys)
            request += QByteArray(key) + '=' + value.toUtf8() + '\n';
        QFile file(m_layout.agentFolder + QStringLiteral("Vars.Ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(request);
    };
    ASSERT_EQ(row.value(QStringLiteral("JobID")).toLongLong(), 0);
    ASSERT_EQ(row.value(QStringLiteral("StaffGroupID")).toLongLong(), 0);

    writeRequest(other);
    const auto [mixedExit, mixedOutput] = runLine(QStringLiteral("AUTO_FILEONE_MAILBOXID=1"));
    EXPECT_EQ(mixedExit, 5) << mixedOutput.toStdString();
    EXPECT_EQ(emailRow(first).value(QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_EQ(emailRow(second).value(QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_TRUE(QFileInfo(text(row, "EmailDocPath") + text(row, "EmailDocFileName")).isFile());

    writeRequest(row);
    const auto [exit, output] = runLine(QStringLiteral("AUTO_FILEONE_MAILBOXID=1"));
    EXPECT_EQ(exit, 0) << output.toStdString();
    EXPECT_EQ(emailRow(first).value(QStringLiteral("FiledStatusID")).toInt(), 2);
    EXPECT_EQ(emailRow(second).value(QStringLiteral("FiledStatusID")).toInt(), 1);
}


// Anyone who may write in the shared holding area may rename the mailbox's holding folder and put a
// link to a folder outside the office in its place while an import pass writes there (here after
// its 19th file took its name). Nothing of the import goes where the link leads: the pass wrote
// through the folder it opened, finds at its end that the folder no longer stands at its path, says
// so by name, takes its own files away again and stores none of the folder's messages; the run
// ends with errors. Once the link is gone the next run imports every message once.
TEST_F(ImportProcess, AHoldingFolderSwappedForALinkDuringAPassTakesNothingOutOfTheOffice)
{
    makeOffice(m_tmp.path() + QStringLiteral("/office"));
    if (HasFatalFailure())
        return;
    putMessages(40);
    const QString mailbox = inboundHoldingFolder();
    const QString outside = m_tmp.path() + QStringLiteral("/outside/");
    const QString planted = m_tmp.write(QStringLiteral("outside/planted.eml"), "not the office's");
    const QString record = m_tmp.write(QStringLiteral("outside/.new-files"), "not the office's");

    QProcess agent;
    ASSERT_TRUE(startStopped(agent, QStringLiteral("AUTO_IMPORT_ImportNeeded_MAILBOXID=1"),
                             QStringLiteral("name-into:%1:20").arg(mailbox)));
    ASSERT_TRUE(QDir().rename(mailbox, mailbox + QStringLiteral(".away")));
    ASSERT_TRUE(QFile::link(outside, mailbox));
    const QString output = goOn(agent);

    EXPECT_EQ(m_exit, 5) << output.toStdString();
    EXPECT_EQ(filesIn(outside), (QStringList{QStringLiteral(".new-files"), QStringLiteral("planted.eml")}));
    for (const QString &file : {planted, record})
        EXPECT_EQ(contentOf(file), QByteArray("not the office's")) << file.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("is no longer the folder that was opened there"))) << output.toStdString();
    EXPECT_TRUE(output.contains(mailbox)) << output.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE InOutID = 1")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE InOutID = 2")), 2);
    expectRowsNameFiles();
    // What the pass wrote went into the folder it opened, and went again with its messages.
    EXPECT_TRUE(filesIn(mailbox + QStringLiteral(".away")).isEmpty()) << filesIn(mailbox + QStringLiteral(".away")).join(' ').toStdString();

    ASSERT_TRUE(QFile::remove(mailbox));
    const QString after = runAgent();
    EXPECT_EQ(m_exit, 0) << after.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE InOutID = 1")), 50);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE InOutID = 2")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT OutlookMsgUniqueID) FROM Email")), 52);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EmailFile")), 43);
    expectRowsNameFiles();
    EXPECT_EQ(filesIn(outside), (QStringList{QStringLiteral(".new-files"), QStringLiteral("planted.eml")}));
}

// The import is held after its passes have staged every message and made every holding file, as
// its store begins, and the inbound holding folder is swapped for a link to a folder outside the
// office meanwhile: the store finds the folder moved before it commits, stores nothing, says why,
// and takes nothing out of the office. Once the link is gone the next run imports every message
// once.
TEST_F(ImportProcess, AHoldingFolderSwappedForALinkBeforeTheStoreCommitsStoresNothing)
{
    makeOffice(m_tmp.path() + QStringLiteral("/office"));
    if (HasFatalFailure())
        return;
    const QString mailbox = inboundHoldingFolder();
    const QString outside = m_tmp.path() + QStringLiteral("/outside/");
    m_tmp.write(QStringLiteral("outside/planted.eml"), "not the office's");

    QProcess agent;
    ASSERT_TRUE(startStopped(agent, QStringLiteral("AUTO_IMPORT_ImportNeeded_MAILBOXID=1"),
                             QStringLiteral("open:%1-journal:1").arg(QFileInfo(m_layout.emailFile()).canonicalFilePath())));
    // The passes are done: every message's file is in the folder.
    ASSERT_EQ(filesIn(mailbox).filter(QStringLiteral(".eml")).size(), 10) << filesIn(mailbox).join(' ').toStdString();
    ASSERT_TRUE(QDir().rename(mailbox, mailbox + QStringLiteral(".away")));
    ASSERT_TRUE(QFile::link(outside, mailbox));
    const QString output = goOn(agent);

    EXPECT_EQ(m_exit, 5) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("is no longer the folder that was opened there"))) << output.toStdString();
    EXPECT_TRUE(output.contains(mailbox)) << output.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM zmtMailbox WHERE LastImportedMsgEntryID_Inbox IS NOT NULL "
                                   "OR LastImportedMsgEntryID_SentItems IS NOT NULL")),
              0);
    EXPECT_EQ(filesIn(outside), QStringList{QStringLiteral("planted.eml")});
    EXPECT_EQ(m_tmp.read(QStringLiteral("outside/planted.eml")), QByteArray("not the office's"));

    ASSERT_TRUE(QFile::remove(mailbox));
    const QString after = runAgent();
    EXPECT_EQ(m_exit, 0) << after.toStdString();
    expectEveryMessageOnce();
}

// The store of an import fails (another program holds the e-mail file past the wait), and while
// it waits the holding folder is swapped for a link to a folder holding two documents and a record
// of new holding files that names them, with their very bytes, the way the import writes it and
// the way earlier versions did. The files of the e-mails that were not stored go from the folder
// the import wrote them in, read from its own record there; nothing where the link leads is read,
// written or removed, and the run says why. The next run without the link imports every message
// once.
TEST_F(ImportProcess, TheCleanUpAfterAFailedStoreTakesOnlyTheRunsOwnFilesFromTheFolderItWroteIn)
{
    makeOffice(m_tmp.path() + QStringLiteral("/office"));
    if (HasFatalFailure())
        return;
    const QString mailbox = inboundHoldingFolder();
    const QString outside = m_tmp.path() + QStringLiteral("/outside/");
    const QByteArray contract = "the company's contract";
    const QByteArray minutes = "the minutes of the site meeting";
    m_tmp.write(QStringLiteral("outside/contract.pdf"), contract);
    m_tmp.write(QStringLiteral("outside/minutes.pdf"), minutes);
    QByteArray planted;
    for (const auto &[name, bytes] : {std::pair{QByteArray("contract.pdf"), contract}, std::pair{QByteArray("minutes.pdf"), minutes}}) {
        planted += QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + ' ' + QByteArray::number(bytes.size()) + ' ' +
                   name + '\n';
        planted += QFile::encodeName(mailbox) + '/' + name + '\n';
    }
    m_tmp.write(QStringLiteral("outside/.new-files"), planted);

    WriteLockHolder other(m_layout.emailFile());
    ASSERT_TRUE(other.holding());
    QProcess agent;
    startAgent(agent);
    if (HasFatalFailure())
        return;
    const pid_t pid = static_cast<pid_t>(agent.processId());
    // The store waits for the e-mail file once the pass has written the folder's files.
    while (!(threadAsleep(pid, pid) && filesIn(mailbox).filter(QStringLiteral(".eml")).size() == 10))
        ASSERT_FALSE(agent.waitForFinished(5)) << agent.readAll().toStdString();
    ASSERT_TRUE(QDir().rename(mailbox, mailbox + QStringLiteral(".away")));
    ASSERT_TRUE(QFile::link(outside, mailbox));
    ASSERT_TRUE(agent.waitForFinished(120000));
    const QString output = QString::fromUtf8(agent.readAll());
    (void)other.release();

    EXPECT_NE(agent.exitCode(), 0) << output.toStdString();
    EXPECT_EQ(filesIn(outside), (QStringList{QStringLiteral(".new-files"), QStringLiteral("contract.pdf"), QStringLiteral("minutes.pdf")}));
    EXPECT_EQ(m_tmp.read(QStringLiteral("outside/contract.pdf")), contract);
    EXPECT_EQ(m_tmp.read(QStringLiteral("outside/minutes.pdf")), minutes);
    EXPECT_EQ(m_tmp.read(QStringLiteral("outside/.new-files")), planted);
    EXPECT_TRUE(output.contains(QStringLiteral("is no longer the folder that was opened there"))) << output.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email")), 0);
    EXPECT_TRUE(filesIn(mailbox + QStringLiteral(".away")).isEmpty()) << filesIn(mailbox + QStringLiteral(".away")).join(' ').toStdString();

    ASSERT_TRUE(QFile::remove(mailbox));
    const QString after = runAgent();
    EXPECT_EQ(m_exit, 0) << after.toStdString();
    expectEveryMessageOnce();
    EXPECT_EQ(m_tmp.read(QStringLiteral("outside/contract.pdf")), contract);
}

// A second name of a company's document, or a link to it, put in the place of the mailbox's run
// lock: the run replaces it with a lock file of its own and the document keeps every byte, run
// after run.
TEST_F(ImportProcess, ASecondNameOrALinkAtTheRunLockLeavesTheDocumentAsItWas)
{
    const struct {
        const char *name;
        bool hardLink;
    } cases[] = {{"a second name", true}, {"a link", false}};
    int office = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        makeOffice(m_tmp.path() + QStringLiteral("/office") + QString::number(++office));
        if (HasFatalFailure())
            return;
        const QString document = companyDocument();
        const QByteArray bytes = contentOf(document);
        const QString lock = m_layout.serverFolder + QStringLiteral("Doc_HoldingArea/ZymAgent_MB01.lock");
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            if (c.hardLink)
                ASSERT_EQ(::link(QFile::encodeName(document).constData(), QFile::encodeName(lock).constData()), 0);
            else
                ASSERT_TRUE(QFile::link(document, lock));
            const QString output = runAgent();
            EXPECT_EQ(m_exit, 0) << output.toStdString();
            EXPECT_EQ(contentOf(document), bytes);
            EXPECT_FALSE(QFileInfo::exists(lock) || QFileInfo(lock).isSymLink());
        }
        expectEveryMessageOnce();
    }
}

// Second names of a company's document put at the names the import's workers write the
// attachments under before they take theirs (".part-<process>-<n>"), while the import runs: none is
// written, every message is imported once, and each attachment's file holds the bytes its row
// records.
TEST_F(ImportProcess, SecondNamesAtTheImportsOwnFileNamesAreNeverWritten)
{
    makeOffice(m_tmp.path() + QStringLiteral("/office"));
    if (HasFatalFailure())
        return;
    putMessages(12);
    const QString document = companyDocument();
    const QByteArray bytes = contentOf(document);
    const QString mailbox = inboundHoldingFolder();

    QProcess agent;
    ASSERT_TRUE(startStopped(agent, QStringLiteral("AUTO_IMPORT_ImportNeeded_MAILBOXID=1"),
                             QStringLiteral("name-into:%1:1").arg(mailbox)));
    int plantedNames = 0;
    for (int n = 1; n <= 29; n += 2) {
        const QString part = mailbox + QStringLiteral("/.part-%1-%2").arg(agent.processId()).arg(n);
        if (!QFileInfo::exists(part) && ::link(QFile::encodeName(document).constData(), QFile::encodeName(part).constData()) == 0)
            ++plantedNames;
    }
    ASSERT_GT(plantedNames, 10);
    const QString output = goOn(agent);

    EXPECT_EQ(m_exit, 0) << output.toStdString();
    EXPECT_EQ(contentOf(document), bytes);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE InOutID = 1")), 22);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT OutlookMsgUniqueID) FROM Email")), 24);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EmailFile")), 15);
    expectRowsNameFiles();
    Result<Database> db = Database::open(m_layout.emailFile());
    ASSERT_TRUE(db);
    const Result<QList<QVariantMap>> files = db.value().query(
        QStringLiteral("SELECT e.EmailDocPath || f.FileName AS Path, f.FileSHA256, f.FileSize FROM EmailFile f JOIN Email e USING (EmailID)"));
    ASSERT_TRUE(files);
    for (const QVariantMap &row : files.value()) {
        const QByteArray held = contentOf(row.value(QStringLiteral("Path")).toString());
        EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(held, QCryptographicHash::Sha256).toHex()),
                  row.value(QStringLiteral("FileSHA256")).toString())
            << row.value(QStringLiteral("Path")).toString().toStdString();
        EXPECT_EQ(held.size(), row.value(QStringLiteral("FileSize")).toLongLong());
    }
}

// A filing batch keeps the files of its finished plans to write the next batch's plans over:
// second names of a company's document swapped in for them while the filing runs are never written
// over. Every e-mail is filed once and the plans' folder is left empty.
TEST_F(ImportProcess, SecondNamesSwappedInForTheSparePlansAreNeverWritten)
{
    makeOffice(m_tmp.path() + QStringLiteral("/office"));
    if (HasFatalFailure())
        return;
    putMessages(110, false);
    runAgent();
    ASSERT_EQ(m_exit, 0);
    Result<Database> main = Database::open(m_layout.mainFile());
    ASSERT_TRUE(main);
    const Result<QVariant> company = main.value().queryValue(
        QStringLiteral("SELECT CompanyID FROM Company WHERE CompanyName = 'Northgate Developments Ltd'"));
    ASSERT_TRUE(company && !company.value().isNull());
    execute(m_layout.emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyID_TEMP = ?, "
                                                 "CompanyContactID = NULL, JobID = NULL WHERE EmailSubject LIKE 'Drawing issue %'"),
            {company.value()});
    const QString document = companyDocument();
    const QByteArray bytes = contentOf(document);

    QProcess agent;
    ASSERT_TRUE(startStopped(agent, QStringLiteral("AUTO_FILEALL_MAILBOXID=1"), QStringLiteral("rename-from:.spare:1")));
    const QStringList spares = QDir(planFolder()).entryList({QStringLiteral("*.spare")}, QDir::Files);
    ASSERT_FALSE(spares.isEmpty());
    for (const QString &spare : spares) {
        ASSERT_TRUE(QFile::remove(planFolder() + spare));
        ASSERT_EQ(::link(QFile::encodeName(document).constData(), QFile::encodeName(planFolder() + spare).constData()), 0);
    }
    const QString output = goOn(agent);

    EXPECT_EQ(m_exit, 0) << output.toStdString();
    EXPECT_EQ(contentOf(document), bytes);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailSubject LIKE 'Drawing issue %' AND FiledStatusID = 2")), 110);
    EXPECT_TRUE(QDir(planFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(planFolder()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
    expectRowsNameFiles();
}


// A company's document folder renamed and replaced by a link to a folder outside the office after
// the filing checked it and before the first file moved in: the filing makes, moves and writes
// nothing where the link leads. The e-mails filed to the company stay ready to file, the run says
// which folder it refused, and once the folder is back they are filed with their files.
TEST_F(ImportProcess, ACompanyFolderSwappedForALinkDuringAFilingTakesNoFileOutOfTheOffice)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    makeOffice(m_tmp.path() + QStringLiteral("/office"));
    if (HasFatalFailure())
        return;
    // Every message read in the mail program, so that filing takes each.
    const QString inbox = m_layout.mailFolder + QStringLiteral("alex.morgan/Inbox/");
    for (const QString &name : QDir(inbox + QStringLiteral("new")).entryList(QDir::Files))
        ASSERT_TRUE(QFile::rename(inbox + QStringLiteral("new/") + name, inbox + QStringLiteral("cur/") + name + QStringLiteral(":2,S")));
    runAgent();
    ASSERT_EQ(m_exit, 0);
    Result<Database> main = Database::open(m_layout.mainFile());
    ASSERT_TRUE(main);
    const Result<QVariant> company = main.value().queryValue(
        QStringLiteral("SELECT CompanyID FROM Company WHERE CompanyName = 'Northgate Developments Ltd'"));
    ASSERT_TRUE(company && !company.value().isNull());
    execute(m_layout.emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyID_TEMP = ?, "
                                                 "CompanyContactID = NULL, JobID = NULL WHERE InboundYN <> 0"),
            {company.value()});
    const QString northgate = QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 1 AND CompanyID_TEMP = %1")
                                  .arg(company.value().toLongLong());
    const qint64 ready = count(northgate);
    ASSERT_GT(ready, 5);
    const QString folder = QFileInfo(m_layout.documentsFolder).canonicalFilePath() + QStringLiteral("/Companies/Northgate Developments");
    const QString outside = m_tmp.path() + QStringLiteral("/outside/");
    m_tmp.write(QStringLiteral("outside/planted.pdf"), "not the office's");

    QProcess agent;
    ASSERT_TRUE(startStopped(agent, QStringLiteral("AUTO_FILEALL_MAILBOXID=1"),
                             QStringLiteral("name-into:%1/Mail/Inbox:1").arg(folder)));
    ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".away")));
    ASSERT_TRUE(QFile::link(outside, folder));
    const QString output = goOn(agent);

    EXPECT_EQ(m_exit, 5) << output.toStdString();
    EXPECT_TRUE(output.contains(folder)) << output.toStdString();
    QStringList there;
    QDirIterator it(outside, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        there << it.next();
    EXPECT_EQ(there, QStringList{outside + QStringLiteral("planted.pdf")});
    EXPECT_EQ(contentOf(outside + QStringLiteral("planted.pdf")), QByteArray("not the office's"));
    // A file moved before the folder was swapped went into the folder that was opened, which its
    // e-mail's plan names: the e-mails stay ready, and the next run finishes them from their plans.
    EXPECT_EQ(count(northgate), ready);

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + QStringLiteral(".away"), folder));
    const auto [after, afterOutput] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    EXPECT_EQ(after, 0) << afterOutput.toStdString();
    EXPECT_EQ(count(northgate), 0);
    expectRowsNameFiles();
    EXPECT_TRUE(QDir(planFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Writes bytes to a new file at path, or makes it a sparse file of that size (no disk used) when
// sparse is not 0.
void plantFile(const QString &path, const QByteArray &bytes, qint64 sparse)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) << path.toStdString();
    if (sparse != 0) {
        ASSERT_TRUE(file.resize(sparse));
    } else {
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
}

// A file named like a record of new holding files that holds more than any record (a sparse one of
// gigabytes, or a few megabytes of proper lines that name a colleague's file with its very bytes)
// is no record of the agent's: the import reads no more of it than a record may hold, names it in
// the log, leaves it and the file it names as they are, and imports every message; so does the run
// after it.
TEST_F(ImportProcess, AFileOfARecordsNameLargerThanAnyRecordIsNamedAndTheImportGoesOn)
{
    const struct {
        const char *name;
        qint64 sparse;
    } cases[] = {{"gigabytes, sparse", qint64(8) << 30}, {"a few megabytes", 0}};
    int office = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        makeOffice(m_tmp.path() + QStringLiteral("/record") + QString::number(++office));
        if (HasFatalFailure())
            return;
        const QString folder = inboundHoldingFolder();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QByteArray kept = "a drawing a colleague keeps in the holding folder";
        const QString keptPath = folder + QStringLiteral("/kept drawing.pdf");
        plantFile(keptPath, kept, 0);
        QByteArray lines;
        const QByteArray line = QCryptographicHash::hash(kept, QCryptographicHash::Sha256).toHex() + ' ' +
                                QByteArray::number(kept.size()) + " kept drawing.pdf\n";
        while (lines.size() < 3 * 1024 * 1024)
            lines += line;
        const QString record = folder + QStringLiteral("/.new-files-1-big");
        plantFile(record, lines, c.sparse);

        const QString output = runAgent();
        EXPECT_EQ(m_exit, 0) << output.toStdString();
        expectEveryMessageOnce();
        const QString log = QString::fromUtf8(contentOf(m_layout.logFolder + QStringLiteral("agent/Log2.txt")));
        EXPECT_TRUE(log.contains(record + QStringLiteral(" has the name of a record of new holding files")))
            << log.toStdString();
        EXPECT_EQ(contentOf(keptPath), kept);
        EXPECT_EQ(QFileInfo(record).size(), c.sparse != 0 ? c.sparse : lines.size());

        const QString again = runAgent();
        EXPECT_EQ(m_exit, 0) << again.toStdString();
        expectEveryMessageOnce();
        EXPECT_EQ(contentOf(keptPath), kept);
    }
}

// A plan larger than any plan filing writes (a sparse one of gigabytes, one a byte past the bound)
// is not read: the run names it, sets it aside, and files the e-mail from where its rows name its
// files, as the others.
TEST_F(ImportProcess, APlanLargerThanAnyPlanIsNamedSetAsideAndTheEmailIsFiled)
{
    const struct {
        const char *name;
        qint64 sparse;
        qint64 size;
    } cases[] = {{"gigabytes, sparse", qint64(8) << 30, qint64(8) << 30}, {"a byte past the bound", 0, 16 * 1024 * 1024 + 1}};
    int office = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [emailId, held] = importedReadyEmail(QStringLiteral("plan") + QString::number(++office));
        if (HasFailure())
            return;
        ASSERT_TRUE(QDir().mkpath(planFolder()));
        const QString plan = planFolder() + QString::number(emailId) + QStringLiteral(".plan");
        plantFile(plan, c.sparse != 0 ? QByteArray() : QByteArray(c.size, ' '), c.sparse);

        const auto [exit, output] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
        EXPECT_EQ(exit, 5) << output.toStdString();
        const QString log = QString::fromUtf8(contentOf(m_layout.logFolder + QStringLiteral("agent/Log2.txt")));
        EXPECT_TRUE(log.contains(QStringLiteral("The filing plan %1 is %2 bytes long").arg(QDir::cleanPath(plan)).arg(c.size)))
            << log.toStdString();
        EXPECT_FALSE(QFile::exists(plan));
        const QStringList setAside = QFileInfo(plan).dir().entryList({QFileInfo(plan).fileName() + QStringLiteral(".refused-*")});
        EXPECT_EQ(setAside.size(), 1);
        EXPECT_EQ(emailRow(emailId).value(QStringLiteral("FiledStatusID")).toInt(), 2);
        expectRowsNameFiles();
        const auto [again, said] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
        EXPECT_EQ(again, 0) << said.toStdString();
    }
}

// The temporary files a run makes are named for the computer and the process that made them and
// held locked by it. A run killed as it gives its record of new holding files its name leaves the
// temporary name behind; the next run clears it, but not one that a run still at work holds (here
// the test's own), which goes once that run has let go of it.
TEST_F(ImportProcess, ATemporaryFileAKilledRunLeftGoesAtTheNextRunAndALiveRunsStays)
{
    makeOffice(m_tmp.path() + QStringLiteral("/office"));
    if (HasFatalFailure())
        return;
    const QString folder = inboundHoldingFolder();
    QProcess killed;
    ASSERT_TRUE(startStopped(killed, QStringLiteral("AUTO_IMPORT_ImportNeeded_MAILBOXID=1"), QStringLiteral("name-into:%1:1").arg(folder)));
    const qint64 pid = killed.processId();
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(30000));
    const QStringList left = QDir(folder).entryList({QStringLiteral(".zymtmp-*")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1) << filesIn(folder).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(left.first().contains(QStringLiteral("-%1-").arg(pid))) << left.first().toStdString();

    const QString live = folder + QStringLiteral("/.zymtmp-workstation2-4242-1");
    plantFile(live, "a run still at work writes this", 0);
    const int held = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    auto release = qScopeGuard([held] { ::close(held); });
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    const QString output = runAgent();
    EXPECT_EQ(m_exit, 0) << output.toStdString();
    expectEveryMessageOnce();
    EXPECT_FALSE(QFile::exists(folder + QLatin1Char('/') + left.first()));
    EXPECT_EQ(contentOf(live), QByteArray("a run still at work writes this"));

    release.dismiss();
    ::close(held);
    runAgent();
    EXPECT_EQ(m_exit, 0);
    EXPECT_FALSE(QFile::exists(live));
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral(".zymtmp-*"), QStringLiteral(".new-files*")}, QDir::Files | QDir::Hidden).isEmpty());
}

// Two mailboxes each with a message that brings an attachment "same.bin", which the import keeps in
// each holding folder under the same name (names repeat across an office): mailbox 1's unread and left in its holding folder, mailbox 2's allocated to Northgate and
// filed by a run killed during its moves, once the message and "same.bin" have gone into the
// company's folder and before its third file has. The next run of mailbox 2 finishes the plan: the
// e-mail is filed with its three files, nothing is refused and nothing stays in the plans' folder,
// and mailbox 1's "same.bin" is where it was. A plan that names, as where mailbox 1's "same.bin"
// went, the very file mailbox 2's e-mail's row now names is still refused as a file of another
// e-mail, and that file stays with its bytes.
TEST_F(ImportProcess, AKilledFilingWhoseAttachmentSharesItsNameWithAnotherMailboxsIsFinished)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    makeOffice(m_tmp.path() + QStringLiteral("/office"));
    if (HasFatalFailure())
        return;
    demo::OfficeBuilder office(m_layout.root);
    const Result<qint64> user = office.addUser(QStringLiteral("colleague2"), QStringLiteral("Colleague"), QStringLiteral("2"),
                                               QStringLiteral("colleague2@harbourvale.example"), false);
    ASSERT_TRUE(user) << user.errorText().toStdString();
    const Result<qint64> mailbox = office.addMailbox(user.value(), QStringLiteral("Colleague 2"),
                                                     QStringLiteral("colleague2@harbourvale.example"), QStringLiteral("colleague2"));
    ASSERT_TRUE(mailbox) << mailbox.errorText().toStdString();
    ASSERT_EQ(mailbox.value(), 2);
    const QByteArray firstSame = "%BIN mailbox one's same.bin";
    const QByteArray secondSame = "%BIN mailbox two's same.bin, longer";
    const QByteArray secondOther = "mailbox two's other.txt";
    const auto deliver = [&](const QString &store, const QString &subject, bool seen, const QList<std::pair<QString, QByteArray>> &files) {
        deliverWith(office, store, subject, {QStringLiteral("Tom Reilly"), QStringLiteral("tom.reilly@northgate-dev.example")}, files,
                    seen);
    };
    deliver(QStringLiteral("alex.morgan"), QStringLiteral("Survey data one"), false, {{QStringLiteral("same.bin"), firstSame}});
    deliver(QStringLiteral("colleague2"), QStringLiteral("Survey data two"), true,
            {{QStringLiteral("same.bin"), secondSame}, {QStringLiteral("other.txt"), secondOther}});
    for (const int box : {1, 2}) {
        const auto [exit, output] = runLine(QStringLiteral("AUTO_IMPORT_ImportNeeded_MAILBOXID=%1").arg(box));
        ASSERT_EQ(exit, 0) << output.toStdString();
    }
    const qint64 first = count(QStringLiteral("SELECT EmailID FROM Email WHERE EmailSubject = 'Survey data one'"));
    const qint64 second = count(QStringLiteral("SELECT EmailID FROM Email WHERE EmailSubject = 'Survey data two'"));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const QVariantMap firstRow = emailRow(first);
    const QString firstHeld = firstRow.value(QStringLiteral("EmailDocPath")).toString();
    // The holding files' names, as the import names attachments: both e-mails' are the same.
    Result<Database> emails = Database::open(m_layout.emailFile());
    ASSERT_TRUE(emails);
    const auto attachmentName = [&emails](qint64 emailId, const QString &like) {
        return emails.value()
            .queryValue(QStringLiteral("SELECT FileName FROM EmailFile WHERE EmailID = ? AND FileName LIKE ?"), {emailId, like})
            .valueOr(QVariant())
            .toString();
    };
    const QString same = attachmentName(first, QStringLiteral("same%"));
    ASSERT_FALSE(same.isEmpty());
    ASSERT_EQ(attachmentName(second, QStringLiteral("same%")), same);
    const QString other = attachmentName(second, QStringLiteral("other%"));
    ASSERT_FALSE(other.isEmpty());
    ASSERT_EQ(contentOf(firstHeld + same), firstSame);
    Result<Database> main = Database::open(m_layout.mainFile());
    ASSERT_TRUE(main);
    const qint64 northgate =
        main.value().queryValue(QStringLiteral("SELECT CompanyID FROM Company WHERE CompanyName = 'Northgate Developments Ltd'")).value().toLongLong();
    ASSERT_GT(northgate, 0);
    allocate(second, northgate);

    // The company's mail folder, as the system reaches it (no closing "/").
    const QString mail = QFileInfo(m_layout.documentsFolder).canonicalFilePath() + QStringLiteral("/Companies/Northgate Developments/Mail/Inbox");
    QProcess killed;
    ASSERT_TRUE(startStopped(killed, QStringLiteral("AUTO_FILEALL_MAILBOXID=2"), QStringLiteral("name-into:%1:3").arg(mail)));
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(30000));
    ASSERT_TRUE(QFile::exists(planFolder() + QString::number(second) + QStringLiteral(".plan")));
    ASSERT_EQ(contentOf(mail + QLatin1Char('/') + same), secondSame);
    ASSERT_EQ(emailRow(second).value(QStringLiteral("FiledStatusID")).toInt(), 1);

    const auto [exit, output] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=2"));
    EXPECT_EQ(exit, 0) << output.toStdString();
    const QVariantMap secondRow = emailRow(second);
    EXPECT_EQ(secondRow.value(QStringLiteral("FiledStatusID")).toInt(), 2) << output.toStdString();
    EXPECT_EQ(QFileInfo(secondRow.value(QStringLiteral("EmailDocPath")).toString()).canonicalFilePath(), mail);
    EXPECT_EQ(contentOf(mail + QLatin1Char('/') + same), secondSame);
    EXPECT_EQ(contentOf(mail + QLatin1Char('/') + other), secondOther);
    EXPECT_TRUE(QDir(planFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(planFolder()).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();
    const QByteArray log = contentOf(m_layout.logFolder + QStringLiteral("agent/Log2.txt"));
    EXPECT_FALSE(log.contains("another e-mail")) << log.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("another e-mail"))) << output.toStdString();
    EXPECT_EQ(contentOf(firstHeld + same), firstSame);
    EXPECT_EQ(emailRow(first).value(QStringLiteral("EmailDocPath")).toString(), firstHeld);
    expectRowsNameFiles();

    // Mailbox 1's e-mail, no longer allocated, with a plan that names the file mailbox 2's row
    // names as where its "same.bin" went, its own moved out of the way.
    allocate(first, 0);
    const QString firstMessage = firstHeld + firstRow.value(QStringLiteral("EmailDocFileName")).toString();
    const qint64 firstAttachment = count(QStringLiteral("SELECT EmailFileID FROM EmailFile WHERE EmailID = %1").arg(first));
    ASSERT_GT(firstAttachment, 0);
    ASSERT_TRUE(QFile::rename(firstHeld + same, m_tmp.filePath(same)));
    const QString named = secondRow.value(QStringLiteral("EmailDocPath")).toString() + same;
    const QJsonArray moves{QJsonObject{{QStringLiteral("Source"), firstMessage},
                                       {QStringLiteral("Destination"), secondRow.value(QStringLiteral("EmailDocPath")).toString() +
                                                                           QStringLiteral("survey data one.eml")},
                                       {QStringLiteral("EmailFileID"), 0}},
                           QJsonObject{{QStringLiteral("Source"), firstHeld + same},
                                       {QStringLiteral("Destination"), named},
                                       {QStringLiteral("EmailFileID"), firstAttachment}}};
    const QString plan = planFolder() + QString::number(first) + QStringLiteral(".plan");
    m_tmp.write(QDir(m_tmp.path()).relativeFilePath(plan),
                QJsonDocument(QJsonObject{{QStringLiteral("EmailID"), first}, {QStringLiteral("Moves"), moves}}).toJson());
    const auto [refusedExit, refusedOutput] = runLine(QStringLiteral("AUTO_IMPORT_MAILBOXID=1"));
    EXPECT_NE(refusedExit, -1);
    EXPECT_EQ(contentOf(named), secondSame);
    EXPECT_TRUE(QFile::exists(firstMessage));
    EXPECT_EQ(QDir(planFolder()).entryList({QString::number(first) + QStringLiteral(".plan.refused-*")}, QDir::Files).size(), 1);
    EXPECT_TRUE(contentOf(m_layout.logFolder + QStringLiteral("agent/Log2.txt")).contains((named + QStringLiteral(", which is a file of another e-mail")).toUtf8()))
        << refusedOutput.toStdString();
    EXPECT_EQ(attachmentName(second, QStringLiteral("same%")), same);
}

// A filing of a Northgate e-mail is killed after it moved its attachment "f0.bin" into Northgate's
// folder, its rows not yet saved; a Brightwater e-mail with an attachment of the same name is then
// imported in the same window of the time number that names holding attachments. The holding name
// the Northgate e-mail's row and plan still hold is not given to the new file: the Brightwater
// attachment takes the next name. The next run finishes the plan and files both: each attachment
// is its own e-mail's, in its own company's folder, each row names its e-mail's own copy, and
// neither folder holds a file no row names.
TEST_F(ImportProcess, ALeftPlanNeverCarriesAwayANewEmailsAttachmentOfTheSameName)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "strace is needed to kill the run at the flush";
    makeOffice(m_tmp.path() + QStringLiteral("/office"));
    if (HasFatalFailure())
        return;
    demo::OfficeBuilder office(m_layout.root);
    int stamp = 0;
    const qint64 clock = stampWindowMoment(stamp);
    const QString heldName = QStringLiteral("f0_%1.bin").arg(stamp);
    const QByteArray northgateBytes = "Northgate's drawing register, rev B";
    const QByteArray brightwaterBytes = "Brightwater's block plans list, rev";
    ASSERT_EQ(northgateBytes.size(), brightwaterBytes.size());

    deliverWith(office, QStringLiteral("alex.morgan"), QStringLiteral("Drawing register"),
                {QStringLiteral("Tom Reilly"), QStringLiteral("tom.reilly@northgate-dev.example")}, {{QStringLiteral("f0.bin"), northgateBytes}});
    const auto [imported, importOutput] = runLineAt(QStringLiteral("AUTO_IMPORT_MAILBOXID=1"), clock);
    ASSERT_EQ(imported, 0) << importOutput.toStdString();
    const qint64 northgateEmail = emailWithSubject(QStringLiteral("Drawing register"));
    ASSERT_GT(northgateEmail, 0);
    const QString holding = emailRow(northgateEmail).value(QStringLiteral("EmailDocPath")).toString();
    ASSERT_EQ(attachmentRow(northgateEmail).value(QStringLiteral("FileName")).toString(), heldName);
    allocate(northgateEmail, companyId(QStringLiteral("Northgate Developments Ltd")));

    if (!fileAllKilledAtTheFlush())
        GTEST_SKIP() << "strace could not stop the run at its flush";
    const QString northgateMail =
        QFileInfo(m_layout.documentsFolder).canonicalFilePath() + QStringLiteral("/Companies/Northgate Developments/Mail/Inbox/");
    ASSERT_TRUE(QFile::exists(planFolder() + QString::number(northgateEmail) + QStringLiteral(".plan")));
    ASSERT_EQ(emailRow(northgateEmail).value(QStringLiteral("FiledStatusID")).toInt(), 1);
    ASSERT_EQ(contentOf(northgateMail + heldName), northgateBytes);
    ASSERT_FALSE(QFile::exists(holding + heldName));

    deliverWith(office, QStringLiteral("alex.morgan"), QStringLiteral("Block plans"),
                {QStringLiteral("Priya Nair"), QStringLiteral("priya.nair@brightwater.example")},
                {{QStringLiteral("f0.bin"), brightwaterBytes}});
    const auto [again, againOutput] = runLineAt(QStringLiteral("AUTO_IMPORT_MAILBOXID=1"), clock);
    ASSERT_EQ(again, 0) << againOutput.toStdString();
    const qint64 brightwaterEmail = emailWithSubject(QStringLiteral("Block plans"));
    ASSERT_GT(brightwaterEmail, 0);
    // Imported in the same window, under the next name of that window.
    const QString brightwaterHeld = attachmentRow(brightwaterEmail).value(QStringLiteral("FileName")).toString();
    EXPECT_EQ(brightwaterHeld.toStdString(), QStringLiteral("f0_%1_2.bin").arg(stamp).toStdString());
    EXPECT_EQ(contentOf(holding + brightwaterHeld), brightwaterBytes);
    allocate(brightwaterEmail, companyId(QStringLiteral("Brightwater Housing Association")));

    const auto [exit, output] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    EXPECT_EQ(exit, 0) << output.toStdString();
    QStringList folders;
    for (const auto &[emailId, bytes] : {std::pair{northgateEmail, northgateBytes}, std::pair{brightwaterEmail, brightwaterBytes}}) {
        SCOPED_TRACE(emailId);
        const QVariantMap row = emailRow(emailId);
        EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 2) << output.toStdString();
        const QString folder = row.value(QStringLiteral("EmailDocPath")).toString();
        const QVariantMap attachment = attachmentRow(emailId);
        const QString filed = folder + attachment.value(QStringLiteral("FileName")).toString();
        EXPECT_EQ(contentOf(filed), bytes) << filed.toStdString();
        EXPECT_EQ(fileIdentityText(filed), attachment.value(QStringLiteral("FileIdentity")).toString());
        folders << folder;
    }
    EXPECT_EQ(QFileInfo(folders.first()).canonicalFilePath() + QLatin1Char('/'), northgateMail);
    EXPECT_NE(QFileInfo(folders.last()).canonicalFilePath(), QFileInfo(folders.first()).canonicalFilePath());
    for (const QString &folder : folders)
        EXPECT_TRUE(unnamedFiles(folder).isEmpty()) << unnamedFiles(folder).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(documentFilesHolding(brightwaterBytes).size() == 1 && documentFilesHolding(brightwaterBytes).first().startsWith(folders.last()))
        << documentFilesHolding(brightwaterBytes).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(documentFilesHolding(northgateBytes).size(), 1);
    EXPECT_TRUE(holdingFilesHolding(brightwaterBytes).isEmpty());
    EXPECT_TRUE(filesNamedByTwoEmails().isEmpty()) << filesNamedByTwoEmails().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QDir(planFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(planFolder()).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();
}

// A file at the place an e-mail's rows name one of its attachments that does not hold the bytes its
// rows record (another file of the same size) is never moved for the e-mail, whichever move would
// take it: a plan a killed run left after the attachment's move (the same plan put back once the
// e-mail is no longer allocated: its own copy cannot go back, and the plan stays), one left before
// the move, or a fresh filing (the e-mail is not filed, and its note says which file and why). A
// copy of the attachment's very bytes restored there is the e-mail's own file at its place,
// whatever its identity: a left plan whose move is done takes it (the e-mail's copy the killed run
// moved goes, the restored one moves) and a fresh filing files it, on one file system and across
// two; each leaves one copy in the documents, named by the row.
TEST_F(ImportProcess, AFileThatIsNotTheEmailsOwnIsNeverMovedForIt)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "strace is needed to kill the run at the flush";
    enum class Left { AfterTheMove, BeforeTheMove, Nothing };
    struct Case {
        const char *name;
        Left left;
        bool sameBytes;           // the file put in its place holds the attachment's very bytes
        bool acrossFileSystems;
        bool filed;
        bool unallocated = false; // before the run: its plan is put back
    };
    const Case cases[] = {
        {"a left plan whose move is done, a copy restored in its place", Left::AfterTheMove, true, false, true},
        {"the same across file systems", Left::AfterTheMove, true, true, true},
        {"the same plan put back, another file in its place", Left::AfterTheMove, false, false, false, true},
        {"a left plan whose move is not done, another file in its place", Left::BeforeTheMove, false, false, false},
        {"a fresh filing, a copy restored in its place", Left::Nothing, true, false, true},
        {"a fresh filing across file systems, another file in its place", Left::Nothing, false, true, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeOffice(m_tmp.path() + QStringLiteral("/office-%1").arg(++n));
        if (HasFatalFailure())
            return;
        if (c.acrossFileSystems && !documentsOnAnotherFileSystem()) {
            std::printf("skipped, no second file system at hand: %s\n", c.name);
            continue;
        }
        demo::OfficeBuilder office(m_layout.root);
        const QByteArray bytes = "The drawing register, rev C";
        deliverWith(office, QStringLiteral("alex.morgan"), QStringLiteral("Drawing register"),
                    {QStringLiteral("Tom Reilly"), QStringLiteral("tom.reilly@northgate-dev.example")}, {{QStringLiteral("f0.bin"), bytes}});
        const auto [imported, importOutput] = runLine(QStringLiteral("AUTO_IMPORT_MAILBOXID=1"));
        ASSERT_EQ(imported, 0) << importOutput.toStdString();
        const qint64 emailId = emailWithSubject(QStringLiteral("Drawing register"));
        ASSERT_GT(emailId, 0);
        const QVariantMap row = emailRow(emailId);
        const QString message = row.value(QStringLiteral("EmailDocPath")).toString() + row.value(QStringLiteral("EmailDocFileName")).toString();
        const QString held = row.value(QStringLiteral("EmailDocPath")).toString() + attachmentRow(emailId).value(QStringLiteral("FileName")).toString();
        allocate(emailId, companyId(QStringLiteral("Northgate Developments Ltd")));
        const QString plan = planFolder() + QString::number(emailId) + QStringLiteral(".plan");

        if (c.left == Left::AfterTheMove) {
            if (!fileAllKilledAtTheFlush())
                GTEST_SKIP() << "strace could not stop the run at its flush";
            ASSERT_FALSE(QFile::exists(held));
        } else if (c.left == Left::BeforeTheMove) {
            // Killed as it gives the attachment its name in the company's folder, after the message file's.
            QProcess killed;
            const QString mail =
                QFileInfo(m_layout.documentsFolder).canonicalFilePath() + QStringLiteral("/Companies/Northgate Developments/Mail/Inbox");
            ASSERT_TRUE(startStopped(killed, QStringLiteral("AUTO_FILEALL_MAILBOXID=1"), QStringLiteral("name-into:%1:2").arg(mail)));
            ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
            ASSERT_TRUE(killed.waitForFinished(30000));
            ASSERT_TRUE(QFile::exists(plan));
            ASSERT_FALSE(QFile::exists(message));
            ASSERT_TRUE(QFile::remove(held));
        } else {
            ASSERT_TRUE(QFile::remove(held));
        }
        QByteArray other = bytes;
        if (!c.sameBytes)
            other.replace("rev C", "rev D");
        plantFile(held, other, 0);
        const QString otherIdentity = fileIdentityText(held);
        if (c.unallocated)
            allocate(emailId, 0);

        const auto [exit, output] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
        EXPECT_EQ(exit, 0) << output.toStdString();
        if (!c.sameBytes) {
            // The file put there stays, the very file with its bytes, and no row names it elsewhere.
            EXPECT_EQ(contentOf(held), other);
            EXPECT_EQ(fileIdentityText(held), otherIdentity);
            EXPECT_TRUE(documentFilesHolding(other).isEmpty()) << documentFilesHolding(other).join(' ').toStdString();
        }
        const QVariantMap after = emailRow(emailId);
        EXPECT_EQ(after.value(QStringLiteral("FiledStatusID")).toInt(), c.filed ? 2 : c.unallocated ? 3 : 1)
            << output.toStdString() << after.value(QStringLiteral("FilingNote")).toString().toStdString()
            << contentOf(m_layout.logFolder + QStringLiteral("agent/Log2.txt")).toStdString();
        const QVariantMap attachment = attachmentRow(emailId);
        const QString named = after.value(QStringLiteral("EmailDocPath")).toString() + attachment.value(QStringLiteral("FileName")).toString();
        if (c.filed) {
            // One copy of the attachment in the documents, the one the row names, known by its identity.
            EXPECT_NE(QFileInfo(named).canonicalFilePath(), QFileInfo(held).canonicalFilePath());
            EXPECT_FALSE(QFile::exists(held));
            EXPECT_EQ(contentOf(named), bytes);
            EXPECT_EQ(documentFilesHolding(bytes).size(), 1) << documentFilesHolding(bytes).join(' ').toStdString();
            EXPECT_EQ(fileIdentityText(named), attachment.value(QStringLiteral("FileIdentity")).toString());
            EXPECT_TRUE(unnamedFiles(m_layout.documentsFolder).isEmpty()) << unnamedFiles(m_layout.documentsFolder).join(' ').toStdString();
            EXPECT_TRUE(QDir(planFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        } else {
            // Unfiled, the row saying which file and why; nothing set aside as refused.
            const QString note = after.value(QStringLiteral("FilingNote")).toString();
            EXPECT_TRUE(note.contains(held) && note.contains(QStringLiteral("does not hold the bytes the import saved of it")))
                << note.toStdString();
            EXPECT_EQ(named, held);
            EXPECT_EQ(QFile::exists(plan), c.left != Left::Nothing);
            EXPECT_TRUE(QDir(planFolder()).entryList({QStringLiteral("*.refused-*")}, QDir::Files).isEmpty());
            if (c.left == Left::Nothing) {
                EXPECT_TRUE(QFile::exists(message));
                EXPECT_TRUE(documentFilesHolding(contentOf(message)).isEmpty());
            }
            // The e-mail's own copy stays where the killed run moved it.
            if (c.unallocated) {
                EXPECT_EQ(documentFilesHolding(bytes).size(), 1);
            }
        }
        EXPECT_TRUE(filesNamedByTwoEmails().isEmpty()) << filesNamedByTwoEmails().join(QLatin1Char(' ')).toStdString();
        m_otherFileSystem.reset();
    }
}

// An attachment whose holding file is gone before its e-mail is filed (a hand tidying the share, a
// virus scanner's quarantine): the e-mail is filed without it, its note and the log say which file
// was missing, and its row names no file from then on, so that it names no other e-mail's file of
// that name where its message file went: with another mailbox's e-mail, imported in the same window
// under the same name, filed there before, and without.
TEST_F(ImportProcess, AnAttachmentGoneBeforeFilingIsSaidAndItsRowNamesNoOtherFile)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another e-mail's file of that name where it goes" : "no file of that name where it goes");
        makeOffice(m_tmp.path() + (another ? QStringLiteral("/office-another") : QStringLiteral("/office-alone")));
        if (HasFatalFailure())
            return;
        demo::OfficeBuilder office(m_layout.root);
        int stamp = 0;
        const qint64 clock = stampWindowMoment(stamp);
        const QString heldName = QStringLiteral("f0_%1.bin").arg(stamp);
        const QByteArray ownBytes = "Alex's copy of the survey data";
        const QByteArray otherBytes = "Colleague's survey data, other";
        const std::pair<QString, QString> tom{QStringLiteral("Tom Reilly"), QStringLiteral("tom.reilly@northgate-dev.example")};
        const qint64 northgate = companyId(QStringLiteral("Northgate Developments Ltd"));
        qint64 otherEmail = 0;
        if (another) {
            const Result<qint64> user = office.addUser(QStringLiteral("colleague2"), QStringLiteral("Colleague"), QStringLiteral("2"),
                                                       QStringLiteral("colleague2@harbourvale.example"), false);
            ASSERT_TRUE(user) << user.errorText().toStdString();
            const Result<qint64> mailbox = office.addMailbox(user.value(), QStringLiteral("Colleague 2"),
                                                             QStringLiteral("colleague2@harbourvale.example"), QStringLiteral("colleague2"));
            ASSERT_TRUE(mailbox && mailbox.value() == 2);
            deliverWith(office, QStringLiteral("colleague2"), QStringLiteral("Survey data two"), tom, {{QStringLiteral("f0.bin"), otherBytes}});
            const auto [imported, output] = runLineAt(QStringLiteral("AUTO_IMPORT_MAILBOXID=2"), clock);
            ASSERT_EQ(imported, 0) << output.toStdString();
            otherEmail = emailWithSubject(QStringLiteral("Survey data two"));
            ASSERT_EQ(attachmentRow(otherEmail).value(QStringLiteral("FileName")).toString(), heldName);
            allocate(otherEmail, northgate);
            const auto [filed, filedOutput] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=2"));
            ASSERT_EQ(filed, 0) << filedOutput.toStdString();
            ASSERT_EQ(emailRow(otherEmail).value(QStringLiteral("FiledStatusID")).toInt(), 2);
        }
        deliverWith(office, QStringLiteral("alex.morgan"), QStringLiteral("Survey data one"), tom, {{QStringLiteral("f0.bin"), ownBytes}});
        const auto [imported, importOutput] = runLineAt(QStringLiteral("AUTO_IMPORT_MAILBOXID=1"), clock);
        ASSERT_EQ(imported, 0) << importOutput.toStdString();
        const qint64 emailId = emailWithSubject(QStringLiteral("Survey data one"));
        ASSERT_GT(emailId, 0);
        ASSERT_EQ(attachmentRow(emailId).value(QStringLiteral("FileName")).toString(), heldName);
        const QString held = emailRow(emailId).value(QStringLiteral("EmailDocPath")).toString() + heldName;
        ASSERT_TRUE(QFile::remove(held));
        allocate(emailId, northgate);

        const auto [exit, output] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
        EXPECT_EQ(exit, 0) << output.toStdString();
        const QVariantMap row = emailRow(emailId);
        EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 2) << output.toStdString();
        const QString note = row.value(QStringLiteral("FilingNote")).toString();
        EXPECT_TRUE(note.contains(held) && note.contains(QStringLiteral("missing"))) << note.toStdString();
        const QByteArray log = contentOf(m_layout.logFolder + QStringLiteral("agent/Log2.txt"));
        EXPECT_TRUE(log.contains((QStringLiteral("The attachment file ") + held + QStringLiteral(" of the e-mail")).toUtf8()))
            << log.toStdString();
        EXPECT_TRUE(attachmentRow(emailId).value(QStringLiteral("FileName")).isNull());
        const QString filedAs = row.value(QStringLiteral("EmailDocPath")).toString() + heldName;
        if (another) {
            EXPECT_EQ(contentOf(filedAs), otherBytes);
            EXPECT_EQ(emailRow(otherEmail).value(QStringLiteral("EmailDocPath")).toString() +
                          attachmentRow(otherEmail).value(QStringLiteral("FileName")).toString(),
                      filedAs);
        } else {
            EXPECT_FALSE(QFile::exists(filedAs));
        }
        EXPECT_TRUE(filesNamedByTwoEmails().isEmpty()) << filesNamedByTwoEmails().join(QLatin1Char(' ')).toStdString();
        expectRowsNameFiles();
        EXPECT_TRUE(unnamedFiles(m_layout.documentsFolder).isEmpty()) << unnamedFiles(m_layout.documentsFolder).join(' ').toStdString();
        // The CRM action of the e-mail lists no file for the attachment that was missing; the other
        // mailbox's action lists its attachment, which was there.
        const auto actionFiles = [&](const QVariant &actionId) {
            QStringList names;
            Result<Database> action = Database::open(m_layout.actionFile());
            EXPECT_TRUE(action);
            const Result<QList<QVariantMap>> rows =
                action ? action.value().query(QStringLiteral("SELECT FileName FROM ActionFile WHERE ActionID = ? ORDER BY ActionFileID"),
                                              {actionId})
                       : Result<QList<QVariantMap>>(action.error());
            EXPECT_TRUE(rows) << rows.errorText().toStdString();
            for (const QVariantMap &file : rows.valueOr({}))
                names << (file.value(QStringLiteral("FileName")).isNull() ? QStringLiteral("(no name)")
                                                                          : file.value(QStringLiteral("FileName")).toString());
            return names;
        };
        ASSERT_FALSE(row.value(QStringLiteral("ActionID")).isNull());
        EXPECT_EQ(actionFiles(row.value(QStringLiteral("ActionID"))).join(QLatin1Char(' ')).toStdString(), "") << output.toStdString();
        if (another) {
            ASSERT_FALSE(emailRow(otherEmail).value(QStringLiteral("ActionID")).isNull());
            EXPECT_EQ(actionFiles(emailRow(otherEmail).value(QStringLiteral("ActionID"))).join(QLatin1Char(' ')).toStdString(),
                      heldName.toStdString());
        }
    }
}

// The plans a stopped filing left are cleared when the next run of the mailbox starts, whatever it
// is to do: one that finds an attachment gone writes so on the e-mail's row, and one that finds
// nothing gone leaves the row's note as it stands. Two stopped filings: one of an e-mail whose
// attachment was gone, stopped after it was saved with that note and before its plan went; one of
// a filed e-mail's attachment alone (filed while attachment filing was off, then set ready again),
// stopped before its move, after which the attachment went and the e-mail was taken back.
TEST_F(ImportProcess, ALeftPlanClearedAtARunsStartSaysOnlyWhatWasGone)
{
    for (const bool attachmentsAlone : {false, true}) {
        SCOPED_TRACE(attachmentsAlone ? "a filing of the attachment alone, stopped before its move"
                                      : "a filing without its gone attachment, stopped after it was saved");
        makeOffice(m_tmp.path() + (attachmentsAlone ? QStringLiteral("/office-attachment") : QStringLiteral("/office-saved")));
        if (HasFatalFailure())
            return;
        demo::OfficeBuilder office(m_layout.root);
        const qint64 northgate = companyId(QStringLiteral("Northgate Developments Ltd"));
        if (attachmentsAlone) {
            ASSERT_TRUE(office.setParam(QStringLiteral("Explore_FileAttachments_Inbox"), 0));
        }
        deliverWith(office, QStringLiteral("alex.morgan"), QStringLiteral("Levels survey"),
                    {QStringLiteral("Tom Reilly"), QStringLiteral("tom.reilly@northgate-dev.example")},
                    {{QStringLiteral("levels.bin"), "The levels of plot 4"}});
        const auto [imported, importOutput] = runLine(QStringLiteral("AUTO_IMPORT_MAILBOXID=1"));
        ASSERT_EQ(imported, 0) << importOutput.toStdString();
        const qint64 emailId = emailWithSubject(QStringLiteral("Levels survey"));
        ASSERT_GT(emailId, 0);
        const QString held =
            emailRow(emailId).value(QStringLiteral("EmailDocPath")).toString() + attachmentRow(emailId).value(QStringLiteral("FileName")).toString();
        ASSERT_TRUE(QFileInfo(held).isFile()) << held.toStdString();
        const QString plan = planFolder() + QString::number(emailId) + QStringLiteral(".plan");
        allocate(emailId, northgate);

        QProcess stopped;
        if (attachmentsAlone) {
            const auto [filed, filedOutput] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
            ASSERT_EQ(filed, 0) << filedOutput.toStdString();
            ASSERT_EQ(emailRow(emailId).value(QStringLiteral("FiledStatusID")).toInt(), 2);
            ASSERT_TRUE(QFileInfo(held).isFile());
            execute(m_layout.mainFile(), QStringLiteral("UPDATE Param SET ParamValue = '-1' WHERE ParamName = 'Explore_FileAttachments_Inbox'"));
            allocate(emailId, northgate);
            const QString mail =
                QFileInfo(m_layout.documentsFolder).canonicalFilePath() + QStringLiteral("/Companies/Northgate Developments/Mail/Inbox");
            ASSERT_TRUE(startStopped(stopped, QStringLiteral("AUTO_FILEALL_MAILBOXID=1"), QStringLiteral("name-into:%1:1").arg(mail)));
        } else {
            ASSERT_TRUE(QFile::remove(held));
            ASSERT_TRUE(startStopped(stopped, QStringLiteral("AUTO_FILEALL_MAILBOXID=1"), QStringLiteral("rename-from:.plan:1")));
        }
        ::kill(static_cast<pid_t>(stopped.processId()), SIGKILL);
        ASSERT_TRUE(stopped.waitForFinished(30000));
        ASSERT_TRUE(QFile::exists(plan));
        if (attachmentsAlone) {
            ASSERT_TRUE(QFile::remove(held));
            allocate(emailId, 0);
            ASSERT_TRUE(emailRow(emailId).value(QStringLiteral("FilingNote")).isNull());
        } else {
            const QVariantMap saved = emailRow(emailId);
            ASSERT_EQ(saved.value(QStringLiteral("FiledStatusID")).toInt(), 2);
            ASSERT_TRUE(saved.value(QStringLiteral("FilingNote")).toString().contains(held))
                << saved.value(QStringLiteral("FilingNote")).toString().toStdString();
        }

        const auto [exit, output] = runLine(QStringLiteral("AUTO_IMPORT_MAILBOXID=1"));
        EXPECT_EQ(exit, 0) << output.toStdString();
        EXPECT_FALSE(QFile::exists(plan));
        const QString note = emailRow(emailId).value(QStringLiteral("FilingNote")).toString();
        EXPECT_EQ(note.toStdString(), QStringLiteral("its attachment file \"%1\" was missing, so it was filed without it").arg(held).toStdString())
            << output.toStdString();
        EXPECT_TRUE(attachmentRow(emailId).value(QStringLiteral("FileName")).isNull());
        const QVariantMap row = emailRow(emailId);
        EXPECT_TRUE(QFileInfo(row.value(QStringLiteral("EmailDocPath")).toString() + row.value(QStringLiteral("EmailDocFileName")).toString())
                        .isFile());
        EXPECT_FALSE(QFile::exists(row.value(QStringLiteral("EmailDocPath")).toString() + QFileInfo(held).fileName()));
        EXPECT_TRUE(unnamedFiles(m_layout.documentsFolder).isEmpty()) << unnamedFiles(m_layout.documentsFolder).join(' ').toStdString();
    }
}

// A run killed after it made the settings file's lock and before it wrote a byte into it leaves
// the lock file empty. No program holds it: the next run takes it at once, writes its settings and
// ends 0, with no word of another program, and no lock file stays behind.
TEST_F(ImportProcess, ASettingsLockAKilledRunLeftEmptyIsTakenAtOnce)
{
    makeOffice(m_tmp.path() + QStringLiteral("/office"));
    if (HasFatalFailure())
        return;
    const QString settings = QFileInfo(m_layout.agentFolder + QStringLiteral("ZymAgent.Ini")).canonicalFilePath();
    const QString lock = settings + QStringLiteral(".lock");
    QProcess killed;
    ASSERT_TRUE(startStopped(killed, QStringLiteral("AUTO_IMPORT_ImportNeeded_MAILBOXID=1"), QStringLiteral("write:%1:1").arg(lock)));
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(30000));
    ASSERT_TRUE(QFileInfo(lock).isFile());
    ASSERT_EQ(QFileInfo(lock).size(), 0);
    const QByteArray before = contentOf(settings);

    const auto [exit, output] = runLine(QStringLiteral("AUTO_IMPORT_ImportNeeded_MAILBOXID=1"));
    EXPECT_EQ(exit, 0) << output.toStdString();
    const QByteArray log = contentOf(m_layout.logFolder + QStringLiteral("agent/Log2.txt"));
    for (const QByteArray &said : {output.toUtf8(), log}) {
        EXPECT_FALSE(said.contains("another program holds it")) << said.toStdString();
        EXPECT_FALSE(said.contains("Cannot write the settings file")) << said.toStdString();
    }
    EXPECT_NE(contentOf(settings), before);
    EXPECT_TRUE(contentOf(settings).contains("LastImported_MsgDateTime_Inbox")) << contentOf(settings).toStdString();
    EXPECT_FALSE(QFile::exists(lock));
    expectEveryMessageOnce();
}

// The write probe a run makes in its program folder (to learn that it may write there) is a
// temporary file of its own: a run killed before it removed it leaves it, and the next run clears
// it; a probe a run still at work holds stays.
TEST_F(ImportProcess, AWriteProbeAKilledRunLeftGoesAtTheNextRun)
{
    makeOffice(m_tmp.path() + QStringLiteral("/office"));
    if (HasFatalFailure())
        return;
    const QString folder = QFileInfo(m_layout.agentFolder).canonicalFilePath();
    QProcess killed;
    ASSERT_TRUE(startStopped(killed, QStringLiteral("AUTO_IMPORT_ImportNeeded_MAILBOXID=1"),
                             QStringLiteral("unlink:%1/.zym-write-probe-:1").arg(folder)));
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(30000));
    const QStringList left = QDir(folder).entryList({QStringLiteral(".zym-write-probe-*")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1) << filesIn(folder).join(QLatin1Char(' ')).toStdString();

    const QString live = folder + QStringLiteral("/.zym-write-probe-workstation2-4242-1");
    plantFile(live, QByteArray(), 0);
    const int held = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const QString output = runAgent();
    EXPECT_EQ(m_exit, 0) << output.toStdString();
    expectEveryMessageOnce();
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral(".zym-write-probe-*")}, QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(live).fileName()});
    ::close(held);
    runAgent();
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral(".zym-write-probe-*")}, QDir::Files | QDir::Hidden).isEmpty());
}

// A filing killed after it wrote a message's new text into its folder's tmp/ and before it swapped
// it in leaves the copy there. Mail programs deliver through tmp/ too, so a copy is taken for left
// only once it has not changed for 36 hours: a run soon after leaves it, as does a run 35 hours
// later; a run 37 hours later clears it.
TEST_F(ImportProcess, ACopyAKilledFilingLeftInTheMailStoresTmpGoesOnceNoDeliveryCanStillBeWritingIt)
{
    const auto [emailId, held] = importedReadyEmail();
    if (HasFailure())
        return;
    const QString uniqueId = emailRow(emailId).value(QStringLiteral("OutlookMsgUniqueID")).toString();
    QString messageFolder;
    QDirIterator it(m_layout.mailFolder + QStringLiteral("alex.morgan"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext() && messageFolder.isEmpty()) {
        const QFileInfo file(it.next());
        if (file.fileName().section(QLatin1Char(':'), 0, 0) == uniqueId)
            messageFolder = file.dir().canonicalPath();
    }
    ASSERT_FALSE(messageFolder.isEmpty());
    const QString tmp = QFileInfo(messageFolder).path() + QStringLiteral("/tmp");

    QProcess killed;
    ASSERT_TRUE(startStopped(killed, QStringLiteral("AUTO_FILEALL_MAILBOXID=1"), QStringLiteral("name-into:%1:1").arg(messageFolder)));
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(30000));
    const QStringList left = QDir(tmp).entryList(QDir::Files | QDir::Hidden);
    ASSERT_FALSE(left.isEmpty());

    const auto [soon, soonOutput] = runLine(QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1"));
    EXPECT_EQ(soon, 0) << soonOutput.toStdString();
    for (const QString &name : left)
        EXPECT_TRUE(QFile::exists(tmp + QLatin1Char('/') + name)) << name.toStdString();

    // A run with its clock that many hours ahead.
    const auto runLater = [&](int hours) {
        QProcess later;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZYM_TEST_STOPAT));
        environment.insert(QStringLiteral("ZYM_TEST_CLOCK_AHEAD"), QString::number(hours * 3600));
        later.setProcessEnvironment(environment);
        later.setWorkingDirectory(m_layout.agentFolder);
        later.setProcessChannelMode(QProcess::MergedChannels);
        later.start(m_agent, {QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1")});
        ASSERT_TRUE(later.waitForFinished(120000));
        EXPECT_EQ(later.exitCode(), 0) << later.readAll().toStdString();
    };
    runLater(35);
    for (const QString &name : left)
        EXPECT_TRUE(QFile::exists(tmp + QLatin1Char('/') + name)) << name.toStdString();
    runLater(37);
    for (const QString &name : left)
        EXPECT_FALSE(QFile::exists(tmp + QLatin1Char('/') + name)) << name.toStdString();
    EXPECT_EQ(emailRow(emailId).value(QStringLiteral("FiledStatusID")).toInt(), 2);
}

// The plans of the e-mail set aside as refused, by name.
QStringList refusedPlansIn(const QString &planFolder, qint64 emailId)
{
    QStringList names = QDir(planFolder).entryList({QString::number(emailId) + QStringLiteral(".plan.refused-*")}, QDir::Files);
    names.sort();
    return names;
}

// Where the filed e-mail's attachment of that name lies: the one file of the name in the e-mail's
// folder or below it; empty when there is not exactly one.
QString filedAttachment(const QString &emailFolder, const QString &name)
{
    QStringList found;
    QDirIterator it(emailFolder, {name}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found.size() == 1 ? found.first() : QString();
}

// A plan refused earlier and set aside goes, with a line in the log, once the e-mail is filed as it
// meant: each file where the plan sends it, and the rows naming it there. One that sends a file
// anywhere else stays for the administrator, even where the file there is the e-mail's own (a
// second name of the filed file, as a backup tool or a hand in the share makes one): the rows name
// another place than the plan, so its refusal may still say something true.
TEST_F(ImportProcess, ARefusedPlanGoesAsMootOnlyWhereItDescribesTheFilingTheRowsName)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    const Drawing d = theDrawingAloneReady();
    ASSERT_GT(d.emailId, 0);
    const auto [filedExit, filing] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    ASSERT_EQ(filedExit, 0) << filing.toStdString();
    const QVariantMap row = emailRow(d.emailId);
    ASSERT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 2);
    const QString message = row.value(QStringLiteral("EmailDocPath")).toString() + row.value(QStringLiteral("EmailDocFileName")).toString();
    ASSERT_TRUE(message.startsWith(m_layout.documentsFolder)) << message.toStdString();
    const QString attachment = filedAttachment(row.value(QStringLiteral("EmailDocPath")).toString(), QFileInfo(d.heldNote).fileName());
    ASSERT_FALSE(attachment.isEmpty());
    // Second names of the filed files, in the folders they lie in.
    const QString messageTwin = QFileInfo(message).path() + QStringLiteral("/drawing issue 0 (second name).eml");
    const QString attachmentTwin = QFileInfo(attachment).path() + QStringLiteral("/drawing-0 (second name).pdf");
    ASSERT_EQ(::link(QFile::encodeName(message).constData(), QFile::encodeName(messageTwin).constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(attachment).constData(), QFile::encodeName(attachmentTwin).constData()), 0);

    const struct {
        const char *name;
        QString messageTo;
        QString noteTo;
        bool stays;
    } cases[] = {
        {"as the e-mail was filed", message, attachment, false},
        {"its message to a second name of the filed message", messageTwin, attachment, true},
        {"its attachment to a second name of the filed attachment", message, attachmentTwin, true},
    };
    QStringList staying;
    QString moot;
    int second = 0;
    for (const auto &c : cases) {
        const QString name = QString::number(d.emailId) + QStringLiteral(".plan.refused-20260301-1015%1").arg(second++, 2, 10, QLatin1Char('0'));
        m_tmp.write(QDir(m_tmp.path()).relativeFilePath(planFolder() + name), drawingPlanText(d, c.messageTo, c.noteTo));
        if (c.stays)
            staying << name;
        else
            moot = name;
    }

    const auto [exit, output] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    EXPECT_EQ(exit, 0) << output.toStdString();
    EXPECT_EQ(refusedPlansIn(planFolder(), d.emailId), staying) << refusedPlansIn(planFolder(), d.emailId).join(' ').toStdString();
    const QByteArray log = contentOf(m_layout.logFolder + QStringLiteral("agent/Log2.txt"));
    EXPECT_TRUE(log.contains((QLatin1Char('/') + moot + QStringLiteral(", refused earlier, was taken away")).toUtf8())) << log.toStdString();
    for (const QString &name : std::as_const(staying))
        EXPECT_FALSE(log.contains((name + QStringLiteral(", refused earlier")).toUtf8())) << name.toStdString();
    // Nothing else changed: the e-mail filed as it was, its files and their second names in place.
    EXPECT_EQ(emailRow(d.emailId).value(QStringLiteral("FiledStatusID")).toInt(), 2);
    EXPECT_EQ(fileIdentityText(messageTwin), fileIdentityText(message));
    EXPECT_EQ(fileIdentityText(attachmentTwin), fileIdentityText(attachment));
    // The next run leaves the rest as they are.
    const auto [again, said] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    EXPECT_EQ(again, 0) << said.toStdString();
    EXPECT_EQ(refusedPlansIn(planFolder(), d.emailId), staying) << refusedPlansIn(planFolder(), d.emailId).join(' ').toStdString();
}

// A plan refused earlier stays while an unfile of its e-mail is under way, though the e-mail is
// filed as it meant: the filer has written the unfile's plan and is taking the e-mail's files back,
// so the filing the refusal was about is being undone. Here a filing run is held once its batch is
// saved (the e-mail filed as the refused plan meant), the filer begins the unfile then, and the run
// goes on to its end: the refused plan stays. Once the unfile is given up (its plan gone, the e-mail
// filed as it was), the next run takes the refusal away.
TEST_F(ImportProcess, ARefusedPlanStaysWhileAnUnfileOfItsEmailIsUnderWay)
{
    if (!fileSystemMarksFiles(m_tmp.path()))
        GTEST_SKIP() << withoutFileMarks(m_tmp.path());
    const Drawing d = theDrawingAloneReady();
    ASSERT_GT(d.emailId, 0);
    const QString id = QString::number(d.emailId);
    const QString plan = planFolder() + id + QStringLiteral(".plan");

    // A filing stopped once its plan is written, before it moved a file: that plan, as a run
    // that refused it set it aside.
    const QString mail = QFileInfo(m_layout.documentsFolder).canonicalFilePath() + QStringLiteral("/Companies/Northgate Developments/Mail/Inbox");
    QProcess stopped;
    ASSERT_TRUE(startStopped(stopped, QStringLiteral("AUTO_FILEALL_MAILBOXID=1"), QStringLiteral("name-into:%1:1").arg(mail)));
    const QByteArray planned = contentOf(plan);
    ::kill(static_cast<pid_t>(stopped.processId()), SIGKILL);
    ASSERT_TRUE(stopped.waitForFinished(30000));
    ASSERT_FALSE(planned.isEmpty());
    const QString refused = id + QStringLiteral(".plan.refused-20260301-101500");
    m_tmp.write(QDir(m_tmp.path()).relativeFilePath(planFolder() + refused), planned);
    ASSERT_EQ(emailRow(d.emailId).value(QStringLiteral("FiledStatusID")).toInt(), 1);

    // The next filing, held once its batch is saved, before it lets its plan go.
    QProcess held;
    ASSERT_TRUE(startStopped(held, QStringLiteral("AUTO_FILEALL_MAILBOXID=1"), QStringLiteral("rename-from:.plan:1")));
    const QVariantMap row = emailRow(d.emailId);
    ASSERT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 2);
    const QString holding = QFileInfo(d.held).path() + QLatin1Char('/');
    const QString message = row.value(QStringLiteral("EmailDocPath")).toString() + row.value(QStringLiteral("EmailDocFileName")).toString();
    const QString attachment = filedAttachment(row.value(QStringLiteral("EmailDocPath")).toString(), QFileInfo(d.heldNote).fileName());
    ASSERT_FALSE(attachment.isEmpty());
    // The refused plan describes this filing.
    const QJsonArray moves = QJsonDocument::fromJson(planned).object().value(QStringLiteral("Moves")).toArray();
    ASSERT_EQ(moves.size(), 2);
    ASSERT_EQ(moves.at(0).toObject().value(QStringLiteral("Destination")).toString(), message);
    ASSERT_EQ(moves.at(1).toObject().value(QStringLiteral("Destination")).toString(), attachment);
    // The filer begins to unfile the e-mail: its plan, written before its first copy, takes the
    // copies it is to make in the holding folder back to where the e-mail was filed.
    const QJsonArray unfileMoves{
        QJsonObject{{QStringLiteral("Source"), holding + QFileInfo(message).fileName()},
                    {QStringLiteral("Destination"), message},
                    {QStringLiteral("EmailFileID"), 0}},
        QJsonObject{{QStringLiteral("Source"), holding + QFileInfo(attachment).fileName()},
                    {QStringLiteral("Destination"), attachment},
                    {QStringLiteral("EmailFileID"), d.attachmentId}}};
    const QString unfile = planFolder() + id + QStringLiteral(".unfile");
    m_tmp.write(QDir(m_tmp.path()).relativeFilePath(unfile),
                QJsonDocument(QJsonObject{{QStringLiteral("EmailID"), d.emailId}, {QStringLiteral("Moves"), unfileMoves}}).toJson());

    const QString output = goOn(held);
    EXPECT_EQ(m_exit, 0) << output.toStdString();
    EXPECT_EQ(refusedPlansIn(planFolder(), d.emailId), QStringList{refused})
        << refusedPlansIn(planFolder(), d.emailId).join(' ').toStdString();
    EXPECT_TRUE(QFile::exists(unfile));
    EXPECT_FALSE(QFile::exists(plan));

    // The unfile given up before its first copy: its plan goes, and the e-mail is filed as it was.
    ASSERT_TRUE(QFile::remove(unfile));
    const auto [exit, said] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    EXPECT_EQ(exit, 0) << said.toStdString();
    EXPECT_EQ(refusedPlansIn(planFolder(), d.emailId), QStringList())
        << refusedPlansIn(planFolder(), d.emailId).join(' ').toStdString();
    EXPECT_TRUE(contentOf(m_layout.logFolder + QStringLiteral("agent/Log2.txt"))
                    .contains((QLatin1Char('/') + refused + QStringLiteral(", refused earlier, was taken away")).toUtf8()));
}

// A file at a filing source, where the e-mail's row names it, is the e-mail's only while it holds
// the bytes its row records: the e-mail's own message file changed in place (the very file, its
// identity as recorded), one whose row records its bytes and no identity, and an attachment changed
// in place, each with other bytes of the same size, is not moved. The e-mail waits, its note says
// which file and why, the file stays as it is and no document holds its bytes; an e-mail whose
// files are as imported is filed beside them.
TEST_F(ImportProcess, AFilingSourceMovesOnlyWhileItHoldsTheBytesItsRowRecords)
{
    struct Case {
        const char *name;
        bool message;          // the message file, else the attachment
        bool withoutIdentity;  // the row records the file's bytes and no identity
    };
    const Case cases[] = {{"its message file changed in place", true, false},
                          {"its message file, the row recording no identity", true, true},
                          {"its attachment changed in place", false, false}};
    const int count = static_cast<int>(std::size(cases));
    const qint64 northgate = officeWithDrawings(count + 1, false, QStringLiteral("office"));
    if (HasFatalFailure() || northgate == 0)
        return;
    QList<QByteArray> changed;
    for (int i = 0; i < count; ++i) {
        const Case c = cases[i];
        const Drawing d = drawing(i);
        ASSERT_GT(d.emailId, 0);
        const QString source = c.message ? d.held : d.heldNote;
        const QString identity = fileIdentityText(source);
        QByteArray bytes = contentOf(source);
        ASSERT_FALSE(bytes.isEmpty());
        bytes[bytes.size() - 2] = static_cast<char>(bytes.at(bytes.size() - 2) ^ 0x20);
        {
            // Written over in place: the very file the import wrote, its bytes others of the same size.
            QFile file(source);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.write(bytes) == bytes.size());
        }
        ASSERT_EQ(fileIdentityText(source), identity);
        if (c.withoutIdentity)
            execute(m_layout.emailFile(), QStringLiteral("UPDATE Email SET EmailDocIdentity = NULL WHERE EmailID = ?"), {d.emailId});
        allocate(d.emailId, northgate);
        changed << bytes;
    }
    const Drawing asImported = drawing(count);
    allocate(asImported.emailId, northgate);

    const auto [exit, output] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    for (int i = 0; i < count; ++i) {
        const Case c = cases[i];
        SCOPED_TRACE(c.name);
        const Drawing d = drawing(i);
        const QString source = c.message ? d.held : d.heldNote;
        const QVariantMap row = emailRow(d.emailId);
        EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 1) << output.toStdString();
        const QString note = row.value(QStringLiteral("FilingNote")).toString();
        EXPECT_TRUE(note.contains(source) && note.contains(QStringLiteral("does not hold the bytes the import saved of it")))
            << note.toStdString();
        EXPECT_EQ(contentOf(source), changed.at(i));
        EXPECT_EQ(documentFilesHolding(changed.at(i)), QStringList());
        EXPECT_FALSE(QFile::exists(planFolder() + QString::number(d.emailId) + QStringLiteral(".plan")));
    }
    EXPECT_EQ(emailRow(asImported.emailId).value(QStringLiteral("FiledStatusID")).toInt(), 2) << output.toStdString();
}

// An e-mail whose message file is not where its row names it, in a folder that is not there (the
// holding folder taken away by hand, as a partial restore leaves it), is not filed: its file may lie
// in the office under another path. It waits, and its note says which file was looked for, where,
// and what to do; once the folder is back, the next run files it with its own bytes.
TEST_F(ImportProcess, AnEmailWhoseFolderIsNotThereWaitsWithANoteAndIsFiledOnceItIsBack)
{
    const Drawing d = theDrawingAloneReady();
    if (HasFatalFailure() || d.emailId == 0)
        return;
    const QByteArray message = contentOf(d.held);
    ASSERT_FALSE(message.isEmpty());
    const QString holding = inboundHoldingFolder();
    ASSERT_TRUE(QDir().rename(holding, holding + QStringLiteral("-away")));

    const auto [first, firstOutput] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    const QVariantMap waiting = emailRow(d.emailId);
    EXPECT_EQ(waiting.value(QStringLiteral("FiledStatusID")).toInt(), 1) << firstOutput.toStdString();
    const QString note = waiting.value(QStringLiteral("FilingNote")).toString();
    EXPECT_TRUE(note.contains(QStringLiteral("its message file \"%1\" was looked for in").arg(d.held)) &&
                note.contains(QStringLiteral("which is not there")) && note.contains(QStringLiteral("put it back there")))
        << note.toStdString();
    EXPECT_EQ(documentFilesHolding(message), QStringList());

    ASSERT_TRUE(QDir().rename(holding + QStringLiteral("-away"), holding));
    const auto [second, secondOutput] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    EXPECT_EQ(second, 0) << secondOutput.toStdString();
    const QVariantMap filed = emailRow(d.emailId);
    EXPECT_EQ(filed.value(QStringLiteral("FiledStatusID")).toInt(), 2) << secondOutput.toStdString();
    EXPECT_EQ(contentOf(filed.value(QStringLiteral("EmailDocPath")).toString() + filed.value(QStringLiteral("EmailDocFileName")).toString()),
              message);
}

// The settings name a new folder for the companies' documents to come, the old one staying where it
// is with the e-mails filed into it: the rows of those e-mails keep naming their files where they
// are, and the next e-mail is filed into the new folder.
TEST_F(ImportProcess, ANewCompanyFolderNamedForWhatComesLeavesTheFiledEmailsWhereTheyAre)
{
    const qint64 northgate = officeWithDrawings(2, false, QStringLiteral("office"));
    if (HasFatalFailure() || northgate == 0)
        return;
    execute(m_layout.emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 3, ReadyToFileYN = 0 WHERE FiledStatusID = 1"));
    const Drawing before = drawing(0);
    const Drawing after = drawing(1);
    allocate(before.emailId, northgate);
    const auto [first, firstOutput] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    ASSERT_EQ(emailRow(before.emailId).value(QStringLiteral("FiledStatusID")).toInt(), 2) << firstOutput.toStdString();
    const QString filedFolder = emailRow(before.emailId).value(QStringLiteral("EmailDocPath")).toString();
    const QString filed = filedFolder + emailRow(before.emailId).value(QStringLiteral("EmailDocFileName")).toString();
    ASSERT_TRUE(QFileInfo(filed).isFile()) << filed.toStdString();

    const QString newCompanies = m_tmp.path() + QStringLiteral("/new-documents/Companies/");
    ASSERT_TRUE(QDir().mkpath(newCompanies));
    execute(m_layout.mainFile(), QStringLiteral("UPDATE Param SET ParamValue = ? WHERE ParamName = 'DocPathCompany'"), {newCompanies});
    allocate(after.emailId, northgate);
    const auto [second, secondOutput] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    EXPECT_EQ(second, 0) << secondOutput.toStdString();
    EXPECT_EQ(emailRow(before.emailId).value(QStringLiteral("EmailDocPath")).toString(), filedFolder);
    EXPECT_TRUE(QFileInfo(filed).isFile());
    const QVariantMap row = emailRow(after.emailId);
    EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 2) << secondOutput.toStdString();
    EXPECT_TRUE(row.value(QStringLiteral("EmailDocPath")).toString().startsWith(newCompanies))
        << row.value(QStringLiteral("EmailDocPath")).toString().toStdString();
}

// A holding file that another e-mail's row names too (two e-mails of an office older than the
// holding names kept apart, each naming one attachment file with the very bytes of both) is not
// moved for the e-mail filed: it is the other e-mail's file as much, whatever it holds. The e-mail
// waits, its note saying which file and why; both rows still name the file, which stays.
TEST_F(ImportProcess, AHoldingFileAnotherEmailsRowNamesIsNotMovedForThisOne)
{
    makeOffice(m_tmp.path() + QStringLiteral("/office"));
    if (HasFatalFailure())
        return;
    demo::OfficeBuilder office(m_layout.root);
    const QByteArray bytes = "The same site plan, sent twice";
    for (const QString &subject : {QStringLiteral("Site plan"), QStringLiteral("Site plan again")})
        deliverWith(office, QStringLiteral("alex.morgan"), subject,
                    {QStringLiteral("Tom Reilly"), QStringLiteral("tom.reilly@northgate-dev.example")}, {{QStringLiteral("plan.pdf"), bytes}});
    const auto [imported, importOutput] = runLine(QStringLiteral("AUTO_IMPORT_MAILBOXID=1"));
    ASSERT_EQ(imported, 0) << importOutput.toStdString();
    const qint64 filed = emailWithSubject(QStringLiteral("Site plan"));
    const qint64 other = emailWithSubject(QStringLiteral("Site plan again"));
    ASSERT_GT(filed, 0);
    ASSERT_GT(other, 0);
    const QString folder = emailRow(filed).value(QStringLiteral("EmailDocPath")).toString();
    const QString shared = attachmentRow(filed).value(QStringLiteral("FileName")).toString();
    const QString otherOwn = attachmentRow(other).value(QStringLiteral("FileName")).toString();
    ASSERT_NE(shared, otherOwn);
    // The other e-mail's row names the first one's file, as an import before names were kept apart left it.
    ASSERT_TRUE(QFile::remove(folder + otherOwn));
    execute(m_layout.emailFile(), QStringLiteral("UPDATE EmailFile SET FileName = ? WHERE EmailID = ?"), {shared, other});
    execute(m_layout.emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 3, ReadyToFileYN = 0 WHERE FiledStatusID = 1"));
    allocate(filed, companyId(QStringLiteral("Northgate Developments Ltd")));

    const auto [exit, output] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    EXPECT_EQ(exit, 0) << output.toStdString();
    const QVariantMap row = emailRow(filed);
    EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 1);
    const QString note = row.value(QStringLiteral("FilingNote")).toString();
    EXPECT_TRUE(note.contains(folder + shared) && note.contains(QStringLiteral("is a file of another e-mail"))) << note.toStdString();
    EXPECT_EQ(contentOf(folder + shared), bytes);
    EXPECT_EQ(attachmentRow(filed).value(QStringLiteral("FileName")).toString(), shared);
    EXPECT_EQ(attachmentRow(other).value(QStringLiteral("FileName")).toString(), shared);
    EXPECT_EQ(documentFilesHolding(bytes), QStringList());
}

// An ext4 file system in an image file in the test's folder, on a loop device of its own mounted over
// a folder (root only), that can be mounted again from another loop device: the same file system,
// every file as it was, under another device number, as a reboot or another PC gives a share.
class LoopDisk {
public:
    LoopDisk(const QString &image, const QString &folder) : m_image(image), m_folder(folder)
    {
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        QFile file(image);
        m_mounted = ::geteuid() == 0 && !mkfs.isEmpty() && QDir().mkpath(folder) && file.open(QIODevice::WriteOnly) &&
                    file.resize(512 * 1024 * 1024) && (file.close(), true) &&
                    QProcess::execute(mkfs, {QStringLiteral("-q"), QStringLiteral("-F"), image}) == 0 && mountFrom(attach());
    }
    ~LoopDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
        for (const QString &device : std::as_const(m_devices))
            QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("-d"), device});
    }
    bool mounted() const { return m_mounted; }
    // Lets the file system go and mounts it again from another loop device (the first stays
    // attached until then, so that another is found); true when its device number changed.
    bool mountAgainOnAnotherDevice()
    {
        const dev_t before = deviceOf(m_folder);
        if (!m_mounted || QProcess::execute(QStringLiteral("umount"), {m_folder}) != 0)
            return false;
        m_mounted = false;
        const QString device = attach();
        if (!mountFrom(device))
            return false;
        return deviceOf(m_folder) != before;
    }

private:
    QString attach()
    {
        QProcess losetup;
        losetup.start(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), m_image});
        if (!losetup.waitForFinished(60000) || losetup.exitCode() != 0)
            return QString();
        const QString device = QString::fromUtf8(losetup.readAllStandardOutput()).trimmed();
        m_devices << device;
        return device;
    }
    bool mountFrom(const QString &device)
    {
        m_mounted = !device.isEmpty() && QProcess::execute(QStringLiteral("mount"), {device, m_folder}) == 0;
        return m_mounted;
    }
    static dev_t deviceOf(const QString &folder)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(folder).constData(), &st) == 0 ? st.st_dev : 0;
    }

    QString m_image;
    QString m_folder;
    QStringList m_devices;
    bool m_mounted = false;
};

// What happens to an office in a year that gives its files new identities, all or some.
enum class OfficeEvent {
    HoldingAreaCopiedAwayAndBack,      // new inodes on the same file system, the same bytes
    OfficeCopiedToAnotherFileSystem,   // every file new, at the same path
    FileSystemMountedAgain,            // the same files under another device number
    HoldingFilesSavedAgain,            // an editor's save-as and rename over a message and an attachment
    OfficeMovedWithItsSettings,        // renamed to a new path, the settings naming the new folders
};

struct OfficeEventCase {
    OfficeEvent event;
    const char *name;
};

std::string officeEventName(const ::testing::TestParamInfo<OfficeEventCase> &info) { return info.param.name; }

void PrintTo(const OfficeEventCase &c, std::ostream *out) { *out << c.name; }

class ImportProcessAfterAnEvent : public ImportProcess, public ::testing::WithParamInterface<OfficeEventCase> {
protected:
    // Every text of the office's settings (its settings files, the main file's Param values, the
    // company and group folders, the mailbox's store) that names its old root names the new one;
    // what the e-mail file's rows name is left as it is.
    void settingsNameTheNewRoot(const QString &oldRoot, const QString &newRoot)
    {
        QDirIterator it(newRoot, {QStringLiteral("*.Ini"), QStringLiteral("*.ini")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QByteArray text = contentOf(path);
            text.replace(QFile::encodeName(oldRoot), QFile::encodeName(newRoot));
            m_tmp.write(QDir(m_tmp.path()).relativeFilePath(path), text);
        }
        const demo::OfficeLayout moved = demo::OfficeLayout::under(newRoot);
        const QVariantList roots{oldRoot, newRoot};
        execute(moved.mainFile(), QStringLiteral("UPDATE Param SET ParamValue = replace(ParamValue, ?, ?)"), roots);
        execute(moved.mainFile(), QStringLiteral("UPDATE Company SET DocBasePath = replace(DocBasePath, ?, ?)"), roots);
        execute(moved.mainFile(), QStringLiteral("UPDATE zmtGroup SET PathForCompanyDocs = replace(PathForCompanyDocs, ?, ?)"), roots);
        execute(moved.emailFile(), QStringLiteral("UPDATE zmtMailbox SET OutlookPSTFile = replace(OutlookPSTFile, ?, ?)"), roots);
    }

    // A copy of the folder (cp -a: the same bytes, times and modes, every file a new one).
    static bool copied(const QString &from, const QString &to)
    {
        return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from, to}) == 0;
    }

    // The file written anew as an editor saves it: the same bytes into a new file beside it, renamed
    // over it.
    void savedAgain(const QString &path)
    {
        const QByteArray bytes = contentOf(path);
        const QString identity = fileIdentityText(path);
        const QString saved = m_tmp.write(QDir(m_tmp.path()).relativeFilePath(path + QStringLiteral(".sav~")), bytes);
        ASSERT_TRUE(::rename(QFile::encodeName(saved).constData(), QFile::encodeName(path).constData()) == 0);
        ASSERT_EQ(contentOf(path), bytes);
        ASSERT_NE(fileIdentityText(path), identity);
    }

    std::unique_ptr<LoopDisk> m_disk;
    std::unique_ptr<SmallMount> m_otherDisk;
};

// An office whose five e-mails wait to be filed to Northgate, one of them with its filing stopped
// after its moves and before its rows (a run killed at its flush), one with its filing plan written
// and none of its moves made; a sixth e-mail's filing stopped with the first's, the e-mail no longer
// allocated since. Then the event of the case, and a filing run killed at its first flush. The
// filing runs after it file every e-mail once, with its own bytes, into Northgate's folder: each
// row names a file there that holds the message or attachment as it was imported, none of those
// bytes is left in the holding area, no two e-mails' rows name one file, and each run ends well.
// The sixth e-mail's files go back where its rows name them in the holding area; only where the
// office was copied to another file system, which leaves nothing to tell the files the stopped run
// moved from others of their bytes away from the e-mail's place, does its plan wait, set aside with
// a note that names the file, its files in the one place the run put them. No other file of the
// document folders is left that no row names, and no other plan is left or set aside. Where the
// event needs a mount this machine does not allow (not root), the case says so and is skipped.
TEST_P(ImportProcessAfterAnEvent, EveryWaitingEmailIsFiledOnceWithItsOwnBytesAndEachLeftPlanIsFinished)
{
    const OfficeEvent event = GetParam().event;
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "strace is needed to kill a run at its flush";
    const bool mounts = event == OfficeEvent::OfficeCopiedToAnotherFileSystem || event == OfficeEvent::FileSystemMountedAgain;
    if (mounts && ::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system needs root; this test runs as uid " << ::geteuid();
    const QString site = m_tmp.path() + QStringLiteral("/site");
    ASSERT_TRUE(QDir().mkpath(site));
    if (event == OfficeEvent::FileSystemMountedAgain) {
        m_disk = std::make_unique<LoopDisk>(m_tmp.filePath(QStringLiteral("ext4.img")), site);
        if (!m_disk->mounted())
            GTEST_SKIP() << "an ext4 file system on a loop device could not be mounted here";
    }
    constexpr int kEmails = 5;
    makeOffice(site + QStringLiteral("/office"));
    if (HasFatalFailure())
        return;
    putMessages(kEmails + 1);
    runAgent();
    ASSERT_EQ(m_exit, 0);
    const qint64 northgate = companyId(QStringLiteral("Northgate Developments Ltd"));
    ASSERT_GT(northgate, 0);
    execute(m_layout.emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 3, ReadyToFileYN = 0 WHERE FiledStatusID = 1"));
    QList<Drawing> drawings;
    QList<QByteArray> messages;
    QList<QByteArray> notes;
    for (int i = 0; i <= kEmails; ++i) {
        drawings << drawing(i);
        ASSERT_GT(drawings.last().emailId, 0);
        messages << contentOf(drawings.last().held);
        notes << contentOf(drawings.last().heldNote);
        ASSERT_FALSE(messages.last().isEmpty());
        ASSERT_EQ(notes.last(), "%PDF-1.4 drawing " + QByteArray::number(i));
    }
    // The first e-mail's filing stopped after its moves, and the sixth's: their files stand in
    // Northgate's folder, named by their plans and by no row. The sixth is no longer allocated.
    const Drawing &putBack = drawings.at(kEmails);
    allocate(drawings.at(0).emailId, northgate);
    allocate(putBack.emailId, northgate);
    ASSERT_TRUE(fileAllKilledAtTheFlush());
    for (const Drawing &stopped : {drawings.at(0), putBack}) {
        ASSERT_EQ(emailRow(stopped.emailId).value(QStringLiteral("FiledStatusID")).toInt(), 1);
        ASSERT_FALSE(QFile::exists(stopped.held));
        ASSERT_TRUE(QFile::exists(planFolder() + QString::number(stopped.emailId) + QStringLiteral(".plan")));
    }
    allocate(putBack.emailId, 0);
    // The last one's plan written as filing writes it, before its first move.
    const QString mail = m_layout.documentsFolder + QStringLiteral("Companies/Northgate Developments/Mail/Inbox/");
    const Drawing &planned = drawings.at(kEmails - 1);
    plantDrawingPlan(planned, mail + QStringLiteral("drawing issue %1.eml").arg(kEmails - 1), mail + QFileInfo(planned.heldNote).fileName());
    for (int i = 0; i < kEmails; ++i)
        allocate(drawings.at(i).emailId, northgate);

    switch (event) {
    case OfficeEvent::HoldingAreaCopiedAwayAndBack: {
        const QString holding = m_layout.serverFolder + QStringLiteral("Doc_HoldingArea");
        const QString away = m_tmp.filePath(QStringLiteral("backup-of-the-holding-area"));
        ASSERT_TRUE(copied(holding, away));
        ASSERT_TRUE(QDir(holding).removeRecursively());
        ASSERT_TRUE(copied(away, holding));
        break;
    }
    case OfficeEvent::OfficeCopiedToAnotherFileSystem: {
        const QString away = m_tmp.filePath(QStringLiteral("copy-of-the-office"));
        ASSERT_TRUE(copied(site + QStringLiteral("/office"), away));
        m_otherDisk = std::make_unique<SmallMount>(site, QStringLiteral("tmpfs"), QStringLiteral("512m"));
        if (!m_otherDisk->mounted())
            GTEST_SKIP() << "a tmpfs could not be mounted over " << site.toStdString();
        ASSERT_TRUE(copied(away, site + QStringLiteral("/office")));
        break;
    }
    case OfficeEvent::FileSystemMountedAgain:
        if (!m_disk->mountAgainOnAnotherDevice())
            GTEST_SKIP() << "the file system could not be mounted again on another device";
        break;
    case OfficeEvent::HoldingFilesSavedAgain:
        savedAgain(drawings.at(1).held);
        savedAgain(drawings.at(2).heldNote);
        break;
    case OfficeEvent::OfficeMovedWithItsSettings: {
        const QString oldRoot = QDir::cleanPath(m_layout.root) + QLatin1Char('/');
        const QString newRoot = site + QStringLiteral("/moved-office/");
        ASSERT_TRUE(QDir().rename(oldRoot, newRoot));
        settingsNameTheNewRoot(oldRoot, newRoot);
        m_layout = demo::OfficeLayout::under(newRoot);
        m_agent = m_layout.agentFolder + QStringLiteral("ZymAgent");
        break;
    }
    }
    if (HasFatalFailure() || IsSkipped())
        return;

    // The first filing after the event is killed too, at its first flush: what it moved by then is
    // known to the rows as the e-mails' own, new identities and all.
    fileAllKilledAtTheFlush();
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const auto [exit, output] = runLine(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
        EXPECT_EQ(exit, 0) << output.toStdString();
    }
    const QString filedInto = m_layout.documentsFolder + QStringLiteral("Companies/Northgate Developments/Mail/Inbox/");
    for (int i = 0; i < kEmails; ++i) {
        SCOPED_TRACE(i);
        const QVariantMap row = emailRow(drawings.at(i).emailId);
        EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 2) << row.value(QStringLiteral("FilingNote")).toString().toStdString();
        const QString folder = row.value(QStringLiteral("EmailDocPath")).toString();
        EXPECT_EQ(QDir::cleanPath(folder), QDir::cleanPath(filedInto));
        EXPECT_EQ(contentOf(folder + row.value(QStringLiteral("EmailDocFileName")).toString()), messages.at(i));
        EXPECT_EQ(contentOf(folder + attachmentRow(drawings.at(i).emailId).value(QStringLiteral("FileName")).toString()), notes.at(i));
        EXPECT_EQ(holdingFilesHolding(messages.at(i)), QStringList());
        EXPECT_EQ(holdingFilesHolding(notes.at(i)), QStringList());
    }
    const QVariantMap back = emailRow(putBack.emailId);
    EXPECT_EQ(back.value(QStringLiteral("FiledStatusID")).toInt(), 3);
    QStringList unnamed;
    QStringList plansLeft;
    if (event == OfficeEvent::OfficeCopiedToAnotherFileSystem) {
        const QString note = back.value(QStringLiteral("FilingNote")).toString();
        EXPECT_TRUE(note.contains(filedInto) && note.contains(QStringLiteral("cannot be told"))) << note.toStdString();
        for (const QByteArray &bytes : {messages.at(kEmails), notes.at(kEmails)}) {
            EXPECT_EQ(documentFilesHolding(bytes).size(), 1) << documentFilesHolding(bytes).join(' ').toStdString();
            EXPECT_EQ(holdingFilesHolding(bytes), QStringList());
            unnamed << documentFilesHolding(bytes);
        }
        plansLeft = QDir(planFolder()).entryList({QString::number(putBack.emailId) + QStringLiteral(".plan.refused-*")}, QDir::Files);
        EXPECT_EQ(plansLeft.size(), 1);
    } else {
        EXPECT_EQ(contentOf(back.value(QStringLiteral("EmailDocPath")).toString() + back.value(QStringLiteral("EmailDocFileName")).toString()),
                  messages.at(kEmails));
        EXPECT_EQ(contentOf(back.value(QStringLiteral("EmailDocPath")).toString() +
                            attachmentRow(putBack.emailId).value(QStringLiteral("FileName")).toString()),
                  notes.at(kEmails));
        EXPECT_EQ(documentFilesHolding(messages.at(kEmails)), QStringList());
        EXPECT_EQ(documentFilesHolding(notes.at(kEmails)), QStringList());
    }
    unnamed.sort();
    QStringList unnamedNow = unnamedFiles(m_layout.documentsFolder);
    unnamedNow.sort();
    EXPECT_EQ(unnamedNow, unnamed);
    EXPECT_EQ(filesNamedByTwoEmails(), QStringList());
    EXPECT_EQ(QDir(planFolder()).entryList({QStringLiteral("*.plan*"), QStringLiteral("*.unfile*")}, QDir::Files | QDir::Hidden),
              plansLeft);
}

const OfficeEventCase kOfficeEvents[] = {
    {OfficeEvent::HoldingAreaCopiedAwayAndBack, "HoldingAreaCopiedAwayAndBack"},
    {OfficeEvent::OfficeCopiedToAnotherFileSystem, "OfficeCopiedToAnotherFileSystem"},
    {OfficeEvent::FileSystemMountedAgain, "FileSystemMountedAgain"},
    {OfficeEvent::HoldingFilesSavedAgain, "HoldingFilesSavedAgain"},
    {OfficeEvent::OfficeMovedWithItsSettings, "OfficeMovedWithItsSettings"},
};

INSTANTIATE_TEST_SUITE_P(Events, ImportProcessAfterAnEvent, ::testing::ValuesIn(kOfficeEvents), officeEventName);

} // namespace
} // namespace zym::test
