// GroupMethods: the company group routines the core calls.
#pragma once

#include <QtGlobal>

// Recomputes the primary group of the company (of all when 0) from its group memberships and the
// groups' rankings (a group id of 0: all groups). This version changes nothing yet.
void Update_PrimaryGroupID(qint32 companyId, qint32 groupId);
