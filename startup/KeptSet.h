// KeptSet: the files a copy-down of several files replaced, kept aside in the target folder until the new set has started, and put back when the copy was cut off.
#pragma once

#include "common/FileIdentity.h"
#include "platform/base/Result.h"
#include "platform/files/FolderHandle.h"
#include "startup/OwnFiles.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zym {

// One place of a copy of several files: what it puts there, and the file it replaces, kept aside.
struct KeptEntry {
    QString relative; // the place below the target folder (folder names and the file's name, apart by "/")
    QString keptName; // the kept file's name in the kept set; empty when the place was empty
    FileIdentity kept;
    // What copies put there: the one of this copy last, and before it those of copies whose sets
    // have not started (their files are the copy-down's as well).
    QList<FileIdentity> placed;
};

// What a put-back found and did.
struct KeptPutBack {
    QStringList restored; // the places whose kept file went back, or whose copy went
    QStringList left;     // the places left as they are, each with why
    QString error;        // why the put-back stopped, when it did
};

// The kept set is the launcher's own, as its other records are: a folder of the target folder
// (keptFolderName) that holds, under names of its own, the files that a copy of several files
// replaced, and the list of its places. The list counts only while it is the very file written
// there, whole (OwnRecord); each of its places is reached from the target folder with no link
// followed, and a kept file is put back, and a placed one removed, only while it is the very file
// the list names. A list that does not count (cut off, changed, copied,
// planted) is set aside with the whole set, untouched, under a name that says so; nothing it names
// is put back or removed. The file a launcher killed while it wrote the list left under its own
// temporary name (FileOps.h) is the launcher's own, and goes when the set is opened. Everything is
// read and changed under the target folder's lock, which the caller holds.
class KeptSet {
public:
    static QString keptFolderName();
    // The prefix of the names under which sets are set aside in the target folder.
    static QString setAsidePrefix();

    // The target folder's kept set; with make, made when there is none. A set whose list does not
    // count is set aside first (setAside() then says so), and an empty one is opened or made in its
    // place.
    static Result<KeptSet> open(const QString &targetFolder, bool make);

    bool exists() const { return m_kept.isOpen(); }
    // Whether the set holds a list (of a copy that began to put files in place).
    bool listed() const { return m_listed; }
    bool placed() const { return m_placed; }
    const QString &setAside() const { return m_setAside; }
    QList<KeptEntry> &entries() { return m_entries; }
    const QList<KeptEntry> &entries() const { return m_entries; }
    const files::FolderHandle &target() const { return m_target; }

    KeptEntry *entry(const QString &relative);
    // What stands at a place now; Kind::None also for a place that cannot be reached.
    NamedFile atPlace(const QString &relative) const;
    // Whether the entry's kept file is still the very file kept.
    bool keptIsThere(const KeptEntry &entry) const;
    // A new name in the set for a file to keep.
    QString nextName();
    // Keeps the file at the entry's place under its kept name, as the very file the entry names.
    Status keep(const KeptEntry &entry);
    void drop(const QString &keptName);

    Status write(bool placed);
    // Whether every place holds what the copy put there.
    bool wholeInPlace() const;
    // Puts each kept file back in its place, and takes away each file the copy put in a place that
    // was empty, each only while it is the very file; a place that holds a file neither the copy's
    // nor the kept one is left as it is. The set goes once nothing is left to do.
    KeptPutBack putBack();
    // Removes the kept files (each only while it is the very file kept), the list and the set's folder.
    void remove();

private:
    Status read();
    Status setAsideNow(const QString &why);

    files::FolderHandle m_target;
    files::FolderHandle m_kept;
    QList<KeptEntry> m_entries;
    bool m_listed = false;
    bool m_placed = false;
    QString m_setAside;
    int m_lastNumber = 0;
};

} // namespace zym
