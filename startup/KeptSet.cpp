// KeptSet: the files a copy-down of several files replaced, kept aside in the target folder until the new set has started, and put back when the copy was cut off.
#include "startup/KeptSet.h"

#include "platform/files/FileOps.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zym {

namespace {

// The set lies inside the target folder so that files can enter it by hard link and leave it by
// rename, neither of which works across file systems.
const QString kKeptFolder = QStringLiteral(".copydown.kept");
const QString kList = QStringLiteral("set");
// Handed to OwnRecord both when the list is written and when it is read; write() and read() must
// agree on it as they must on the order of the fields.
const QByteArray kListKind("kept-set 2");
constexpr qint64 kListBound = 256 * 1024;

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The form admits no "/", so a name from the list cannot lead out of the set's folder. At most
// nine digits keep the number within an int when read() takes it apart.
bool isKeptName(const QString &name)
{
    static const QRegularExpression form(QStringLiteral("^old-[0-9]{1,9}$"));
    return form.match(name).hasMatch();
}

} // namespace

QString KeptSet::keptFolderName() { return kKeptFolder; }

QString KeptSet::setAsidePrefix() { return kKeptFolder + QStringLiteral(".set-aside-"); }

// Ends in one of three states: a set that was read, a new empty one, or, without make, no open
// set, which exists() tells. A set that is not taken is not an error as long as it can be renamed
// out of the way; only a failed rename or folder access is.
Result<KeptSet> KeptSet::open(const QString &targetFolder, bool make)
{
    KeptSet set;
    ZYM_TRY_ASSIGN(set.m_target, openTopFolder(targetFolder));
    ZYM_TRY_ASSIGN(const std::optional<files::FolderHandle::Entry> there, set.m_target.look(kKeptFolder));
    if (there && there->kind != files::FolderHandle::Entry::Kind::Folder) {
        ZYM_TRY(set.setAsideNow(QStringLiteral("it is not a folder")));
    } else if (there) {
        ZYM_TRY_ASSIGN(set.m_kept, set.m_target.folder(kKeptFolder));
        // A launcher killed while it wrote the list leaves the file it was writing under a
        // temporary name of its own: that file is the launcher's, not one that someone put there.
        set.m_kept.removeTemporariesOfEndedRuns();
        if (const Status read = set.read(); !read) {
            // Everything goes back to "no set" before the folder is renamed. The handle above all
            // must be closed: exists() goes by it, and the step below makes a fresh folder only
            // when it is not open.
            set.m_kept = files::FolderHandle();
            set.m_entries.clear();
            set.m_listed = false;
            set.m_placed = false;
            ZYM_TRY(set.setAsideNow(read.errorText()));
        }
    }
    if (!set.exists() && make) {
        ZYM_TRY_ASSIGN(set.m_kept, set.m_target.folder(kKeptFolder, files::FolderHandle::Make::Yes));
    }
    return set;
}

Status KeptSet::setAsideNow(const QString &why)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // The names tried are the time stamp alone, then the stamp with "-1" up to "-99", for sets put
    // aside within the same second.
    for (int n = 0; n < 100; ++n) {
        const QString name = setAsidePrefix() + stamp + (n == 0 ? QString() : QStringLiteral("-%1").arg(n));
        // RENAME_NOREPLACE makes the rename fail with EEXIST when the name is taken, so an earlier
        // set put aside is not overwritten. Any other error would meet the next name as well and
        // ends the search.
        if (::renameat2(m_target.fd(), QFile::encodeName(kKeptFolder).constData(), m_target.fd(),
                        QFile::encodeName(name).constData(), RENAME_NOREPLACE) == 0) {
            m_setAside = QStringLiteral("The kept set \"%1\" is not the one this launcher keeps: %2. It is set aside as \"%3\" "
                                        "as it stands; nothing it names is put back or removed.")
                             .arg(m_target.filePath(kKeptFolder), why, m_target.filePath(name));
            return {};
        }
        if (errno != EEXIST)
            break;
    }
    return Err(QStringLiteral("The kept set \"%1\" is not the one this launcher keeps (%2), and it cannot be set aside: %3")
                   .arg(m_target.filePath(kKeptFolder), why, systemError(errno)));
}

// Takes the list whole or not at all: entries are gathered in a local list, and the members change
// only after every line has passed. One bad line makes open() put the whole set aside.
Status KeptSet::read()
{
    const OwnRecord::Read found = OwnRecord::read(m_kept, kList, kListKind, kListBound);
    const QString list = m_kept.filePath(kList);
    if (found.state == OwnRecord::State::Missing) {
        // A set whose copy was cut off before its list was written holds nothing yet; one that holds
        // files without a list holds what the launcher did not keep.
        const Result<QStringList> names = m_kept.names();
        if (!names)
            return Status(names.error());
        if (!names.value().isEmpty())
            return Err(QStringLiteral("it holds files but no list of them"));
        return {};
    }
    if (found.state != OwnRecord::State::Own)
        return Err(QStringLiteral("its list \"%1\" is not taken: %2").arg(list, found.reason));
    const QList<QByteArray> lines = found.body.split('\n');
    const auto notWritten = [&list] { return Err(QStringLiteral("its list \"%1\" holds a line the launcher does not write").arg(list)); };
    if (lines.isEmpty() || (lines.first() != "state placing" && lines.first() != "state placed"))
        return notWritten();
    QList<KeptEntry> entries;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            continue;
        // The fields are the placed identities, the kept identity, the kept name and the place. A
        // space in a place does not add a field, since write() percent-encodes it: "A/my file.txt"
        // stands as "A%2Fmy%20file.txt".
        const QList<QByteArray> fields = lines.at(i).split(' ');
        if (fields.size() != 4)
            return notWritten();
        KeptEntry entry;
        entry.placed = identitiesFromField(fields.at(0));
        const QList<FileIdentity> kept = identitiesFromField(fields.at(1));
        entry.keptName = fields.at(2) == "-" ? QString() : QString::fromUtf8(fields.at(2));
        entry.relative = QUrl::fromPercentEncoding(fields.at(3));
        // Either the place was empty, and the line holds neither a name nor an identity, or a file
        // was kept, and it holds one name of the launcher's form with exactly one identity. A
        // mixture is refused.
        const bool keptRight = entry.keptName.isEmpty() ? kept.isEmpty() : (isKeptName(entry.keptName) && kept.size() == 1);
        // An entry without a placed identity could not show which file is the copy's own, and a
        // place that cannot be reached below the target folder must not be acted on.
        if (entry.placed.isEmpty() || !keptRight || !placeBelow(m_target, entry.relative).ok())
            return notWritten();
        if (!kept.isEmpty())
            entry.kept = kept.first();
        entries << entry;
    }
    m_entries = entries;
    m_listed = true;
    m_placed = lines.first() == "state placed";
    // Drops the four characters of "old-"; a name of another form counts as 0 and does not move
    // the counter.
    const auto number = [](const QString &name) { return isKeptName(name) ? name.mid(4).toInt() : 0; };
    for (const KeptEntry &entry : std::as_const(m_entries))
        m_lastNumber = std::max(m_lastNumber, number(entry.keptName));
    // The folder is searched as well as the list, because keep() can add a file before the list
    // that names it is written. With "old-3" listed and "old-5" in the folder, the next name is
    // "old-6".
    for (const QString &name : m_kept.names().valueOr({}))
        m_lastNumber = std::max(m_lastNumber, number(name));
    return {};
}

// The pointer leads into the entries themselves and holds only until the list of entries is
// changed; null when no entry has that place.
KeptEntry *KeptSet::entry(const QString &relative)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const KeptEntry &entry) { return entry.relative == relative; });
    return found == m_entries.end() ? nullptr : &*found;
}

NamedFile KeptSet::atPlace(const QString &relative) const
{
    const Result<Place> place = placeBelow(m_target, relative);
    return place ? namedFile(place.value().folder, place.value().name) : NamedFile{};
}

bool KeptSet::keptIsThere(const KeptEntry &entry) const
{
    if (entry.keptName.isEmpty())
        return false;
    const NamedFile kept = namedFile(m_kept, entry.keptName);
    return (kept.kind == NamedFile::Kind::File || kept.kind == NamedFile::Kind::Link) && kept.identity == entry.kept;
}

// Only counts up from the highest number read() found; it does not look into the folder.
QString KeptSet::nextName() { return QStringLiteral("old-%1").arg(++m_lastNumber); }

// The caller sets the entry's kept name and identity beforehand. The file is hard-linked, not
// moved, so its place is not empty for a moment, and the old file lives on in the set when a new
// one is renamed over the place.
Status KeptSet::keep(const KeptEntry &entry)
{
    ZYM_TRY_ASSIGN(const Place place, placeBelow(m_target, entry.relative));
    const QByteArray kept = QFile::encodeName(entry.keptName);
    // Without flags linkat does not follow a symbolic link: the link itself is kept. A kept name
    // already in use makes the call fail and overwrites nothing.
    if (::linkat(place.folder.fd(), QFile::encodeName(place.name).constData(), m_kept.fd(), kept.constData(), 0) != 0)
        return Err(systemError(errno));
    // The place may have taken another file since it was looked at: only the file named is kept.
    if (!keptIsThere(entry)) {
        ::unlinkat(m_kept.fd(), kept.constData(), 0);
        return Err(QStringLiteral("\"%1\" changed while it was being kept").arg(entry.relative));
    }
    return {};
}

void KeptSet::drop(const QString &keptName) { (void)m_kept.remove(keptName); }

// Each entry must have at least one placed identity, or read() will refuse the whole list later.
Status KeptSet::write(bool placed)
{
    QByteArray body = "state " + QByteArray(placed ? "placed" : "placing") + '\n';
    for (const KeptEntry &entry : std::as_const(m_entries)) {
        // For a place that was empty both the kept identity and the kept name are written as "-",
        // which keeps the line at the four fields read() asks for.
        body += identitiesField(entry.placed) + ' ' +
                (entry.keptName.isEmpty() ? QByteArray("-") : identitiesField({entry.kept})) + ' ' +
                (entry.keptName.isEmpty() ? QByteArray("-") : entry.keptName.toUtf8()) + ' ' +
                QUrl::toPercentEncoding(entry.relative) + '\n';
    }
    ZYM_TRY(OwnRecord::write(m_kept, kList, kListKind, body));
    // The flags follow only after the record is written, so after a failure they still tell what
    // was last written or read.
    m_listed = true;
    m_placed = placed;
    return {};
}

// Only the last placed identity counts, that of the latest copy; a file from an earlier copy makes
// the answer false. A set without entries answers true.
bool KeptSet::wholeInPlace() const
{
    return std::all_of(m_entries.cbegin(), m_entries.cend(), [this](const KeptEntry &entry) {
        const NamedFile now = atPlace(entry.relative);
        return now.kind != NamedFile::Kind::None && !entry.placed.isEmpty() && now.identity == entry.placed.last();
    });
}

// Goes through the entries backwards, the last one first. A place that cannot be handled is noted
// in left and the rest go on; a failed removal or rename stops the work and leaves the set and its
// list for another try. That try passes over places already done, since they are empty again or
// hold the kept file.
KeptPutBack KeptSet::putBack()
{
    KeptPutBack done;
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        const KeptEntry &entry = *it;
        const Result<Place> reached = placeBelow(m_target, entry.relative);
        if (!reached) {
            done.left << QStringLiteral("%1 (%2)").arg(entry.relative, reached.errorText());
            continue;
        }
        const Place &place = reached.value();
        const NamedFile now = namedFile(place.folder, place.name);
        // Any of the placed identities will do here, unlike in wholeInPlace(): a file left by an
        // earlier copy that did not start is the copy-down's as well.
        const bool copied = now.kind != NamedFile::Kind::None && entry.placed.contains(now.identity);
        if (entry.keptName.isEmpty()) {
            // The place was empty: a copy of the copy-down's own goes, and nothing else.
            if (now.kind == NamedFile::Kind::None)
                continue;
            if (!copied || now.kind != NamedFile::Kind::File) {
                done.left << QStringLiteral("%1 (not the copy-down's)").arg(entry.relative);
                continue;
            }
            // The identity is tested again on the opened file, because the place may have taken
            // another file since it was looked at above.
            const Status removed = place.folder.removeIf(place.name, [&](int fd) { return entry.placed.contains(identityOfOpenFile(fd)); });
            if (!removed) {
                done.error = QStringLiteral("\"%1\" cannot be removed: %2").arg(entry.relative, removed.errorText());
                return done;
            }
            done.restored << entry.relative;
            continue;
        }
        if (now.kind != NamedFile::Kind::None && now.identity == entry.kept)
            continue; // the kept file is in its place
        // The kept file is checked before the place is touched, so a copy is not replaced by
        // something that was not kept.
        const NamedFile kept = namedFile(m_kept, entry.keptName);
        if ((kept.kind != NamedFile::Kind::File && kept.kind != NamedFile::Kind::Link) || kept.identity != entry.kept) {
            done.left << QStringLiteral("%1 (its kept file is gone)").arg(entry.relative);
            continue;
        }
        if (now.kind != NamedFile::Kind::None && !copied) {
            done.left << QStringLiteral("%1 (neither the copy-down's nor the kept file stands there)").arg(entry.relative);
            continue;
        }
        // The rename replaces the copy in one step, so the place holds either the copy or the old
        // file, and it takes the kept name out of the set at the same time.
        if (::renameat(m_kept.fd(), QFile::encodeName(entry.keptName).constData(), place.folder.fd(),
                       QFile::encodeName(place.name).constData()) != 0) {
            done.error = QStringLiteral("\"%1\" cannot be put back: %2").arg(entry.relative, systemError(errno));
            return done;
        }
        done.restored << entry.relative;
    }
    // Reached also when some places were left as they are: the set ends with this pass, and only
    // an error above preserves it.
    remove();
    return done;
}

void KeptSet::remove()
{
    if (!exists())
        return;
    // Kept files go first, the list next and the folder last. If this is cut off midway, the list
    // still accounts for the files that remain; without it read() would refuse them as files
    // without a list.
    for (const KeptEntry &entry : std::as_const(m_entries)) {
        if (!entry.keptName.isEmpty())
            (void)m_kept.removeIf(entry.keptName, [&entry](int fd) { return identityOfOpenFile(fd) == entry.kept; });
    }
    if (m_listed)
        (void)m_kept.remove(kList);
    // From here exists() is false, whether or not the folder itself can be removed.
    m_kept = files::FolderHandle();
    // A folder that still holds files the launcher did not keep stays, and is set aside at its next opening.
    ::unlinkat(m_target.fd(), QFile::encodeName(kKeptFolder).constData(), AT_REMOVEDIR);
    m_entries.clear();
    m_listed = false;
    m_placed = false;
}

} // namespace zym
