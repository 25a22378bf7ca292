// RecordBinding: what binding a dialog's controls to a record's fields by their names decides without widgets: the names, reading the row, writing the changed fields, the rows of a combo box.
#pragma once

#include "common/FieldLimits.h"

#include "platform/base/Result.h"
#include "platform/db/Database.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

// A control's name admits it to the binding when its first three characters, case counting, are
// "txt", "cbo" or "chk" (loaded and saved) or "ttt" (loaded, never saved: shown for information).
bool frmCtl_IsLoadName(const QString &controlName);
bool frmCtl_IsSaveName(const QString &controlName);

namespace zym {

// The field a bound control shows: its name from the fourth character on.
QString boundField(const QString &controlName);

// The row a dialog shows. A source holding "SELECT" (upper case) is a query of the program's own and
// is run as it is; any other source is a table, whose first row with keyField = keyValue is read
// (the key bound). An error when the source cannot be read, and "No current record." when it gives
// no row.
Result<QVariantMap> readBoundRecord(Database &database, const QString &source, const QString &keyField,
                                    qint64 keyValue);

// A field of a row read above, its name compared without case as the database compares it;
// nullopt when the row has no such field.
std::optional<QVariant> boundValue(const QVariantMap &row, const QString &field);

// One field a dialog changed, with the value to store: a text, 0 or 1, a key, or Null.
struct FieldChange {
    QString field;
    QVariant value;
    QString label; // how the user knows the field in the dialog; empty: the field's name
    // Whether the value stored now is the one the dialog loaded; empty: not asked.
    std::function<bool(const QVariant &stored)> asLoaded;
    FieldLimit limit = FieldLimit::None; // what a text value must keep to (FieldLimits.h)
    // A stored value as the dialog shows it (a key by its record's name); empty: the value's text
    // in quotes.
    std::function<QString(const QVariant &stored)> shown;
};

// What a save did: whether the row was there, and the changes left out because their text does not
// fit the field (each "<label>: "<text>" is not a number", or "... is not allowed: <what is>").
struct BoundSave {
    bool rowFound = false;
    QStringList refused;
    // The changes left out because someone else changed the field after the dialog loaded it
    // (each "<label>: now <stored as shown>"), so that the other change is not undone unseen.
    QStringList changedMeanwhile;
    QVariantMap storedMeanwhile; // those fields' stored values, by field
    QStringList leftOut;         // the fields of the changes refused or changed meanwhile
};

// Writes the changes into the first row of table with keyField = keyValue, all of them or none, each
// stamped with LastUpdatedTS and LastUpdatedBYUserID as the filer stamps a change. A text meant for
// a number field must be a number (an empty text too is not one), for a whole-number (INTEGER)
// field one within the 32-bit range the programs read it in, and any text must keep to its
// change's limit: such a change is left out and named in the result, so the rest is still saved. So is a change of a field whose stored value is
// no longer the one the dialog loaded (asLoaded) and not the one it stores either: another user or
// program changed it meanwhile. A row that is gone takes nothing (rowFound false, no error). An error when the writing failed; nothing is written then.
Result<BoundSave> writeBoundFields(Database &database, const QString &table, const QString &keyField, qint64 keyValue,
                                   const QList<FieldChange> &changes);

// One entry of a combo box: its text and the key it stands for.
struct ComboRow {
    QString text;
    qint32 key = 0;
};

// The entries a combo box lists, in the source's order: a source whose first six characters,
// upper-cased, are "SELECT" is a query of the program's own, run as it is with binds; any other is a
// table, listed ordered by textField. A row with an empty or Null text is left out; a Null key reads
// as 0.
Result<QList<ComboRow>> readComboRows(Database &database, const QString &source, const QString &keyField,
                                      const QString &textField, const QVariantList &binds = {});

} // namespace zym
