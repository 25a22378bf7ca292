// FilingOffice: the settings, folders and records an office needs before its mailbox's ready e-mails can be filed.
#pragma once

#include "demo/OfficeBuilder.h"
#include "platform/base/Result.h"
#include "platform/db/Database.h"

#include <QString>

namespace zym::test {

// The records made for filing: a group "Clients", its company "Alpha Ltd" (folder "Alpha"), the
// company's contact John Smith and its job J100.
struct FilingOffice {
    qint64 group = 0;
    qint64 company = 0;
    qint64 contact = 0;
    qint64 job = 0;

    // Document folders below docs, every filing switch on, junk and personal folders named, the
    // agent's store folders (agentIni) set to Inbox and Sent Items with the holding folder the
    // Inbox, the mailbox's personal-folder path its own store, its filing start 1 January 2026,
    // and the records above. mainDb and emailDb are the caller's own connections to the office.
    static Result<FilingOffice> prepare(demo::OfficeBuilder &office, Database &mainDb, Database &emailDb, qint32 mailboxId,
                                        const QString &docs, const QString &storePath, const QString &agentIni);
};

} // namespace zym::test
