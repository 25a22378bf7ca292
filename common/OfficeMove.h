// OfficeMove: the office's folders as the programs last found the settings naming them, and the paths of rows and plans read under the folders the settings name now once the office has moved.
#pragma once

#include "platform/base/Result.h"

#include <QList>
#include <QString>

namespace zym {

class Database;

// The folders the e-mail data file records (table OfficeFolder): what names each, and where it was.
// A path under a folder the settings named before is the same place in the office under the folder
// of its kind they name now: an office copied or moved to a new path, or a holding area moved to
// another disk, keeps each file at the same place below its folder.
class OfficeFolderMoves {
public:
    // Read from the e-mail data file; none where it keeps no record yet (or cannot be read).
    static OfficeFolderMoves read(Database &email);

    // The path as it reads now: under the folder of the same kind the settings name now where it
    // lies under a folder they named before (the deepest folder that holds it decides); else as it
    // is.
    QString placeNow(const QString &path) const;
    bool isEmpty() const { return m_folders.isEmpty(); }

private:
    struct Folder {
        QString kind;
        QString path; // "/" at its end
        bool inUse = false;
    };
    QList<Folder> m_folders;
};

// The statement that makes the table of the record where the data file lacks it, as the shipped
// schema defines it (CREATE TABLE IF NOT EXISTS).
QString officeFolderTableSql();

// Whether a record of the office's folders is made where the e-mail data file keeps none yet: a
// program that writes the file at that point anyway (the filer as it starts, the agent once a run's
// work is done) makes it; a step that must write nothing else until then follows a record made.
enum class FirstRecord { Make, Wait };

// Compares the office's folders as the settings name them now (Getf_OfficeFolders) with those the
// e-mail data file records, and records the change. Where a kind's folder has changed (the office
// or its holding area moved, and the settings with it), each e-mail whose row names its message
// file under the folder named before is made to name it at the same place under the folder named
// now; its attachments, which lie beside it or in its holding folder, follow. A row is left as it
// is only where its file still stands under the old folder and not under the new one: such a
// folder was not moved, only a new one named for what comes. Where the file keeps no record yet,
// one is made with FirstRecord::Make (the table too, where the file lacks it) and no row changes.
// Nothing is written while nothing has changed.
Status followMovedOfficeFolders(Database &email, FirstRecord first);
// The same on the program's e-mail data file (EmailDB); a failure is reported (ShowErr).
void followMovedOffice(FirstRecord first);

} // namespace zym
