// FormBinding: the controls a dialog binds to fields, loading a record into them, saving the changed ones back, and filling combo boxes from tables.
#pragma once

#include "common/FieldLimits.h"

#include "platform/base/Result.h"
#include "platform/db/Database.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QWidget;

namespace zym {

// One control of a dialog bound to one field (a record's field, a Param row, a key of an INI file),
// with what the last load or save left in it: what the next save compares with.
struct BoundControl {
    QWidget *control = nullptr;
    QString field;
    QString section;           // the INI section of a key; empty for other stores
    QString label;             // how the user knows the field in the dialog; empty: the field's name
    bool saved = true;         // false: shown for information, never written
    bool nullTicks = false;    // a check box shown ticked for a Null value, as the programs act on it
    FieldLimit limit = FieldLimit::None; // what a typed value must keep to; one that does not is refused at save
    // A secret (a password): never loaded into its box, which starts empty; an empty box leaves the
    // stored value as it is; a typed one is stored in the form this gives (a hash, a sealed text).
    std::function<Result<QString>(const QString &)> seal;

    QString loadedText;        // the value as text (Null: empty; a record's Null check box: "0")
    bool loadedNull = true;
    bool loadedTicked = false; // what a check box showed after the load
    bool secretStored = false; // a secret's field holds a value
};

// The controls a dialog binds, in the order it registered them when it built them. Loading and
// saving visit this list and nothing else, so a window opened from the dialog (a child widget of
// it) is never read or written as part of it.
class BoundFields {
public:
    // Binds the control to field; the control must be a text box (QLineEdit, QPlainTextEdit), combo
    // box or check box.
    BoundControl &bind(QWidget *control, const QString &field);
    // Binds by the control's name when its class and name admit it (frmCtl_IsBindable,
    // frmCtl_IsLoadName): the field is the name from its fourth character, and a "ttt" control is
    // never saved. nullptr when the control takes no part.
    BoundControl *bindByName(QWidget *control, const QString &label = QString());
    // Binds a password box: write-only (BoundControl::seal).
    BoundControl &bindSecret(QLineEdit *box, const QString &field,
                             std::function<Result<QString>(const QString &)> seal);

    BoundControl *find(const QWidget *control);
    const BoundControl *find(const QWidget *control) const;
    // The bound control with that object name; nullptr when none.
    QWidget *named(const QString &objectName) const;
    // What the last load or save left for the control ("" when it is not bound).
    QString loadedText(const QWidget *control) const;
    void setLoadedText(const QWidget *control, const QString &text);
    // What the bound control's typed value must keep to (BoundControl::limit).
    void setLimit(const QWidget *control, FieldLimit limit);

    QList<BoundControl> &controls() { return m_controls; }
    const QList<BoundControl> &controls() const { return m_controls; }

    // The dialog itself deleted the row: a save afterwards that finds it gone has nothing to tell.
    void setDeletedHere() { m_deletedHere = true; }
    bool deletedHere() const { return m_deletedHere; }
    // The window saves as it closes and has neither Save nor Cancel (a settings window): a refusal
    // tells what to do in such a window rather than name those buttons.
    void setSavedByClosing() { m_savedByClosing = true; }
    bool savedByClosing() const { return m_savedByClosing; }
    // A save found the row gone: someone else deleted it after the dialog loaded it.
    void setRowGone() { m_rowGone = true; }
    bool rowGone() const { return m_rowGone; }

private:
    QList<BoundControl> m_controls;
    bool m_deletedHere = false;
    bool m_rowGone = false;
    bool m_savedByClosing = false;
};

} // namespace zym

// The class test.
bool frmCtl_IsBindable(const QWidget *control);
// Whether the control's value differs from what was loaded into it (a secret's box: whether
// anything is typed; a combo box with nothing selected: no).
bool frmCtl_IsChanged(const zym::BoundControl &bound);
// Whether frmRecord_Save would write the control of the dialog: saved, enabled and shown within
// it, and changed.
bool frmCtl_IsToBeSaved(const zym::BoundControl &bound, const QWidget *dialog);
// Shows what was last loaded or saved in the control again, undoing the user's change: the loaded
// text, the loaded tick, a combo box's entry of the loaded key (none when its list lacks it, which
// keeps the stored key).
void frmCtl_ShowLoaded(const zym::BoundControl &bound);
// A value stored in the control's field as the user knows it, in quotes: a combo box's key by the
// text of its entry, or else by the name the table the box was filled from gives it ("none",
// unquoted, for no key); any other as it is stored.
QString frmCtl_ShownValue(const zym::BoundControl &bound, const QVariant &stored);
// Whether a yes/no value as the data files hold it ticks a check box: "True" in any case, or a
// number other than 0 (-1 and 1 alike).
bool frmCtl_IsTicked(const QVariant &stored);

// Loads the row (RecordBinding.h: a table's row by its key, or a query) into the bound controls in
// their order; the loaded value is kept beside each (its text, a combo box's key: a combo box itself
// is not changed, dialogs select the stored key when they fill the list). A check box shows a Null
// value unticked, or ticked when bound with nullTicks. The first failure (no row, a field the row
// lacks) is reported through ShowErr and ends the load: controls not yet reached keep what they
// held. frmRecord_Load works on CurrentDB.
void frmRecord_Load(zym::BoundFields &fields, const QString &source, const QString &keyField, qint32 keyValue);
void frmRecord_Load_DB(zym::Database *database, zym::BoundFields &fields, const QString &source,
                       const QString &keyField, qint64 keyValue);

// Saves what the user changed into the row of table with keyField = keyValue: a saved control that
// is enabled and shown within the dialog (not hidden by itself or by a frame around it; whether the
// dialog window itself is still on screen plays no part, since it saves while closing) and whose
// value differs from what was loaded. A combo box with no entry selected keeps the stored key, so a
// key that its list lacks is never overwritten; a secret's empty box keeps the stored secret, and a
// secret that cannot be sealed is reported and left out, never written as typed. The changes go in
// one write, all or none; a failure, and a text refused by a number field, are reported through
// ShowErr. A row that is gone takes nothing: unless the dialog deleted it itself (setDeletedHere),
// a box says so and that the window closes without the changes, as the caller then closes it
// (rowGone() tells it). Returns whether everything changed was
// written; written, when given, receives the fields written; valuesRefused, when given, whether the
// save fell short for the record's own values (a value refused, another user's change meanwhile, a
// failed write) rather than only for a secret that could not be sealed.
bool frmRecord_Save(zym::Database *database, const QWidget *dialog, zym::BoundFields &fields, const QString &table,
                    const QString &keyField, qint64 keyValue, QStringList *written = nullptr,
                    bool *valuesRefused = nullptr);
// Whether frmRecord_Save would have anything to write: a control it saves whose value was changed.
bool frmRecord_HasChanges(const QWidget *dialog, const zym::BoundFields &fields);
// What frmRecord_Save would still write, one line for each such control as the user knows it:
// its label (else a check box's caption, else the field) and its value as shown: a text in quotes,
// a combo box's entry, a check box "ticked" or "not ticked", a password only as "a new password".
QStringList frmRecord_Unsaved(const QWidget *dialog, const zym::BoundFields &fields);
// Saves as frmRecord_Save does, and whatever alsoWrite writes with it (its own failures reported, it
// says false), as one write on database under the write lock of lockTable's file, waiting for
// another program's write as any write does: all of it or none, so that a value refused (or changed
// meanwhile by another user) keeps the others from being written too, and a box that says "Not
// saved" is true of the whole. Once the scope has let the file go, its boxes are shown: one when
// the file stayed locked past the wait. After none, the controls written count as changed still, so
// that a second save writes them. With nothing changed and no alsoWrite nothing is written and no
// lock taken. True when saved; written then gets the fields written. underLock, when given, runs
// once the lock is taken and before anything is written: a rule that must see the row as no one
// else can change it now (it may put controls back).
bool frmRecord_SaveTogether(zym::Database *database, const QWidget *dialog, zym::BoundFields &fields,
                            const QString &table, const QString &keyField, qint64 keyValue, const QString &lockTable,
                            const std::function<bool()> &alsoWrite, QStringList *written = nullptr,
                            const std::function<void()> &underLock = {});

// Fills a combo box: emptied, "0-ALL" first and selected when addAll, then the rows of the source
// (RecordBinding.h: a table ordered by textField, or a query run with binds), each with its key as
// item data. The entry whose key is wantedKey is selected; without one the selection stays as it
// was (nothing, or "0-ALL"). The status window is closed afterwards in every case. A failure is
// reported as "FN: frmCBO_Load " and the error and gives false. frmCBO_Load works on CurrentDB.
// The box keeps where its names come from (the table, or the table the query reads first), so
// that a key it does not list can still be named (frmCtl_ShownValue).
bool frmCBO_Load(qint32 wantedKey, QComboBox *combo, const QString &source, const QString &keyField,
                 const QString &textField, bool addAll, const QVariantList &binds = {});
bool frmCBO_Load_DB(zym::Database *database, qint32 wantedKey, QComboBox *combo, const QString &source,
                    const QString &keyField, const QString &textField, bool addAll, const QVariantList &binds = {});
// Puts "0-ALL" into the combo box and selects it.
void frmCBO_AddItem_All(QComboBox *combo);
// The key of the selected entry; nullopt when none is selected.
std::optional<qint32> frmCBO_SelectedKey(const QComboBox *combo);

// Companies by CompanyName (only the one given unless allCompanies), jobs by JobNo (only the one
// given unless allJobs, "Loading Jobs..." meanwhile), users by UserID ("Loading Users..."
// meanwhile). The first two answer true once the fill has run, a failure having
// been reported by frmCBO_Load.
bool frmCBO_Load_Co(QComboBox *combo, qint32 companyId, bool allCompanies, bool addAll);
bool frmCBO_Load_Jobs(QComboBox *combo, qint32 jobId, bool allJobs, bool addAll);
void frmCBO_Load_Users(QComboBox *combo, qint32 userIdNo);

namespace zym {

// Dialogs whose controls each stand for a setting of their own (a Param row, a key of an INI file)
// load and save through the same engine, with a store that says where a value lives and how the
// store holds it. After a load the loaded text is the stored value as text (Null as an empty text);
// a Null check box shows unticked unless bound with nullTicks.
class BoundStore {
public:
    virtual ~BoundStore() = default;

    // The stored value of a bound control (an invalid QVariant: Null); nullopt when it cannot be
    // read, which the store has reported and which ends the load.
    virtual std::optional<QVariant> read(const BoundControl &bound) = 0;
    // Writes one value; the error when it failed, which ends the save. Inside writeTogether the
    // value goes with the others.
    virtual Status write(BoundControl &bound, const QVariant &value) = 0;
    // Runs writes as one write of the store: what they write is all kept, or none of it when they
    // or the store fail. A store of rows takes its file's write lock first, waiting for another
    // program's write as any write does, so that what writes reads is still so when it writes. The
    // error says why nothing was kept.
    virtual Status writeTogether(const std::function<Status()> &writes) { return writes(); }
    // Whether a stored value ticks a check box, and what a check box is stored as.
    virtual bool ticked(const BoundControl &bound, const QVariant &stored) const = 0;
    virtual QVariant tickValue(const BoundControl &bound, bool ticked) const = 0;
    // Every control is written, a changed one with its value and an unchanged one with the value
    // it was loaded with (true), or only the changed ones (false).
    virtual bool writesUnchanged() const { return false; }
    // Blanks around a text play no part in telling whether it changed.
    virtual bool comparesTrimmed() const { return false; }
    // The value stored now, as text, when it is neither the one the control was loaded with nor the
    // one about to be written: someone else changed it after the dialog loaded it. nullopt when
    // it was not changed meanwhile, or where the store does not tell.
    virtual std::optional<QString> changedMeanwhile(const BoundControl & /*bound*/, const QVariant & /*value*/)
    {
        return std::nullopt;
    }
};

// Loads every bound control, in order, into its value. The first failure ends the load (controls
// not yet reached keep what they held); false then.
bool frmStore_Load(BoundFields &fields, BoundStore &store);
// Saves the bound controls, enabled or not (a disabled control keeps its value and is saved like any
// other), and whatever alsoWrite writes through the store with them, in one write of the store
// (writeTogether): all of it or none. A combo box with no entry selected keeps the stored key. A
// check box counts as changed when it differs from what it showed after the load. Nothing is
// written, and one box says why, when a typed value breaks its control's limit (FieldLimits.h),
// when another user changed a setting after the dialog loaded it (that control then takes what is
// stored now as loaded, so that the next save puts the dialog's value in its place), or when the
// store failed (its file held past the wait). The controls not written count as changed still.
// True when everything was written (or there was nothing to write).
bool frmStore_Save(BoundFields &fields, BoundStore &store, const std::function<Status()> &alsoWrite = {});
// What the box of a refused save of a settings window says after why: "Nothing of this window was
// saved; your values are still in it" (no full stop).
QString keptInTheWindowText();
// The saved controls whose value differs from what was last loaded or saved, as the store compares
// them, each as frmRecord_Unsaved gives it.
QStringList frmStore_Unsaved(const BoundFields &fields, const BoundStore &store);

} // namespace zym
