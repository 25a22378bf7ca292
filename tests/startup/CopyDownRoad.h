// CopyDownRoad: the demo office with the real launcher and agent, for the tests of the copy-down end to end.
#pragma once

#include "tests/startup/LauncherTestSupport.h"
#include "tests/support/ftp/FtpTestServer.h"

#include "demo/OfficeBuilder.h"
#include "platform/ini/IniFile.h"
#include "platform/process/LoginName.h"
#include "platform/version/VersionReader.h"
#include "schema/DatabaseFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>

namespace zym {

// The processes of the system whose parent is the given one and whose command line holds text.
inline QList<qint64> childrenWith(qint64 parent, const QByteArray &text)
{
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QByteArray stat = test::readAll(QStringLiteral("/proc/%1/stat").arg(pid));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent &&
            test::readAll(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains(text))
            found << pid;
    }
    return found;
}

// The demo office as an office runs it: the launcher in the agent's StartUp folder starts the agent
// from the agent's folder (the local folder) and copies new releases down from the server folder.
// The launcher runs as cron runs it: no display, waited for, its status the agent's.
class CopyDownRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const Result<QString> login = processLoginName();
        ASSERT_TRUE(login.ok());
        ASSERT_TRUE(demo::buildDemoOffice(m_temp.filePath(QStringLiteral("office")), login.value(),
                                          QDateTime::currentDateTime())
                        .ok());
        m_layout = demo::OfficeLayout::under(m_temp.filePath(QStringLiteral("office")));
        const QString launcherCopied = test::copyProgram(test::startupProgram(), m_layout.startupFolder + QStringLiteral("startup"));
        ASSERT_TRUE(launcherCopied.isEmpty()) << launcherCopied.toStdString();
        // A workstation that has run the agent before has its work database.
        const QString work = defaultFileName(DatabaseKind::Work);
        ASSERT_TRUE(QFile::copy(m_layout.serverFolder + work, m_layout.agentFolder + work));

        QString unread;
        const std::optional<QByteArray> agent = test::readProgram(test::agentProgram(), &unread);
        ASSERT_TRUE(agent.has_value()) << unread.toStdString();
        m_working = *agent;
        QStringList parts = currentFileVersion().split(QLatin1Char('.'));
        parts[0] = QString::number(parts[0].toInt() + 1);
        m_newVersion = parts.join(QLatin1Char('.'));
        m_new = test::withVersion(m_working, m_newVersion);
        placeProgram(local(), m_working);

        setStartUp(QStringLiteral("Copydown"), QStringLiteral("ActivateCopyDown"), QStringLiteral("YES"));
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("CopyDownMethod"), QStringLiteral("2"));
        listFile(1, QStringLiteral("ZymAgent"));
        // The tests write the share's files just before each start: they count as settled unless
        // a test asks for the office's own settle age (settleAsShipped), and one that is not whole
        // as damaged (no writer is still at it) unless a test sets the age at which it is.
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("SettleSecs"), QStringLiteral("0"));
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("DamagedAfterSecs"), QStringLiteral("0"));
    }
    // The settle age the office runs with when its settings do not name one: a file of the share
    // that this computer has not seen before is watched for it in the start.
    void settleAsShipped() { setStartUp(QStringLiteral("CopyDown"), QStringLiteral("SettleSecs"), QString()); }
    // A writer is still writing the share's file at path: every look at it finds it changed (the
    // file-system fault library tells so), until settled().
    void beingWritten(const QString &path) { m_beingWritten = path; }
    // Time passes: whatever the share holds now has stood unchanged long enough.
    void settled()
    {
        m_beingWritten.clear();
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("SettleSecs"), QStringLiteral("0"));
    }

    QString local() const { return m_layout.agentFolder + QStringLiteral("ZymAgent"); }
    QString server() const { return m_layout.serverFolder + QStringLiteral("ZymAgent"); }
    QString log() const
    {
        return QString::fromUtf8(test::readAll(m_layout.startupFolder + QStringLiteral("Log/StartUp.txt")));
    }
    // The log as the starts since the last take wrote it; it starts anew.
    QString takeLog()
    {
        const QString written = log();
        QFile::remove(m_layout.startupFolder + QStringLiteral("Log/StartUp.txt"));
        return written;
    }
    // Writes the program's bytes over the file at path, where it lies (its identity kept).
    void placeProgram(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString() << ": " << file.errorString().toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString() << ": " << file.errorString().toStdString();
        file.close();
        ASSERT_TRUE(QFile::setPermissions(path, QFile::permissions(test::agentProgram())));
    }
    void setStartUp(const QString &section, const QString &key, const QString &value)
    {
        ASSERT_TRUE(IniFile(m_layout.startupFolder + QStringLiteral("StartUp.Ini")).write(section, key, value).ok());
    }
    void listFile(int n, const QString &entry)
    {
        ASSERT_TRUE(IniFile(m_layout.startupFolder + QStringLiteral("CopyDown.Ini"))
                        .write(QStringLiteral("FileList"), QStringLiteral("File%1").arg(n), entry)
                        .ok());
    }

    // Runs the launcher for the scheduled import of the demo mailbox; its status (-1 when it was
    // killed), with its error output kept in m_stderr. faults: variables of the file-system fault
    // library, which is preloaded when there are any.
    int runLauncher(const QList<std::pair<QString, QString>> &faults = {})
    {
        QProcess launcher;
        startLauncher(launcher, faults);
        EXPECT_TRUE(launcher.waitForFinished(180000));
        m_stderr = QString::fromLocal8Bit(launcher.readAllStandardError());
        return launcher.exitStatus() == QProcess::NormalExit ? launcher.exitCode() : -1;
    }
    // Starts it so, without waiting; variables of m_variables go to it as well.
    void startLauncher(QProcess &launcher, const QList<std::pair<QString, QString>> &faults = {})
    {
        QProcessEnvironment environment =
            test::unattendedEnvironment(m_temp.filePath(QStringLiteral("home/.config")));
        environment.insert(QStringLiteral("HOME"), m_temp.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_temp.filePath(QStringLiteral("home/.cache")));
        QList<std::pair<QString, QString>> all = faults;
        if (!m_beingWritten.isEmpty())
            all.append({QStringLiteral("ZYM_TEST_BEING_WRITTEN"), m_beingWritten});
        if (!all.isEmpty())
            environment.insert(QStringLiteral("LD_PRELOAD"), test::fileSystemFaultsLibrary());
        for (const auto &[name, value] : all + m_variables)
            environment.insert(name, value);
        launcher.setProcessEnvironment(environment);
        launcher.start(m_layout.startupFolder + QStringLiteral("startup"), {m_commandLine});
    }

    // The installer in the launcher's folder as copy-down method 1 runs it: set up for a release
    // signed by its maker in the FTP folder "release/", installed into the agent's folder, and
    // started by InstallFile "install.sh" with its unattended download.
    QString installer() const { return m_layout.startupFolder + QStringLiteral("Install/installer"); }
    QString releaseFolder() const { return m_ftp.home().filePath(QStringLiteral("release")) + QLatin1Char('/'); }
    void setUpInstaller(const QStringList &release)
    {
        QString error;
        ASSERT_TRUE(m_ftp.start(&error)) << error.toStdString();
        ASSERT_TRUE(QDir().mkpath(releaseFolder()));
        ASSERT_TRUE(QDir().mkpath(m_layout.startupFolder + QStringLiteral("Install")));
        const QString copied = test::copyProgram(QStringLiteral(ZYM_INSTALLER_PROGRAM), installer());
        ASSERT_TRUE(copied.isEmpty()) << copied.toStdString();
        const QString publicKey = signingTool({QStringLiteral("keygen"), m_temp.filePath(QStringLiteral("maker.key"))}).trimmed();
        ASSERT_FALSE(publicKey.isEmpty());
        const QString ini = m_layout.startupFolder + QStringLiteral("Install/Installer.ini");
        const std::pair<const char *, QString> settings[] = {
            {"FTPSite", m_ftp.host() + QLatin1Char(':') + QString::number(m_ftp.port())},
            {"FTPUserName", m_ftp.options().user},
            {"FTPPassword", m_ftp.options().password},
            {"InstallPath", m_layout.agentFolder},
            {"SourcePath", QStringLiteral("release/")},
            {"ReleasePublicKey", publicKey},
        };
        for (const auto &[key, value] : settings)
            ASSERT_TRUE(IniFile(ini).write(QStringLiteral("Params"), QLatin1String(key), value).ok());
        for (int n = 0; n < release.size(); ++n)
            ASSERT_TRUE(IniFile(ini).write(QStringLiteral("FileList"), QStringLiteral("File%1").arg(n + 1), release.at(n)).ok());
        const QString script = test::writeText(m_layout.startupFolder + QStringLiteral("install.sh"),
                                               "#!/bin/sh\nexec \"$(dirname \"$0\")/Install/installer\" AUTO_DOWNLOAD\n");
        ASSERT_TRUE(QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner));
        setStartUp(QStringLiteral("Params"), QStringLiteral("InstallFile"), QStringLiteral("install.sh"));
    }
    // The maker's tool; its standard output.
    QString signingTool(const QStringList &arguments) const
    {
        return test::runSigningTool(QStringLiteral(ZYM_RELEASE_SIGN_PROGRAM), releaseFolder(), arguments);
    }
    // Publishes a release as its maker does: the files, their checksum list and its signature.
    void publish(const QList<std::pair<QString, QByteArray>> &files)
    {
        QByteArray sums;
        for (const auto &[name, bytes] : files) {
            test::writeText(releaseFolder() + name, bytes);
            sums += QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "  " + name.toUtf8() + "\n";
        }
        test::writeText(releaseFolder() + QStringLiteral("SHA256SUMS"), sums);
        signingTool({QStringLiteral("sign"), m_temp.filePath(QStringLiteral("maker.key"))});
    }

    test::TempFolder m_temp;
    test::FtpTestServer m_ftp;
    QList<std::pair<QString, QString>> m_variables;
    QString m_beingWritten;
    demo::OfficeLayout m_layout;
    QByteArray m_working; // the agent as built: the release the office runs
    QByteArray m_new;     // the same agent as the next release
    QString m_newVersion;
    QString m_stderr;
    // The launcher's command line: the scheduled import, which it waits for.
    QString m_commandLine = QStringLiteral("AUTO_IMPORT_**HIDE**_MAILBOXID=1");
};

// The program's set on the road: the application is a program of the tests' own, with libraries
// beside it, or the stand-in application.
class ProgramSetRoadTest : public CopyDownRoadTest {
protected:
    void SetUp() override
    {
        CopyDownRoadTest::SetUp();
        m_echo = m_temp.filePath(QStringLiteral("echo.txt"));
        m_variables = {{QStringLiteral("ZYM_TEST_ECHO_FILE"), m_echo}};
    }

    // Whether the program ran its work (the library programs write "RAN" and their arguments);
    // forgets what it wrote.
    bool ran()
    {
        const QByteArray said = test::readAll(m_echo);
        QFile::remove(m_echo);
        return said.startsWith("RAN AUTO_IMPORT");
    }
    // The program of the set is the one at name, listed after its libraries (a library still being
    // written is the first file that the copy finds so).
    void useProgram(const QString &name, const QStringList &libraries)
    {
        setStartUp(QStringLiteral("Params"), QStringLiteral("Codefile"), name);
        for (int n = 0; n < 4; ++n)
            listFile(n + 1, n < libraries.size() ? libraries.at(n) : QString());
        listFile(int(libraries.size()) + 1, name);
    }
    QString agentFile(const QString &name) const { return m_layout.agentFolder + name; }
    QString serverFile(const QString &name) const { return m_layout.serverFolder + name; }
    // A program as built with a version marker after its end.
    static QByteArray marked(const QString &built, const char *version)
    {
        return test::readAll(built) + "ZYM-VERSION:" + QByteArray(version) + ';';
    }
    // The stand-in application as the agent of the version the tests give, its last bytes telling
    // one copy from another: it runs the launcher's arguments, or ends as ZYM_TEST_APP_EXIT says.
    QByteArray stand(const QByteArray &tail) const { return standAs(m_newVersion, tail); }
    static QByteArray standAs(const QString &version, const QByteArray &tail)
    {
        return test::readAll(test::fakeAppProgram()) + "ZYM-VERSION:" + version.toLatin1() + ';' + tail;
    }
    // The agent's crash mark, and whether the launcher's own (a file, not a link) stands there.
    QString markFile() const { return agentFile(QStringLiteral(".ZymAgent.crashed")); }
    bool hasMark() const { return QFileInfo(markFile()).isFile() && !QFileInfo(markFile()).isSymLink(); }
    // A run of the stand-in that ends as exit says.
    int runEndingAs(const QString &exit)
    {
        m_variables = {{QStringLiteral("ZYM_TEST_ECHO_FILE"), m_echo}, {QStringLiteral("ZYM_TEST_APP_EXIT"), exit}};
        const int status = runLauncher();
        m_variables = {{QStringLiteral("ZYM_TEST_ECHO_FILE"), m_echo}};
        return status;
    }

    QString m_echo;
};

// The number of times text stands in said.
inline qsizetype timesIn(const QString &said, const QString &text) { return said.count(text); }

// The file-system faults of a share that stops answering at the call-th call on a path below below
// (a folder, or a file itself), until the file until exists.
inline QList<std::pair<QString, QString>> shareStalledAt(const QString &below, int call, const QString &until)
{
    return {{QStringLiteral("ZYM_TEST_STALL_BELOW"), below},
            {QStringLiteral("ZYM_TEST_STALL_AT"), QString::number(call)},
            {QStringLiteral("ZYM_TEST_STALL_UNTIL"), until}};
}

// The identity of a file as placed: its inode and its time of change.
inline QString placedIdentityOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1 %2.%3").arg(st.st_ino).arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
}

} // namespace zym
