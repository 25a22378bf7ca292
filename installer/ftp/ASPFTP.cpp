// ASPFTP: the installer's FTP client: connect, transfers, remote files, folders, listings.
#include "installer/ftp/ASPFTP.h"

#include "platform/ftp/FtpClient.h"

#include <QStringList>

#include <cerrno>
#include <utility>

namespace zym {

namespace {

// The server's reply number that SetError reads the reply for, as the Windows FTP functions
// reported a refusal by the server.
constexpr qint32 ServerReplyError = 12003;

// Folder and read-only bits are combined, so a read-only folder carries both. bGetDir and sListDir
// test these bits against their type masks.
qint32 attributesOf(const FtpEntry &entry)
{
    qint32 attributes = entry.isFolder ? clsItem::AttributeDirectory : 0;
    if (entry.readOnly)
        attributes |= clsItem::AttributeReadOnly;
    // AttributeNormal stands in only when neither bit was set; it is not added to the others.
    return attributes == 0 ? clsItem::AttributeNormal : attributes;
}

// "host", "host:port", "[v6 address]:port" or a bare v6 address.
void splitServerName(const QString &server, QString &host, int &port)
{
    // These defaults stand when no port is split off: a plain name, a bare v6 address, or an
    // opening bracket with no closing one keeps the whole text as host, with FTP's standard port
    // 21.
    host = server;
    port = 21;
    QString portText;
    if (server.startsWith(QLatin1Char('['))) {
        const qsizetype close = server.indexOf(QLatin1Char(']'));
        // For "[::1]:2121" the bracket closes at index 4, so the host is "::1" and the port text
        // starts at index 6: "2121".
        if (close > 0) {
            host = server.mid(1, close - 1);
            if (server.mid(close + 1).startsWith(QLatin1Char(':')))
                portText = server.mid(close + 2);
        }
    } else if (server.count(QLatin1Char(':')) == 1) {
        // Exactly one colon separates host and port; two or more mean a v6 address, which must not
        // be cut.
        const qsizetype colon = server.indexOf(QLatin1Char(':'));
        host = server.left(colon);
        portText = server.mid(colon + 1);
    }
    // Null means no port was given, while empty means a colon with nothing after it. So "host"
    // keeps port 21, but "host:" fails the conversion and gets -1.
    if (!portText.isNull()) {
        bool ok = false;
        port = portText.toInt(&ok);
        if (!ok)
            port = -1;  // refused by the connection as not valid
    }
}

} // namespace

ASPFTP::ASPFTP() = default;

ASPFTP::~ASPFTP()
{
    bDisconnect();
}

void ASPFTP::ClearError()
{
    m_lErrorNum = 0;
    m_sErrorDesc.clear();
}

// Stores the error that lErrorNum, sErrorDesc and sError report. ServerReplyError is a request to
// take number and text from the session's last reply; the given code and text are used when there
// is no session or the reply does not start with a digit.
void ASPFTP::SetError(qint32 code, const QString &text)
{
    if (code == ServerReplyError && m_session) {
        QString reply = m_session->lastReplyText();
        // Only the part before the first NUL counts as the reply.
        const qsizetype nul = reply.indexOf(QChar(0));
        if (nul >= 0)
            reply.truncate(nul);
        qsizetype digits = 0;
        while (digits < reply.size() && reply.at(digits).isDigit())
            ++digits;
        if (digits > 0) {
            const QString number = reply.left(digits);
            m_lErrorNum = number.toInt();
            // The extra 1 skips the separator after the number: "550 No such file" gives 550 and
            // "No such file".
            m_sErrorDesc = reply.mid(reply.indexOf(number) + number.size() + 1);
            return;
        }
    }
    m_lErrorNum = code;
    m_sErrorDesc = text;
}

void ASPFTP::setErrorFrom(const Error &error)
{
    // FTP reply codes lie between 100 and 599. Such an error is sent through ServerReplyError so
    // that SetError reads the server's own reply; other codes are stored as they are.
    if (error.code >= 100 && error.code < 600)
        SetError(ServerReplyError, error.text);
    else
        SetError(error.code, error.text);
}

// Turns a Status into the bool result of the public methods. Success leaves the error fields
// alone, which is why those methods call ClearError first.
bool ASPFTP::report(const Status &status)
{
    if (status)
        return true;
    setErrorFrom(status.error());
    return false;
}

bool ASPFTP::isConnected() const
{
    return m_session && m_session->isConnected();
}

bool ASPFTP::asciiTransfers() const
{
    // Only the two low bits decide, so higher bits in the stored value change nothing. A low pair
    // other than the ASCII value means binary.
    return (m_lTransferType & 3) == TransferTypeAscii;
}

// Used by the transfers, bRename and bOpenFile, which may open the connection themselves. After it
// returns true, m_session can be used without a null check.
bool ASPFTP::connectOnDemand()
{
    if (!isConnected())
        bConnect();
    if (isConnected())
        return true;
    // This replaces whatever error bConnect has just stored; the more exact reason is seen only by
    // calling bConnect directly.
    m_lErrorNum = -1;
    m_sErrorDesc = QStringLiteral("Could not connect to server.");
    return false;
}

// Unlike connectOnDemand, this does not try to connect. The folder methods, bDeleteFile,
// bWriteFile and the listings therefore need a connection that is already open.
bool ASPFTP::needConnection()
{
    if (isConnected())
        return true;
    m_lErrorNum = -1;
    m_sErrorDesc = QStringLiteral("No available connection.");
    return false;
}

bool ASPFTP::bConnect()
{
    ClearError();
    if (!m_session)
        m_session = std::make_unique<FtpClient>();
    // An open connection is kept as it is: a server, user or proxy changed since then takes effect
    // only after bDisconnect.
    if (m_session->isConnected())
        return true;
    if (m_sServerName.isEmpty()) {
        m_sErrorDesc = QStringLiteral("Server name required.");
        m_lErrorNum = -1;
        // Drops the session made above. bDisconnect leaves the error fields alone, so the message
        // just set survives it.
        bDisconnect();
        return false;
    }
    FtpClient::Settings settings;
    splitServerName(m_sServerName, settings.host, settings.port);
    settings.user = m_sUserID;
    settings.password = m_sPassword;
    settings.passive = m_bPassiveMode;
    settings.directConnection = m_lAccessType == 1;
    settings.proxy = m_sProxyName;
    settings.noProxy = m_sProxyBypass;
    settings.maxDownloadBytes = m_maxDownloadBytes;
    m_session->setSettings(settings);
    return report(m_session->connect());
}

// Also gives up the open file with its unread content, and empties the listing. It may be called
// with no session, and it keeps the stored error, which quick relies on when it disconnects after
// its operation.
bool ASPFTP::bDisconnect()
{
    m_file.reset();
    if (m_session)
        m_session->disconnect();
    m_session.reset();
    m_list.Clear();
    return true;
}

bool ASPFTP::bGetFile(const QString &remoteFile, const QString &localFile)
{
    ClearError();
    if (!connectOnDemand())
        return false;
    const auto mode = asciiTransfers() ? FtpClient::TransferMode::Ascii : FtpClient::TransferMode::Binary;
    // The last argument is the overwrite permission, kept inverted in m_failIfExists. bPutFile has
    // no such argument and does not consult that setting.
    return report(m_session->get(remoteFile, localFile, mode, !m_failIfExists));
}

bool ASPFTP::bPutFile(const QString &localFile, const QString &remoteFile)
{
    ClearError();
    if (!connectOnDemand())
        return false;
    const auto mode = asciiTransfers() ? FtpClient::TransferMode::Ascii : FtpClient::TransferMode::Binary;
    return report(m_session->put(localFile, remoteFile, mode));
}

bool ASPFTP::bRename(const QString &oldName, const QString &newName)
{
    ClearError();
    if (!connectOnDemand())
        return false;
    return report(m_session->rename(oldName, newName));
}

bool ASPFTP::bOpenFile(const QString &remoteFile)
{
    ClearError();
    if (!connectOnDemand())
        return false;
    // The file opened before is given up here, even if opening the new one fails below. m_file is
    // set again only at the end, so a failed open leaves no file open.
    m_file.reset();
    const auto mode = asciiTransfers() ? FtpClient::TransferMode::Ascii : FtpClient::TransferMode::Binary;
    OpenFile file;
    // The path is made absolute now, so that a later bSetCurrentDir does not send the writes to
    // another folder. The access mode is fixed here too; changing lFileAccess affects only the
    // next open.
    file.remotePath = m_session->absolutePath(remoteFile);
    file.forWriting = m_openMode == GenericWrite;
    if (file.forWriting) {
        // Opening for writing creates the file empty, as the upload starts on the server.
        if (!report(m_session->write(QByteArray(), file.remotePath, mode, FtpClient::WriteMode::Replace)))
            return false;
    } else {
        // The whole file is fetched now: a missing file fails here, not at the first read.
        Result<QByteArray> content = m_session->read(file.remotePath, mode);
        if (!content) {
            setErrorFrom(content.error());
            return false;
        }
        file.unread = std::move(content).value();
    }
    m_file = std::move(file);
    return true;
}

QString ASPFTP::sReadFile()
{
    ClearError();
    if (!m_file) {
        m_lErrorNum = -1;
        m_sErrorDesc = QStringLiteral("No File Opened.");
        return QString();
    }
    if (m_file->forWriting) {
        SetError(EBADF, QStringLiteral("The remote file is open for writing."));
        return QString();
    }
    // The first read takes the whole content and leaves nothing behind. A second read returns an
    // empty string with error number 0, which tells the end of the file from a failure.
    const QByteArray content = std::exchange(m_file->unread, QByteArray());
    return QString::fromUtf8(content);
}

bool ASPFTP::bWriteFile(const QString &text)
{
    ClearError();
    if (!m_file) {
        m_lErrorNum = -1;
        m_sErrorDesc = QStringLiteral("No File Opened.");
        return false;
    }
    if (!m_file->forWriting) {
        SetError(EBADF, QStringLiteral("The remote file is open for reading."));
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    // Nothing to write counts as success, even if the connection has been lost meanwhile.
    if (bytes.isEmpty())
        return true;
    if (!needConnection())
        return false;
    // Each write goes to the server at once, so a failure is told by the write that met it.
    const auto mode = asciiTransfers() ? FtpClient::TransferMode::Ascii : FtpClient::TransferMode::Binary;
    // Appending is right because bOpenFile has already created the file empty; Replace here would
    // keep only the last piece written.
    return report(m_session->write(bytes, m_file->remotePath, mode, FtpClient::WriteMode::Append));
}

bool ASPFTP::bCloseFile()
{
    ClearError();
    // There is nothing left to send, as each write went out on its own. Closing with no file open
    // also succeeds.
    m_file.reset();
    return true;
}

QString ASPFTP::sConvertCrLf(const QString &text)
{
    QString converted = text;
    // The CR stays and only the LF gives way to the tag: "a\r\nb" becomes "a\r<br>b". A lone LF is
    // left unchanged.
    return converted.replace(QStringLiteral("\r\n"), QStringLiteral("\r<br>"));
}

bool ASPFTP::bRemoveDir(const QString &folder)
{
    ClearError();
    // The order matters: needConnection must pass before m_session is dereferenced, as it is null
    // before the first connect and after bDisconnect. The next three methods depend on the same
    // short circuit.
    return needConnection() && report(m_session->removeFolder(folder));
}

bool ASPFTP::bMakeDir(const QString &folder)
{
    ClearError();
    return needConnection() && report(m_session->makeFolder(folder));
}

bool ASPFTP::bDeleteFile(const QString &file)
{
    ClearError();
    return needConnection() && report(m_session->remove(file));
}

bool ASPFTP::bSetCurrentDir(const QString &folder)
{
    ClearError();
    return needConnection() && report(m_session->setCurrentFolder(folder));
}

QString ASPFTP::sGetCurrentDir()
{
    ClearError();
    // The failure is told in the returned text alone; the error fields stay cleared, so a caller
    // must look at the result itself.
    if (!isConnected())
        return QStringLiteral("-1: No available connection.");
    return m_session->currentFolder();
}

// Runs one operation on a connection of its own, for the bQ methods. The server, user and password
// given here replace the stored ones and remain set afterwards.
bool ASPFTP::quick(const QString &server, const QString &user, const QString &password,
                   const std::function<Status(FtpClient &)> &operation)
{
    bool result = true;
    ClearError();
    // Needed first, as bConnect would otherwise keep a connection that is still open, perhaps to
    // another server.
    bDisconnect();
    sServerName(server);
    sUserID(user);
    sPassword(password);
    bConnect();
    if (isConnected()) {
        result = report(operation(*m_session));
    } else {
        m_lErrorNum = -1;
        m_sErrorDesc = QStringLiteral("Could not connect to server.");
        result = false;
    }
    // The outcome is already in result and the error fields, and disconnecting changes neither.
    bDisconnect();
    return result;
}

bool ASPFTP::bQGetFile(const QString &server, const QString &user, const QString &password,
                       const QString &remoteFile, const QString &localFile, qint32 transferType, bool overWrite)
{
    // Both settings outlast this call and apply to later transfers. The type must be set before
    // the mode is worked out from it.
    lTransferType(transferType);
    bOverWrite(overWrite);
    const auto mode = asciiTransfers() ? FtpClient::TransferMode::Ascii : FtpClient::TransferMode::Binary;
    return quick(server, user, password, [&](FtpClient &ftp) {
        return ftp.get(remoteFile, localFile, mode, !m_failIfExists);
    });
}

bool ASPFTP::bQPutFile(const QString &server, const QString &user, const QString &password,
                       const QString &localFile, const QString &remoteFile, qint32 transferType)
{
    lTransferType(transferType);
    const auto mode = asciiTransfers() ? FtpClient::TransferMode::Ascii : FtpClient::TransferMode::Binary;
    return quick(server, user, password, [&](FtpClient &ftp) { return ftp.put(localFile, remoteFile, mode); });
}

bool ASPFTP::bQRemoveDir(const QString &server, const QString &user, const QString &password, const QString &folder)
{
    return quick(server, user, password, [&](FtpClient &ftp) { return ftp.removeFolder(folder); });
}

bool ASPFTP::bQMakeDir(const QString &server, const QString &user, const QString &password, const QString &folder)
{
    return quick(server, user, password, [&](FtpClient &ftp) { return ftp.makeFolder(folder); });
}

bool ASPFTP::bQRename(const QString &server, const QString &user, const QString &password, const QString &oldName,
                      const QString &newName)
{
    return quick(server, user, password, [&](FtpClient &ftp) { return ftp.rename(oldName, newName); });
}

bool ASPFTP::bQDeleteFile(const QString &server, const QString &user, const QString &password, const QString &file)
{
    return quick(server, user, password, [&](FtpClient &ftp) { return ftp.remove(file); });
}

// Refills m_list for bGetDir and sListDir. The list is emptied first, so a failure leaves no old
// entries. A folder that is named becomes the current one and stays so; an empty name lists the
// current folder.
bool ASPFTP::bFillDirList(const QString &folder)
{
    m_list.Clear();
    bool result = true;
    if (!folder.isEmpty())
        result = bSetCurrentDir(folder);
    if (!result)
        return false;
    // With an empty folder name nothing has checked the connection yet, as bSetCurrentDir was
    // skipped.
    if (!needConnection())
        return false;
    Result<QList<FtpEntry>> listed = m_session->list();
    if (!listed) {
        setErrorFrom(listed.error());
        return false;
    }
    for (const FtpEntry &entry : listed.value())
        m_list.Add(entry.name, attributesOf(entry));
    return true;
}

bool ASPFTP::bGetDir(const QString &folder, qint16 typeMask)
{
    ClearError();
    if (!bFillDirList(folder))
        return false;
    // An empty folder is a success: the number stays 0 and only the description tells it.
    if (m_list.Count() == 0) {
        m_lErrorNum = 0;
        m_sErrorDesc = QStringLiteral("Empty Directory");
        return true;
    }
    if (typeMask > 0) {
        // Positions start at 1. Going from the last to the first keeps the positions still to be
        // visited valid when an entry is removed.
        for (qint32 position = m_list.Count(); position >= 1; --position) {
            // An entry must have all bits of the mask to stay, whereas sListDir accepts one that
            // has any of them. With the directory and read-only bits together, only read-only
            // folders stay here, while sListDir names ordinary folders too.
            if ((m_list.Item(position)->lAttributes() & typeMask) != typeMask)
                m_list.Remove(position);
        }
        if (m_list.Count() == 0) {
            m_lErrorNum = 0;
            m_sErrorDesc = QStringLiteral("No Matching Entries");
        }
    }
    return true;
}

QString ASPFTP::sListDir(const QString &folder, qint16 typeMask)
{
    ClearError();
    if (!bFillDirList(folder))
        return QString();
    if (m_list.Count() == 0) {
        m_lErrorNum = 0;
        m_sErrorDesc = QStringLiteral("Empty Directory");
        return QString();
    }
    QStringList names;
    // The mask picks names for the result only; m_list keeps all entries, so lGetDirCount and
    // sGetDirName afterwards see the unfiltered listing. A mask below 1 takes everything.
    for (qint32 position = 1; position <= m_list.Count(); ++position) {
        const clsItem *item = m_list.Item(position);
        if (typeMask < 1 || (item->lAttributes() & typeMask) != 0)
            names.append(item->sName());
    }
    if (names.isEmpty()) {
        m_lErrorNum = 0;
        m_sErrorDesc = QStringLiteral("No Matching Entries");
    }
    return names.join(QLatin1Char(';'));
}

QString ASPFTP::sGetDirName(qint16 position)
{
    ClearError();
    // Positions run from 1 to the count, in the list that the last listing left: with three
    // entries, 0 and 4 are refused.
    if (position > m_list.Count() || position < 1) {
        m_lErrorNum = -1;
        m_sErrorDesc = QStringLiteral("Index out of range.");
        return QString();
    }
    return m_list.Item(position)->sName();
}

qint32 ASPFTP::lGetDirCount()
{
    ClearError();
    return m_list.Count();
}

qint16 ASPFTP::lFileAccess() const { return m_openMode == GenericWrite ? 1 : 2; }
// Only 1 selects writing; any other value selects reading and is read back as 2.
void ASPFTP::lFileAccess(qint16 value) { m_openMode = value == 1 ? GenericWrite : GenericRead; }
qint32 ASPFTP::lAccessType() const { return m_lAccessType; }
void ASPFTP::lAccessType(qint32 value) { m_lAccessType = value; }
QString ASPFTP::sProxyName() const { return m_sProxyName; }
void ASPFTP::sProxyName(const QString &value) { m_sProxyName = value.trimmed(); }
QString ASPFTP::sProxyBypass() const { return m_sProxyBypass; }
void ASPFTP::sProxyBypass(const QString &value) { m_sProxyBypass = value.trimmed(); }
// Without an error this gives "0: " followed by the description, which may still say "Empty
// Directory" or "No Matching Entries".
QString ASPFTP::sError() const { return QString::number(m_lErrorNum) + QStringLiteral(": ") + m_sErrorDesc; }
qint32 ASPFTP::lErrorNum() const { return m_lErrorNum; }
QString ASPFTP::sErrorDesc() const { return m_sErrorDesc; }
QString ASPFTP::sServerName() const { return m_sServerName; }
void ASPFTP::sServerName(const QString &value) { m_sServerName = value.trimmed(); }
QString ASPFTP::sUserID() const { return m_sUserID; }
void ASPFTP::sUserID(const QString &value) { m_sUserID = value.trimmed(); }
QString ASPFTP::sPassword() const { return m_sPassword; }
void ASPFTP::sPassword(const QString &value) { m_sPassword = value.trimmed(); }
bool ASPFTP::bPassiveMode() const { return m_bPassiveMode; }
void ASPFTP::bPassiveMode(bool value) { m_bPassiveMode = value; }
bool ASPFTP::bOverWrite() const { return !m_failIfExists; }
void ASPFTP::bOverWrite(bool value) { m_failIfExists = !value; }
qint32 ASPFTP::lTransferType() const { return m_lTransferType; }
// The value is stored whole and masked only in asciiTransfers, so the getter returns exactly what
// was set.
void ASPFTP::lTransferType(qint32 value) { m_lTransferType = value; }

} // namespace zym
