// ImportStaging: writes a staged message's row and its recipients, and works out its contact address.
#include "agent/engine/ImportStaging.h"

#include "agent/core/AgentUser.h"
#include "agent/engine/ImportScan.h"

#include "common/Messages.h"
#include "common/mail/EmailFileProof.h"
#include "platform/db/Database.h"

#include <cstdio>

namespace {

QString cut(const QString &text, int length) { return text.left(length); }

// Cleans an address only when a "[" stands after its first character; any other address comes back
// as it was. The contact address and the recipient rows both pass through here, so the two tables
// get the same form of an address.
QString repairedAddress(const QString &address)
{
    // A "[" at the very start is no display-name form: it is left alone.
    if (address.indexOf(QLatin1Char('[')) >= 1)
        return Getx_EmailAddress_Clean(address);
    return address;
}

} // namespace

namespace zym {

// Takes the date to local time first and then builds the text from its parts, so the stored day
// can differ from the day in the zone the date came with.
QVariant importDateValue(const QDateTime &date)
{
    // The null carries the string type, the same type the valid dates return, so the column is
    // bound alike in both cases.
    if (!date.isValid())
        return QVariant(QMetaType::fromType<QString>());
    const QDateTime local = date.toLocalTime();
    const QDate day = local.date();
    const QTime time = local.time();
    // Written out by hand: the import writes two for each message, and the format through the
    // locale costs more than the rest of the row's values. Years of other than four digits take
    // the locale's way.
    if (day.year() < 1000 || day.year() > 9999)
        return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Room for 19 characters and the closing zero. The four-digit year tested above keeps the text
    // at exactly 19, as in "2024-03-05 07:08:09", and the conversion below counts on that length.
    // A changed format needs both numbers changed.
    char text[20];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", day.year(), day.month(), day.day(), time.hour(),
                  time.minute(), time.second());
    return QString::fromLatin1(text, 19);
}

} // namespace zym

// Splits at the first "@", so a text with two keeps the second one in the result: "a@b@c" gives
// "b@c". Without an "@" the result is a null string.
QString Getx_EmailAddress_Domain(const QString &address)
{
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    return at < 0 ? QString() : address.mid(at + 1);
}

// Takes the part before the first "@" and keeps what follows the last space or "[" in it. For "x
// [real@domain" the part is "x [real"; the walk back stops at index 3, just after the "[", and the
// result is "real".
QString Getx_EmailAddress_Local(const QString &address)
{
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at < 0)
        return QString();
    const QString before = address.left(at);
    qsizetype start = before.size();
    // Each pass steps back one character and then looks at the one before it. When no separator
    // turns up, start reaches 0 and the whole part is returned; an empty part skips the loop.
    while (start > 0) {
        --start;
        if (start > 0 && (before.at(start - 1) == QLatin1Char(' ') || before.at(start - 1) == QLatin1Char('[')))
            break;
    }
    return before.mid(start);
}

// Rewrites an address only when it holds a second "@" and there is at least one character before
// the first and between the two. "a@b" and "a@@b" therefore come back unchanged.
QString Getx_EmailAddress_Clean(const QString &address)
{
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at >= 1) {
        const QString rest = address.mid(at + 1);
        if (rest.indexOf(QLatin1Char('@')) >= 1)
            return Getx_EmailAddress_Local(rest) + QLatin1Char('@') + Getx_EmailAddress_Domain(rest);
    }
    return address;
}

QString emGetf_BodyBeforeReply(const QString &body) { return zym::messageTextBeforeReply(body); }

QString emGetf_ContactEmailAddress(const zym::mail::Message &message, bool fInbound)
{
    QString address;
    const QList<zym::mail::Recipient> recipients = message.recipients();
    // A sender that is present but not typed SMTP leaves the address empty: the fallback to the
    // first recipient is for inbound messages with no sender at all.
    if (message.hasSender()) {
        if (fInbound) {
            // Only an SMTP sender has an address the contacts can hold; every sender here is one.
            if (message.senderAddressType() == QLatin1String("SMTP"))
                address = message.senderEmailAddress();
        } else if (!recipients.isEmpty()) {
            address = recipients.first().address;
        }
    } else if (fInbound && !recipients.isEmpty()) {
        address = recipients.first().address;
    }
    return repairedAddress(address);
}

qint64 emMessages_yyEmail2_Append(zym::Database &work, const zym::mail::Message &message, const StagedMessage &staged,
                                  QDateTime &messageDate)
{
    // Only outbound messages are asked for the VeltoGUID property. Its presence sets the flag,
    // even when its text is empty; without it the GUID column is stored as Null.
    bool fromAction = false;
    QString veltoGuid;
    if (!staged.inbound) {
        if (const std::optional<QString> property = message.userProperty(QStringLiteral("VeltoGUID"))) {
            fromAction = true;
            veltoGuid = *property;
        }
    }
    // Set before the insert, so the caller has the message date even when the insert fails and 0
    // is returned.
    messageDate = emGetf_MessageDate(staged.inbound, message);
    const QString sender = cut(message.senderName(), 255);
    // The values are bound by position and must stay in the order of the column list below. The
    // sender's name appears twice because it fills both SenderName and ContactName; InternalYN has
    // no value here, as the statement writes it as 0.
    const QVariantList binds = {
        zym::importDateValue(message.creationTime()),
        staged.entryId,
        staged.entryIdOom,
        fromAction,
        fromAction ? QVariant(veltoGuid) : QVariant(QMetaType::fromType<QString>()),
        cut(emGetf_ContactEmailAddress(message, staged.inbound), 255),
        Get_UserIDNo(),
        cut(message.to(), 255),
        sender,
        cut(message.subject(), 250),
        emGetf_BodyBeforeReply(message.body()),
        sender,
        zym::importDateValue(messageDate),
        staged.inbound,
        staged.inbound ? 1 : 2,
        staged.junk,
        staged.mailboxId,
        !message.unread(),
        staged.holdingFolder,
        staged.messageFileName,
        staged.messageContent.sha256,
        staged.messageContent.size,
        staged.messageIdentity.isNull() ? QVariant(QMetaType::fromType<QString>())
                                        : QVariant(zym::identitiesText({staged.messageIdentity})),
    };
    const zym::Result<qint64> added = work.execute(
        QStringLiteral("INSERT INTO yyEmail2 (ReceivedTime, OutlookMsgUniqueID, EntryID_OOM, OriginatedInActionLogYN, "
                       "VeltoGUID, ContactEmailAddress, UserIDNo, SendeeName, SenderName, EmailSubject, BodyText, "
                       "ContactName, EmailSentDateTime, InboundYN, InOutID, JunkYN, MailboxID, ReadYN, EmailDocPath, "
                       "EmailDocFileName, EmailDocSHA256, EmailDocSize, EmailDocIdentity, InternalYN) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
        binds);
    if (!added) {
        ShowErr(added.errorText());
        return 0;
    }
    // Read straight after the insert on the same database: another insert in between would change
    // the id that the recipient rows are linked to.
    return work.lastInsertId();
}

// Stops at the first insert that fails. Rows added before it are not taken back here, so after
// false the message may have some of its recipients stored.
bool emMessages_yyEmail2CoCo_Append(zym::Database &work, const zym::mail::Message &message, qint64 email2Id,
                                    qint32 userIdNo)
{
    for (const zym::mail::Recipient &recipient : message.recipients()) {
        const QString address = cut(repairedAddress(recipient.address), 255);
        // A recipient without an address is passed over and does not count as a failure.
        if (address.isEmpty())
            continue;
        // The address is kept shorter here than in yyEmail2: one of 200 characters is stored whole
        // as a contact address there, but with its first 150 characters in this table.
        const zym::Result<qint64> added = work.execute(
            QStringLiteral("INSERT INTO yyEmail2CoCo (Email2ID, ContactEmailAddress, RecipientType, UserIDNo) "
                           "VALUES (?, ?, ?, ?)"),
            {email2Id, cut(address, 150), static_cast<int>(recipient.type), userIdNo});
        if (!added) {
            ShowErr(added.errorText());
            return false;
        }
    }
    return true;
}
