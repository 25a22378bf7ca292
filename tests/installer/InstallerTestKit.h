// InstallerTestKit: an FTP server with a published release, an "Installer.ini" pointing at it, and scripted boxes.
#pragma once

#include "installer/InstallerSettings.h"
#include "platform/ui/ScriptedUiServices.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ftp/FtpTestServer.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace zym::test {

// Everything below a folder, hidden files too: relative path -> bytes (folders as "<dir>").
QMap<QString, QByteArray> folderSnapshot(const QString &folder);

// The lines sha256sum would write for the named files of a folder.
QByteArray sha256Lines(const QString &folder, const QStringList &names);

// Makes scripted UI services current for the lifetime of the object.
class ScopedScriptedUi {
public:
    ScopedScriptedUi();
    ~ScopedScriptedUi();
    ScopedScriptedUi(const ScopedScriptedUi &) = delete;
    ScopedScriptedUi &operator=(const ScopedScriptedUi &) = delete;

    ScriptedUiServices &ui() { return m_ui; }
    // The texts of the plain boxes shown, in order.
    QStringList messages() const;
    // Every text the user could have seen: boxes, questions and status lines.
    QString everything() const;

private:
    ScriptedUiServices m_ui;
    UiServices *m_previous = nullptr;
};

// A release folder "release/" on a real FTP server, and a local folder with "Installer.ini",
// the secrets key and the install folder "install/". The kit is the maker too: it has a signing
// key, signs every checksum list it publishes, and writes its public key into "Installer.ini".
class InstallerTestKit {
public:
    static constexpr const char *kSourceFolder = "release/";

    InstallerTestKit();

    // Starts the server; false with the reason (the test then fails with it).
    bool start(QString *error, FtpTestServer::Options options = {});

    FtpTestServer &server() { return *m_server; }
    const TempFolder &local() const { return m_local; }

    QString iniPath() const;
    QString keyFilePath() const;
    QString installFolder() const;  // with its closing "/"
    QString serverName() const;     // "127.0.0.1:port"

    // Writes an "Installer.ini" for the server with the given file list (File1, File2, ...).
    void writeIni(const QStringList &fileList = {});
    void setIni(const QString &section, const QString &key, const QString &value);

    // Puts a file into the release folder on the server.
    void publish(const QString &name, const QByteArray &content);
    // Writes the release's checksum list for the named published files, and its signature.
    void publishChecksums(const QStringList &names);
    // Writes the checksum list as given, and its signature.
    void publishChecksumList(const QByteArray &content);
    // The maker's public key (base64), and the signature of content by another key's secret key
    // (the maker's when none is given).
    QString publicKey() const { return m_publicKey; }
    QByteArray signatureOf(const QByteArray &content, const QString &secretKey = QString()) const;

    // A file in the install folder.
    void install(const QString &name, const QByteArray &content);
    QByteArray installed(const QString &name) const;

    std::unique_ptr<installer::InstallerSettings> settings() const;

private:
    std::unique_ptr<FtpTestServer> m_server;
    TempFolder m_local;
    QString m_publicKey;
    QString m_secretKey;
};

// All 256 byte values a few times over, line ends of every kind among them.
QByteArray binaryContent(int repeats, char salt);

// A text as a failure message shows it.
inline std::string str(const QString &text)
{
    return text.toStdString();
}

} // namespace zym::test
