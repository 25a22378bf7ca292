// frmOptions: the administration options, the installation's switches and paths in the Param table.
#pragma once

#include "filer/options/SettingsDialog.h"
#include "filer/records/ui/StoreBinding.h"

class QCheckBox;
class SettingsRightsBar;

// Each bound control is the Param row named after it (ParamRowStore): loaded when the dialog is
// made, and at the close only the controls the user changed are written, all of them or none, and the
// dialog stays open when they could not be (SettingsDialog). A switch whose Null the
// programs act on as on shows ticked while Null (paramSwitchNullOn). Nothing is written by opening
// the dialog: the reactions of the boxes wait until the load is over. The other options opened from
// here close by their own rules before this dialog saves its own controls. A close that writes
// "File To Job/Discpline" ticked with the discipline sub-folders shown on switches the sub-folders
// on in the file too, as that write finds them, whatever another screen stored meanwhile. Closing after a switch
// that groups the destination tree was changed (gfOptionsChangedYN) rebuilds the tree. Without the
// settings rights everything is only shown and nothing is written (SettingsRightsBar).
class frmOptions : public SettingsDialog {
    Q_OBJECT
public:
    explicit frmOptions(QWidget *parent = nullptr);

    // The enabling rules (OptionsRules.h); nothing while the load runs.
    void SetFormRights();
    // The help text under the paths.
    void zSetLabels();

    bool mfLoadedYN() const { return m_loadedYN; }

protected:
    bool saveSettings() override;
    QStringList unsavedFields() const override;
    QString shownName() const override { return QStringLiteral("Admin Options"); }

private:
    void zLoad_Unbound_ALL();
    bool zSave_Unbound_All();
    // A box's value changed, by the user or by code.
    void checkChanged(QCheckBox *box);
    // Switches the discipline sub-folders on at once, in the file and in the dialog; when the file
    // cannot take it now, the close switches them on with "File To Job/Discpline" (zSave_Unbound_All).
    void activateStaffGroups();
    // The sub-folders are on in the file: the box counts as loaded so.
    void subFoldersStored();
    void showOther();
    void showParams();
    void showList(const char *menuName);

    zym::ParamRowStore m_store;
    zym::BoundFields m_fields;
    bool m_loadingYN = false;
    bool m_loadedYN = false;
    SettingsRightsBar *m_rights = nullptr;
};
