// ParamsForm: what the agent's parameter dialog (frmParams) holds, and its loading from and saving to "ZymAgent.Ini".
#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace zym {

// Each input control is bound to one key of the agent's own "ZymAgent.Ini" by its name: the key is
// the name without its three-letter type prefix ("txt", "chk"), the section is the control's tag.
// Text boxes hold the value as read (trimmed, at most 254 characters); a check box is ticked only
// for exactly "YES" and is written as "YES" or "NO".
class ParamsForm {
public:
    enum class Kind { Text, Check };

    struct Control {
        QString name;
        Kind kind;
        QString tag; // the INI section
    };

    // The bound controls, in the form's order.
    static const QList<Control> &controls();
    // The INI key of a control: its name from the fourth character on.
    static QString keyOf(const QString &controlName);

    // Fills every control from the file; a missing key leaves a text box empty and a box unticked.
    void zLoad();
    // Writes every control (a key that was missing is made), but only once Save has set the save
    // flag: the form runs this whatever closed it. Text is written as shown, blanks included. Stops
    // at the first write that fails (it is reported). True when everything was written.
    bool zSave();

    // The Save button sets the flag and then closes the form.
    void setSaveFlag() { m_saveFlag = true; }
    bool saveFlag() const { return m_saveFlag; }

    QString text(const QString &controlName) const { return m_text.value(controlName); }
    void setText(const QString &controlName, const QString &text) { m_text.insert(controlName, text); }
    bool isChecked(const QString &controlName) const { return m_checked.value(controlName); }
    void setChecked(const QString &controlName, bool checked) { m_checked.insert(controlName, checked); }

private:
    QHash<QString, QString> m_text;
    QHash<QString, bool> m_checked;
    bool m_saveFlag = false;
};

} // namespace zym
