// frmFiler: the filing screen, shown inside the main window.
#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// So far the frame: the logged-on mailbox's name and the quit button; the lists, trees and actions
// come with the filing screen's own work. There is one filing screen (instance()); closing it, like
// its quit button, ends the program through zQUIT.
class frmFiler : public QWidget {
    Q_OBJECT
public:
    explicit frmFiler(QWidget *parent = nullptr);
    ~frmFiler() override;

    // The filing screen, made on first use inside the main window's work area.
    static frmFiler *instance();
    static frmFiler *existing();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLineEdit *m_mailboxName = nullptr;
    QPushButton *m_quit = nullptr;
};
