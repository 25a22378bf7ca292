// frmParams: the dialog for the filer's settings file "ZymAgent.Ini".
#pragma once

#include <QDialog>

// So far the dialog's frame: its heading and a Cancel button; the settings it edits come with the
// options dialogs' own work.
class frmParams : public QDialog {
    Q_OBJECT
public:
    explicit frmParams(QWidget *parent = nullptr);

    // Closing the dialog, whichever way, refreshes the data-file globals (zSetGlobals_Data).
    void done(int result) override;
};
