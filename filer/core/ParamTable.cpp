// ParamTable: the filer's reading and writing of the settings in the Param table of the main data file.
#include "filer/core/ParamTable.h"

#include "filer/core/DataFiles.h"
#include "filer/core/Globals.h"
#include "filer/core/RecordHelpers.h"
#include "filer/core/SqlExecute.h"

#include "common/Messages.h"
#include "common/ParamStore.h"
#include "common/ValueHelpers.h"

namespace {

// Reads and writes settings by name in the main data file and creates a missing row on first use.
// A read that finds no row adds one and yields null. A write updates first and, when that touches
// nothing, adds the row and updates again. A failed read or append goes to ShowErr, not to the
// caller.
const QString kUpdateValue = QStringLiteral("UPDATE Param SET ParamValue = ? WHERE ParamName = ?");

QString openFailure()
{
    const QString text = zym::filerDataFiles().lastOpenError(zym::DatabaseKind::Main).text;
    return text.isEmpty() ? QStringLiteral("The main data file is not open") : text;
}

} // namespace

// An invalid QVariant means the read failed and was reported; zym::nullValue() means the name had
// no row until this call.
QVariant Get_Param(const QString &name, int /*reset1*/, int /*reset2*/)
{
    zym::Database *mainData = CurrentDB();
    if (!mainData) {
        ShowErr(QStringLiteral("Fn: Get_Param(). ") + openFailure());
        return QVariant();
    }
    const zym::Result<std::optional<QVariant>> value = zym::ParamStore::read(*mainData, name);
    if (!value) {
        ShowErr(QStringLiteral("Fn: Get_Param(). ") + value.errorText());
        return QVariant();
    }
    if (!value.value().has_value()) {
        Param_Append(name);
        return zym::nullValue();
    }
    return *value.value();
}

void Param_Append(const QString &name)
{
    if (name.isEmpty())
        return;
    zym::Database *mainData = CurrentDB();
    const zym::Result<bool> added = mainData
        ? zym::ParamStore::appendIfMissing(*mainData, name, zym::filerAuditRules())
        : zym::Result<bool>(zym::makeError(openFailure()));
    if (!added)
        ShowErr(QStringLiteral("Table: Param.  ") + added.errorText());
}

int Set_Param(const QString &name, const QVariant &value)
{
    return Set_Param_2(name, value);
}

int Set_Param_2(const QString &name, const QVariant &value)
{
    // The data file's name is looked up on the first write that finds it empty, then kept in
    // gsDataFile.
    if (gsDataFile.isEmpty())
        gsDataFile = prmGetf_DataFileRef(true);
    if (gsDataFile.isEmpty()) {
        ShowErr(QStringLiteral("No Database File set!!"));
        return 0;
    }
    const QVariantList binds{zym::ParamStore::storedText(value), name};
    // A count of 0 means no row has this name. Param_Append takes no value, so the update must run
    // a second time to store it.
    if (DB_Execute(kUpdateValue, binds) == 0) {
        Param_Append(name);
        DB_Execute(kUpdateValue, binds);
    }
    return 0;
}
