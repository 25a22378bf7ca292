// StagedCopy: files copied beside a folder, checked, and only then put in place all together.
#include "startup/StagedCopy.h"

#include "common/FileHelpers.h"
#include "common/FileIdentity.h"
#include "common/PathChecks.h"
#include "common/StringHelpers.h"
#include "platform/files/FileOps.h"
#include "platform/files/FolderHandle.h"
#include "platform/files/Sha256.h"
#include "startup/KeptSet.h"
#include "startup/OwnFiles.h"
#include "startup/ShareAccess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

namespace zym {

namespace {

const QString kStagingPrefix = QStringLiteral(".copydown-");

// A folder opened for its lock, never through a link; -1 when it cannot be.
int openFolder(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A name that QTemporaryDir made from the staging template.
bool isStagingName(const QString &name)
{
    static const QRegularExpression form(QStringLiteral("^\\.copydown-[A-Za-z0-9]{6}$"));
    return form.match(name).hasMatch();
}

// Removes the staging folders in the target folder that no living copy holds (a copy holds its
// folder's lock until it ends; the system lets go of a killed one's). Only real folders of the
// staging form are looked at, and their removal follows no link inside them.
void removeAbandonedStaging(const QString &targetFolder)
{
    const QStringList names = QDir(targetFolder).entryList(
        QStringList{kStagingPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!isStagingName(name))
            continue;
        const QString path = targetFolder + name;
        const int fd = openFolder(path);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QDir(path).removeRecursively();
        ::close(fd);
    }
}

// The target folder, open and locked while staging folders in it are looked at or made, and while
// files are put in place or back; -1 when it cannot be opened.
int lockTargetFolder(const QString &folder)
{
    const int fd = openFolder(folder);
    if (fd >= 0) {
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    return fd;
}

// Holds the target folder's lock for as long as it lives.
class FolderLock {
public:
    explicit FolderLock(const QString &folder) : m_fd(lockTargetFolder(folder)) {}
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }


// The identity of a file by its path (a copy in the staging folder), as namedFile takes it.
FileIdentity identityOfPath(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const FileIdentity identity = identityOfOpenFile(fd);
    if (fd >= 0)
        ::close(fd);
    return identity;
}

constexpr qint64 kPiece = 1024 * 1024;

// The digest of the file's bytes, read a piece at a time, each piece told to alive.
std::optional<QByteArray> digestOf(const QString &path, const ShareAccess::Alive &alive)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    files::Sha256 digest;
    QByteArray piece(kPiece, Qt::Uninitialized);
    std::optional<QByteArray> result;
    for (;;) {
        const ssize_t got = ::read(fd, piece.data(), size_t(piece.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        if (got == 0) {
            result = digest.result().toHex();
            break;
        }
        digest.addData(QByteArrayView(piece.constData(), got));
        alive();
    }
    ::close(fd);
    return result;
}

// Copies the source into a new file at staged a piece at a time, each piece told to alive; the copy
// keeps the source's permissions and time of change, and is on the disk when this returns. read:
// the digest of the bytes read, so that the source is read once.
Status copyTelling(const QString &source, const QString &staged, const ShareAccess::Alive &alive,
                   std::optional<QByteArray> &read)
{
    const QString what = QStringLiteral("Cannot copy \"%1\" to \"%2\": ").arg(source, staged);
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return makeError(what + systemError(errno));
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno;
        ::close(in);
        return makeError(what + (S_ISREG(st.st_mode) ? systemError(error) : QStringLiteral("it is not a file")));
    }
    const int out = ::open(QFile::encodeName(staged).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return makeError(what + systemError(error));
    }
    QByteArray piece(kPiece, Qt::Uninitialized);
    QString failure;
    files::Sha256 digest;
    for (;;) {
        const ssize_t got = ::read(in, piece.data(), size_t(piece.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failure = systemError(errno);
            break;
        }
        if (got == 0)
            break;
        digest.addData(QByteArrayView(piece.constData(), got));
        if (!files::writeAll(out, QByteArray::fromRawData(piece.constData(), got))) {
            failure = systemError(errno);
            break;
        }
        alive();
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (failure.isEmpty() && (::fchmod(out, st.st_mode & 07777) != 0 || ::futimens(out, times) != 0 || ::fsync(out) != 0))
        failure = systemError(errno);
    ::close(in);
    ::close(out);
    if (!failure.isEmpty()) {
        ::unlink(QFile::encodeName(staged).constData());
        return makeError(what + failure);
    }
    read = digest.result().toHex();
    return {};
}

// What copying one source found: its state before and after, the copy's outcome and the digests
// (the source's: of the bytes the copy read).
struct CopyOutcome {
    std::optional<ShareFileState> before;
    int beforeError = 0;
    Status copied;
    std::optional<QByteArray> stagedDigest;
    qint64 stagedSize = -1;
    std::optional<QByteArray> sourceDigest;
    std::optional<ShareFileState> after;
};
void putValue(QDataStream &out, const CopyOutcome &outcome)
{
    zym::putValue(out, outcome.before);
    out << qint32(outcome.beforeError);
    zym::putValue(out, outcome.copied);
    zym::putValue(out, outcome.stagedDigest);
    out << outcome.stagedSize;
    zym::putValue(out, outcome.sourceDigest);
    zym::putValue(out, outcome.after);
}
CopyOutcome takeValue(QDataStream &in, std::type_identity<CopyOutcome>)
{
    CopyOutcome outcome;
    outcome.before = zym::takeValue(in, std::type_identity<std::optional<ShareFileState>>{});
    qint32 beforeError = 0;
    in >> beforeError;
    outcome.beforeError = beforeError;
    outcome.copied = zym::takeValue(in, std::type_identity<Status>{});
    outcome.stagedDigest = zym::takeValue(in, std::type_identity<std::optional<QByteArray>>{});
    in >> outcome.stagedSize;
    outcome.sourceDigest = zym::takeValue(in, std::type_identity<std::optional<QByteArray>>{});
    outcome.after = zym::takeValue(in, std::type_identity<std::optional<ShareFileState>>{});
    return outcome;
}

// Runs call with its arguments on the share through share, or here when there is none (files the
// caller has at hand).
template <typename Call, typename... Arguments>
auto onShare(ShareAccess *share, const QString &what, Call call, const Arguments &...arguments)
    -> std::optional<std::invoke_result_t<Call, const ShareAccess::Alive &, const Arguments &...>>
{
    if (share)
        return share->run(what, call, arguments...);
    return call(ShareAccess::Alive([] {}), arguments...);
}

// What copying one source finds, the copy made by copy, which gives the digest of the bytes it read
// where it can: the source is then read once, by the copy (else once more, for its digest).
template <typename Copy>
CopyOutcome copyLooking(const QString &source, const QString &staged, const ShareAccess::Alive &alive, const Copy &copy)
{
    CopyOutcome out;
    out.before = ShareFileState::of(source);
    if (!out.before) {
        out.beforeError = errno;
        out.copied = copy(out.sourceDigest);
        return out;
    }
    out.copied = copy(out.sourceDigest);
    if (!out.copied)
        return out;
    out.stagedDigest = digestOf(staged, alive);
    out.stagedSize = QFileInfo(staged).size();
    if (!out.sourceDigest)
        out.sourceDigest = digestOf(source, alive);
    out.after = ShareFileState::of(source);
    return out;
}

QString secondsText(std::chrono::nanoseconds time)
{
    return QString::number(std::chrono::duration_cast<std::chrono::seconds>(time).count());
}

} // namespace

QString StagedCopy::stagingPrefix() { return kStagingPrefix; }

QString StagedCopy::putBackText(const QString &folder, const QString &cause, const QStringList &restored, const QStringList &left)
{
    return putBackList(QStringLiteral("The files in \"%1\" were half replaced by a copy-down that was cut off%2: the files of the "
                                      "last working set are put back")
                           .arg(folder, cause),
                       restored, left);
}

QString StagedCopy::putBackList(const QString &lead, const QStringList &restored, const QStringList &left)
{
    QString text = lead;
    if (!restored.isEmpty())
        text += QStringLiteral(" (%1)").arg(restored.join(QStringLiteral(", ")));
    text += QLatin1Char('.');
    if (!left.isEmpty())
        text += QStringLiteral(" Left as they are: %1.").arg(left.join(QStringLiteral(", ")));
    return text;
}

QString StagedCopy::keptFolderName() { return KeptSet::keptFolderName(); }

QString StagedCopy::setAsidePrefix() { return KeptSet::setAsidePrefix(); }

void StagedCopy::removeAbandoned(const QString &targetFolder)
{
    const QString folder = withSlash(targetFolder);
    const FolderLock lock(folder);
    if (lock.held())
        removeAbandonedStaging(folder);
}

// The set a kept set waits for: each place with what its copy put there last.
static StagedCopy::PlacedSet placedSetOf(const KeptSet &kept)
{
    StagedCopy::PlacedSet set;
    for (const KeptEntry &entry : kept.entries()) {
        set.places << entry.relative;
        set.placed << entry.placed.last();
    }
    return set;
}

// The target folder's kept set, opened under the folder's lock, put back when decide says so (it
// may do what else the set calls for itself); what was found and done.
static StagedCopy::PutBack putBackWhen(const QString &targetFolder,
                                       const std::function<bool(KeptSet &kept, StagedCopy::PutBack &done)> &decide)
{
    const QString folder = withSlash(targetFolder);
    const FolderLock lock(folder);
    StagedCopy::PutBack done;
    if (!lock.held())
        return done;
    Result<KeptSet> kept = KeptSet::open(folder, false);
    if (!kept) {
        done.error = kept.errorText();
        return done;
    }
    done.setAside = kept.value().setAside();
    if (!decide(kept.value(), done))
        return done;
    const KeptPutBack back = kept.value().putBack();
    done.outcome = StagedCopy::PutBack::Outcome::PutBack;
    done.restored = back.restored;
    done.left = back.left;
    done.error = back.error;
    return done;
}

StagedCopy::PutBack StagedCopy::putBackMixedSet(const QString &targetFolder)
{
    return putBackWhen(targetFolder, [](KeptSet &kept, PutBack &done) {
        if (!kept.exists() || !kept.listed() || kept.placed()) {
            // An empty set left by a copy cut off before it kept anything goes.
            if (kept.exists() && !kept.listed())
                kept.remove();
            if (kept.exists() && kept.placed())
                done.notStarted = placedSetOf(kept);
            return false;
        }
        if (kept.wholeInPlace()) {
            (void)kept.write(true);
            done.outcome = PutBack::Outcome::Completed;
            done.notStarted = placedSetOf(kept);
            return false;
        }
        return true;
    });
}

StagedCopy::PutBack StagedCopy::putBackNotStarted(const QString &targetFolder, const PlacedSet &set)
{
    return putBackWhen(targetFolder, [&set](KeptSet &kept, PutBack &) {
        return kept.exists() && kept.placed() && placedSetOf(kept) == set;
    });
}

QString StagedCopy::keptSetStarted(const QString &targetFolder)
{
    const QString folder = withSlash(targetFolder);
    const FolderLock lock(folder);
    if (!lock.held())
        return QString();
    Result<KeptSet> kept = KeptSet::open(folder, false);
    if (!kept)
        return QString();
    if (kept.value().exists() && kept.value().placed())
        kept.value().remove();
    return kept.value().setAside();
}

std::optional<QStringList> StagedCopy::changedOnShare(const QString &targetFolder, ShareAccess *share, QString &note)
{
    const Result<files::FolderHandle> target = openTopFolder(targetFolder);
    if (!target)
        return QStringList();
    const FromRecord::Found record = FromRecord::read(target.value());
    // A record that is not the launcher's own says nothing; it goes, so that it is told of once, and
    // the next copy-down writes a new one.
    if (!record.refused.isEmpty()) {
        note = record.refused + (target.value().remove(FromRecord::fileName()).ok()
                                     ? QStringLiteral(" It is removed; the next copy-down notes the copies it places anew.")
                                     : QString());
    }
    // The origins of the copies still in place as they were placed.
    QList<FromRecord::Origin> placed;
    for (const FromRecord::Origin &origin : record.origins) {
        const Result<Place> place = placeBelow(target.value(), origin.relative);
        if (!place)
            continue;
        const NamedFile now = namedFile(place.value().folder, place.value().name);
        if (now.kind == NamedFile::Kind::File && origin.copy == now.identity && origin.copySize == now.size &&
            origin.copyModifiedNs == now.modifiedNs)
            placed << origin;
    }
    if (placed.isEmpty())
        return QStringList();
    QStringList sources;
    QStringList relatives;
    QList<QByteArray> states;
    for (const FromRecord::Origin &origin : std::as_const(placed)) {
        sources << origin.source;
        relatives << origin.relative;
        states << origin.state.text();
    }
    return onShare(
        share, QStringLiteral("looking at the program's files in it"),
        [](const ShareAccess::Alive &alive, const QStringList &shareFiles, const QStringList &places, const QList<QByteArray> &copied) {
            QStringList changed;
            for (qsizetype i = 0; i < shareFiles.size(); ++i) {
                const std::optional<ShareFileState> state = ShareFileState::of(shareFiles.at(i));
                alive();
                if (state && state->text() != copied.at(i))
                    changed << places.at(i);
            }
            return changed;
        },
        sources, relatives, states);
}

StagedCopy::StagedCopy(QString targetFolder, Copier copier)
    : m_targetFolder(withSlash(std::move(targetFolder))), m_copier(std::move(copier)), m_clock(readOwnClock)
{
}

StagedCopy::~StagedCopy() { releaseStaging(); }

void StagedCopy::releaseStaging()
{
    // The folder goes while it is still held, so that no other copy takes it for abandoned first.
    m_staging.reset();
    if (m_stagingLock >= 0)
        ::close(m_stagingLock);
    m_stagingLock = -1;
}

Result<void> StagedCopy::makeStagingFolder()
{
    releaseStaging();
    // The target folder's lock is held while abandoned staging folders are looked for and this
    // copy's own is made and locked, so that no copy starting beside this one takes it meanwhile.
    const int folderLock = lockTargetFolder(m_targetFolder);
    if (folderLock < 0)
        return fail(Item{}, QStringLiteral("The folder \"%1\" cannot be opened: %2").arg(m_targetFolder, systemError(errno)),
                    Failure::Kind::Folder);
    removeAbandonedStaging(m_targetFolder);
    m_staging = std::make_unique<QTemporaryDir>(m_targetFolder + kStagingPrefix + QStringLiteral("XXXXXX"));
    int openError = 0;
    if (m_staging->isValid()) {
        m_stagingLock = openFolder(m_staging->path());
        if (m_stagingLock >= 0)
            (void)::flock(m_stagingLock, LOCK_EX | LOCK_NB);
        else
            openError = errno;
    }
    ::close(folderLock);
    if (!m_staging->isValid() || m_stagingLock < 0) {
        const QString reason = m_staging->isValid() ? systemError(openError) : m_staging->errorString();
        releaseStaging();
        return fail(Item{}, QStringLiteral("The folder \"%1\" cannot be written to: %2").arg(m_targetFolder, reason),
                    Failure::Kind::Folder);
    }
    return {};
}

void StagedCopy::add(const QString &source, const QString &relativeTarget, const QString &note)
{
    const auto same = std::find_if(m_items.begin(), m_items.end(),
                                   [&](const Item &item) { return item.relative == relativeTarget; });
    if (same != m_items.end())
        m_items.erase(same);
    Item item;
    item.source = source;
    item.relative = relativeTarget;
    item.note = note;
    m_items.append(item);
}

Result<void> StagedCopy::fail(const Item &item, const QString &reason, Failure::Kind kind)
{
    m_failure = Failure{item.source, m_targetFolder + item.relative, reason, kind, {}, {}};
    return makeError(reason);
}

StagedCopy::Verdict StagedCopy::judgeShareFile(const Look &look)
{
    // A file that changed, or has not stood unchanged for the settle age, is still being written.
    if (look.changed || look.seenUnchanged < look.settleAge)
        return Verdict::BeingWritten;
    // One that is not whole is a copy whose writer has paused, until it has stood so long that no
    // writer is to be waited for any more.
    if (look.notWhole && look.seenUnchanged < look.damagedAge)
        return Verdict::BeingWritten;
    return look.notWhole || look.refused ? Verdict::Damaged : Verdict::Settled;
}

Result<void> StagedCopy::failChecked(const Item &item, const QString &reason, bool notWhole, bool here,
                                     const QList<LocalStanding> &local)
{
    using namespace std::chrono;
    // The set as a whole: its file that this computer saw as it stands last tells how long the
    // set has stood unchanged.
    std::optional<nanoseconds> seen;
    if (keepsSightings()) {
        const OwnClockReading now = m_clock();
        for (const Item &each : std::as_const(m_items)) {
            if (each.firstSeen)
                seen = std::min(seen.value_or(nanoseconds::max()), std::max(nanoseconds(0), now.sinceBoot - *each.firstSeen));
        }
    }
    Look look;
    look.notWhole = notWhole;
    look.refused = !notWhole;
    look.seenUnchanged = seen.value_or(nanoseconds(0));
    look.settleAge = m_settleAge;
    look.damagedAge = m_damagedAge;
    switch (judgeShareFile(look)) {
    case Verdict::BeingWritten:
        return fail(item,
                    QStringLiteral("The file \"%1\" is not whole yet, and this computer has seen it so, unchanged, for %2 "
                                   "seconds: a copy still being written on the server may stand still so for a while. %3 It "
                                   "is copied down at a later start, once it is whole; should it stay so for %4 seconds, it is "
                                   "refused as damaged.")
                        .arg(item.source, secondsText(look.seenUnchanged), reason)
                        .arg(m_damagedAge.count()),
                    Failure::Kind::Unsettled);
    case Verdict::Damaged:
        if (notWhole && m_damagedAge.count() > 0)
            return fail(item, reason + QStringLiteral(" It has stood so, unchanged, for %1 seconds, as this computer has seen it: "
                                                      "it is not taken for a copy still being written.")
                                          .arg(secondsText(look.seenUnchanged)));
        break;
    case Verdict::Settled:
        break;
    }
    const Result<void> failed = fail(item, reason);
    // A whole copy refused for what it is, by a check made here, names the release as copied and
    // what it was judged with of this computer.
    if (!notWhole && !here) {
        m_failure.release = releaseAsCopied();
        m_failure.local = local;
    }
    return failed;
}

QList<RefusedRecord::Source> StagedCopy::releaseAsCopied() const
{
    QList<RefusedRecord::Source> release;
    for (const Item &item : m_items) {
        if (!item.state)
            return {};
        release << RefusedRecord::Source{item.source, *item.state};
    }
    return release;
}

Result<void> StagedCopy::checkHardLinks()
{
    const bool replaces = std::any_of(m_items.cbegin(), m_items.cend(), [this](const Item &item) {
        return files::fileExists(m_targetFolder + item.relative);
    });
    if (!keepsReplacedFiles() || !replaces)
        return {};
    // Asked before anything is copied, so that a folder that cannot take the copy is not sent the
    // whole program at every start only to refuse it at the end.
    QFile made(m_staging->filePath(QStringLiteral("link-probe")));
    if (!made.open(QIODevice::WriteOnly))
        return fail(Item{}, QStringLiteral("The folder \"%1\" cannot be written to: %2").arg(m_targetFolder, made.errorString()),
                    Failure::Kind::Folder);
    made.close();
    const QByteArray probe = QFile::encodeName(made.fileName());
    const QByteArray second = probe + "-2";
    const bool linked = ::link(probe.constData(), second.constData()) == 0;
    const int error = errno;
    ::unlink(second.constData());
    ::unlink(probe.constData());
    if (linked)
        return {};
    return fail(Item{},
                QStringLiteral("The folder \"%1\" is on a file system that keeps no hard links (%2). While new files "
                               "are put in place, each file they replace is kept under a second name, so that a "
                               "copy-down cut off half-way can be undone; that cannot be done here, so nothing was "
                               "copied.")
                    .arg(m_targetFolder, systemError(error)),
                Failure::Kind::NoHardLinks);
}

QList<StagedCopy::Item *> StagedCopy::placingOrder()
{
    QList<Item *> order;
    for (Item &item : m_items) {
        if (!m_placedLast.contains(item.relative) && !isVersionFile(item))
            order << &item;
    }
    for (const QString &relative : m_placedLast) {
        for (Item &item : m_items) {
            if (item.relative == relative && !isVersionFile(item))
                order << &item;
        }
    }
    // The version file (where it is kept with the set) goes in after all of them.
    for (Item &item : m_items) {
        if (isVersionFile(item) && !placedAfterwards(item))
            order << &item;
    }
    return order;
}

bool StagedCopy::keepsReplacedFiles() const
{
    return std::count_if(m_items.cbegin(), m_items.cend(), [this](const Item &item) { return !isVersionFile(item); }) > 1;
}

void StagedCopy::setWatch(Watch watch)
{
    if (!watch.wait)
        watch.wait = [](std::chrono::milliseconds time) { std::this_thread::sleep_for(time); };
    m_watch = std::move(watch);
}

Result<void> StagedCopy::watchUnsettled(QList<SeenRecord::Sighting> &sightings, const std::function<void()> &noteSightings)
{
    using namespace std::chrono;
    QList<Item *> watched;
    nanoseconds until{0};
    for (Item &item : m_items) {
        if (item.settlesAt) {
            watched << &item;
            until = std::max(until, *item.settlesAt);
        }
    }
    QStringList sources;
    QStringList names;
    for (const Item *item : std::as_const(watched)) {
        sources << item->source;
        names << fleGet_FileName(item->source);
    }
    const auto heldBack = [&](const Item &item, const QString &why) {
        Look look;
        look.changed = true;
        if (judgeShareFile(look) != Verdict::BeingWritten)
            return fail(item, why);
        return fail(item,
                    QStringLiteral("The file \"%1\" is still being written: %2. It is copied down at a later start, once this "
                                   "computer has seen it unchanged for %3 seconds.")
                        .arg(item.source, why)
                        .arg(m_settleAge.count()),
                    Failure::Kind::Unsettled);
    };
    OwnClockReading reading = m_clock();
    const auto left = [&] { return duration_cast<milliseconds>(until - reading.sinceBoot); };
    if (m_watch->told)
        m_watch->told(QStringLiteral("Waiting %1 seconds for %2 on the server to stand unchanged before copying...")
                          .arg(std::max<qint64>(1, (left().count() + 999) / 1000))
                          .arg(names.join(QStringLiteral(", "))));
    // A clock that does not move on (this computer's, read wrongly) does not hold the start for ever.
    const steady_clock::time_point bound = steady_clock::now() + std::max(left(), milliseconds(0)) + seconds(5);
    // The states alone, every second: a file still being written shows it long before the end.
    const auto states = [&]() -> std::optional<QList<QByteArray>> {
        return onShare(
            m_share, QStringLiteral("looking at %1").arg(names.join(QStringLiteral(", "))),
            [](const ShareAccess::Alive &, const QStringList &shareFiles) {
                QList<QByteArray> found;
                for (const QString &source : shareFiles) {
                    const std::optional<ShareFileState> state = ShareFileState::of(source);
                    found << (state ? state->text() : QByteArray());
                }
                return found;
            },
            sources);
    };
    while (left().count() > 0 && steady_clock::now() < bound) {
        m_watch->wait(std::min(left(), milliseconds(1000)));
        const std::optional<QList<QByteArray>> now = states();
        if (!now)
            return fail(*watched.first(), m_share->stallText(), Failure::Kind::Share);
        for (qsizetype i = 0; i < watched.size(); ++i) {
            if (now->at(i) != watched.at(i)->state->text())
                return heldBack(*watched.at(i), QStringLiteral("it changed while this computer waited for it to stand unchanged"));
        }
        reading = m_clock();
    }
    if (left().count() > 0)
        return heldBack(*watched.first(), QStringLiteral("this computer's clock did not move on while it waited for it"));
    // At the end, the bytes as well: a file whose times stand still while it is written (its writer
    // on another computer holds it open) shows it only there. The copy holds the bytes seen.
    const std::optional<QList<QByteArray>> read = onShare(
        m_share, QStringLiteral("reading %1 again").arg(names.join(QStringLiteral(", "))),
        [](const ShareAccess::Alive &alive, const QStringList &shareFiles) {
            QList<QByteArray> found;
            for (const QString &source : shareFiles) {
                const std::optional<ShareFileState> before = ShareFileState::of(source);
                const std::optional<QByteArray> digest = digestOf(source, alive);
                const std::optional<ShareFileState> after = ShareFileState::of(source);
                found << (before && after && *before == *after && digest ? before->text() : QByteArray()) << digest.value_or(QByteArray());
            }
            return found;
        },
        sources);
    if (!read)
        return fail(*watched.first(), m_share->stallText(), Failure::Kind::Share);
    for (qsizetype i = 0; i < watched.size(); ++i) {
        Item &item = *watched.at(i);
        const QByteArray state = read->at(2 * i);
        const QByteArray digest = read->at(2 * i + 1);
        if (state == item.state->text() && digest == item.digest) {
            item.settlesAt.reset();
            continue;
        }
        // What is there now is what a later start waits for.
        if (const std::optional<ShareFileState> seenNow = ShareFileState::fromText(state); seenNow && !digest.isEmpty()) {
            (void)SeenRecord::seenFor(sightings, item.source, *seenNow, digest, reading);
            noteSightings();
        }
        return heldBack(item, QStringLiteral("it changed while this computer waited for it to stand unchanged"));
    }
    return {};
}

Result<std::optional<QString>> StagedCopy::copyOne(Item &item, QList<SeenRecord::Sighting> &sightings,
                                                   const OwnClockReading &now)
{
    // What the source is before the copy, and after it, its last read included: a file that
    // another program still writes, in whatever order, changes its time of change meanwhile.
    const QString what = QStringLiteral("copying \"%1\"").arg(item.source);
    const auto outcome =
        m_copier && !m_share
            ? std::optional<CopyOutcome>(copyLooking(item.source, item.staged, ShareAccess::Alive([] {}),
                                                     [&](std::optional<QByteArray> &) { return m_copier(item.source, item.staged); }))
            : onShare(
                  m_share, what,
                  [](const ShareAccess::Alive &alive, const QString &source, const QString &staged) {
                      return copyLooking(source, staged, alive, [&](std::optional<QByteArray> &read) {
                          return copyTelling(source, staged, alive, read);
                      });
                  },
                  item.source, item.staged);
    if (!outcome)
        return fail(item, m_share->stallText(), Failure::Kind::Share).error();
    if (!outcome->before) {
        if (!outcome->copied)
            return fail(item, outcome->copied.errorText()).error();
        return fail(item, QStringLiteral("The file \"%1\" cannot be read: %2").arg(item.source, systemError(outcome->beforeError))).error();
    }
    if (!outcome->copied)
        return fail(item, outcome->copied.errorText()).error();
    if (!outcome->after || *outcome->after != *outcome->before) {
        Look look;
        look.changed = true;
        if (judgeShareFile(look) == Verdict::BeingWritten)
            return fail(item, QStringLiteral("The file \"%1\" changed while it was copied: it is still being written.").arg(item.source),
                        Failure::Kind::Unsettled)
                .error();
    }
    if (!outcome->sourceDigest || !outcome->stagedDigest || *outcome->sourceDigest != *outcome->stagedDigest ||
        outcome->stagedSize != outcome->before->size)
        return fail(item, QStringLiteral("The copy of \"%1\" does not match its source.").arg(item.source)).error();
    item.state = outcome->before;
    item.digest = *outcome->stagedDigest;
    item.identity = identityOfPath(item.staged);
    if (!keepsSightings())
        return std::optional<QString>();
    // Stillness by this computer's own clock: the share's clock may be set otherwise, and a writer
    // that pauses leaves the file's times as they were.
    const std::chrono::nanoseconds seen = SeenRecord::seenFor(sightings, item.source, *item.state, item.digest, now);
    item.firstSeen = now.sinceBoot - seen;
    Look look;
    look.seenUnchanged = seen;
    look.settleAge = m_settleAge;
    if (judgeShareFile(look) == Verdict::Settled)
        return std::optional<QString>();
    item.settlesAt = now.sinceBoot + (m_settleAge - seen);
    const QString copiedWhen = QStringLiteral("it is copied once this computer has seen it unchanged for %1 seconds.").arg(m_settleAge.count());
    if (seen.count() == 0)
        return std::optional<QString>(QStringLiteral("The file \"%1\" is still being written, as far as this computer can tell: "
                                                     "it sees the file as it stands now for the first time; ")
                                          .arg(item.source) +
                                      copiedWhen);
    return std::optional<QString>(QStringLiteral("The file \"%1\" is still being written, as far as this computer can tell: "
                                                 "it has seen the file unchanged for %2 seconds; ")
                                      .arg(item.source, secondsText(seen)) +
                                  copiedWhen);
}

Result<void> StagedCopy::stage(const std::function<void(const QString &note)> &progress)
{
    m_staged = false;
    m_failure = {};
    m_notes.clear();
    m_logged.clear();
    if (!files::folderExists(m_targetFolder))
        return fail(Item{}, QStringLiteral("The folder \"%1\" does not exist.").arg(m_targetFolder), Failure::Kind::Folder);
    if (Result<void> made = makeStagingFolder(); !made)
        return made;
    if (Result<void> linked = checkHardLinks(); !linked)
        return linked;
    const Result<files::FolderHandle> target = openTopFolder(m_targetFolder);
    if (!target)
        return fail(Item{}, QStringLiteral("The folder \"%1\" cannot be opened: %2").arg(m_targetFolder, target.errorText()),
                    Failure::Kind::Folder);

    // The sightings are read and written under the folder's lock, so that launchers beside this one
    // lose none of theirs.
    QList<SeenRecord::Sighting> sightings;
    const OwnClockReading now = keepsSightings() ? m_clock() : OwnClockReading{};
    if (keepsSightings()) {
        const FolderLock lock(m_targetFolder);
        sightings = SeenRecord::read(target.value());
    }
    // What an earlier start saw counts only where this start can be told from others, and the
    // record can be kept: where it cannot, the copy still comes down, by the watch of this start.
    const QString watchedHere =
        QStringLiteral(" Each start that finds a file of the server not yet seen unchanged for %1 seconds watches it that long "
                       "itself before it copies it.")
            .arg(m_settleAge.count());
    if (m_settleAge.count() > 0 && now.boot.isEmpty())
        m_logged << QStringLiteral("This computer's start cannot be told from another (its boot id, %1, cannot be read), so what "
                                   "an earlier start saw of the server's files counts for nothing.")
                            .arg(QString::fromLatin1(kBootIdPath)) +
                        watchedHere;
    bool recordRefused = false;
    const auto noteSightings = [&] {
        if (!keepsSightings())
            return;
        const FolderLock lock(m_targetFolder);
        QList<SeenRecord::Sighting> written = SeenRecord::read(target.value());
        for (const SeenRecord::Sighting &sighting : std::as_const(sightings)) {
            written.removeIf([&](const SeenRecord::Sighting &other) { return other.source == sighting.source; });
            written << sighting;
        }
        const Status kept = SeenRecord::write(target.value(), written);
        if (!kept && !recordRefused && m_settleAge.count() > 0) {
            recordRefused = true;
            m_logged << QStringLiteral("The record \"%1\" of the server's files this computer has seen cannot be kept: %2.")
                                .arg(target.value().filePath(SeenRecord::fileName()), kept.errorText()) +
                            watchedHere;
        }
    };
    std::optional<std::pair<qsizetype, QString>> unsettled;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        Item &item = m_items[i];
        if (progress)
            progress(item.note);
        if (!isInsideEntry(item.relative))
            return fail(item, QStringLiteral("\"%1\" does not name a file inside the folder.").arg(item.relative));
        const QString destination = m_targetFolder + item.relative;
        // The file is put in place through the folders below the target folder, no link followed.
        const Result<Place> place = placeBelow(target.value(), item.relative);
        if (!place) {
            return fail(item, files::folderExists(fleGet_Path(destination))
                                  ? QStringLiteral("The file \"%1\" cannot be put in place: %2").arg(destination, place.errorText())
                                  : QStringLiteral("The folder \"%1\" does not exist.").arg(fleGet_Path(destination)));
        }
        if (files::folderExists(destination))
            return fail(item, QStringLiteral("A folder stands where the file \"%1\" should go.").arg(destination));
        item.staged = m_staging->filePath(QStringLiteral("new-%1").arg(i));
        const Result<std::optional<QString>> copied = copyOne(item, sightings, now);
        if (!copied) {
            noteSightings();
            return copied.error();
        }
        if (copied.value() && !unsettled)
            unsettled = std::pair<qsizetype, QString>{i, *copied.value()};
    }
    noteSightings();
    if (unsettled && m_watch) {
        if (Result<void> watched = watchUnsettled(sightings, noteSightings); !watched)
            return watched;
    } else if (unsettled) {
        return fail(m_items.at(unsettled->first), unsettled->second, Failure::Kind::Unsettled);
    }
    if (m_checker) {
        for (const Item &item : std::as_const(m_items)) {
            if (const Status sound = m_checker(item.source, item.relative, item.staged); !sound)
                return failChecked(item, sound.errorText(), true);
        }
    }
    if (m_setChecker) {
        QList<Staged> staged;
        for (const Item &item : m_items)
            staged.append(Staged{item.source, item.relative, item.staged, m_targetFolder + item.relative});
        const std::optional<Refusal> refused = runSetCheck(staged, m_setChecker);
        if (refused && refused->index < 0)
            return fail(Item{}, refused->reason, Failure::Kind::Folder);
        if (refused)
            return failChecked(m_items.at(refused->index), refused->reason, refused->unwritten, refused->here, refused->local);
    }
    m_staged = true;
    return {};
}

std::optional<StagedCopy::Refusal> StagedCopy::runSetCheck(const QList<Staged> &files, const SetChecker &checker)
{
    const QString scratch = m_staging->filePath(QStringLiteral("check"));
    if (!QDir().mkpath(scratch))
        return Refusal{-1, QStringLiteral("The folder \"%1\" cannot be written to.").arg(m_targetFolder)};
    std::optional<Refusal> refused = checker(files, scratch);
    QDir(scratch).removeRecursively();
    return refused;
}

std::optional<StagedCopy::Refusal> StagedCopy::checkInPlace(const QStringList &relativeTargets, const SetChecker &checker)
{
    if (!makeStagingFolder())
        return Refusal{-1, m_failure.reason};
    QList<Staged> files;
    for (const QString &relative : relativeTargets)
        files.append(Staged{m_targetFolder + relative, relative, m_targetFolder + relative, m_targetFolder + relative});
    std::optional<Refusal> refused = runSetCheck(files, checker);
    releaseStaging();
    return refused;
}

Result<void> StagedCopy::commit()
{
    if (!m_staged)
        return makeError(QStringLiteral("Nothing has been staged."));
    Result<void> done;
    {
        // No other copy puts files in place, or back, meanwhile.
        const FolderLock lock(m_targetFolder);
        if (!lock.held())
            return fail(Item{}, QStringLiteral("The folder \"%1\" cannot be opened: %2").arg(m_targetFolder, systemError(errno)),
                        Failure::Kind::Folder);
        // Where the copies came from is noted before any is placed: a copy in place always has its origin.
        if (m_recordSources)
            (void)writeOrigins();
        done = keepsReplacedFiles() ? commitKeeping() : commitOne();
        if (done)
            commitAfterwards();
    }
    m_staged = false;
    releaseStaging();
    return done;
}

Result<void> StagedCopy::writeOrigins()
{
    ZYM_TRY_ASSIGN(const files::FolderHandle target, openTopFolder(m_targetFolder));
    const FromRecord::Found record = FromRecord::read(target);
    if (!record.refused.isEmpty())
        m_notes << record.refused;
    // What the record says of copies still in place stays; the rest has gone with its copies.
    QList<FromRecord::Origin> origins;
    for (const FromRecord::Origin &origin : record.origins) {
        const Result<Place> place = placeBelow(target, origin.relative);
        if (place && namedFile(place.value().folder, place.value().name).identity == origin.copy)
            origins << origin;
    }
    for (const Item &item : std::as_const(m_items)) {
        struct stat staged {};
        if (item.state && !item.identity.isNull() && ::stat(QFile::encodeName(item.staged).constData(), &staged) == 0)
            origins << FromRecord::Origin{item.relative, item.identity, qint64(staged.st_size),
                                          qint64(staged.st_mtim.tv_sec) * 1000000000 + staged.st_mtim.tv_nsec, item.source,
                                          *item.state, item.digest};
    }
    const Status written = FromRecord::write(target, origins);
    if (!written)
        m_notes << QStringLiteral("Where the copies placed in \"%1\" came from cannot be noted: %2").arg(m_targetFolder, written.errorText());
    return written;
}

// The staged file at item's place, through the folders below the target folder with no link followed.
static Status placeStaged(const files::FolderHandle &target, const QString &staged, const QString &relative)
{
    ZYM_TRY_ASSIGN(const Place place, placeBelow(target, relative));
    if (::renameat(AT_FDCWD, QFile::encodeName(staged).constData(), place.folder.fd(), QFile::encodeName(place.name).constData()) != 0)
        return Err(systemError(errno));
    return {};
}

Result<void> StagedCopy::commitOne()
{
    const auto first = std::find_if(m_items.cbegin(), m_items.cend(), [this](const Item &item) { return !placedAfterwards(item); });
    if (first == m_items.cend())
        return {};
    const Item &item = *first;
    const QString destination = m_targetFolder + item.relative;
    const Result<files::FolderHandle> target = openTopFolder(m_targetFolder);
    const Status placed = target ? placeStaged(target.value(), item.staged, item.relative) : Status(target.error());
    if (!placed)
        return fail(item, QStringLiteral("The file \"%1\" cannot be replaced: %2").arg(destination, placed.errorText()));
    return {};
}

void StagedCopy::commitAfterwards()
{
    for (const Item &item : std::as_const(m_items)) {
        if (!placedAfterwards(item))
            continue;
        const Result<files::FolderHandle> target = openTopFolder(m_targetFolder);
        const Status placed = target ? placeStaged(target.value(), item.staged, item.relative) : Status(target.error());
        if (!placed)
            m_notes << QStringLiteral("Copy Error: Source: %1   Dest: %2\nThe file cannot be put in place after the others: %3. "
                                      "The next start copies them down again.")
                           .arg(item.source, m_targetFolder + item.relative, placed.errorText());
    }
}

Result<void> StagedCopy::commitKeeping()
{
    const auto cannotKeep = [this](const QString &why) {
        return fail(Item{}, QStringLiteral("The files in \"%1\" cannot be kept for a roll-back: %2").arg(m_targetFolder, why),
                    Failure::Kind::Folder);
    };
    Result<KeptSet> opened = KeptSet::open(m_targetFolder, true);
    if (!opened)
        return cannotKeep(opened.errorText());
    if (!opened.value().setAside().isEmpty())
        m_notes << opened.value().setAside();
    // A copy before this one was cut off between its moves: its set is put back first, so that what
    // this copy keeps is what stood in place before it, whatever the put-back of a start before
    // this one got done.
    if (opened.value().listed() && !opened.value().placed()) {
        const KeptPutBack back = opened.value().putBack();
        if (!back.error.isEmpty())
            return cannotKeep(QStringLiteral("the files of a copy-down cut off before cannot be put back: ") + back.error);
        m_notes << putBackText(m_targetFolder, QString(), back.restored, back.left);
        opened = KeptSet::open(m_targetFolder, true);
        if (!opened)
            return cannotKeep(opened.errorText());
    }
    KeptSet &kept = opened.value();
    const QList<KeptEntry> before = kept.entries();
    const bool wasListed = kept.listed();
    // Each place's file is kept aside, unless the kept set holds that place's file already and it
    // is still there: the set in place then came from a copy whose set has not started yet, and
    // the kept one is the file of the set that last worked.
    QList<KeptEntry> keeping;
    for (const Item &item : std::as_const(m_items)) {
        if (placedAfterwards(item))
            continue;
        if (item.identity.isNull())
            return fail(item, QStringLiteral("The copy of \"%1\" is gone.").arg(item.source));
        KeptEntry *known = kept.entry(item.relative);
        if (known && (known->keptName.isEmpty() || kept.keptIsThere(*known))) {
            known->placed << item.identity;
            continue;
        }
        if (known)
            kept.entries().removeIf([&](const KeptEntry &entry) { return entry.relative == item.relative; });
        const NamedFile now = kept.atPlace(item.relative);
        if (now.kind == NamedFile::Kind::Other)
            return fail(item, QStringLiteral("The file \"%1\" cannot be replaced: it is not a file.").arg(m_targetFolder + item.relative));
        KeptEntry entry{item.relative, QString(), FileIdentity{}, {item.identity}};
        if (now.kind != NamedFile::Kind::None) {
            entry.keptName = kept.nextName();
            entry.kept = now.identity;
            keeping << entry;
        }
        kept.entries() << entry;
    }
    // The list comes first: a copy cut off while it keeps the files has placed nothing, and its list
    // says what it was keeping.
    const auto undoKeeping = [&] {
        for (const KeptEntry &entry : std::as_const(keeping))
            kept.drop(entry.keptName);
        kept.entries() = before;
        if (wasListed)
            (void)kept.write(true);
        else
            kept.remove();
    };
    if (const Status written = kept.write(false); !written) {
        undoKeeping();
        return cannotKeep(written.errorText());
    }
    for (const KeptEntry &entry : std::as_const(keeping)) {
        if (const Status made = kept.keep(entry); !made) {
            undoKeeping();
            return fail(Item{}, QStringLiteral("The file \"%1\" cannot be kept for a roll-back: %2").arg(m_targetFolder + entry.relative, made.errorText()),
                        Failure::Kind::Folder);
        }
    }
    for (Item *placing : placingOrder()) {
        if (const Status placed = placeStaged(kept.target(), placing->staged, placing->relative); !placed) {
            const Item failed = *placing;
            const KeptPutBack back = kept.putBack();
            if (!back.restored.isEmpty() || !back.left.isEmpty() || !back.error.isEmpty())
                m_notes << putBackText(m_targetFolder, QString(), back.restored, back.left);
            return fail(failed, QStringLiteral("The file \"%1\" cannot be replaced: %2").arg(m_targetFolder + failed.relative, placed.errorText()));
        }
    }
    // Whole now; should the record not say so, the next start finds every place holding what was put there.
    (void)kept.write(true);
    return {};
}

} // namespace zym
