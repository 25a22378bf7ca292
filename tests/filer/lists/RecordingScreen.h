// RecordingScreen: the filing screen as the record dialogs reach it, for tests: each call is recorded as text.
#pragma once

#include "filer/core/Globals.h"
#include "filer/lists/FilingScreenLink.h"

#include <QStringList>

namespace zym::test {

// "zBuildTreeSOURCE(5)" with the list mode it found, "clearListSelection", "setAgeDaysFiled(365)",
// "setSearchText()", "selectFiledStatus(2)", "zListView1_Refresh1(0, 2)", "zSetLabels",
// "reloadEmailListRow(12)", "removeListLine(Ema12)", "rebuildDestinationTree".
class RecordingScreen : public FilingScreenLink {
public:
    void zBuildTreeSOURCE() override { calls << QStringLiteral("zBuildTreeSOURCE(%1)").arg(gnListMode); }
    void clearListSelection() override { calls << QStringLiteral("clearListSelection"); }
    void setAgeDaysFiled(const QString &days) override { calls << QStringLiteral("setAgeDaysFiled(%1)").arg(days); }
    void setSearchText(const QString &text) override { calls << QStringLiteral("setSearchText(%1)").arg(text); }
    void selectFiledStatus(qint32 filedStatusId) override
    {
        calls << QStringLiteral("selectFiledStatus(%1)").arg(filedStatusId);
    }
    void zListView1_Refresh1(qint32 inOutId, qint32 filedStatusId) override
    {
        calls << QStringLiteral("zListView1_Refresh1(%1, %2)").arg(inOutId).arg(filedStatusId);
    }
    void zSetLabels() override { calls << QStringLiteral("zSetLabels"); }
    void reloadEmailListRow(qint32 emailId) override { calls << QStringLiteral("reloadEmailListRow(%1)").arg(emailId); }
    void removeListLine(const QString &key) override { calls << QStringLiteral("removeListLine(%1)").arg(key); }
    void rebuildDestinationTree() override { calls << QStringLiteral("rebuildDestinationTree"); }

    QStringList calls;
};

} // namespace zym::test
