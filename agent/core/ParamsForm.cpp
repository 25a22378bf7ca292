// ParamsForm: the parameter dialog's controls, read from and written to the agent's own settings file.
#include "agent/core/ParamsForm.h"

#include "common/ParamIni.h"
#include "common/ZymAgentIni.h"

namespace zym {

// The third member, tag, is the INI section the key belongs to, not a loaded value as in
// OptionsForm.
const QList<ParamsForm::Control> &ParamsForm::controls()
{
    static const QList<Control> list = {
        {QStringLiteral("txtDataFilePath"), Kind::Text, ini::kDataLink},
        {QStringLiteral("txtDataFileName"), Kind::Text, ini::kDataLink},
        {QStringLiteral("txtZymDataPath"), Kind::Text, ini::kDataLink},
        {QStringLiteral("txtZymDataFileName"), Kind::Text, ini::kDataLink},
        {QStringLiteral("txtServerSystemPath"), Kind::Text, ini::kParams},
        {QStringLiteral("chkDebugModeYN"), Kind::Check, ini::kParams},
        {QStringLiteral("chkprmGetf_ActivateLoggingYN"), Kind::Check, ini::kParams},
        {QStringLiteral("chkArchiveYN"), Kind::Check, ini::kParams},
    };
    return list;
}

// Drops the first three characters without checking them, so "chkprmGetf_ActivateLoggingYN" gives
// "prmGetf_ActivateLoggingYN"; each control name needs a three-letter prefix.
QString ParamsForm::keyOf(const QString &controlName) { return controlName.mid(3); }

void ParamsForm::zLoad()
{
    for (const Control &control : controls()) {
        const QString value = Get_ParamINI(QString(), QString(), control.tag, keyOf(control.name));
        // A box is ticked only when the text equals ini::kYes exactly, letter case included; a
        // missing or different text shows as unticked.
        if (control.kind == Kind::Text)
            m_text.insert(control.name, value);
        else
            m_checked.insert(control.name, value == ini::kYes);
    }
}

bool ParamsForm::zSave()
{
    // Without the save flag nothing is written, and the false returned is the same as for a failed
    // write.
    if (!m_saveFlag)
        return false;
    // Every control is written, changed or not, so a box whose stored text was not ini::kYes is
    // saved as ini::kNo if left unticked. Keys written before a failure stay written.
    for (const Control &control : controls()) {
        const QString value = control.kind == Kind::Text ? text(control.name)
                                                         : QString(isChecked(control.name) ? ini::kYes : ini::kNo);
        if (!Set_ParamINI(QString(), control.tag, keyOf(control.name), value))
            return false;
    }
    return true;
}

} // namespace zym
