// StoreKind: what a mail store is, as the filer's store walk tells personal-folder files from the mailbox.
#pragma once

namespace zym::mail {

// The numbers are the ones the filer compares with: 1 or 2 for a personal-folder file, 3 for
// the user's own mailbox.
enum class StoreKind : int {
    Unknown = 0,
    PersonalFolders = 2,
    PrimaryMailbox = 3,
    PublicFolders = 4,
};

} // namespace zym::mail
