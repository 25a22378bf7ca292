// ParamTable: Get_Param with the program's retries, Set_Param that never loses a value, and Param_Add.
#include "common/ParamTable.h"

#include "common/DataFiles.h"
#include "common/Messages.h"
#include "common/ParamStore.h"
#include "common/ProgramRules.h"
#include "common/SettingsSnapshot.h"
#include "common/SqlExecute.h"
#include "common/ValueHelpers.h"

#include "common/WriteScope.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

using zym::ProgramRules;

const QString kUpdateValue = QStringLiteral("UPDATE Param SET ParamValue = ? WHERE ParamName = ?");

QString notOpenText()
{
    return zym::programRules().executeNamesOpenError
               ? zym::openFailureText(zym::DatabaseKind::Main, QStringLiteral("The main data file is not open"))
               : QStringLiteral("The data file is not open");
}

// One lookup: the value, Null for a row without one, nullopt for no row; Empty after a report.
std::optional<QVariant> lookup(const QString &name, bool *failed)
{
    *failed = true;
    zym::Database *mainData = CurrentDB_Lookup();
    if (!mainData) {
        if (zym::programRules().paramReadReportsClosedFile)
            ShowErr(QStringLiteral("Fn: Get_Param(). ") + notOpenText());
        return QVariant();
    }
    const zym::Result<std::optional<QVariant>> value = zym::ParamStore::read(*mainData, name);
    if (!value) {
        ShowErr(QStringLiteral("Fn: Get_Param(). ") + value.errorText());
        return QVariant();
    }
    *failed = false;
    return value.value();
}

// The names whose rows the open ParamAddsTogether adds at its end; nullopt while none is open.
std::optional<QStringList> &namesToAdd()
{
    static std::optional<QStringList> names;
    return names;
}

bool addedLater(const QString &name)
{
    std::optional<QStringList> &names = namesToAdd();
    if (!names)
        return false;
    if (!names->contains(name, Qt::CaseInsensitive))
        names->append(name);
    return true;
}

// The value as the table gives it: the program's lookups, with the row added when missing.
QVariant readParam(const QString &name)
{
    if (namesToAdd() && namesToAdd()->contains(name, Qt::CaseInsensitive))
        return zym::nullValue();
    // A name just added is looked up again in the agent, at most three lookups in all.
    const int lookups = zym::programRules().paramLooksAgainAfterAdding ? 3 : 1;
    for (int pass = 1; pass <= lookups; ++pass) {
        bool failed = false;
        const std::optional<QVariant> value = lookup(name, &failed);
        if (failed)
            return QVariant();
        if (value)
            return *value;
        if (!name.isEmpty() && addedLater(name))
            return zym::nullValue();
        Param_Add(name);
    }
    return zym::programRules().paramLooksAgainAfterAdding ? QVariant() : zym::nullValue();
}

// A run keeps the whole table at its first reading: one statement (and one round of the file's
// locks) instead of one for each name it reads. A name outside plain ASCII is left to its own
// reading, where the table's NOCASE comparison decides what matches it.
void keepParamTable(zym::SettingsSnapshot &snapshot)
{
    zym::Database *mainData = CurrentDB_Lookup();
    if (!mainData)
        return;
    snapshot.setParamTableKept();
    const zym::Result<QList<std::pair<QString, QVariant>>> rows = zym::ParamStore::readAll(*mainData);
    // What fails here fails again, reported, when the name is read on its own.
    if (!rows)
        return;
    for (const auto &[name, value] : rows.value()) {
        const bool ascii = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
        // The first row of a name counts, as the reading of one name takes it.
        if (ascii && !snapshot.param(name))
            snapshot.keepParam(name, value);
    }
}

} // namespace

namespace {

using HeldWrite = std::pair<QString, QVariant>;

std::vector<HeldWrite> &heldWrites()
{
    static std::vector<HeldWrite> writes;
    return writes;
}

HeldWrite *held(const QString &name)
{
    for (HeldWrite &write : heldWrites()) {
        if (write.first == name)
            return &write;
    }
    return nullptr;
}

void setParamNow(const QString &name, const QVariant &value)
{
    if (zym::programRules().paramWrite == ProgramRules::ParamWrite::AddThenUpdate) {
        if (name.isEmpty())
            return;
        Param_Add(name);
    }
    Set_Param_2(name, value);
}

// One transaction of the main file for all of them; each on its own where it cannot be had.
void writeTogether(const std::vector<HeldWrite> &writes)
{
    zym::Database *mainData = writes.size() > 1 ? CurrentDB() : nullptr;
    if (!mainData) {
        for (const auto &[name, value] : writes)
            setParamNow(name, value);
        return;
    }
    {
        // Locks the main file alone: the other files attached to its handle are not written.
        zym::WriteScope together(*mainData, QStringLiteral("Param"));
        if (together.started()) {
            for (const auto &[name, value] : writes)
                setParamNow(name, value);
            if (together.commit())
                return;
        }
    }
    for (const auto &[name, value] : writes)
        setParamNow(name, value);
}

} // namespace

void Set_Param_Held(const QString &name, const QVariant &value)
{
    if (HeldWrite *write = held(name))
        write->second = value;
    else
        heldWrites().emplace_back(name, value);
}

void Param_WriteHeld()
{
    if (heldWrites().empty())
        return;
    std::vector<HeldWrite> writes;
    writes.swap(heldWrites());
    writeTogether(writes);
}

void Param_DropHeld() { heldWrites().clear(); }

QVariant Get_Param(const QString &name, int /*flag1*/, int /*flag2*/)
{
    if (held(name))
        Param_WriteHeld();
    zym::SettingsSnapshot *snapshot = zym::SettingsSnapshot::current();
    if (snapshot) {
        if (!snapshot->paramTableKept())
            keepParamTable(*snapshot);
        if (const std::optional<QVariant> kept = snapshot->param(name))
            return *kept;
    }
    const QVariant value = readParam(name);
    // A failed read (Empty) is not kept: the next call tries again and reports again.
    if (snapshot && value.isValid())
        snapshot->keepParam(name, value);
    return value;
}

void Param_Add(const QString &name)
{
    if (name.isEmpty())
        return;
    zym::Database *mainData = CurrentDB();
    const zym::Result<bool> added = mainData
        ? zym::ParamStore::appendIfMissing(*mainData, name, zym::programAuditRules())
        : zym::Result<bool>(zym::makeError(notOpenText()));
    if (!added)
        ShowErr(QStringLiteral("Table: Param.  ") + added.errorText());
}

void Param_Append(const QString &name) { Param_Add(name); }

bool Set_Param_2(const QString &name, const QVariant &value)
{
    // What the run reads next of this name comes from the table again.
    if (zym::SettingsSnapshot *snapshot = zym::SettingsSnapshot::current())
        snapshot->dropParam(name);
    const QVariantList binds{zym::ParamStore::storedText(value), name};
    const ProgramRules &rules = zym::programRules();
    if (rules.paramWrite == ProgramRules::ParamWrite::AddThenUpdate)
        return DB_Execute(kUpdateValue, binds) > 0;
    if (rules.mainFileForParamWrites && rules.mainFileForParamWrites().isEmpty()) {
        ShowErr(QStringLiteral("No Database File set!!"));
        return false;
    }
    if (DB_Execute(kUpdateValue, binds) > 0)
        return true;
    Param_Add(name);
    return DB_Execute(kUpdateValue, binds) > 0;
}

int Set_Param(const QString &name, const QVariant &value)
{
    if (heldWrites().empty()) {
        setParamNow(name, value);
        return 0;
    }
    Set_Param_Held(name, value);
    Param_WriteHeld();
    return 0;
}

namespace zym {

ParamAddsTogether::ParamAddsTogether() : m_outermost(!namesToAdd())
{
    if (m_outermost)
        namesToAdd().emplace();
}

ParamAddsTogether::~ParamAddsTogether()
{
    if (!m_outermost)
        return;
    const QStringList names = std::move(*namesToAdd());
    namesToAdd().reset();
    if (names.isEmpty())
        return;
    Database *mainData = CurrentDB();
    if (!mainData) {
        ShowErr(QStringLiteral("Table: Param.  ") + notOpenText());
        return;
    }
    // Each addition is a savepoint of this one transaction; one that fails reports itself and
    // leaves the others.
    WriteScope together(*mainData, QStringLiteral("Param"));
    for (const QString &name : names) {
        const Result<bool> added = ParamStore::appendIfMissing(*mainData, name, programAuditRules());
        if (!added)
            ShowErr(QStringLiteral("Table: Param.  ") + added.errorText());
    }
    if (Status saved = together.commit(); !saved)
        ShowErr(QStringLiteral("Table: Param.  ") + saved.errorText());
}

QVariant paramWithoutAdding(const QString &name)
{
    if (held(name))
        Param_WriteHeld();
    bool failed = false;
    const std::optional<QVariant> value = lookup(name, &failed);
    if (failed)
        return QVariant();
    return value ? *value : nullValue();
}

} // namespace zym
