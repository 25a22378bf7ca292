// QtFilingScreenLink: the filing screen as the record dialogs reach it after they changed data.
#pragma once

#include "filer/lists/FilingScreenLink.h"

namespace zym {

// Each call goes to the filing screen when it is open and does nothing otherwise.
class QtFilingScreenLink : public FilingScreenLink {
public:
    void zBuildTreeSOURCE() override;
    void clearListSelection() override;
    void setAgeDaysFiled(const QString &days) override;
    void setSearchText(const QString &text) override;
    void selectFiledStatus(qint32 filedStatusId) override;
    void zListView1_Refresh1(qint32 inOutId, qint32 filedStatusId) override;
    void zSetLabels() override;
    void reloadEmailListRow(qint32 emailId) override;
    void removeListLine(const QString &key) override;
    void rebuildDestinationTree() override;
};

} // namespace zym
