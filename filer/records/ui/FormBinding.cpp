// FormBinding: the widget side of binding by control name: loading, saving the changed controls, filling combo boxes.
#include "filer/records/ui/FormBinding.h"

#include "filer/records/RecordBinding.h"

#include "filer/core/DataFiles.h"

#include "common/Messages.h"
#include "common/SqlNames.h"
#include "common/ValueHelpers.h"
#include "common/WriteScope.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Loading, the check for other users' changes and the retry after a refusal all read a tick
// through this one rule, so they cannot disagree about what a stored value means.
bool isTrue(const QVariant &value) { return frmCtl_IsTicked(value); }

// Where a combo box's names come from (frmCBO_Load_DB), kept on the box itself.
const char *const kNamesTable = "zymNamesTable";
// The three names are dynamic properties set by frmCBO_Load_DB and read back by frmCtl_ShownValue,
// which needs them to name a key that is not in the list.
const char *const kNamesKey = "zymNamesKey";
const char *const kNamesText = "zymNamesText";

// The table a combo box's source names its entries from: the source itself, or the table a query
// of the program's own reads first.
QString namesTable(const QString &source)
{
    // A plain table name such as "zmtUser" comes back as it is; "SELECT * FROM Company ORDER BY
    // CompanyName" goes on to the pattern and gives "Company".
    if (source.left(6).toUpper() != QLatin1String("SELECT"))
        return source;
    static const QRegularExpression from(QStringLiteral("\\bFROM\\s+([A-Za-z_][A-Za-z0-9_.]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Without a match the capture is an empty string, so the caller has to cope with an empty
    // table name.
    return from.match(source).captured(1);
}

// Hidden by the dialog's code: the control itself or a frame around it. Qt marks every child of a
// window that was never shown as hidden too, and the dialog window is hidden by the time it saves,
// so only a hide that was asked for counts.
bool hiddenWithin(const QWidget *control, const QWidget *dialog)
{
    // The walk ends before the dialog itself, so whether the dialog is shown has no say in the
    // answer.
    for (const QWidget *w = control; w && w != dialog; w = w->parentWidget()) {
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return true;
    }
    return false;
}

// Only the two kinds of text box have a text here. For a combo box or check box the answer is an
// empty string, so callers deal with those kinds first.
QString controlText(const QWidget *control)
{
    if (auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(control))
        return plain->toPlainText();
    return QString();
}

// The writing counterpart of controlText: any other kind of control is left untouched, without a
// message.
void setControlText(QWidget *control, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(control))
        plain->setPlainText(text);
}

bool isTextBox(const QWidget *control)
{
    return qobject_cast<const QLineEdit *>(control) || qobject_cast<const QPlainTextEdit *>(control);
}

// The placeholder of a secret's box: whether a value is stored, and while the box takes typing,
// that typing replaces it. A locked box never invites typing it does not take.
class SecretHint : public QObject {
public:
    // The box is the parent, so the hint is deleted with it and m_box never outlives its target.
    // The event filter is what lets the hint notice the box being locked or unlocked later.
    explicit SecretHint(QLineEdit *box) : QObject(box), m_box(box) { box->installEventFilter(this); }

    void setStored(bool stored)
    {
        m_stored = stored;
        show();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends EnabledChange to the box also when a frame around it is enabled or disabled, so
        // the placeholder follows both cases.
        if (watched == m_box && event->type() == QEvent::EnabledChange)
            show();
        // The event is only watched: answering true would keep it from the box, which has to
        // repaint itself as enabled or disabled.
        return false;
    }

private:
    void show()
    {
        m_box->setPlaceholderText(!m_stored          ? QString()
                                  : m_box->isEnabled() ? QStringLiteral("(stored - type to replace)")
                                                       : QStringLiteral("(stored)"));
    }

    QLineEdit *m_box;
    bool m_stored = false;
};

// A secret's box starts empty; its placeholder says whether a value is stored (SecretHint).
void showSecret(zym::BoundControl &bound, bool stored)
{
    // The state is kept beside the control as well as in the hint, so that a failed sealing can
    // put the same placeholder back.
    bound.secretStored = stored;
    bound.loadedText.clear();
    if (auto *box = qobject_cast<QLineEdit *>(bound.control)) {
        box->clear();
        SecretHint *hint = nullptr;
        // A box keeps one hint however often it is loaded or saved; a new one each time would add
        // another event filter. The cast is dynamic_cast because SecretHint has no Q_OBJECT, which
        // qobject_cast needs.
        for (QObject *child : box->children()) {
            if ((hint = dynamic_cast<SecretHint *>(child)))
                break;
        }
        if (!hint)
            hint = new SecretHint(box);
        hint->setStored(stored);
    }
}

// Puts a loaded value into the control and keeps it beside it. A check box shows what the store's
// reading of the value says (ticked), or for Null what the programs act on.
void showLoaded(zym::BoundControl &bound, const QVariant &value, const QString &text, bool ticked)
{
    // An invalid QVariant counts as Null too, so a value that was never set and a stored Null load
    // alike.
    const bool null = zym::isNullValue(value) || !value.isValid();
    bound.loadedNull = null;
    if (bound.seal) {
        // For a secret only the fact that something non-empty is stored goes on to the box; the
        // value itself is neither shown nor kept in loadedText.
        showSecret(bound, !null && !zym::valueText(value).isEmpty());
        return;
    }
    if (auto *check = qobject_cast<QCheckBox *>(bound.control)) {
        // With nullTicks a Null shows as ticked whatever the caller passed, and loadedTicked
        // remembers what is shown. An untouched box is therefore no change, and the Null stays in
        // the file.
        const bool shown = null && bound.nullTicks ? true : ticked;
        check->setChecked(shown);
        // A combo box is passed over: its selection is made when its list is filled or by
        // frmCtl_ShowLoaded. Its stored key still goes into loadedText below, for comparing.
        bound.loadedTicked = shown;
    } else if (!qobject_cast<QComboBox *>(bound.control)) {
        setControlText(bound.control, text);
    }
    bound.loadedText = text;
}

// The control's value when the user changed it from what was loaded; nullopt when unchanged, or for
// a combo box with nothing selected (its stored key stays).
std::optional<QVariant> changedValue(const zym::BoundControl &bound)
{
    if (auto *combo = qobject_cast<const QComboBox *>(bound.control)) {
        // The key is compared as text: with "7" loaded, entry 7 is unchanged and entry 9 gives 9.
        // With an empty loadedText, selecting an entry of key 0 is a change, since "0" differs
        // from "".
        const std::optional<qint32> key = frmCBO_SelectedKey(combo);
        if (!key || QString::number(*key) == bound.loadedText)
            return std::nullopt;
        return QVariant(*key);
    }
    if (auto *check = qobject_cast<const QCheckBox *>(bound.control)) {
        // The ticks are compared, not the stored values, so a stored -1 under an untouched box is
        // not rewritten as 1.
        if (check->isChecked() == bound.loadedTicked)
            return std::nullopt;
        return QVariant(check->isChecked() ? 1 : 0);
    }
    const QString text = controlText(bound.control);
    // A secret's box starts empty, so empty means that nothing was typed and the stored secret
    // stays; an empty text is never passed on as a new one.
    if (bound.seal)
        return text.isEmpty() ? std::nullopt : std::optional<QVariant>(text);
    // The comparison is exact: a blank added at the end, or a change of case, is a change.
    if (text == bound.loadedText)
        return std::nullopt;
    return QVariant(text);
}

// The value a store is given for a control: nullopt when there is nothing to write.
std::optional<QVariant> storeValue(const zym::BoundControl &bound, const zym::BoundStore &store)
{
    // This differs from changedValue in that the store decides: one that writesUnchanged gets the
    // selected key even when it is the loaded one. With nothing selected there is no value in
    // either case.
    if (auto *combo = qobject_cast<const QComboBox *>(bound.control)) {
        const std::optional<qint32> key = frmCBO_SelectedKey(combo);
        if (!key)
            return std::nullopt;
        if (QString::number(*key) == bound.loadedText && !store.writesUnchanged())
            return std::nullopt;
        return QVariant(*key);
    }
    if (auto *check = qobject_cast<const QCheckBox *>(bound.control)) {
        // A changed tick is put into the store's own wording by tickValue, not into a fixed 1 or
        // 0.
        if (check->isChecked() != bound.loadedTicked)
            return store.tickValue(bound, check->isChecked());
        if (!store.writesUnchanged())
            return std::nullopt;
        // What was stored goes back as it was, so a word the store's readers take for yes or no
        // is never turned into the other.
        return bound.loadedText.isEmpty() ? store.tickValue(bound, check->isChecked()) : QVariant(bound.loadedText);
    }
    const QString text = controlText(bound.control);
    // For a store that comparesTrimmed, "abc " and "abc" are the same value. Should it also write
    // unchanged values, it is given the text of the box, blanks included.
    const bool unchanged =
        store.comparesTrimmed() ? text.trimmed() == bound.loadedText.trimmed() : text == bound.loadedText;
    if (unchanged && !store.writesUnchanged())
        return std::nullopt;
    return QVariant(text);
}

// What every refused save of a window that saves as it closes adds: nothing of it is half-written.
const QString kKeptInTheWindow = QStringLiteral("Nothing of this window was saved; your values are still in it");

// What a refusal of the values' own adds for a window of fields.
QString afterRefusal(const zym::BoundFields &fields)
{
    // Only fields saved by closing their window get the extra line; for the others the text is
    // empty, so callers can append it in either case.
    return fields.savedByClosing() ? QLatin1Char('\n') + kKeptInTheWindow + QLatin1Char('.') : QString();
}

// A control as frmRecord_Unsaved lists it: its name in the dialog and what it shows.
QString unsavedLine(const zym::BoundControl &bound)
{
    // The name is looked for in order: the label given at binding, the caption of a check box,
    // then the field name. A caption "&Active" is listed as "Active", as the & only marks the
    // shortcut key.
    QString name = bound.label;
    const auto *check = qobject_cast<const QCheckBox *>(bound.control);
    if (name.isEmpty() && check)
        name = check->text().remove(QLatin1Char('&')).trimmed();
    if (name.isEmpty())
        name = bound.field;
    QString shown;
    const auto *edit = qobject_cast<const QLineEdit *>(bound.control);
    // This comes before the other kinds so that typed secrets are not quoted in the list. A line
    // edit that masks its input is covered even when it was bound without a seal.
    if (bound.seal || (edit && edit->echoMode() != QLineEdit::Normal))
        shown = QStringLiteral("a new password");
    else if (check)
        shown = check->isChecked() ? QStringLiteral("ticked") : QStringLiteral("not ticked");
    else if (auto *combo = qobject_cast<const QComboBox *>(bound.control))
        shown = QStringLiteral("\"%1\"").arg(combo->currentText());
    else
        shown = QStringLiteral("\"%1\"").arg(controlText(bound.control));
    return name + QStringLiteral(": ") + shown;
}

// What is stored now is what the next save compares with.
void keepSaved(zym::BoundControl &bound, const QVariant &value)
{
    // Runs after a value was written. Without it the next save would compare with the old value,
    // write the field again and take this window's own write for someone else's.
    bound.loadedNull = zym::isNullValue(value) || !value.isValid();
    if (bound.seal) {
        // The typed secret is cleared from the box once it is written, and the placeholder turns
        // to stored.
        showSecret(bound, true);
        return;
    }
    if (auto *check = qobject_cast<const QCheckBox *>(bound.control))
        bound.loadedTicked = check->isChecked();
    // A store may show something else than it was given (a password box is emptied).
    bound.loadedText = isTextBox(bound.control) ? controlText(bound.control) : zym::valueText(value);
}

} // namespace

namespace zym {

// The answer refers to an element of the list. Binding another control can move the elements, so
// the reference must be used before the next bind and not be kept.
BoundControl &BoundFields::bind(QWidget *control, const QString &field)
{
    BoundControl bound;
    bound.control = control;
    bound.field = field;
    m_controls.append(bound);
    return m_controls.last();
}

// Answers nullptr for a control of another kind or one whose name is not a load name, so the
// caller must check it. A control can be loaded without being saved: saved follows the name
// separately.
BoundControl *BoundFields::bindByName(QWidget *control, const QString &label)
{
    const QString name = control->objectName();
    if (!frmCtl_IsBindable(control) || !frmCtl_IsLoadName(name))
        return nullptr;
    BoundControl &bound = bind(control, boundField(name));
    bound.saved = frmCtl_IsSaveName(name);
    bound.label = label;
    return &bound;
}

// Having a seal function is what marks a control as a secret: loading, comparing, listing and
// saving all test for it.
BoundControl &BoundFields::bindSecret(QLineEdit *box, const QString &field,
                                      std::function<Result<QString>(const QString &)> seal)
{
    BoundControl &bound = bind(box, field);
    bound.seal = std::move(seal);
    return bound;
}

// A linear search by address. The pointer is good only until another control is bound, and nullptr
// means that the control is not bound.
BoundControl *BoundFields::find(const QWidget *control)
{
    for (BoundControl &bound : m_controls) {
        if (bound.control == control)
            return &bound;
    }
    return nullptr;
}

const BoundControl *BoundFields::find(const QWidget *control) const
{
    for (const BoundControl &bound : m_controls) {
        if (bound.control == control)
            return &bound;
    }
    return nullptr;
}

QWidget *BoundFields::named(const QString &objectName) const
{
    for (const BoundControl &bound : m_controls) {
        if (bound.control->objectName() == objectName)
            return bound.control;
    }
    return nullptr;
}

// An empty string stands both for a control that is not bound and for one that was loaded empty.
QString BoundFields::loadedText(const QWidget *control) const
{
    const BoundControl *bound = find(control);
    return bound ? bound->loadedText : QString();
}

// Changes only what the next save compares with, not what the control shows, so the control may
// count as changed or unchanged afterwards. A control that is not bound is ignored.
void BoundFields::setLoadedText(const QWidget *control, const QString &text)
{
    if (BoundControl *bound = find(control))
        bound->loadedText = text;
}

void BoundFields::setLimit(const QWidget *control, FieldLimit limit)
{
    if (BoundControl *bound = find(control))
        bound->limit = limit;
}

// Stops at the first value the store cannot read. The controls before it already show their new
// values and the rest keep their old ones, so after false the window is only partly loaded.
bool frmStore_Load(BoundFields &fields, BoundStore &store)
{
    for (BoundControl &bound : fields.controls()) {
        const std::optional<QVariant> value = store.read(bound);
        if (!value)
            return false;
        showLoaded(bound, *value, valueText(Nz(*value, QString())), store.ticked(bound, *value));
    }
    return true;
}

// Works in stages: collect the values and test their limits, then, inside one writeTogether,
// compare all of them with the store before writing the first, and last take the written values as
// loaded. A refusal at one stage keeps the later ones from running.
bool frmStore_Save(BoundFields &fields, BoundStore &store, const std::function<Status()> &alsoWrite)
{
    // The entries point into the list of fields, so no control may be bound while a save is
    // running.
    struct Pending {
        BoundControl *bound;
        QVariant value;
    };
    const QString &keptInTheWindow = kKeptInTheWindow;
    QList<Pending> pending;
    QStringList refused;
    for (BoundControl &bound : fields.controls()) {
        if (!bound.saved)
            continue;
        const std::optional<QVariant> value = storeValue(bound, store);
        if (!value)
            continue;
        // A value written back as it was loaded is not the user's to answer for.
        if (value->typeId() == QMetaType::QString && value->toString() != bound.loadedText) {
            // Refusals are gathered instead of ending the loop, so the user sees all the bad
            // values in one message.
            if (const std::optional<QString> refusal = fieldLimitRefusal(bound.limit, value->toString())) {
                refused << fieldRefusalLine(bound.label.isEmpty() ? bound.field : bound.label, value->toString(), *refusal);
                continue;
            }
        }
        pending.append({&bound, *value});
    }
    // One refused value stops the whole save. The store has not been written yet, so there is
    // nothing to undo.
    if (!refused.isEmpty()) {
        ShowErr(QStringLiteral("Not saved:\n") + refused.join(QLatin1Char('\n')) + QLatin1Char('\n') + keptInTheWindow +
                QLatin1Char('.'));
        return false;
    }
    // With alsoWrite given, the write goes ahead even when no control has a value to store, since
    // that part may have changes of its own.
    if (pending.isEmpty() && !alsoWrite)
        return true;
    bool toldMeanwhile = false;
    const Status written = store.writeTogether([&]() -> Status {
        QStringList meanwhile;
        for (const Pending &change : pending) {
            BoundControl &bound = *change.bound;
            // Say "A" was loaded, the store now holds "B" and the user typed "C". This save is
            // refused and loadedText becomes "B"; the next one compares with "B", finds it unmoved
            // and writes "C".
            if (const std::optional<QString> now = store.changedMeanwhile(bound, change.value)) {
                meanwhile << QStringLiteral("%1: now \"%2\"").arg(bound.label.isEmpty() ? bound.field : bound.label, *now);
                // Told of it now: a further save puts the dialog's value in its place.
                bound.loadedText = *now;
                // Only the remembered tick moves; the box keeps the user's choice. If the two now
                // agree, the next save sees no change in it.
                if (qobject_cast<QCheckBox *>(bound.control))
                    bound.loadedTicked = store.ticked(bound, QVariant(*now));
            }
        }
        if (!meanwhile.isEmpty()) {
            // This message already says that the values are still in the window, so the flag keeps
            // the error branch below from adding that line a second time.
            toldMeanwhile = true;
            return makeError(QStringLiteral("Not saved, as someone else changed it after this window opened it:\n") +
                             meanwhile.join(QLatin1Char('\n')) + QLatin1Char('\n') + keptInTheWindow +
                             QStringLiteral(": close it again to put them in place of those."));
        }
        // Reached only when none of the values was changed meanwhile. The first failing write ends
        // the group with its error, and alsoWrite runs last, after the fields it may depend on.
        for (const Pending &change : pending) {
            if (Status done = store.write(*change.bound, change.value); !done)
                return done;
        }
        return alsoWrite ? alsoWrite() : Status();
    });
    if (!written) {
        ShowErr(toldMeanwhile ? written.errorText() : written.errorText() + QLatin1Char('\n') + keptInTheWindow + QLatin1Char('.'));
        return false;
    }
    // Waits until the whole group has succeeded: taken over earlier, the values would look
    // unchanged after a failure and a second save would pass them by.
    for (const Pending &change : pending)
        keepSaved(*change.bound, change.value);
    return true;
}

QString keptInTheWindowText() { return kKeptInTheWindow; }

// Lists only real differences, by the comparison that storeValue makes. Values a store writes back
// unchanged are left out, as the user would lose nothing with them.
QStringList frmStore_Unsaved(const BoundFields &fields, const BoundStore &store)
{
    QStringList lines;
    for (const BoundControl &bound : fields.controls()) {
        if (!bound.saved)
            continue;
        bool changed = false;
        if (qobject_cast<const QComboBox *>(bound.control) || qobject_cast<const QCheckBox *>(bound.control))
            changed = frmCtl_IsChanged(bound);
        else if (store.comparesTrimmed())
            changed = controlText(bound.control).trimmed() != bound.loadedText.trimmed();
        else
            changed = controlText(bound.control) != bound.loadedText;
        if (changed)
            lines << unsavedLine(bound);
    }
    return lines;
}

} // namespace zym

bool frmCtl_IsBindable(const QWidget *control)
{
    return qobject_cast<const QLineEdit *>(control) || qobject_cast<const QPlainTextEdit *>(control) ||
           qobject_cast<const QComboBox *>(control) || qobject_cast<const QCheckBox *>(control);
}

bool frmCtl_IsChanged(const zym::BoundControl &bound) { return changedValue(bound).has_value(); }

// isEnabledTo looks at the control and the frames between it and the dialog, so a disabled dialog
// does not stop its fields from being saved, while a disabled frame does. Save, HasChanges and
// Unsaved must keep to the same conditions.
bool frmCtl_IsToBeSaved(const zym::BoundControl &bound, const QWidget *dialog)
{
    return bound.saved && bound.control->isEnabledTo(dialog) && !hiddenWithin(bound.control, dialog) &&
           frmCtl_IsChanged(bound);
}

// Undoes the user's edit by showing the remembered value again. A secret's box is simply emptied,
// which counts as unchanged.
void frmCtl_ShowLoaded(const zym::BoundControl &bound)
{
    if (bound.seal) {
        if (auto *box = qobject_cast<QLineEdit *>(bound.control))
            box->clear();
    } else if (auto *combo = qobject_cast<QComboBox *>(bound.control)) {
        bool isKey = false;
        const qint32 key = bound.loadedText.toInt(&isKey);
        // An empty or non-numeric loadedText selects nothing, and so does a key that is not in the
        // list, for which findData answers -1.
        combo->setCurrentIndex(isKey ? combo->findData(key) : -1);
    } else if (auto *check = qobject_cast<QCheckBox *>(bound.control)) {
        check->setChecked(bound.loadedTicked);
    } else {
        setControlText(bound.control, bound.loadedText);
    }
}

// Turns a stored value into words for a message, trying in turn the open list, "none" for 0, a
// look-up in the data file and at last the bare value in quotes.
QString frmCtl_ShownValue(const zym::BoundControl &bound, const QVariant &stored)
{
    const QString text = zym::valueText(Nz(stored, QString()));
    auto *combo = qobject_cast<const QComboBox *>(bound.control);
    bool isKey = false;
    const qint32 key = text.toInt(&isKey);
    if (!combo || !isKey)
        return QStringLiteral("\"%1\"").arg(text);
    // The list comes before the test for 0, so in a box with the entry "0-ALL" a stored 0 is shown
    // under that name and not as "none".
    if (const int entry = combo->findData(key); entry >= 0)
        return QStringLiteral("\"%1\"").arg(combo->itemText(entry));
    if (key == 0)
        return QStringLiteral("none");
    // A box may hold a single company or job (frmCBO_Load_Co, frmCBO_Load_Jobs), so a key stored
    // meanwhile by someone else is often missing from it and its name has to be read from the
    // file.
    const QString table = combo->property(kNamesTable).toString();
    zym::Database *db = CurrentDB();
    const zym::Result<QString> quotedTable = zym::quotedTableName(table);
    const zym::Result<QString> keyField = zym::quotedFieldName(combo->property(kNamesKey).toString());
    const zym::Result<QString> nameField = zym::quotedFieldName(combo->property(kNamesText).toString());
    if (db && quotedTable && keyField && nameField) {
        // Table and field names cannot be bound as values in SQL, so they are quoted into the
        // text, while the key is bound. Should several rows share the key, the one with the lowest
        // rowid names it.
        const zym::Result<QVariant> name =
            db->queryValue(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY rowid LIMIT 1")
                               .arg(nameField.value(), quotedTable.value(), keyField.value()),
                           {key});
        if (name && !zym::isEmptyValue(name.value()))
            return QStringLiteral("\"%1\"").arg(zym::valueText(name.value()));
    }
    return QStringLiteral("\"%1\"").arg(text);
}

// Ticked means the word True in any case, or a number other than 0: "-1" and "1" are ticked, "0"
// is not. Other text counts as not ticked.
bool frmCtl_IsTicked(const QVariant &stored)
{
    const QString text = zym::valueText(stored);
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    const std::optional<double> number = zym::strictNumber(text);
    return number && *number != 0;
}

void frmRecord_Load(zym::BoundFields &fields, const QString &source, const QString &keyField, qint32 keyValue)
{
    frmRecord_Load_DB(CurrentDB(), fields, source, keyField, keyValue);
}

// The row is read once, so all the controls show the same state of the record. A failed read
// leaves them as they were.
void frmRecord_Load_DB(zym::Database *database, zym::BoundFields &fields, const QString &source,
                       const QString &keyField, qint64 keyValue)
{
    if (!database) {
        ShowErr(QStringLiteral("The data file is not open"));
        return;
    }
    const zym::Result<QVariantMap> row = zym::readBoundRecord(*database, source, keyField, keyValue);
    if (!row) {
        ShowErr(row.errorText());
        return;
    }
    for (zym::BoundControl &bound : fields.controls()) {
        // A bound field that the row does not have ends the load there: the controls before it are
        // already filled, the later ones are not.
        const std::optional<QVariant> value = zym::boundValue(row.value(), bound.field);
        if (!value) {
            ShowErr(QStringLiteral("Item not found in this collection: ") + bound.field);
            return;
        }
        if (qobject_cast<QCheckBox *>(bound.control)) {
            // Null is read as 0 for the text and the tick, but the raw value is passed along too:
            // showLoaded needs it to tell a Null from a stored 0 when nullTicks is set.
            const QVariant stored = Nz(*value, 0);
            showLoaded(bound, *value, zym::valueText(stored), isTrue(stored));
        } else {
            showLoaded(bound, *value, zym::valueText(Nz(*value, QString())), false);
        }
    }
}

// Collects the changed controls, hands them to writeBoundFields in one call and then settles each
// by its own result, so some fields can be saved while others are refused. False means that
// something fell short; valuesRefused tells whether it was more than a secret that could not be
// sealed.
bool frmRecord_Save(zym::Database *database, const QWidget *dialog, zym::BoundFields &fields, const QString &table,
                    const QString &keyField, qint64 keyValue, QStringList *written, bool *valuesRefused)
{
    if (valuesRefused)
        *valuesRefused = false;
    // Sealing failures do not pass through here: they leave valuesRefused false, and
    // frmRecord_SaveTogether relies on that to commit the remaining fields.
    const auto fellShort = [valuesRefused] {
        if (valuesRefused)
            *valuesRefused = true;
        return false;
    };
    QList<zym::FieldChange> changes;
    QList<zym::BoundControl *> changed;
    bool allSaved = true;
    for (zym::BoundControl &bound : fields.controls()) {
        if (!bound.saved || !bound.control->isEnabledTo(dialog) || hiddenWithin(bound.control, dialog))
            continue;
        std::optional<QVariant> value = changedValue(bound);
        if (!value)
            continue;
        if (bound.seal) {
            // A typed secret is written only in its stored form, never as typed.
            const zym::Result<QString> sealed = bound.seal(zym::valueText(*value));
            if (!sealed) {
                // Empties the box of what was typed and shows the placeholder as it was before,
                // since the stored secret has not changed.
                showSecret(bound, bound.secretStored);
                ShowErr(QStringLiteral("The password was not saved: ") + sealed.errorText());
                allSaved = false;
                continue;
            }
            value = QVariant(sealed.value());
        }
        // The last member refers to the bound control itself, so the list of fields must not grow
        // or be replaced before writeBoundFields has returned.
        zym::FieldChange change{bound.field, *value, bound.label, {}, bound.limit,
                                [&bound](const QVariant &stored) { return frmCtl_ShownValue(bound, stored); }};
        // What the field held when the dialog loaded it, read the way the load read it; a secret
        // is never loaded, so it has nothing to compare.
        if (!bound.seal) {
            if (qobject_cast<QCheckBox *>(bound.control)) {
                // Compares the meaning and not the value: 1 replaced by -1 in the file is still
                // ticked, so it is not reported as someone else's change.
                change.asLoaded = [ticked = bound.loadedTicked, nullTicks = bound.nullTicks](const QVariant &stored) {
                    const bool null = zym::isNullValue(stored) || !stored.isValid();
                    return (null && nullTicks ? true : isTrue(Nz(stored, 0))) == ticked;
                };
            } else {
                // Null and an empty text count as the same here, because the load showed both as
                // an empty box.
                change.asLoaded = [text = bound.loadedText](const QVariant &stored) {
                    return zym::valueText(Nz(stored, QString())) == text;
                };
            }
        }
        changes << change;
        // Both lists grow together, one entry for each change; the loop after the write pairs them
        // by index.
        changed << &bound;
    }
    // Tested before the database, so a dialog without changes can close while the file is not
    // open. The answer is still false if a secret could not be sealed.
    if (changes.isEmpty())
        return allSaved;
    if (!database) {
        ShowErr(QStringLiteral("The data file is not open") + afterRefusal(fields));
        return fellShort();
    }
    const zym::Result<zym::BoundSave> saved = zym::writeBoundFields(*database, table, keyField, keyValue, changes);
    if (!saved) {
        ShowErr(QStringLiteral("The changes to %1 could not be saved: %2").arg(table, saved.errorText()) +
                afterRefusal(fields));
        return fellShort();
    }
    if (!saved.value().rowFound) {
        // When the fields are marked deletedHere, the missing row is expected and nothing is
        // reported. Otherwise it is marked as gone, so that the window can know there is nothing
        // left to save into.
        if (fields.deletedHere())
            return true;
        fields.setRowGone();
        ShowErr(QStringLiteral("The changes were not saved: the record is no longer there (someone else deleted it "
                               "after this window opened it). The window closes without them."));
        return fellShort();
    }
    // Each field ends in one of three ways: changed meanwhile, so the file's value becomes the
    // loaded one; left out, so it still counts as changed; or written, so its new value becomes
    // the loaded one.
    for (int i = 0; i < changed.size(); ++i) {
        zym::BoundControl &bound = *changed.at(i);
        const auto meanwhile = saved.value().storedMeanwhile.constFind(changes.at(i).field);
        if (meanwhile != saved.value().storedMeanwhile.constEnd()) {
            // The user has now been told of it: a second save puts the dialog's value in its place.
            bound.loadedNull = zym::isNullValue(*meanwhile) || !meanwhile->isValid();
            if (qobject_cast<QCheckBox *>(bound.control)) {
                bound.loadedTicked = bound.loadedNull && bound.nullTicks ? true : isTrue(Nz(*meanwhile, 0));
                bound.loadedText = zym::valueText(Nz(*meanwhile, 0));
            } else {
                bound.loadedText = zym::valueText(Nz(*meanwhile, QString()));
            }
        } else if (!saved.value().leftOut.contains(changes.at(i).field)) {
            keepSaved(bound, changes.at(i).value);
            if (written)
                *written << changes.at(i).field;
        }
    }
    // Refused values are reported first, and this message alone is shown when other fields were
    // also changed meanwhile.
    if (!saved.value().refused.isEmpty()) {
        ShowErr(QStringLiteral("Not saved:\n") + saved.value().refused.join(QLatin1Char('\n')) + afterRefusal(fields));
        return fellShort();
    }
    if (!saved.value().changedMeanwhile.isEmpty()) {
        ShowErr(QStringLiteral("Not saved, as someone else changed it after this window opened it:\n") +
                saved.value().changedMeanwhile.join(QLatin1Char('\n')) +
                (fields.savedByClosing()
                     ? QLatin1Char('\n') + kKeptInTheWindow + QStringLiteral(": close it again to put them in place of those.")
                     : QStringLiteral("\nYour values are still in the window: Save again to put them in its place, or "
                                      "Cancel to keep what is there now.")));
        return fellShort();
    }
    return allSaved;
}

bool frmRecord_HasChanges(const QWidget *dialog, const zym::BoundFields &fields)
{
    return std::any_of(fields.controls().cbegin(), fields.controls().cend(),
                       [dialog](const zym::BoundControl &bound) { return frmCtl_IsToBeSaved(bound, dialog); });
}

// Applies the same test as frmRecord_HasChanges, so the list is empty exactly when that answers
// false.
QStringList frmRecord_Unsaved(const QWidget *dialog, const zym::BoundFields &fields)
{
    QStringList lines;
    for (const zym::BoundControl &bound : fields.controls()) {
        if (frmCtl_IsToBeSaved(bound, dialog))
            lines << unsavedLine(bound);
    }
    return lines;
}

// Puts the record's fields and alsoWrite under one write scope, so that either both are committed
// or neither is. alsoWrite runs after the fields and does not run when values were refused.
bool frmRecord_SaveTogether(zym::Database *database, const QWidget *dialog, zym::BoundFields &fields,
                            const QString &table, const QString &keyField, qint64 keyValue, const QString &lockTable,
                            const std::function<bool()> &alsoWrite, QStringList *writtenFields,
                            const std::function<void()> &underLock)
{
    if (!database) {
        // Says that the file is not open, where there is something to write.
        return frmRecord_Save(nullptr, dialog, fields, table, keyField, keyValue);
    }
    // With nothing to write the lock is not taken, so closing an unchanged dialog does not wait
    // for other users.
    if (!alsoWrite && !frmRecord_HasChanges(dialog, fields))
        return true;
    // frmRecord_Save marks written fields as loaded before the commit is known to succeed; this
    // copy is what they return to if it does not.
    const QList<zym::BoundControl> before = fields.controls();
    QStringList written;
    bool saved = false;
    bool committed = false;
    {
        // The braces end the scope, and with it the lock, before the restoring below. Leaving the
        // block without a successful commit drops what was written in it.
        zym::WriteScope scope(*database, lockTable);
        if (!scope.started()) {
            ShowErr(scope.started().errorText() + afterRefusal(fields));
        } else {
            // Runs once the lock is held and before the controls are compared, so what it reads or
            // sets still holds for this save.
            if (underLock)
                underLock();
            bool valuesRefused = false;
            saved = frmRecord_Save(database, dialog, fields, table, keyField, keyValue, &written, &valuesRefused);
            // A secret that could not be sealed is left out alone, as its own box said; the rest stays.
            if ((saved || !valuesRefused) && (!alsoWrite || alsoWrite())) {
                if (const zym::Status done = scope.commit(); !done)
                    ShowErr(done.errorText() + afterRefusal(fields));
                else
                    committed = true;
            }
        }
    }
    if (!committed) {
        // Nothing of it stays in the file: the fields written count as changed still, so that a
        // second save writes them again.
        QList<zym::BoundControl> &controls = fields.controls();
        // Say "A" was loaded and "B" written before alsoWrite failed: loadedText is "B" by then,
        // and putting back "A" makes the field count as changed again. Fields not written keep
        // their newer state, such as a value the user was just told of.
        for (qsizetype i = 0; i < controls.size() && i < before.size(); ++i) {
            if (written.contains(controls.at(i).field))
                controls[i] = before.at(i);
        }
        return false;
    }
    if (writtenFields)
        *writtenFields = written;
    // Can be false after a commit: the other fields are in the file, but a secret could not be
    // sealed, so the dialog still has something to settle.
    return saved;
}

void frmCBO_AddItem_All(QComboBox *combo)
{
    combo->addItem(QStringLiteral("0-ALL"), 0);
    combo->setCurrentIndex(0);
}

// No selection is kept apart from key 0, which is a real entry in a list with "0-ALL". Entry data
// that is not a number reads as 0.
std::optional<qint32> frmCBO_SelectedKey(const QComboBox *combo)
{
    if (combo->currentIndex() < 0)
        return std::nullopt;
    return combo->currentData().toInt();
}

bool frmCBO_Load(qint32 wantedKey, QComboBox *combo, const QString &source, const QString &keyField,
                 const QString &textField, bool addAll, const QVariantList &binds)
{
    return frmCBO_Load_DB(CurrentDB(), wantedKey, combo, source, keyField, textField, addAll, binds);
}

bool frmCBO_Load_DB(zym::Database *database, qint32 wantedKey, QComboBox *combo, const QString &source,
                    const QString &keyField, const QString &textField, bool addAll, const QVariantList &binds)
{
    // Starting from an error lets a missing database take the same way out as a failed read.
    zym::Result<QList<zym::ComboRow>> rows = zym::makeError(QStringLiteral("The data file is not open"));
    if (database)
        rows = zym::readComboRows(*database, source, keyField, textField, binds);
    if (!rows) {
        ShowErr(QStringLiteral("FN: frmCBO_Load ") + rows.errorText());
        ShowMessage(false);
        return false;
    }
    // The rows are read before this, so a failed load leaves the old list and selection. Clearing
    // and filling move the current index several times, and slots connected to that signal run
    // each time.
    combo->clear();
    combo->setProperty(kNamesTable, namesTable(source));
    combo->setProperty(kNamesKey, keyField);
    combo->setProperty(kNamesText, textField);
    // Goes in before the rows, so it is entry 0 and the first row is entry 1; the match below
    // therefore counts from the box and not from the rows.
    if (addAll)
        frmCBO_AddItem_All(combo);
    int match = -1;
    for (const zym::ComboRow &row : rows.value()) {
        combo->addItem(row.text, row.key);
        // If a key occurs twice, its first entry is selected.
        if (row.key == wantedKey && match < 0)
            match = combo->count() - 1;
    }
    // A wanted key that is not among the rows leaves "0-ALL" selected when that was added, and
    // otherwise nothing, so that a save does not take the first entry for the user's choice.
    if (match >= 0)
        combo->setCurrentIndex(match);
    else if (!addAll)
        combo->setCurrentIndex(-1); // a combo box selects its first entry by itself: undo that
    ShowMessage(false);
    return true;
}

// Without allCompanies the list holds just the company given, enough to show its name without
// reading the whole table; the id is both the filter and the wanted key.
bool frmCBO_Load_Co(QComboBox *combo, qint32 companyId, bool allCompanies, bool addAll)
{
    if (allCompanies) {
        frmCBO_Load(companyId, combo, QStringLiteral("SELECT * FROM Company ORDER BY CompanyName"),
                    QStringLiteral("CompanyID"), QStringLiteral("CompanyName"), addAll);
    } else {
        frmCBO_Load(companyId, combo,
                    QStringLiteral("SELECT * FROM Company WHERE CompanyID = ? ORDER BY CompanyName"),
                    QStringLiteral("CompanyID"), QStringLiteral("CompanyName"), addAll, {companyId});
    }
    return true;
}

// Works as frmCBO_Load_Co does, on jobs: either the whole table by job number or the one job, with
// a message shown while it loads.
bool frmCBO_Load_Jobs(QComboBox *combo, qint32 jobId, bool allJobs, bool addAll)
{
    ShowMessage(true, QStringLiteral("Loading Jobs..."));
    if (allJobs) {
        frmCBO_Load(jobId, combo, QStringLiteral("SELECT * FROM Job ORDER BY JobNo"), QStringLiteral("JobID"),
                    QStringLiteral("JobNo"), addAll);
    } else {
        frmCBO_Load(jobId, combo, QStringLiteral("SELECT * FROM Job WHERE JobID = ? ORDER BY JobNo"),
                    QStringLiteral("JobID"), QStringLiteral("JobNo"), addAll, {jobId});
    }
    ShowMessage(false);
    return true;
}

// The source is a plain table name, so frmCtl_ShownValue later looks names up in the same table.
// The key is UserIDNo and the text shown is UserID; an unknown userIdNo leaves nothing selected.
void frmCBO_Load_Users(QComboBox *combo, qint32 userIdNo)
{
    ShowMessage(true, QStringLiteral("Loading Users..."));
    frmCBO_Load(userIdNo, combo, QStringLiteral("zmtUser"), QStringLiteral("UserIDNo"), QStringLiteral("UserID"), false);
    ShowMessage(false);
}
