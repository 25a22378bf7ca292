// NewRecordMarks: the notes of records added for an open dialog, kept in the work file, and the start's take-away of those a filer left behind.
#include "filer/records/NewRecordMarks.h"

#include "filer/records/RecordBinding.h"
#include "filer/records/RecordDeletes.h"

#include "filer/core/DataFiles.h"

#include "common/Messages.h"
#include "common/SqlExecute.h"
#include "common/RecordAccess.h"
#include "common/ValueHelpers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace zym {

namespace {

// The notes are a work table (yyNewRecordOpen) that the quit's emptying of the work tables passes
// by (zClear_yyTables), so a note outlives a quit that its dialog could not save for.
bool notesTableMade()
{
    return DB_Temp_Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS yyNewRecordOpen (TableName TEXT NOT NULL, "
                                          "RecordID INTEGER NOT NULL, KeyField TEXT NOT NULL, RowAsAdded TEXT NOT NULL, "
                                          "PRIMARY KEY (TableName, RecordID))")) >= 0;
}

// How the user knows a record of the table, its dialog, the list to find it in, and its name.
struct Kind {
    const char *table;
    const char *what;
    const char *dialog;
    const char *list;
    const char *nameFields[2];
};

constexpr Kind kKinds[] = {
    {"Company", "company", "Company Record", "Company List (View menu)", {"CompanyName", nullptr}},
    {"Job", "job", "Job Record", "Job List (View menu)", {"JobNo", "JobName"}},
};

const Kind *kindOf(const QString &table)
{
    for (const Kind &kind : kKinds) {
        if (table == QLatin1String(kind.table))
            return &kind;
    }
    return nullptr;
}

QString nameIn(const Kind &kind, const QString &rowText)
{
    const QJsonObject row = QJsonDocument::fromJson(rowText.toUtf8()).object();
    QStringList parts;
    for (const char *field : kind.nameFields) {
        if (field && !row.value(QLatin1String(field)).toVariant().toString().isEmpty())
            parts << row.value(QLatin1String(field)).toVariant().toString();
    }
    return parts.join(QLatin1Char(' '));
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
    // The fields by name, in the order of their names: one row gives one text, however it is read.
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(row.value())).toJson(QJsonDocument::Compact));
}

void noteNewRecordOpen(const QString &table, const QString &keyField, qint32 id)
{
    Database *main = CurrentDB();
    if (!main || !kindOf(table) || !notesTableMade())
        return;
    const Result<QString> row = newRecordRowText(*main, table, keyField, id);
    if (!row) {
        ShowErr(row.errorText());
        return;
    }
    if (row.value().isEmpty())
        return;
    DB_Temp_Execute(QStringLiteral("INSERT OR REPLACE INTO yyNewRecordOpen (TableName, RecordID, KeyField, RowAsAdded) "
                                   "VALUES (?, ?, ?, ?)"),
                    {table, id, keyField, row.value()});
}

void forgetNewRecordOpen(const QString &table, qint32 id)
{
    if (!notesTableMade())
        return;
    DB_Temp_Execute(QStringLiteral("DELETE FROM yyNewRecordOpen WHERE TableName = ? AND RecordID = ?"), {table, id});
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
        QString name = nameIn(*kind, rowAsAdded);
        const QString opening = QStringLiteral("The filer ended while the %1 of the new %2 \"%3\" was open, before it "
                                               "was saved.")
                                    .arg(QLatin1String(kind->dialog), QLatin1String(kind->what), name);
        if (found.outcome == UnsavedNewRecord::Outcome::TakenAway) {
            told << opening + QStringLiteral(" That %1 was never saved, so it has been taken away.").arg(QLatin1String(kind->what));
            continue;
        }
        // Named as it stands now, which may be another name than it was added with.
        if (Database *main = CurrentDB()) {
            if (const Result<QString> now = newRecordRowText(*main, table, note.value(QStringLiteral("KeyField")).toString(), id);
                now && !now.value().isEmpty())
                name = nameIn(*kind, now.value());
        }
        told << opening + QStringLiteral(" It was kept, as %1: it is \"%2\" (number %3) in the %4; delete it there if it is "
                                         "not wanted.")
                              .arg(found.why, name)
                              .arg(id)
                              .arg(QLatin1String(kind->list));
    }
    if (!told.isEmpty())
        ShowInformation(told.join(QLatin1Char('\n')));
}

} // namespace zym
