// RecordForm: the life cycle every record dialog shares: its record, loading, Save, Cancel and closing, and the rows of its form.
#pragma once

#include "filer/lists/RecordDialogs.h"
#include "filer/records/ui/FormBinding.h"

#include "platform/base/Result.h"
#include "platform/db/Database.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SettingsRightsBar;

// A caller sets the dialog's edited-id global (and gnEditMode 1 for a row it has just inserted)
// before making the dialog; the dialog keeps both from then on, so a dialog opened meanwhile, which
// sets the same globals, cannot turn it to another row or mode. It loads at once: gfCancelledYN
// false, zLoad (the row into the controls named after its fields), zCBO_Load, zSetLabels,
// SetFormRights.
//
// It closes in one of two ways. Cancel (the button, or Escape) closes without saving; in mode 1 a
// dialog whose row the caller inserted for it takes the row away again, but only while it is
// exactly as it was added and nothing refers to it (zNewRecord_Cancel, the rule the start applies
// to a row a killed filer left): a row another workstation changed or refers to meanwhile stays
// whole, one box saying so, and the caller takes it no further (gfNewRecordDiscardedYN). While the
// row cannot be looked at (its file locked past the wait) the dialog stays open, the reason shown,
// as after a save that fails: a second Cancel takes the row away, or Save keeps it. Every other way
// (Save, its shortcut, Enter outside a button, the window's close box, a button that closes it to
// show something else) first leaves the field being edited (the focus is in it, and it was changed
// or the row is new) as a click on Save does (zFieldLeft), then saves the changed controls and
// hands the results back (zHandBack), and then, when the filing screen shows the table's list,
// rebuilds it. A save that fails (another user's change to a field, a value refused, the file
// locked) keeps the dialog open with the user's values, the reason shown, so that Save
// again writes them or Cancel drops them; only a row found gone closes it. A quit of the filer
// while the dialog is open closes it in that saving way too, before the data files close; a quit
// at the system's request closes it even when the save fails, what it could not save going to the
// log (a new row so left is the next start's to settle: gfNewRecordDiscardedYN tells the caller to
// take it no further). The dialog's own choice decides, whatever another dialog did with the shared flag
// meanwhile; gfCancelledYN tells the caller which way it closed.
//
// A row the caller inserted for the dialog (mode 1, with a take-away on Cancel) is noted in the
// work file as the write that added it left it (by its adder, else as the dialog opens;
// NewRecordMarks.h), and forgotten once the dialog has saved it or taken it away: a filer that ends
// without the dialog closing (killed) takes it away at its next start when it is still so.
class RecordForm : public QDialog {
    Q_OBJECT
public:
    struct Definition {
        QString formName;         // the dialog's objectName: frmCompany_Edit, ...
        QString caption;          // "Company Record", ...
        QString table;            // Company, ...
        QString keyField;         // CompanyID, ...
        bool emailData = false;   // the table is in the e-mail file, else in the main data file
        qint32 listType = 0;      // the filing screen's list of the table; 0: none to rebuild
        bool deletesNewRow = false; // Cancel in mode 1 takes the row away while it is as added
    };

    qint32 editedId() const { return m_id; }
    qint32 editMode() const { return m_mode; }
    bool cancelled() const { return m_cancelled; }

    // The Save and Cancel buttons' actions.
    void cmdSave_Click();
    void cmdCancel_Click();

    // The dialog's name and what the user can do in it, for the box of a quit that it holds back.
    Q_INVOKABLE QString quitAdvice() const;

protected:
    RecordForm(const Definition &definition, qint32 editedId, QWidget *parent);

    // The load event; the dialog's constructor calls it last, once its controls are there.
    void zFormLoad();

    virtual void zLoad();
    virtual void zCBO_Load() {}
    virtual void zSetLabels() {}
    virtual void SetFormRights() {}
    // Writes the changed controls, all of them or none (saveTogether); true when all was written (a
    // row that is gone takes nothing).
    virtual bool zSave();
    // Deletes the row; true when there was one.
    virtual bool zDelete();
    // What leaving the field (it had the focus as the dialog began to save) does when the focus
    // moves on, so that a save by a key, the close box or a quit stores what follows from it too.
    virtual void zFieldLeft(QWidget * /*field*/) {}
    // Cancel's own steps, once a new row it was to take away is settled.
    virtual void zOnCancel() {}
    // The results a saving close hands to the caller.
    virtual void zHandBack() {}
    // Steps after the save, whichever way the dialog closed.
    virtual void zUnload() {}

    // Saves the changed controls and whatever alsoWrite writes with them as one write on the dialog's
    // file, under the write lock of lockTable's file: all of it or none, so that a value refused
    // (or changed meanwhile by another user) keeps the others from being written too, and the box
    // that says "Not saved" is true of the whole record; after none, the controls written count as
    // changed still. Rebuilds the table's list. True when saved; writtenFields then gets the fields
    // written. underLock, when given, runs once the lock is taken and before anything is written:
    // a rule that must see the row as no one else can change it now (it may put controls back).
    bool saveTogether(const QString &lockTable, const std::function<bool()> &alsoWrite,
                      QStringList *writtenFields = nullptr, const std::function<void()> &underLock = {});
    // Whether the dialog's row is still in its file (or the file cannot tell just now).
    bool rowStillThere() const;
    // For a dialog of settings that only an administrator or whoever gave the settings password may
    // change: without those rights its bound controls and the extra ones are locked under a bar
    // that says why and can unlock them (SettingsRightsBar), and a save writes nothing. Called
    // last in SetFormRights, so that unlocking gives back the states the dialog set.
    void lockWithoutSettingsRights(const QList<QWidget *> &extra = {});
    bool settingsLocked() const;

    // Closes the dialog the saving way, as a button that shows something else does; false when it
    // stays open, its save refused (the reason was shown).
    bool closeSaving();
    // Closes it so after the dialog's own delete of its row: a row found gone is no other user's
    // delete, and what was changed in it is dropped without a word. A row the caller inserted for
    // the dialog is then taken no further by the caller (gfNewRecordDiscardedYN).
    void closeDeleted();
    // Opens the record chosen in the combo box in its dialog, its id put into the dialog's id global
    // first; without a choice noChoice is reported and nothing opens.
    static void openChosen(const QComboBox *combo, const QString &noChoice, qint32 &idGlobal, zym::RecordDialog dialog,
                           bool modal);
    // Asks the question and, on Yes, deletes the row and closes the dialog (which then saves nothing,
    // the row being gone, and rebuilds the list).
    void deleteAndClose(const QString &question);

    zym::Database *database() const;
    const Definition &definition() const { return m_definition; }

    // Form rows: a label and its control under the last row, named as given ("lbl" and the field for
    // the label). A control whose name admits it is bound to its field as it is made
    // (BoundFields::bindByName). A widget put beside a row's control sits to its right.
    QLineEdit *addLineEdit(const QString &name, const QString &label);
    // A text box of several lines.
    QPlainTextEdit *addTextBox(const QString &name, const QString &label);
    // A password box bound write-only to the field after the name's prefix: it never shows what is
    // stored, an empty box leaves the stored value as it is, and typed text is stored in the form
    // storedForm gives (a hash, a sealed text), never as typed. Its text shows as one "*" a
    // character and cannot be copied out.
    QLineEdit *addPasswordEdit(const QString &name, const QString &label,
                               std::function<zym::Result<QString>(const QString &)> storedForm);
    QComboBox *addComboBox(const QString &name, const QString &label);
    QCheckBox *addCheckBox(const QString &name, const QString &caption);
    QLabel *addHeading(const QString &name, const QString &text);
    void putBeside(QWidget *control, QWidget *beside);
    // A box in the dialog's own colour: a field the dialog fills for the user.
    void inDialogColour(QWidget *box) const;
    QPushButton *addButton(const QString &name, const QString &text);
    QGridLayout *fieldsLayout() const { return m_fields; }
    // Binds a control the dialog made itself, by its name (BoundFields::bindByName), known to the
    // user by label (the caption of the row it stands in).
    void bindControl(QWidget *control, const QString &label);
    // The dialog's bound controls, with what was loaded into each.
    zym::BoundFields &boundFields() { return m_bound; }
    const zym::BoundFields &boundFields() const { return m_bound; }

    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;
    // A dialog larger than its screen opens at the screen's size, and within it.
    void showEvent(QShowEvent *event) override;

private:
    int nextRow() const;
    template <typename Control>
    Control *addLabelled(const QString &name, const QString &label, bool bindByName = true);

    Definition m_definition;
    qint32 m_id = 0;
    qint32 m_mode = 0;
    bool m_cancelled = false;
    bool m_unloaded = false;
    bool m_fitted = false;
    QGridLayout *m_fields = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    SettingsRightsBar *m_rights = nullptr;
    zym::BoundFields m_bound;
};
