// FormBinding: loading a record into a dialog's controls by their names, saving the changed ones back, and filling combo boxes from tables.
#pragma once

#include "platform/db/Database.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

class QComboBox;
class QWidget;

// The dialogs keep no field lists: a control's name says which field it shows (RecordBinding.h).
// A text box (QLineEdit, QPlainTextEdit), combo box (QComboBox) or check box (QCheckBox) takes part
// when its name passes frmCtl_IsLoadName; any other widget never does, whatever its name.
//
// The Tag contract: after a load every bound control's "Tag" property holds the value read, as
// text (Null as an empty text; a check box's Null as "0"). A combo box is not changed by a load: its
// Tag is the only place of the loaded key, and dialogs read it back to select the stored entry when
// they fill the list.
//
// A save writes what the user changed: a control that is enabled and shown within the dialog (not
// hidden by itself or by a frame around it; whether the dialog window itself is still on screen
// plays no part, since it saves while closing), whose name passes frmCtl_IsSaveName, and whose value
// differs from its Tag. A combo box with no entry selected keeps the stored key, so a key that its
// list lacks is never overwritten. The changes go in one write, all or none; a failure, and a text
// refused by a number field, are reported through ShowErr.

// The class test.
bool frmCtl_IsBindable(const QWidget *control);
// The Tag of a control ("" when it has none), and setting it: what the next save compares with.
QString frmCtl_Tag(const QWidget *control);
void frmCtl_SetTag(QWidget *control, const QString &text);
// Whether a yes/no value as the data files hold it ticks a check box: "True" in any case, or a
// number other than 0 (-1 and 1 alike).
bool frmCtl_IsTicked(const QVariant &stored);

// Loads the row (RecordBinding.h: a table's row by its key, or a query) into the bound controls in
// the dialog's order. The first failure (no row, a field the row lacks) is reported through ShowErr
// and ends the load: controls not yet reached keep what they held. frmRecord_Load works on CurrentDB.
void frmRecord_Load(QWidget *dialog, const QString &source, const QString &keyField, qint32 keyValue);
void frmRecord_Load_DB(zym::Database *database, QWidget *dialog, const QString &source, const QString &keyField,
                       qint64 keyValue);

// Saves the changed controls (above) into the row of table with keyField = keyValue. A row that is
// gone takes nothing, silently. Returns whether everything changed was written.
bool frmRecord_Save(zym::Database *database, QWidget *dialog, const QString &table, const QString &keyField,
                    qint64 keyValue);

// Fills a combo box: emptied, "0-ALL" first and selected when addAll, then the rows of the source
// (RecordBinding.h: a table ordered by textField, or a query run with binds), each with its key as
// item data. The entry whose key is wantedKey is selected; without one the selection stays as it
// was (nothing, or "0-ALL"). The status window is closed afterwards in every case. A failure is
// reported as "FN: frmCBO_Load " and the error and gives false. frmCBO_Load works on CurrentDB.
bool frmCBO_Load(qint32 wantedKey, QComboBox *combo, const QString &source, const QString &keyField,
                 const QString &textField, bool addAll, const QVariantList &binds = {});
bool frmCBO_Load_DB(zym::Database *database, qint32 wantedKey, QComboBox *combo, const QString &source,
                    const QString &keyField, const QString &textField, bool addAll, const QVariantList &binds = {});
// Puts "0-ALL" into the combo box and selects it.
void frmCBO_AddItem_All(QComboBox *combo);
// The key of the selected entry; nullopt when none is selected.
std::optional<qint32> frmCBO_SelectedKey(const QComboBox *combo);

// Companies by CompanyName (only the one given unless allCompanies), jobs by JobNo (only the one
// given unless allJobs, "Loading Jobs..." meanwhile), users by UserID into the dialog's cboUserIDNo
// ("Loading Users..." meanwhile). The first two answer true once the fill has run, a failure having
// been reported by frmCBO_Load.
bool frmCBO_Load_Co(QComboBox *combo, qint32 companyId, bool allCompanies, bool addAll);
bool frmCBO_Load_Jobs(QComboBox *combo, qint32 jobId, bool allJobs, bool addAll);
void frmCBO_Load_Users(QWidget *dialog, qint32 userIdNo);

namespace zym {

// Dialogs whose controls each name a setting of their own (a Param row, a key of an INI file, a
// field of a row the dialog keeps) load and save through the same engine, with a store that says
// where a value lives and how the store holds it. The Tag contract above holds for them too: after
// a load the Tag is the stored value as text (Null as an empty text), so a Null check box is left
// unticked and a Tag never takes a design-time placeholder for a value.
class BoundStore {
public:
    virtual ~BoundStore() = default;

    // Whether the control takes part (the load and the save visit the same controls).
    virtual bool admits(const QWidget *control) const;
    // The stored value of a bound name (an invalid QVariant: Null); nullopt when it cannot be read,
    // which the store has reported and which ends the load.
    virtual std::optional<QVariant> read(const QWidget *control, const QString &name) = 0;
    // Writes one value; false when it failed (the store has reported it), which ends the save.
    virtual bool write(QWidget *control, const QString &name, const QVariant &value) = 0;
    // Whether a stored value ticks a check box, and what a check box is stored as.
    virtual bool ticked(const QWidget *control, const QVariant &stored) const = 0;
    virtual QVariant tickValue(const QWidget *control, bool ticked) const = 0;
    // Every control is written, a changed one with its value and an unchanged one with the value
    // it was loaded with (true), or only the changed ones (false).
    virtual bool writesUnchanged() const { return false; }
    // Blanks around a text play no part in telling whether it changed.
    virtual bool comparesTrimmed() const { return false; }
};

// Loads every control the store admits, in the dialog's order, into its value and its Tag. The
// first failure ends the load (controls not yet reached keep what they held); false then.
bool frmStore_Load(QWidget *dialog, BoundStore &store);
// Saves the controls the store admits, enabled or not (a disabled control keeps its value and is
// saved like any other), each on its own; a combo box with no entry selected keeps the stored key.
// The first failing write ends the save, leaving later controls unwritten; false then. A written
// control's Tag becomes the value written.
bool frmStore_Save(QWidget *dialog, BoundStore &store);

} // namespace zym
