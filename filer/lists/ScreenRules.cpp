// ScreenRules: the filing screen's rights table and state captions.
#include "filer/lists/ScreenRules.h"

namespace zym {

// Builds the list from the input alone, so equal inputs give equal lists. Visible and Enabled are
// separate entries: with status 1 and the filters off, cmdFileAll is enabled yet hidden.
QList<ControlRight> screenRights(const ScreenRightsInput &in)
{
    const qint32 s = in.selectedStatus;
    const bool E = in.folderEditMode;
    const bool F = in.filtersOn;
    // Status 0, when no entry is selected, counts as shown just like 3; only 1 and 2 hide the
    // destination controls.
    const bool destinationShown = s != 1 && s != 2;
    QList<ControlRight> rights;
    // Captures the list by reference, so each call appends to it and the order of the calls below
    // is the order of the result.
    const auto visible = [&rights](const char *control, bool value) {
        rights << ControlRight{QLatin1String(control), ControlRight::Visible, value};
    };
    rights << ControlRight{QStringLiteral("cmdFileAll"), ControlRight::Enabled, s == 1};
    rights << ControlRight{QStringLiteral("cmdRefreshSource"), ControlRight::Enabled, destinationShown};
    visible("cmdFileAll", F && !E);
    visible("cmdRefreshSource", F && !E);
    visible("TreeView2", destinationShown);
    visible("TreeView3", destinationShown && !E);
    visible("lblFoldersAll", destinationShown);
    visible("lblFoldersFavourite", destinationShown && !E);
    visible("lblFolderAllocation", destinationShown);
    // The folder search follows the shown status, while the trees above follow the selected one.
    // While the two differ, say selected 1 and shown 3, the search controls are visible although
    // TreeView2 is hidden.
    for (const char *control : {"txtSearchFoldersText", "cmdSearchFolders_Apply", "cmdSearchFolders_Cancel",
                                "lblSearchFolders"})
        visible(control, in.shownStatus == 3);
    for (const char *control : {"lblSearch", "txtSearchText", "cmdSearch_Apply", "cmdSearch_Cancel"})
        visible(control, !E);
    visible("ListView2", F && !E);
    visible("TreeView0", F && !E);
    visible("lblContactEmail", true);
    visible("lblOptionsMy", false);
    visible("lblHelp", false);
    // These four depend on the selected status alone and stay visible in edit mode, unlike
    // cmdDelete below.
    visible("cmdUnAllocate", s == 1);
    visible("cmdUnFile", s == 2);
    visible("txtAgeDays_Filed", s == 2);
    visible("lblAgeDays_Filed", s == 2);
    visible("cmdDelete", s == 3 && !E);
    for (const char *control : {"cmdRefresh", "cmdLoadMessage", "lblForAction", "lblInboxAndSentItems", "lblPreview",
                                "txtPreviewPane", "lblQuickAllocate"})
        visible(control, !E);
    // Neither edit mode nor the filter flag matters here: status 2 in list mode 1 is enough.
    visible("lblShowFilter", s == 2 && in.listMode == 1);
    visible("ListView1", !E);
    return rights;
}

QString filerScreenCaption(const QString &filerVersionText, const QString &filingVersionText)
{
    return QStringLiteral("Velto-Zym - Email Folder Allocation and Filing - ") + filerVersionText +
           QStringLiteral(" - ") + filingVersionText;
}

QString helpLinesCaption()
{
    return QStringLiteral("Drag and drop an Inbox message to the required folder in the Favourites Folder box \r\n"
                          " If the required folder is not in the Favourites Folder List, then use the All Folders box\r\n"
                          " If it's junk, select the Junk folder\r\n");
}

QString inboxAndSentItemsCaption(qint32 inOutId)
{
    // Numbers 1 and 2 match those of kDirectionEntries; 0 ("Both") and any unexpected number share
    // the combined caption.
    switch (inOutId) {
    case 1:
        return QStringLiteral("INBOX");
    case 2:
        return QStringLiteral("SENT ITEMS");
    default:
        return QStringLiteral("INBOX AND SENT ITEMS");
    }
}

// The caption names the change on offer, not the current state: with the filters on it reads
// "Filters &Off".
QString filtersOnOffCaption(bool filtersOn) { return filtersOn ? QStringLiteral("Filters &Off") : QStringLiteral("Filters &On"); }

QString forActionCaption(qint32 shownStatus)
{
    // Only status 1 is for filing; 2 and 0 get the allocation caption just as 3 does.
    return shownStatus == 1 ? QStringLiteral("For Filing") : QStringLiteral("For Allocation");
}

QString editModeCaption(bool folderEditMode)
{
    return folderEditMode ? QStringLiteral("Exit Edit Mode") : QStringLiteral("Folder Edit Mode");
}

} // namespace zym
