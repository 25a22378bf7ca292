// Message parsing with GMime: header fields, body text, attachments and embedded messages.
#include "platform/mail/MimeParser.h"

#include "platform/files/FileOps.h"
#include "platform/files/Sha256.h"
#include "platform/mail/HtmlText.h"
#include "platform/mail/RawHeaders.h"

#include <gmime/gmime.h>

#include <QMimeDatabase>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace zym::mail {

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GString8 = std::unique_ptr<char, GFree>;

struct ParserOptionsFree {
    void operator()(GMimeParserOptions *options) const
    {
        if (options)
            g_mime_parser_options_free(options);
    }
};

// GMime keeps global tables; it is set up once for the process and never torn down, since
// objects of the layer may outlive any one caller. Its object types are registered when first
// used, which two threads must not do at once: every type a parse, a decode or a write may make is
// registered here, so that messages can then be parsed on several threads (each its own objects).
void initGMime()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_mime_init();
        for (GType (*registered)() : {
                 g_mime_stream_get_type, g_mime_stream_fs_get_type, g_mime_stream_mem_get_type,
                 g_mime_stream_filter_get_type, g_mime_stream_buffer_get_type, g_mime_stream_cat_get_type,
                 g_mime_stream_file_get_type, g_mime_stream_null_get_type, g_mime_stream_mmap_get_type,
                 g_mime_stream_pipe_get_type, g_mime_filter_get_type, g_mime_filter_basic_get_type,
                 g_mime_filter_best_get_type, g_mime_filter_charset_get_type, g_mime_filter_checksum_get_type,
                 g_mime_filter_dos2unix_get_type, g_mime_filter_enriched_get_type, g_mime_filter_from_get_type,
                 g_mime_filter_gzip_get_type, g_mime_filter_html_get_type, g_mime_filter_openpgp_get_type,
                 g_mime_filter_smtp_data_get_type, g_mime_filter_strip_get_type, g_mime_filter_unix2dos_get_type,
                 g_mime_filter_windows_get_type, g_mime_filter_yenc_get_type, g_mime_parser_get_type,
                 g_mime_data_wrapper_get_type, g_mime_object_get_type, g_mime_part_get_type,
                 g_mime_text_part_get_type, g_mime_multipart_get_type, g_mime_multipart_encrypted_get_type,
                 g_mime_multipart_signed_get_type, g_mime_message_get_type, g_mime_message_part_get_type,
                 g_mime_message_partial_get_type, g_mime_application_pkcs7_mime_get_type,
                 g_mime_content_type_get_type, g_mime_content_disposition_get_type, g_mime_param_list_get_type,
                 g_mime_header_list_get_type, g_mime_header_get_type, internet_address_get_type,
                 internet_address_mailbox_get_type, internet_address_group_get_type, internet_address_list_get_type,
             })
            g_type_ensure(registered());
    });
}

QString fromUtf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Only the warnings that mean part of the message was lost or may be read wrongly count as
// damage; oddities every mail program shrugs off (an 8-bit header, a repeated field) do not.
QString damageText(GMimeParserWarning code)
{
    switch (code) {
    case GMIME_WARN_TRUNCATED_MESSAGE:
        return QStringLiteral("the message is cut short");
    case GMIME_WARN_MALFORMED_MESSAGE:
        return QStringLiteral("the message is malformed");
    case GMIME_WARN_MALFORMED_MULTIPART:
        return QStringLiteral("a multipart holds no parts");
    case GMIME_CRIT_MULTIPART_WITHOUT_BOUNDARY:
        return QStringLiteral("a multipart has no boundary");
    case GMIME_CRIT_NESTING_OVERFLOW:
        return QStringLiteral("the parts are nested too deeply");
    case GMIME_CRIT_PART_WITHOUT_HEADERS_OR_CONTENT:
        return QStringLiteral("a part has neither headers nor content");
    case GMIME_WARN_PART_WITHOUT_CONTENT:
        return QStringLiteral("a part has no content");
    case GMIME_CRIT_INVALID_HEADER_NAME:
        return QStringLiteral("a header line is not a field");
    default:
        return {};
    }
}

void collectWarning(gint64, GMimeParserWarning code, const gchar *, gpointer userData)
{
    const QString text = damageText(code);
    auto *problems = static_cast<QStringList *>(userData);
    if (!text.isEmpty() && !problems->contains(text))
        problems->append(text);
}

// Calls visit on the object and on every part and message inside it.
template <typename Visit>
void visitTree(GMimeObject *object, const Visit &visit, int depth = 0)
{
    if (!object || depth > 64)
        return;
    visit(object);
    if (GMIME_IS_MESSAGE(object)) {
        visitTree(g_mime_message_get_mime_part(GMIME_MESSAGE(object)), visit, depth + 1);
    } else if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
            visitTree(g_mime_multipart_get_part(multipart, i), visit, depth + 1);
    } else if (GMIME_IS_MESSAGE_PART(object)) {
        visitTree(GMIME_OBJECT(g_mime_message_part_get_message(GMIME_MESSAGE_PART(object))), visit, depth + 1);
    }
}

// Runs of split encoded words in the object's header fields are joined
// (RawHeaders::joinSplitEncodedWords), so that subjects and file names are read whole; GMime reads
// a changed field again.
void joinSplitWords(GMimeObject *object)
{
    GMimeHeaderList *fields = g_mime_object_get_header_list(object);
    const int count = fields ? g_mime_header_list_get_count(fields) : 0;
    for (int i = 0; i < count; ++i) {
        GMimeHeader *field = g_mime_header_list_get_header_at(fields, i);
        const char *raw = g_mime_header_get_raw_value(field);
        if (!raw || !std::strstr(raw, "?="))
            continue;
        const QByteArray given(raw);
        const QByteArray joined = RawHeaders::joinSplitEncodedWords(given);
        if (joined != given)
            g_mime_header_set_raw_value(field, joined.constData());
    }
}

// The line end before a boundary line belongs to the boundary, so a part's content ends where that
// line end begins. GMime takes it to be as long as the boundary line's own line end: where the two
// differ (a message whose lines end some with LF, some with CR LF), it cuts the content's last
// byte (a base64 part then loses its last group) or leaves a CR in it. The end of a part's content
// kept in the parsed stream is set where that line end really begins.
void endContentBeforeItsBoundary(GMimeObject *object, GMimeStream *source)
{
    if (!GMIME_IS_PART(object))
        return;
    GMimeDataWrapper *wrapper = g_mime_part_get_content(GMIME_PART(object));
    GMimeStream *content = wrapper ? g_mime_data_wrapper_get_stream(wrapper) : nullptr;
    if (!content || content->super_stream != source || content->bound_end < content->bound_start || content->bound_end < 1)
        return;
    // The bytes around the end GMime set: a boundary line ("--" after an LF) starts one or two
    // bytes on, as it took the boundary line's line end to be LF or CR LF.
    const gint64 end = content->bound_end;
    GObjectPtr<GMimeStream> around(g_mime_stream_substream(source, end - 1, end + 4));
    char b[5] = {};
    gint64 got = 0;
    while (got < 5) {
        const ssize_t n = g_mime_stream_read(around.get(), b + got, static_cast<size_t>(5 - got));
        if (n <= 0)
            return;
        got += n;
    }
    gint64 lineEnd = end; // where the line end before the boundary line starts
    if (b[1] == '\n' && b[2] == '-' && b[3] == '-')
        lineEnd = b[0] == '\r' ? end - 1 : end;
    else if (b[2] == '\n' && b[3] == '-' && b[4] == '-')
        lineEnd = b[1] == '\r' ? end : end + 1;
    if (lineEnd >= content->bound_start && lineEnd != end)
        g_mime_stream_set_bounds(content, content->bound_start, lineEnd);
}

// The stream a message file is parsed from, from its place now on. A file of up to
// MimeParser::kWholeReadLimit bytes is read in one go and parsed from memory, which costs one read
// where the parser would read the file a block at a time with a seek before each block; a longer
// file is read as the parse needs it. Takes the descriptor over.
GObjectPtr<GMimeStream> fileStream(int fd)
{
    struct stat st {};
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    if (start < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size - start > MimeParser::kWholeReadLimit)
        return GObjectPtr<GMimeStream>(g_mime_stream_fs_new(fd));
    const auto size = static_cast<guint>(st.st_size - start);
    GByteArray *bytes = g_byte_array_sized_new(size);
    g_byte_array_set_size(bytes, size);
    guint got = 0;
    bool failed = false;
    while (got < size) {
        const ssize_t n = ::read(fd, bytes->data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        failed = n < 0;
        if (n <= 0)
            break;
        got += static_cast<guint>(n);
    }
    if (failed) {
        // A read that fails is left to the parse, which reads the file as it goes and fares with
        // the failure as with any other.
        g_byte_array_free(bytes, TRUE);
        (void)::lseek(fd, start, SEEK_SET);
        return GObjectPtr<GMimeStream>(g_mime_stream_fs_new(fd));
    }
    // A file that shrank meanwhile is parsed as far as it was read.
    g_byte_array_set_size(bytes, got);
    ::close(fd);
    return GObjectPtr<GMimeStream>(g_mime_stream_mem_new_with_byte_array(bytes));
}

// One parse: the warnings list and the options must outlive the message, since GMime decodes
// some values only when they are first asked for. Members are destroyed in reverse order. The
// parts' contents stay in the stream parsed (a file is not read into memory) and are read from it
// when asked for, so the stream lives as long as the parse.
class Parse {
public:
    explicit Parse(const QByteArray &raw)
        : Parse((initGMime(), GObjectPtr<GMimeStream>(g_mime_stream_mem_new_with_buffer(raw.constData(),
                                                                                          static_cast<size_t>(raw.size())))))
    {
    }
    // Takes the open file descriptor over.
    explicit Parse(int fd) : Parse((initGMime(), fileStream(fd))) {}

    explicit Parse(GObjectPtr<GMimeStream> stream)
    {
        initGMime();
        m_options.reset(g_mime_parser_options_new());
        g_mime_parser_options_set_rfc2047_compliance_mode(m_options.get(), GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_parameter_compliance_mode(m_options.get(), GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_address_compliance_mode(m_options.get(), GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_allow_addresses_without_domain(m_options.get(), TRUE);
        // Unlabelled 8-bit text is UTF-8 when it is valid UTF-8, else the Western Windows code page.
        static const char *fallback[] = {"UTF-8", "windows-1252", nullptr};
        g_mime_parser_options_set_fallback_charsets(m_options.get(), fallback);
        g_mime_parser_options_set_warning_callback(m_options.get(), collectWarning, &m_problems);

        GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
        g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
        g_mime_parser_set_persist_stream(parser.get(), TRUE);
        m_message.reset(g_mime_parser_construct_message(parser.get(), m_options.get()));
        visitTree(GMIME_OBJECT(m_message.get()), [&](GMimeObject *object) {
            joinSplitWords(object);
            endContentBeforeItsBoundary(object, stream.get());
        });
    }

    GMimeMessage *message() const { return m_message.get(); }
    GMimeParserOptions *options() const { return m_options.get(); }
    QStringList &problems() { return m_problems; }

private:
    QStringList m_problems;
    std::unique_ptr<GMimeParserOptions, ParserOptionsFree> m_options;
    GObjectPtr<GMimeMessage> m_message;
};

void collectMailboxes(InternetAddressList *list, QList<QPair<QString, QString>> &out, int depth = 0)
{
    if (!list || depth > 8)
        return;
    const int n = internet_address_list_length(list);
    for (int i = 0; i < n; ++i) {
        InternetAddress *address = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
            out.append({fromUtf8(internet_address_get_name(address)).trimmed(),
                        fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address))).trimmed()});
        } else if (INTERNET_ADDRESS_IS_GROUP(address)) {
            collectMailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out, depth + 1);
        }
    }
}

ParsedHeaders readHeaders(GMimeMessage *message)
{
    ParsedHeaders h;
    h.subject = fromUtf8(g_mime_message_get_subject(message));

    QList<QPair<QString, QString>> senders;
    collectMailboxes(g_mime_message_get_from(message), senders);
    if (senders.isEmpty())
        collectMailboxes(g_mime_message_get_sender(message), senders);
    if (!senders.isEmpty()) {
        h.hasSender = true;
        h.senderAddress = senders.first().second;
        h.senderName = senders.first().first.isEmpty() ? h.senderAddress : senders.first().first;
    }

    const std::pair<GMimeAddressType, RecipientType> kinds[] = {
        {GMIME_ADDRESS_TYPE_TO, RecipientType::To},
        {GMIME_ADDRESS_TYPE_CC, RecipientType::Cc},
        {GMIME_ADDRESS_TYPE_BCC, RecipientType::Bcc},
    };
    for (const auto &[gmimeType, type] : kinds) {
        QList<QPair<QString, QString>> mailboxes;
        collectMailboxes(g_mime_message_get_addresses(message, gmimeType), mailboxes);
        for (const auto &[name, address] : std::as_const(mailboxes))
            h.recipients.append(Recipient{name.isEmpty() ? address : name, address, type});
    }

    if (GDateTime *date = g_mime_message_get_date(message))
        h.sentOn = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date));

    GMimeHeaderList *fields = g_mime_object_get_header_list(GMIME_OBJECT(message));
    const int count = fields ? g_mime_header_list_get_count(fields) : 0;
    for (int i = 0; i < count; ++i) {
        GMimeHeader *field = g_mime_header_list_get_header_at(fields, i);
        const QString name = fromUtf8(g_mime_header_get_name(field));
        if (name.startsWith(QLatin1String("X-"), Qt::CaseInsensitive))
            h.extensionFields.append({name, fromUtf8(g_mime_header_get_value(field)).trimmed()});
    }
    if (count == 0)
        h.problem = QStringLiteral("the message has no header fields");
    return h;
}

bool isType(GMimeObject *object, const char *type, const char *subtype)
{
    GMimeContentType *contentType = g_mime_object_get_content_type(object);
    return contentType && g_mime_content_type_is_type(contentType, type, subtype);
}

QByteArray memoryBytes(GMimeStream *memory)
{
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory));
    return bytes ? QByteArray(reinterpret_cast<const char *>(bytes->data), static_cast<qsizetype>(bytes->len)) : QByteArray();
}

// Whether the line ends of the part's content are the transport's rather than the sender's: text
// sent as lines (not base64), which a Maildir file holds with LF and a mail server sends with CR LF.
bool linesOfTheTransport(GMimePart *part)
{
    GMimeContentType *type = g_mime_object_get_content_type(GMIME_OBJECT(part));
    GMimeDataWrapper *wrapper = g_mime_part_get_content(part);
    return type && wrapper && g_ascii_strcasecmp(g_mime_content_type_get_media_type(type), "text") == 0
           && g_mime_data_wrapper_get_encoding(wrapper) != GMIME_CONTENT_ENCODING_BASE64;
}

// The part's content decoded from its transfer encoding (and, with a charset, turned into UTF-8),
// as a stream to read from; nullptr when the part has none. Text sent as lines comes with LF line
// ends, whichever store the message came from.
GObjectPtr<GMimeStream> decodingStream(GMimePart *part, const char *charset = nullptr)
{
    GMimeDataWrapper *wrapper = g_mime_part_get_content(part);
    GMimeStream *source = wrapper ? g_mime_data_wrapper_get_stream(wrapper) : nullptr;
    if (!source)
        return {};
    g_mime_stream_reset(source);
    GObjectPtr<GMimeStream> filtered(g_mime_stream_filter_new(source));
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(wrapper);
    if (encoding != GMIME_CONTENT_ENCODING_DEFAULT) {
        GObjectPtr<GMimeFilter> decoder(g_mime_filter_basic_new(encoding, FALSE));
        g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), decoder.get());
    }
    if (charset) {
        GObjectPtr<GMimeFilter> converter(g_mime_filter_charset_new(charset, "UTF-8"));
        if (!converter)
            return {};
        g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), converter.get());
    }
    if (linesOfTheTransport(part)) {
        GObjectPtr<GMimeFilter> lineEnds(g_mime_filter_dos2unix_new(FALSE));
        g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), lineEnds.get());
    }
    return filtered;
}

// At most limit bytes of the part's decoded content.
QByteArray decodedContent(GMimePart *part, qsizetype limit, const char *charset = nullptr)
{
    GObjectPtr<GMimeStream> stream = decodingStream(part, charset);
    if (!stream)
        return {};
    QByteArray bytes;
    char chunk[16 * 1024];
    while (bytes.size() < limit) {
        const ssize_t n = g_mime_stream_read(stream.get(), chunk, static_cast<size_t>(std::min<qsizetype>(sizeof chunk, limit - bytes.size())));
        if (n <= 0)
            break;
        bytes.append(chunk, n);
    }
    return bytes;
}

// UTF-8 text that may have been cut inside a character: the cut character goes.
QString fromUtf8Cut(QByteArray bytes, bool cut)
{
    if (cut) {
        qsizetype end = bytes.size();
        qsizetype start = end;
        while (start > 0 && start > end - 4 && (static_cast<unsigned char>(bytes.at(start - 1)) & 0xC0) == 0x80)
            --start;
        if (start > 0 && static_cast<unsigned char>(bytes.at(start - 1)) >= 0xC0)
            bytes.truncate(start - 1);
    }
    return QString::fromUtf8(bytes);
}

// Where an attachment's content is read from when it is asked for: the parse it came from,
// which stays alive with it.
class PartContent final : public AttachmentContent {
public:
    PartContent(std::shared_ptr<const void> parse, GMimeObject *object) : m_parse(std::move(parse)), m_object(object) {}

    QByteArray bytes() const override
    {
        GObjectPtr<GMimeStream> memory(g_mime_stream_mem_new());
        return write(memory.get()) ? memoryBytes(memory.get()) : QByteArray();
    }

    bool writeToFile(int fd, files::Sha256 *digest) const override
    {
        const auto put = [fd, digest](const char *data, qsizetype size) {
            if (digest)
                digest->addData(QByteArrayView(data, size));
            return files::writeAll(fd, QByteArray::fromRawData(data, size));
        };
        if (smallPart() || GMIME_IS_MESSAGE_PART(m_object)) {
            // Decoded in memory and written in one go: the file stream seeks before every piece it
            // writes. An embedded message, which the import keeps only under a document's name, is
            // written out whole the same way.
            GObjectPtr<GMimeStream> memory(g_mime_stream_mem_new());
            if (!write(memory.get()))
                return false;
            // Written from the stream's own bytes, without a copy of them.
            GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.get()));
            return !bytes || put(reinterpret_cast<const char *>(bytes->data), static_cast<qsizetype>(bytes->len));
        }
        // A large part is decoded and written a piece at a time; the file's data goes to the disk
        // when the caller flushes it (one flush may cover many files).
        GObjectPtr<GMimeStream> stream = decodingStream(GMIME_PART(m_object));
        if (!stream)
            return true;
        char chunk[64 * 1024];
        while (!g_mime_stream_eos(stream.get())) {
            const ssize_t n = g_mime_stream_read(stream.get(), chunk, sizeof chunk);
            if (n < 0 || (n > 0 && !put(chunk, n)))
                return false;
        }
        return true;
    }

private:
    // A file part whose encoded content is no longer than a message read whole.
    bool smallPart() const
    {
        if (!GMIME_IS_PART(m_object))
            return false;
        GMimeDataWrapper *wrapper = g_mime_part_get_content(GMIME_PART(m_object));
        GMimeStream *source = wrapper ? g_mime_data_wrapper_get_stream(wrapper) : nullptr;
        const gint64 length = source ? g_mime_stream_length(source) : -1;
        return length >= 0 && length <= MimeParser::kWholeReadLimit;
    }

    // The decoded content of a file part; the text of an embedded message.
    bool write(GMimeStream *out) const
    {
        if (GMIME_IS_MESSAGE_PART(m_object)) {
            GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(m_object));
            return !inner || g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, out) >= 0;
        }
        GObjectPtr<GMimeStream> stream = decodingStream(GMIME_PART(m_object));
        return !stream || g_mime_stream_write_to_stream(stream.get(), out) >= 0;
    }

    std::shared_ptr<const void> m_parse;
    GMimeObject *m_object;
};

bool isAttachmentDisposition(GMimeObject *object)
{
    const char *disposition = g_mime_object_get_disposition(object);
    return disposition && g_ascii_strcasecmp(disposition, "attachment") == 0;
}

// A part that is the message's text rather than a file: plain or HTML text, not marked as
// an attachment and without a file name.
bool isBodyText(GMimeObject *object)
{
    if (!GMIME_IS_PART(object))
        return false;
    if (!isType(object, "text", "plain") && !isType(object, "text", "html"))
        return false;
    const char *fileName = g_mime_part_get_filename(GMIME_PART(object));
    return !isAttachmentDisposition(object) && !(fileName && *fileName);
}

bool holdsPlainBody(GMimeObject *object, int depth = 0)
{
    if (depth > 64)
        return false;
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart *multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i) {
            if (holdsPlainBody(g_mime_multipart_get_part(multipart, i), depth + 1))
                return true;
        }
        return false;
    }
    return isBodyText(object) && isType(object, "text", "plain");
}

class Walker {
public:
    Walker(GMimeParserOptions *options, std::shared_ptr<const void> parse)
        : m_options(options), m_parse(std::move(parse))
    {
    }

    // bodyAllowed is false inside the alternatives of a multipart/alternative that were not
    // chosen: their text repeats the chosen one, though their files still count.
    void walk(GMimeObject *object, bool bodyAllowed, int depth)
    {
        if (!object || depth > 64)
            return;
        if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart *multipart = GMIME_MULTIPART(object);
            const int n = g_mime_multipart_get_count(multipart);
            const bool alternative = isType(object, "multipart", "alternative");
            int chosen = -1;
            if (alternative) {
                for (int i = 0; i < n && chosen < 0; ++i) {
                    if (holdsPlainBody(g_mime_multipart_get_part(multipart, i)))
                        chosen = i;
                }
                if (chosen < 0)
                    chosen = n - 1; // the last alternative is the richest
            }
            for (int i = 0; i < n; ++i)
                walk(g_mime_multipart_get_part(multipart, i), bodyAllowed && (!alternative || i == chosen), depth + 1);
            return;
        }
        if (GMIME_IS_MESSAGE_PART(object)) {
            addEmbedded(object);
            return;
        }
        if (!GMIME_IS_PART(object))
            return;
        if (isBodyText(object)) {
            if (bodyAllowed)
                (isType(object, "text", "plain") ? m_plain : m_html).append(text(GMIME_PART(object)));
            return;
        }
        addFile(GMIME_PART(object));
    }

    QString body() const
    {
        if (!m_plain.isEmpty())
            return m_plain.join(QLatin1Char('\n')).left(MimeParser::kBodyTextLimit);
        QStringList converted;
        for (const QString &html : m_html)
            converted << HtmlText::toPlainText(html);
        return converted.join(QLatin1Char('\n')).left(MimeParser::kBodyTextLimit);
    }

    QList<Attachment> attachments() const { return m_attachments; }

private:
    // The part's text, read no further than the body keeps (a character takes at most four bytes
    // of UTF-8), so a huge text part costs no more memory than that. Line ends are LF, whichever
    // store the message came from (a base64 text keeps none of CR LF either).
    QString text(GMimePart *part) const
    {
        QString out = rawText(part);
        out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return out;
    }
    QString rawText(GMimePart *part) const
    {
        constexpr qsizetype limit = 4 * MimeParser::kBodyTextLimit;
        if (GMIME_IS_TEXT_PART(part)) {
            const char *charset = g_mime_text_part_get_charset(GMIME_TEXT_PART(part));
            const bool utf8 = !charset || g_ascii_strcasecmp(charset, "utf-8") == 0 || g_ascii_strcasecmp(charset, "us-ascii") == 0;
            const QByteArray converted = decodedContent(part, limit, utf8 ? nullptr : charset);
            const bool cut = converted.size() >= limit;
            if (!converted.isEmpty() && (cut || g_utf8_validate(converted.constData(), converted.size(), nullptr)))
                return fromUtf8Cut(converted, cut);
        }
        // An unknown or missing charset: the bytes as the fallback charsets read them.
        const QByteArray raw = decodedContent(part, limit);
        GString8 decoded(g_mime_utils_decode_8bit(m_options, raw.constData(), static_cast<size_t>(raw.size())));
        return fromUtf8(decoded.get());
    }

    static QString mimeTypeOf(GMimeObject *object)
    {
        GMimeContentType *contentType = g_mime_object_get_content_type(object);
        if (!contentType)
            return QStringLiteral("application/octet-stream");
        GString8 type(g_mime_content_type_get_mime_type(contentType));
        return fromUtf8(type.get()).toLower();
    }

    void addFile(GMimePart *part)
    {
        const QString mimeType = mimeTypeOf(GMIME_OBJECT(part));
        QString name = fromUtf8(g_mime_part_get_filename(part)).trimmed();
        if (name.isEmpty()) {
            const QString suffix = QMimeDatabase().mimeTypeForName(mimeType).preferredSuffix();
            name = QStringLiteral("attachment%1").arg(++m_unnamed);
            if (!suffix.isEmpty())
                name += QLatin1Char('.') + suffix;
        }
        m_attachments.append(Attachment(name, AttachmentType::ByValue, mimeType,
                                        std::make_shared<PartContent>(m_parse, GMIME_OBJECT(part))));
    }

    void addEmbedded(GMimeObject *object)
    {
        GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        QString name;
        if (inner)
            name = fromUtf8(g_mime_message_get_subject(inner)).trimmed();
        if (name.isEmpty())
            name = fromUtf8(g_mime_object_get_content_disposition_parameter(object, "filename")).trimmed();
        m_attachments.append(Attachment(name, AttachmentType::EmbeddedMessage, mimeTypeOf(object),
                                        std::make_shared<PartContent>(m_parse, object)));
    }

    GMimeParserOptions *m_options;
    std::shared_ptr<const void> m_parse;
    QStringList m_plain;
    QStringList m_html;
    QList<Attachment> m_attachments;
    int m_unnamed = 0;
};

QString joinProblems(const QStringList &problems)
{
    return problems.join(QStringLiteral("; "));
}

} // namespace

ParsedHeaders MimeParser::parseHeaders(const QByteArray &headerBlock)
{
    Parse parse(headerBlock);
    if (!parse.message()) {
        ParsedHeaders none;
        none.problem = QStringLiteral("the file is not a mail message");
        return none;
    }
    return readHeaders(parse.message());
}

namespace {

// Everything read from a parse; the attachments keep the parse alive through keep.
ParsedMessage readParsed(Parse &parse, std::shared_ptr<const void> keep)
{
    ParsedMessage result;
    if (!parse.message()) {
        result.problem = QStringLiteral("the file is not a mail message");
        result.headers.problem = result.problem;
        return result;
    }
    result.headers = readHeaders(parse.message());
    Walker walker(parse.options(), std::move(keep));
    walker.walk(g_mime_message_get_mime_part(parse.message()), true, 0);
    result.body = walker.body();
    result.attachments = walker.attachments();

    QStringList problems;
    if (!result.headers.problem.isEmpty())
        problems << result.headers.problem;
    problems << parse.problems();
    result.problem = joinProblems(problems);
    return result;
}

} // namespace

ParsedMessage MimeParser::parseMessage(const QByteArray &message)
{
    auto parse = std::make_shared<Parse>(message);
    return readParsed(*parse, parse);
}

ParsedMessage MimeParser::parseMessageFile(int fd)
{
    auto parse = std::make_shared<Parse>(fd);
    return readParsed(*parse, parse);
}

QByteArray MimeParser::encodeWords(const QString &line)
{
    initGMime();
    const QByteArray utf8 = line.toUtf8();
    GString8 encoded(g_mime_utils_header_encode_text(nullptr, utf8.constData(), "utf-8"));
    return encoded ? QByteArray(encoded.get()) : utf8;
}

} // namespace zym::mail
