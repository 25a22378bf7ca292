// frmOptions: the dialog for the installation's options (the Param table).
#pragma once

#include <QDialog>

// So far the dialog's frame: its heading and a Cancel button; the settings it edits come with the
// options dialogs' own work.
class frmOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmOptions(QWidget *parent = nullptr);
};
