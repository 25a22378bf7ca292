// StoreBinding: reading and writing Param rows and INI keys for the settings dialogs' bound controls.
#include "filer/records/ui/StoreBinding.h"

#include "filer/records/RecordBinding.h"

#include "filer/core/DataFiles.h"
#include "filer/core/ParamTable.h"
#include "filer/core/ServerDatabase.h"

#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/ParamStore.h"
#include "common/ValueHelpers.h"
#include "common/ZymAgentIni.h"

#include <QCheckBox>
#include <QLineEdit>

namespace zym {

std::optional<QVariant> ParamRowStore::read(const QWidget * /*control*/, const QString &name)
{
    Database *main = CurrentDB();
    if (!main) {
        ShowErr(QStringLiteral("The data file is not open"));
        return std::nullopt;
    }
    const Result<std::optional<QVariant>> value = ParamStore::read(*main, name);
    if (!value) {
        ShowErr(QStringLiteral("Fn: Get_Param(). ") + value.errorText());
        return std::nullopt;
    }
    return value.value().value_or(QVariant());
}

bool ParamRowStore::write(QWidget * /*control*/, const QString &name, const QVariant &value)
{
    Set_Param(name, value);
    return true;
}

bool ParamRowStore::ticked(const QWidget * /*control*/, const QVariant &stored) const
{
    return frmCtl_IsTicked(stored);
}

QVariant ParamRowStore::tickValue(const QWidget * /*control*/, bool ticked) const { return ticked ? -1 : 0; }

bool IniKeyStore::admits(const QWidget *control) const
{
    const QString name = control->objectName();
    if (qobject_cast<const QLineEdit *>(control))
        return name.startsWith(QLatin1String("txt"));
    if (qobject_cast<const QCheckBox *>(control))
        return name.startsWith(QLatin1String("chk"));
    return false;
}

std::optional<QVariant> IniKeyStore::read(const QWidget *control, const QString &name)
{
    const QString text = readParamIni(m_path, control->property(kIniSectionProperty).toString(), name);
    if (name == m_sealedKey) {
        m_sealedStored = text;
        return QVariant(QString());
    }
    return QVariant(text);
}

bool IniKeyStore::write(QWidget *control, const QString &name, const QVariant &value)
{
    QVariant stored = value;
    if (name == m_sealedKey) {
        const QString typed = valueText(value);
        if (typed.isEmpty()) {
            stored = m_sealedStored;
        } else {
            const Result<QString> sealed = sealedPasswordSetting(m_sealedStored, typed);
            if (!sealed) {
                ShowErr(QStringLiteral("The password could not be stored: ") + sealed.errorText());
                return false;
            }
            stored = sealed.value();
        }
    }
    if (!writeParamIni(m_path, control->property(kIniSectionProperty).toString(), name, stored))
        return false;
    if (name == m_sealedKey) {
        m_sealedStored = valueText(stored);
        // The box goes on showing nothing of what is stored.
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            edit->clear();
    }
    return true;
}

bool IniKeyStore::ticked(const QWidget *control, const QVariant &stored) const
{
    const Qt::CaseSensitivity cs =
        m_ignoringCase.value(boundField(control->objectName())) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return valueText(stored).compare(ini::kYes, cs) == 0;
}

QVariant IniKeyStore::tickValue(const QWidget * /*control*/, bool ticked) const
{
    return QString(ticked ? ini::kYes : ini::kNo);
}

} // namespace zym
