// OptionsRules: what the administration options decide without widgets: which controls can be edited, which boxes exclude one another, which switches regroup the destination tree.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace zym {

// The ticked state of the dialog's check boxes by control name (a box not listed is unticked).
using TickedBoxes = QHash<QString, bool>;

// Whether each control governed by a rule can be edited, by control name:
//   txtZymTimerIntervalMinutes                      chkZymTimerActivatedYN ticked
//   txtDocPathCompany, txtDocPathJob,
//   chkUseDescriptorInFileNameYN, chkActivateStaffGroupYN   chkFileToExploreYN ticked
//   txtExchangeServerName                           chkExchangeServerYN ticked
//   chkExchangeServerYN, chkHostedExchangeYN,
//   chkOutlookPSTYN                                 chkSingleOutlookProfile not ticked
//   chkFileToClientJobYN, chkFileToJobStaffGroupYN  always
QHash<QString, bool> optionsEnabled(const TickedBoxes &ticked);

// The boxes a box unticks when it becomes ticked: the three mail-store kinds exclude one another,
// and so do "File To Client/Job" and "File To Job/Discpline".
QStringList optionsExcluded(const QString &box);

// The switches that change how the destination tree is grouped, so that closing the dialog after
// one of them changed rebuilds the tree.
bool optionsIsGroupingSwitch(const QString &box);

} // namespace zym
