// NewRecordMarks: the records added for a dialog that is still open on them, noted in the work file, so that a filer that ended without closing the dialog takes them away at its next start.
#pragma once

#include "platform/base/Result.h"
#include "platform/db/Database.h"

#include <QString>

namespace zym {

// A company or job is added the moment its dialog opens on it (a "<New Client>" node, a new job),
// and only the dialog's Save keeps it, its Cancel takes it away. While the dialog is open the
// record is noted in the workstation's work file with the whole row as it was added; the note goes
// when the dialog closes having saved it or taken it away. A filer killed meanwhile leaves the
// note, and its next start (zNewRecords_TakeAwayStray) finds the record by it.

// Notes the row (its table's key field = id) as added for a dialog now open on it.
void noteNewRecordOpen(const QString &table, const QString &keyField, qint32 id);
// The dialog closed, the record saved or taken away.
void forgetNewRecordOpen(const QString &table, qint32 id);
// At the start of the filing screen, for each note left: a record that still holds exactly the row
// as it was added and that nothing refers to is taken away; one that was changed since or that
// other records refer to is kept. One box tells each by its name, and where a kept one is found;
// a record already gone is forgotten without a word.
void zNewRecords_TakeAwayStray();

// The row as one text, its fields by name: what the note keeps and the start compares. Empty when
// there is no such row.
Result<QString> newRecordRowText(Database &database, const QString &table, const QString &keyField, qint32 id);

} // namespace zym
