// InstallerTestKit: an FTP server with a published release, an "Installer.ini" pointing at it, and scripted boxes.
#include "tests/installer/InstallerTestKit.h"

#include "installer/ChecksumList.h"
#include "platform/ini/IniFile.h"
#include "platform/secrets/ReleaseSignature.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace zym::test {

// Builds the surroundings of an installer test: a release folder on an FTP server, a local install
// folder with its settings file, and scripted boxes. start() has to come before writeIni() and the
// publishing methods, which use the server it creates. Files are published before
// publishChecksums(), because the list is computed from the bytes in the release folder and then
// signed with the kit's key; writeIni() hands the matching public key to the installer. Snapshots
// are keyed by relative path, so two states of a folder compare with one equality.
QMap<QString, QByteArray> folderSnapshot(const QString &folder)
{
    QMap<QString, QByteArray> snapshot;
    const QDir root(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = root.relativeFilePath(path);
        if (info.isDir()) {
            // The marker makes empty folders count too, so a folder left behind shows up as a
            // difference.
            snapshot.insert(relative, "<dir>");
        } else {
            QFile file(path);
            snapshot.insert(relative, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
        }
    }
    return snapshot;
}

QByteArray sha256Lines(const QString &folder, const QStringList &names)
{
    QByteArray lines;
    for (const QString &name : names) {
        const Result<QString> sum = installer::ChecksumList::sha256OfFile(QDir(folder).filePath(name));
        // A file that cannot be hashed gets the word "missing" in place of its sum, so the list
        // keeps one line for each name.
        lines += (sum ? sum.value() : QStringLiteral("missing")).toLatin1() + "  " + name.toUtf8() + "\n";
    }
    return lines;
}

ScopedScriptedUi::ScopedScriptedUi()
{
    // setCurrent() returns the services it replaces; they are kept for the destructor to put back.
    m_previous = UiServices::setCurrent(&m_ui);
}

ScopedScriptedUi::~ScopedScriptedUi()
{
    // Runs before m_ui is destroyed, so the current services do not point to a dead object. Nested
    // scopes must end in reverse order.
    UiServices::setCurrent(m_previous);
}

QStringList ScopedScriptedUi::messages() const
{
    QStringList texts;
    // Takes plain message boxes only; questions and status texts are found through everything().
    for (const UiCall &call : m_ui.callsOf(UiCallKind::Message))
        texts.append(call.text);
    return texts;
}

QString ScopedScriptedUi::everything() const
{
    QStringList texts;
    for (const UiCall &call : m_ui.calls())
        texts.append(call.title + QLatin1Char('|') + call.text + QLatin1Char('|') + call.defaultText);
    return texts.join(QLatin1Char('\n'));
}

InstallerTestKit::InstallerTestKit()
{
    // Each kit makes a key pair of its own, so a list signed by one kit does not verify with
    // another's public key. If this fails, both keys stay empty.
    const Result<release_signature::KeyPair> pair = release_signature::generateKeyPair();
    if (pair) {
        m_publicKey = pair.value().publicKey;
        m_secretKey = pair.value().secretKey;
    }
}

bool InstallerTestKit::start(QString *error, FtpTestServer::Options options)
{
    m_server = std::make_unique<FtpTestServer>(std::move(options));
    if (!m_server->start(error))
        return false;
    // The folders are made only once the server runs, because the release folder lies in the
    // server's home.
    QDir().mkpath(m_server->home().filePath(QString::fromLatin1(kSourceFolder)));
    QDir().mkpath(installFolder());
    return true;
}

QString InstallerTestKit::iniPath() const
{
    return m_local.filePath(QStringLiteral("Installer.ini"));
}

QString InstallerTestKit::keyFilePath() const
{
    return m_local.filePath(QStringLiteral("keys/secret.key"));
}

QString InstallerTestKit::installFolder() const
{
    return m_local.filePath(QStringLiteral("install")) + QLatin1Char('/');
}

QString InstallerTestKit::serverName() const
{
    return m_server->host() + QLatin1Char(':') + QString::number(m_server->port());
}

void InstallerTestKit::setIni(const QString &section, const QString &key, const QString &value)
{
    (void)IniFile(iniPath()).write(section, key, value);
}

void InstallerTestKit::writeIni(const QStringList &fileList)
{
    setIni(QStringLiteral("Params"), QStringLiteral("FTPSite"), serverName());
    setIni(QStringLiteral("Params"), QStringLiteral("FTPUserName"), m_server->options().user);
    // The password goes in as clear text. The first Get_FTPPassword() replaces it with its sealed
    // form, so the file's bytes change then.
    setIni(QStringLiteral("Params"), QStringLiteral("FTPPassword"), m_server->options().password);
    // Without its closing "/": the installer adds it.
    setIni(QStringLiteral("Params"), QStringLiteral("InstallPath"), m_local.filePath(QStringLiteral("install")));
    setIni(QStringLiteral("Params"), QStringLiteral("SourcePath"), QString::fromLatin1(kSourceFolder));
    setIni(QStringLiteral("Params"), QStringLiteral("ReleasePublicKey"), m_publicKey);
    // List positions start at 0 but keys at 1: the first name becomes File1. A shorter list in a
    // later call leaves the higher keys in place.
    for (int n = 0; n < fileList.size(); ++n)
        setIni(QStringLiteral("FileList"), QStringLiteral("File%1").arg(n + 1), fileList.at(n));
}

void InstallerTestKit::publish(const QString &name, const QByteArray &content)
{
    m_server->home().write(QString::fromLatin1(kSourceFolder) + name, content);
}

void InstallerTestKit::publishChecksums(const QStringList &names)
{
    publishChecksumList(sha256Lines(m_server->home().filePath(QString::fromLatin1(kSourceFolder)), names));
}

void InstallerTestKit::publishChecksumList(const QByteArray &content)
{
    publish(QString::fromLatin1(installer::ChecksumList::kFileName), content);
    // The signature covers exactly the bytes given, even when they are not a valid list, so a test
    // can publish a wrong list that is correctly signed.
    publish(QString::fromLatin1(installer::ChecksumList::kSignatureFileName), signatureOf(content));
}

QByteArray InstallerTestKit::signatureOf(const QByteArray &content, const QString &secretKey) const
{
    const Result<QString> signature = release_signature::sign(content, secretKey.isEmpty() ? m_secretKey : secretKey);
    // When signing fails the caller still gets a line of text, which is no signature.
    return signature ? signature.value().toLatin1() + '\n' : QByteArray("unsigned\n");
}

void InstallerTestKit::install(const QString &name, const QByteArray &content)
{
    m_local.write(QStringLiteral("install/") + name, content);
}

QByteArray InstallerTestKit::installed(const QString &name) const
{
    return m_local.read(QStringLiteral("install/") + name);
}

std::unique_ptr<installer::InstallerSettings> InstallerTestKit::settings() const
{
    return std::make_unique<installer::InstallerSettings>(iniPath(), keyFilePath());
}

QByteArray binaryContent(int repeats, char salt)
{
    QByteArray data;
    for (int r = 0; r < repeats; ++r) {
        // XOR with a fixed salt only reorders the 256 values, so each still occurs once in every
        // round. Salt 1, for instance, starts 1, 0, 3, 2. Contents of equal length thus differ by
        // their salt.
        for (int b = 0; b < 256; ++b)
            data.append(static_cast<char>(b ^ salt));
    }
    // The length is given because the literal contains a zero byte, where a plain conversion would
    // stop. Two repeats give 2 * 256 + 11 = 523 bytes.
    return data + QByteArray("\r\n\n\r\x00\x1a end", 11);
}

} // namespace zym::test
