// frmJob_Edit: the record dialog for a Job row (gnCurJobID): number, name, status, client and document folder name.
#pragma once

#include "filer/records/ui/RecordForm.h"

class QComboBox;
class QLineEdit;

// Cancel in mode 1 takes away the job Job_AddNew has just made while it is as added (RecordForm);
// Delete is offered to user levels 1 and 2 for existing jobs only. A saving close hands the job number and name back in gsEditJobNo and
// gsEditJobName. The folder name follows the number and name as the user types them, or, while
// ActivateAutoJobNamingFromFolderYN is on, comes from the job's existing folder in DocPathJob. The
// filing screen's lists are not rebuilt after a save. A save however made stores the folder name
// that leaving the Job No box gives.
class frmJob_Edit : public RecordForm {
    Q_OBJECT
public:
    explicit frmJob_Edit(QWidget *parent = nullptr);

    void zLoadAllCompanies();
    void zJobNo_AfterUpdate();
    // The folder name box := the job number and name as typed, joined by " - ".
    void zJobDocFolder_Set();
    void zAddNewClient();
    void zBrowse();
    void cmdDelete_Click();
    void cmdEmailList_Click();

protected:
    void zCBO_Load() override;
    void zSetLabels() override;
    void SetFormRights() override;
    void zFieldLeft(QWidget *field) override;
    void zHandBack() override;
    void zUnload() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_jobNo = nullptr;
    QLineEdit *m_jobName = nullptr;
    QComboBox *m_status = nullptr;
    QComboBox *m_client = nullptr;
    QLineEdit *m_folder = nullptr;
    QLineEdit *m_basePath = nullptr;
    bool m_allCompanies = false;
    bool m_namingFolder = false;
};
