// frmOptionsMy: the dialog for the logged-on mailbox's own options.
#pragma once

#include <QDialog>

// So far the dialog's frame: its heading and a Cancel button; the settings it edits come with the
// options dialogs' own work.
class frmOptionsMy : public QDialog {
    Q_OBJECT
public:
    explicit frmOptionsMy(QWidget *parent = nullptr);
};
