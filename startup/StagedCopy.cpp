// StagedCopy: files copied beside a folder, checked, and only then put in place all together.
#include "startup/StagedCopy.h"

#include "common/FileHelpers.h"
#include "common/PathChecks.h"
#include "common/StringHelpers.h"
#include "platform/files/FileOps.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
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

// The target folder, open and locked while staging folders in it are looked at or made; -1 when
// it cannot be opened.
int lockTargetFolder(const QString &folder)
{
    const int fd = openFolder(folder);
    if (fd >= 0) {
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    return fd;
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

QString StagedCopy::stagingPrefix() { return kStagingPrefix; }

void StagedCopy::removeAbandoned(const QString &targetFolder)
{
    const QString folder = withSlash(targetFolder);
    const int folderLock = lockTargetFolder(folder);
    if (folderLock < 0)
        return;
    removeAbandonedStaging(folder);
    ::close(folderLock);
}

StagedCopy::StagedCopy(QString targetFolder, Copier copier)
    : m_targetFolder(withSlash(std::move(targetFolder))), m_copier(std::move(copier))
{
    if (!m_copier)
        m_copier = [](const QString &source, const QString &staged) {
            return files::copyFile(source, staged, files::Overwrite::No);
        };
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
        item.backup = m_staging->filePath(QStringLiteral("old-%1").arg(i));
        const Status copied = m_copier(item.source, item.staged);
        if (!copied)
            return fail(item, copied.errorText());
        const std::optional<QByteArray> sourceHash = sha256Of(item.source);
        const std::optional<QByteArray> stagedHash = sha256Of(item.staged);
        if (!sourceHash || !stagedHash || *sourceHash != *stagedHash ||
            QFileInfo(item.source).size() != QFileInfo(item.staged).size())
            return fail(item, QStringLiteral("The copy of \"%1\" does not match its source.").arg(item.source));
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
    for (Item *placing : placingOrder()) {
        Item &item = *placing;
        const QString destination = m_targetFolder + item.relative;
        const QByteArray to = QFile::encodeName(destination);
        if (keepsReplacedFiles() && files::fileExists(destination)) {
            // The old file keeps a second name for a roll-back; its place is never empty.
            if (::link(to.constData(), QFile::encodeName(item.backup).constData()) != 0) {
                const Item failed = item;
                const QString reason = systemError(errno);
                rollBack();
                return fail(failed, QStringLiteral("The file \"%1\" cannot be kept for a roll-back: %2").arg(destination, reason));
            }
            item.replaced = true;
        }
        if (::rename(QFile::encodeName(item.staged).constData(), to.constData()) != 0) {
            const Item failed = item;
            const QString reason = systemError(errno);
            rollBack();
            return fail(failed, QStringLiteral("The file \"%1\" cannot be replaced: %2").arg(destination, reason));
        }
        item.placed = true;
    }
    m_staged = false;
    releaseStaging();
    return {};
}

void StagedCopy::rollBack()
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        const QByteArray destination = QFile::encodeName(m_targetFolder + it->relative);
        if (it->placed && it->replaced)
            (void)::rename(QFile::encodeName(it->backup).constData(), destination.constData());
        else if (it->placed)
            (void)::unlink(destination.constData());
        it->placed = false;
        it->replaced = false;
    }
    m_staged = false;
}

} // namespace zym
