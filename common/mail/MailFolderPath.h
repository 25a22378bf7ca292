// MailFolderPath: a mail-store folder named by up to three levels below a store's top, its existence test and the creation of its last level.
#pragma once

#include "platform/base/Result.h"
#include "platform/mail/Folder.h"
#include "platform/mail/Store.h"

#include <QString>

namespace zym {

// The levels name the deepest non-empty level: level 1 empty names level 2 at the top (level 3 is
// then ignored); otherwise level 1, level 1 / level 2, or level 1 / level 2 / level 3. Names are
// matched without letter case.
Result<mail::Folder> namedMailFolder(const mail::Store &store, const QString &level1, const QString &level2,
                                     const QString &level3);

// True when the named folder can be reached; every failure, a null store included, is false.
bool mailFolderExists(const mail::Store &store, const QString &level1, const QString &level2, const QString &level3);

// Creates the named folder when it is missing, one level at most: the folders above it must be
// there, and a top-level folder is created only through the form (empty, name). Ok when the
// folder was there or has been made; otherwise why not (a parent missing, an empty name).
Status addMailFolder(const mail::Store &store, const QString &level1, const QString &level2, const QString &level3);

} // namespace zym
