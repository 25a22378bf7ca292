// CopyDownDriver: whether the local copy of an application is out of date, and bringing it up to date.
#include "startup/CopyDownDriver.h"

#include "common/PathChecks.h"
#include "common/StringHelpers.h"
#include "platform/db/Database.h"
#include "platform/files/FileOps.h"
#include "platform/files/FolderHandle.h"
#include "platform/version/ProgramFile.h"
#include "platform/version/VersionReader.h"
#include "startup/CopyDownMethods.h"
#include "startup/LauncherContext.h"
#include "startup/OnLineUpdate.h"
#include "startup/OwnFiles.h"
#include "startup/ProgramStartCheck.h"
#include "startup/ShareAccess.h"
#include "startup/StagedCopy.h"
#include "common/VersionNumbers.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zym {

namespace {

const QByteArray kSqliteHeader("SQLite format 3", 16);

bool isSqliteFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(kSqliteHeader.size()) == kSqliteHeader;
}

QString crashMarkName(const QString &codeFile)
{
    return QLatin1Char('.') + QFileInfo(codeFile).fileName() + QStringLiteral(".crashed");
}

// The local folder, opened once for the crash mark's reads and writes.
Result<files::FolderHandle> localFolder(const QString &localPath)
{
    const QString folder = QDir::cleanPath(QDir(localPath).absolutePath());
    return files::FolderHandle::open(folder, folder);
}

// What the share's copies of the program's files are beside the local ones, after a crash.
struct Compared {
    QStringList differing;
    QStringList unread;
};
void putValue(QDataStream &out, const Compared &compared) { out << compared.differing << compared.unread; }
Compared takeValue(QDataStream &in, std::type_identity<Compared>)
{
    Compared compared;
    in >> compared.differing >> compared.unread;
    return compared;
}

} // namespace

void putValue(QDataStream &out, const ApplicationVersion &version)
{
    out << version.opened << version.listed << version.hasVersion << version.version << version.error;
}

ApplicationVersion takeValue(QDataStream &in, std::type_identity<ApplicationVersion>)
{
    ApplicationVersion version;
    in >> version.opened >> version.listed >> version.hasVersion >> version.version >> version.error;
    return version;
}

CopyDownDriver::CopyDownDriver(LauncherContext &context) : m_context(context) {}

QString CopyDownDriver::localTriggerPath(const QString &localPath) const
{
    return localPath + m_context.settings().Get_TriggerFile();
}

ApplicationVersion CopyDownDriver::readApplicationVersion(const QString &path)
{
    ApplicationVersion result;
    QFile probe(path);
    if (path.isEmpty() || !probe.open(QIODevice::ReadOnly)) {
        result.error = probe.errorString();
        return result;
    }
    probe.close();
    if (!isSqliteFile(path)) {
        result.opened = true;
        result.version = readVersionMarker(path);
        result.hasVersion = true; // a program without a marker has version 0
        return result;
    }
    Result<Database> database = Database::open(path);
    if (!database) {
        result.error = database.errorText();
        return result;
    }
    result.opened = true;
    const Result<QList<QVariantMap>> rows =
        database.value().query(QStringLiteral("SELECT xVersionNo FROM xVersionNos"));
    if (!rows) {
        result.error = rows.errorText();
        return result;
    }
    result.listed = true;
    for (const QVariantMap &row : rows.value()) {
        const QString version = row.value(QStringLiteral("xVersionNo")).toString();
        if (!result.hasVersion || compareDottedVersions(version, result.version) > 0)
            result.version = version;
        result.hasVersion = true;
    }
    if (!result.hasVersion)
        result.error = QStringLiteral("The xVersionNos table holds no version.");
    return result;
}

std::optional<Result<QString>> CopyDownDriver::readServerVersionText(const QString &path)
{
    return m_context.share().run(
        QStringLiteral("reading \"%1\"").arg(path), [](const ShareAccess::Alive &, const QString &file) { return readVersionFile(file); },
        path);
}

bool CopyDownDriver::readsTriggerFile(const QString &isUpToDateMethod)
{
    bool numeric = false;
    const double methodNumber = isUpToDateMethod.trimmed().toDouble(&numeric);
    return numeric && qRound(methodNumber) != 2;
}

bool CopyDownDriver::IsUpToDate(const QString &localTriggerPath, const QString &serverTriggerPath)
{
    if (!m_context.files().File_Exists(localTriggerPath))
        return false;
    // A side whose version cannot be read is neither older nor newer: nothing is copied down, and
    // the box says which file stopped it. The share that does not answer says so itself.
    const LauncherMessages &messages = m_context.messages();
    const auto versionOf = [&](const QString &path, bool onShare) -> Result<QString> {
        const std::optional<Result<QString>> read =
            onShare ? readServerVersionText(path) : std::optional<Result<QString>>(readVersionFile(path));
        if (!read)
            return Err(m_context.share().stallText());
        const Result<QString> &version = *read;
        if (!version && version.error().code == VersionFileNotOpened)
            messages.ShowBox(QStringLiteral("File Open Failure on ") + path + QLatin1Char('!'), true);
        else if (!version)
            messages.ShowBox(QStringLiteral("IsUpToDate() - ") + version.errorText() +
                                 QStringLiteral("; nothing is copied down."),
                             true);
        return version;
    };
    const Result<QString> local = versionOf(localTriggerPath, false);
    const Result<QString> server = versionOf(serverTriggerPath, true);
    m_sameVersion = local && server && compareDottedVersions(local.value(), server.value()) == 0;
    return !local || !server || compareDottedVersions(local.value(), server.value()) >= 0;
}

bool CopyDownDriver::IsUpToDate_Method2(const QString &codeFile, const QString &serverPath, const QString &localPath,
                                        const QString &user, const QString &password, bool &workspaceError)
{
    Q_UNUSED(user);
    Q_UNUSED(password);
    workspaceError = false;
    const LauncherMessages &messages = m_context.messages();
    const QString serverFile = withSlash(serverPath) + codeFile;
    const QString localFile = withSlash(localPath) + codeFile;

    const std::optional<ApplicationVersion> asked = m_context.share().run(
        QStringLiteral("reading the version of \"%1\"").arg(serverFile),
        [](const ShareAccess::Alive &, const QString &file) { return readApplicationVersion(file); }, serverFile);
    // A share that does not answer tells nothing of the versions: the local copy stays as it is.
    if (!asked)
        return true;
    const ApplicationVersion &server = *asked;
    if (!server.opened)
        messages.ShowBox(QStringLiteral("StartUp Error 11 - Error in opening Code File Database ") + serverFile);

    const ApplicationVersion local = readApplicationVersion(localFile);
    if (!local.opened) {
        if (m_context.files().File_Exists(localFile))
            messages.ShowBox(QStringLiteral("Error opening ") + localFile + QStringLiteral("!!  (Error Ref: Nuv122)"));
        return false;
    }
    if (server.opened && !server.hasVersion && !server.listed)
        messages.ShowBox(server.error + QStringLiteral(".\nError opening xVersionNos table on Server  - ") + serverFile);
    if (!local.hasVersion && !local.listed)
        messages.ShowBox(local.error + QStringLiteral(".\nError opening xVersionNos table on Local PC  - ") + localFile);
    if (!server.hasVersion || !local.hasVersion) {
        const QString error = !server.hasVersion ? server.error : local.error;
        messages.ShowBox(error + QLatin1Char('\n') + QStringLiteral("Error at Version Check - Method 2.  Stage 4"));
        return false;
    }
    const int compared = compareDottedVersions(local.version, server.version);
    m_sameVersion = compared == 0;
    // A local program of the server's version is up to date only while it starts: a copy that was
    // put in place while the server's was still being written carries the new version and crashes.
    // Starting it with its version query costs a moment; comparing it with the server's bytes would
    // read the whole program off the share at every start.
    if (compared == 0 && !local.listed && !server.listed) {
        if (const std::optional<StagedCopy::Refusal> refused = checkLocalSet(localPath, {codeFile}, Wholeness::Started)) {
            messages.LogWarning(refused->reason + QStringLiteral(" It is copied down again."));
            return false;
        }
    }
    return compared >= 0;
}

std::optional<StagedCopy::Refusal> CopyDownDriver::checkLocalSet(const QString &localPath, const QStringList &relatives,
                                                                 Wholeness wholeness) const
{
    QStringList present;
    for (const QString &relative : relatives) {
        const QString file = withSlash(localPath) + relative;
        if (!files::fileExists(file))
            continue;
        if (wholeness == Wholeness::Checked) {
            if (const Status whole = checkProgramWhole(file); !whole)
                return StagedCopy::Refusal{relatives.indexOf(relative), whole.errorText(), true};
        }
        present << relative;
    }
    const ProgramStartCheck check = startCheckTelling(m_context, QStringLiteral("Checking the program %1 before it starts..."));
    const std::optional<StagedCopy::Refusal> refused =
        StagedCopy(localPath).checkInPlace(present, [&check](const QList<StagedCopy::Staged> &files, const QString &scratch) {
            return check.checkAll(files, scratch);
        });
    // A local folder with no room for the check says nothing about the program.
    if (refused && refused->index >= 0)
        return refused;
    return std::nullopt;
}

QString CopyDownDriver::crashMarkPath(const QString &localPath, const QString &codeFile)
{
    return withSlash(localPath) + crashMarkName(codeFile);
}

Status CopyDownDriver::noteCrashedRun(const QString &localPath, const QString &codeFile, const QString &how)
{
    const QString mark = crashMarkPath(localPath, codeFile);
    const auto notWritten = [&](const QString &why) {
        return Err(QStringLiteral("The program \"%1\" ended abnormally, and the mark \"%2\" that has the next start check it "
                                  "again cannot be written: %3")
                       .arg(withSlash(localPath) + codeFile, mark, why));
    };
    const Result<files::FolderHandle> folder = localFolder(localPath);
    if (!folder)
        return notWritten(folder.errorText());
    const QByteArray note = how.toUtf8() + '\n';
    const Result<int> written = folder.value().replaceWithNew(crashMarkName(codeFile), [&note](int fd) {
        return files::writeAll(fd, note) ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    });
    if (!written)
        return notWritten(written.errorText());
    ::close(written.value());
    return {};
}

std::optional<FileIdentity> CopyDownDriver::crashMark(const QString &localPath, const QString &codeFile)
{
    const Result<files::FolderHandle> folder = localFolder(localPath);
    if (!folder)
        return std::nullopt;
    // Read from the open mark, as the clearing compares it: the identity with every mark of its
    // file system.
    const Result<int> mark = folder.value().openRead(crashMarkName(codeFile));
    if (!mark)
        return std::nullopt;
    const FileIdentity read = identityOfOpenFile(mark.value());
    ::close(mark.value());
    if (read.isNull())
        return std::nullopt;
    return read;
}

void CopyDownDriver::clearCrashMark(const QString &localPath, const QString &codeFile, const FileIdentity &read)
{
    const Result<files::FolderHandle> folder = localFolder(localPath);
    if (!folder)
        return;
    (void)folder.value().removeIf(crashMarkName(codeFile), [&read](int fd) { return identityOfOpenFile(fd) == read; });
}

void CopyDownDriver::putBackMixedSet(const QString &localPath) const
{
    const StagedCopy::PutBack done = StagedCopy::putBackMixedSet(localPath);
    const QString folder = withSlash(localPath);
    if (!done.setAside.isEmpty())
        m_context.messages().LogWarning(done.setAside);
    if (!done.error.isEmpty()) {
        m_context.messages().LogWarning(QStringLiteral("The files in \"%1\" are half replaced by a copy-down that was cut off, "
                                                       "and the files of the last working set cannot be put back: %2")
                                            .arg(folder, done.error));
        return;
    }
    if (done.outcome == StagedCopy::PutBack::Outcome::PutBack)
        m_context.messages().LogWarning(StagedCopy::putBackText(folder, QStringLiteral(", and it could not be completed from the server"),
                                                                done.restored, done.left));
    if (done.notStarted)
        putBackUnlessStarting(localPath, *done.notStarted);
}

void CopyDownDriver::putBackUnlessStarting(const QString &localPath, const StagedCopy::PlacedSet &set) const
{
    // The set's program is started as the check starts a copy, in its place: the loader loads
    // what it will load at the run, and a program it refuses does none of its work.
    QStringList relatives = set.places;
    const QString codeFile = m_context.settings().Get_Codefile();
    if (!codeFile.isEmpty() && isInsideEntry(codeFile) && !relatives.contains(codeFile))
        relatives << codeFile;
    const std::optional<StagedCopy::Refusal> refused = checkLocalSet(localPath, relatives, Wholeness::Started);
    if (!refused)
        return;
    // Where each place still holds the very copy placed, and those copies are the release as the
    // settings list it now, the release is what does not start, not a file changed here since: it is
    // noted as refused, unless the cause lies on this computer.
    std::optional<RefusedRecord::Note> note;
    if (!refused->here) {
        if (const std::optional<QList<RefusedRecord::Source>> release = sourcesAsPlaced(localPath, set)) {
            CopyDownMethods listing(m_context);
            const StartUpSettings &settings = m_context.settings();
            const QString server = settings.Get_ServerPathSlash(settings.Get_ServerSystemPath());
            const QString trigger = server + settings.Get_TriggerFile();
            QStringList copied;
            for (const RefusedRecord::Source &source : *release)
                copied << source.path;
            const QStringList listed = listing.releaseSources(server);
            if (std::all_of(listed.cbegin(), listed.cend(), [&](const QString &file) { return copied.contains(file); }) &&
                std::all_of(copied.cbegin(), copied.cend(), [&](const QString &file) { return listed.contains(file) || file == trigger; }))
                note = RefusedRecord::Note{listing.releaseNamed(server), refused->reason, *release, refused->local};
        }
    }
    const StagedCopy::PutBack done = StagedCopy::putBackNotStarted(localPath, set);
    if (!done.setAside.isEmpty())
        m_context.messages().LogWarning(done.setAside);
    // A set that a copy-down has placed since is not the one refused.
    if (done.outcome != StagedCopy::PutBack::Outcome::PutBack && done.error.isEmpty())
        return;
    QString text = QStringLiteral("The files put in place in \"%1\" by the last copy-down have not started: %2 ")
                       .arg(withSlash(localPath), refused->reason);
    if (!done.error.isEmpty())
        text += QStringLiteral("The files of the last working set cannot be put back: %1").arg(done.error);
    else
        text += StagedCopy::putBackList(QStringLiteral("The files of the last working set are put back"), done.restored, done.left);
    // Only a set put back whole leaves the working set in place: one that could not be put back is
    // checked again at the next start.
    if (note && done.error.isEmpty())
        text += noteRefusedRelease(localPath, *note);
    m_context.messages().LogWarning(text);
}

QString CopyDownDriver::noteRefusedRelease(const QString &localPath, const RefusedRecord::Note &note)
{
    const Result<files::FolderHandle> folder = openTopFolder(localPath);
    const Status noted = folder ? RefusedRecord::write(folder.value(), note) : Status(folder.error());
    return noted ? QStringLiteral(" This release is not copied down again until one of its files on the server, their list, the "
                                  "server folder or what it needs of this computer changes.")
                 : QStringLiteral(" That this release was refused cannot be noted (%1): the next start copies it down again.")
                       .arg(noted.errorText());
}

std::optional<QList<RefusedRecord::Source>> CopyDownDriver::sourcesAsPlaced(const QString &localPath,
                                                                           const StagedCopy::PlacedSet &set)
{
    const Result<files::FolderHandle> folder = openTopFolder(localPath);
    if (!folder)
        return std::nullopt;
    const FromRecord::Found record = FromRecord::read(folder.value());
    QList<RefusedRecord::Source> sources;
    for (qsizetype i = 0; i < set.places.size(); ++i) {
        const auto origin = std::find_if(record.origins.cbegin(), record.origins.cend(), [&](const FromRecord::Origin &each) {
            return each.relative == set.places.at(i) && each.copy == set.placed.at(i);
        });
        if (origin == record.origins.cend())
            return std::nullopt;
        const Result<Place> place = placeBelow(folder.value(), origin->relative);
        if (!place)
            return std::nullopt;
        const NamedFile now = namedFile(place.value().folder, place.value().name);
        if (now.kind != NamedFile::Kind::File || now.identity != origin->copy || now.size != origin->copySize ||
            now.modifiedNs != origin->copyModifiedNs)
            return std::nullopt;
        sources << RefusedRecord::Source{origin->source, origin->state};
    }
    if (sources.isEmpty())
        return std::nullopt;
    return sources;
}

bool CopyDownDriver::refusedRelease(const QString &serverPath, const QString &localPath)
{
    const Result<files::FolderHandle> folder = openTopFolder(localPath);
    if (!folder)
        return false;
    const std::optional<RefusedRecord::Note> note = RefusedRecord::read(folder.value());
    // The settings name another release now (another server folder, list or method).
    const bool named = note && note->release == CopyDownMethods(m_context).releaseNamed(serverPath);
    // What the release drew on of this computer has changed: a library installed or replaced, a
    // folder or variable that leads the loader to its libraries.
    const bool sameHere = note && std::all_of(note->local.cbegin(), note->local.cend(), [](const LocalStanding &standing) {
                              return LocalStanding::of(standing.what) == standing;
                          });
    if (!named || !sameHere) {
        // One that does not count (not the launcher's own, damaged) is of no more use either.
        (void)folder.value().remove(RefusedRecord::fileName());
        return false;
    }
    QStringList paths;
    QList<QByteArray> states;
    for (const RefusedRecord::Source &source : note->files) {
        paths << source.path;
        states << source.state.text();
    }
    const std::optional<bool> same = m_context.share().run(
        QStringLiteral("looking at the files of the release refused before"),
        [](const ShareAccess::Alive &alive, const QStringList &shareFiles, const QList<QByteArray> &refused) {
            for (qsizetype i = 0; i < shareFiles.size(); ++i) {
                const std::optional<ShareFileState> state = ShareFileState::of(shareFiles.at(i));
                alive();
                if (!state || state->text() != refused.at(i))
                    return false;
            }
            return true;
        },
        paths, states);
    // A share that does not answer has said so; the copy-down that follows asks it nothing more.
    if (!same)
        return false;
    if (!*same) {
        (void)folder.value().remove(RefusedRecord::fileName());
        return false;
    }
    m_context.messages().LogLine(
        QStringLiteral("The release in \"%1\" is not copied down: it was refused at an earlier start (%2), and its files there, "
                       "their list and what it needs of this computer stand as they did then (\"%3\" notes it).")
            .arg(withSlash(serverPath.trimmed()), QString(note->reason).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                 folder.value().filePath(RefusedRecord::fileName())));
    return true;
}

CopyDownDriver::CrashCheck CopyDownDriver::checkAfterCrash(const QString &serverPath, const QString &localPath,
                                                           const QString &codeFile)
{
    const LauncherMessages &messages = m_context.messages();
    const QString local = withSlash(localPath);
    const QString ended = QStringLiteral("The program \"%1\" ended abnormally at its last run. ").arg(local + codeFile);
    CopyDownMethods methods(m_context);
    const QList<CopyDownMethods::ListedFile> set = methods.listedFiles(serverPath, codeFile);
    QStringList relatives;
    QStringList sources;
    for (const CopyDownMethods::ListedFile &file : set) {
        relatives << file.relative;
        sources << file.source;
    }
    // The share's copies are compared on the share's side of the wait.
    const std::optional<Compared> compared = m_context.share().run(
        QStringLiteral("comparing the program's files with its copies"),
        [](const ShareAccess::Alive &alive, const QStringList &shareFiles, const QStringList &places, const QString &copies) {
            Compared found;
            for (qsizetype i = 0; i < shareFiles.size(); ++i) {
                if (!files::fileExists(shareFiles.at(i))) {
                    found.unread << shareFiles.at(i);
                    continue;
                }
                if (!files::sameContent(copies + places.at(i), shareFiles.at(i), alive))
                    found.differing << places.at(i);
            }
            return found;
        },
        sources, relatives, local);
    if (!compared)
        return CrashCheck::Failed;
    const QStringList &differing = compared->differing;
    const QStringList &unread = compared->unread;
    if (!differing.isEmpty()) {
        const int method = m_context.settings().Get_CopyDownMethod();
        if (method != 2 && method != 3)
            return CrashCheck::CopyDown;
        messages.LogWarning(ended + QStringLiteral("These of its files are not the server's copies and are copied down "
                                                   "again: %1.")
                                        .arg(differing.join(QStringLiteral(", "))));
        // One still being written on the share keeps the mark, quietly: a later start brings it down.
        if (!methods.CopyDown_Again(serverPath, localPath, differing))
            return methods.heldBack() ? CrashCheck::Kept : CrashCheck::Failed;
    }
    if (const std::optional<StagedCopy::Refusal> refused = checkLocalSet(localPath, relatives, Wholeness::Checked)) {
        messages.LogWarning(ended + refused->reason + QStringLiteral(" It is checked again at the next start."));
        return CrashCheck::Kept;
    }
    if (!unread.isEmpty()) {
        messages.LogWarning(ended + QStringLiteral("It cannot be compared with the server's copy: %1 cannot be read. It "
                                                   "is checked again at the next start.")
                                        .arg(unread.join(QStringLiteral(", "))));
        return CrashCheck::Kept;
    }
    if (differing.isEmpty())
        messages.LogWarning(ended + QStringLiteral("Its files are the server's copies and it starts, so it is run again as it is."));
    return CrashCheck::Sound;
}

void CopyDownDriver::Get_CopyDownMsgs(QString &complete, QString &failed, bool display)
{
    const StartUpSettings &settings = m_context.settings();
    const QString announcement = settings.Get_Message(QStringLiteral("msgCodeFileToBeCopiedDown"));
    complete = settings.Get_Message(QStringLiteral("msgInstallationComplete"));
    failed = settings.Get_Message(QStringLiteral("msgInstallationFailed"));
    if (!announcement.isEmpty() && display)
        m_context.messages().ShowWarning(announcement);
}

void CopyDownDriver::CopyDown_OnLine(const QString &serverPath, const QString &localPath, const QString &codeFile,
                                     const QString &user, const QString &password, bool onLine, bool release)
{
    Q_UNUSED(serverPath);
    Q_UNUSED(localPath);
    Q_UNUSED(codeFile);
    Q_UNUSED(user);
    Q_UNUSED(password);
    Q_UNUSED(release);
    if (m_context.messages().debugMode())
        m_context.messages().ShowBox(QStringLiteral("On Line YN: ") + (onLine ? QStringLiteral("-1") : QStringLiteral("0")));
    OnLineUpdate(m_context).OnLine_UpdateCheck();
}

bool CopyDownDriver::CopyDown_Latest(const QString &serverPath, const QString &localPath, const QString &codeFile,
                                     const QString &user, const QString &password, bool onLine, bool release)
{
    const StartUpSettings &settings = m_context.settings();
    const LauncherMessages &messages = m_context.messages();

    const bool display = settings.Get_DisplayCopyDownMsgYN();
    const int method = settings.Get_CopyDownMethod();
    const QString localTrigger = localTriggerPath(localPath);
    const QString serverTrigger = settings.Get_ServerPathSlash(settings.Get_ServerSystemPath()) + settings.Get_TriggerFile();
    const QString upToDateMethod = settings.Get_IsUpToDateMethod();

    if (onLine) {
        CopyDown_OnLine(serverPath, localPath, codeFile, user, password, onLine, release);
        messages.ShowMessage(false);
        return true;
    }

    // What a launcher killed during an earlier copy-down left in the local folder goes first.
    StagedCopy::removeAbandoned(localPath);

    bool upToDate = true;
    bool workspaceError = false;
    m_sameVersion = false;
    if (release && serverTrigger != localTrigger) {
        bool numeric = false;
        (void)upToDateMethod.trimmed().toDouble(&numeric);
        if (!numeric)
            messages.ShowWarning(QStringLiteral("Type mismatch: IsUpToDateMethod \"%1\"").arg(upToDateMethod));
        upToDate = readsTriggerFile(upToDateMethod)
                       ? IsUpToDate(localTrigger, serverTrigger)
                       : IsUpToDate_Method2(codeFile, serverPath, localPath, user, password, workspaceError);
    }
    // A program that crashed at its last run is checked again, whichever way the versions are compared.
    const std::optional<FileIdentity> crashed = codeFile.isEmpty() ? std::nullopt : crashMark(localPath, codeFile);
    if (release && upToDate && !workspaceError && crashed && serverTrigger != localTrigger) {
        switch (checkAfterCrash(serverPath, localPath, codeFile)) {
        case CrashCheck::Sound:
            clearCrashMark(localPath, codeFile, *crashed);
            break;
        case CrashCheck::Kept:
            break;
        case CrashCheck::Failed:
            messages.ShowMessage(false);
            return false;
        case CrashCheck::CopyDown:
            upToDate = false;
            break;
        }
    }
    // A copy placed from a file of the share that has changed since (a file taken while it was
    // still being written, finished later at the same version) is brought down again.
    if (release && upToDate && m_sameVersion && !workspaceError && !crashed && serverTrigger != localTrigger &&
        !m_context.share().stalled() && (method == 2 || method == 3)) {
        QString note;
        const std::optional<QStringList> changed = StagedCopy::changedOnShare(localPath, &m_context.share(), note);
        if (!note.isEmpty())
            messages.LogWarning(note);
        // Of those, the files the set still lists come down again.
        QStringList again;
        CopyDownMethods listing(m_context);
        if (changed && !changed->isEmpty()) {
            for (const CopyDownMethods::ListedFile &file : listing.listedFiles(serverPath, codeFile)) {
                if (changed->contains(file.relative))
                    again << file.relative;
            }
        }
        if (!again.isEmpty()) {
            messages.LogWarning(QStringLiteral("These files in \"%1\" were copied from files of the server that have changed since, "
                                               "at the same version: %2. They are copied down again once the server's files "
                                               "have stood unchanged.")
                                    .arg(withSlash(localPath), again.join(QStringLiteral(", "))));
            if (!listing.CopyDown_Again(serverPath, localPath, again) && !listing.heldBack()) {
                messages.ShowMessage(false);
                return false;
            }
        }
    }
    // A share that stopped answering has said so; the local copy starts as it is.
    if (m_context.share().stalled()) {
        messages.ShowMessage(false);
        return false;
    }
    if (messages.debugMode())
        messages.ShowBox(QStringLiteral("fIsUptoDateYN% : ") + (upToDate ? QStringLiteral("-1") : QStringLiteral("0")));
    if (workspaceError) {
        messages.ShowMessage(false);
        return false;
    }
    if (upToDate) {
        messages.ShowMessage(false);
        return true;
    }

    // A release that could not start, as a copy before it was placed or where it was placed, is not
    // copied down again, nor said more of than a line of the log, while the settings name it as they
    // did, its files on the share stand as they were copied and what it drew on of this computer
    // stands as it did.
    if ((method == 2 || method == 3) && refusedRelease(serverPath, localPath)) {
        messages.ShowMessage(false);
        return true;
    }

    QString complete;
    QString failed;
    Get_CopyDownMsgs(complete, failed, display);
    CopyDownMethods methods(m_context);
    bool copied = true;
    bool ran = true; // a method that copies ran
    QString resultText;
    switch (method) {
    case 1:
        copied = methods.CopyDown1(localPath, codeFile);
        resultText = copied ? complete : failed;
        break;
    case 2:
        copied = methods.CopyDown2_Files(serverPath, localPath, serverTrigger, localTrigger);
        resultText = copied ? complete : failed;
        break;
    case 3:
        messages.ShowMessage(true, QStringLiteral("Copying down latest version.."));
        copied = methods.CopyDown3_All(serverPath, localPath);
        resultText = copied ? complete : failed;
        break;
    default:
        ran = false;
        break;
    }

    // A share that stopped answering is told of by the start, once.
    if (!copied && m_context.share().stalled()) {
        messages.ShowMessage(false);
        return false;
    }
    // A release still being written on the share waits for a later start: the log says which file,
    // and the start goes on with the local copy as it is, without a word to the user.
    if (!copied && methods.heldBack()) {
        messages.ShowMessage(false);
        return true;
    }
    // A program that crashed is taken for sound again only once a copy-down has replaced it.
    if (ran && copied && crashed)
        clearCrashMark(localPath, codeFile, *crashed);
    if (copied) {
        messages.ShowMessage(true, QStringLiteral("Copying down latest version...."));
        m_context.waiter().zWait(settings.Get_WaitSecs());
    }
    if (!resultText.isEmpty())
        messages.ShowBox(resultText + QStringLiteral(". Press any key to continue"));
    messages.ShowMessage(false);
    return copied;
}

} // namespace zym
