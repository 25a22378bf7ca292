// ImportScan: walks the hold folder and Sent Items from the newest message down to the last import's mark and stages what is new.
#include "agent/engine/ImportScan.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentFiles.h"
#include "agent/core/AgentParams.h"
#include "agent/core/AgentRecords.h"
#include "agent/core/AgentSettings.h"
#include "agent/core/AgentStrings.h"
#include "agent/core/AgentUser.h"
#include "agent/core/DocumentFolders.h"
#include "agent/core/MailboxParams.h"
#include "agent/core/MessageList.h"
#include "agent/core/RunStop.h"
#include "agent/engine/EmailStores.h"
#include "agent/engine/FileSpecial.h"
#include "agent/engine/HoldFolder.h"
#include "agent/engine/HoldingArea.h"
#include "agent/engine/ImportStaging.h"
#include "agent/engine/OrderedWorkers.h"

#include "common/Log.h"
#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/ParamSwitches.h"
#include "common/ValueHelpers.h"
#include "common/WriteScope.h"
#include "common/mail/EmailFileProof.h"
#include "common/ZymAgentIni.h"
#include "platform/db/Database.h"
#include "platform/mail/FolderContents.h"
#include "platform/mail/ImapEntryId.h"
#include "platform/mail/Items.h"
#include "platform/mail/MailError.h"
#include "platform/mail/Store.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QScopeGuard>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>
#include <optional>

#include <malloc.h>

namespace {

int gImportWorkers = 0;

int importWorkerThreads()
{
    return gImportWorkers > 0 ? gImportWorkers : std::max(1, QThread::idealThreadCount());
}

// The workers make and free buffers of up to a few MB: a message text read whole, an attachment
// decoded. The C library raises its threshold for giving a buffer a mapping of its own to the
// size of each such buffer freed, so that later ones come from the heap of the thread that asks,
// which keeps the pages when they are freed: every worker's heap then holds megabytes to the end
// of the run. A fixed threshold gives each buffer over 128 KB its own mapping, which goes back to
// the system when the buffer is freed.
void giveLargeBuffersBack()
{
    static std::once_flag once;
    std::call_once(once, [] { (void)::mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
}

} // namespace

void zym::setImportWorkers(int count)
{
    gImportWorkers = count;
}

namespace {

QString markField(bool fInbound)
{
    return fInbound ? QStringLiteral("LastImportedMsgEntryID_Inbox") : QStringLiteral("LastImportedMsgEntryID_SentItems");
}

// The date of the message at the Sent Items mark, as the import stored it with the mark
// (writeImportMarks); invalid where none is stored.
QDateTime sentItemsMarkDate(qint32 mailboxId)
{
    const QVariant stored = Getf_Find_MailboxDB(QStringLiteral("zmtMailbox"), QStringLiteral("LastImported_MsgDateTime_SentItems"),
                                                mailboxId, QStringLiteral("MailboxID"));
    if (zym::isEmptyValue(stored))
        return QDateTime();
    return QDateTime::fromString(zym::valueText(stored), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A file of at least this many pages, mostly free, is made small again.
constexpr qint64 kShrinkFreePages = 256;

// The staging rows of a large import, once deleted, leave the work file as large as they were, and
// the check of the work file at each start walks every page of it: a file mostly of free pages is
// written again without them, so that a run after it costs what it did before.
void giveBackFreePages(zym::Database &work)
{
    const auto pages = [&work](const QString &pragma) {
        const zym::Result<QVariant> value = work.queryValue(pragma);
        return value ? value.value().toLongLong() : 0;
    };
    const qint64 free = pages(QStringLiteral("PRAGMA freelist_count"));
    if (free >= kShrinkFreePages && free * 2 > pages(QStringLiteral("PRAGMA page_count")))
        (void)work.execute(QStringLiteral("VACUUM"));
}

// Empties the staging tables in one transaction; tables that are empty already are left alone, so
// that a run with no new mail writes nothing here. A failure is reported as an error of the run
// where the import cannot go on without it, else only logged.
bool emptyStaging(zym::Database &work, bool needed = true)
{
    zym::WriteScope scope(work, QStringLiteral("yyEmail2"));
    zym::Status emptied = scope.started();
    bool deletedRows = false;
    for (const char *table : {"yyEmail2", "yyEmail2File", "yyEmail2CoCo"}) {
        if (!emptied)
            break;
        const QString name = QLatin1String(table);
        const zym::Result<QVariant> holds = work.queryValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(name));
        if (!holds)
            emptied = holds.error();
        else if (const zym::Result<qint64> deleted = holds.value().toBool()
                                                         ? work.execute(QStringLiteral("DELETE FROM %1").arg(name))
                                                         : zym::Result<qint64>(0);
                 !deleted)
            emptied = deleted.error();
        else
            deletedRows = deletedRows || holds.value().toBool();
    }
    if (emptied)
        emptied = scope.commit();
    if (emptied && deletedRows)
        giveBackFreePages(work);
    if (!emptied && needed)
        ShowErr(QStringLiteral("emImport_aStart(): ") + emptied.errorText());
    else if (!emptied)
        LogIt(QStringLiteral("The staging rows of the import stay until the next import: ") + emptied.errorText());
    return emptied.ok();
}

// Takes a message that could not be staged whole out of the pass: its staging rows and the
// files saved for it, each only while it holds what was written.
void leaveOut(zym::Database &work, qint64 email2Id, const zym::HoldingFolder &folder, const HeldFiles &savedFiles)
{
    for (const char *table : {"yyEmail2File", "yyEmail2CoCo", "yyEmail2"})
        (void)work.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table) + QStringLiteral(" WHERE Email2ID = ?"),
                           {email2Id});
    // A run that no longer holds its mailbox leaves them, in its record, to the next run.
    if (!Run_StillHolds())
        return;
    for (const auto &[name, content] : savedFiles)
        folder.removeOwn(name, content);
}

// The e-mails of the mailbox stored before under any of the entry ids: entry id to (EmailID,
// FiledStatusID). Nothing after a reported failure.
std::optional<QHash<QString, std::pair<qint64, qint64>>> importedStatuses(const QStringList &entryIds, qint32 mailboxId)
{
    zym::Database *email = EmailDB();
    if (!email)
        return std::nullopt;
    QHash<QString, std::pair<qint64, qint64>> found;
    if (entryIds.isEmpty())
        return found;
    QVariantList binds{mailboxId};
    for (const QString &id : entryIds)
        binds << id;
    // Found through the unique index of the ids ("+" keeps the mailbox's index out: through it the
    // query would read every e-mail of the mailbox).
    const zym::Result<QList<QVariantMap>> rows = email->query(
        QStringLiteral("SELECT OutlookMsgUniqueID, EmailID, FiledStatusID FROM Email WHERE +MailboxID = ? AND "
                       "OutlookMsgUniqueID IN (%1)")
            .arg(QStringList(entryIds.size(), QStringLiteral("?")).join(QLatin1Char(','))),
        binds);
    if (!rows) {
        ShowErr(QStringLiteral("emMessages_ImportToYY2_One(): ") + rows.errorText());
        return std::nullopt;
    }
    for (const QVariantMap &row : rows.value())
        found.insert(row.value(QStringLiteral("OutlookMsgUniqueID")).toString(),
                     {row.value(QStringLiteral("EmailID")).toLongLong(), row.value(QStringLiteral("FiledStatusID")).toLongLong()});
    return found;
}

// An e-mail of the mailbox and direction stored under an id with the given key (Message::contentKey).
struct KeyedRow {
    qint64 emailId = 0;
    QString entryId;
    qint64 status = 0;
};

// The e-mails of the mailbox and direction whose stored id has one of the keys: ids of the earlier
// form are the key itself, later ones begin with it and "-". Nothing after a reported failure.
std::optional<QMultiHash<QString, KeyedRow>> keyedRows(const QStringList &keys, bool fInbound, qint32 mailboxId)
{
    zym::Database *email = EmailDB();
    if (!email)
        return std::nullopt;
    QMultiHash<QString, KeyedRow> found;
    if (keys.isEmpty())
        return found;
    // Each key's ids lie in the range from the key to the key and "." ("-" sorts just before "."),
    // which the unique index of the ids finds without reading the mailbox's other e-mails.
    QVariantList binds{mailboxId, fInbound ? 1 : 0};
    QStringList ranges;
    for (const QString &key : keys) {
        binds << key << key + QLatin1Char('.');
        ranges << QStringLiteral("(OutlookMsgUniqueID >= ? AND OutlookMsgUniqueID < ?)");
    }
    for (const QString &key : keys)
        binds << key;
    const zym::Result<QList<QVariantMap>> rows = email->query(
        QStringLiteral("SELECT EmailID, OutlookMsgUniqueID, FiledStatusID, k FROM (SELECT EmailID, OutlookMsgUniqueID, "
                       "FiledStatusID, CASE WHEN instr(OutlookMsgUniqueID, '-') > 0 THEN substr(OutlookMsgUniqueID, 1, "
                       "instr(OutlookMsgUniqueID, '-') - 1) ELSE OutlookMsgUniqueID END AS k FROM Email "
                       "WHERE +MailboxID = ? AND (InboundYN <> 0) = ? AND (%1)) WHERE k IN (%2)")
            .arg(ranges.join(QStringLiteral(" OR ")), QStringList(keys.size(), QStringLiteral("?")).join(QLatin1Char(','))),
        binds);
    if (!rows) {
        ShowErr(QStringLiteral("emMessages_ImportToYY2_One(): ") + rows.errorText());
        return std::nullopt;
    }
    for (const QVariantMap &row : rows.value())
        found.insert(row.value(QStringLiteral("k")).toString(),
                     {row.value(QStringLiteral("EmailID")).toLongLong(), row.value(QStringLiteral("OutlookMsgUniqueID")).toString(),
                      row.value(QStringLiteral("FiledStatusID")).toLongLong()});
    return found;
}

// Whether an e-mail's stored id is one a mail server's store gave (ImapEntryId, either form); a
// Maildir store's ids are its file names, which never are.
bool serverStoreId(const QString &entryId)
{
    return !zym::mail::ImapEntryId::parse(entryId).key.isEmpty();
}

// The message's own identity (zym::messageFileKey), read from the message file an e-mail names;
// empty when there is no such file, it is empty or it cannot be read.
QString storedMessageKey(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.size() == 0)
        return {};
    const zym::Result<QString> key = zym::messageFileKey(path);
    return key ? key.value() : QString();
}

// E-mails of the mailbox and direction stored under the ids of another kind of store (the
// mailbox was read from a Maildir store before it moved to a mail server), keyed by their
// messages' identity, within the import's dates. Each is given to one message at most.
class ForeignRows {
public:
    struct Row {
        qint64 emailId = 0;
        QString entryId;
        qint64 status = 0;
        QString bodyText;
        bool operator==(const Row &) const = default;
    };

    // Nothing after a reported failure.
    static std::optional<ForeignRows> read(bool fInbound, qint32 mailboxId, const QDateTime &cutOff)
    {
        zym::Database *email = EmailDB();
        if (!email)
            return std::nullopt;
        // A day before the cut-off: the stored dates are those of the other store's reading.
        const zym::Result<QList<QVariantMap>> rows = email->query(
            QStringLiteral("SELECT EmailID, OutlookMsgUniqueID, FiledStatusID, EmailDocPath, EmailDocFileName, BodyText "
                           "FROM Email WHERE MailboxID = ? AND (InboundYN <> 0) = ? AND EmailSentDateTime >= ?"),
            {mailboxId, fInbound ? 1 : 0, cutOff.addDays(-1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
        if (!rows) {
            ShowErr(QStringLiteral("emMessages_ImportToYY2_One(): ") + rows.errorText());
            return std::nullopt;
        }
        ForeignRows out;
        for (const QVariantMap &row : rows.value()) {
            const QString id = row.value(QStringLiteral("OutlookMsgUniqueID")).toString();
            if (id.isEmpty() || serverStoreId(id))
                continue;
            const QString key = storedMessageKey(zym::valueText(row.value(QStringLiteral("EmailDocPath"))) +
                                               zym::valueText(row.value(QStringLiteral("EmailDocFileName"))));
            if (key.isEmpty())
                continue;
            out.m_rows.insert(key, {row.value(QStringLiteral("EmailID")).toLongLong(), id,
                                    row.value(QStringLiteral("FiledStatusID")).toLongLong(),
                                    zym::valueText(row.value(QStringLiteral("BodyText")))});
        }
        return out;
    }

    // The e-mail of the message with that key whose text is the message's: a header block is
    // shared by messages with other texts (a sender's fixed Message-ID, a copy edited and sent
    // again), and one left as the only e-mail with the key may be of another message that was
    // filed away or not yet imported. Where several have the text too, any of them, as each
    // stands for one delivery. Nothing when none is left.
    std::optional<Row> take(const QString &key, const zym::mail::Message &message)
    {
        const QList<Row> rows = m_rows.values(key);
        // The text is read only for a message that may be an e-mail's: from a mail server each
        // text read here is one more request.
        if (rows.isEmpty())
            return std::nullopt;
        const QString text = zym::comparableMessageText(emGetf_BodyBeforeReply(message.body()));
        for (const Row &row : rows) {
            if (zym::comparableMessageText(row.bodyText) == text) {
                m_rows.remove(key, row);
                return row;
            }
        }
        return std::nullopt;
    }

private:
    QMultiHash<QString, Row> m_rows;
};

// What is said of a message the pass leaves out, after the reason.
QString leftForTheNextImport(const QString &subject, const QString &entryId, const QString &folderName)
{
    return QStringLiteral("the message \"%1\" (entry id %2) of %3 was not imported; the next import tries it again")
        .arg(subject, entryId, folderName);
}

// A message's row now names it by the id its present store gives it (and so does the filing).
bool takeOverId(qint64 emailId, const QString &entryId)
{
    const zym::Result<qint64> kept = EmailDB()->execute(
        QStringLiteral("UPDATE Email SET OutlookMsgUniqueID = ?, EntryID_OOM = ? WHERE EmailID = ?"), {entryId, entryId, emailId});
    if (!kept)
        ShowErr(QStringLiteral("emMessages_ImportToYY2_One(): ") + kept.errorText());
    return kept.ok();
}

// Messages checked against the stored e-mails in one query.
constexpr qsizetype kStatusBatch = 100;

// Whether the walk below would end at its first message without staging anything: the folder is
// empty, or its newest message is the one the last import stopped at, within the dates the walk
// takes. The store tells from what it knows of the folder (a state noted at its last listing, a
// server's status) without listing it; where it cannot tell, the folder is walked. The date of a
// sent message is in its text; the one the last import stored with its mark is that message's,
// so the message is not read for it.
bool nothingNewAtTheTop(const zym::mail::Folder &folder, bool fInbound, const QString &storedMark, qint32 mailboxId,
                        const QDateTime &cutOff, const QDateTime &furthest)
{
    const zym::Result<std::optional<zym::mail::FolderContents>> contents = folder.contents();
    if (!contents || !contents.value())
        return false;
    if (contents.value()->count == 0)
        return true;
    const zym::mail::Message &newest = contents.value()->newest;
    if (newest.isNull() || storedMark.isEmpty() || newest.entryId() != storedMark)
        return false;
    QDateTime date = fInbound ? QDateTime() : sentItemsMarkDate(mailboxId);
    if (!date.isValid())
        date = emGetf_MessageDate(fInbound, newest);
    return date >= cutOff && date <= furthest;
}

} // namespace

QDateTime emGetf_MessageDate(bool fInbound, const zym::mail::Message &message)
{
    // The bounds are worked out again when the day changes, not for every message: each local
    // date costs the C library a look at the time zone file.
    struct Bounds {
        qint64 until = 0; // when today ends, in milliseconds since the epoch
        QDateTime earliest;
        QDateTime latest;
    };
    thread_local Bounds bounds;
    if (QDateTime::currentMSecsSinceEpoch() >= bounds.until) {
        const QDate today = QDate::currentDate();
        bounds.earliest = QDateTime(today.addDays(-360), QTime(0, 0));
        bounds.latest = QDateTime(today.addDays(1), QTime(0, 0));
        bounds.until = bounds.latest.toMSecsSinceEpoch();
    }
    QDateTime date = fInbound ? message.receivedTime() : message.sentOn();
    if (!date.isValid() || date < bounds.earliest || date > bounds.latest)
        date = message.creationTime();
    return date.toLocalTime();
}

QDateTime emGetf_MessageDate_Folder(const QString &folderName, const zym::mail::Message &message)
{
    return emGetf_MessageDate(folderName == Getx_FolderName_InboxHold(), message);
}

qint64 emMessages_ImportToYY2_One(const QDateTime &cutOff, zym::SessionRef &session, const QString &storeName,
                                  const QString &folderName, bool fInbound, qint32 userIdNo, qint32 mailboxId,
                                  QString &holdingFolder, ImportMark &mark, std::shared_ptr<zym::HoldingFolder> *opened)
{
    mark = ImportMark();
    if (opened)
        opened->reset();
    // Read as filing reads it: mail that a filing left where it was is not offered for filing again.
    const bool toOutlook = prmGetf_FileToOutlookYN();
    const QString label = fInbound ? QStringLiteral("Received Items") : QStringLiteral("Sent Items");
    if (!holdingFolder.endsWith(QLatin1Char('/')))
        holdingFolder += QLatin1Char('/');
    // The folder is opened once, from the holding area with no link followed, and every file of the
    // pass is made, renamed and removed through it: a link on the way (the mail folder, the
    // direction's, the mailbox's own), now or put there later, takes nothing out of the office.
    // One there now is refused by name and the messages stay in the store.
    const zym::Result<std::shared_ptr<zym::HoldingFolder>> held = zym::HoldingFolder::open(holdingFolder);
    if (!held) {
        ShowErr(QStringLiteral("emMessages_ImportToYY2_One(): the holding folder %1 leads outside the holding area %2 "
                               "(through a link, or to nothing): no message of %3 was imported; they stay in the mail "
                               "store for the next import (%4)")
                    .arg(holdingFolder, emGetf_DocPathHoldingArea(), folderName, held.errorText()));
        return 0;
    }
    const std::shared_ptr<zym::HoldingFolder> folderHeld = held.value();
    if (opened)
        *opened = folderHeld;

    const zym::Result<zym::mail::Store> storeOpened = zym::mailboxFolderStore(session, mailboxId);
    if (!storeOpened || storeOpened.value().isNull()) {
        ShowErr((storeOpened ? QStringLiteral("There is no mail session for mailbox %1").arg(mailboxId) : storeOpened.errorText()) +
                QLatin1Char('\n') + QStringLiteral("Error at Line:  Set oFldrStore = rdoSession_To.Stores(") + storeName +
                QStringLiteral(") in emMessages_ImportToYY2_One()"));
        return 0;
    }
    const zym::mail::Store store = storeOpened.value();
    // Files an earlier run made here for e-mails it did not store (it was stopped, or failed);
    // never those of a run still at work beside this one.
    folderHeld->removeLeftByEndedRuns();
    zym::Database *work = TempDB();
    if (!work)
        return 0;

    ShowMessageList(true, QStringLiteral("Importing Emails from ") + folderName + QStringLiteral(" ..."), 1);
    const zym::Result<zym::mail::Folder> folder = store.ipmRootFolder().folder(folderName);
    if (!folder) {
        ShowErr(QStringLiteral("emMessages_ImportToYY2_One(): ") + folder.errorText());
        return 0;
    }
    const QString storedMark =
        zym::valueText(Nz(Getf_Find_MailboxDB(QStringLiteral("zmtMailbox"), markField(fInbound), mailboxId,
                                              QStringLiteral("MailboxID")),
                          QString()));
    const QDateTime furthest(QDate::currentDate().addDays(7), QTime(0, 0));
    if (nothingNewAtTheTop(folder.value(), fInbound, storedMark, mailboxId, cutOff, furthest)) {
        ShowMessage(false);
        return 0;
    }
    const zym::Result<zym::mail::Items> items = folder.value().items();
    if (!items) {
        ShowErr(QStringLiteral("emMessages_ImportToYY2_One(): ") + items.errorText());
        return 0;
    }
    const qsizetype count = items.value().count();

    // The pass's staging rows go to the work file in one transaction: one write to the disk instead
    // of several per message. An interrupted pass leaves none, and the next import stages afresh.
    zym::WriteScope scope(*work, QStringLiteral("yyEmail2"));
    if (!scope.started()) {
        ShowErr(QStringLiteral("emMessages_ImportToYY2_One(): ") + scope.started().errorText());
        return 0;
    }
    qint64 staged = 0;
    qint64 older = 0;
    bool complete = true;
    ImportMark newest;

    // Messages are read, parsed and their files written on the workers, a few ahead of the one
    // being staged; the rows are written here, in the walk's order.
    struct Taken {
        zym::mail::Message message;
        QString entryId;
        QString fileName;
    };
    giveLargeBuffersBack();
    zym::OrderedWorkers<PreparedMessage> workers(importWorkerThreads());
    std::deque<Taken> taken;
    // Many messages ahead: one that takes long (a large attachment, a slow disk) holds up the
    // staging, not the workers, which go on with the messages after it. What waits is the parsed
    // text without its attachments.
    const std::size_t ahead = 32 * static_cast<std::size_t>(workers.threadCount());
    // What a message was read into was made on a worker. Freed here, each piece of it would wait
    // for the heap of the worker that made it, which that worker keeps busy: the staged messages'
    // go back to the workers with a later message given, a few at a time, and are freed there.
    using Spent = std::vector<PreparedMessage>;
    auto spent = std::make_shared<Spent>();
    const auto stageOldest = [&]() {
        const Taken next = std::move(taken.front());
        taken.pop_front();
        PreparedMessage prepared = workers.takeOldest();
        const auto giveBack = qScopeGuard([&] { spent->push_back(std::move(prepared)); });
        StagedMessage stagedMessage;
        stagedMessage.entryId = next.entryId;
        stagedMessage.entryIdOom = next.entryId;
        stagedMessage.inbound = fInbound;
        stagedMessage.mailboxId = mailboxId;
        stagedMessage.holdingFolder = holdingFolder;
        stagedMessage.messageFileName = next.fileName;
        if (prepared.messageContent)
            stagedMessage.messageContent = prepared.messageContent.value();
        stagedMessage.messageIdentity = prepared.messageIdentity;
        const zym::mail::Message read = next.message.withContent(prepared.parsed);
        // A message file made for a message that is left out goes with it; one that was there
        // before stays, as the next import uses it as it is.
        HeldFiles savedFiles;
        if (!prepared.plan.path.isEmpty() && prepared.messageSaved && prepared.messageContent)
            savedFiles.append({next.fileName, prepared.messageContent.value()});
        QDateTime rowDate;
        const qint64 email2Id = emMessages_yyEmail2_Append(*work, read, stagedMessage, rowDate);
        const bool whole = email2Id > 0 &&
                           emMessages_yyEmail2File_Append(*work, prepared, email2Id, userIdNo, *folderHeld, savedFiles) &&
                           emMessages_yyEmail2CoCo_Append(*work, read, email2Id, userIdNo) &&
                           heldMessageFileThere(prepared);
        dropUnnamedHeldAttachments(*folderHeld, prepared);
        if (!whole) {
            // A message without all its rows and files is left out whole, and the mark stays
            // before it: the next import takes it again. The files made for it go, so that
            // failing again and again (a full disk) never fills the holding area.
            leaveOut(*work, email2Id, *folderHeld, savedFiles);
            ShowErr(QStringLiteral("emMessages_ImportToYY2_One(): ") + leftForTheNextImport(read.subject(), next.entryId, folderName));
            complete = false;
            return;
        }
        ++staged;
    };

    // The messages the walk found, in its order; a few at a time are checked against the e-mails
    // stored before, and those to stage go to the workers.
    struct Found {
        zym::mail::Message message;
        QString entryId;
    };
    std::vector<Found> found;
    // The folder's messages by key, gathered once when first asked: a stored id of the earlier form
    // (the key alone) names the one message of the folder with that key, or, where several share
    // it, the one whose text is the e-mail's; nothing where that cannot be told.
    std::optional<QHash<QString, QList<zym::mail::Message>>> byKeyInFolder;
    const auto sharingKey = [&](const QString &key) -> QList<zym::mail::Message> {
        if (!byKeyInFolder) {
            byKeyInFolder.emplace();
            for (qsizetype position = 1; position <= count; ++position) {
                if (const zym::Result<zym::mail::Message> item = items.value().item(position); item)
                    (*byKeyInFolder)[item.value().contentKey()].append(item.value());
            }
        }
        return byKeyInFolder->value(key);
    };
    const auto earlierFormOwner = [&](const QString &key, qint64 emailId) -> QString {
        const QList<zym::mail::Message> sharing = sharingKey(key);
        if (sharing.size() == 1)
            return sharing.first().entryId();
        const zym::Result<QVariant> stored =
            EmailDB()->queryValue(QStringLiteral("SELECT BodyText FROM Email WHERE EmailID = ?"), {emailId});
        if (!stored)
            return QString();
        const QString text = zym::comparableMessageText(zym::valueText(stored.value()));
        QString owner;
        for (const zym::mail::Message &m : sharing) {
            if (zym::comparableMessageText(emGetf_BodyBeforeReply(m.body())) != text)
                continue;
            if (!owner.isEmpty())
                return QString();
            owner = m.entryId();
        }
        return owner;
    };
    // Ids of another kind of store may be stored for the mailbox only until a pass has read it
    // whole from this one: its mark is then one of this store's. Until then the mark names no
    // message here, and the walk takes the whole date window, so that every e-mail the filing may
    // still take (it takes the same dates) names its message by this store's id.
    const bool foreignIdsMayBeStored = storedMark.isEmpty() || !serverStoreId(storedMark);
    std::optional<ForeignRows> foreign;
    const auto foreignRows = [&]() -> ForeignRows * {
        if (!foreign)
            foreign = ForeignRows::read(fInbound, mailboxId, cutOff);
        return foreign ? &*foreign : nullptr;
    };
    // E-mails found by their messages' identity: known, not new, and not offered for filing again
    // (only the store has changed, the message has not come back).
    QSet<QString> carriedOver;
    const auto takeFound = [&]() {
        std::optional<QHash<QString, std::pair<qint64, qint64>>> stored;
        if (!found.empty()) {
            QStringList ids;
            for (const Found &f : found)
                ids << f.entryId;
            stored = importedStatuses(ids, mailboxId);
            if (!stored) {
                complete = false;
                found.clear();
                return;
            }
        }
        // A mail server gives a message a new id when the filing moves it or saves it anew, and ids
        // of the earlier form were made from the header alone: a message whose id is not stored may
        // still be an e-mail's message, found by its key.
        QStringList keys;
        for (const Found &f : found) {
            if (!stored->contains(f.entryId) && !f.message.contentKey().isEmpty())
                keys << f.message.contentKey();
        }
        keys.removeDuplicates();
        const std::optional<QMultiHash<QString, KeyedRow>> byKey = keyedRows(keys, fInbound, mailboxId);
        if (!byKey) {
            complete = false;
            found.clear();
            return;
        }
        QList<const Found *> toStage;
        for (const Found &f : found) {
            if (!stored->contains(f.entryId)) {
                const QString key = f.message.contentKey();
                const QList<KeyedRow> rows = key.isEmpty() ? QList<KeyedRow>() : byKey->values(key);
                const auto earlier = std::find_if(rows.cbegin(), rows.cend(), [&](const KeyedRow &row) { return row.entryId == key; });
                const QString owner = earlier != rows.cend() ? earlierFormOwner(key, earlier->emailId) : QString();
                if (earlier != rows.cend() && owner.isEmpty()) {
                    ShowErr(QStringLiteral("The e-mail %1 was imported from one of several messages of %2 with the same "
                                           "header, and which one cannot be told: they are left where they are.")
                                .arg(earlier->emailId)
                                .arg(folderName));
                    continue;
                }
                if (earlier != rows.cend() && owner == f.entryId) {
                    // Stored by an earlier version under its key alone: the e-mail's id becomes the
                    // message's own.
                    if (!takeOverId(earlier->emailId, f.entryId)) {
                        complete = false;
                        continue;
                    }
                    stored->insert(f.entryId, {earlier->emailId, earlier->status});
                } else if (earlier == rows.cend() && !rows.isEmpty() && !f.message.flagRequest().isEmpty()) {
                    // The flagged copy the filing of an e-mail with this header made, whose new id
                    // the e-mail's row did not get (the run stopped): the filing finds it by its key.
                    continue;
                } else if (rows.isEmpty() && !key.isEmpty() && foreignIdsMayBeStored) {
                    // Imported while the mailbox was read from another kind of store: the e-mail
                    // is found by its message's identity and takes the id it has here.
                    ForeignRows *others = foreignRows();
                    if (!others) {
                        complete = false;
                        continue;
                    }
                    if (const std::optional<ForeignRows::Row> row = others->take(key, f.message)) {
                        if (!takeOverId(row->emailId, f.entryId)) {
                            complete = false;
                            continue;
                        }
                        stored->insert(f.entryId, {row->emailId, row->status});
                        carriedOver.insert(f.entryId);
                    }
                }
            }
            if (carriedOver.contains(f.entryId))
                continue;
            if (toOutlook) {
                // A message stored before is not staged again; filed, it is offered for filing again.
                const auto before = stored->constFind(f.entryId);
                if (before != stored->cend()) {
                    if (before->second == 2)
                        rstRecord_Update_EmailDB(QStringLiteral("Email"), QStringLiteral("EmailID"), before->first,
                                                 QStringLiteral("FiledStatusID"), 1);
                    if (before->second != 0)
                        continue;
                }
            }
            toStage.append(&f);
        }
        // Their texts come from a mail server in a few answers, not one each.
        QList<zym::mail::Message> reading;
        for (const Found *f : std::as_const(toStage))
            reading.append(f->message);
        zym::mail::Message::readAhead(reading);
        for (const Found *stagedFound : std::as_const(toStage)) {
            const Found &f = *stagedFound;
            // A message that cannot be read now (its mail server gone, its file taken away) is left
            // for the next import, which walks it again: staged now it would be stored without its
            // text. A damaged message that can be read is staged with what could be read of it.
            // Its subject names it should it fail: a handle whose text could not be read keeps that
            // failure for its fields too.
            const QString subject = f.message.subject();
            const zym::Result<int> file = f.message.openFile();
            if (!file) {
                ShowErr(QStringLiteral("Zym EntryID Error: ") + file.errorText() + QStringLiteral(": ") +
                        leftForTheNextImport(subject, f.entryId, folderName));
                complete = false;
                continue;
            }
            const QString fileName = Getx_EmailMessageFileName_Import(f.entryId);
            std::shared_ptr<Spent> toFree;
            if (spent->size() >= 16)
                toFree = std::exchange(spent, std::make_shared<Spent>());
            workers.give([fd = file.value(), folderHeld, fileName, toFree] {
                if (toFree)
                    toFree->clear();
                return prepareHeldMessage(fd, folderHeld, fileName);
            });
            Taken next{f.message, f.entryId, fileName};
            taken.push_back(std::move(next));
            if (taken.size() >= ahead)
                stageOldest();
        }
        workers.start();
        found.clear();
    };

    for (qsizetype position = count; position >= 1; --position) {
        // Stopping here leaves the mark where it was, so the messages not reached are walked again.
        if (Run_StopRequested()) {
            complete = false;
            break;
        }
        ShowMessageList(true,
                        label + QStringLiteral("  Record No: ") + QString::number(count - position + 1) +
                            QStringLiteral(" of ") + QString::number(count) + QStringLiteral(" Within Date Range: ") +
                            QString::number(older),
                        3);
        const zym::Result<zym::mail::Message> item = items.value().item(position);
        if (!item) {
            ShowErr(QStringLiteral("Zym EntryID Error: ") + item.errorText());
            complete = false;
            continue;
        }
        const zym::mail::Message &message = item.value();
        const QDateTime date = emGetf_MessageDate(fInbound, message);
        if (date < cutOff) {
            ++older;
            continue;
        }
        if (date > furthest)
            continue;
        const QString entryId = message.entryId();
        if (entryId.isEmpty()) {
            ShowErr(QStringLiteral("Zym EntryID Error: the message at position ") + QString::number(position) +
                    QStringLiteral(" of ") + folderName + QStringLiteral(" has no entry id"));
            complete = false;
            continue;
        }
        if (entryId == storedMark)
            break;
        if (!newest.set) {
            newest.set = true;
            newest.entryId = entryId;
            newest.date = emGetf_MessageDate_Folder(folderName, message);
        }
        found.push_back({message, entryId});
        if (found.size() >= kStatusBatch)
            takeFound();
    }
    takeFound();
    // The messages already taken are staged: they all lie before where the walk ended.
    while (!taken.empty())
        stageOldest();
    // The files went into the folder that was opened, wherever it lies now: only while it still
    // stands at its path are they staged, so that no e-mail names a file through a link put in its
    // place. Otherwise the pass's files go again and its messages wait in the store.
    if (staged > 0) {
        if (const zym::Status inPlace = folderHeld->stillInPlace(); !inPlace) {
            ShowErr(QStringLiteral("emMessages_ImportToYY2_One(): %1: no message of %2 was imported; they stay in the mail "
                                   "store for the next import")
                        .arg(inPlace.errorText(), folderName));
            folderHeld->removeUnstored();
            ShowMessage(false);
            return 0;
        }
    }
    if (const zym::Status committed = scope.commit(); !committed) {
        ShowErr(QStringLiteral("emMessages_ImportToYY2_One(): ") + committed.errorText());
        ShowMessage(false);
        return 0;
    }
    if (complete)
        mark = newest;
    ShowMessage(false);
    return staged;
}

qint64 emImport_aStart(qint32 mailboxId, zym::SessionRef &session, const QString &storeName, ImportMarks &marks,
                       QList<std::shared_ptr<zym::HoldingFolder>> *opened)
{
    marks = ImportMarks();
    if (opened)
        opened->clear();
    const QDateTime cutOff = prmGetf_ImportStartDate();
    if (storeName.isEmpty()) {
        ShowErr(QStringLiteral("No Folder Store!"));
        emYY2_Internal_Update();
        return 0;
    }
    zym::Database *work = TempDB();
    if (!work || !emptyStaging(*work))
        return 0;

    emMessages_MoveToHold(cutOff, session, storeName, mailboxId);

    ShowMessageList(false, QString());
    ShowMessageList(true, storeName + QStringLiteral(" - Synchronising... (") + Get_VersionText() + QLatin1Char(')'), 2);
    ShowMessageList(true, QStringLiteral("Datafile: ") + prmGetf_DataFileRef(), 3);

    const QString root = emGetf_DocPathHoldingArea();
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        ShowErr(QStringLiteral("Holding Area ") + root + QStringLiteral(" does not exist! Please amend system parameters"));
        return 0;
    }
    const qint32 user = Get_UserIDNo();

    QString inboundFolder = emGetf_HoldingFolder(true, mailboxId);
    std::shared_ptr<zym::HoldingFolder> held;
    const qint64 inbound = emMessages_ImportToYY2_One(cutOff, session, storeName, Getx_FolderName_InboxHold(), true,
                                                      user, mailboxId, inboundFolder, marks.inbox, &held);
    // Only a folder whose files e-mails are to name matters to the store.
    if (opened && held && inbound > 0)
        opened->append(held);
    LogIt(QStringLiteral("Inbox Emails imported into temporary table - ") + QString::number(inbound));

    qint64 outbound = 0;
    if (!Run_StopRequested()) {
        QString outboundFolder = emGetf_HoldingFolder(false, mailboxId);
        outbound = emMessages_ImportToYY2_One(cutOff, session, storeName, Getx_FolderName_SentItems(), false, user,
                                              mailboxId, outboundFolder, marks.sentItems, &held);
        if (opened && held && outbound > 0)
            opened->append(held);
        LogIt(QStringLiteral("Sent Item Emails imported into temporary table - ") + QString::number(outbound));
    }
    // Nothing staged, nothing to mark: the e-mail file is not attached to the work file for it.
    if (inbound + outbound > 0)
        emYY2_Internal_Update();
    return inbound + outbound;
}

namespace zym {

Status writeImportMarks(Database &email, qint32 mailboxId, const ImportMarks &marks)
{
    const struct {
        const ImportMark &mark;
        const char *idField;
        const char *dateField;
    } pairs[] = {
        {marks.inbox, "LastImportedMsgEntryID_Inbox", "LastImported_MsgDateTime_Inbox"},
        {marks.sentItems, "LastImportedMsgEntryID_SentItems", "LastImported_MsgDateTime_SentItems"},
    };
    for (const auto &pair : pairs) {
        if (!pair.mark.set)
            continue;
        // The field names are this file's own constants.
        const Result<qint64> written = email.execute(
            QStringLiteral("UPDATE zmtMailbox SET %1 = ?, %2 = ? WHERE MailboxID = ?")
                .arg(QLatin1String(pair.idField), QLatin1String(pair.dateField)),
            {pair.mark.entryId, importDateValue(pair.mark.date), mailboxId});
        if (!written)
            return Err(QStringLiteral("emImport_aStart(): "), written.error());
    }
    return Ok();
}

void writeImportMarkDatesIni(const ImportMarks &marks)
{
    if (marks.inbox.set)
        Set_ParamINI(QString(), ini::kStatus, QStringLiteral("LastImported_MsgDateTime_Inbox"),
                     marks.inbox.date.toString(QStringLiteral("dd/MM/yy HH:mm:ss")));
    if (marks.sentItems.set)
        Set_ParamINI(QString(), ini::kStatus, QStringLiteral("LastImported_MsgDateTime_SentItems"),
                     marks.sentItems.date.toString(QStringLiteral("dd/MM/yy HH:mm:ss")));
}

void emptyStoredStaging()
{
    // The staging tables may be another run's by now when this run's turn at them was taken away.
    if (!Run_StillHolds())
        return;
    if (Database *work = TempDB())
        (void)emptyStaging(*work, false);
}

} // namespace zym
