// RecordForm: loading on creation, the two ways of closing, the mode-1 delete, the list rebuild, and the form's rows.
#include "filer/records/ui/RecordForm.h"

#include "filer/records/ui/FormBinding.h"
#include "filer/records/ui/SettingsRightsBar.h"

#include "filer/records/NewRecordMarks.h"

#include "filer/lists/FilingScreenLink.h"

#include "filer/core/DataFiles.h"
#include "filer/core/FilerStartUp.h"
#include "filer/core/Globals.h"
#include "filer/core/RecordHelpers.h"

#include "common/Messages.h"
#include "common/RecordAccess.h"
#include "common/ValueHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

RecordForm::RecordForm(const Definition &definition, qint32 editedId, QWidget *parent)
    : QDialog(parent), m_definition(definition), m_id(editedId), m_mode(gnEditMode)
{
    setObjectName(definition.formName);
    setWindowTitle(definition.caption);
    auto *layout = new QVBoxLayout(this);
    m_fields = new QGridLayout;
    m_fields->setColumnStretch(1, 1);
    layout->addLayout(m_fields);
    layout->addStretch(1);
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch(1);
    layout->addLayout(m_buttons);
    // A quit of the filer closes the dialog first, the way its close box does: what the user
    // changed is saved before the data files close, not dropped with the window.
    closeBeforeQuit(this);
}

void RecordForm::zFormLoad()
{
    m_cancelled = false;
    gfCancelledYN = false;
    // The row the caller added for this dialog stays only by its Save: noted while the dialog is
    // open, it is found and taken away at the next start when the filer ends before the dialog closes.
    if (m_mode == 1 && m_definition.deletesNewRow)
        zym::noteNewRecordOpen(m_definition.table, m_definition.keyField, m_id);
    zLoad();
    zCBO_Load();
    zSetLabels();
    SetFormRights();
    // Enter saves, as Save does, unless a button has the focus: then it presses that button.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        if (button->window() != this)
            continue;
        button->setAutoDefault(true);
        if (button->objectName() == QLatin1String("cmdSave"))
            button->setDefault(true);
    }
}

void RecordForm::zLoad() { frmRecord_Load_DB(database(), m_bound, m_definition.table, m_definition.keyField, m_id); }

bool RecordForm::zSave()
{
    if (settingsLocked())
        return true;
    return saveTogether(m_definition.table, [] { return true; });
}

bool RecordForm::zDelete()
{
    zym::Database *db = database();
    const bool deleted = rstRecord_Delete_DB(db, m_definition.table, m_definition.keyField, m_id);
    if (deleted)
        gfNewRecordDiscardedYN = true;
    return deleted;
}

void RecordForm::cmdSave_Click()
{
    m_cancelled = false;
    done(QDialog::Accepted);
}

void RecordForm::cmdCancel_Click()
{
    if (m_mode == 1 && m_definition.deletesNewRow) {
        // The row inserted for this dialog goes only while it is as it was added and nothing refers
        // to it: another workstation may have saved it meanwhile, and that stays (a box says so).
        // One that cannot be looked at now keeps the dialog open, as a save that fails does.
        if (zym::zNewRecord_Cancel(m_definition.table, m_definition.keyField, m_id) == zym::NewRecordCancel::NotNow)
            return;
        // Gone, or another's now: the caller takes it no further.
        gfNewRecordDiscardedYN = true;
    }
    m_cancelled = true;
    zOnCancel();
    done(QDialog::Rejected);
}

void RecordForm::openChosen(const QComboBox *combo, const QString &noChoice, qint32 &idGlobal, zym::RecordDialog dialog,
                            bool modal)
{
    const std::optional<qint32> chosen = frmCBO_SelectedKey(combo);
    if (!chosen) {
        ShowErr(noChoice);
        return;
    }
    idGlobal = *chosen;
    zym::RecordDialogs::current().show(dialog, modal);
}

void RecordForm::lockWithoutSettingsRights(const QList<QWidget *> &extra)
{
    if (m_rights)
        return;
    QList<QWidget *> controls;
    for (const zym::BoundControl &bound : m_bound.controls()) {
        if (bound.saved)
            controls << bound.control;
    }
    controls << extra;
    m_rights = new SettingsRightsBar(this, controls);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_rights);
}

bool RecordForm::settingsLocked() const { return m_rights && m_rights->locked(); }

bool RecordForm::closeSaving()
{
    done(QDialog::Accepted);
    return m_unloaded;
}

void RecordForm::closeDeleted()
{
    m_bound.setDeletedHere();
    // A new row the user deleted here is gone as by Cancel: the caller takes it no further.
    if (m_mode == 1 && m_definition.deletesNewRow)
        gfNewRecordDiscardedYN = true;
    closeSaving();
}

void RecordForm::deleteAndClose(const QString &question)
{
    if (!ShowConfirm(question))
        return;
    zDelete();
    closeDeleted();
}

void RecordForm::done(int result)
{
    if (!m_unloaded) {
        m_unloaded = true;
        bool unsaved = false;
        // Saved by a key (the button's shortcut, Enter), the close box or a quit, the field being
        // edited is still left as a click on Save leaves it: what follows from it is saved with it.
        // A field of a stored record that was only looked at sets off nothing.
        if (QWidget *field = focusWidget(); !m_cancelled && field) {
            const zym::BoundControl *bound = m_bound.find(field);
            if ((m_mode == 1 && m_definition.deletesNewRow) || (bound && frmCtl_IsChanged(*bound)))
                zFieldLeft(field);
        }
        if (!m_cancelled && !zSave() && rowStillThere()) {
            if (!filerEndingAtSystemRequest()) {
                // What the user typed is still in the controls, and the reason was shown: the
                // dialog stays open so that a second Save writes it, or Cancel drops it knowingly.
                m_unloaded = false;
                return;
            }
            // Nobody is there to answer: the window goes, and the log keeps what it could not save.
            zLogUnsavedAtEnd(windowTitle(), frmRecord_Unsaved(this, m_bound));
            unsaved = true;
        }
        // Saved, or taken away by Cancel (which stays open while it cannot): a new row is settled.
        // A new row that could not be saved keeps its note, for the next start to take it away: the
        // caller takes it no further (no node, nothing allocated to it).
        if (m_mode == 1 && m_definition.deletesNewRow) {
            if (unsaved)
                gfNewRecordDiscardedYN = true;
            else
                zym::forgetNewRecordOpen(m_definition.table, m_id);
        }
        if (!m_cancelled)
            zHandBack();
        zUnload();
        gfCancelledYN = m_cancelled;
    }
    QDialog::done(result);
}

QString RecordForm::quitAdvice() const
{
    return QStringLiteral("%1: Save again, or Cancel to close it without your changes%2.")
        .arg(windowTitle(), m_mode == 1 && m_definition.deletesNewRow ? QStringLiteral(" (and without the new record)")
                                                                      : QString());
}

bool RecordForm::rowStillThere() const
{
    zym::Database *db = database();
    if (!db || m_id == 0)
        return false;
    const zym::Result<QVariant> found = zym::findFirst(*db, m_definition.table, m_definition.keyField, m_id, m_definition.keyField);
    // A file that cannot be read now keeps the dialog open too: the edit is not thrown away.
    return !found || !zym::isEmptyValue(found.value());
}

bool RecordForm::saveTogether(const QString &lockTable, const std::function<bool()> &alsoWrite, QStringList *writtenFields,
                              const std::function<void()> &underLock)
{
    const bool saved = frmRecord_SaveTogether(database(), this, m_bound, m_definition.table, m_definition.keyField, m_id,
                                              lockTable, alsoWrite, writtenFields, underLock);
    zym::zRefreshSourceList(m_definition.listType);
    return saved;
}

void RecordForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_fitted)
        return;
    m_fitted = true;
    const QRect available = screen()->availableGeometry();
    const QSize frame = frameGeometry().size() - size();
    const QSize room = available.size() - frame;
    if (width() <= room.width() && height() <= room.height())
        return;
    resize(size().boundedTo(room));
    QRect placed = frameGeometry();
    placed.moveLeft(std::clamp(placed.left(), available.left(), available.right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), available.top(), available.bottom() + 1 - placed.height()));
    move(placed.topLeft());
}

void RecordForm::keyPressEvent(QKeyEvent *event)
{
    // Escape leaves the way Cancel does; QDialog would close it like the close box, which saves.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdCancel_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

zym::Database *RecordForm::database() const { return m_definition.emailData ? EmailDB() : CurrentDB(); }

int RecordForm::nextRow() const { return m_fields->rowCount() == 1 && !m_fields->itemAtPosition(0, 0) ? 0 : m_fields->rowCount(); }

template <typename Control>
Control *RecordForm::addLabelled(const QString &name, const QString &label, bool bindByName)
{
    auto *control = new Control(this);
    control->setObjectName(name);
    auto *caption = new QLabel(label, this);
    caption->setObjectName(QStringLiteral("lbl") + name.mid(3));
    caption->setBuddy(control);
    const int row = nextRow();
    m_fields->addWidget(caption, row, 0);
    m_fields->addWidget(control, row, 1);
    if (bindByName)
        m_bound.bindByName(control, label);
    return control;
}

void RecordForm::bindControl(QWidget *control, const QString &label) { m_bound.bindByName(control, label); }

QLineEdit *RecordForm::addLineEdit(const QString &name, const QString &label) { return addLabelled<QLineEdit>(name, label); }

QPlainTextEdit *RecordForm::addTextBox(const QString &name, const QString &label)
{
    auto *box = addLabelled<QPlainTextEdit>(name, label);
    box->setTabChangesFocus(true);
    return box;
}

QLineEdit *RecordForm::addPasswordEdit(const QString &name, const QString &label,
                                       std::function<zym::Result<QString>(const QString &)> storedForm)
{
    auto *box = addLabelled<QLineEdit>(name, label, false);
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    m_bound.bindSecret(box, name.mid(3), std::move(storedForm)).label = label;
    return box;
}

QComboBox *RecordForm::addComboBox(const QString &name, const QString &label) { return addLabelled<QComboBox>(name, label); }

QCheckBox *RecordForm::addCheckBox(const QString &name, const QString &caption)
{
    auto *check = new QCheckBox(caption, this);
    check->setObjectName(name);
    m_fields->addWidget(check, nextRow(), 1);
    m_bound.bindByName(check, caption);
    return check;
}

QLabel *RecordForm::addHeading(const QString &name, const QString &text)
{
    auto *heading = new QLabel(text, this);
    heading->setObjectName(name);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    m_fields->addWidget(heading, nextRow(), 0, 1, 2);
    return heading;
}

void RecordForm::putBeside(QWidget *control, QWidget *beside)
{
    const int index = m_fields->indexOf(control);
    if (index < 0)
        return;
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    m_fields->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    m_fields->addWidget(beside, row, column + columnSpan);
}

void RecordForm::inDialogColour(QWidget *box) const
{
    QPalette colours = box->palette();
    colours.setColor(QPalette::Base, palette().color(QPalette::Window));
    box->setPalette(colours);
}

QPushButton *RecordForm::addButton(const QString &name, const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setAutoDefault(false);
    m_buttons->addWidget(button);
    return button;
}
