// OptionsRules: the enabling, exclusion and regrouping rules of the administration options.
#include "filer/options/OptionsRules.h"

namespace zym {

// Holds the rules of the administration options as plain lookups over control names, with no
// widget involved. The window passes in which boxes are ticked and gets back what can be edited,
// which boxes to untick, and whether a change regroups the tree. Nothing is kept between calls
// except two constant tables, so the same input gives the same answer.
QHash<QString, bool> optionsEnabled(const TickedBoxes &ticked)
{
    // A box missing from the hash reads as false, the default of QHash::value for bool, so a
    // caller may leave out unticked boxes.
    const auto on = [&ticked](const char *box) { return ticked.value(QString::fromLatin1(box)); };
    const bool explore = on("chkFileToExploreYN");
    const bool singleProfile = on("chkSingleOutlookProfile");
    return {
        {QStringLiteral("txtZymTimerIntervalMinutes"), on("chkZymTimerActivatedYN")},
        {QStringLiteral("txtDocPathCompany"), explore},
        {QStringLiteral("txtDocPathJob"), explore},
        {QStringLiteral("chkUseDescriptorInFileNameYN"), explore},
        {QStringLiteral("chkActivateStaffGroupYN"), explore},
        {QStringLiteral("txtExchangeServerName"), on("chkExchangeServerYN")},
        {QStringLiteral("chkExchangeServerYN"), !singleProfile},
        {QStringLiteral("chkHostedExchangeYN"), !singleProfile},
        {QStringLiteral("chkOutlookPSTYN"), !singleProfile},
        {QStringLiteral("chkFileToClientJobYN"), true},
        {QStringLiteral("chkFileToJobStaffGroupYN"), true},
    };
}

QStringList optionsExcluded(const QString &box)
{
    // Each exclusion is entered from both sides, because the lookup goes one way: a new member of
    // a group needs its own entry and a place in the others' lists.
    static const QHash<QString, QStringList> excluded = {
        {QStringLiteral("chkExchangeServerYN"), {QStringLiteral("chkHostedExchangeYN"), QStringLiteral("chkOutlookPSTYN")}},
        {QStringLiteral("chkHostedExchangeYN"), {QStringLiteral("chkOutlookPSTYN"), QStringLiteral("chkExchangeServerYN")}},
        {QStringLiteral("chkOutlookPSTYN"), {QStringLiteral("chkHostedExchangeYN"), QStringLiteral("chkExchangeServerYN")}},
        {QStringLiteral("chkFileToClientJobYN"), {QStringLiteral("chkFileToJobStaffGroupYN")}},
        {QStringLiteral("chkFileToJobStaffGroupYN"), {QStringLiteral("chkFileToClientJobYN")}},
    };
    // A box without an entry gives an empty list, so ticking it unticks nothing.
    return excluded.value(box);
}

bool optionsIsGroupingSwitch(const QString &box)
{
    static const QStringList switches = {QStringLiteral("chkFileToClientJobYN"), QStringLiteral("chkFileToJobStaffGroupYN"),
                                         QStringLiteral("chkFileToJobYN"),       QStringLiteral("chkFileToAllCo"),
                                         QStringLiteral("chkFileToSupplierYN"),  QStringLiteral("chkFileToProspectYN")};
    return switches.contains(box);
}

} // namespace zym
