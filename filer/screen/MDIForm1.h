// MDIForm1: the filer's main window, a frame around the work area in which the filing screen and the dialogs open.
#pragma once

#include <QMainWindow>

class QAction;
class QMdiArea;
class QMenu;

// The frame with its menu bar: View (the lists), Admin-Options (behind the settings lock),
// My-Options, the switched-off Outlook-Link menu, Help and QUIT. There is one main window
// (instance()).
class MDIForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIForm1(QWidget *parent = nullptr);
    ~MDIForm1() override;

    QMdiArea *mdiArea() const { return m_area; }
    QMenu *menuView() const { return m_view; }
    // An item of the administration options menu array; item 1 stands on the menu bar, any other
    // index gives nullptr.
    QAction *mnuAdminOptions(int index) const;
    QAction *mnuQuit() const { return m_quit; }
    QMenu *mnuHelp() const { return m_help; }

    // "Admin-Options": the administration options once the settings lock lets the user in.
    void mnuAdminOptions_Click();

    // "Email List": the e-mail list with no record filters and an empty search, Not Allocated of
    // both directions, reloaded from the e-mail database.
    void mnuOptEmailList_Click();

    // The main window, made on first use; existing() does not make it.
    static MDIForm1 *instance();
    static MDIForm1 *existing();

protected:
    // Closing the frame closes the windows inside it first, as each of them decides (the filing
    // screen ends the program); it stays open when one of them stays.
    void closeEvent(QCloseEvent *event) override;

private:
    QMdiArea *m_area = nullptr;
    QMenu *m_view = nullptr;
    QAction *m_adminOptions = nullptr;
    QMenu *m_help = nullptr;
    QAction *m_quit = nullptr;
};

// Makes item 1 of the administration options menu visible, making the main window first when
// there is none yet.
void Filer_ShowAdminMenu();
