// frmUser_Edit: the record dialog for a user's zmtUser row (gnEditUserIDNo).
#pragma once

#include <QDialog>

// So far the dialog's frame: its heading and a Cancel button; loading and saving the record come
// with the record dialogs' own work.
class frmUser_Edit : public QDialog {
    Q_OBJECT
public:
    explicit frmUser_Edit(QWidget *parent = nullptr);
};
