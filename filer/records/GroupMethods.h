// GroupMethods: the filer's recomputation of every company's primary group, with its status window and the groups marked as the system's own, and the captions naming a group's mail-store folders.
#pragma once

#include <QString>
#include <QtGlobal>

// The primary groups of one company or all (companyId 0), counting the rows of one group or of all
// (groupId 0), by the shared rule (Update_PrimaryGroupID in common/GroupSwitches.h); every group is
// then marked SystemYN. The status window shows "Updating Primary Group field in Company table.."
// meanwhile; a failing step is reported by its execute routine and the next steps still run.
void Group_UpdatePrimaryGroups(qint32 companyId, qint32 groupId);

namespace zym {

// The captions of the two mail-store filing switches of a group, naming the folders they file
// into: "File To Group Level " and "File To Company Level ", with "(i.e. '\Inbox FILED\<group>...')"
// when the group has a name. The group-level folder ends in a backslash only where it is written
// as a folder (groupLevelAsFolder), as the mailbox-group dialog writes it.
struct GroupFolderCaptions {
    QString groupLevel;
    QString companyLevel;
};
GroupFolderCaptions groupFolderCaptions(const QString &groupName, bool groupLevelAsFolder);

} // namespace zym
