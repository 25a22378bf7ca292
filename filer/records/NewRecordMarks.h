// NewRecordMarks: the records added for a dialog that is still open on them, noted in the work file, so that Cancel, and a filer that ended without closing the dialog, take them away only as they were added.
#pragma once

#include "platform/base/Result.h"
#include "platform/db/Database.h"

#include <QString>

namespace zym {

// A company or job is added the moment its dialog opens on it (a "<New Client>" node, a new job),
// and only the dialog's Save keeps it, its Cancel takes it away. While the dialog is open the
// record is noted in the workstation's work file with the whole row as it was added, and the rows
// that are its own parts (a company's group rows, a job's tasks); the note goes when the dialog
// closes having saved it or taken it away. Another workstation may save the record meanwhile (it
// is in that workstation's lists once added), and a filer killed meanwhile leaves the note: Cancel
// (zNewRecord_Cancel) and the next start (zNewRecords_TakeAwayStray) take the record away by one
// rule, only while it is exactly as noted and nothing refers to it.

// Notes the row (its table's key field = id), read through database, as added for a dialog about
// to open on it. The adder calls it inside the write that added the row, before its commit, so that
// the note holds the row as that write left it and no other write; the adder forgets the note when
// its write does not commit. The error says why it could not be noted.
Status noteNewRecordAdded(Database &database, const QString &table, const QString &keyField, qint32 id);
// The dialog opened on a row its caller added: notes the row as it stands now, unless its adder
// noted it already.
void noteNewRecordOpen(const QString &table, const QString &keyField, qint32 id);
// The dialog closed, the record saved or taken away.
void forgetNewRecordOpen(const QString &table, qint32 id);

// What Cancel did with the new record of its dialog.
enum class NewRecordCancel {
    TakenAway, // as it was added and unreferred, it went with its own rows (or was gone already)
    Kept,      // changed since it was added, or referred to: it stays whole, and one box said so
    NotNow,    // it could not be looked at now (its file held past the wait): reported; it stays
};
// Cancel (its button, Escape) of the dialog opened on a new record: the record is taken away, with
// its own rows, only while, under its file's write lock, it still holds exactly the row noted as
// added and nothing refers to it. Otherwise it stays whole and one box says why and where it is:
// its name and number as it stands now, and, when the row was changed since, when and by whom.
// The note goes unless the record could not be looked at.
NewRecordCancel zNewRecord_Cancel(const QString &table, const QString &keyField, qint32 id);

// At the start of the filing screen, for each note left: a record that still holds exactly the row
// as it was added and that nothing refers to is taken away; one that was changed since or that
// other records refer to is kept. One box tells each by its name, and where a kept one is found;
// a record already gone is forgotten without a word.
void zNewRecords_TakeAwayStray();

// The row and its own rows as one text, its fields by name: what the note keeps and the take-away
// compares. Empty when there is no such row.
Result<QString> newRecordRowText(Database &database, const QString &table, const QString &keyField, qint32 id);

} // namespace zym
