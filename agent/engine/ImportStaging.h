// ImportStaging: the staging rows of one imported message (yyEmail2, yyEmail2CoCo) and the message's contact address.
#pragma once

#include "common/FileContent.h"
#include "common/FileIdentity.h"
#include "platform/mail/Message.h"

#include <QDateTime>
#include <QString>

namespace zym {
class Database;
} // namespace zym

// What the scan knows of a message when it stages it.
struct StagedMessage {
    QString entryId;          // through the message itself; the Maildir unique name
    QString entryIdOom;       // the same id as the store item gives it
    bool inbound = true;
    qint32 mailboxId = 0;
    QString holdingFolder;    // ends in "/"
    QString messageFileName;  // the message file inside the holding folder
    zym::FileContent messageContent; // what the message file holds
    zym::FileIdentity messageIdentity; // which file it is, when this import wrote it
    bool junk = false;
};

// Adds the yyEmail2 row of the message on the work database and returns its Email2ID; 0 after a
// reported failure. messageDate receives the row's message date.
qint64 emMessages_yyEmail2_Append(zym::Database &work, const zym::mail::Message &message, const StagedMessage &staged,
                                  QDateTime &messageDate);
// One yyEmail2CoCo row per recipient with an address (at most 150 characters kept); false after a
// reported failure.
bool emMessages_yyEmail2CoCo_Append(zym::Database &work, const zym::mail::Message &message, qint64 email2Id,
                                    qint32 userIdNo);
// The sender's address of inbound mail (the first recipient's when there is no sender), the first
// recipient's of outbound mail; empty when there is none.
QString emGetf_ContactEmailAddress(const zym::mail::Message &message, bool fInbound);
// The repair of "name@x [real@domain]" forms: the second address's local part and domain.
QString Getx_EmailAddress_Clean(const QString &address);
QString Getx_EmailAddress_Domain(const QString &address);
QString Getx_EmailAddress_Local(const QString &address);
// The body before the first quoted earlier message ("-----Original Message-----").
QString emGetf_BodyBeforeReply(const QString &body);

namespace zym {
// A date as the data files store it: local time, "YYYY-MM-DD HH:MM:SS"; Null when invalid.
QVariant importDateValue(const QDateTime &date);
} // namespace zym
