// NewRecordMarks: the notes of records added for an open dialog, kept in the work file, and the one rule by which Cancel and the start take such a record away.
#include "filer/records/NewRecordMarks.h"

#include "filer/records/RecordBinding.h"
#include "filer/records/RecordDeletes.h"

#include "filer/core/DataFiles.h"

#include "common/Messages.h"
#include "common/SqlExecute.h"
#include "common/RecordAccess.h"
#include "common/ValueHelpers.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace zym {

namespace {

// The notes are a work table (yyNewRecordOpen) that the quit's emptying of the work tables passes
// by (zClear_yyTables), so a note outlives a quit that its dialog could not save for.
const QString kNotesTable = QStringLiteral("CREATE TABLE IF NOT EXISTS yyNewRecordOpen (TableName TEXT NOT NULL, "
                                           "RecordID INTEGER NOT NULL, KeyField TEXT NOT NULL, RowAsAdded TEXT NOT NULL, "
                                           "PRIMARY KEY (TableName, RecordID))");

bool notesTableMade() { return DB_Temp_Execute(kNotesTable) >= 0; }

// How the user knows a record of the table, its dialog, the list to find it in, its name, the rows
// that are its own parts (keyed by the record's key field) and, for a job, its client.
struct Kind {
    const char *table;
    const char *what;
    const char *dialog;
    const char *list;
    const char *nameFields[2];
    const char *nameWords; // what a record without a name lacks
    const char *ownTables[2];
    const char *clientField;
};

constexpr Kind kKinds[] = {
    {"Company", "company", "Company Record", "Company List (View menu)", {"CompanyName", nullptr}, "name",
     {"CompanyGroup", "CompanyStaffGroup"}, nullptr},
    {"Job", "job", "Job Record", "Job List (View menu)", {"JobNo", "JobName"}, "job number or name",
     {"JobTask", "JobCompanyContact"}, "CompanyID"},
};

const Kind *kindOf(const QString &table)
{
    for (const Kind &kind : kKinds) {
        if (table == QLatin1String(kind.table))
            return &kind;
    }
    return nullptr;
}

QJsonObject rowOf(const QString &rowText) { return QJsonDocument::fromJson(rowText.toUtf8()).object(); }

QString textOf(const QJsonObject &row, QLatin1String field) { return row.value(field).toVariant().toString(); }

QString nameIn(const Kind &kind, const QJsonObject &row)
{
    QStringList parts;
    for (const char *field : kind.nameFields) {
        if (field && !textOf(row, QLatin1String(field)).isEmpty())
            parts << textOf(row, QLatin1String(field));
    }
    return parts.join(QLatin1Char(' '));
}

// One field of the main file's row with that key, as text; empty when there is none.
QString mainText(const QString &sql, const QVariant &key)
{
    Database *main = CurrentDB();
    if (!main || key.isNull())
        return QString();
    return valueText(main->queryValue(sql, {key}).valueOr(QVariant()));
}

// A record without a name, by its number and what else it holds: "(record number 17, client
// \"Acme\")".
QString numberAndClient(const Kind &kind, const QJsonObject &row, qint32 id)
{
    QString holds;
    if (kind.clientField) {
        const QString client = mainText(QStringLiteral("SELECT CompanyName FROM Company WHERE CompanyID = ?"),
                                        row.value(QLatin1String(kind.clientField)).toVariant());
        if (!client.isEmpty())
            holds = QStringLiteral(", client \"%1\"").arg(client);
    }
    return QStringLiteral("(record number %1%2)").arg(id).arg(holds);
}

// How a box names the record as it was added: by what a person knows it by, else as one without
// it yet.
QString titleOf(const Kind &kind, const QJsonObject &row, qint32 id)
{
    if (const QString name = nameIn(kind, row); !name.isEmpty())
        return QStringLiteral("\"%1\"").arg(name);
    return QStringLiteral("with no %1 yet %2").arg(QLatin1String(kind.nameWords), numberAndClient(kind, row, id));
}

// By its name and its number, as it stands.
QString namedAs(const Kind &kind, const QJsonObject &row, qint32 id)
{
    const QString name = nameIn(kind, row);
    if (name.isEmpty())
        return QStringLiteral("still without a %1 %2").arg(QLatin1String(kind.nameWords), numberAndClient(kind, row, id));
    return QStringLiteral("\"%1\" (number %2)").arg(name).arg(id);
}

// When and by whom the row was last changed, when that is not its own adding: ", last changed
// 05/06/2024 10:31 by Sam Lee," (what the row tells of it); empty otherwise.
QString lastChange(const QJsonObject &now, const QJsonObject &asAdded)
{
    const QLatin1String whenField = kLastUpdatedTS;
    const QLatin1String whoField = kLastUpdatedBYUserID;
    if (now.value(whenField) == asAdded.value(whenField) && now.value(whoField) == asAdded.value(whoField))
        return QString();
    QString text;
    const QString when = textOf(now, whenField);
    QDateTime at = QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!at.isValid())
        at = QDateTime::fromString(when, Qt::ISODate);
    if (at.isValid())
        text += QLatin1Char(' ') + at.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    else if (!when.isEmpty())
        text += QLatin1Char(' ') + when;
    const qint64 user = now.value(whoField).toVariant().toLongLong();
    if (user != 0) {
        QString who = mainText(QStringLiteral("SELECT trim(coalesce(FirstName, '') || ' ' || coalesce(LastName, '')) FROM "
                                              "zmtUser WHERE UserIDNo = ?"),
                               user);
        if (who.isEmpty())
            who = mainText(QStringLiteral("SELECT UserID FROM zmtUser WHERE UserIDNo = ?"), user);
        text += QStringLiteral(" by ") + (who.isEmpty() ? QStringLiteral("user number %1").arg(user) : who);
    }
    return text.isEmpty() ? QString() : QStringLiteral(", last changed%1,").arg(text);
}

// Where a kept record is and what it is now: "\"Hale Consulting\" (number 12), last changed ... by
// ..., in the Company List (View menu)".
QString keptWhere(const Kind &kind, const QString &keyField, qint32 id, const QString &rowAsAdded)
{
    QJsonObject now = rowOf(rowAsAdded);
    if (Database *main = CurrentDB()) {
        if (const Result<QString> read = newRecordRowText(*main, QLatin1String(kind.table), keyField, id);
            read && !read.value().isEmpty())
            now = rowOf(read.value());
    }
    return QStringLiteral("%1%2 in the %3")
        .arg(namedAs(kind, now, id), lastChange(now, rowOf(rowAsAdded)), QLatin1String(kind.list));
}

// The row as its note keeps it.
std::optional<QString> noteOf(const QString &table, qint32 id)
{
    Database *work = TempDB();
    if (!work || !notesTableMade())
        return std::nullopt;
    const Result<QVariant> found = work->queryValue(
        QStringLiteral("SELECT RowAsAdded FROM yyNewRecordOpen WHERE TableName = ? AND RecordID = ?"), {table, id});
    if (!found || found.value().isNull())
        return std::nullopt;
    return found.value().toString();
}

Status writeNote(const QString &table, const QString &keyField, qint32 id, const QString &row, bool replace)
{
    Database *work = TempDB();
    if (!work)
        return makeError(QStringLiteral("The work file is not open"));
    if (const Result<qint64> made = work->execute(kNotesTable); !made)
        return made.error();
    const Result<qint64> written = work->execute(
        QStringLiteral("INSERT OR %1 INTO yyNewRecordOpen (TableName, RecordID, KeyField, RowAsAdded) VALUES (?, ?, ?, ?)")
            .arg(replace ? QStringLiteral("REPLACE") : QStringLiteral("IGNORE")),
        {table, id, keyField, row});
    if (!written)
        return written.error();
    return {};
}

} // namespace

Result<QString> newRecordRowText(Database &database, const QString &table, const QString &keyField, qint32 id)
{
    const Result<QVariantMap> row = readBoundRecord(database, table, keyField, id);
    if (!row) {
        // No row at all is no failure: the record is gone.
        const Result<QVariant> there = findFirst(database, table, keyField, id, keyField);
        if (there && isEmptyValue(there.value()))
            return QString();
        return row.error();
    }
    QJsonObject whole = QJsonObject::fromVariantMap(row.value());
    // Its own rows go with it, so another workstation's change to them counts as a change to it.
    if (const Kind *kind = kindOf(table)) {
        for (const char *own : kind->ownTables) {
            const Result<QList<QVariantMap>> rows = database.query(
                QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY rowid").arg(QLatin1String(own), keyField), {id});
            if (!rows)
                return rows.error();
            QJsonArray list;
            for (const QVariantMap &ownRow : rows.value())
                list.append(QJsonObject::fromVariantMap(ownRow));
            // A name no field can have.
            whole.insert(QLatin1String(own) + QStringLiteral(" rows"), list);
        }
    }
    // The fields by name, in the order of their names: one row gives one text, however it is read.
    return QString::fromUtf8(QJsonDocument(whole).toJson(QJsonDocument::Compact));
}

Status noteNewRecordAdded(Database &database, const QString &table, const QString &keyField, qint32 id)
{
    if (!kindOf(table))
        return {};
    const Result<QString> row = newRecordRowText(database, table, keyField, id);
    if (!row)
        return row.error();
    if (row.value().isEmpty())
        return makeError(QStringLiteral("The new %1 (number %2) is not there to note.").arg(kindOf(table)->what).arg(id));
    return writeNote(table, keyField, id, row.value(), true);
}

void noteNewRecordOpen(const QString &table, const QString &keyField, qint32 id)
{
    Database *main = CurrentDB();
    if (!main || !kindOf(table) || noteOf(table, id))
        return;
    const Result<QString> row = newRecordRowText(*main, table, keyField, id);
    if (!row) {
        ShowErr(row.errorText());
        return;
    }
    if (row.value().isEmpty())
        return;
    if (const Status noted = writeNote(table, keyField, id, row.value(), false); !noted)
        ShowErr(noted.errorText());
}

void forgetNewRecordOpen(const QString &table, qint32 id)
{
    if (!notesTableMade())
        return;
    DB_Temp_Execute(QStringLiteral("DELETE FROM yyNewRecordOpen WHERE TableName = ? AND RecordID = ?"), {table, id});
}

NewRecordCancel zNewRecord_Cancel(const QString &table, const QString &keyField, qint32 id)
{
    const Kind *kind = kindOf(table);
    if (!kind)
        return NewRecordCancel::Kept;
    const std::optional<QString> rowAsAdded = noteOf(table, id);
    const UnsavedNewRecord found =
        rowAsAdded ? Record_TakeAwayUnsavedNew(table, id, *rowAsAdded)
                   : UnsavedNewRecord{UnsavedNewRecord::Outcome::Kept,
                                      QStringLiteral("this workstation holds no note of it as it was added")};
    if (found.outcome == UnsavedNewRecord::Outcome::NotNow)
        return NewRecordCancel::NotNow;
    forgetNewRecordOpen(table, id);
    if (found.outcome != UnsavedNewRecord::Outcome::Kept)
        return NewRecordCancel::TakenAway;
    const QString asAdded = rowAsAdded.value_or(QString());
    ShowInformation(QStringLiteral("The new %1 %2 was not taken away, as %3: it is %4, where it stays with all it holds.")
                        .arg(QLatin1String(kind->what), titleOf(*kind, rowOf(asAdded), id), found.why,
                             keptWhere(*kind, keyField, id, asAdded)));
    return NewRecordCancel::Kept;
}

void zNewRecords_TakeAwayStray()
{
    Database *work = TempDB();
    if (!work || !notesTableMade())
        return;
    const Result<QList<QVariantMap>> notes =
        work->query(QStringLiteral("SELECT TableName, RecordID, KeyField, RowAsAdded FROM yyNewRecordOpen ORDER BY rowid"));
    if (!notes) {
        ShowErr(notes.errorText());
        return;
    }
    QStringList told;
    for (const QVariantMap &note : notes.value()) {
        const QString table = note.value(QStringLiteral("TableName")).toString();
        const qint32 id = note.value(QStringLiteral("RecordID")).toInt();
        const QString rowAsAdded = note.value(QStringLiteral("RowAsAdded")).toString();
        const Kind *kind = kindOf(table);
        if (!kind) {
            forgetNewRecordOpen(table, id);
            continue;
        }
        const UnsavedNewRecord found = Record_TakeAwayUnsavedNew(table, id, rowAsAdded);
        // Could not be done now (its box said why): the next start tries again.
        if (found.outcome == UnsavedNewRecord::Outcome::NotNow)
            continue;
        forgetNewRecordOpen(table, id);
        if (found.outcome == UnsavedNewRecord::Outcome::Gone)
            continue;
        const QString opening = QStringLiteral("The filer ended while the %1 of the new %2 %3 was open, before it was saved.")
                                    .arg(QLatin1String(kind->dialog), QLatin1String(kind->what),
                                         titleOf(*kind, rowOf(rowAsAdded), id));
        if (found.outcome == UnsavedNewRecord::Outcome::TakenAway) {
            told << opening + QStringLiteral(" That %1 was never saved, so it has been taken away.").arg(QLatin1String(kind->what));
            continue;
        }
        // Named as it stands now, which may be another name than it was added with.
        told << opening + QStringLiteral(" It was kept, as %1: it is %2; delete it there if it is not wanted.")
                              .arg(found.why,
                                   keptWhere(*kind, note.value(QStringLiteral("KeyField")).toString(), id, rowAsAdded));
    }
    if (!told.isEmpty())
        ShowInformation(told.join(QLatin1Char('\n')));
}

} // namespace zym
