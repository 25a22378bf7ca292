// FormBinding: the widget side of binding by control name: loading, saving the changed controls, filling combo boxes.
#include "filer/records/ui/FormBinding.h"

#include "filer/records/RecordBinding.h"

#include "filer/core/DataFiles.h"

#include "common/Messages.h"
#include "common/ValueHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

const char *const kTag = "Tag";

void setTag(QWidget *control, const QString &text) { control->setProperty(kTag, text); }

bool isTrue(const QVariant &value) { return frmCtl_IsTicked(value); }

// Hidden by the dialog's code: the control itself or a frame around it. Qt marks every child of a
// window that was never shown as hidden too, and the dialog window is hidden by the time it saves,
// so only a hide that was asked for counts.
bool hiddenWithin(const QWidget *control, const QWidget *dialog)
{
    for (const QWidget *w = control; w && w != dialog; w = w->parentWidget()) {
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return true;
    }
    return false;
}

// The controls in the dialog's order that a name admits.
QList<QWidget *> boundControls(QWidget *dialog, bool saving)
{
    QList<QWidget *> controls;
    for (QWidget *control : dialog->findChildren<QWidget *>()) {
        if (!frmCtl_IsBindable(control))
            continue;
        const QString name = control->objectName();
        if (saving ? frmCtl_IsSaveName(name) : frmCtl_IsLoadName(name))
            controls << control;
    }
    return controls;
}

// The text of the label that names the control in the dialog, without its "&".
QString labelOf(const QWidget *control, QWidget *dialog)
{
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->buddy() == control)
            return label->text().remove(QLatin1Char('&'));
    }
    return QString();
}

QString controlText(const QWidget *control)
{
    if (auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(control))
        return plain->toPlainText();
    return QString();
}

void setControlText(QWidget *control, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(control))
        plain->setPlainText(text);
}

void loadControl(QWidget *control, const QVariant &value)
{
    if (qobject_cast<QComboBox *>(control)) {
        setTag(control, zym::valueText(Nz(value, QString())));
    } else if (auto *check = qobject_cast<QCheckBox *>(control)) {
        const QVariant stored = Nz(value, 0);
        check->setChecked(isTrue(stored));
        setTag(control, zym::valueText(stored));
    } else {
        const QString text = zym::valueText(Nz(value, QString()));
        setControlText(control, text);
        setTag(control, text);
    }
}

// The control's value when the user changed it from its Tag; nullopt when unchanged, or for a combo
// box with nothing selected (its stored key stays).
std::optional<QVariant> changedValue(const QWidget *control)
{
    const QString tag = frmCtl_Tag(control);
    if (auto *combo = qobject_cast<const QComboBox *>(control)) {
        const std::optional<qint32> key = frmCBO_SelectedKey(combo);
        if (!key || QString::number(*key) == tag)
            return std::nullopt;
        return QVariant(*key);
    }
    if (auto *check = qobject_cast<const QCheckBox *>(control)) {
        if (check->isChecked() == isTrue(tag))
            return std::nullopt;
        return QVariant(check->isChecked() ? 1 : 0);
    }
    const QString text = controlText(control);
    if (text == tag)
        return std::nullopt;
    return QVariant(text);
}

// The value a store is given for a control: nullopt when there is nothing to write.
std::optional<QVariant> storeValue(const QWidget *control, const zym::BoundStore &store)
{
    const QString tag = frmCtl_Tag(control);
    if (auto *combo = qobject_cast<const QComboBox *>(control)) {
        const std::optional<qint32> key = frmCBO_SelectedKey(combo);
        if (!key)
            return std::nullopt;
        if (QString::number(*key) == tag && !store.writesUnchanged())
            return std::nullopt;
        return QVariant(*key);
    }
    if (auto *check = qobject_cast<const QCheckBox *>(control)) {
        const bool unchanged = check->isChecked() == store.ticked(control, tag);
        if (!unchanged)
            return store.tickValue(control, check->isChecked());
        if (!store.writesUnchanged())
            return std::nullopt;
        // What was stored goes back as it was, so a word the store's readers take for yes or no
        // is never turned into the other.
        return tag.isEmpty() ? store.tickValue(control, check->isChecked()) : QVariant(tag);
    }
    const QString text = controlText(control);
    const bool unchanged = store.comparesTrimmed() ? text.trimmed() == tag.trimmed() : text == tag;
    if (unchanged && !store.writesUnchanged())
        return std::nullopt;
    return QVariant(text);
}

} // namespace

namespace zym {

bool BoundStore::admits(const QWidget *control) const
{
    return frmCtl_IsBindable(control) && frmCtl_IsSaveName(control->objectName());
}

bool frmStore_Load(QWidget *dialog, BoundStore &store)
{
    for (QWidget *control : dialog->findChildren<QWidget *>()) {
        if (!store.admits(control))
            continue;
        const QString name = boundField(control->objectName());
        const std::optional<QVariant> value = store.read(control, name);
        if (!value)
            return false;
        const QString text = valueText(Nz(*value, QString()));
        if (auto *check = qobject_cast<QCheckBox *>(control))
            check->setChecked(store.ticked(control, *value));
        else if (!qobject_cast<QComboBox *>(control))
            setControlText(control, text);
        setTag(control, text);
    }
    return true;
}

bool frmStore_Save(QWidget *dialog, BoundStore &store)
{
    for (QWidget *control : dialog->findChildren<QWidget *>()) {
        if (!store.admits(control))
            continue;
        const std::optional<QVariant> value = storeValue(control, store);
        if (!value)
            continue;
        if (!store.write(control, boundField(control->objectName()), *value))
            return false;
        // A store may show something else than it was given (a password box is emptied).
        const bool textBox = qobject_cast<QLineEdit *>(control) || qobject_cast<QPlainTextEdit *>(control);
        setTag(control, textBox ? controlText(control) : valueText(*value));
    }
    return true;
}

} // namespace zym

bool frmCtl_IsBindable(const QWidget *control)
{
    return qobject_cast<const QLineEdit *>(control) || qobject_cast<const QPlainTextEdit *>(control) ||
           qobject_cast<const QComboBox *>(control) || qobject_cast<const QCheckBox *>(control);
}

QString frmCtl_Tag(const QWidget *control) { return control->property(kTag).toString(); }

void frmCtl_SetTag(QWidget *control, const QString &text) { setTag(control, text); }
bool frmCtl_IsTicked(const QVariant &stored)
{
    const QString text = zym::valueText(stored);
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    const std::optional<double> number = zym::strictNumber(text);
    return number && *number != 0;
}

void frmRecord_Load(QWidget *dialog, const QString &source, const QString &keyField, qint32 keyValue)
{
    frmRecord_Load_DB(CurrentDB(), dialog, source, keyField, keyValue);
}

void frmRecord_Load_DB(zym::Database *database, QWidget *dialog, const QString &source, const QString &keyField,
                       qint64 keyValue)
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
    for (QWidget *control : boundControls(dialog, false)) {
        const QString field = zym::boundField(control->objectName());
        const std::optional<QVariant> value = zym::boundValue(row.value(), field);
        if (!value) {
            ShowErr(QStringLiteral("Item not found in this collection: ") + field);
            return;
        }
        loadControl(control, *value);
    }
}

bool frmRecord_Save(zym::Database *database, QWidget *dialog, const QString &table, const QString &keyField,
                    qint64 keyValue)
{
    QList<zym::FieldChange> changes;
    QList<QWidget *> changed;
    for (QWidget *control : boundControls(dialog, true)) {
        if (!control->isEnabledTo(dialog) || hiddenWithin(control, dialog))
            continue;
        const std::optional<QVariant> value = changedValue(control);
        if (!value)
            continue;
        changes << zym::FieldChange{zym::boundField(control->objectName()), *value, labelOf(control, dialog)};
        changed << control;
    }
    if (changes.isEmpty())
        return true;
    if (!database) {
        ShowErr(QStringLiteral("The data file is not open"));
        return false;
    }
    const zym::Result<zym::BoundSave> saved = zym::writeBoundFields(*database, table, keyField, keyValue, changes);
    if (!saved) {
        ShowErr(QStringLiteral("The changes to %1 could not be saved: %2").arg(table, saved.errorText()));
        return false;
    }
    if (!saved.value().refused.isEmpty()) {
        ShowErr(QStringLiteral("Not saved:\n") + saved.value().refused.join(QLatin1Char('\n')));
        return false;
    }
    // What is stored now is what the next save compares with.
    for (int i = 0; saved.value().rowFound && i < changed.size(); ++i)
        setTag(changed.at(i), zym::valueText(changes.at(i).value));
    return true;
}

void frmCBO_AddItem_All(QComboBox *combo)
{
    combo->addItem(QStringLiteral("0-ALL"), 0);
    combo->setCurrentIndex(0);
}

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
    zym::Result<QList<zym::ComboRow>> rows = zym::makeError(QStringLiteral("The data file is not open"));
    if (database)
        rows = zym::readComboRows(*database, source, keyField, textField, binds);
    if (!rows) {
        ShowErr(QStringLiteral("FN: frmCBO_Load ") + rows.errorText());
        ShowMessage(false);
        return false;
    }
    combo->clear();
    if (addAll)
        frmCBO_AddItem_All(combo);
    int match = -1;
    for (const zym::ComboRow &row : rows.value()) {
        combo->addItem(row.text, row.key);
        if (row.key == wantedKey && match < 0)
            match = combo->count() - 1;
    }
    if (match >= 0)
        combo->setCurrentIndex(match);
    else if (!addAll)
        combo->setCurrentIndex(-1); // a combo box selects its first entry by itself: undo that
    ShowMessage(false);
    return true;
}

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

void frmCBO_Load_Users(QWidget *dialog, qint32 userIdNo)
{
    ShowMessage(true, QStringLiteral("Loading Users..."));
    auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("cboUserIDNo"));
    if (!combo)
        ShowErr(QStringLiteral("Fn: frmCBO_Load_Users(): the dialog has no cboUserIDNo"));
    else
        frmCBO_Load(userIdNo, combo, QStringLiteral("zmtUser"), QStringLiteral("UserIDNo"), QStringLiteral("UserID"),
                    false);
    ShowMessage(false);
}
