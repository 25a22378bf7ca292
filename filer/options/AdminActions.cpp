// AdminActions: the holding-area clean-up and the settings password, each with its questions.
#include "filer/options/AdminActions.h"

#include "filer/core/SettingsLock.h"
#include "filer/lists/HoldingFiles.h"

#include "common/Messages.h"
#include "common/ValueHelpers.h"

#include "platform/ui/UiServices.h"

#include <cmath>
#include <limits>

namespace zym {

// Puts questions in front of two administrative actions and passes the work on once every answer
// is acceptable. The clean-up runs notice, number box, conversion, confirmation, deletion, and
// each early return leaves the files untouched. The conversion here reads the text through
// strictNumber, rounds it and refuses a result outside qint32, so 2.5 becomes 2, 3.5 becomes 4 and
// 3000000000 yields nullopt. The password change passes the settings lock first and compares two
// masked entries before storing one.
std::optional<qint32> wholeDays(const QString &answer)
{
    const std::optional<double> number = strictNumber(answer);
    if (!number)
        return std::nullopt;
    // The default rounding mode rounds halves to the even number.
    const double whole = std::nearbyint(*number);
    if (whole < std::numeric_limits<qint32>::min() || whole > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(whole);
}

} // namespace zym

void zHoldingFiles_DeleteOld_Ask(qint32 nMailboxID)
{
    zym::UiServices &ui = zym::UiServices::current();
    if (nMailboxID == 0)
        ui.message(QStringLiteral("This utility wil clean up Holding areas for ALL Mailboxes of any files which for any "
                                  "reason did not get moved or deleted as part of the normal filing process.\r\n"
                                  "If no user has old emails left unfiled, then you can reduce the Archive number of "
                                  "days to perhaps just a few days"));
    else
        ui.message(QStringLiteral("This utility wil clean up your Holding area of any files which for any reason did not "
                                  "get moved or deleted as part of the normal filing process.\r\n"
                                  "If you have no old emails left unfiled, then you can reduce the Archive number of "
                                  "days to perhaps just a few days"));
    const std::optional<QString> answer =
        ui.input(QStringLiteral("Archive number of days"), QString(), QStringLiteral("365"));
    // Cancel and an unreadable answer both end as nullopt, so the single test below stops them
    // alike before any deletion. The test asks whether a value exists, so an answer of 0 passes
    // it.
    const std::optional<qint32> days = answer ? zym::wholeDays(*answer) : std::nullopt;
    if (!days) {
        ShowErr(QStringLiteral("Type mismatch: the number of days must be a number"));
        return;
    }
    if (!ShowConfirm(QStringLiteral("Delete all files in Holding Area older than ") + QString::number(*days) +
                     QStringLiteral(" days")))
        return;
    // Mailbox 0 stands for all mailboxes and has to take this branch; the single-mailbox routine
    // receives only non-zero ids.
    if (nMailboxID == 0)
        zHoldingFiles_DeleteOld_All(*days);
    else
        zHoldingFiles_DeleteOld_One(nMailboxID, *days);
}

void zSettingsPassword_Change()
{
    if (!Getf_SettingsPasswordOK())
        return;
    zym::UiServices &ui = zym::UiServices::current();
    const std::optional<QString> first =
        ui.input(QStringLiteral("New Settings Password"), QString(), QString(), zym::InputEcho::Masked);
    // Cancel gives no value and OK on an empty box gives an empty string; testing both keeps a
    // blank password from reaching the comparison.
    if (!first || first->isEmpty())
        return;
    const std::optional<QString> second =
        ui.input(QStringLiteral("Confirm New Settings Password"), QString(), QString(), zym::InputEcho::Masked);
    if (!second || second->isEmpty())
        return;
    if (*first != *second) {
        ShowErr(QStringLiteral("The two passwords differ: the settings password is unchanged"));
        return;
    }
    // The success text depends on the result of the store, so a change that was refused is not
    // announced as done.
    if (Set_SettingsPassword(*first))
        ShowErr(QStringLiteral("*** Settings Password Changed ***"));
}
