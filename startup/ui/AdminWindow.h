// AdminWindow: the launcher's administration window (Admin).
#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;

namespace zym {

class AdminActions;
class LauncherContext;

// Releases new versions, copies down ahead of the release, compacts and checks the data file and
// starts the set-up menu. Closing it, by "3. Quit System" or otherwise, saves the Release box and
// ends the launcher. What the buttons do lives in AdminActions.
class AdminWindow : public QWidget {
    Q_OBJECT
public:
    explicit AdminWindow(LauncherContext &context, QWidget *parent = nullptr);
    ~AdminWindow() override;

    // What ends the launcher; QCoreApplication::quit unless set.
    void setQuitHandler(std::function<void()> quit);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setUpMenu();
    void endLauncher();

    std::unique_ptr<AdminActions> m_actions;
    std::function<void()> m_quit;
    QCheckBox *m_release = nullptr;
    bool m_ended = false;
};

} // namespace zym
