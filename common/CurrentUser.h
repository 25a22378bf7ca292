// CurrentUser: the user a program works for, whose number stands in every log line and audit field.
#pragma once

#include <QVariant>
#include <QtGlobal>

// The current user's number: the loaded one; before any is loaded, the UserIDNo of the zmtUser row
// whose WindowsUserID is the login name (then loaded), or 0 when there is none, in which case the
// next call looks again. A lookup made while another is under way (its own log lines and audit
// fields ask for the user) gives 0. The filer looks for the login name without the blanks around
// it and shows a plain box "<why> Get_UserIDNo()" when the main data file is not open; the agent
// looks for the name as given.
qint32 Get_UserIDNo();
// Makes the zmtUser row with that number the current user. A number without a row empties the
// current user and is reported: "User ID or Password not found." in the filer, "User ID or
// Password not found for User ID No <n>" in the agent. Any other failure is reported and leaves the
// current user as it was. 0 does nothing in the filer and is looked up like any number in the agent.
void zUser_Load(qint32 userIdNo);
// Takes the loaded row's UserIDNo (Null as 0) as the current user.
void zUser_SetGlobals(const QVariant &userIdNo);

namespace zym {

// Forgets the current user (tests start each case from the program-start state).
void clearCurrentUser();

} // namespace zym
