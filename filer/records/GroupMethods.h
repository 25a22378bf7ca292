// GroupMethods: the filer's recomputation of every company's primary group, with its status window and the groups marked as the system's own.
#pragma once

#include <QtGlobal>

// The primary groups of one company or all (companyId 0), counting the rows of one group or of all
// (groupId 0), by the shared rule (Update_PrimaryGroupID in common/GroupSwitches.h); every group is
// then marked SystemYN. The status window shows "Updating Primary Group field in Company table.."
// meanwhile; a failing step is reported by its execute routine and the next steps still run.
void Group_UpdatePrimaryGroups(qint32 companyId, qint32 groupId);
