// frmOptionsOther: the less often changed administration options: folder names, the holding area, the junk folder and internal mail.
#pragma once

#include "filer/options/SettingsDialog.h"
#include "filer/records/ui/StoreBinding.h"

class SettingsRightsBar;

// The same Param binding as frmOptions: loaded when made, the changed controls written at its own
// close (also when frmOptions, which opened it, closes first and closes it), all of them or none
// (SettingsDialog). The internal company (cboCompanyID_Internal, never shown) lists the one company of the
// stored CompanyID_Internal, or of company 1 when none is stored; it is written only when its entry
// differs from what is stored. Without the settings rights everything is only shown and nothing is
// written (SettingsRightsBar).
class frmOptionsOther : public SettingsDialog {
    Q_OBJECT
public:
    explicit frmOptionsOther(QWidget *parent = nullptr);

    bool mfLoadedYN() const { return m_loadedYN; }

protected:
    bool saveSettings() override;
    QStringList unsavedFields() const override;
    QString shownName() const override { return QStringLiteral("Other Options"); }

private:
    void zLoad_Unbound_ALL();
    void zSetLabels();
    void zCBO_Load();

    zym::ParamRowStore m_store;
    zym::BoundFields m_fields;
    bool m_loadedYN = false;
    SettingsRightsBar *m_rights = nullptr;
};
