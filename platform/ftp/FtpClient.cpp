// FtpClient: one FTP session over libcurl: log-on, listings, transfers and folder commands.
#include "platform/ftp/FtpClient.h"

#include "platform/ftp/FtpListParser.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>

#include <cctype>
#include <cerrno>
#include <optional>

namespace zym {

namespace {

// Runs an FTP session through one libcurl easy handle that is kept between calls. A public
// operation checks its text arguments and builds a Request, the description of one exchange;
// perform() turns that into libcurl options, runs it and translates the outcome into a Status.
// While libcurl works, static callbacks move the data between the Request's devices and libcurl,
// and collect the server's replies in Private. Private also holds what outlives a request: the
// settings, the current folder, whether MLSD works, and the last reply and error. An operation
// that needs the server logs on first when no session is marked as connected.
struct CurlHandleDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlHandleDeleter>;

// A slist is a chain of nodes; freeing its head frees the whole chain, so one owner per list is
// enough.
struct CurlListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// The static local is set by the first caller, and C++ makes other threads wait for that, so every
// constructor may call this.
void initialiseCurlOnce()
{
    // curl_global_init is not thread-safe; doing it once here, before any handle exists,
    // keeps curl_easy_init from doing it behind our back.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(initialised);
}

// A call can fail without setting errno, and a code of 0 would read as no error, so the fallback
// takes its place. Callers that set errno to 0 before the call keep an older failure from being
// reported here.
int lastErrno(int fallback = EIO)
{
    return errno != 0 ? errno : fallback;
}

// Failures of the connection, of TLS or of our own side: whatever the server last replied
// before them is no answer to the request, so its number must not stand for the error.
bool isTransportFailure(CURLcode code)
{
    // The answer decides which number perform() reports: for a code listed here libcurl's own,
    // even when the last reply was 400 or more.
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_FAILED_INIT:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return true;
    // Other codes, such as a refused log-on or a refused quoted command, leave it to perform() to
    // look at the reply number.
    default:
        return false;
    }
}

// Tells a reply line by three digits and the separator: "226 Done" passes with a blank,
// "230-Welcome" with a hyphen, "Content-Length: 12" with neither. The size is tested first so that
// the four indexes exist, and the casts keep bytes above 127 from reaching isdigit as negative
// values, which is undefined.
bool isReplyLine(const QByteArray &line, char separator)
{
    return line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0]))
        && std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2]))
        && line[3] == separator;
}

} // namespace

// libcurl is given the address of this object and of errorBuffer, so both must stay where they are
// while the handle is in use; the unique_ptr in FtpClient sees to that.
struct FtpClient::Private {
    Settings settings;
    CurlHandle handle;
    bool connected = false;
    QString current = QStringLiteral("/");
    // Unknown until the first listing settles it; connect() sets it back, since the next log-on
    // may be to another server.
    enum class Mlsd { Unknown, Yes, No } mlsd = Mlsd::Unknown;
    int replyCode = 0;
    QByteArray replyText;
    // Not empty means that a multi-line reply is still open, and noteReplyLine() then takes lines
    // without a number as part of it.
    QByteArray pendingReply;  // the lines of a multi-line reply so far
    QString lastError;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    static size_t writeCallback(char *data, size_t size, size_t count, void *userData);
    static size_t readCallback(char *buffer, size_t size, size_t count, void *userData);
    static size_t headerCallback(char *data, size_t size, size_t count, void *userData);

    // Every server reply passes here, line by line; pseudo-headers that libcurl makes up
    // ("Content-Length: ...") are no replies and are skipped.
    void noteReplyLine(QByteArray line)
    {
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // A number followed by a blank ends a reply. "230-Welcome", "Read the rules", "230 Logged
        // on" arrive as three calls: the first two gather in pendingReply, the third joins them
        // into replyText. A later reply replaces that text, so only the last one is kept.
        if (isReplyLine(line, ' ')) {
            replyText = pendingReply.isEmpty() ? line : pendingReply + '\n' + line;
            pendingReply.clear();
        } else if (isReplyLine(line, '-') || !pendingReply.isEmpty()) {
            pendingReply = pendingReply.isEmpty() ? line : pendingReply + '\n' + line;
        }
    }
};

// Lives for one call of perform(). The sink and source are borrowed: the caller opens them before
// and keeps them alive until perform() returns. With neither a source, noBody nor a custom
// command, the URL alone decides between a download and a LIST.
struct FtpClient::Request {
    QByteArray url;
    bool noBody = false;
    QStringList quote;
    QByteArray customRequest;
    TransferMode mode = TransferMode::Binary;
    QIODevice *sink = nullptr;    // where a download goes; nullptr drops the data
    qint64 maxBytes = 0;          // downloads: the bound on what may arrive; 0: none
    qint64 received = 0;
    QIODevice *source = nullptr;  // what an upload sends
    bool append = false;
    std::optional<Error> localError;  // a local failure that made a callback stop the transfer
};

// Returning a count other than the one received makes libcurl stop with a write error; localError
// keeps the real cause, which perform() prefers to libcurl's code.
size_t FtpClient::Private::writeCallback(char *data, size_t size, size_t count, void *userData)
{
    auto *request = static_cast<FtpClient::Request *>(userData);
    const size_t total = size * count;
    request->received += static_cast<qint64>(total);
    // The block is counted before it is written, so the sink never holds more than maxBytes. With
    // a bound of 10, a total of 10 passes and 11 stops the transfer.
    if (request->maxBytes > 0 && request->received > request->maxBytes) {
        request->localError = makeError(
            QStringLiteral("The file is larger than the %1 bytes a download may bring; it was not fetched.")
                .arg(request->maxBytes),
            EFBIG);
        return 0;
    }
    if (request->sink == nullptr)
        return total;
    if (request->sink->write(data, static_cast<qint64>(total)) != static_cast<qint64>(total)) {
        request->localError = makeError(
            QStringLiteral("Cannot write the local file: %1").arg(request->sink->errorString()), lastErrno());
        return 0;
    }
    return total;
}

size_t FtpClient::Private::readCallback(char *buffer, size_t size, size_t count, void *userData)
{
    auto *request = static_cast<FtpClient::Request *>(userData);
    // Cleared so that a failing read does not report the errno of some earlier call.
    errno = 0;
    const qint64 got = request->source->read(buffer, static_cast<qint64>(size * count));
    if (got < 0) {
        request->localError = makeError(
            QStringLiteral("Cannot read the local file: %1").arg(request->source->errorString()), lastErrno());
        return CURL_READFUNC_ABORT;
    }
    // A count of 0 tells libcurl that the upload is complete, so an empty source ends at once.
    return static_cast<size_t>(got);
}

// The data is not null-terminated, hence the explicit length. Anything but the full count returned
// would abort the transfer.
size_t FtpClient::Private::headerCallback(char *data, size_t size, size_t count, void *userData)
{
    const size_t total = size * count;
    static_cast<Private *>(userData)->noteReplyLine(QByteArray(data, static_cast<qsizetype>(total)));
    return total;
}

FtpClient::FtpClient() : d(std::make_unique<Private>())
{
    initialiseCurlOnce();
}

// Delegates first, so that d exists and libcurl is initialised before the settings are stored.
FtpClient::FtpClient(Settings settings) : FtpClient()
{
    d->settings = std::move(settings);
}

// Defaulted here and not in the header because unique_ptr needs the complete type of Private to
// delete it.
FtpClient::~FtpClient() = default;

const FtpClient::Settings &FtpClient::settings() const
{
    return d->settings;
}

// The disconnect comes first because connect() returns at once while connected is true, and the
// old session would then go on under the new settings.
void FtpClient::setSettings(Settings settings)
{
    disconnect();
    d->settings = std::move(settings);
}

bool FtpClient::isConnected() const
{
    return d->connected;
}

QString FtpClient::currentFolder() const
{
    return d->current;
}

int FtpClient::lastReplyCode() const
{
    return d->replyCode;
}

QString FtpClient::lastReplyText() const
{
    return QString::fromUtf8(d->replyText);
}

QString FtpClient::lastError() const
{
    return d->lastError;
}

void FtpClient::noteOutcome(const Status &status)
{
    d->lastError = status.ok() ? QString() : status.errorText();
}

// Records the outcome for lastError() and hands the status on, so that a method can record and
// return in one statement.
Status FtpClient::finish(Status status)
{
    noteOutcome(status);
    return status;
}

// A NUL is refused too, because commands reach libcurl as C strings and would end there: "DELE
// /a", NUL, "b" would delete /a.
Status FtpClient::checkArgument(const QString &text)
{
    // A line break would end the command early and let the rest of the text pass as a
    // command of its own.
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0)))
        return makeError(QStringLiteral("A name or command holds a line break."), EINVAL);
    return {};
}

// Works on the text alone, without asking the server. Base "/data/in" with "../out/./x/" joins to
// "/data/in/../out/./x/": ".." takes "in" away, "." and the empty parts drop out, and
// "/data/out/x" remains. An empty path gives the base.
QString FtpClient::resolvePath(const QString &base, const QString &path)
{
    const QString joined = path.startsWith(QLatin1Char('/')) ? path : base + QLatin1Char('/') + path;
    QStringList parts;
    for (const QString &part : joined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // At the root there is nothing to go up from, so a surplus ".." is dropped: "/../a"
            // becomes "/a".
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

QString FtpClient::absolutePath(const QString &path) const
{
    return resolvePath(d->current, path);
}

QByteArray FtpClient::urlFor(const QString &absolute, bool folder) const
{
    QUrl base;
    base.setScheme(QStringLiteral("ftp"));
    base.setHost(d->settings.host);
    base.setPort(d->settings.port);
    QByteArray url = base.toEncoded();
    // "%2F" makes the path start at the server's root instead of the log-on folder.
    url += "/%2F";
    QByteArrayList parts;
    // Each part is encoded by itself, so the slashes between parts stay separators while "#", "?"
    // or "%" in a name lose their URL meaning.
    for (const QString &part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts.append(QUrl::toPercentEncoding(part));
    url += parts.join('/');
    // libcurl takes a path ending in "/" as a folder to list and any other as a file. The root
    // needs no extra slash, since its "%2F" already decodes to one.
    if (folder && !parts.isEmpty())
        url += '/';
    return url;
}

// The one place where requests run. It does not log on by way of ensureConnected(), since
// connect() itself comes through here; libcurl logs on whenever it has no open connection. It
// leaves lastError alone, so callers pass the result to finish() or noteOutcome().
Status FtpClient::perform(Request &request)
{
    // There is no handle before the first request, after disconnect() or after a refused log-on.
    if (!d->handle) {
        d->handle.reset(curl_easy_init());
        if (!d->handle)
            return makeError(QStringLiteral("The FTP library could not start a session."),
                             LibraryErrorBase + CURLE_FAILED_INIT);
    }
    CURL *h = d->handle.get();
    // A reset drops the options of the last request but keeps its open connection.
    curl_easy_reset(h);
    // Cleared for each request so that the reply and error text read afterwards cannot stem from
    // an earlier one.
    d->replyCode = 0;
    d->replyText.clear();
    d->pendingReply.clear();
    d->errorBuffer[0] = '\0';

    const Settings &s = d->settings;
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, d->errorBuffer);
    curl_easy_setopt(h, CURLOPT_URL, request.url.constData());
    // libcurl copies string options when they are set, so the temporary byte arrays here may go at
    // the end of the statement.
    curl_easy_setopt(h, CURLOPT_USERNAME, s.user.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, s.password.toUtf8().constData());
    // With NOCWD libcurl puts the full path into the command itself and sends no CWD, so a request
    // does not depend on the folder the server is in.
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(s.connectTimeoutSeconds));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(s.responseTimeoutSeconds));
    // This option counts in milliseconds, the settings in seconds: 30 becomes 30000. It bounds the
    // wait for the server to connect back in active mode.
    curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(s.connectTimeoutSeconds) * 1000L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(s.lowSpeedBytesPerSecond));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(s.lowSpeedSeconds));
    curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    switch (s.tls) {
    case TlsMode::Off:
        curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
        break;
    case TlsMode::Try:
        curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
        break;
    case TlsMode::Require:
        curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        break;
    }
    if (!s.caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, QFile::encodeName(s.caFile).constData());
    if (!s.passive)
        curl_easy_setopt(h, CURLOPT_FTPPORT, "-");  // listen on the address of the control connection
    if (s.directConnection) {
        curl_easy_setopt(h, CURLOPT_PROXY, "");  // also ignore proxies named in the environment
    } else if (!s.proxy.isEmpty()) {
        QString noProxy = s.noProxy;
        // libcurl gets the list with commas only: "one;two three" becomes "one,two,three".
        noProxy.replace(QLatin1Char(';'), QLatin1Char(',')).replace(QLatin1Char(' '), QLatin1Char(','));
        curl_easy_setopt(h, CURLOPT_PROXY, s.proxy.toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_NOPROXY, noProxy.toUtf8().constData());
        // Has an HTTP proxy pass the FTP connection through with CONNECT; otherwise libcurl would
        // send it the request as HTTP, and FTP commands would not reach the server as such.
        curl_easy_setopt(h, CURLOPT_HTTPPROXYTUNNEL, 1L);
    }
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Private::headerCallback);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, d.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Private::writeCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &request);

    if (request.noBody)
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    if (!request.customRequest.isEmpty())
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.customRequest.constData());
    // TYPE A; libcurl also turns the network's CRLF into LF on the way in and LF into CRLF
    // on the way out.
    if (request.mode == TransferMode::Ascii)
        curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 1L);
    // libcurl does not copy this list, so it must live until curl_easy_perform has returned; the
    // reset at the start of the next request drops the stale pointer from the handle.
    CurlList quote;
    for (const QString &command : request.quote) {
        // The append returns the head of the same chain with a copy of the command added. The old
        // pointer is therefore released, not freed, before the new one is taken; on failure quote
        // still owns the chain and frees it.
        curl_slist *grown = curl_slist_append(quote.get(), command.toUtf8().constData());
        if (grown == nullptr)
            return makeError(QStringLiteral("Out of memory."), ENOMEM);
        (void)quote.release();
        quote.reset(grown);
    }
    if (quote)
        curl_easy_setopt(h, CURLOPT_QUOTE, quote.get());
    if (request.source != nullptr) {
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &Private::readCallback);
        curl_easy_setopt(h, CURLOPT_READDATA, &request);
        // The size is announced only when it equals the bytes sent. In ASCII mode LF becomes CRLF,
        // so "a\nb\n" grows from 4 bytes to 6, and a sequential device cannot tell its size
        // beforehand.
        if (request.mode == TransferMode::Binary && !request.source->isSequential())
            curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.source->size()));
        if (request.append)
            curl_easy_setopt(h, CURLOPT_APPEND, 1L);
    }

    const CURLcode result = curl_easy_perform(h);
    long replyCode = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &replyCode);
    d->replyCode = static_cast<int>(replyCode);

    if (result == CURLE_OK)
        return {};
    // Must come before the other cases: a callback that stops the transfer shows up as a plain
    // libcurl write or abort error, which hides the local cause.
    if (request.localError)
        return *request.localError;
    // A reply below 400 is no refusal, so a failure after one is reported with libcurl's code, as
    // a transport failure is. A file refused with 550 gives 550; a name that cannot be resolved
    // (libcurl's 6) gives 12006.
    if (!isTransportFailure(result) && d->replyCode >= 400) {
        const QString reply = lastReplyText();
        return makeError(reply.isEmpty() ? QStringLiteral("The server refused with reply %1.").arg(d->replyCode) : reply,
                         d->replyCode);
    }
    // The buffer holds the details of this failure when libcurl wrote any; otherwise its general
    // text for the code must do.
    const QString text = d->errorBuffer[0] != '\0' ? QString::fromUtf8(d->errorBuffer)
                                                   : QString::fromUtf8(curl_easy_strerror(result));
    return makeError(text, LibraryErrorBase + static_cast<int>(result));
}

// Does nothing when already connected and does not test the line then. Host, port, user and
// password are checked before any traffic, and the state changes only after the log-on has
// succeeded.
Status FtpClient::connect()
{
    if (d->connected)
        return finish({});
    const Settings &s = d->settings;
    if (s.host.isEmpty())
        return finish(makeError(QStringLiteral("No server name given."), EINVAL));
    QUrl check;
    check.setScheme(QStringLiteral("ftp"));
    // Strict mode refuses a host with characters not allowed there instead of trying to repair it.
    check.setHost(s.host, QUrl::StrictMode);
    if (!check.isValid() || s.port <= 0 || s.port > 65535)
        return finish(makeError(QStringLiteral("The server name \"%1\" or port %2 is not valid.").arg(s.host).arg(s.port),
                                EINVAL));
    if (Status status = checkArgument(s.user); !status)
        return finish(status);
    if (!checkArgument(s.password))
        return finish(makeError(QStringLiteral("The password holds a line break."), EINVAL));

    QUrl root = check;
    root.setPort(s.port);
    Request request;
    // Unlike urlFor() this leaves out "%2F", because the log-on should end in the server's own
    // start folder, which is read below.
    request.url = root.toEncoded() + '/';
    request.noBody = true;
    Status status = perform(request);
    if (!status) {
        // Keep no half-open session behind a refused log-on.
        d->handle.reset();
        return finish(status);
    }
    char *entryPath = nullptr;
    curl_easy_getinfo(d->handle.get(), CURLINFO_FTP_ENTRY_PATH, &entryPath);
    const QString entry = entryPath != nullptr ? QString::fromUtf8(entryPath) : QString();
    // The entry path is what the server answered to PWD. It is normalised, so "/data/in/" is kept
    // as "/data/in"; an answer that is missing or not absolute gives "/".
    d->current = entry.startsWith(QLatin1Char('/')) ? resolvePath(QStringLiteral("/"), entry) : QStringLiteral("/");
    d->connected = true;
    d->mlsd = Private::Mlsd::Unknown;
    return finish({});
}

// Keeps the settings, so the next operation can log on again. The current folder is forgotten, and
// after that log-on it is the server's start folder, not the one chosen before.
void FtpClient::disconnect()
{
    d->handle.reset();  // sends QUIT on the open connection
    d->connected = false;
    d->current = QStringLiteral("/");
}

// A failure has already been recorded by connect(), which is why callers return it without
// finish().
Status FtpClient::ensureConnected()
{
    return d->connected ? Status() : connect();
}

Status FtpClient::setCurrentFolder(const QString &path)
{
    if (Status status = checkArgument(path); !status)
        return finish(status);
    if (Status status = ensureConnected(); !status)
        return status;
    // Resolved only after the log-on, because connect() sets the folder that a relative path
    // starts from.
    const QString target = absolutePath(path);
    Request request;
    request.url = urlFor(QStringLiteral("/"), true);
    request.noBody = true;
    // Sent only to have the server confirm the folder. Later requests name full paths, so they
    // still work after libcurl has logged on anew and the server is back in its start folder.
    request.quote = {QStringLiteral("CWD ") + target};
    Status status = perform(request);
    if (status)
        d->current = target;
    return finish(status);
}

// Tries MLSD until the server has shown that it does not know it, then uses LIST for the rest of
// the session. Both gather the whole listing in memory before it is parsed.
Result<QList<FtpEntry>> FtpClient::list(const QString &folder)
{
    auto fail = [this](const Status &status) -> Result<QList<FtpEntry>> {
        noteOutcome(status);
        return status.error();
    };
    if (Status status = checkArgument(folder); !status)
        return fail(status);
    if (Status status = ensureConnected(); !status)
        return status.error();
    const QString target = folder.isEmpty() ? d->current : absolutePath(folder);

    if (d->mlsd != Private::Mlsd::No) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        Request request;
        request.url = urlFor(target, true);
        request.customRequest = "MLSD";
        request.mode = TransferMode::Ascii;
        // Ask for the Unix mode as well, which tells read-only files; a server that does not
        // know the option still lists.
        request.quote = {QStringLiteral("*OPTS MLST type;size;modify;perm;unix.mode;")};
        request.sink = &buffer;
        Status status = perform(request);
        if (status) {
            d->mlsd = Private::Mlsd::Yes;
            noteOutcome({});
            return FtpListParser::parseMlsd(buffer.data());
        }
        const int code = status.error().code;
        // 500 and 502: the server does not know MLSD (501 is a bad folder, not an unknown command).
        const bool unknownCommand = code == 500 || code == 502;
        // Once MLSD has worked, a 500 or 502 is a failure of this call and no reason to change
        // over. Other errors, such as 550 for a missing folder, are returned at once, since LIST
        // would not answer them better.
        if (d->mlsd == Private::Mlsd::Yes || !unknownCommand)
            return fail(status);
        d->mlsd = Private::Mlsd::No;
    }

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Request request;
    request.url = urlFor(target, true);
    request.mode = TransferMode::Ascii;
    request.sink = &buffer;
    Status status = perform(request);
    if (!status)
        return fail(status);
    noteOutcome({});
    // Unix listings commonly leave out the year of recent entries, so the text alone cannot date
    // them; today's date in UTC goes along.
    return FtpListParser::parseUnixList(buffer.data(), QDateTime::currentDateTimeUtc().date());
}

// The local target is checked and its temporary file opened before the transfer, so a local
// obstacle costs no download.
Status FtpClient::get(const QString &remote, const QString &localPath, TransferMode mode, bool overwrite)
{
    if (Status status = checkArgument(remote); !status)
        return finish(status);
    const QFileInfo target(localPath);
    if (target.isDir())
        return finish(makeError(QStringLiteral("The local path %1 is a folder.").arg(localPath), EISDIR));
    if (target.exists() && !overwrite)
        return finish(makeError(QStringLiteral("The local file %1 already exists.").arg(localPath), EEXIST));
    if (Status status = ensureConnected(); !status)
        return status;

    QSaveFile file(localPath);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return finish(makeError(QStringLiteral("Cannot create the local file %1: %2").arg(localPath, file.errorString()),
                                lastErrno()));
    Request request;
    request.url = urlFor(absolutePath(remote), false);
    request.mode = mode;
    request.sink = &file;
    // Going past this bound fails the request with EFBIG, and the temporary file is then discarded
    // below.
    request.maxBytes = d->settings.maxDownloadBytes;
    Status status = perform(request);
    if (!status) {
        file.cancelWriting();  // the temporary file goes; the target keeps what it had
        return finish(status);
    }
    errno = 0;
    // Only the commit puts the file under its name, and it can still fail after a complete
    // download, so success is reported after it and not before.
    if (!file.commit())
        return finish(makeError(QStringLiteral("Cannot save the local file %1: %2").arg(localPath, file.errorString()),
                                lastErrno()));
    return finish({});
}

// Opens the local file before logging on, so an unreadable one causes no traffic. The data goes
// straight to the remote name, without a temporary one as in get().
Status FtpClient::put(const QString &localPath, const QString &remote, TransferMode mode)
{
    if (Status status = checkArgument(remote); !status)
        return finish(status);
    QFile file(localPath);
    errno = 0;
    // A folder is tested for by itself so that it is reported as EISDIR; a failed open without an
    // errno counts as ENOENT.
    if (QFileInfo(localPath).isDir() || !file.open(QIODevice::ReadOnly))
        return finish(makeError(QStringLiteral("Cannot read the local file %1: %2").arg(localPath, file.errorString()),
                                QFileInfo(localPath).isDir() ? EISDIR : lastErrno(ENOENT)));
    if (Status status = ensureConnected(); !status)
        return status;
    Request request;
    request.url = urlFor(absolutePath(remote), false);
    request.mode = mode;
    request.source = &file;
    return finish(perform(request));
}

// Holds the whole file in memory, up to maxDownloadBytes when that is set. After a failure the
// part already received is dropped and only the error returned.
Result<QByteArray> FtpClient::read(const QString &remote, TransferMode mode)
{
    if (Status status = checkArgument(remote); !status) {
        noteOutcome(status);
        return status.error();
    }
    if (Status status = ensureConnected(); !status)
        return status.error();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Request request;
    request.url = urlFor(absolutePath(remote), false);
    request.mode = mode;
    request.sink = &buffer;
    request.maxBytes = d->settings.maxDownloadBytes;
    Status status = finish(perform(request));
    if (!status)
        return status.error();
    return buffer.data();
}

Status FtpClient::write(const QByteArray &data, const QString &remote, TransferMode mode, WriteMode writeMode)
{
    if (Status status = checkArgument(remote); !status)
        return finish(status);
    if (Status status = ensureConnected(); !status)
        return status;
    QBuffer buffer;
    // The buffer can tell its size, so a binary upload announces it; empty data sends an empty
    // file.
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    Request request;
    request.url = urlFor(absolutePath(remote), false);
    request.mode = mode;
    request.source = &buffer;
    // Makes libcurl send APPE instead of STOR, so the data is added at the end of the remote file.
    request.append = writeMode == WriteMode::Append;
    return finish(perform(request));
}

Status FtpClient::quote(const QStringList &commands)
{
    // All commands are checked before the first is sent, so a bad one cannot leave the list half
    // done.
    for (const QString &command : commands) {
        if (Status status = checkArgument(command); !status)
            return finish(status);
    }
    // An empty list succeeds without a log-on, and the last reply stays as it was.
    if (commands.isEmpty())
        return finish({});
    if (Status status = ensureConnected(); !status)
        return status;
    Request request;
    // libcurl needs some URL to run the commands; the root folder with noBody gives it one without
    // fetching a listing. A CWD sent this way does not change currentFolder().
    request.url = urlFor(QStringLiteral("/"), true);
    request.noBody = true;
    request.quote = commands;
    return finish(perform(request));
}

Status FtpClient::rename(const QString &from, const QString &to)
{
    if (Status status = checkArgument(from); !status)
        return finish(status);
    if (Status status = checkArgument(to); !status)
        return finish(status);
    // RNTO must follow RNFR directly on the same connection, so both go in one list; if the server
    // refuses the first, the second is not sent.
    return quote({QStringLiteral("RNFR ") + absolutePath(from), QStringLiteral("RNTO ") + absolutePath(to)});
}

Status FtpClient::remove(const QString &file)
{
    if (Status status = checkArgument(file); !status)
        return finish(status);
    // Raw commands take the path as it is; the percent-encoding of urlFor() belongs to URLs only.
    return quote({QStringLiteral("DELE ") + absolutePath(file)});
}

Status FtpClient::makeFolder(const QString &folder)
{
    if (Status status = checkArgument(folder); !status)
        return finish(status);
    return quote({QStringLiteral("MKD ") + absolutePath(folder)});
}

Status FtpClient::removeFolder(const QString &folder)
{
    if (Status status = checkArgument(folder); !status)
        return finish(status);
    // absolutePath() drops a closing slash, so "/old/" is sent as "RMD /old".
    return quote({QStringLiteral("RMD ") + absolutePath(folder)});
}

} // namespace zym
