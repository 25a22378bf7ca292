// frmMailbox_Edit: the record dialog for a mailbox's zmtMailbox row (gnEditMailboxID).
#pragma once

#include <QDialog>

// So far the dialog's frame: its heading and a Cancel button; loading and saving the record come
// with the record dialogs' own work.
class frmMailbox_Edit : public QDialog {
    Q_OBJECT
public:
    explicit frmMailbox_Edit(QWidget *parent = nullptr);
};
