// RunChecks: the filing-needed flag in the agent's settings file.
#include "agent/core/RunChecks.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentGlobals.h"

#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/ValueHelpers.h"
#include "common/ZymAgentIni.h"

#include <optional>

namespace {

// Keeps the filing-needed flag in the settings file or, while a run holds it, in one Held shared
// by the whole process. FilingNeeded_Update counts the mailbox's e-mails ready to file and hands
// the answer to FilingNeeded_Set, which picks between the two places. FilingNeeded_Get looks at
// the held value first and at the file second.
struct Held {
    bool holding = false;
    std::optional<bool> value; // what the run has set since it took hold of the flag
};

Held &held()
{
    static Held flag;
    return flag;
}

void writeFlag(bool fYes)
{
    Set_ParamINI(QString(), zym::ini::kStatus, zym::ini::kFilingNeededYN, fYes ? zym::ini::kYes : zym::ini::kNo);
}

} // namespace

namespace zym {

FilingNeededHeld::FilingNeededHeld() { held() = Held{true, std::nullopt}; }

FilingNeededHeld::~FilingNeededHeld()
{
    // Copied out first, because the reset on the next line empties it.
    const std::optional<bool> value = held().value;
    held() = Held{};
    if (value)
        writeFlag(*value);
}

} // namespace zym

void FilingNeeded_Set(bool fYes)
{
    if (held().holding)
        held().value = fYes;
    else
        writeFlag(fYes);
}

void FilingNeeded_Update()
{
    zym::Database *database = EmailDB();
    if (!database)
        return;
    const zym::Result<QVariant> count = database->queryValue(
        QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 1 AND MailboxID = ?"), {gnMailboxID});
    if (!count) {
        ShowErr(QStringLiteral("FilingNeeded_Update(): ") + count.errorText());
        return;
    }
    const bool waiting = zym::leadingNumber(zym::valueText(count.value())) > 0;
    if (!waiting && gfDebugModeYN)
        ShowErr(QStringLiteral("No filing needed for MailboxID: ") + QString::number(gnMailboxID) + QStringLiteral("!!"));
    FilingNeeded_Set(waiting);
}

bool FilingNeeded_Get()
{
    // A hold under which nothing has been set yet has no value, so the answer then still comes
    // from the file below.
    if (held().value)
        return *held().value || gfCmdFilingNeededYN;
    const QString flag = Get_ParamINI(QString(), QString(), zym::ini::kStatus, zym::ini::kFilingNeededYN);
    return flag != zym::ini::kNo || gfCmdFilingNeededYN;
}
