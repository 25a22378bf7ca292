// ReadyEmail: one e-mail as the import leaves it for filing — its holding files and its rows in the e-mail file.
#pragma once

#include "platform/base/Result.h"
#include "platform/db/Database.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zym::test {

// The message itself is delivered by the caller; this writes what the import would have written
// beside it. The e-mail's contact is John Smith, its body "Body", its holding file
// <uniqueId>.eml in holdingFolder and its attachments beside it, their bytes recorded in the rows.
struct ReadyEmail {
    qint32 mailboxId = 0;
    qint64 userId = 0;
    QString uniqueId;
    QDateTime sent;
    QString subject;
    QString holdingFolder;
    bool inbound = true;
    qint64 company = 0;
    qint64 contact = 0;
    qint64 job = 0;
    bool discard = false;
    bool personal = false;
    bool internal = false;
    bool duplicate = false;
    QStringList attachments;
    bool holdingFile = true;
    bool ready = true;

    // Writes the files and the Email, EmailFile and EmailCompanyContact rows; returns the EmailID.
    Result<qint32> add(Database &emailDb) const;
};

} // namespace zym::test
