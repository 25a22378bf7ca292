// The IMAP store: mailboxes as folders, header-only listings, messages found by entry id, MOVE, COPY, APPEND.
#include "platform/mail/ImapBackend.h"

#include "platform/mail/FolderNameCodec.h"
#include "platform/mail/ImapEntryId.h"
#include "platform/mail/ImapFolderCache.h"
#include "platform/mail/ImapMailboxName.h"
#include "platform/mail/LineEndDigest.h"
#include "platform/mail/MailError.h"
#include "platform/mail/MailServerLimits.h"
#include "platform/mail/RawHeaders.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QScopeGuard>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym::mail {

namespace {

// A header block is read up to this length, as the Maildir store reads it.
constexpr qint64 kHeaderLimit = 1024 * 1024;
// A listing fetches the header blocks of so many messages at a time, so an answer holds at most
// so many blocks; and so many are kept for reading again.
constexpr qint64 kPageMessages = 100;
// The unit is kilobytes because remember() charges each block its size in whole kilobytes plus
// one. The limit is therefore about 16 MiB of header blocks, and a block of 300 bytes counts as 1.
constexpr qint64 kHeaderCacheKilobytes = 16 * 1024;
// Texts fetched ahead in one command: at most so many messages, and no more bytes than this
// once the first is in.
constexpr std::size_t kAheadMessages = 100;
// The limit is tested before a message is added, so the last one may take a batch past it: with 15
// MiB gathered, a message of 40 MiB still joins and the batch asks for 55 MiB.
constexpr qint64 kAheadBytes = 16 * 1024 * 1024;
// An answer to a LIST is used again for so long, unless this connection changes a folder or a
// command is refused before then; what another mail program does to the folders shows after it.
constexpr qint64 kListAnswerMsecs = 30 * 1000;
// A message's text is read from its file in pieces of this size.
constexpr qint64 kTextPiece = 64 * 1024;
// A connection unused for longer is tried with NOOP before a command that changes something, so
// that a server that has closed it in the meantime does not cost that command.
constexpr qint64 kIdleCheckMsecs = 60 * 1000;

// The protocol's dates use these English names whatever the locale is. The index is the month less
// one, as parseInternalDate and formatInternalDate both count it.
const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Pairs a letter kept in MessageLocation::flags with the flag name the server knows. flagLetters
// reads the table one way and imapFlags the other.
struct FlagLetter {
    char letter;
    const char *flag;
};
// The rows are in the order of the letters, so flagLetters yields the same sorted form that
// changedFlags makes by sorting. A flag without a row here has no letter and is left out of the
// flags kept for a message.
const FlagLetter kFlagLetters[] = {
    {'D', "\\Draft"}, {'F', "\\Flagged"}, {'P', "$Forwarded"}, {'R', "\\Answered"}, {'S', "\\Seen"}, {'T', "\\Deleted"},
};

// An empty path is the root of the store, which has no name to show, so a fixed text stands for it
// in messages to the user.
QString displayPath(const QStringList &names)
{
    return names.isEmpty() ? QStringLiteral("(top of the store)") : names.join(QLatin1Char('/'));
}

// Two encodings lie over each other and come off in this order: the server's mailbox name first,
// then the codec for folder names. addFolder puts them on the other way round. INBOX is special at
// the top level alone; a folder called "inbox" deeper down keeps its name as it is.
QString displayName(const QString &stored, bool topLevel)
{
    if (topLevel && stored.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Inbox");
    return FolderNameCodec::decode(ImapMailboxName::decode(stored.toLatin1()));
}

// The first part is the one at the top level, so {"INBOX", "Work"} is shown as "Inbox/Work".
QString displayFolder(const QStringList &folder)
{
    QStringList names;
    for (qsizetype i = 0; i < folder.size(); ++i)
        names << displayName(folder.at(i), i == 0);
    return displayPath(names);
}

// The place of a message as its fileName holds it: UIDVALIDITY 1700 and UID 42 give "1700/42".
// parsePlace reads it back, and both numbers are needed, since a UID means something only under
// its UIDVALIDITY.
QString placeName(quint32 uidValidity, quint32 uid)
{
    return QStringLiteral("%1/%2").arg(uidValidity).arg(uid);
}

// Refuses a name without a slash or with nothing before it, a part that is no 32-bit number, and
// UID 0, which no message has. An empty fileName, as transfer leaves for an unknown place, is
// refused too. The two numbers may have been written even when the answer is false, so use them
// after true.
bool parsePlace(const QString &name, quint32 &uidValidity, quint32 &uid)
{
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    if (slash <= 0)
        return false;
    bool okValidity = false;
    bool okUid = false;
    uidValidity = name.left(slash).toUInt(&okValidity);
    uid = name.mid(slash + 1).toUInt(&okUid);
    return okValidity && okUid && uid > 0;
}

// Writes the UIDs as a sorted set with runs drawn together. From {5, 1, 2, 2, 3} the sorted list
// is 1, 2, 2, 3, 5; the inner loop runs over neighbours and equal values up to 3, which gives
// "1:3", and 5 follows alone: "1:3,5". An empty list gives an empty set, which is no valid
// argument for a command.
QByteArray uidSet(QList<quint32> uids)
{
    std::sort(uids.begin(), uids.end());
    QByteArray out;
    for (qsizetype i = 0; i < uids.size();) {
        qsizetype j = i;
        while (j + 1 < uids.size() && uids.at(j + 1) <= uids.at(j) + 1)
            ++j;
        if (!out.isEmpty())
            out += ',';
        out += QByteArray::number(uids.at(i));
        if (j > i)
            out += ':' + QByteArray::number(uids.at(j));
        i = j + 1;
    }
    return out;
}

// Flag names are compared without regard to letter case, as the protocol has them. The value must
// be a list; one without items has no flag.
bool hasFlag(const ImapValue &flags, const char *flag)
{
    for (const ImapValue &item : flags.items) {
        if (item.text.compare(flag, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The destination UID a COPYUID or APPENDUID code gives for a single message; 0 when none.
bool destinationUid(const ImapResponse &response, const char *codeName, quint32 &uidValidity, quint32 &uid)
{
    if (response.codeName() != codeName)
        return false;
    const QList<QByteArray> words = response.codeArguments();
    if (words.size() < 2)
        return false;
    bool okValidity = false;
    bool okUid = false;
    // COPYUID carries the UIDVALIDITY, the source UIDs and the destination UIDs, APPENDUID just
    // the UIDVALIDITY and the new UID. The first and last words are the wanted ones in both. A
    // last word that names several UIDs, such as "7:9", is no number and makes the answer false.
    uidValidity = words.first().toUInt(&okValidity);
    uid = words.last().toUInt(&okUid);
    return okValidity && okUid;
}

// Puts the server's own words behind what was tried, for commands that were answered but not with
// OK. A command that got no answer has an error of its own and does not come here.
Error serverRefused(MailError kind, const QString &what, const ImapResponse &reply)
{
    return makeMailError(kind, QStringLiteral("%1: the mail server said %2").arg(what, reply.describe()));
}

// The number of messages a set ("1:5,9") names; a set ending in "*" counts as a page.
qint64 setSize(const QByteArray &set)
{
    qint64 total = 0;
    for (const QByteArray &part : set.split(',')) {
        const qsizetype colon = part.indexOf(':');
        if (colon < 0) {
            total += 1;
            continue;
        }
        // "1:5,9" counts 5 - 1 + 1 = 5 for the range and 1 for the single number, 6 in all. The
        // ends of a range may stand in either order, so the distance is taken without its sign.
        // fetch sizes the allowed answer by this count.
        const QByteArray last = part.mid(colon + 1);
        total += last == "*" ? kPageMessages : std::abs(last.toLongLong() - part.left(colon).toLongLong()) + 1;
    }
    return total;
}

// A file without a name for a message's text; -1 and errno when none can be made.
int unnamedFile()
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Not every file system can make a file without a name. The second way makes a named one and
    // unlinks it at once: the data then lives as long as a descriptor is open on it, and nothing
    // is left behind when the last one is closed.
    if (fd < 0) {
        QByteArray pattern = folder + "/zym-message-XXXXXX";
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(pattern.constData());
    }
    return fd;
}

// A descriptor of its own for the file, read from its start whatever the other one does.
int reopened(int fd)
{
    // Opening the file through /proc gives a read position of its own, where a duplicated
    // descriptor shares the position of the first. That is why the second way, taken when /proc
    // cannot be used, sets the position to the start. readAt gives its offset with each read and
    // does not depend on the position.
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
    int again = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (again < 0) {
        again = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (again >= 0)
            ::lseek(again, 0, SEEK_SET);
    }
    return again;
}

// Up to size bytes of the file from offset; fewer at its end, an empty array on an error.
QByteArray readAt(int fd, qint64 offset, qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    qint64 done = 0;
    // One pread may give fewer bytes than asked for, so it is repeated from where it stopped, and
    // an interrupted call is made again. The reads leave the descriptor's position alone. The
    // array is cut to the bytes that came, as its memory was not initialised.
    while (done < size) {
        const ssize_t n = ::pread(fd, out.data() + done, static_cast<size_t>(size - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    out.truncate(done);
    return out;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The order of a listing: by delivery time, and by UID where the times are equal, since
// INTERNALDATE has whole seconds and several messages may share one. A folder hands out UIDs in
// rising order, so the greater UID came later.
bool lessRecent(const MessageLocation &a, const MessageLocation &b, quint32 uidA, quint32 uidB)
{
    if (a.deliveryMsecs != b.deliveryMsecs)
        return a.deliveryMsecs < b.deliveryMsecs;
    return uidA < uidB;
}

// The flag letters a message keeps after a change: those not removed and those added, sorted, each once.
QString changedFlags(const QString &flags, const QString &add, const QString &remove)
{
    // From "FS" with "R" added and "F" removed, the loop keeps "S", the addition makes "SR", and
    // sorting makes "RS". Sorting has to come before std::unique, which drops equal letters only
    // where they stand side by side.
    QString letters;
    for (QChar flag : flags) {
        if (!remove.contains(flag))
            letters += flag;
    }
    letters += add;
    std::sort(letters.begin(), letters.end());
    letters.erase(std::unique(letters.begin(), letters.end()), letters.end());
    return letters;
}

} // namespace

// Nothing is connected here. A server address that cannot be parsed is not reported either: logon
// parses it again and returns the error.
ImapBackend::ImapBackend(ImapAccount account)
    : m_account(std::move(account)), m_timeout(MailServerLimits::current().answerMsecs), m_headerBlocks(kHeaderCacheKilobytes)
{
    if (Result<ImapEndpoint> endpoint = ImapEndpoint::parse(m_account.server); endpoint)
        m_endpoint = endpoint.value();
}

// The kept text and the texts read ahead are plain descriptors, which nothing else closes when
// this object goes.
ImapBackend::~ImapBackend()
{
    m_connection.close();
    if (m_text.fd >= 0)
        ::close(m_text.fd);
    dropReadAhead();
}

// The value goes to the present connection and is also kept, because ensureConnected sets it again
// before it opens a session.
void ImapBackend::setTimeout(int msecs)
{
    m_timeout = msecs;
    m_connection.setTimeout(msecs);
}

// Clearing m_loggedOn makes ensureConnected open a new session and log in, even when one is still
// open. Whatever goes wrong on the way there is reported as LogonFailed with the text of the
// cause.
Status ImapBackend::logon()
{
    Result<ImapEndpoint> endpoint = ImapEndpoint::parse(m_account.server);
    if (!endpoint)
        return endpoint.error();
    m_endpoint = endpoint.value();
    m_loggedOn = false;
    if (Status connected = ensureConnected(); !connected)
        return makeMailError(MailError::LogonFailed, connected.errorText());
    return {};
}

// Host names are compared without regard to letter case, port and user exactly. transfer asks this
// first, since the server can copy a message only between folders that one session can reach; the
// two objects may still have sessions of their own.
bool ImapBackend::sameMailbox(const ImapBackend &other) const
{
    return m_endpoint.host.compare(other.m_endpoint.host, Qt::CaseInsensitive) == 0 && m_endpoint.port == other.m_endpoint.port
           && m_account.user == other.m_account.user;
}

QString ImapBackend::rootPath() const
{
    return QStringLiteral("imap://%1@%2").arg(m_account.user, m_endpoint.text());
}

Status ImapBackend::checkRoot() const
{
    return ensureConnected();
}

// Makes sure a logged-on session is there, and does as little as it can for it. A session used 20
// seconds ago is taken as it is; one used 90 seconds ago must answer NOOP first; if it gives no
// answer, or if there is none, a new one is opened. Methods that run commands go through this,
// directly or through attempt, before their first command.
Status ImapBackend::ensureConnected() const
{
    if (m_loggedOn && m_connection.isOpen()) {
        if (!m_lastUse.isValid() || m_lastUse.elapsed() < kIdleCheckMsecs)
            return {};
        // It counts that a reply came, not what it says. The reply passes through run, so messages
        // that arrived or went in the meantime are counted in m_selected, and the idle time starts
        // again.
        if (Result<ImapConnection::Reply> alive = run(ImapCommand("NOOP", ImapCommand::Kind::Reading)); alive)
            return {};
    }
    if (m_endpoint.host.isEmpty())
        return makeMailError(MailError::LogonFailed, QStringLiteral("No mail server is given"));
    // The open folder belongs to the session that ends here. If m_selected were kept, select would
    // take the folder as open and send no SELECT, and the next UID command would reach a session
    // with no folder open. The kept LIST answers go as well, so the folders are read anew.
    m_loggedOn = false;
    m_selected = Selected();
    m_listAnswers.clear();
    m_connection.setTimeout(m_timeout);
    if (Status opened = m_connection.open(m_endpoint); !opened)
        return opened;
    if (Status in = m_connection.login(m_account.user, m_account.password); !in) {
        m_connection.close();
        return in;
    }
    m_loggedOn = true;
    m_lastUse.start();
    return {};
}

Result<ImapConnection::Reply> ImapBackend::run(const ImapCommand &command) const
{
    return run(command, ImapConnection::Expect());
}

// Every command of this class goes to the server through here, so this is the one place that keeps
// the state that depends on answers: the time of last use, the kept LIST answers, the open
// folder's message count and the number of expunges. An error means that no usable reply came; a
// refusal by the server is a reply whose done is not OK, and callers have to test both.
Result<ImapConnection::Reply> ImapBackend::run(const ImapCommand &command, const ImapConnection::Expect &expect) const
{
    // The key of a kept LIST answer: the pieces of the command, each ended by a zero byte, so that
    // "ab" with "c" and "a" with "bc" stay different. It is empty for other commands, which are
    // not kept.
    QByteArray listing;
    if (command.name() == "LIST") {
        for (const ImapCommand::Piece &piece : command.pieces())
            listing += piece.text + '\0';
        // A kept answer is returned without a word to the server, so it neither proves that the
        // session is alive nor restarts the idle time.
        if (const auto kept = m_listAnswers.constFind(listing);
            kept != m_listAnswers.cend() && kept->age.isValid() && kept->age.elapsed() < kListAnswerMsecs)
            return kept->reply;
    }
    Result<ImapConnection::Reply> reply = m_connection.run(command, expect);
    m_lastUse.start();
    // A folder made, removed or renamed here, or a command refused (a folder another program
    // removed, say): the folders are asked for afresh.
    const QByteArray &name = command.name();
    if (!reply || !reply.value().done.isOk() || name == "CREATE" || name == "DELETE" || name == "RENAME")
        m_listAnswers.clear();
    if (!reply)
        return reply;
    if (!listing.isEmpty() && reply.value().done.isOk()) {
        // The age counts from the arrival of the answer and is not renewed when the answer is
        // used, so an answer that is asked for often still runs out after kListAnswerMsecs.
        ListAnswer answer{reply.value(), QElapsedTimer()};
        answer.age.start();
        m_listAnswers.insert(listing, std::move(answer));
    }
    // Messages that come and go while a folder is open keep its count up to date.
    for (const ImapResponse &data : reply.value().data) {
        // EXISTS gives the new count, EXPUNGE takes one off: at 10 messages, one EXPUNGE makes 9,
        // and an EXISTS of 12 after it makes 12. m_expunges goes up and is not set back, so a
        // caller can compare its value before and after its own commands, as listMessages does to
        // learn that message numbers have shifted.
        if (data.name == "EXISTS")
            m_selected.exists = data.number;
        else if (data.name == "EXPUNGE" && m_selected.exists > 0) {
            --m_selected.exists;
            ++m_expunges;
        }
    }
    // A SELECT that fails leaves the session with no folder open, not with the earlier one.
    // Clearing m_selected makes the next select send its command again.
    if (command.name() == "SELECT" && !reply.value().done.isOk())
        m_selected = Selected();
    return reply;
}

// Runs a step in a live session and, if the session breaks under it, once more in a new one. A
// step may therefore run twice and must start from nothing each time, with its own SELECT, as a
// new session has no folder open. Changing steps are not repeated: the server may have carried the
// command out before the session was lost, and a second COPY or APPEND would leave a second
// message.
template <typename T>
Result<T> ImapBackend::attempt(ImapCommand::Kind kind, const std::function<Result<T>()> &step) const
{
    if (Status connected = ensureConnected(); !connected)
        return connected.error();
    Result<T> first = step();
    // With the connection still open, the error came from the answer and not from a lost session,
    // so asking again would bring nothing new.
    if (first || kind == ImapCommand::Kind::Changing || m_connection.isOpen())
        return first;
    // When no new session can be had, the caller gets the first error, which tells what broke, and
    // not the failed attempt to reconnect.
    if (Status again = ensureConnected(); !again)
        return first;
    Result<T> second = step();
    // Noted only when the second run succeeded; otherwise the caller has an error to show.
    if (second)
        m_recoveries << QStringLiteral("the session with %1 was lost (%2) and opened again").arg(m_endpoint.text(), first.errorText());
    return second;
}

// Hands the notes over and leaves the list empty, so each is told once.
QStringList ImapBackend::takeRecoveries() { return std::exchange(m_recoveries, {}); }

// Asks with an empty pattern, to which a server answers with its hierarchy separator and no
// folders. The separator is kept once the server has named it, also across sessions. The "/" at
// the end is not stored in m_delimiter, so a later call asks again.
QChar ImapBackend::delimiter() const
{
    if (!m_delimiter.isNull())
        return m_delimiter;
    ImapCommand list("LIST", ImapCommand::Kind::Reading);
    list.string(QByteArray()).string(QByteArray());
    if (Result<ImapConnection::Reply> reply = run(list); reply) {
        for (const ImapResponse &data : reply.value().data) {
            // The values of a LIST answer are the flags, the separator and the name, in this
            // order. A server without a hierarchy sends NIL as the separator, which is not a
            // string and is passed over.
            if (data.name == "LIST" && data.values.size() >= 2 && data.values[1].kind == ImapValue::Kind::String
                && data.values[1].text.size() == 1) {
                m_delimiter = QLatin1Char(data.values[1].text.at(0));
                return m_delimiter;
            }
        }
    }
    // A server without a hierarchy (NIL) still needs something to join the names with.
    return QLatin1Char('/');
}

// Joins the stored names into the name the server uses: {"INBOX", "Work"} with the separator "."
// gives "INBOX.Work". The parts are in the server's own encoding already, so Latin-1 carries them
// unchanged. An empty path gives an empty name, which callers take as the top of the store.
QByteArray ImapBackend::mailboxName(const QStringList &folder) const
{
    QByteArray out;
    for (const QString &part : folder) {
        if (!out.isEmpty())
            out += delimiter().toLatin1();
        out += part.toLatin1();
    }
    return out;
}

// False means that the folder is not there or that the question could not be answered; callers
// cannot tell the two apart. The top of the store exists when there is a session. A "no" may rest
// on a kept answer up to 30 seconds old, so it is checked by a second question.
bool ImapBackend::folderExists(const QStringList &folder) const
{
    if (folder.isEmpty())
        return ensureConnected().ok();
    const auto ask = [&]() { return attempt<bool>(ImapCommand::Kind::Reading, [&]() -> Result<bool> {
        const QByteArray name = mailboxName(folder);
        ImapCommand list("LIST", ImapCommand::Kind::Reading);
        list.string(QByteArray()).string(name);
        Result<ImapConnection::Reply> reply = run(list);
        if (!reply)
            return reply.error();
        for (const ImapResponse &data : reply.value().data) {
            // LIST takes the name as a pattern, in which "%" and "*" stand for other text, so the
            // names in the answer are compared with the one sought. A name flagged \NonExistent is
            // listed by the server without there being such a mailbox.
            if (data.name == "LIST" && data.values.size() >= 3 && !hasFlag(data.values[0], "\\NonExistent")
                && data.values[2].text.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }); };
    Result<bool> found = ask();
    // A folder another program has made since the folders were last asked for is there.
    if (found && !found.value() && forgetFolderLists())
        found = ask();
    return found && found.value();
}

// Tells whether there was anything to drop. folderExists asks a second time only then, since
// without a kept answer nothing would have changed.
bool ImapBackend::forgetFolderLists() const
{
    const bool kept = !m_listAnswers.isEmpty();
    m_listAnswers.clear();
    return kept;
}

// The folders directly below the given one, in the order sortFolderEntries gives them. The pattern
// "%" stops at the separator, so "INBOX.%" names INBOX.Work but not INBOX.Work.Old.
Result<QList<FolderEntry>> ImapBackend::childFolders(const QStringList &folder) const
{
    return attempt<QList<FolderEntry>>(ImapCommand::Kind::Reading, [&]() -> Result<QList<FolderEntry>> {
        const QByteArray prefix = mailboxName(folder);
        const char delim = delimiter().toLatin1();
        ImapCommand list("LIST", ImapCommand::Kind::Reading);
        list.string(QByteArray()).string(prefix.isEmpty() ? QByteArray("%") : prefix + delim + '%');
        Result<ImapConnection::Reply> reply = run(list);
        if (!reply)
            return reply.error();
        if (!reply.value().done.isOk())
            return serverRefused(MailError::StoreFailed, QStringLiteral("Cannot read the folders of %1").arg(displayFolder(folder)),
                                 reply.value().done);

        QList<FolderEntry> children = childrenFromList(prefix, delim, reply.value().data);
        // An empty answer fits both a folder without children and a folder that is not there. For
        // the top of the store there is no doubt; for others folderExists decides, so that a wrong
        // path gives an error and not an empty list.
        if (children.isEmpty() && !folder.isEmpty() && !folderExists(folder))
            return makeMailError(MailError::UnknownFolder, QStringLiteral("The folder %1 does not exist").arg(displayFolder(folder)));

        sortFolderEntries(children);
        return children;
    });
}

// Turns LIST answers into entries, each named by its last part. With the prefix "INBOX" and the
// separator ".", "Inbox.Work" is longer than 6 characters, has the separator at position 5 and
// starts with the prefix in other letter case, so "Work" is kept. "INBOX" itself is too short and
// is dropped. The length is tested first, which keeps the look at the separator inside the name.
QList<FolderEntry> ImapBackend::childrenFromList(const QByteArray &prefix, char delimiter,
                                                const std::vector<ImapResponse> &data)
{
    QList<FolderEntry> children;
    for (const ImapResponse &entry : data) {
        if (entry.name != "LIST" || entry.values.size() < 3 || hasFlag(entry.values[0], "\\NonExistent"))
            continue;
        const QByteArray &name = entry.values[2].text;
        QByteArray part = name;
        if (!prefix.isEmpty()) {
            // INBOX is named in any letter case, so its children may come back as "Inbox/...".
            if (name.size() <= prefix.size() + 1 || name.at(prefix.size()) != delimiter
                || name.left(prefix.size()).compare(prefix, Qt::CaseInsensitive) != 0)
                continue;
            part = name.mid(prefix.size() + 1);
        }
        // A part that still holds the separator lies deeper than one level. An empty part comes
        // from an answer with no name.
        if (part.isEmpty() || part.contains(delimiter))
            continue;
        const QString stored = QString::fromLatin1(part);
        // A server that serves a Maildir tree can list the Inbox's children twice, once under
        // "Inbox/": one folder.
        if (std::any_of(children.cbegin(), children.cend(), [&](const FolderEntry &e) { return e.storedName == stored; }))
            continue;
        children.append(FolderEntry{stored, displayName(stored, prefix.isEmpty())});
    }
    return children;
}

// Creates the folder and returns its entry without asking the server for it again. The checks
// before CREATE give the user a clear reason for a refusal. CREATE itself runs outside attempt, so
// it is sent once even if the session breaks, and its success makes run drop the kept folder
// lists.
Result<FolderEntry> ImapBackend::addFolder(const QStringList &parent, const QString &name)
{
    Result<QString> encoded = FolderNameCodec::encode(name);
    if (!encoded)
        return encoded.error();
    if (Status connected = ensureConnected(); !connected)
        return connected.error();
    QString text = encoded.value();
    const QChar delim = delimiter();
    // With the separator ".", whose code is 2e in hexadecimal, the name "v1.2" becomes "v1\2e2"
    // and stays one folder on the server.
    if (delim != QLatin1Char('/')) {
        // The server's own separator in a name would make a folder of folders.
        text.replace(delim, QStringLiteral("\\%1").arg(static_cast<int>(delim.unicode()), 2, 16, QLatin1Char('0')));
    }
    // Comes last, over the codec's text and the replaced separator, because displayName takes this
    // encoding off first.
    const QByteArray part = ImapMailboxName::encode(text);

    Result<QList<FolderEntry>> children = childFolders(parent);
    if (!children)
        return children.error();
    if (const FolderEntry *clash = clashingFolder(children.value(), name, QString::fromLatin1(part)))
        return makeMailError(MailError::FolderExists, QStringLiteral("The folder %1 already holds a folder named \"%2\"")
                                                          .arg(displayFolder(parent), clash->displayName));
    if (!parent.isEmpty() && children.value().isEmpty() && !folderExists(parent))
        return makeMailError(MailError::UnknownFolder, QStringLiteral("The folder %1 does not exist").arg(displayFolder(parent)));

    const QByteArray full = parent.isEmpty() ? part : mailboxName(parent) + delim.toLatin1() + part;
    ImapCommand create("CREATE", ImapCommand::Kind::Changing);
    create.string(full);
    Result<ImapConnection::Reply> reply = run(create);
    if (!reply)
        return reply.error();
    if (!reply.value().done.isOk()) {
        // Another mail program may have made the folder after the children were read. The server's
        // code then gives the same kind of error as the check above.
        const MailError kind = reply.value().done.codeName() == "ALREADYEXISTS" ? MailError::FolderExists : MailError::StoreFailed;
        return serverRefused(kind, QStringLiteral("Cannot create the folder \"%1\" in %2").arg(name, displayFolder(parent)),
                             reply.value().done);
    }
    // Mail programs show the folders a user subscribes to; a folder the filing made is one of them.
    ImapCommand subscribe("SUBSCRIBE", ImapCommand::Kind::Changing);
    // The answer is not looked at: by now the folder exists and can be used, subscribed or not.
    subscribe.string(full);
    (void)run(subscribe);
    return FolderEntry{QString::fromLatin1(part), name};
}

// Opens a folder, which the UID commands after it act on. With fresh false, a folder that is
// already open costs no command, and its count is the one run has kept up to date. With fresh true
// the server is asked again, which also brings a new UIDNEXT. It runs no attempt of its own, so
// callers that want a second try wrap it.
Result<ImapBackend::Selected> ImapBackend::select(const QStringList &folder, bool fresh) const
{
    const QByteArray name = mailboxName(folder);
    if (name.isEmpty())
        return makeMailError(MailError::UnknownFolder, QStringLiteral("The top of the store holds no messages"));
    if (!fresh && m_selected.mailbox == name)
        return m_selected;
    ImapCommand command("SELECT", ImapCommand::Kind::Reading);
    command.string(name);
    Result<ImapConnection::Reply> reply = run(command);
    if (!reply)
        return reply.error();
    if (!reply.value().done.isOk())
        return serverRefused(MailError::UnknownFolder, QStringLiteral("The folder %1 cannot be opened").arg(displayFolder(folder)),
                             reply.value().done);
    // Gathered in a value of its own, because run has put the counts of this answer into
    // m_selected, which still names the folder open before. The last step replaces it as a whole.
    Selected selected;
    selected.mailbox = name;
    for (const ImapResponse &data : reply.value().data) {
        if (data.name == "EXISTS")
            selected.exists = data.number;
        // UIDVALIDITY and UIDNEXT come as codes inside status lines, such as "* OK [UIDNEXT 43]",
        // and not as data of their own. A number the server leaves out keeps the default of
        // Selected.
        const QList<QByteArray> arguments = data.codeArguments();
        if (data.isStatus() && !arguments.isEmpty()) {
            if (data.codeName() == "UIDVALIDITY")
                selected.uidValidity = arguments.first().toUInt();
            else if (data.codeName() == "UIDNEXT")
                selected.uidNext = arguments.first().toUInt();
        }
    }
    m_selected = selected;
    return selected;
}

// Reads the header blocks and states of the messages in a set and makes a location for each. The
// set holds message numbers when bySequence is true and UIDs otherwise; the folder must be the one
// open now. PEEK keeps the reading from setting \Seen. The result can be shorter than the set:
// messages that are gone are missing, and those marked deleted are left out unless withDeleted is
// true.
Result<std::vector<ImapBackend::Fetched>> ImapBackend::fetch(const QStringList &folder, const Selected &selected,
                                                             const QByteArray &uids, bool wholeMessage, bool withDeleted,
                                                             bool bySequence) const
{
    // Lets folderByKey find this folder later without a LIST.
    m_folderKeys.insert(ImapEntryId::folderKey(folder), folder);
    ImapCommand command = bySequence ? ImapCommand("FETCH", ImapCommand::Kind::Reading)
                                     : ImapCommand("UID", ImapCommand::Kind::Reading);
    if (!bySequence)
        command.atom("FETCH");
    // The header block up to the length the Maildir store reads: no header can be longer here.
    command.atom(uids).atom("(UID FLAGS INTERNALDATE RFC822.SIZE BODY.PEEK[HEADER]<0." + QByteArray::number(kHeaderLimit) + ">)");
    // The answer may hold a full header block for each message and 4096 bytes for what stands
    // around it. For the set "1:100" that is 100 * (1048576 + 4096) = 105267200 bytes on top of
    // the usual allowance.
    ImapConnection::Expect expect;
    expect.literalBytes = kHeaderLimit;
    expect.replyBytes = ImapConnection::kReplyBytes + setSize(uids) * (kHeaderLimit + 4096);
    Result<ImapConnection::Reply> reply = run(command, expect);
    if (!reply)
        return reply.error();
    if (!reply.value().done.isOk())
        return serverRefused(MailError::StoreFailed, QStringLiteral("Cannot read the messages of %1").arg(displayFolder(folder)),
                             reply.value().done);
    std::vector<Fetched> out;
    for (ImapResponse &data : reply.value().data) {
        if (data.name != "FETCH" || data.values.empty())
            continue;
        const ImapValue &items = data.values.front();
        // The items are looked up by name, since a server may send them in any order. A part asked
        // for from an offset comes back with that offset in its name, hence "<0>"; the name
        // without it is taken as well.
        const ImapValue *uid = items.field("UID");
        const ImapValue *body = items.field("BODY[HEADER]<0>");
        if (!body)
            body = items.field("BODY[HEADER]");
        const ImapValue *size = items.field("RFC822.SIZE");
        const ImapValue *flags = items.field("FLAGS");
        const ImapValue *date = items.field("INTERNALDATE");
        // Flag changes the server reports on its own come without the body; they are not answers.
        if (!uid || uid->number() <= 0 || !body)
            continue;
        if (flags && hasFlag(*flags, "\\Deleted") && !withDeleted)
            continue;
        Fetched f;
        f.uid = static_cast<quint32>(uid->number());
        f.headerBlock = body->text;
        // A size of -1 stands for one the server did not give. It is not put into m_sizes, so
        // readAhead passes the message over, and fetchText refuses it.
        f.size = size ? size->number() : -1;
        f.where.folder = folder;
        f.key = ImapEntryId::keyOf(f.headerBlock);
        // The entry id holds the key made from the header together with the present place. After a
        // move the place is wrong, but the key still leads to the message.
        f.where.entryId = ImapEntryId::make(f.key, folder, selected.uidValidity, f.uid);
        if (f.size >= 0)
            m_sizes.insert(f.where.entryId, f.size);
        f.where.fileName = placeName(selected.uidValidity, f.uid);
        if (flags) {
            std::vector<QByteArray> names;
            for (const ImapValue &flag : flags->items)
                names.push_back(flag.text);
            f.where.flags = flagLetters(names);
        }
        // A date that is missing or cannot be read becomes 0, which places the message before all
        // dated ones after 1970. The server gives one date, so it serves as the creation time too.
        const QDateTime delivered = date ? parseInternalDate(date->text) : QDateTime();
        f.where.deliveryMsecs = delivered.isValid() ? delivered.toMSecsSinceEpoch() : 0;
        f.where.creationMsecs = f.where.deliveryMsecs;
        out.push_back(std::move(f));
    }
    // Each digest takes a FETCH of its own, so this waits until the whole answer has been worked
    // through. One text that cannot be read fails the whole call.
    if (wholeMessage) {
        for (Fetched &f : out) {
            if (Status read = digestText(f); !read)
                return read.error();
        }
    }
    return out;
}

// Puts the text of one message of the open folder into a file without a name and returns its
// descriptor, which the caller has to close. The size is the one the server reported earlier and
// bounds what it may send now.
Result<int> ImapBackend::fetchText(quint32 uid, qint64 size) const
{
    const int fd = unnamedFile();
    if (fd < 0)
        return makeMailError(MailError::StoreFailed, QStringLiteral("Cannot keep the message to read it: %1").arg(errnoText(errno)));
    // Used for each failure from here on, so that the descriptor is closed on every way out except
    // the last one, which hands it over.
    auto failed = [fd](const Error &error) {
        ::close(fd);
        return error;
    };
    QFile file;
    // DontCloseHandle leaves the descriptor open when the QFile goes out of scope; without it the
    // caller would get a closed one.
    if (!file.open(fd, QIODevice::ReadWrite, QFileDevice::DontCloseHandle))
        return failed(makeMailError(MailError::StoreFailed, QStringLiteral("Cannot keep the message to read it: %1").arg(file.errorString())));
    if (size < 0)
        return failed(makeMailError(MailError::StoreFailed, QStringLiteral("The mail server did not give the size of the message")));
    ImapCommand command("UID", ImapCommand::Kind::Reading);
    command.atom("FETCH").number(uid).atom("(UID BODY.PEEK[])");
    // The text goes straight into the file; it can be no longer than the size the server gave.
    ImapConnection::Expect expect;
    expect.literalBytes = size;
    expect.literalSink = &file;
    Result<ImapConnection::Reply> reply = run(command, expect);
    if (!reply)
        return failed(reply.error());
    if (!reply.value().done.isOk())
        return failed(serverRefused(MailError::StoreFailed, QStringLiteral("Cannot read the message"), reply.value().done));
    bool found = false;
    for (const ImapResponse &data : reply.value().data) {
        if (data.name != "FETCH" || data.values.empty())
            continue;
        const ImapValue *number = data.values.front().field("UID");
        const ImapValue *body = data.values.front().field("BODY[]");
        // The server may mix in answers about other messages, so the UID has to match.
        if (!number || number->number() != uid || !body)
            continue;
        found = true;
        // A short text may come as a quoted string, in the answer itself.
        if (!body->text.isEmpty() && file.write(body->text) != body->text.size())
            return failed(makeMailError(MailError::StoreFailed, QStringLiteral("Cannot keep the message to read it: %1").arg(file.errorString())));
    }
    // An OK without the message is how a server answers for a UID that has been expunged in the
    // meantime, so this is UnknownMessage and not a failure of the store.
    if (!found)
        return failed(makeMailError(MailError::UnknownMessage, QStringLiteral("The mail server gave no text for the message")));
    if (file.size() > size)
        return failed(makeMailError(MailError::StoreFailed, QStringLiteral("The mail server gave more text than the message's size")));
    // Later readers use the descriptor and not this QFile, so what is still in its buffer has to
    // reach the file first.
    if (!file.flush())
        return failed(makeMailError(MailError::StoreFailed, QStringLiteral("Cannot keep the message to read it: %1").arg(file.errorString())));
    return fd;
}

// Makes two digests, one over the whole text and one over what follows the header block.
// finishReplacement compares bodies by the second, copyLeftBehind and replaceMessage compare texts
// by the first. The header block in f must still be there, as its length tells where the body
// starts.
Status ImapBackend::digestText(Fetched &f) const
{
    Result<int> text = fetchText(f.uid, f.size);
    if (!text)
        return text.error();
    LineEndDigest whole;
    LineEndDigest body;
    const qint64 headerLength = f.headerBlock.size();
    for (qint64 offset = 0;; offset += kTextPiece) {
        const QByteArray piece = readAt(text.value(), offset, kTextPiece);
        if (piece.isEmpty())
            break;
        whole.add(piece);
        // With a header block of 70000 bytes, the first piece (0 to 65535) holds no body. The
        // second starts at 65536 and gives its bytes from 70000 - 65536 = 4464 on. For later
        // pieces the difference is negative, and the whole piece counts.
        if (offset + piece.size() > headerLength)
            body.add(piece.mid(std::max<qint64>(0, headerLength - offset)));
    }
    ::close(text.value());
    f.textDigest = whole.result();
    f.bodyDigest = body.result();
    return {};
}

// Lists a folder that other programs may change meanwhile. The folder is opened afresh and read in
// pages, the result is sorted by delivery, and its last message is noted in the folder cache for
// summarizeFolder. Messages marked deleted are left out. The header blocks met on the way go to
// the cache that readHeaderBlock looks into.
Result<QList<MessageLocation>> ImapBackend::listMessages(const QStringList &folder)
{
    struct Listing {
        Selected selected;
        std::vector<Fetched> messages;
        // True when messages came or went during the reading, so that the listing does not belong
        // to the state in selected.
        bool changed = false;
    };
    Result<Listing> listed = attempt<Listing>(ImapCommand::Kind::Reading, [&]() -> Result<Listing> {
        // A page at a time by message number: an expunge on the way shifts the numbers, and the
        // listing starts again (a few times at most, then it takes what it has).
        for (int round = 0;; ++round) {
            Listing listing;
            Result<Selected> selected = select(folder, true);
            if (!selected)
                return selected.error();
            listing.selected = selected.value();
            // The value before the first page; any difference later means that an EXPUNGE arrived
            // between the pages.
            const qint64 expunges = m_expunges;
            QSet<quint32> seen;
            // 250 messages are read as 1:100, 101:200 and 201:250. The bound is m_selected.exists,
            // which run changes while the pages come in, so messages that arrive during the
            // reading are listed too.
            for (qint64 first = 1; first <= m_selected.exists; first += kPageMessages) {
                const qint64 last = std::min(first + kPageMessages - 1, m_selected.exists);
                Result<std::vector<Fetched>> page = fetch(folder, listing.selected,
                                                          QByteArray::number(first) + ':' + QByteArray::number(last), false,
                                                          false, true);
                if (!page)
                    return page.error();
                for (Fetched &f : page.value()) {
                    // Pages go by message number, so the UID is what tells that a message has been
                    // listed already.
                    if (seen.contains(f.uid))
                        continue;
                    seen.insert(f.uid);
                    // The header blocks go to the bounded cache, not into the listing.
                    remember(f.where, f.headerBlock);
                    f.headerBlock = QByteArray();
                    listing.messages.push_back(std::move(f));
                }
            }
            // New messages alone do not start the listing again, as they are added at the end and
            // shift no numbers, but they do mark it as changed. An expunge starts it again in
            // rounds 0 and 1; round 2, the third, is returned as it is.
            listing.changed = m_selected.exists != listing.selected.exists || m_expunges != expunges;
            if (m_expunges == expunges || round == 2)
                return listing;
        }
    });
    if (!listed)
        return listed.error();
    Listing &listing = listed.value();

    // Oldest delivery first: the import walks from the last position back and takes it as the newest.
    std::sort(listing.messages.begin(), listing.messages.end(), [](const Fetched &a, const Fetched &b) {
        return lessRecent(a.where, b.where, a.uid, b.uid);
    });
    QList<MessageLocation> out;
    out.reserve(static_cast<qsizetype>(listing.messages.size()));
    for (Fetched &f : listing.messages) {
        remember(f.where, QByteArray());
        out.append(f.where);
    }
    // The stamp is made from the state at the SELECT. If the folder changed on the way, the newest
    // message found may not belong to that state, so nothing is stored. An empty listing is stored
    // as having no newest message.
    if (!listing.changed) {
        const QString stamp = ImapFolderCache::stamp(listing.selected.uidValidity, listing.selected.uidNext,
                                                     listing.selected.exists);
        ImapFolderCache(m_endpoint.text(), m_account.user)
            .store(QString::fromLatin1(listing.selected.mailbox), stamp,
                   out.isEmpty() ? std::optional<MessageLocation>() : std::optional<MessageLocation>(out.last()));
    }
    return out;
}

// Gives the count, and where possible the newest message, without opening the folder or reading a
// header. The newest comes from what listMessages stored, under a stamp of UIDVALIDITY, UIDNEXT
// and count; a summary may come without it.
Result<std::optional<FolderSummary>> ImapBackend::summarizeFolder(const QStringList &folder)
{
    if (folder.isEmpty())
        return makeMailError(MailError::UnknownFolder, QStringLiteral("The top of the store holds no messages"));
    return attempt<std::optional<FolderSummary>>(ImapCommand::Kind::Reading, [&]() -> Result<std::optional<FolderSummary>> {
        const QByteArray name = mailboxName(folder);
        ImapCommand status("STATUS", ImapCommand::Kind::Reading);
        status.string(name).atom("(MESSAGES UIDNEXT UIDVALIDITY)");
        Result<ImapConnection::Reply> reply = run(status);
        if (!reply)
            return reply.error();
        if (!reply.value().done.isOk())
            return serverRefused(MailError::UnknownFolder, QStringLiteral("The folder %1 cannot be read").arg(displayFolder(folder)),
                                 reply.value().done);
        for (const ImapResponse &data : reply.value().data) {
            if (data.name != "STATUS" || data.values.size() < 2)
                continue;
            const ImapValue &items = data.values[1];
            const ImapValue *messages = items.field("MESSAGES");
            const ImapValue *uidNext = items.field("UIDNEXT");
            const ImapValue *uidValidity = items.field("UIDVALIDITY");
            if (!messages || !uidNext || !uidValidity)
                continue;
            FolderSummary summary;
            summary.count = messages->number();
            // An empty folder has no newest message, so the cache is not asked.
            if (summary.count > 0) {
                const QString stamp = ImapFolderCache::stamp(static_cast<quint32>(uidValidity->number()),
                                                             static_cast<quint32>(uidNext->number()), summary.count);
                summary.newest = ImapFolderCache(m_endpoint.text(), m_account.user).newest(QString::fromLatin1(name), stamp);
                // The location from the cache gets the path the caller used, so that it can be
                // handed on to the other methods.
                if (summary.newest)
                    summary.newest->folder = folder;
            }
            return std::optional<FolderSummary>(summary);
        }
        return makeMailError(MailError::StoreFailed,
                             QStringLiteral("The mail server gave no state for the folder %1").arg(displayFolder(folder)));
    });
}

// The pattern "*" reaches through all levels. Names flagged \Noselect are mere nodes of the tree
// that cannot be opened, so they are left out; the result is for searching and not for showing the
// tree.
Result<QList<QStringList>> ImapBackend::allFolders() const
{
    return attempt<QList<QStringList>>(ImapCommand::Kind::Reading, [&]() -> Result<QList<QStringList>> {
        const char delim = delimiter().toLatin1();
        ImapCommand list("LIST", ImapCommand::Kind::Reading);
        list.string(QByteArray()).string("*");
        Result<ImapConnection::Reply> reply = run(list);
        if (!reply)
            return reply.error();
        QList<QStringList> out;
        for (const ImapResponse &data : reply.value().data) {
            if (data.name != "LIST" || data.values.size() < 3 || hasFlag(data.values[0], "\\Noselect")
                || hasFlag(data.values[0], "\\NonExistent"))
                continue;
            QStringList path;
            for (const QByteArray &part : data.values[2].text.split(delim))
                path << QString::fromLatin1(part);
            out.append(path);
        }
        // The Inbox first, then the folders nearest the top: where a message most likely is.
        std::sort(out.begin(), out.end(), [](const QStringList &a, const QStringList &b) {
            // ["Work"], ["INBOX", "Lists"] and ["INBOX"] come out as INBOX, Work, INBOX/Lists. The
            // comparison by name at the end gives paths of equal length a fixed order. first() is
            // there for each path, as splitting a name yields at least one part.
            const bool inboxA = a.first().compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0 && a.size() == 1;
            const bool inboxB = b.first().compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0 && b.size() == 1;
            if (inboxA != inboxB)
                return inboxA;
            if (a.size() != b.size())
                return a.size() < b.size();
            return a.join(QLatin1Char('/')) < b.join(QLatin1Char('/'));
        });
        return out;
    });
}

// A key is matched by making the key of each folder and comparing, so an unknown one costs a LIST,
// whose folders are all noted for the next time. No value means that no folder has the key; an
// error means that the folders could not be read. A noted folder may be gone by now, which
// fetchOne then finds out.
Result<std::optional<QStringList>> ImapBackend::folderByKey(const QString &folderKey) const
{
    if (const auto it = m_folderKeys.constFind(folderKey); it != m_folderKeys.constEnd())
        return std::optional<QStringList>(*it);
    Result<QList<QStringList>> folders = allFolders();
    if (!folders)
        return folders.error();
    for (const QStringList &folder : folders.value())
        m_folderKeys.insert(ImapEntryId::folderKey(folder), folder);
    if (const auto it = m_folderKeys.constFind(folderKey); it != m_folderKeys.constEnd())
        return std::optional<QStringList>(*it);
    return std::optional<QStringList>();
}

// Finds the messages of the open folder that have the key and a UID above afterUid; 0 asks for
// all. The server's search gives candidates and the comparison of keys decides, since HEADER
// matches any Message-ID that contains the text sought. With wholeMessage the digests are made
// too, for the matches alone.
Result<std::vector<ImapBackend::Fetched>> ImapBackend::withKey(const QStringList &folder, const Selected &selected,
                                                               const QString &key, quint32 afterUid, bool wholeMessage) const
{
    ImapCommand search("UID", ImapCommand::Kind::Reading);
    search.atom("SEARCH");
    // After UID 41 the range is "42:*". In a folder whose last UID is 40 the server reads this as
    // 40:42 and may answer 40, which the loop below drops.
    if (afterUid > 0)
        search.atom("UID").atom(QByteArray::number(afterUid + 1) + ":*");
    // The Message-ID narrows the search down on the server; a key without one is compared on
    // every message of the folder.
    const QByteArray messageId = ImapEntryId::searchText(key);
    if (!messageId.isEmpty())
        search.atom("HEADER").atom("Message-ID").string(messageId);
    else
        search.atom("UNDELETED");
    Result<ImapConnection::Reply> reply = run(search);
    if (!reply)
        return reply.error();
    if (!reply.value().done.isOk())
        return serverRefused(MailError::StoreFailed, QStringLiteral("Cannot search the messages of %1").arg(displayFolder(folder)),
                             reply.value().done);
    QList<quint32> uids;
    for (const ImapResponse &data : reply.value().data) {
        if (data.name != "SEARCH")
            continue;
        for (const ImapValue &value : data.values) {
            // "n:*" names the last message also when its UID is below n.
            if (value.number() > 0 && static_cast<quint32>(value.number()) > afterUid)
                uids.append(static_cast<quint32>(value.number()));
        }
    }
    // A page of header blocks at a time; only the texts of those with the key are fetched.
    std::vector<Fetched> out;
    // 250 candidates take three commands, of 100, 100 and 50 UIDs, which keeps each answer within
    // the size fetch allows for.
    for (qsizetype first = 0; first < uids.size(); first += kPageMessages) {
        Result<std::vector<Fetched>> fetched = fetch(folder, selected, uidSet(uids.mid(first, kPageMessages)), false);
        if (!fetched)
            return fetched.error();
        for (Fetched &f : fetched.value()) {
            if (f.key != key)
                continue;
            if (wholeMessage) {
                if (Status read = digestText(f); !read)
                    return read.error();
            }
            out.push_back(std::move(f));
        }
    }
    return out;
}

// The last way to find a message: by its key, through all folders. The search does not stop at the
// first match, because a second one makes the result ambiguous, and a wrong message must not be
// taken for the one sought. Each folder is a step of its own, so a lost session repeats one folder
// and not the whole search.
Result<ImapBackend::Fetched> ImapBackend::findByKey(const QString &key)
{
    Result<QList<QStringList>> folders = allFolders();
    if (!folders)
        return folders.error();
    std::vector<Fetched> found;
    for (const QStringList &folder : folders.value()) {
        m_folderKeys.insert(ImapEntryId::folderKey(folder), folder);
        Result<std::vector<Fetched>> here = attempt<std::vector<Fetched>>(
            ImapCommand::Kind::Reading, [&]() -> Result<std::vector<Fetched>> {
                Result<Selected> selected = select(folder, false);
                // A folder that cannot be opened holds nothing to find.
                if (!selected || selected.value().exists == 0)
                    return std::vector<Fetched>();
                return withKey(folder, selected.value(), key, 0, false);
            });
        if (!here)
            return here.error();
        for (Fetched &f : here.value())
            found.push_back(std::move(f));
    }
    if (found.empty())
        return makeMailError(MailError::UnknownMessage, QStringLiteral("No message of the store %1 has the key \"%2\"").arg(rootPath(), key));
    if (found.size() > 1) {
        QStringList places;
        for (const Fetched &f : found)
            places << displayFolder(f.where.folder);
        return makeMailError(MailError::AmbiguousMessage,
                             QStringLiteral("%1 messages of the store %2 (in %3) have the same header as the one sought, and "
                                            "which of them it is cannot be told: none of them is used")
                                 .arg(found.size())
                                 .arg(rootPath(), places.join(QStringLiteral(", "))));
    }
    // Kept under the id of the place where it was found, which differs from the id the search
    // began with when the message has moved.
    remember(found.front().where, found.front().headerBlock);
    return std::move(found.front());
}

// Completes a save that replaceMessage could not end: the new text was added and the old one
// marked deleted, but not expunged. The new text is known by the same key, a higher UID, another
// header block and the same body. No value means that there is no such text, and the deleted mark
// is then to be taken at its word.
Result<std::optional<ImapBackend::Fetched>> ImapBackend::finishReplacement(const QStringList &folder, const Fetched &original)
{
    Result<Selected> selected = select(folder, false);
    if (!selected)
        return selected.error();
    // Fetched again with its whole text, because the body digest is needed and the caller's copy
    // was read without one.
    Result<std::optional<Fetched>> old = fetchOne(folder, selected.value().uidValidity, original.uid, original.key, true);
    if (!old)
        return old.error();
    if (!old.value())
        return std::optional<Fetched>();
    Result<std::vector<Fetched>> later = withKey(folder, selected.value(), original.key, original.uid, true);
    if (!later)
        return later.error();
    const QByteArray oldBody = old.value()->bodyDigest;
    std::vector<Fetched> newTexts;
    for (Fetched &f : later.value()) {
        // An equal header block would be a plain copy of the old message and not a new text for
        // it; a different body would be another message with the same key.
        if (f.headerBlock != original.headerBlock && f.bodyDigest == oldBody)
            newTexts.push_back(std::move(f));
    }
    if (newTexts.empty())
        return std::optional<Fetched>();
    // Several copies of one and the same new text do no harm, and the first is taken. Texts that
    // differ leave no way to tell which was meant.
    for (const Fetched &f : newTexts) {
        if (f.textDigest != newTexts.front().textDigest)
            return makeMailError(MailError::AmbiguousMessage,
                                 QStringLiteral("The message in %1 was being given a new text, and %2 different new texts are "
                                                "there: none of them is used")
                                     .arg(displayFolder(folder))
                                     .arg(newTexts.size()));
    }
    // The old text was kept only until the new one was there.
    (void)removeMessage(selected.value(), original.uid);
    // If the old text could not be removed, the new one is still the right answer; the old one
    // stays marked deleted and leads here again at the next lookup.
    return std::optional<Fetched>(std::move(newTexts.front()));
}

// Goes from the cheapest way to the dearest: the place named in the id, then a new text put in for
// a message marked deleted, then the key in all folders. The location returned carries the id of
// the place where the message is now, which can differ from the id asked for.
Result<MessageLocation> ImapBackend::findMessage(const QString &entryId)
{
    const Error notFound = makeMailError(MailError::UnknownMessage,
                                         QStringLiteral("No message with the entry id \"%1\" in the store %2").arg(entryId, rootPath()));
    const ImapEntryId::Parts parts = ImapEntryId::parse(entryId);
    if (parts.key.isEmpty())
        return notFound;

    if (parts.placed()) {
        std::optional<QStringList> folder;
        // The folder a message was last seen in saves looking its key up among all folders.
        if (const auto it = m_lastSeen.constFind(entryId); it != m_lastSeen.constEnd()) {
            folder = it->folder;
        } else {
            Result<std::optional<QStringList>> known = folderByKey(parts.folderKey);
            if (!known)
                return known.error();
            folder = known.value();
        }
        if (folder) {
            Result<std::optional<Fetched>> there = fetchOne(*folder, parts.uidValidity, parts.uid, parts.key, false);
            if (!there)
                return there.error();
            if (there.value() && !there.value()->deleted()) {
                remember(there.value()->where, there.value()->headerBlock);
                return there.value()->where;
            }
            if (there.value()) {
                // Marked deleted: a new text may have been put in for it by a save cut short;
                // otherwise it is on its way out.
                Result<std::optional<Fetched>> replaced = attempt<std::optional<Fetched>>(
                    ImapCommand::Kind::Reading, [&]() { return finishReplacement(*folder, *there.value()); });
                if (!replaced)
                    return replaced.error();
                // A message that was marked deleted and has no new text counts as gone. The search
                // by key is not tried, as it could bring up a copy in another folder.
                if (!replaced.value())
                    return notFound;
                remember(replaced.value()->where, replaced.value()->headerBlock);
                return replaced.value()->where;
            }
        }
        m_lastSeen.remove(entryId);
    }
    // Moved or given a new text since the id was kept, or an id of the earlier form.
    Result<Fetched> found = findByKey(parts.key);
    // The search speaks of the key, the caller asked for an id, so a plain miss gets the message
    // that names the id. Other errors, such as an ambiguous match, go on unchanged.
    if (!found) {
        if (mailError(found.error()) == MailError::UnknownMessage)
            return notFound;
        return found.error();
    }
    return found.value().where;
}

bool ImapBackend::mayList(const QStringList &folder, const QString &entryId)
{
    // A listing names each message by its place, so the id must name a place in this folder; and
    // the message there must have the id's key and not be marked deleted, which one fetch of that
    // message tells.
    const ImapEntryId::Parts parts = ImapEntryId::parse(entryId);
    // These tests need no server: an id without a key or a place, or with another folder's key,
    // cannot be in this listing.
    if (parts.key.isEmpty() || !parts.placed() || parts.folderKey != ImapEntryId::folderKey(folder))
        return false;
    Result<std::optional<Fetched>> there = fetchOne(folder, parts.uidValidity, parts.uid, parts.key, false);
    // The server could not say: the listing may.
    if (!there)
        return true;
    return there.value() && !there.value()->deleted();
}

// The part of the id that a move leaves alone, as transfer makes the new id from the same key.
QString ImapBackend::entryKey(const QString &entryId) const
{
    return ImapEntryId::parse(entryId).key;
}

// Fetches the message at one exact place. No value means that it is not there: the folder cannot
// be opened, was made anew, or holds another message under that UID. Messages marked deleted are
// returned too, so callers have to test deleted(). When it finds the message, its folder is left
// open.
Result<std::optional<ImapBackend::Fetched>> ImapBackend::fetchOne(const QStringList &folder, quint32 uidValidity,
                                                                  quint32 uid, const QString &key, bool wholeMessage)
{
    return attempt<std::optional<Fetched>>(ImapCommand::Kind::Reading, [&]() -> Result<std::optional<Fetched>> {
        Result<Selected> selected = select(folder, false);
        // UIDs are valid only under their UIDVALIDITY. When it has changed, UID 42 may belong to a
        // different message.
        if (!selected || selected.value().uidValidity != uidValidity)
            return std::optional<Fetched>();
        Result<std::vector<Fetched>> fetched = fetch(folder, selected.value(), QByteArray::number(uid), wholeMessage, true);
        if (!fetched)
            return fetched.error();
        for (Fetched &f : fetched.value()) {
            if (f.uid == uid && f.key == key)
                return std::optional<Fetched>(std::move(f));
        }
        return std::optional<Fetched>();
    });
}

// Finds a message as it is on the server now and writes its present place, id and flags into
// where. The recorded place is tried first, then findMessage. On success the message's folder is
// the open one; transfer and rewriteHeader count on that when they use m_selected and send UID
// commands.
Result<ImapBackend::Fetched> ImapBackend::locate(MessageLocation &where, bool wholeMessage)
{
    const ImapEntryId::Parts parts = ImapEntryId::parse(where.entryId);
    quint32 uidValidity = 0;
    quint32 uid = 0;
    if (parts.placed() && parsePlace(where.fileName, uidValidity, uid)) {
        Result<std::optional<Fetched>> there = fetchOne(where.folder, uidValidity, uid, parts.key, wholeMessage);
        if (!there)
            return there.error();
        if (there.value() && !there.value()->deleted()) {
            where = there.value()->where;
            remember(where, there.value()->headerBlock);
            return *there.value();
        }
    }
    // Moved, given a new text, or changed by another mail program since it was seen.
    m_lastSeen.remove(where.entryId);
    const QString gone = QStringLiteral("The message \"%1\" is no longer in the store").arg(where.entryId);
    Result<MessageLocation> found = findMessage(where.entryId);
    if (!found) {
        if (mailError(found.error()) == MailError::UnknownMessage)
            return makeMailError(MailError::UnknownMessage, gone);
        return found.error();
    }
    // findMessage returns a location alone. This fetch brings the header block and, if asked for,
    // the digests, and it shows whether the message has gone or been marked deleted since.
    const ImapEntryId::Parts now = ImapEntryId::parse(found.value().entryId);
    Result<std::optional<Fetched>> again = fetchOne(found.value().folder, now.uidValidity, now.uid, now.key, wholeMessage);
    if (!again)
        return again.error();
    if (!again.value() || again.value()->deleted())
        return makeMailError(MailError::UnknownMessage, gone);
    where = again.value()->where;
    remember(where, again.value()->headerBlock);
    return *again.value();
}

// The cache goes by entry id, and the text behind a UID does not change, so a kept block needs no
// question to the server. In that case where is left as it is, even if the message has moved
// since.
Result<QByteArray> ImapBackend::readHeaderBlock(MessageLocation &where)
{
    if (const QByteArray *kept = m_headerBlocks.object(where.entryId))
        return *kept;
    Result<Fetched> found = locate(where, false);
    if (!found)
        return found.error();
    return found.value().headerBlock;
}

// Gets the texts of the messages the caller is about to open, with few commands. Texts left from
// an earlier call are dropped first. The outer loop takes one batch per round, and a change of
// folder ends a batch. What cannot be read ahead is skipped without an error, as messageFile
// fetches it when it is opened.
void ImapBackend::readAhead(const QList<MessageLocation> &where)
{
    dropReadAhead();
    // A run of messages of one folder, listed here with their sizes, a batch at a time.
    for (qsizetype next = 0; next < where.size();) {
        const QStringList folder = where.at(next).folder;
        quint32 batchValidity = 0;
        std::vector<std::pair<quint32, QString>> uids;
        qint64 bytes = 0;
        qint64 largest = 0;
        // The first message of a round meets all conditions, as nothing is gathered yet, so each
        // round moves on by at least one. Messages of 10, 5 and 3 MiB make one batch, because 15
        // MiB is still below the limit when the third is tested; a fourth starts the next batch.
        for (; next < where.size() && where.at(next).folder == folder && uids.size() < kAheadMessages && bytes < kAheadBytes;
             ++next) {
            const MessageLocation &message = where.at(next);
            quint32 uidValidity = 0;
            quint32 uid = 0;
            // Messages without a readable place or a known size, already read ahead, or of another
            // UIDVALIDITY than the batch are passed over.
            const auto size = m_sizes.constFind(message.entryId);
            if (!parsePlace(message.fileName, uidValidity, uid) || size == m_sizes.cend() || m_ahead.contains(message.entryId)
                || (batchValidity != 0 && uidValidity != batchValidity))
                continue;
            batchValidity = uidValidity;
            uids.emplace_back(uid, message.entryId);
            bytes += size.value();
            largest = std::max(largest, size.value());
        }
        if (!uids.empty())
            fetchAhead(folder, batchValidity, uids, largest);
    }
}

// Fetches one batch with a single command and puts the texts into m_ahead. It reports no errors:
// when something goes wrong the batch may stay out of m_ahead, and the texts are then fetched one
// by one.
void ImapBackend::fetchAhead(const QStringList &folder, quint32 uidValidity,
                             const std::vector<std::pair<quint32, QString>> &uids, qint64 largest)
{
    QByteArray set;
    QHash<quint32, QString> wanted;
    for (const auto &[uid, entryId] : uids) {
        set += (set.isEmpty() ? QByteArray() : QByteArray(",")) + QByteArray::number(uid);
        wanted.insert(uid, entryId);
    }
    // Each text goes into a file of its own as it comes; the files are taken by the answers that
    // carried them, in their order.
    std::vector<std::unique_ptr<QFile>> files;
    // The files are opened with DontCloseHandle, so their descriptors have to be closed here on
    // every way out. The texts that are kept have duplicates of their own. The guard is declared
    // after the list and therefore runs while the list still exists.
    const auto closeAll = qScopeGuard([&files] {
        for (const std::unique_ptr<QFile> &file : files)
            ::close(file->handle());
    });
    Result<ImapConnection::Reply> reply = attempt<ImapConnection::Reply>(ImapCommand::Kind::Reading, [&]() -> Result<ImapConnection::Reply> {
        // On a second run the files of the first hold texts from the broken session. Left in the
        // list, they would put the files out of step with the answers.
        for (const std::unique_ptr<QFile> &file : files)
            ::close(file->handle());
        files.clear();
        Result<Selected> selected = select(folder, false);
        if (!selected)
            return selected.error();
        if (selected.value().uidValidity != uidValidity)
            return makeMailError(MailError::UnknownMessage, QStringLiteral("The folder %1 has been made anew").arg(displayFolder(folder)));
        ImapCommand command("UID", ImapCommand::Kind::Reading);
        command.atom("FETCH").atom(set).atom("(UID FLAGS BODY.PEEK[])");
        ImapConnection::Expect expect;
        // The texts go to the files, so the size of the answer itself allows 4096 bytes for each
        // message: 409600 for a batch of 100. A single text may be as long as the largest of the
        // batch.
        expect.literalBytes = largest;
        expect.replyBytes = ImapConnection::kReplyBytes + static_cast<qint64>(uids.size()) * 4096;
        expect.nextLiteralSink = [&files]() -> QIODevice * {
            const int fd = unnamedFile();
            if (fd < 0)
                return nullptr;
            auto file = std::make_unique<QFile>();
            if (!file->open(fd, QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) {
                ::close(fd);
                return nullptr;
            }
            files.push_back(std::move(file));
            return files.back().get();
        };
        return run(command, expect);
    });
    if (!reply || !reply.value().done.isOk())
        return;
    // Walks through the files in step with the answers that came with a literal. It moves on for
    // answers that are skipped below as well, or each later message would get its neighbour's
    // text.
    std::size_t taken = 0;
    QHash<QString, AheadText> ahead;
    for (const ImapResponse &data : reply.value().data) {
        if (data.name != "FETCH" || data.values.empty())
            continue;
        const ImapValue *number = data.values.front().field("UID");
        const ImapValue *body = data.values.front().field("BODY[]");
        const ImapValue *flags = data.values.front().field("FLAGS");
        if (!body)
            continue;
        // A text that came as a literal is in the next file; a short one may come quoted.
        const bool literal = body->text.isEmpty();
        if (literal && taken >= files.size())
            return;
        QFile *file = literal ? files.at(taken++).get() : nullptr;
        if (!number || !wanted.contains(static_cast<quint32>(number->number())) || !flags)
            continue;
        std::vector<QByteArray> names;
        for (const ImapValue &flag : flags->items)
            names.push_back(flag.text);
        // A message marked deleted is found again when it is opened.
        if (hasFlag(*flags, "\\Deleted"))
            continue;
        AheadText text;
        text.flags = flagLetters(names);
        if (literal) {
            if (!file->flush())
                continue;
            // A duplicate, because the guard closes the file's own descriptor when this method
            // ends.
            text.fd = ::fcntl(file->handle(), F_DUPFD_CLOEXEC, 0);
        } else {
            text.fd = unnamedFile();
            if (text.fd >= 0 && ::write(text.fd, body->text.constData(), static_cast<size_t>(body->text.size())) != body->text.size()) {
                ::close(text.fd);
                text.fd = -1;
            }
        }
        if (text.fd < 0)
            continue;
        // The server may answer twice for one message. The later text takes the place of the
        // earlier, whose descriptor has to be closed before its entry is overwritten.
        if (const auto before = ahead.constFind(wanted.value(static_cast<quint32>(number->number()))); before != ahead.cend())
            ::close(before->fd);
        ahead.insert(wanted.value(static_cast<quint32>(number->number())), text);
    }
    // Every file accounted for, or none of them is trusted.
    if (taken != files.size()) {
        for (const AheadText &text : std::as_const(ahead))
            ::close(text.fd);
        return;
    }
    // From here on m_ahead owns the descriptors. No entry is overwritten, since readAhead passes
    // over messages that are in it already.
    m_ahead.insert(ahead);
}

// Closing comes before clearing, as the entries hold the only record of these descriptors.
void ImapBackend::dropReadAhead()
{
    for (const AheadText &text : std::as_const(m_ahead))
        ::close(text.fd);
    m_ahead.clear();
}

// Gives a descriptor for reading a message's text, from the nearest source: the text read ahead,
// the one text kept from the last call, or the server. The caller owns the descriptor and closes
// it; the kept one stays here. located is set only when the message was looked up on the server in
// this call, which tells rewriteHeader whether it still has to do so.
Result<int> ImapBackend::messageFile(MessageLocation &where, std::optional<Fetched> *located)
{
    if (const auto ahead = m_ahead.constFind(where.entryId); ahead != m_ahead.cend() && m_text.entryId != where.entryId) {
        // Fetched by its place a moment ago: the text of a UID never changes.
        if (m_text.fd >= 0)
            ::close(m_text.fd);
        // The descriptor changes owner: it moves into m_text, and the entry is erased without
        // closing it.
        m_text = KeptText{where.entryId, ahead->fd};
        where.flags = ahead->flags;
        m_ahead.erase(ahead);
    }
    if (m_text.fd < 0 || m_text.entryId != where.entryId) {
        Result<Fetched> found = locate(where, false);
        if (!found)
            return found.error();
        // Read after locate, which may have written a new place into where.
        quint32 uidValidity = 0;
        quint32 uid = 0;
        parsePlace(where.fileName, uidValidity, uid);
        // A step of its own, since the session may break between finding the message and reading
        // it. After that the folder has to be opened again, and its UIDVALIDITY tells whether the
        // UID found still means the same message.
        Result<int> text = attempt<int>(ImapCommand::Kind::Reading, [&]() -> Result<int> {
            Result<Selected> selected = select(where.folder, false);
            if (!selected)
                return selected.error();
            if (selected.value().uidValidity != uidValidity)
                return makeMailError(MailError::UnknownMessage, QStringLiteral("The message \"%1\" is no longer in the store")
                                                                    .arg(where.entryId));
            return fetchText(found.value().uid, found.value().size);
        });
        if (!text)
            return text.error();
        if (m_text.fd >= 0)
            ::close(m_text.fd);
        // Only now, with the new text in hand, is the kept one replaced; a failed fetch leaves it
        // usable.
        m_text = KeptText{where.entryId, text.value()};
        if (located)
            *located = std::move(found.value());
    }
    const int fd = reopened(m_text.fd);
    if (fd < 0)
        return makeMailError(MailError::StoreFailed, QStringLiteral("Cannot keep the message to read it: %1").arg(errnoText(errno)));
    return fd;
}

// The descriptor returned is the caller's to close.
Result<int> ImapBackend::openMessage(MessageLocation &where)
{
    return messageFile(where);
}

// Copies the text in pieces of kTextPiece, so a large message is not held in memory. An error
// while writing leaves in out what was written before it.
Status ImapBackend::writeMessage(MessageLocation &where, QIODevice &out)
{
    Result<int> text = messageFile(where);
    if (!text)
        return text.error();
    const auto closeText = qScopeGuard([&] { ::close(text.value()); });
    for (qint64 offset = 0;; offset += kTextPiece) {
        const QByteArray piece = readAt(text.value(), offset, kTextPiece);
        if (piece.isEmpty())
            return {};
        if (out.write(piece) != piece.size())
            return makeMailError(MailError::SaveFailed, QStringLiteral("Cannot write the message: %1").arg(out.errorString()));
    }
}

// Gives a message a changed header, changed flags or both. The text of a message on the server
// cannot be altered, so a changed header means a new message through replaceMessage, while flags
// alone are set in place. The change function gets the header block as it stands, and returning it
// unchanged asks for flags only.
Status ImapBackend::rewriteHeader(MessageLocation &where, const std::function<QByteArray(const QByteArray &)> &change,
                                  const QString &addFlags, const QString &removeFlags, QString *keptOldText)
{
    if (keptOldText)
        keptOldText->clear();
    std::optional<Fetched> located;
    Result<int> text = messageFile(where, &located);
    if (!text)
        return makeMailError(MailError::SaveFailed, QStringLiteral("The message was not saved: %1").arg(text.errorText()));
    const auto closeText = qScopeGuard([&] { ::close(text.value()); });
    struct stat status {};
    if (::fstat(text.value(), &status) != 0)
        return makeMailError(MailError::SaveFailed, QStringLiteral("The message was not saved: %1").arg(errnoText(errno)));
    // The header block as the Maildir store reads it; the body stays in the file.
    const QByteArray start = readAt(text.value(), 0, kHeaderLimit + kTextPiece);
    const qsizetype headerLength = RawHeaders::headerBlockLength(start);
    if (headerLength > kHeaderLimit)
        return makeMailError(MailError::SaveFailed,
                             QStringLiteral("The message was not saved: its header block is longer than %1 bytes").arg(kHeaderLimit));
    const QByteArray header = start.left(headerLength);
    const QByteArray changed = change(header);
    // The message as the server has it now: found for its text a moment ago, or, for a text kept
    // from before, found again.
    if (!located) {
        Result<Fetched> source = locate(where, false);
        if (!source)
            return makeMailError(MailError::SaveFailed, QStringLiteral("The message was not saved: %1").arg(source.errorText()));
        located = std::move(source.value());
    }
    // In a file of 5000 bytes with a header block of 800, the body starts at 800 and is 4200 long.
    // It is sent from the file and not read into memory as a whole.
    if (changed != header)
        return replaceMessage(where, *located, changed, text.value(), headerLength, status.st_size - headerLength, addFlags,
                              removeFlags);
    // The text stays: only the flags change, in place.
    if (Status flagged = changeFlags(located->uid, addFlags, removeFlags); !flagged)
        return makeMailError(MailError::SaveFailed, QStringLiteral("The message's flags were not saved: %1").arg(flagged.errorText()));
    where.flags = changedFlags(where.flags, addFlags, removeFlags);
    // An empty block updates the location and leaves the cached header block, which is still
    // right, in place.
    remember(where, QByteArray());
    return {};
}

// Sends up to two STORE commands for a message of the open folder, first the flags to add, then
// those to remove. Letters that give no flag names send nothing. SILENT keeps the server from
// answering with the new flags. An error in the second command leaves the first in effect.
Status ImapBackend::changeFlags(quint32 uid, const QString &add, const QString &remove) const
{
    const struct {
        const QString &letters;
        const char *how;
    } changes[] = {{add, "+FLAGS.SILENT"}, {remove, "-FLAGS.SILENT"}};
    for (const auto &c : changes) {
        const QByteArray flags = imapFlags(c.letters);
        if (flags.isEmpty())
            continue;
        ImapCommand store("UID", ImapCommand::Kind::Changing);
        store.atom("STORE").number(uid).atom(c.how).atom('(' + flags + ')');
        Result<ImapConnection::Reply> stored = run(store);
        if (!stored)
            return stored.error();
        if (!stored.value().done.isOk())
            return serverRefused(MailError::StoreFailed, QStringLiteral("Cannot set the message's flags"), stored.value().done);
    }
    return {};
}

// Marks a message deleted and expunges it alone. The UID is taken in the folder that is open on
// the server; selected only names it for messages, so the caller has to have that folder open.
Status ImapBackend::removeMessage(const Selected &selected, quint32 uid) const
{
    ImapCommand store("UID", ImapCommand::Kind::Changing);
    store.atom("STORE").number(uid).atom("+FLAGS.SILENT").atom("(\\Deleted)");
    Result<ImapConnection::Reply> stored = run(store);
    if (!stored)
        return stored.error();
    if (!stored.value().done.isOk())
        return serverRefused(MailError::StoreFailed, QStringLiteral("Cannot remove the message"), stored.value().done);
    // Without UIDPLUS only the whole folder's deleted messages can be expunged, those another mail
    // program marked and kept among them: this one stays marked deleted, and that is told.
    if (!m_connection.hasCapability("UIDPLUS")) {
        // The folder is known here by its server name, which is split back into its parts to be
        // shown to the user.
        const QString folder = displayFolder(QString::fromLatin1(selected.mailbox).split(delimiter()));
        m_leftMarkedDeleted[folder] += 1;
        return {};
    }
    ImapCommand expunge("UID", ImapCommand::Kind::Changing);
    expunge.atom("EXPUNGE").number(uid);
    Result<ImapConnection::Reply> expunged = run(expunge);
    if (!expunged)
        return expunged.error();
    if (!expunged.value().done.isOk())
        return serverRefused(MailError::StoreFailed, QStringLiteral("Cannot remove the message from %1")
                                                         .arg(QString::fromLatin1(selected.mailbox)),
                             expunged.value().done);
    return {};
}

// One notice for each folder with its number of messages, not one for each message. The counts are
// cleared, so the next call tells only what came after.
QStringList ImapBackend::takeNotices()
{
    QStringList notices;
    for (auto it = m_leftMarkedDeleted.cbegin(); it != m_leftMarkedDeleted.cend(); ++it)
        notices << QStringLiteral("%1 message(s) that were moved or saved anew are left marked deleted in %2 on %3: "
                                  "the server cannot expunge one message alone (it has no UIDPLUS), and expunging the "
                                  "folder would remove what other mail programs marked deleted too")
                       .arg(it.value())
                       .arg(it.key(), rootPath());
    m_leftMarkedDeleted.clear();
    return notices;
}

// Moves or copies a message within one mailbox. With MOVE or for a copy, one command does it;
// otherwise a move is COPY and then the removal of the original, in this order, so that a break in
// between leaves two messages and not none. Last, the new place is worked out and remembered in
// the target. where is brought up to date on the way but is not set to the new place.
Result<MessageLocation> ImapBackend::transfer(MessageLocation &where, MailBackend &target, const QStringList &targetFolder,
                                              bool move)
{
    const MailError kind = move ? MailError::MoveFailed : MailError::CopyFailed;
    const QString done = move ? QStringLiteral("moved") : QStringLiteral("copied");
    // Null when the target is another kind of store.
    auto *destination = dynamic_cast<ImapBackend *>(&target);
    if (!destination || !sameMailbox(*destination))
        return makeMailError(kind, QStringLiteral("A message on a mail server can be %1 only within its own mailbox").arg(done));
    if (targetFolder.isEmpty() || !folderExists(targetFolder))
        return makeMailError(kind, QStringLiteral("The message was not %1: the folder %2 does not exist").arg(done, displayFolder(targetFolder)));
    Result<Fetched> source = locate(where, false);
    if (!source)
        return makeMailError(kind, QStringLiteral("The message was not %1: %2").arg(done, source.errorText()));
    // A move into its own folder is done already. A copy into the same folder goes on and makes a
    // second message.
    if (move && where.folder == targetFolder)
        return where;
    // locate has left the message's folder open. Its state is copied, since copyLeftBehind opens
    // the target folder in between and has to check that it comes back to the same one.
    const Selected selected = m_selected;
    const bool serverMoves = move && m_connection.hasCapability("MOVE");

    quint32 newValidity = 0;
    quint32 newUid = 0;
    bool placed = false;
    // A move by COPY cut short before the original went has left its copy: that copy is taken,
    // not a second one.
    if (move && !serverMoves) {
        Result<quint32> earlier = copyLeftBehind(source.value(), selected, targetFolder, newValidity);
        if (!earlier)
            return makeMailError(kind, QStringLiteral("The message was not %1: %2").arg(done, earlier.errorText()));
        newUid = earlier.value();
        placed = newUid != 0;
    }
    if (!placed) {
        ImapCommand command("UID", ImapCommand::Kind::Changing);
        command.atom(serverMoves ? "MOVE" : "COPY").number(source.value().uid).string(mailboxName(targetFolder));
        Result<ImapConnection::Reply> reply = run(command);
        // Without a reply it is not known whether the server carried the command out, and the
        // wording says so. A refusal, below, is certain.
        if (!reply)
            return makeMailError(kind, QStringLiteral("The message may not have been %1: %2").arg(done, reply.errorText()));
        if (!reply.value().done.isOk())
            return serverRefused(kind, QStringLiteral("The message was not %1 to %2").arg(done, displayFolder(targetFolder)),
                                 reply.value().done);
        // The code may stand in the final line or, as with MOVE, in a line before it. Once one has
        // been read the later lines are not parsed, so they cannot overwrite it.
        placed = destinationUid(reply.value().done, "COPYUID", newValidity, newUid);
        for (const ImapResponse &data : reply.value().data)
            placed = placed || destinationUid(data, "COPYUID", newValidity, newUid);
    }
    // A server without MOVE: the copy is there, the original goes.
    if (move && !serverMoves) {
        if (Status removed = removeMessage(selected, source.value().uid); !removed)
            return makeMailError(kind, QStringLiteral("The message was copied to %1, but the original stays: %2")
                                           .arg(displayFolder(targetFolder), removed.errorText()));
    }
    if (!placed) {
        // A server without UIDPLUS does not say where the copy went: the newest message of the
        // folder with the same header is it.
        Result<Selected> there = select(targetFolder, true);
        if (there) {
            if (Result<std::vector<Fetched>> same = withKey(targetFolder, there.value(), source.value().key, 0, false); same) {
                for (const Fetched &f : same.value()) {
                    // Of several messages with the same header block the highest UID is taken,
                    // since the server gives the latest copy the highest number. newUid rises with
                    // each match in the loop.
                    if (f.headerBlock == source.value().headerBlock && f.uid > newUid) {
                        newUid = f.uid;
                        newValidity = there.value().uidValidity;
                        placed = true;
                    }
                }
            }
        }
    }

    MessageLocation there = where;
    there.folder = targetFolder;
    // An empty fileName is no place parsePlace accepts, so the next locate goes through
    // findMessage.
    there.fileName = placed ? placeName(newValidity, newUid) : QString();
    // Where the new place is not known the id stays, and the message is found by its key.
    if (placed)
        there.entryId = ImapEntryId::make(source.value().key, targetFolder, newValidity, newUid);
    // After a move the old id must not lead to cached data any more. After a copy the original is
    // still there and keeps its entries.
    if (move)
        forget(where.entryId);
    destination->remember(there, source.value().headerBlock);
    return there;
}

// Looks in the target for a copy an interrupted move has made, by equal header block, size and
// text digest. It returns the copy's UID, or 0 when there is none, and sets uidValidity only with
// a UID. On success the source folder is open again, as the removal of the original needs it.
Result<quint32> ImapBackend::copyLeftBehind(const Fetched &source, const Selected &sourceSelected,
                                            const QStringList &targetFolder, quint32 &uidValidity)
{
    Result<Selected> there = select(targetFolder, false);
    if (!there)
        return there.error();
    Result<std::vector<Fetched>> same = withKey(targetFolder, there.value(), source.key, 0, false);
    if (!same)
        return same.error();
    std::vector<Fetched> candidates;
    for (Fetched &f : same.value()) {
        // Header block and size are known without another command, so whole texts are fetched only
        // for messages that agree in both.
        if (f.headerBlock != source.headerBlock || f.size != source.size)
            continue;
        if (Status read = digestText(f); !read)
            return read.error();
        candidates.push_back(std::move(f));
    }
    // The original stays selected for its removal, in the state it was found in.
    Result<Selected> back = select(source.where.folder, false);
    if (!back)
        return back.error();
    if (back.value().uidValidity != sourceSelected.uidValidity)
        return makeMailError(MailError::StoreFailed, QStringLiteral("the folder %1 has changed").arg(displayFolder(source.where.folder)));
    if (candidates.empty())
        return quint32(0);
    // The original's text is fetched only when there is something to compare it with, and after
    // its folder has been opened again, as fetchText reads from the open folder.
    Fetched original = source;
    if (Status read = digestText(original); !read)
        return read.error();
    for (const Fetched &f : candidates) {
        if (f.textDigest == original.textDigest) {
            uidValidity = there.value().uidValidity;
            return f.uid;
        }
    }
    return quint32(0);
}

// On success where holds the new place and the new id.
Status ImapBackend::moveMessage(MessageLocation &where, MailBackend &target, const QStringList &targetFolder)
{
    Result<MessageLocation> moved = transfer(where, target, targetFolder, true);
    if (!moved)
        return moved.error();
    where = moved.value();
    return {};
}

// Returns the place of the copy; where goes on naming the original.
Result<MessageLocation> ImapBackend::copyMessage(MessageLocation &where, MailBackend &target, const QStringList &targetFolder)
{
    return transfer(where, target, targetFolder, false);
}

// Saves a changed message as a new one: look for the same text left by an earlier save, else
// APPEND it, learn its UID, then remove the old message, and last give where its new id.
// SaveFailed means that the old text alone is there; Unfinished means that a new text is or may be
// beside it. The folder of the message must be open, as locate leaves it.
Status ImapBackend::replaceMessage(MessageLocation &where, const Fetched &source, const QByteArray &header, int fd,
                                   qint64 bodyOffset, qint64 bodyLength, const QString &addFlags, const QString &removeFlags)
{
    const Selected selected = m_selected;
    const QString letters = changedFlags(where.flags, addFlags, removeFlags);
    const QString unfinished = QStringLiteral("The message was saved beside its earlier text, which is still there: %1");

    // A save of this very text that was cut short has left its copy: that copy is taken, not a second one.
    LineEndDigest content;
    content.add(header);
    // The digest is made over the header and the body as they will be sent. A body of 100000 bytes
    // is read as 65536 and then 34464.
    for (qint64 done = 0; done < bodyLength; done += kTextPiece)
        content.add(readAt(fd, bodyOffset + done, std::min(kTextPiece, bodyLength - done)));
    const QByteArray wanted = content.result();
    // Looks for the wanted text above the old UID, where any text added later must be, and returns
    // 0 when there is none. Used before APPEND to find an earlier save, and after it on servers
    // that do not name the new UID.
    const auto sameText = [&]() -> Result<quint32> {
        Result<std::vector<Fetched>> later = withKey(where.folder, selected, source.key, source.uid, true);
        if (!later)
            return later.error();
        for (const Fetched &f : later.value()) {
            if (f.textDigest == wanted)
                return f.uid;
        }
        return quint32(0);
    };
    Result<quint32> earlier = sameText();
    if (!earlier)
        return makeMailError(MailError::SaveFailed, QStringLiteral("The message was not saved: %1").arg(earlier.errorText()));
    quint32 newValidity = selected.uidValidity;
    quint32 newUid = earlier.value();
    if (newUid != 0) {
        QString missing;
        for (QChar flag : std::as_const(letters)) {
            if (!source.where.flags.contains(flag))
                missing += flag;
        }
        if (Status flagged = changeFlags(newUid, missing, QString()); !flagged)
            return makeMailError(MailError::Unfinished, unfinished.arg(flagged.errorText()));
    } else {
        // The new text goes in beside the old one first; the old one goes only once the server has it.
        ImapCommand append("APPEND", ImapCommand::Kind::Changing);
        // The old delivery time is sent along; without it the server would take the time of the
        // APPEND, and the message would move to the end of the listing.
        append.string(selected.mailbox)
            .atom('(' + imapFlags(letters) + ')')
            .string(formatInternalDate(QDateTime::fromMSecsSinceEpoch(where.deliveryMsecs)))
            .literal(header, fd, bodyOffset, bodyLength);
        Result<ImapConnection::Reply> reply = run(append);
        if (!reply)
            return makeMailError(MailError::Unfinished,
                                 QStringLiteral("The message may have been saved beside its earlier text: %1").arg(reply.errorText()));
        if (!reply.value().done.isOk())
            return serverRefused(MailError::SaveFailed, QStringLiteral("The message was not saved"), reply.value().done);
        // The UID comes straight from the answer where the server gives it. Otherwise the folder
        // is opened afresh, so that the new message is in view, and searched for the text.
        if (!destinationUid(reply.value().done, "APPENDUID", newValidity, newUid)) {
            // A server without UIDPLUS does not say which UID the new text got.
            if (Result<Selected> reopened = select(where.folder, true); reopened) {
                Result<quint32> made = sameText();
                newUid = made ? made.value() : 0;
                newValidity = reopened.value().uidValidity;
            }
        }
    }
    // The old text is not touched unless the new one has a known place under the same UIDVALIDITY.
    if (newUid == 0 || newValidity != selected.uidValidity)
        return makeMailError(MailError::Unfinished, unfinished.arg(QStringLiteral("the server does not say where the new text is")));
    // The removal below acts on whatever folder is open, so it has to be this one in the state the
    // old UID was read in.
    if (Result<Selected> reopened = select(where.folder, false); !reopened || reopened.value().uidValidity != selected.uidValidity)
        return makeMailError(MailError::Unfinished, unfinished.arg(reopened ? QStringLiteral("the folder has changed")
                                                                            : reopened.errorText()));
    // Until the old text is gone the message stays where it was: the next save or lookup finishes.
    if (Status removed = removeMessage(selected, source.uid); !removed)
        return makeMailError(MailError::Unfinished, unfinished.arg(removed.errorText()));

    // Comes before where gets its new id, as the old id is the key to everything kept for the old
    // text.
    forget(where.entryId);
    // The new header block as a listing would read it (a change may have left the blank line out).
    const QByteArray opening = header + readAt(fd, bodyOffset, std::min(kTextPiece, bodyLength));
    const QByteArray headerBlock = opening.left(std::min<qsizetype>(RawHeaders::headerBlockLength(opening), kHeaderLimit));
    where.entryId = ImapEntryId::make(headerBlock, where.folder, newValidity, newUid);
    where.fileName = placeName(newValidity, newUid);
    where.flags = letters;
    remember(where, headerBlock);
    return {};
}

// Notes where a message was last seen and, if a header block is given, caches it. The cache owns
// the copy and drops old blocks when its limit is reached. A block of 2000 bytes costs 2000 / 1024
// + 1 = 2; the added one keeps small blocks from costing nothing.
void ImapBackend::remember(const MessageLocation &where, const QByteArray &headerBlock)
{
    m_lastSeen.insert(where.entryId, where);
    if (!headerBlock.isEmpty())
        m_headerBlocks.insert(where.entryId, new QByteArray(headerBlock), static_cast<qsizetype>(headerBlock.size() / 1024 + 1));
}

// Drops all that is kept under an id: the last place, the text read ahead, the header block and
// the kept text. Both kinds of text hold an open descriptor, which is closed first.
void ImapBackend::forget(const QString &entryId)
{
    m_lastSeen.remove(entryId);
    if (const auto ahead = m_ahead.constFind(entryId); ahead != m_ahead.cend()) {
        ::close(ahead->fd);
        m_ahead.erase(ahead);
    }
    m_headerBlocks.remove(entryId);
    if (m_text.entryId == entryId && m_text.fd >= 0) {
        ::close(m_text.fd);
        m_text = KeptText();
    }
}

// The outer loop goes over the table, so the letters come out in its order whatever order the
// server uses: \Seen and \Answered give "RS". The break gives a flag that is named twice one
// letter. Flags without a letter are passed over.
QString ImapBackend::flagLetters(const std::vector<QByteArray> &flags)
{
    QString out;
    for (const FlagLetter &known : kFlagLetters) {
        for (const QByteArray &flag : flags) {
            if (flag.compare(known.flag, Qt::CaseInsensitive) == 0) {
                out += QLatin1Char(known.letter);
                break;
            }
        }
    }
    return out;
}

// The way back from letters to names, parted by blanks and without brackets: "SF" gives "\Flagged
// \Seen". Letters that are not in the table are dropped, so the result can be empty; changeFlags
// tests for that.
QByteArray ImapBackend::imapFlags(const QString &letters)
{
    QByteArray out;
    for (const FlagLetter &known : kFlagLetters) {
        if (!letters.contains(QLatin1Char(known.letter)))
            continue;
        if (!out.isEmpty())
            out += ' ';
        out += known.flag;
    }
    return out;
}

QDateTime ImapBackend::parseInternalDate(const QByteArray &text)
{
    // "14-Dec-2024 10:24:37 +0100"; the day may have a blank instead of a leading zero.
    const QList<QByteArray> parts = text.trimmed().split(' ');
    // A one-digit day may leave extra blanks between or before the words, and the split makes
    // empty parts of them.
    QList<QByteArray> words;
    for (const QByteArray &part : parts) {
        if (!part.isEmpty())
            words << part;
    }
    if (words.size() != 3)
        return {};
    const QList<QByteArray> date = words.at(0).split('-');
    const QList<QByteArray> time = words.at(1).split(':');
    const QByteArray &zone = words.at(2);
    if (date.size() != 3 || time.size() != 3 || zone.size() != 5 || (zone.at(0) != '+' && zone.at(0) != '-'))
        return {};
    // Stays 0 when no name matches, which makes the date below invalid and the result empty.
    int month = 0;
    for (int i = 0; i < 12; ++i) {
        if (date.at(1).compare(kMonths[i], Qt::CaseInsensitive) == 0)
            month = i + 1;
    }
    const QDate day(date.at(2).toInt(), month, date.at(0).toInt());
    const QTime clock(time.at(0).toInt(), time.at(1).toInt(), time.at(2).toInt());
    if (!day.isValid() || !clock.isValid())
        return {};
    // "+0130" gives 1 * 3600 + 30 * 60 = 5400 seconds and "-0500" gives -18000. The sign is
    // applied to the sum, so it holds for the minutes too.
    const int offset = (zone.mid(1, 2).toInt() * 3600 + zone.mid(3, 2).toInt() * 60) * (zone.at(0) == '-' ? -1 : 1);
    return QDateTime(day, clock, QTimeZone(offset));
}

// Written in UTC, which needs no zone to be worked out: 10:24:37 at +0100 on 14 December 2024
// becomes "14-Dec-2024 09:24:37 +0000". The month comes from kMonths and not from the locale.
// Milliseconds are lost, as the format has whole seconds.
QByteArray ImapBackend::formatInternalDate(const QDateTime &time)
{
    const QDateTime utc = time.toUTC();
    return QStringLiteral("%1-%2-%3 %4 +0000")
        .arg(utc.date().day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(kMonths[utc.date().month() - 1]))
        .arg(utc.date().year(), 4, 10, QLatin1Char('0'))
        .arg(utc.time().toString(QStringLiteral("HH:mm:ss")))
        .toLatin1();
}

} // namespace zym::mail
