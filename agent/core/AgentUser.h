// AgentUser: the agent's current user, whose number stands in every log line and audit field of the run.
#pragma once

#include <QVariant>
#include <QtGlobal>

// The run loads the owner of the mailbox it works on (zUser_Load); until then the current user is
// the one whose WindowsUserID is the login name.

// The current user's number: the loaded one; before any is loaded, the UserIDNo of the zmtUser row
// whose WindowsUserID is the login name (then loaded), or 0 without a report when there is none.
qint32 Get_UserIDNo();
// Makes the zmtUser row with that number the current user, 0 included. A number without a row
// empties the current user and is reported as "User ID or Password not found for User ID No <n>";
// any other failure is reported and leaves the current user as it was.
void zUser_Load(qint32 userIdNo);
// Takes the loaded row's UserIDNo (Null as 0) as the current user.
void zUser_SetGlobals(const QVariant &userIdNo);
