// AdminActions: the administration options' commands that ask the user before they act: the holding-area clean-up and the settings password.
#pragma once

#include <optional>

#include <QString>
#include <QtGlobal>

// Explains the clean-up (a box with OK only), asks "Archive number of days" (365 offered) and,
// after "Delete all files in Holding Area older than <n> days" is confirmed, clears the holding
// folders of that mailbox (zHoldingFiles_DeleteOld_One), or with 0 of every mailbox
// (zHoldingFiles_DeleteOld_All). Cancel, an empty answer or one that is
// not a number is a type mismatch through ShowErr and deletes nothing; decimals are rounded to the
// nearest whole number, halves to the even one.
void zHoldingFiles_DeleteOld_Ask(qint32 nMailboxID = 0);

// After the settings lock lets the user in (an administrator at once), asks the new settings
// password twice, masked, and stores it as its hash. Cancel or an empty answer changes nothing; two
// answers that differ are reported and change nothing. "*** Settings Password Changed ***" through
// ShowErr once stored.
void zSettingsPassword_Change();

namespace zym {

// An answer of the days box as a whole number (halves to the even one); nullopt when it is not a number.
std::optional<qint32> wholeDays(const QString &answer);

} // namespace zym
