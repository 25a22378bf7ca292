// StagedCopy: files copied beside a folder, checked, and only then put in place all together.
#include "startup/StagedCopy.h"

#include "common/FileHelpers.h"
#include "common/FileIdentity.h"
#include "common/PathChecks.h"
#include "common/StringHelpers.h"
#include "platform/files/FileOps.h"
#include "platform/files/FolderHandle.h"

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

namespace zym {

namespace {

std::optional<QByteArray> sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result();
}

const QString kStagingPrefix = QStringLiteral(".copydown-");
const QString kKeptFolder = QStringLiteral(".copydown.kept");
const QString kKeptList = QStringLiteral("set");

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

std::chrono::system_clock::time_point timeOf(const timespec &time)
{
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(time.tv_sec) +
                                                                        std::chrono::nanoseconds(time.tv_nsec)));
}

bool sameTime(const timespec &a, const timespec &b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// A file's identity on its file system: the very file, whatever name it has.
FileIdentity idOf(const struct stat &st) { return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)}; }

// What stands at a name relative to an open folder, the name itself not followed.
FileIdentity idAt(int folder, const QString &relative)
{
    struct stat st {};
    if (::fstatat(folder, QFile::encodeName(relative).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return idOf(st);
}

// One place of a copy of several files: what it put there, and the file it replaced, kept aside.
struct KeptEntry {
    QString relative;
    QString keptName; // the kept file's name in the kept set; empty when the place was empty
    FileIdentity kept;
    FileIdentity placed;
};

// The kept set: a folder of the target folder that holds, under names of its own, the files a copy
// of several files replaced, and the list of its places (each with what the copy put there, and
// what it kept). The list is written new and renamed into place, through the folder opened with no
// link followed; the set is read and changed only under the target folder's lock.
class KeptSet {
public:
    // The target folder's kept set; with make, made when there is none. An empty set (exists()
    // false) when there is none and none is to be made.
    static Result<KeptSet> open(const QString &targetFolder, bool make)
    {
        KeptSet set;
        const QString folder = QDir::cleanPath(QDir(targetFolder).absolutePath());
        ZYM_TRY_ASSIGN(set.m_target, files::FolderHandle::open(folder, folder));
        ZYM_TRY_ASSIGN(const std::optional<files::FolderHandle::Entry> there, set.m_target.look(kKeptFolder));
        if (!there && !make)
            return set;
        ZYM_TRY_ASSIGN(set.m_kept, set.m_target.folder(kKeptFolder, make ? files::FolderHandle::Make::Yes
                                                                           : files::FolderHandle::Make::No));
        set.read();
        return set;
    }

    bool exists() const { return m_kept.isOpen(); }
    bool placed() const { return m_placed; }
    QList<KeptEntry> &entries() { return m_entries; }
    const files::FolderHandle &target() const { return m_target; }

    KeptEntry *entry(const QString &relative)
    {
        const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                        [&](const KeptEntry &entry) { return entry.relative == relative; });
        return found == m_entries.end() ? nullptr : &*found;
    }

    // Keeps the file at the place aside under a second name of its own; its name, or why it cannot be kept.
    Result<QString> keep(const QString &relative)
    {
        const QString name = QStringLiteral("old-%1").arg(++m_lastNumber);
        if (::linkat(m_target.fd(), QFile::encodeName(relative).constData(), m_kept.fd(), QFile::encodeName(name).constData(),
                     0) != 0)
            return Err(systemError(errno));
        return name;
    }
    void drop(const QString &name) { (void)m_kept.remove(name); }

    Status write(bool placed)
    {
        QByteArray text = "kept-set 1\nstate " + QByteArray(placed ? "placed" : "placing") + '\n';
        for (const KeptEntry &entry : m_entries) {
            text += QByteArray::number(entry.placed.device) + ' ' + QByteArray::number(entry.placed.inode) + ' ' +
                    QByteArray::number(entry.kept.device) + ' ' + QByteArray::number(entry.kept.inode) + ' ' +
                    (entry.keptName.isEmpty() ? QByteArray("-") : entry.keptName.toUtf8()) + ' ' +
                    QUrl::toPercentEncoding(entry.relative) + '\n';
        }
        const Result<int> written = m_kept.replaceWithNew(kKeptList, [&text](int fd) {
            return files::writeAll(fd, text) && ::fsync(fd) == 0 ? QString() : systemError(errno);
        });
        if (!written)
            return Status(written.error());
        ::close(written.value());
        m_placed = placed;
        return {};
    }

    // Whether every place holds what the copy put there.
    bool wholeInPlace() const
    {
        return std::all_of(m_entries.cbegin(), m_entries.cend(),
                           [this](const KeptEntry &entry) { return idAt(m_target.fd(), entry.relative) == entry.placed; });
    }

    // Puts each kept file back in its place, and takes away each file the copy put in a place that
    // was empty; the set goes once all is back.
    StagedCopy::PutBack putBack()
    {
        StagedCopy::PutBack done;
        done.outcome = StagedCopy::PutBack::Outcome::PutBack;
        for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
            const KeptEntry &entry = *it;
            const FileIdentity now = idAt(m_target.fd(), entry.relative);
            const QByteArray place = QFile::encodeName(entry.relative);
            if (entry.keptName.isEmpty()) {
                if (!now.isNull() && now == entry.placed) {
                    if (::unlinkat(m_target.fd(), place.constData(), 0) != 0) {
                        done.error = QStringLiteral("\"%1\" cannot be removed: %2").arg(entry.relative, systemError(errno));
                        return done;
                    }
                    done.restored << entry.relative;
                }
                continue;
            }
            const FileIdentity kept = idAt(m_kept.fd(), entry.keptName);
            if (kept.isNull())
                continue; // put back before
            if (kept != entry.kept || (!now.isNull() && now != entry.placed && now != entry.kept)) {
                done.left << entry.relative;
                continue;
            }
            if (::renameat(m_kept.fd(), QFile::encodeName(entry.keptName).constData(), m_target.fd(), place.constData()) != 0) {
                done.error = QStringLiteral("\"%1\" cannot be put back: %2").arg(entry.relative, systemError(errno));
                return done;
            }
            if (now != entry.kept)
                done.restored << entry.relative;
        }
        remove();
        return done;
    }

    // Removes the kept files, the list and the set's folder.
    void remove()
    {
        if (!exists())
            return;
        const Result<QStringList> names = m_kept.names();
        for (const QString &name : names.valueOr({}))
            (void)m_kept.remove(name);
        m_kept = files::FolderHandle();
        ::unlinkat(m_target.fd(), QFile::encodeName(kKeptFolder).constData(), AT_REMOVEDIR);
        m_entries.clear();
    }

private:
    // The list as written; a set without a readable list (its copy was cut off before it wrote
    // the list) holds nothing of use, and what it holds goes.
    void read()
    {
        const Result<int> opened = m_kept.openRead(kKeptList);
        QByteArray text;
        if (opened) {
            QFile file;
            if (file.open(opened.value(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
                text = file.readAll();
            else
                ::close(opened.value());
        }
        const QList<QByteArray> lines = text.split('\n');
        bool readable = lines.size() >= 2 && lines.at(0) == "kept-set 1" &&
                        (lines.at(1) == "state placing" || lines.at(1) == "state placed");
        QList<KeptEntry> entries;
        for (qsizetype i = 2; readable && i < lines.size(); ++i) {
            if (lines.at(i).isEmpty())
                continue;
            const QList<QByteArray> fields = lines.at(i).split(' ');
            if (fields.size() != 6) {
                readable = false;
                break;
            }
            KeptEntry entry;
            entry.placed = FileIdentity{fields.at(0).toULongLong(), fields.at(1).toULongLong()};
            entry.kept = FileIdentity{fields.at(2).toULongLong(), fields.at(3).toULongLong()};
            entry.keptName = fields.at(4) == "-" ? QString() : QString::fromUtf8(fields.at(4));
            entry.relative = QUrl::fromPercentEncoding(fields.at(5));
            if (!isInsideEntry(entry.relative) || (!entry.keptName.isEmpty() && !entry.keptName.startsWith(QLatin1String("old-")))) {
                readable = false;
                break;
            }
            m_lastNumber = std::max(m_lastNumber, entry.keptName.mid(4).toInt());
            entries << entry;
        }
        if (!readable) {
            const Result<QStringList> names = m_kept.names();
            for (const QString &name : names.valueOr({}))
                (void)m_kept.remove(name);
            return;
        }
        m_entries = entries;
        m_placed = lines.at(1) == "state placed";
        for (const QString &name : m_kept.names().valueOr({})) {
            if (name.startsWith(QLatin1String("old-")))
                m_lastNumber = std::max(m_lastNumber, name.mid(4).toInt());
        }
    }

    files::FolderHandle m_target;
    files::FolderHandle m_kept;
    QList<KeptEntry> m_entries;
    bool m_placed = false;
    int m_lastNumber = 0;
};

} // namespace

QString StagedCopy::stagingPrefix() { return kStagingPrefix; }

QString StagedCopy::keptFolderName() { return kKeptFolder; }

void StagedCopy::removeAbandoned(const QString &targetFolder)
{
    const QString folder = withSlash(targetFolder);
    const FolderLock lock(folder);
    if (lock.held())
        removeAbandonedStaging(folder);
}

StagedCopy::PutBack StagedCopy::putBackMixedSet(const QString &targetFolder)
{
    const QString folder = withSlash(targetFolder);
    const FolderLock lock(folder);
    PutBack done;
    if (!lock.held())
        return done;
    Result<KeptSet> kept = KeptSet::open(folder, false);
    if (!kept) {
        done.error = kept.errorText();
        return done;
    }
    if (!kept.value().exists() || kept.value().placed())
        return done;
    if (kept.value().wholeInPlace()) {
        (void)kept.value().write(true);
        done.outcome = PutBack::Outcome::Completed;
        return done;
    }
    return kept.value().putBack();
}

void StagedCopy::keptSetStarted(const QString &targetFolder)
{
    const QString folder = withSlash(targetFolder);
    const FolderLock lock(folder);
    if (!lock.held())
        return;
    Result<KeptSet> kept = KeptSet::open(folder, false);
    if (kept && kept.value().exists() && kept.value().placed())
        kept.value().remove();
}

StagedCopy::StagedCopy(QString targetFolder, Copier copier)
    : m_targetFolder(withSlash(std::move(targetFolder))), m_copier(std::move(copier))
{
    if (!m_copier)
        m_copier = [](const QString &source, const QString &staged) {
            return files::copyFile(source, staged, files::Overwrite::No);
        };
    m_clock = [] { return std::chrono::system_clock::now(); };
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
    m_failure = Failure{item.source, m_targetFolder + item.relative, reason, kind};
    return makeError(reason);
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
        if (!m_placedLast.contains(item.relative))
            order << &item;
    }
    for (const QString &relative : m_placedLast) {
        for (Item &item : m_items) {
            if (item.relative == relative)
                order << &item;
        }
    }
    return order;
}

Result<void> StagedCopy::copyOne(Item &item)
{
    // What the source is before the copy, and after it, its last read included: a file that
    // another program still writes, in whatever order, changes its time of change meanwhile.
    const QByteArray source = QFile::encodeName(item.source);
    struct stat before {};
    if (::stat(source.constData(), &before) != 0) {
        const int error = errno;
        if (const Status copied = m_copier(item.source, item.staged); !copied)
            return fail(item, copied.errorText());
        return fail(item, QStringLiteral("The file \"%1\" cannot be read: %2").arg(item.source, systemError(error)));
    }
    if (m_settleAge.count() > 0) {
        const auto age = std::chrono::duration_cast<std::chrono::seconds>(m_clock() - timeOf(before.st_ctim));
        const QString copiedWhen = QStringLiteral("it is copied once it has stood unchanged for %1 seconds.").arg(m_settleAge.count());
        if (age.count() < 0)
            return fail(item, QStringLiteral("The file \"%1\" may still be being written: its time of change lies %2 "
                                             "seconds ahead of this computer's clock; ")
                                      .arg(item.source)
                                      .arg(-age.count()) +
                                  copiedWhen);
        if (age < m_settleAge)
            return fail(item, QStringLiteral("The file \"%1\" is still being written: it changed %2 seconds ago; ")
                                      .arg(item.source)
                                      .arg(age.count()) +
                                  copiedWhen);
    }
    if (const Status copied = m_copier(item.source, item.staged); !copied)
        return fail(item, copied.errorText());
    const std::optional<QByteArray> stagedHash = sha256Of(item.staged);
    const std::optional<QByteArray> sourceHash = sha256Of(item.source);
    struct stat after {};
    if (::stat(source.constData(), &after) != 0 || idOf(after) != idOf(before) || after.st_size != before.st_size ||
        !sameTime(after.st_ctim, before.st_ctim) || !sameTime(after.st_mtim, before.st_mtim))
        return fail(item, QStringLiteral("The file \"%1\" changed while it was copied: it is still being written.").arg(item.source));
    if (!sourceHash || !stagedHash || *sourceHash != *stagedHash || QFileInfo(item.staged).size() != qint64(before.st_size))
        return fail(item, QStringLiteral("The copy of \"%1\" does not match its source.").arg(item.source));
    return {};
}

Result<void> StagedCopy::stage(const std::function<void(const QString &note)> &progress)
{
    m_staged = false;
    m_failure = {};
    if (!files::folderExists(m_targetFolder))
        return fail(Item{}, QStringLiteral("The folder \"%1\" does not exist.").arg(m_targetFolder), Failure::Kind::Folder);
    if (Result<void> made = makeStagingFolder(); !made)
        return made;
    if (Result<void> linked = checkHardLinks(); !linked)
        return linked;

    for (qsizetype i = 0; i < m_items.size(); ++i) {
        Item &item = m_items[i];
        if (progress)
            progress(item.note);
        if (!isInsideEntry(item.relative))
            return fail(item, QStringLiteral("\"%1\" does not name a file inside the folder.").arg(item.relative));
        const QString destination = m_targetFolder + item.relative;
        if (!files::folderExists(fleGet_Path(destination)))
            return fail(item, QStringLiteral("The folder \"%1\" does not exist.").arg(fleGet_Path(destination)));
        if (files::folderExists(destination))
            return fail(item, QStringLiteral("A folder stands where the file \"%1\" should go.").arg(destination));
        item.staged = m_staging->filePath(QStringLiteral("new-%1").arg(i));
        if (Result<void> copied = copyOne(item); !copied)
            return copied;
        if (m_checker) {
            if (const Status sound = m_checker(item.source, item.relative, item.staged); !sound)
                return fail(item, sound.errorText());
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
            return fail(m_items.at(refused->index), refused->reason);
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
        done = keepsReplacedFiles() ? commitKeeping() : commitOne();
    }
    m_staged = false;
    releaseStaging();
    return done;
}

Result<void> StagedCopy::commitOne()
{
    if (m_items.isEmpty())
        return {};
    const Item &item = m_items.first();
    const QString destination = m_targetFolder + item.relative;
    if (::rename(QFile::encodeName(item.staged).constData(), QFile::encodeName(destination).constData()) != 0)
        return fail(item, QStringLiteral("The file \"%1\" cannot be replaced: %2").arg(destination, systemError(errno)));
    return {};
}

Result<void> StagedCopy::commitKeeping()
{
    Result<KeptSet> opened = KeptSet::open(m_targetFolder, true);
    if (!opened)
        return fail(Item{}, QStringLiteral("The files in \"%1\" cannot be kept for a roll-back: %2").arg(m_targetFolder, opened.errorText()),
                    Failure::Kind::Folder);
    KeptSet &kept = opened.value();
    // Each place's file is kept aside, unless the kept set holds that place's file already: the
    // set in place then came from a copy that was cut off or has not started yet, and the kept one
    // is the file of the set that last worked.
    QStringList madeNow;
    const auto undoKeeping = [&] {
        for (const QString &name : madeNow)
            kept.drop(name);
    };
    for (const Item &item : m_items) {
        struct stat staged {};
        if (::stat(QFile::encodeName(item.staged).constData(), &staged) != 0) {
            const QString reason = systemError(errno);
            undoKeeping();
            return fail(item, QStringLiteral("The copy of \"%1\" is gone: %2").arg(item.source, reason));
        }
        if (KeptEntry *known = kept.entry(item.relative)) {
            known->placed = idOf(staged);
            continue;
        }
        KeptEntry entry{item.relative, QString(), FileIdentity{}, idOf(staged)};
        entry.kept = idAt(kept.target().fd(), item.relative);
        if (!entry.kept.isNull()) {
            const Result<QString> name = kept.keep(item.relative);
            if (!name) {
                undoKeeping();
                return fail(item, QStringLiteral("The file \"%1\" cannot be kept for a roll-back: %2")
                                      .arg(m_targetFolder + item.relative, name.errorText()));
            }
            entry.keptName = name.value();
            madeNow << entry.keptName;
        }
        kept.entries() << entry;
    }
    if (const Status written = kept.write(false); !written) {
        undoKeeping();
        return fail(Item{}, QStringLiteral("The files in \"%1\" cannot be kept for a roll-back: %2").arg(m_targetFolder, written.errorText()),
                    Failure::Kind::Folder);
    }
    for (Item *placing : placingOrder()) {
        const QString destination = m_targetFolder + placing->relative;
        if (::rename(QFile::encodeName(placing->staged).constData(), QFile::encodeName(destination).constData()) != 0) {
            const Item failed = *placing;
            const QString reason = systemError(errno);
            (void)kept.putBack();
            return fail(failed, QStringLiteral("The file \"%1\" cannot be replaced: %2").arg(destination, reason));
        }
    }
    // Whole now; should the record not say so, the next start finds every place holding what was put there.
    (void)kept.write(true);
    return {};
}

} // namespace zym
