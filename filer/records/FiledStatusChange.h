// FiledStatusChange: which changes of an e-mail's filed status, and of the fields it was filed by, its record dialog may save by itself.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace zym {

// Why the e-mail's record may not take the filed status chosen in place of the one it was loaded
// with; empty when it may. Filed (2) stands for what filing did: the document in its company or
// job folder, its action, its message in the store's folder. Only Unfile takes those back and only
// the agent's filing makes them, so the status never goes to or from Filed without them.
QString filedStatusChangeRefusal(qint32 loaded, qint32 chosen);

// The fields of an Email row that its filing went by: where the document and the action went
// (company, contact, job, discipline), what the file was named after (the topic), whether it was
// filed at all (personal, junk) and the filing's own marks. They are the fields the list's
// allocation save keeps for a filed e-mail.
const QStringList &filingFields();

// Why a change of the field may not be saved on an e-mail whose filed status stands at status
// when the change would be written; empty when it may. While the e-mail is filed, what it was
// filed by changes only once Unfile has taken its filing back: the row never says another company
// or job than its document, its action and its message stand under. The field's name is compared
// without letter case, as the data file compares it.
QString filingFieldChangeRefusal(qint32 status, const QString &field);

} // namespace zym
