// MailboxFieldValue: writing one field of a mailbox's zmtMailbox row through the current data source.
#include "filer/core/MailboxFieldValue.h"

#include "filer/core/FilerDataSource.h"

void prmSet_Mailbox_FieldValue(qint32 mailboxId, const QString &field, const QVariant &value, bool /*unused*/)
{
    if (mailboxId == 0)
        return;
    zym::FilerDataSource::current().setMailboxField(mailboxId, field, value);
}
