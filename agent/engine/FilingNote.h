// FilingNote: an e-mail that stays unfiled for a reason that does not pass by itself, said once per run and kept on its row.
#pragma once

#include <QString>
#include <QtGlobal>

// An e-mail that cannot be filed as things stand (no folder set up for it, its file outside the
// places filing may take it from, no Action for it, a duplicate, ...) fails the same way on every
// run until someone changes its allocation or the settings. Such a failure is not an error of the
// run: it is written to the log and shown as a warning (silent under AUTO), never counted towards
// the run's error limit, so the other e-mails of the batch are still filed. The reason is kept in
// the row's FilingNote, where the filing screen's list can show it.
void emFiling_ReportUnfiled(qint32 emailId, const QString &text, const QString &note);

// Writes the e-mail's FilingNote: the note, or Null for an empty one. An e-mail data file from
// before the field was added (the filer's upgrade adds it) is passed over.
void Email_FilingNote_Update(qint32 emailId, const QString &note);
