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

std::optional<QVariant> ParamRowStore::read(const BoundControl &bound)
{
    Database *main = CurrentDB();
    if (!main) {
        ShowErr(QStringLiteral("The data file is not open"));
        return std::nullopt;
    }
    const Result<std::optional<QVariant>> value = ParamStore::read(*main, bound.field);
    if (!value) {
        ShowErr(QStringLiteral("Fn: Get_Param(). ") + value.errorText());
        return std::nullopt;
    }
    return value.value().value_or(QVariant());
}

bool ParamRowStore::write(BoundControl &bound, const QVariant &value)
{
    Set_Param(bound.field, value);
    return true;
}

std::optional<QString> ParamRowStore::changedMeanwhile(const BoundControl &bound, const QVariant &value)
{
    const std::optional<QVariant> now = read(bound);
    if (!now)
        return std::nullopt;
    if (qobject_cast<const QCheckBox *>(bound.control)) {
        const bool tickedNow = ticked(bound, *now);
        if (tickedNow == bound.loadedTicked || tickedNow == ticked(bound, value))
            return std::nullopt;
    } else {
        const QString text = valueText(*now).trimmed();
        if (text == bound.loadedText.trimmed() || text == valueText(value).trimmed())
            return std::nullopt;
    }
    return valueText(*now);
}

bool ParamRowStore::ticked(const BoundControl & /*bound*/, const QVariant &stored) const
{
    return frmCtl_IsTicked(stored);
}

QVariant ParamRowStore::tickValue(const BoundControl & /*bound*/, bool ticked) const { return ticked ? -1 : 0; }

std::optional<QVariant> IniKeyStore::read(const BoundControl &bound)
{
    const QString text = readParamIni(m_path, bound.section, bound.field);
    if (bound.field == m_sealedKey) {
        m_sealedStored = text;
        return QVariant(QString());
    }
    return QVariant(text);
}

bool IniKeyStore::write(BoundControl &bound, const QVariant &value)
{
    QVariant stored = value;
    if (bound.field == m_sealedKey) {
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
    if (!writeParamIni(m_path, bound.section, bound.field, stored))
        return false;
    if (bound.field == m_sealedKey) {
        m_sealedStored = valueText(stored);
        // The box goes on showing nothing of what is stored.
        if (auto *edit = qobject_cast<QLineEdit *>(bound.control))
            edit->clear();
    }
    return true;
}

bool IniKeyStore::ticked(const BoundControl &bound, const QVariant &stored) const
{
    const Qt::CaseSensitivity cs = m_ignoringCase.value(bound.field) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return valueText(stored).compare(ini::kYes, cs) == 0;
}

QVariant IniKeyStore::tickValue(const BoundControl & /*bound*/, bool ticked) const
{
    return QString(ticked ? ini::kYes : ini::kNo);
}

} // namespace zym
