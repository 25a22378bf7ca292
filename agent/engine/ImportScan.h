// ImportScan: stage 1 of an import: the walk of the hold folder and Sent Items into the staging tables, the date rules and the high-water marks.
#pragma once

#include "agent/core/MailboxOpen.h"

#include "platform/base/Result.h"
#include "platform/mail/Message.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace zym {
class HoldingFolder;
} // namespace zym

// The newest message a pass took, which becomes its folder's high-water mark once everything
// below it is stored. A pass that could not finish its walk leaves it unset, so the next import
// walks that folder again.
struct ImportMark {
    bool set = false;
    QString entryId;
    QDateTime date;
};

struct ImportMarks {
    ImportMark inbox;
    ImportMark sentItems;
};

// Stage 1 for one mailbox: empties the staging tables, gathers Inbox mail into the hold folder,
// runs the inbound and the outbound pass and marks internal mail. Returns the number of messages
// staged; marks receives the marks to write when stage 2 has stored them. 0 after a reported
// failure that ends the stage.
// opened, when given, receives the holding folders the passes opened and staged messages of, for
// stage 2 to check, flush, and clear of the files of e-mails it could not store.
qint64 emImport_aStart(qint32 mailboxId, zym::SessionRef &session, const QString &storeName, ImportMarks &marks,
                       QList<std::shared_ptr<zym::HoldingFolder>> *opened = nullptr);

// One pass over one folder directly below the store's top; holdingFolder gets a closing "/".
// opened, when given, receives the holding folder as the pass opened it (none when it could not).
qint64 emMessages_ImportToYY2_One(const QDateTime &cutOff, zym::SessionRef &session, const QString &storeName,
                                  const QString &folderName, bool fInbound, qint32 userIdNo, qint32 mailboxId,
                                  QString &holdingFolder, ImportMark &mark,
                                  std::shared_ptr<zym::HoldingFolder> *opened = nullptr);

// The received time of inbound mail, the sent time of outbound mail; the creation time when that
// is missing, before today less 360 days or after tomorrow. Local time.
QDateTime emGetf_MessageDate(bool fInbound, const zym::mail::Message &message);
// Inbound when the folder is the configured hold folder (exact name), else outbound.
QDateTime emGetf_MessageDate_Folder(const QString &folderName, const zym::mail::Message &message);

namespace zym {
class Database;
// How many threads read the messages of an import pass and write their holding files; 0, the
// default, is one for each core. The rows and the names the files get are the same whatever the
// number.
void setImportWorkers(int count);
// Writes the marks into the mailbox's zmtMailbox row through the given e-mail data handle (inside
// the caller's transaction); a failure comes back ("emImport_aStart(): " and the error) for the
// caller to report.
Status writeImportMarks(Database &email, qint32 mailboxId, const ImportMarks &marks);
// The marks' dates into "Status" of the agent's "ZymAgent.Ini" ("dd/MM/yy hh:mm:ss").
void writeImportMarkDatesIni(const ImportMarks &marks);
// Empties the staging tables of an import whose e-mails are stored (the next import empties them
// too, when this did not happen), so that the work file a later run checks at its start is small.
void emptyStoredStaging();
} // namespace zym
