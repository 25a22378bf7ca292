// ShareRecords: what the launcher notes of the share's files: when it first saw each one as it stands, and where each copy it placed came from.
#include "startup/ShareRecords.h"

#include "platform/files/FileOps.h"
#include "startup/OwnFiles.h"

#include <QFile>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace zym {

namespace {

// 256 KiB (262144 bytes), the bound that the read of each of the three records hands to
// OwnRecord::read.
constexpr qint64 kRecordBound = 256 * 1024;
constexpr qsizetype kMostSightings = 64;
// Each kind is given to both the read and the write of its record, so the two sides must keep the
// same text.
const QByteArray kSeenKind("copydown-seen 1");
const QByteArray kFromKind("copydown-from 1");
const QByteArray kRefusedKind("copydown-refused 2");

// 5 seconds and 7 nanoseconds give 5000000007.
qint64 nanoseconds(const statx_timestamp &time) { return qint64(time.tv_sec) * 1000000000 + time.tv_nsec; }

// Percent-encoding turns a space into %20 and a line break into %0A, so a path or a reason stays
// one field when a body is split at line breaks and spaces.
QByteArray encoded(const QString &text) { return QUrl::toPercentEncoding(text); }
QString decoded(const QByteArray &field) { return QUrl::fromPercentEncoding(field); }

// The lines of a record's body, each split into its fields; nothing when one has another count.
std::optional<QList<QList<QByteArray>>> linesOf(const QByteArray &body, qsizetype fields)
{
    QList<QList<QByteArray>> lines;
    for (const QByteArray &line : body.split('\n')) {
        // The writers end each line with a line break, so the split leaves an empty last part.
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split(' ');
        // split keeps empty parts, so an empty digest still counts as a field. One line with
        // another count gives up the whole body, not that line alone.
        if (parts.size() != fields)
            return std::nullopt;
        lines << parts;
    }
    return lines;
}

// An empty field, "12x" or a value beyond 64 bits gives nothing, so a damaged number is not taken
// for 0.
std::optional<qint64> number(const QByteArray &field)
{
    bool ok = false;
    const qint64 value = field.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

std::optional<ShareFileState> ShareFileState::of(const QString &path)
{
    struct statx st {};
    // copyLooking reads errno straight after a failure here, so nothing that may change it belongs
    // between this call and the return.
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return std::nullopt;
    ShareFileState state;
    // The major number is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // Major 8 and minor 1 give 34359738369.
    state.device = (quint64(st.stx_dev_major) << 32) | st.stx_dev_minor;
    state.inode = st.stx_ino;
    // A file system that keeps no birth time leaves this bit unset; bornNs then stays empty
    // instead of holding a meaningless time.
    if (st.stx_mask & STATX_BTIME)
        state.bornNs = nanoseconds(st.stx_btime);
    state.size = qint64(st.stx_size);
    state.modifiedNs = nanoseconds(st.stx_mtime);
    state.changedNs = nanoseconds(st.stx_ctime);
    return state;
}

// Six fields parted by single spaces, "-" standing for no birth time: "5 9 - 10 20 30". The
// records embed them as six columns, and StagedCopy compares these texts in place of the states,
// so whatever operator== compares has to appear here too.
QByteArray ShareFileState::text() const
{
    return QByteArray::number(device) + ' ' + QByteArray::number(inode) + ' ' +
           (bornNs ? QByteArray::number(*bornNs) : QByteArray("-")) + ' ' + QByteArray::number(size) + ' ' +
           QByteArray::number(modifiedNs) + ' ' + QByteArray::number(changedNs);
}

std::optional<ShareFileState> ShareFileState::fromText(const QByteArray &text)
{
    const QList<QByteArray> fields = text.split(' ');
    if (fields.size() != 6)
        return std::nullopt;
    bool deviceOk = false;
    bool inodeOk = false;
    ShareFileState state;
    state.device = fields.at(0).toULongLong(&deviceOk);
    state.inode = fields.at(1).toULongLong(&inodeOk);
    // The 0 for "-" only carries the field past the check below; bornNs is set later only when the
    // field was not "-", so no birth time and a birth time of 0 stay apart.
    const std::optional<qint64> born = fields.at(2) == "-" ? std::optional<qint64>(0) : number(fields.at(2));
    const std::optional<qint64> size = number(fields.at(3));
    const std::optional<qint64> modified = number(fields.at(4));
    const std::optional<qint64> changed = number(fields.at(5));
    if (!deviceOk || !inodeOk || !born || !size || !modified || !changed)
        return std::nullopt;
    if (fields.at(2) != "-")
        state.bornNs = *born;
    state.size = *size;
    state.modifiedNs = *modified;
    state.changedNs = *changed;
    return state;
}

void putValue(QDataStream &out, const ShareFileState &state) { out << state.text(); }

ShareFileState takeValue(QDataStream &in, std::type_identity<ShareFileState>)
{
    QByteArray text;
    in >> text;
    // There is no way to report a failure here, so a text that cannot be read becomes the default
    // state, with zeros and no birth time.
    return ShareFileState::fromText(text).value_or(ShareFileState{});
}

OwnClockReading readOwnClock()
{
    OwnClockReading reading;
    // CLOCK_BOOTTIME also counts the time the computer is suspended. If the reading fails,
    // sinceBoot stays 0.
    timespec now {};
    if (::clock_gettime(CLOCK_BOOTTIME, &now) == 0)
        reading.sinceBoot = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    const int fd = ::open(kBootIdPath, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // The id is 36 characters and a line break, well within 64 bytes. When it cannot be read,
        // boot stays empty, and seenFor then counts no earlier sighting.
        const Result<QByteArray> boot = files::readWithin(fd, 64);
        ::close(fd);
        if (boot)
            reading.boot = boot.value().trimmed();
    }
    return reading;
}

QString SeenRecord::fileName() { return QStringLiteral(".copydown.seen"); }

QList<SeenRecord::Sighting> SeenRecord::read(const files::FolderHandle &folder)
{
    const OwnRecord::Read found = OwnRecord::read(folder, fileName(), kSeenKind, kRecordBound);
    QList<Sighting> sightings;
    // With no sightings every file counts as seen for the first time, which lengthens the wait and
    // never shortens it.
    if (found.state != OwnRecord::State::Own)
        return sightings;
    const std::optional<QList<QList<QByteArray>>> lines = linesOf(found.body, 10);
    for (const QList<QByteArray> &fields : lines.value_or(QList<QList<QByteArray>>())) {
        // Field 0 is the source, 1 to 6 the state, 7 the digest, 8 the boot id and 9 the time
        // seen. A line whose state or time cannot be read is skipped alone.
        const std::optional<ShareFileState> state = ShareFileState::fromText(fields.mid(1, 6).join(' '));
        const std::optional<qint64> seenAt = number(fields.at(9));
        if (state && seenAt)
            sightings << Sighting{decoded(fields.at(0)), *state, fields.at(7), QByteArray::fromPercentEncoding(fields.at(8)),
                                  std::chrono::nanoseconds(*seenAt)};
    }
    return sightings;
}

Status SeenRecord::write(const files::FolderHandle &folder, const QList<Sighting> &sightings)
{
    QByteArray body;
    // Only the last 64 are kept: of 70, the first 6 go. StagedCopy appends the sightings of the
    // current start last, so older ones are dropped before them.
    for (const Sighting &sighting : sightings.mid(std::max<qsizetype>(0, sightings.size() - kMostSightings))) {
        // The digest is written as it is, so it must hold no space or line break; StagedCopy gives
        // it in hex.
        body += encoded(sighting.source) + ' ' + sighting.state.text() + ' ' + sighting.digest + ' ' +
                sighting.boot.toPercentEncoding() + ' ' + QByteArray::number(qint64(sighting.seenAt.count())) + '\n';
    }
    return OwnRecord::write(folder, fileName(), kSeenKind, body);
}

std::chrono::nanoseconds SeenRecord::seenFor(QList<Sighting> &sightings, const QString &source, const ShareFileState &state,
                                             const QByteArray &digest, const OwnClockReading &now)
{
    for (qsizetype i = 0; i < sightings.size(); ++i) {
        const Sighting &seen = sightings.at(i);
        if (seen.source != source)
            continue;
        // Seen at 100 seconds and still the same at 160 gives 60 seconds, and the entry keeps its
        // 100 so that the age goes on growing. An empty boot id matches nothing, not even another
        // empty one, and a sighting later than now is refused, which keeps the age from being
        // negative.
        if (seen.state == state && seen.digest == digest && !now.boot.isEmpty() && seen.boot == now.boot &&
            seen.seenAt <= now.sinceBoot)
            return now.sinceBoot - seen.seenAt;
        // The removal ends the use of the reference seen and shifts the indexes, so the loop must
        // stop here. The entry appended below takes its place, with its age starting again at 0.
        sightings.removeAt(i);
        break;
    }
    sightings << Sighting{source, state, digest, now.boot, now.sinceBoot};
    return std::chrono::nanoseconds(0);
}

QString FromRecord::fileName() { return QStringLiteral(".copydown.from"); }

FromRecord::Found FromRecord::read(const files::FolderHandle &folder)
{
    const OwnRecord::Read read = OwnRecord::read(folder, fileName(), kFromKind, kRecordBound);
    Found found;
    // A missing record is the ordinary first case and leaves refused empty; the other cases fill
    // it, and StagedCopy passes that text on.
    if (read.state == OwnRecord::State::Missing)
        return found;
    if (read.state != OwnRecord::State::Own) {
        found.refused = QStringLiteral("The record \"%1\" of where the copies in the folder came from is not taken: %2.")
                            .arg(folder.filePath(fileName()), read.reason);
        return found;
    }
    // The twelve fields are the place, the copy's identity, size and time, the source, six of
    // state, and the digest.
    const std::optional<QList<QList<QByteArray>>> lines = linesOf(read.body, 12);
    if (!lines) {
        found.refused = QStringLiteral("The record \"%1\" of where the copies in the folder came from is not taken: "
                                       "a line of it is not one it writes.")
                            .arg(folder.filePath(fileName()));
        return found;
    }
    for (const QList<QByteArray> &fields : *lines) {
        const QList<FileIdentity> copy = identitiesFromField(fields.at(1));
        const std::optional<qint64> copySize = number(fields.at(2));
        const std::optional<qint64> copyModified = number(fields.at(3));
        const std::optional<ShareFileState> state = ShareFileState::fromText(fields.mid(5, 6).join(' '));
        // write puts exactly one identity in the field, so none or several mean a line that cannot
        // be used; only that line is left out.
        if (copy.size() == 1 && copySize && copyModified && state)
            found.origins << Origin{decoded(fields.at(0)), copy.first(), *copySize, *copyModified, decoded(fields.at(4)), *state,
                                    fields.at(11)};
    }
    return found;
}

Status FromRecord::write(const files::FolderHandle &folder, const QList<Origin> &origins)
{
    QByteArray body;
    for (const Origin &origin : origins) {
        // The order of the fields here must match the positions that read takes them from.
        body += encoded(origin.relative) + ' ' + identitiesField({origin.copy}) + ' ' +
                QByteArray::number(origin.copySize) + ' ' + QByteArray::number(origin.copyModifiedNs) + ' ' +
                encoded(origin.source) + ' ' + origin.state.text() + ' ' + origin.digest + '\n';
    }
    return OwnRecord::write(folder, fileName(), kFromKind, body);
}

LocalStanding LocalStanding::of(const QString &what)
{
    if (what.startsWith(QLatin1Char('$'))) {
        const QByteArray name = what.mid(1).toLocal8Bit();
        // The "=" keeps a variable that is set but empty ("=") apart from one that is not set
        // ("-"), and from one whose value is a dash ("=-").
        return LocalStanding{what, qEnvironmentVariableIsSet(name.constData()) ? '=' + qgetenv(name.constData()) : QByteArray("-")};
    }
    const std::optional<ShareFileState> state = ShareFileState::of(what);
    return LocalStanding{what, state ? state->text() : QByteArray("-")};
}

QString RefusedRecord::fileName() { return QStringLiteral(".copydown.refused"); }

std::optional<RefusedRecord::Note> RefusedRecord::read(const files::FolderHandle &folder)
{
    const OwnRecord::Read found = OwnRecord::read(folder, fileName(), kRefusedKind, kRecordBound);
    if (found.state != OwnRecord::State::Own)
        return std::nullopt;
    Note note;
    bool named = false;
    for (const QByteArray &line : found.body.split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(' ');
        const QByteArray &kind = fields.first();
        // The count of fields is part of each match, so a known word with a wrong count falls
        // through to the last branch and voids the note.
        if (kind == "release" && fields.size() == 2) {
            note.release = decoded(fields.at(1));
            named = true;
        } else if (kind == "reason" && fields.size() == 2) {
            note.reason = decoded(fields.at(1));
        } else if (kind == "file" && fields.size() == 8) {
            const std::optional<ShareFileState> state = ShareFileState::fromText(fields.mid(2, 6).join(' '));
            if (!state)
                return std::nullopt;
            note.files << Source{decoded(fields.at(1)), *state};
        } else if (kind == "local" && fields.size() == 3) {
            // The value is decoded to bytes, not to text, as a variable's value need not be valid
            // UTF-8.
            note.local << LocalStanding{decoded(fields.at(1)), QByteArray::fromPercentEncoding(fields.at(2))};
        } else {
            // A line that cannot be read leaves the note telling less than was judged: it is none.
            return std::nullopt;
        }
    }
    // An empty release name still counts as named, since its line was there; a missing reason does
    // not void the note.
    if (!named || note.files.isEmpty())
        return std::nullopt;
    return note;
}

Status RefusedRecord::write(const files::FolderHandle &folder, const Note &note)
{
    QByteArray body = "release " + encoded(note.release) + '\n' + "reason " + encoded(note.reason) + '\n';
    for (const Source &source : note.files)
        body += "file " + encoded(source.path) + ' ' + source.state.text() + '\n';
    // A standing may itself be a state text with five spaces, so it is encoded to stay one field,
    // while a file's state above is written as six.
    for (const LocalStanding &standing : note.local)
        body += "local " + encoded(standing.what) + ' ' + standing.as.toPercentEncoding() + '\n';
    return OwnRecord::write(folder, fileName(), kRefusedKind, body);
}

} // namespace zym
