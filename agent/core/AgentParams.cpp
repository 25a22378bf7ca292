// AgentParams: Get_Param with its retries, Set_Param that never loses a value, and Param_Add.
#include "agent/core/AgentParams.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentRecords.h"

#include "common/Messages.h"
#include "common/ParamStore.h"
#include "common/SqlExecution.h"

namespace {

// Bounds the read-then-add rounds in Get_Param. A name without a record misses once, is added, and
// is found by the second lookup; the third gives an add that failed another chance.
constexpr int kLookups = 3;

} // namespace

QVariant Get_Param(const QString &name, int /*flag1*/, int /*flag2*/)
{
    for (int lookup = 1; lookup <= kLookups; ++lookup) {
        zym::Database *database = CurrentDB_Lookup();
        if (!database)
            return QVariant();
        // Two kinds of "nothing" come back here. A failed read is reported and ends the lookup,
        // while a good read with an empty optional means there is no record, which leads to the
        // add below.
        const zym::Result<std::optional<QVariant>> value = zym::ParamStore::read(*database, name);
        if (!value) {
            ShowErr(QStringLiteral("Fn: Get_Param(). ") + value.errorText());
            return QVariant();
        }
        if (value.value())
            return *value.value();
        // Its outcome is not checked: Param_Add reports its own failure, and the next lookup shows
        // whether the record is there. For an empty name it adds nothing, so the loop runs out and
        // the caller gets an invalid QVariant.
        Param_Add(name);
    }
    return QVariant();
}

bool Set_Param_2(const QString &name, const QVariant &value)
{
    zym::ExecuteRules rules;
    rules.errorPrefix = QStringLiteral("DB_Execute:- ");
    rules.failureValue = -1;
    const qint64 changed =
        zym::executeReported(CurrentDB(), zym::makeError(QStringLiteral("The data file is not open")),
                             QStringLiteral("UPDATE Param SET ParamValue = ? WHERE ParamName = ?"),
                             {zym::ParamStore::storedText(value), name}, rules);
    // False for a failed statement (-1) as well as for one that changed no record (0).
    return changed > 0;
}

void Set_Param(const QString &name, const QVariant &value)
{
    if (name.isEmpty())
        return;
    // The UPDATE in Set_Param_2 changes only an existing record, so without this step the value of
    // a new name would be lost.
    Param_Add(name);
    Set_Param_2(name, value);
}

void Param_Add(const QString &name)
{
    if (name.isEmpty())
        return;
    zym::Database *database = CurrentDB();
    const zym::Result<bool> added = database
        ? zym::ParamStore::appendIfMissing(*database, name, zym::agentAuditRules())
        : zym::Result<bool>(zym::makeError(QStringLiteral("The data file is not open")));
    if (!added)
        ShowErr(QStringLiteral("Table: Param.  ") + added.errorText());
}
