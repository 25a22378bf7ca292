// GroupMethods: the primary-group recomputation, still without effect.
#include "filer/records/GroupMethods.h"

void Update_PrimaryGroupID(qint32 /*companyId*/, qint32 /*groupId*/) {}
