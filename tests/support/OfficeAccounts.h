// OfficeAccounts: two accounts that share an office through a group, which a test running as root becomes in a child process by their numbers.
#pragma once

#include <QString>

#include <functional>
#include <string>

#include <sys/types.h>

namespace zym::test {

// An account of the office: its user and its own (primary) group. Both accounts are members of the
// office's group too. They are given by number alone: no entry in the system's list of users is
// needed to run as them.
struct OfficeAccount {
    uid_t uid;
    gid_t gid;
    const char *name;
};

inline constexpr gid_t kOfficeGroup = 3100;
inline constexpr OfficeAccount kFirstAccount{3101, 3101, "first"};
inline constexpr OfficeAccount kSecondAccount{3102, 3102, "second"};

// Why this test cannot run programs as the office's accounts (it is not root, or the system does not
// let it switch); empty when it can.
std::string whyAccountsCannotBeUsed();

// Makes the calling process the account (its group, the office's group beside it, its user) with
// the mask given: for a child process only, never the test's own. False when the system refuses.
// Safe between fork and exec (a QProcess child modifier).
bool becomeAccount(const OfficeAccount &account, mode_t mask);

// Runs fn in a child process as the account; fn's result as the child's exit status, or -1 when it
// did not end by itself (or could not switch: 126).
int runAsAccount(const OfficeAccount &account, mode_t mask, const std::function<int()> &fn);

// Whether the account may open the file at path for writing, as that account does (in a child).
bool writableBy(const OfficeAccount &account, const QString &path);

} // namespace zym::test
