// SetUpWindow: the launcher's set-up window (frmSetUp), which installs supporting components.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace zym {

class LauncherContext;
class SetUpActions;

// One button per set-up program named in the settings, each run as the administrator after a
// question; "Quit", or closing the window, ends the launcher.
class SetUpWindow : public QWidget {
    Q_OBJECT
public:
    explicit SetUpWindow(LauncherContext &context, QWidget *parent = nullptr);
    ~SetUpWindow() override;

    // What ends the launcher; QCoreApplication::quit unless set.
    void setQuitHandler(std::function<void()> quit);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<SetUpActions> m_actions;
    std::function<void()> m_quit;
};

} // namespace zym
