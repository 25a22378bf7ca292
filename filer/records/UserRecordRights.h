// UserRecordRights: which fields of a user's record the logged-on user may change.
#pragma once

#include <QString>

namespace zym {

// The log-on finds a user by his Windows login (WindowsUserID) and names him by his User ID: a user
// who changed either of his own would find no record of his at the next start, and one whose name
// another record holds could not be made again. So these, with the level and the deactivation,
// change only with the settings rights (an administrator, or whoever gave the settings password in
// this run). A user without them changes his own names and password, and nothing of another
// user's record. Fields are compared without case, as the data files name them.
bool userFieldChangeable(const QString &field, bool settingsRights, bool ownRecord);

// Why a change to a field that userFieldChangeable refuses was not saved.
QString userFieldRefusal();

} // namespace zym
