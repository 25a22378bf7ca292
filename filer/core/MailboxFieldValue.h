// MailboxFieldValue: writing one field of a mailbox's zmtMailbox row.
#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

// Writes the value into that field of the mailbox's zmtMailbox row on the e-mail file, stamping
// LastUpdatedTS and LastUpdatedBYUserID; nothing for MailboxID 0 or a mailbox no row has. The last
// argument is accepted for the callers that pass it and is not read.
void prmSet_Mailbox_FieldValue(qint32 mailboxId, const QString &field, const QVariant &value, bool unused = false);
