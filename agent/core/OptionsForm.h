// OptionsForm: what the agent's options dialog (frmOptions) holds, its enabling and exclusive-choice rules, and its loading from and saving to the Param table.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace zym {

// Each input control is bound to the Param row named by the control's name from the fourth
// character on ("chkFileToCRMYN" is FileToCRMYN). A control's tag keeps the text it was loaded
// with; closing the dialog stores every enabled control whose value, blanks around it aside,
// differs from its tag, so that what nobody changed is never written. A check box is written as
// "1" or "0", a text box as shown, the date as "yyyy-MM-dd". txtDataPath only shows the main data
// folder and is never stored.
class OptionsForm {
public:
    enum class Kind { Check, Text, Date, Display };

    struct Control {
        QString name;
        Kind kind;
    };

    // The controls, in the form's order.
    static const QList<Control> &controls();
    // The Param name of a control; empty for txtDataPath.
    static QString keyOf(const QString &controlName);
    // The help text of lblHelp1.
    static QString helpText();

    // Loads every control as stored, adding no row to the table; a check box whose switch was never
    // set shows as the programs act on it (common/ParamSwitches.h), and every control's tag is what
    // it shows, so a dialog closed untouched writes nothing. A value
    // that does not fit its control (a check box's text that is no number, a date that is none) or
    // a failed read is reported and ends the loading: the form is then not "loaded", and closing
    // it stores nothing, so controls left as they were cannot overwrite stored values. Returns
    // whether loading finished. The enabling rules are applied at the end.
    bool zLoad_Unbound_ALL();
    bool loaded() const { return m_loaded; }

    // The enabling rules:
    //   txtDocPathCompany, txtDocPathJob, chkUseDescriptorInFileNameYN, chkActivateStaffGroupYN
    //                      enabled while chkFileToExploreYN is ticked
    //   txtExchangeServerName  enabled while chkExchangeServerYN is ticked
    //   chkExchangeServerYN, chkHostedExchangeYN, chkOutlookPSTYN
    //                      enabled while chkSingleOutlookProfile is unticked
    void SetFormRights();

    // A person's click on a check box: sets it and runs its rules. Ticking one of the three account
    // types (Own Exchange Server, Hosted Exchange 365, Outlook PST) unticks the other two; every
    // box that changes, from code too, runs its own rules.
    void click(const QString &checkBox, bool ticked);
    void setText(const QString &controlName, const QString &text);
    // A null date: the date was never set and the picker shows it as such.
    void setDate(const QString &controlName, const QDate &date);

    // Stores the changed, enabled controls through Set_Param, when the form was loaded. Stops at
    // the first control that cannot be stored; returns whether all were.
    bool zSave_Unbound_All();

    bool isChecked(const QString &controlName) const { return m_values.value(controlName) == QLatin1String("1"); }
    bool isEnabled(const QString &controlName) const { return !m_disabled.contains(controlName); }
    QString text(const QString &controlName) const { return m_values.value(controlName); }
    QDate date(const QString &controlName) const;
    QString tag(const QString &controlName) const { return m_tags.value(controlName); }
    // The value as it is compared and stored: "1"/"0", the text, the date as "yyyy-MM-dd" ("" when
    // never set).
    QString value(const QString &controlName) const { return m_values.value(controlName); }

private:
    // Sets a box from code; a change runs the box's rules, as a click would.
    void setChecked(const QString &checkBox, bool ticked);
    void runRules(const QString &checkBox);
    void setEnabled(const QString &controlName, bool enabled);
    bool loadControl(const Control &control);

    QHash<QString, QString> m_values;
    QHash<QString, QString> m_tags;
    QHash<QString, bool> m_disabled;
    bool m_loaded = false;
};

} // namespace zym
