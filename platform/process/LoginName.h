// LoginName: the login name of the user the process runs as.
#pragma once

#include "platform/base/Result.h"

#include <QString>

namespace zym {

// The account's name from the user database for the effective user id; when the account has no
// entry there (a container, a user id without a name), the name in $USER or $LOGNAME. Blanks
// around the name are removed. An error when no name is found at all.
Result<QString> processLoginName();

} // namespace zym
