// frmOptions: the administration options, the installation's switches and paths in the Param table.
#pragma once

#include "filer/records/ui/StoreBinding.h"

#include <QDialog>

class QCheckBox;
class SettingsRightsBar;

// Each bound control is the Param row named after it (ParamRowStore): loaded when the dialog is
// made, and at the close only the controls the user changed are written. A switch whose Null the
// programs act on as on shows ticked while Null (paramSwitchNullOn). Nothing is written by opening
// the dialog: the reactions of the boxes wait until the load is over. The other options opened from
// here close by their own rules before this dialog saves its own controls. Closing after a switch
// that groups the destination tree was changed (gfOptionsChangedYN) rebuilds the tree. Without the
// settings rights everything is only shown and nothing is written (SettingsRightsBar).
class frmOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmOptions(QWidget *parent = nullptr);

    void done(int result) override;

    // The enabling rules (OptionsRules.h); nothing while the load runs.
    void SetFormRights();
    // The help text under the paths.
    void zSetLabels();

    bool mfLoadedYN() const { return m_loadedYN; }

private:
    void zLoad_Unbound_ALL();
    void zSave_Unbound_All();
    // A box's value changed, by the user or by code.
    void checkChanged(QCheckBox *box);
    void showOther();
    void showParams();
    void showList(const char *menuName);

    zym::ParamRowStore m_store;
    zym::BoundFields m_fields;
    bool m_loadingYN = false;
    bool m_loadedYN = false;
    bool m_closed = false;
    SettingsRightsBar *m_rights = nullptr;
};
