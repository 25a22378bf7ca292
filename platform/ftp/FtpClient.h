// FtpClient: one FTP session over libcurl: log-on, listings, transfers and folder commands.
#pragma once

#include "platform/base/Result.h"
#include "platform/ftp/FtpEntry.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace zym {

// An FTP session with one server. libcurl keeps the control connection open between calls
// and logs on again by itself when the server has dropped it; this class keeps the current
// folder, since every request names its path in full from the server's root.
//
// Errors carry a code that callers may branch on:
//   400-599         the server refused: its reply number (lastReplyText() holds the reply)
//   below 400       a system error number (errno) about a local file or a bad argument
//   12000 and up    12000 plus libcurl's code: the connection, a time-out, TLS, ...
// The password is handed to libcurl on its own and never appears in a URL or an error text.
class FtpClient {
public:
    enum class TransferMode { Binary, Ascii };
    enum class TlsMode {
        Off,      // plain FTP only
        Try,      // AUTH TLS when the server offers it, plain FTP otherwise
        Require,  // fail unless control and data connections are both encrypted
    };
    enum class WriteMode { Replace, Append };

    struct Settings {
        QString host;
        int port = 21;
        QString user = QStringLiteral("anonymous");
        QString password;
        bool passive = true;
        TlsMode tls = TlsMode::Try;
        QString caFile;  // certificates to trust beside the system's; empty for the system's only
        bool directConnection = true;  // false: use proxy, or the environment's proxy when it is empty
        QString proxy;
        QString noProxy;  // host names that bypass the proxy, separated by ",", ";" or blanks
        int connectTimeoutSeconds = 30;
        int responseTimeoutSeconds = 60;  // longest wait for a reply of the server
        int lowSpeedBytesPerSecond = 1;   // a transfer slower than this ...
        int lowSpeedSeconds = 60;         // ... for this long is given up
        qint64 maxDownloadBytes = 0;      // a download growing past this many bytes is given up; 0: no bound
    };

    static constexpr int LibraryErrorBase = 12000;

    FtpClient();
    explicit FtpClient(Settings settings);
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    const Settings &settings() const;
    // New settings take effect on the next connect(); an open connection is closed.
    void setSettings(Settings settings);

    // Logs on and checks the log-on (the server's answer to PWD); the current folder becomes
    // the folder the server logged us into.
    Status connect();
    // Closes the connection (QUIT); harmless when there is none.
    void disconnect();
    bool isConnected() const;

    // Paths below are resolved against the current folder unless they start with "/".
    QString currentFolder() const;
    // Changes the current folder after the server has accepted it (CWD); unchanged on failure.
    Status setCurrentFolder(const QString &path);
    // The absolute form of a path: "." and ".." resolved, no trailing "/".
    QString absolutePath(const QString &path) const;
    static QString resolvePath(const QString &base, const QString &path);

    // Lists a folder (the current one when empty): MLSD when the server knows it, LIST otherwise.
    Result<QList<FtpEntry>> list(const QString &folder = QString());

    // Downloads into a temporary file beside the target and renames it on success, so a
    // failed download leaves no file under the target name and an existing one untouched.
    Status get(const QString &remote, const QString &localPath, TransferMode mode = TransferMode::Binary,
               bool overwrite = true);
    Status put(const QString &localPath, const QString &remote, TransferMode mode = TransferMode::Binary);
    Result<QByteArray> read(const QString &remote, TransferMode mode = TransferMode::Binary);
    Status write(const QByteArray &data, const QString &remote, TransferMode mode = TransferMode::Binary,
                 WriteMode writeMode = WriteMode::Replace);

    Status rename(const QString &from, const QString &to);
    Status remove(const QString &file);
    Status makeFolder(const QString &folder);
    Status removeFolder(const QString &folder);

    // Raw commands sent after log-on, in order; the first refusal ends the list. A command
    // that starts with "*" may fail without ending it.
    Status quote(const QStringList &commands);

    // The server's last reply to the last call: its number (0 when none came) and its text.
    int lastReplyCode() const;
    QString lastReplyText() const;
    // The text of the last call's error; empty after a success.
    QString lastError() const;

private:
    struct Request;
    struct Private;

    Status perform(Request &request);
    Status ensureConnected();
    Status finish(Status status);
    void noteOutcome(const Status &status);
    QByteArray urlFor(const QString &absolute, bool folder) const;
    static Status checkArgument(const QString &text);

    std::unique_ptr<Private> d;
};

} // namespace zym
