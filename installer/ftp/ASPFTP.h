// ASPFTP: the installer's FTP client: connect, transfers, remote files, folders, listings.
#pragma once

#include "installer/ftp/colItem.h"
#include "platform/base/Result.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zym {

class FtpClient;

// One FTP client: at most one connection to one server and one open remote file. Every
// operation returns a plain result and never throws; the outcome of the last operation is
// kept in lErrorNum and sErrorDesc (sError joins them as "number: text"):
//   -1              the class's own errors ("Server name required.", "No File Opened.", ...)
//   0               with "Empty Directory" or "No Matching Entries" after a listing
//   100-599         the server's reply number, sErrorDesc the rest of its reply
//   12000 and up    12000 plus the FTP library's code: the connection, a time-out, TLS
//   other           a system error number (errno) about a local file or a bad argument
// Each property is a getter and a setter of the same name. sServerName may carry a port as
// "host:port" ("[address]:port" for IPv6); FTP's own port 21 otherwise.
class ASPFTP {
public:
    static constexpr qint32 TransferTypeAscii = 1;
    static constexpr qint32 TransferTypeBinary = 2;
    static constexpr qint32 GenericRead = static_cast<qint32>(0x80000000u);
    static constexpr qint32 GenericWrite = 0x40000000;

    ASPFTP();
    ~ASPFTP();
    ASPFTP(const ASPFTP &) = delete;
    ASPFTP &operator=(const ASPFTP &) = delete;

    // Quick operations: connect with the given log-on, do one thing, disconnect.
    bool bQGetFile(const QString &server, const QString &user, const QString &password, const QString &remoteFile,
                   const QString &localFile, qint32 transferType, bool overWrite);
    bool bQPutFile(const QString &server, const QString &user, const QString &password, const QString &localFile,
                   const QString &remoteFile, qint32 transferType);
    bool bQRemoveDir(const QString &server, const QString &user, const QString &password, const QString &folder);
    bool bQMakeDir(const QString &server, const QString &user, const QString &password, const QString &folder);
    bool bQRename(const QString &server, const QString &user, const QString &password, const QString &oldName,
                  const QString &newName);
    bool bQDeleteFile(const QString &server, const QString &user, const QString &password, const QString &file);

    // Listings.
    QString sGetDirName(qint16 position);
    qint32 lGetDirCount();
    bool bGetDir(const QString &folder, qint16 typeMask);
    QString sListDir(const QString &folder, qint16 typeMask);

    bool bDisconnect();

    // Properties.
    qint16 lFileAccess() const;
    void lFileAccess(qint16 value);
    qint32 lAccessType() const;
    void lAccessType(qint32 value);
    QString sProxyName() const;
    void sProxyName(const QString &value);
    QString sProxyBypass() const;
    void sProxyBypass(const QString &value);
    QString sError() const;
    qint32 lErrorNum() const;
    QString sErrorDesc() const;
    QString sServerName() const;
    void sServerName(const QString &value);
    QString sUserID() const;
    void sUserID(const QString &value);
    QString sPassword() const;
    void sPassword(const QString &value);
    bool bPassiveMode() const;
    void bPassiveMode(bool value);
    bool bOverWrite() const;
    void bOverWrite(bool value);
    qint32 lTransferType() const;
    void lTransferType(qint32 value);
    // The largest file a get may bring, in bytes; 0 (the start value): no bound. Set before
    // bConnect; a file that grows past it is given up and nothing is left under its name.
    qint64 maxDownloadBytes() const { return m_maxDownloadBytes; }
    void maxDownloadBytes(qint64 value) { m_maxDownloadBytes = value; }

    // Remote files: open one, read it whole or write to it, close it. Text goes as UTF-8.
    bool bCloseFile();
    QString sConvertCrLf(const QString &text);
    QString sReadFile();
    bool bWriteFile(const QString &text);
    bool bOpenFile(const QString &remoteFile);

    bool bConnect();
    bool bRename(const QString &oldName, const QString &newName);
    bool bGetFile(const QString &remoteFile, const QString &localFile);
    bool bPutFile(const QString &localFile, const QString &remoteFile);

    bool bRemoveDir(const QString &folder);
    bool bMakeDir(const QString &folder);
    bool bDeleteFile(const QString &file);
    bool bSetCurrentDir(const QString &folder);
    QString sGetCurrentDir();

    // The entries of the last listing.
    const colItem &directoryList() const { return m_list; }

private:
    struct OpenFile {
        QString remotePath;  // absolute, so a later change of folder does not move it
        bool forWriting = true;
        QByteArray unread;
    };

    void ClearError();
    void SetError(qint32 code, const QString &text);
    void setErrorFrom(const Error &error);
    bool bFillDirList(const QString &folder);

    bool isConnected() const;
    bool connectOnDemand();
    bool needConnection();
    bool quick(const QString &server, const QString &user, const QString &password,
               const std::function<Status(FtpClient &)> &operation);
    bool report(const Status &status);
    bool asciiTransfers() const;

    colItem m_list;
    qint32 m_lErrorNum = 0;
    QString m_sErrorDesc;
    qint32 m_lAccessType = 1;
    QString m_sProxyName;
    QString m_sProxyBypass;
    std::unique_ptr<FtpClient> m_session;  // its connection is the "connection handle"
    QString m_sServerName;
    QString m_sUserID = QStringLiteral("anonymous");
    QString m_sPassword;
    bool m_bPassiveMode = true;
    std::optional<OpenFile> m_file;
    qint32 m_openMode = GenericWrite;
    qint32 m_lTransferType = TransferTypeAscii;
    bool m_failIfExists = false;
    qint64 m_maxDownloadBytes = 0;
};

} // namespace zym
