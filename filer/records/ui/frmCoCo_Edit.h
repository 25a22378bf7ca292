// frmCoCo_Edit: the record dialog for a CompanyContact row (gnCurCompanyContactID): names, e-mail address and company.
#pragma once

#include "filer/records/ui/RecordForm.h"

class QComboBox;

// The company box holds the contact's own company until it first takes the focus, then every
// company (once per opening). Saving a changed company also gives the contact's e-mails that
// company (Email.CompanyID_TEMP), in the same write; Cancel changes neither. Nothing is deleted on
// Cancel; closing sets gnEditMode back to 2.
class frmCoCo_Edit : public RecordForm {
    Q_OBJECT
public:
    explicit frmCoCo_Edit(QWidget *parent = nullptr);

    void zLoadAllCompanies();
    void zEdit_Co();
    void cmdDelete_Click();

protected:
    void zLoad() override;
    void zCBO_Load() override;
    bool zSave() override;
    bool zDelete() override;
    void zUnload() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox *m_company = nullptr;
    bool m_allCompanies = false;
};
