// OptionsForm: the options dialog's controls, rules, and their Param values.
#include "agent/core/OptionsForm.h"

#include "agent/core/AgentParams.h"
#include "agent/core/AgentSettings.h"

#include "common/Messages.h"
#include "common/ParamSwitches.h"
#include "common/ParamTable.h"
#include "common/ValueHelpers.h"

#include <optional>

namespace zym {

namespace {

// The names that the rules below test are shared with controls(), so a renamed control cannot drop
// out of its rule unnoticed.
const QString kExplore = QStringLiteral("chkFileToExploreYN");
const QString kSingleProfile = QStringLiteral("chkSingleOutlookProfile");
const QString kExchange = QStringLiteral("chkExchangeServerYN");
const QString kHosted = QStringLiteral("chkHostedExchangeYN");
const QString kPst = QStringLiteral("chkOutlookPSTYN");
const QString kDataPath = QStringLiteral("txtDataPath");

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// A stored date: ISO text, with or without its time.
QDate storedDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The first ten characters give the date, and a longer text must also parse as a whole.
    // "2024-03-05 14:30:00" gives 5 March 2024, while "2024-03-05 junk" gives an invalid date.
    QDate date = QDate::fromString(trimmed.left(10), kDateFormat);
    if (trimmed.size() > 10 && !QDateTime::fromString(trimmed, Qt::ISODate).isValid() &&
        !QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
        date = QDate();
    return date;
}

// An invalid date becomes an empty text, which date() turns back into an invalid date.
QString dateText(const QDate &date) { return date.isValid() ? date.toString(kDateFormat) : QString(); }

} // namespace

// Loading and saving both walk this list in order and stop at the first failure, so a control's
// place decides what has been handled by then. The kind decides how the stored text is read.
const QList<OptionsForm::Control> &OptionsForm::controls()
{
    static const QList<Control> list = {
        {QStringLiteral("chkFileToOutlookYN"), Kind::Check},
        {QStringLiteral("chkFileToOutlookPrivateFolderYN"), Kind::Check},
        {QStringLiteral("chkFileToCRMYN"), Kind::Check},
        {kExplore, Kind::Check},
        {QStringLiteral("chkUseDescriptorInFileNameYN"), Kind::Check},
        {QStringLiteral("chkActivateStaffGroupYN"), Kind::Check},
        {QStringLiteral("chkStandAloneYN"), Kind::Check},
        {QStringLiteral("chkAutoFileYN"), Kind::Check},
        {kSingleProfile, Kind::Check},
        {kExchange, Kind::Check},
        {kHosted, Kind::Check},
        {kPst, Kind::Check},
        {QStringLiteral("txtExchangeServerName"), Kind::Text},
        {QStringLiteral("txtDocPathCompany"), Kind::Text},
        {QStringLiteral("txtDocPathJob"), Kind::Text},
        {QStringLiteral("txtEmailActionLink_StartDate"), Kind::Date},
        {kDataPath, Kind::Display},
    };
    return list;
}

// The empty result is what makes zSave_Unbound_All pass over a control. Every prefix tried is
// three characters long, which mid(3) relies on.
QString OptionsForm::keyOf(const QString &controlName)
{
    if (controlName == kDataPath)
        return QString();
    for (const char *prefix : {"txt", "cbo", "chk"}) {
        if (controlName.startsWith(QLatin1String(prefix)))
            return controlName.mid(3);
    }
    return QString();
}

QString OptionsForm::helpText()
{
    return QStringLiteral("Zym can copy email message files to Explore folders") +
           QStringLiteral(", create an email record in the CRM database, and move the message to Outlook sub-folders ") +
           QStringLiteral(" (E.g. Client Name under Inbox FILED)") +
           QStringLiteral(" Once filed, Zym will move emails in Outlook to two folders - Inbox FILED and Sent Items FILED ") +
           QStringLiteral(" (unless they have already been moved to Outlook sub-folders - see above).");
}

// Fills the value and the tag together from one stored setting, so the control starts out
// unchanged. On failure it returns false before touching either, and zLoad_Unbound_ALL stops
// there.
bool OptionsForm::loadControl(const Control &control)
{
    // No tag is set, because a display control has no key and is never compared or saved.
    if (control.kind == Kind::Display) {
        m_values.insert(control.name, prmGetf_DataFilePath2());
        return true;
    }
    const QString key = keyOf(control.name);
    // Read without adding rows: a dialog opened and closed untouched leaves the table as it was.
    const QVariant stored = paramWithoutAdding(key);
    if (isEmptyValue(stored)) // the read failed and has been reported
        return false;
    if (isNullValue(stored)) {
        // A switch never set shows as both programs act on it, and is written only once changed.
        const bool ticked = control.kind == Kind::Check && paramSwitchNullOn(key);
        // A text box or date that was never set starts as an empty text; only a check box has a
        // default to look up.
        const QString shown = control.kind == Kind::Check ? (ticked ? QStringLiteral("1") : QStringLiteral("0")) : QString();
        m_values.insert(control.name, shown);
        m_tags.insert(control.name, shown);
        return true;
    }
    const QString text = valueText(stored);
    switch (control.kind) {
    case Kind::Check: {
        const std::optional<double> number = strictNumber(text);
        if (!number) {
            ShowErr(QStringLiteral("Type mismatch: the setting %1 holds \"%2\", which is not a number").arg(key, text));
            return false;
        }
        // The filer stores a ticked box as -1; the box shows it ticked and takes it as its own 1. The
        // box shows what is stored: the exclusive choices are a person's clicks, so two account
        // types stored ticked both show ticked until someone picks one.
        const QString shown = *number != 0.0 ? QStringLiteral("1") : QStringLiteral("0");
        m_values.insert(control.name, shown);
        m_tags.insert(control.name, shown);
        return true;
    }
    case Kind::Date: {
        const QDate date = storedDate(text);
        // A blank text passes as a date never set; only text that holds something and gives no
        // date ends the loading.
        if (!date.isValid() && !text.trimmed().isEmpty()) {
            ShowErr(QStringLiteral("Type mismatch: the setting %1 holds \"%2\", which is not a date").arg(key, text));
            return false;
        }
        m_values.insert(control.name, dateText(date));
        // The tag holds the date as rewritten, not the stored text. A stored "2024-03-05 14:30:00"
        // gets the tag "2024-03-05", so an untouched control compares equal and the stored time
        // survives.
        m_tags.insert(control.name, dateText(date));
        return true;
    }
    // Display controls returned at the top, so only text boxes get here.
    default:
        m_values.insert(control.name, text);
        m_tags.insert(control.name, text);
        return true;
    }
}

bool OptionsForm::zLoad_Unbound_ALL()
{
    // Cleared first, so that a reload that fails part way also blocks saving, even when an earlier
    // load had succeeded.
    m_loaded = false;
    // Gives each box without a value an unticked state before any reading, so a load that stops
    // early still leaves every box with "0" or "1". Boxes that already hold a value keep it.
    for (const Control &control : controls()) {
        if (control.kind == Kind::Check && !m_values.contains(control.name))
            m_values.insert(control.name, QStringLiteral("0"));
    }
    for (const Control &control : controls()) {
        if (!loadControl(control))
            return false;
    }
    // The rules read several boxes, so they run only after all are loaded. loadControl writes the
    // values directly, which keeps the exclusive-choice rules from unticking anything during the
    // load.
    SetFormRights();
    m_loaded = true;
    return true;
}

// Only disabled names are kept in m_disabled, so every control counts as enabled until
// SetFormRights has run.
void OptionsForm::setEnabled(const QString &controlName, bool enabled)
{
    if (enabled)
        m_disabled.remove(controlName);
    else
        m_disabled.insert(controlName, true);
}

// Works everything out afresh from three boxes and changes no value, so it can be called at any
// time and repeatedly. A disabled control keeps what it holds, but zSave_Unbound_All will not
// store it.
void OptionsForm::SetFormRights()
{
    const bool explore = isChecked(kExplore);
    for (const char *name : {"txtDocPathCompany", "txtDocPathJob", "chkUseDescriptorInFileNameYN", "chkActivateStaffGroupYN"})
        setEnabled(QLatin1String(name), explore);
    setEnabled(QStringLiteral("txtExchangeServerName"), isChecked(kExchange));
    const bool accountTypes = !isChecked(kSingleProfile);
    for (const QString &name : {kExchange, kHosted, kPst})
        setEnabled(name, accountTypes);
}

void OptionsForm::setChecked(const QString &checkBox, bool ticked)
{
    const QString value = ticked ? QStringLiteral("1") : QStringLiteral("0");
    // Stopping when nothing changes is what ends the chain of rules, since the account types
    // untick one another through this method.
    if (m_values.value(checkBox) == value)
        return;
    // The value must be stored before the rules run, because they read it back through isChecked.
    m_values.insert(checkBox, value);
    runRules(checkBox);
}

// Only ticking an account type touches the other two, so unticking one may leave none ticked.
// Example: with Exchange ticked, a click on Hosted unticks PST, which changes nothing, then
// Exchange, whose own rule calls SetFormRights and disables the server name.
void OptionsForm::runRules(const QString &checkBox)
{
    if (checkBox == kExplore || checkBox == kSingleProfile || checkBox == QLatin1String("chkActivateStaffGroupYN")) {
        SetFormRights();
    } else if (checkBox == kExchange) {
        if (isChecked(kExchange)) {
            setChecked(kHosted, false);
            setChecked(kPst, false);
        }
        SetFormRights();
    } else if (checkBox == kHosted) {
        // No SetFormRights call is needed here or for PST, as no enabling rule depends on these
        // two boxes.
        if (isChecked(kHosted)) {
            setChecked(kPst, false);
            setChecked(kExchange, false);
        }
    } else if (checkBox == kPst) {
        if (isChecked(kPst)) {
            setChecked(kHosted, false);
            setChecked(kExchange, false);
        }
    }
}

void OptionsForm::click(const QString &checkBox, bool ticked) { setChecked(checkBox, ticked); }

// Only the value changes; the tag keeps the loaded text, and that difference is what marks the
// control for saving.
void OptionsForm::setText(const QString &controlName, const QString &text) { m_values.insert(controlName, text); }

void OptionsForm::setDate(const QString &controlName, const QDate &date) { m_values.insert(controlName, dateText(date)); }

QDate OptionsForm::date(const QString &controlName) const
{
    return QDate::fromString(m_values.value(controlName), kDateFormat);
}

// Settings are written one at a time, so those stored before a failure stay stored.
bool OptionsForm::zSave_Unbound_All()
{
    if (!m_loaded)
        return false;
    for (const Control &control : controls()) {
        const QString key = keyOf(control.name);
        // An edit to a control that has since been disabled is dropped: a job path typed before
        // chkFileToExploreYN was unticked is not written.
        if (key.isEmpty() || !isEnabled(control.name))
            continue;
        const QString current = value(control.name);
        // Blanks count only in deciding whether to write; a value that does differ is stored with
        // its blanks as typed.
        if (current.trimmed() == tag(control.name).trimmed())
            continue;
        // Loading adds no rows, so a setting never stored before may have none yet; the row is
        // asked for before its value is set.
        Param_Add(key);
        if (!Set_Param_2(key, current))
            return false;
    }
    return true;
}

} // namespace zym
