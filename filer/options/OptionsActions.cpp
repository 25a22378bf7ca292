// OptionsActions: the allocation check, and the help and start-up message entries still without effect.
#include "filer/options/OptionsActions.h"

#include "filer/core/AllocationSave.h"

#include "common/Messages.h"

void zShow_HelpOverview() {}

void zShow_VideoHelp() {}

void zCheckAndSetAllocations(bool confirm)
{
    if (confirm && !ShowConfirm(QStringLiteral("Check allocations for Ready To File emails, and set Company or Contact "
                                               "ID as necessary")))
        return;
    const qint64 updated = emContacts_Match();
    // Reported as the other completion reports are, so it is also logged.
    ShowErr(QStringLiteral("*** Check and Set Completed ***   Records Updated: ") + QString::number(updated));
}

void ShowBannerPage() {}

void ShowAlertMessageOrFile() {}
