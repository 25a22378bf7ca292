// EmailPreview: what the filing screen's preview pane shows of an e-mail, and where its saved message file lies.
#pragma once

#include <QString>
#include <QtGlobal>

namespace zym {

// The message text of the e-mail's work-list row with its line breaks tidied (strTidyLineBreaks);
// empty when the row is missing or holds no text.
QString previewBodyText(qint32 emailId);

// Why the agent's last filing left the e-mail unfiled (Email.FilingNote); empty when it gave none.
QString previewFilingNote(qint32 emailId);

// The e-mail's saved message file as its Email row holds it now: EmailDocPath and EmailDocFileName
// joined as they stand (a missing value as an empty text).
QString emailMessageFile(qint32 emailId);

// Whether a message file taken from an e-mail row may be handed to the mail program: it must lie
// inside the holding area or one of the document folders, so a row that names any other file
// opens nothing. A file that is there is judged by where it really lies, its links (and the
// folders') resolved, so a link inside the folders to a file elsewhere opens nothing either.
bool messageFileInsideItsFolders(const QString &path);

} // namespace zym
