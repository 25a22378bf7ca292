// EmailSchemaUpgrade: the tables, fields, indexes and rows an older e-mail file gets, each step in one transaction.
#include "filer/core/EmailSchemaUpgrade.h"

#include "filer/core/DataFiles.h"

#include "common/OfficeMove.h"
#include "common/FileContent.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/TableFields.h"

#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/ui/UiServices.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <functional>
#include <span>

namespace {

using zym::Database;
using zym::Error;
using zym::Result;
using zym::Status;
using zym::Transaction;

// Names go into the SQL text (SQLite binds no table or column names), so only plain identifiers
// are accepted, and they are quoted as well in case one is a keyword.
bool isSqlName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

Error badName(const QString &what, const QString &name)
{
    return zym::makeError(QStringLiteral("\"%1\" is not a valid %2 name").arg(name, what));
}

Result<bool> exists(Database &db, const QString &type, const QString &name)
{
    // SQLite matches table and index names without case, so the check does too.
    Result<QVariant> count = db.queryValue(
        QStringLiteral("SELECT COUNT(*) FROM main.sqlite_master WHERE type = ? AND name = ? COLLATE NOCASE"),
        QVariantList{type, name});
    if (!count)
        return count.error();
    return count.value().toLongLong() > 0;
}

Result<bool> tableExists(Database &db, const QString &table) { return exists(db, QStringLiteral("table"), table); }

Result<bool> indexExists(Database &db, const QString &index) { return exists(db, QStringLiteral("index"), index); }

// True when created, false when the table was there already.
Result<bool> createTable(Database &db, const QString &tableName)
{
    if (!isSqlName(tableName))
        return badName(QStringLiteral("table"), tableName);
    Result<bool> there = tableExists(db, tableName);
    if (!there)
        return there.error();
    if (there.value())
        return false;
    QString key = tableName;
    if (key.startsWith(QLatin1String("zmt")))
        key.remove(0, 3);
    key += QLatin1String("ID");
    // INTEGER PRIMARY KEY is the row id: SQLite numbers new rows by itself, as an auto-number key.
    Result<qint64> made = db.execute(
        QStringLiteral("CREATE TABLE %1 (%2 INTEGER PRIMARY KEY)").arg(quoted(tableName), quoted(key)));
    if (!made)
        return made.error();
    return true;
}

QString fieldFailure(const QString &tableName, const QString &fieldName, const QString &error)
{
    return tableName + QLatin1Char(':') + fieldName + QLatin1String(" : ") + error;
}

// True when created, false when an index of that name was there already.
Result<bool> addIndex(Database &db, const QString &tableName, const QString &indexName, const QString &fieldList,
                      bool unique)
{
    if (!isSqlName(tableName))
        return badName(QStringLiteral("table"), tableName);
    if (!isSqlName(indexName))
        return badName(QStringLiteral("index"), indexName);
    QStringList fields;
    QStringList names;
    const QStringList parts = fieldList.split(QLatin1Char(';'));
    for (qsizetype i = 0; i < parts.size() && i < 8; ++i) {
        const QString field = parts.at(i).trimmed();
        if (field.isEmpty())
            continue;
        if (!isSqlName(field))
            return badName(QStringLiteral("field"), field);
        fields << quoted(field);
        names << field;
    }
    if (fields.isEmpty())
        return zym::makeError(QStringLiteral("no fields given"));
    Result<bool> there = indexExists(db, indexName);
    if (!there)
        return there.error();
    if (there.value())
        return false;
    Result<qint64> made = db.execute(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                                         .arg(unique ? QStringLiteral("UNIQUE ") : QString(), quoted(indexName),
                                              quoted(tableName), fields.join(QLatin1String(", "))));
    if (!made) {
        if (zym::dbErrorKind(made.error()) == zym::DbErrorKind::DuplicateKey) {
            return zym::makeError(QStringLiteral("two or more rows of %1 hold the same %2 (%3)")
                                      .arg(tableName, names.join(QLatin1String(", ")), made.errorText()));
        }
        return made.error();
    }
    return true;
}

QString indexFailure(const QString &tableName, const QString &indexName, const QString &error)
{
    return QStringLiteral("Index %1 on %2 could not be added: %3").arg(indexName, tableName, error);
}

// Runs one step of the upgrade inside a transaction. body reports nothing itself: it returns the
// text of the first failure, or an empty text when every part succeeded; on a failure the whole
// step is rolled back and the text is shown, followed by what that means for the file.
bool runStep(Database &db, const QString &what, const std::function<QString()> &body)
{
    Transaction txn(db);
    if (!txn.started()) {
        ShowErr(QStringLiteral("The %1 could not be added to the e-mail database: %2").arg(what, txn.started().errorText()));
        return false;
    }
    const QString failure = body();
    if (!failure.isEmpty()) {
        (void)txn.rollback();
        ShowErr(failure + QStringLiteral("\nNone of the %1 was added.").arg(what));
        return false;
    }
    if (Status committed = txn.commit(); !committed) {
        ShowErr(QStringLiteral("The %1 could not be added to the e-mail database: %2").arg(what, committed.errorText()));
        return false;
    }
    return true;
}

// The fields the upgrade adds, in the order of adding, with the definitions of the shipped schema.
// The key of EmailFolder comes with its table. The audit fields of the two newer tables come
// after the others, so that a table made by an earlier version of the upgrade, with its key alone,
// gets them too; the fields that record the content of e-mails' files (kEmailContentFields) last.
const zym::TableField kNewFields[] = {
    {"EmailFolder", "CompanyContactID", "INTEGER"},
    {"EmailFolder", "CompanyID", "INTEGER"},
    {"EmailFolder", "JobID", "INTEGER"},
    {"EmailFolder", "JobNo", "TEXT COLLATE NOCASE"},
    {"EmailFolder", "JobName", "TEXT COLLATE NOCASE"},
    {"EmailFolder", "CompanyName", "TEXT COLLATE NOCASE"},
    {"zmtMailbox", "LastImportedMsgEntryID_SentItems", "TEXT"},
    {"zmtMailbox", "LastImportedMsgEntryID_Inbox", "TEXT"},
    {"zmtMailbox", "ImportDateTime_LastCheck", "TEXT"},
    {"zmtMailbox", "EmailActionLink_StartDate", "TEXT"},
    {"zmtMailbox", "EmailListAgeDays", "INTEGER"},
    {"zmtMailbox", "HostedExchangeYN", "INTEGER NOT NULL DEFAULT 0"},
    {"zmtMailbox", "OutlookPSTYN", "INTEGER NOT NULL DEFAULT 0"},
    {"zmtMailbox", "MailboxEmail", "TEXT COLLATE NOCASE"},
    {"zmtMailboxGroup", "FileToOutlookYN", "INTEGER"},
    {"zmtMailboxGroup", "FileToGroupLevelYN", "INTEGER"},
    {"zmtMailboxGroup", "MailboxID", "INTEGER"},
    {"zmtMailboxGroup", "GroupID", "INTEGER"},
    {"Email", "MandatoryFieldsDoneYN", "INTEGER NOT NULL DEFAULT 0"},
    {"Email", "StaffGroupID", "INTEGER"},
    {"Email", "InternalYN", "INTEGER NOT NULL DEFAULT 0"},
    {"Email", "FilingNote", "TEXT"},
    {"EmailFolder", "CreatedTS", "TEXT"},
    {"EmailFolder", "CreatedByUserID", "INTEGER"},
    {"EmailFolder", "LastUpdatedTS", "TEXT"},
    {"EmailFolder", "LastUpdatedBYUserID", "INTEGER"},
    {"zmtMailboxGroup", "CreatedTS", "TEXT"},
    {"zmtMailboxGroup", "CreatedByUserID", "INTEGER"},
    {"zmtMailboxGroup", "LastUpdatedTS", "TEXT"},
    {"zmtMailboxGroup", "LastUpdatedBYUserID", "INTEGER"},
};

const QString kMessageIdIndex = QStringLiteral("OutlookMsgUniqueID");

struct PlainIndex {
    const char *table;
    const char *index;
    const char *fields;
};
// The indexes that are not unique: the e-mails of a mailbox by filing status, which the agent
// counts and files from, the rows filing one e-mail reads by that e-mail, the attachments of any
// e-mail by their file's name (which e-mail still names a file), and the e-mails of one sender's
// address, which an allocation gives its contact to, whatever the size of the mailbox.
const PlainIndex kPlainIndexes[] = {
    {"Email", "EmailFiling", "MailboxID;FiledStatusID"},
    {"Email", "EmailDocFile", "EmailDocFileName"},
    {"Email", "EmailContactAddress", "ContactEmailAddress"},
    {"EmailFile", "EmailFileEmail", "EmailID"},
    {"EmailFile", "EmailFileName", "FileName"},
    {"EmailCompanyContact", "EmailCompanyContactEmail", "EmailID"},
};

const QString kConfirmTables = QStringLiteral("Confirm Addition of new tables (NB: Ensure no other users are logged on");
const QString kConfirmFields = QStringLiteral("Confirm Addition of new fields");
const QString kConfirmIndexes = QStringLiteral("Confirm Addition of new indexs (NB: Ensure no other users are logged on");

bool createTablesStep(Database &db)
{
    return runStep(db, QStringLiteral("new tables"), [&db]() -> QString {
        for (const QString &table : {QStringLiteral("EmailFolder"), QStringLiteral("zmtMailboxGroup")}) {
            if (Result<bool> made = createTable(db, table); !made)
                return table + QLatin1String(": ") + made.errorText();
        }
        // The record of the office's folders comes whole, as the programs make it where it is missing.
        if (const Result<qint64> made = db.execute(zym::officeFolderTableSql()); !made)
            return QStringLiteral("OfficeFolder: ") + made.errorText();
        return QString();
    });
}

bool addFieldsStep(Database &db)
{
    return runStep(db, QStringLiteral("new fields"), [&db]() -> QString {
        using Fields = std::span<const zym::TableField>;
        for (const Fields fields : {Fields(kNewFields), Fields(zym::kEmailContentFields)}) {
            for (const zym::TableField &field : fields) {
                const QString table = QString::fromLatin1(field.table);
                const QString name = QString::fromLatin1(field.field);
                if (Result<bool> added = zym::addMissingField(db, table, name, QString::fromLatin1(field.definition)); !added)
                    return fieldFailure(table, name, added.errorText());
            }
        }
        return QString();
    });
}

// True when the message-id index is there once the step has ended.
bool addIndexesStep(Database &db)
{
    return runStep(db, QStringLiteral("new indexes"), [&db]() -> QString {
        const QString groups = QStringLiteral("zmtMailboxGroup");
        const QString unique1 = QStringLiteral("Unique1");
        if (Result<bool> made = addIndex(db, groups, unique1, QStringLiteral("MailboxID;GroupID"), true); !made)
            return indexFailure(groups, unique1, made.errorText());
        const QString email = QStringLiteral("Email");
        if (Result<bool> made = addIndex(db, email, kMessageIdIndex, kMessageIdIndex, true); !made)
            return indexFailure(email, kMessageIdIndex, made.errorText());
        for (const auto &[table, index, fields] : kPlainIndexes) {
            const QString tableName = QString::fromLatin1(table);
            const QString indexName = QString::fromLatin1(index);
            if (Result<bool> made = addIndex(db, tableName, indexName, QString::fromLatin1(fields), false); !made)
                return indexFailure(tableName, indexName, made.errorText());
        }
        return QString();
    });
}

// The schema name under which the main data file is reached: the one it is attached under already,
// or a name of our own attached for the call (attached is then set so that it is detached again).
Result<QString> attachMainFile(Database &db, const QString &mainDataFile, bool &attached)
{
    attached = false;
    const QFileInfo wanted(mainDataFile);
    if (mainDataFile.trimmed().isEmpty() || !wanted.isFile())
        return zym::makeError(QStringLiteral("Could not find the main data file %1").arg(mainDataFile));
    Result<QList<QVariantMap>> schemas = db.query(QStringLiteral("PRAGMA database_list"));
    if (!schemas)
        return schemas.error();
    for (const QVariantMap &schema : schemas.value()) {
        const QString file = schema.value(QStringLiteral("file")).toString();
        if (!file.isEmpty() && QFileInfo(file).canonicalFilePath() == wanted.canonicalFilePath())
            return schema.value(QStringLiteral("name")).toString();
    }
    const QString name = QStringLiteral("zym_upgrade_main");
    if (Status ok = db.attach(name, wanted.absoluteFilePath()); !ok)
        return ok.error();
    attached = true;
    return name;
}

QString seedMailboxGroups(Database &db, const QString &mainDataFile, qint32 mailboxId, qint32 groupId)
{
    bool attached = false;
    Result<QString> schema = attachMainFile(db, mainDataFile, attached);
    if (!schema)
        return schema.errorText();
    QString failure;
    {
        Transaction txn(db);
        if (!txn.started()) {
            failure = txn.started().errorText();
        } else {
            // OR IGNORE skips a pair the unique index already holds; NOT EXISTS keeps the seeding
            // from adding a pair twice when that index could not be made yet.
            Result<qint64> added = db.execute(
                QStringLiteral("INSERT OR IGNORE INTO main.zmtMailboxGroup "
                               "(MailboxID, GroupID, FileToOutlookYN, FileToGroupLevelYN) "
                               "SELECT m.MailboxID, g.GroupID, 1, 1 "
                               "FROM main.zmtMailbox AS m CROSS JOIN %1.zmtGroup AS g "
                               "WHERE (:mailbox = 0 OR m.MailboxID = :mailbox) "
                               "AND (:grp = 0 OR g.GroupID = :grp) "
                               "AND NOT EXISTS (SELECT 1 FROM main.zmtMailboxGroup AS x "
                               "WHERE x.MailboxID = m.MailboxID AND x.GroupID = g.GroupID)")
                    .arg(quoted(schema.value())),
                QVariantMap{{QStringLiteral("mailbox"), mailboxId}, {QStringLiteral("grp"), groupId}});
            if (!added)
                failure = added.errorText();
            else if (Status committed = txn.commit(); !committed)
                failure = committed.errorText();
        }
    }
    if (attached)
        (void)db.detach(schema.value());
    return failure;
}

struct Renumbering {
    qint64 emailId = 0;
    QString newId;
};

// The new ids of the duplicate rows, in the order of the scan; the status line counts the rows.
Result<QList<Renumbering>> findDuplicates(Database &db)
{
    Result<QList<QVariantMap>> rows = db.query(
        QStringLiteral("SELECT EmailID, OutlookMsgUniqueID FROM Email ORDER BY OutlookMsgUniqueID, EmailID"));
    if (!rows)
        return rows.error();
    const qsizetype rowCount = rows.value().size();

    QSet<QString> taken;
    for (const QVariantMap &row : rows.value()) {
        const QVariant id = row.value(QStringLiteral("OutlookMsgUniqueID"));
        if (!id.isNull())
            taken.insert(id.toString());
    }

    QList<Renumbering> renumbered;
    QString previous;
    bool havePrevious = false;
    qint64 suffix = 2;
    qsizetype recordNo = 0;
    for (const QVariantMap &row : rows.value()) {
        ShowMessage(true, QStringLiteral("Scanning - Record %1 of %2").arg(recordNo).arg(rowCount));
        ++recordNo;
        const QVariant value = row.value(QStringLiteral("OutlookMsgUniqueID"));
        // Rows without an id do not stand in the way of the unique index, which admits any
        // number of them.
        if (value.isNull())
            continue;
        const QString id = value.toString();
        if (havePrevious && id == previous) {
            // The new name must not be one that another e-mail holds already, or the index
            // would still find a duplicate.
            QString newId = id + QLatin1Char('_') + QString::number(suffix);
            while (taken.contains(newId)) {
                ++suffix;
                newId = id + QLatin1Char('_') + QString::number(suffix);
            }
            taken.insert(newId);
            renumbered.append({row.value(QStringLiteral("EmailID")).toLongLong(), newId});
            ++suffix;
        } else {
            suffix = 2;
        }
        previous = id;
        havePrevious = true;
    }
    return renumbered;
}

// Renumbers the duplicates in one transaction; the count of renumbered rows, or the failure.
Result<qint64> renumberDuplicates(Database &db)
{
    Transaction txn(db);
    if (!txn.started())
        return txn.started().error();
    Result<QList<Renumbering>> duplicates = findDuplicates(db);
    if (!duplicates)
        return duplicates.error();
    for (const Renumbering &change : duplicates.value()) {
        Result<qint64> changed = db.execute(QStringLiteral("UPDATE Email SET OutlookMsgUniqueID = ? WHERE EmailID = ?"),
                                            QVariantList{change.newId, change.emailId});
        if (!changed)
            return changed.error();
        if (changed.value() != 1)
            return zym::makeError(QStringLiteral("e-mail %1 was not found").arg(change.emailId));
    }
    if (Status committed = txn.commit(); !committed)
        return committed.error();
    return static_cast<qint64>(duplicates.value().size());
}

} // namespace

void zDBStructure_Upgrade(zym::Database &emailDb, const QString &mainDataFile, bool confirm)
{
    if (confirm && !ShowConfirm(kConfirmTables))
        return;
    createTablesStep(emailDb);
    zDBStructure_AddFields(emailDb, false);
    zDBStructure_AddIndexes(emailDb, false, false);
    zSetUp_MailboxGroups(emailDb, mainDataFile, 0, 0);
}

bool zDBStructure_CreateTable(zym::Database &db, const QString &tableName)
{
    Result<bool> made = createTable(db, tableName);
    if (!made) {
        ShowErr(tableName + QLatin1String(": ") + made.errorText());
        return false;
    }
    return made.value();
}

void zDBStructure_AddFields(zym::Database &emailDb, bool confirm)
{
    if (confirm && !ShowConfirm(kConfirmFields))
        return;
    addFieldsStep(emailDb);
}

bool zDBStructure_CreateField(zym::Database &db, const QString &tableName, const QString &fieldName,
                              const QString &definition)
{
    Result<bool> added = zym::addMissingField(db, tableName, fieldName, definition);
    if (!added) {
        ShowErr(fieldFailure(tableName, fieldName, added.errorText()));
        return false;
    }
    return true;
}

void zDBStructure_AddIndexes(zym::Database &emailDb, bool confirm, bool report)
{
    if (confirm && !ShowConfirm(kConfirmIndexes))
        return;
    const bool made = addIndexesStep(emailDb);
    if (report) {
        ShowErr(QStringLiteral("Index for OutlookMsgUniqueID ") + (made ? QStringLiteral("HAS") : QStringLiteral(" HAS NOT"))
                + QStringLiteral(" been added"));
    }
}

bool zDBStructure_CreateIndex(zym::Database &db, const QString &tableName, const QString &indexName,
                              const QString &fieldList, bool unique)
{
    Result<bool> made = addIndex(db, tableName, indexName, fieldList, unique);
    if (!made) {
        ShowErr(indexFailure(tableName, indexName, made.errorText()));
        return false;
    }
    return true;
}

void zSetUp_MailboxGroups(zym::Database &emailDb, const QString &mainDataFile, qint32 mailboxId, qint32 groupId)
{
    const QString failure = seedMailboxGroups(emailDb, mainDataFile, mailboxId, groupId);
    if (failure.isEmpty())
        return;
    const QString text = QStringLiteral("zSetUp: ") + failure;
    LogIt(text);
    ShowErr(text);
}

void zEmail_FixDuplicates(zym::Database &emailDb)
{
    ShowMessage(true, QStringLiteral("Scanning Email table for Duplicates.."));
    Result<qint64> renumbered = renumberDuplicates(emailDb);
    ShowMessage(false, QString());
    if (!renumbered) {
        zym::UiServices::current().message(
            QStringLiteral("The e-mails could not be scanned for duplicates; nothing was changed: ") + renumbered.errorText());
        return;
    }
    ShowErr(QStringLiteral("Duplicates found: ") + QString::number(renumbered.value()));
    zDBStructure_AddIndexes(emailDb, false, true);
}

void zDBStructure_Upgrade(bool confirm)
{
    // Asked before the file is opened, so that a No touches nothing.
    if (confirm && !ShowConfirm(kConfirmTables))
        return;
    if (zym::Database *db = EmailDB())
        zDBStructure_Upgrade(*db, prmGetf_DataFileRef(), false);
}

bool zDBStructure_CreateTable(const QString &tableName, bool inEmailDb)
{
    zym::Database *db = inEmailDb ? EmailDB() : CurrentDB();
    return db ? zDBStructure_CreateTable(*db, tableName) : false;
}

void zDBStructure_AddFields(bool confirm)
{
    if (confirm && !ShowConfirm(kConfirmFields))
        return;
    if (zym::Database *db = EmailDB())
        zDBStructure_AddFields(*db, false);
}

void zDBStructure_AddIndexes(bool confirm, bool report)
{
    if (confirm && !ShowConfirm(kConfirmIndexes))
        return;
    if (zym::Database *db = EmailDB())
        zDBStructure_AddIndexes(*db, false, report);
}

void zSetUp_MailboxGroups(qint32 mailboxId, qint32 groupId)
{
    if (zym::Database *db = EmailDB())
        zSetUp_MailboxGroups(*db, prmGetf_DataFileRef(), mailboxId, groupId);
}

void zEmail_FixDuplicates()
{
    if (zym::Database *db = EmailDB())
        zEmail_FixDuplicates(*db);
}
