// GroupMethods: the shared primary-group recomputation between the status window and the marking of the groups.
#include "filer/records/GroupMethods.h"

#include "common/GroupSwitches.h"
#include "common/Messages.h"
#include "common/SqlExecute.h"

void Group_UpdatePrimaryGroups(qint32 companyId, qint32 groupId)
{
    ShowMessage(true, QStringLiteral("Updating Primary Group field in Company table.."));
    // The result is not tested here, so the marking and the closing of the window follow in either
    // case.
    Update_PrimaryGroupID(companyId, groupId);
    DB_Execute(QStringLiteral("UPDATE zmtGroup SET SystemYN = 1"));
    ShowMessage(false);
}

namespace zym {

GroupFolderCaptions groupFolderCaptions(const QString &groupName, bool groupLevelAsFolder)
{
    GroupFolderCaptions captions{QStringLiteral("File To Group Level "), QStringLiteral("File To Company Level ")};
    if (!groupName.isEmpty()) {
        // The shared start leaves its quote and bracket open; each caption closes them.
        const QString folder = QStringLiteral("(i.e. '\\Inbox FILED\\") + groupName;
        // For the group "Client" this ends in "\Client\')" as a folder, else in "\Client')".
        captions.groupLevel += folder + (groupLevelAsFolder ? QStringLiteral("\\')") : QStringLiteral("')"));
        // "<companyName>" is shown to the user as it stands, not filled in.
        captions.companyLevel += folder + QStringLiteral("\\<companyName>\\')");
    }
    return captions;
}

} // namespace zym
