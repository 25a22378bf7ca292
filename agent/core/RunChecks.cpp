// RunChecks: the filing-needed flag in the agent's settings file.
#include "agent/core/RunChecks.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentGlobals.h"

#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/ValueHelpers.h"
#include "common/ZymAgentIni.h"

void FilingNeeded_Set(bool fYes)
{
    Set_ParamINI(QString(), zym::ini::kStatus, zym::ini::kFilingNeededYN, fYes ? zym::ini::kYes : zym::ini::kNo);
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
    const QString flag = Get_ParamINI(QString(), QString(), zym::ini::kStatus, zym::ini::kFilingNeededYN);
    return flag != zym::ini::kNo || gfCmdFilingNeededYN;
}
