// IniParamsDialog: what the two system-parameter dialogs share: the INI binding, Save and Cancel, the data-path picker and the close.
#pragma once

#include "filer/options/SettingsDialog.h"
#include "filer/records/ui/StoreBinding.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;

// Each bound control is one key of a "ZymAgent.Ini" (IniKeyStore), loaded afresh when the dialog is
// made. The keys are written when the dialog closes, and only after Save: Cancel and the window's
// close box write none of them. Save writes them in one rewrite of the file, all or none; when they
// could not be written the dialog stays open with them (SettingsDialog), for Save again or Cancel.
// Closing, whichever way, refreshes the data-file globals (zSetGlobals_Data).
class IniParamsDialog : public SettingsDialog {
    Q_OBJECT
public:
    // Whether the keys are written at the close: set by Save, cleared by Cancel and by a Save that
    // could not write them.
    bool mfSaveYN() const { return m_saveYN; }

protected:
    IniParamsDialog(const QString &iniPath, QWidget *parent);

    // A text box or check box bound to a key of section, the key named by the control's name less its
    // prefix ("txt", "chk").
    QLineEdit *boundEdit(const QString &name, QLatin1String section);
    QCheckBox *boundCheck(const QString &name, const QString &caption, QLatin1String section);
    // The dialog's grid with its heading and, in rows 1 to 3, the columns' captions and the CRM and
    // Zym data files' folder and file name, with the "..." of the folder picker (zSelectPath)
    // beside the CRM data folder. The dialog goes on from row 4.
    QGridLayout *addDataFileRows(const QString &heading, const QString &pathCaption, const QString &fileCaption);
    // The Save and Cancel buttons, as the dialog's last row.
    void addButtons(QGridLayout *grid, int row);

    // Reads every bound key into its control.
    virtual void zLoad();
    // Writes every bound key when Save was given; false when they could not be written (a box said why).
    virtual bool zSave();
    bool saveSettings() override;
    QStringList unsavedFields() const override;
    QString quitAdvice() const override;
    // Named by the file it edits: the two dialogs share their caption.
    QString shownName() const override;
    void zSelectPath();

    zym::IniKeyStore m_store;
    zym::BoundFields m_fields;

private:
    bool m_saveYN = false;
};
