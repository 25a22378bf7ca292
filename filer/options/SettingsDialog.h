// SettingsDialog: how every settings window closes: what the user changed is written as one, and a window whose changes could not be written stays open with them.
#pragma once

#include <QDialog>

class QCloseEvent;
class QShowEvent;

// A dialog of settings that writes what the user changed as it closes, however it closes (its
// buttons, Escape, the window's close box, also of a window never shown, a quit of the filer, code).
// The windows it opened over itself close first, each by its own rules; then saveSettings writes its
// own changes, all of them or none. When they could not be written (another program held the file
// past the wait, a value was refused, another user changed a setting meanwhile: one box said why),
// the dialog stays open with the user's values, so that the next close writes them, and a quit of
// the filer waits for it ("The filer did not quit: ..."). A window opened over it that stays open
// with changes of its own keeps it open too.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    void done(int result) override;

protected:
    explicit SettingsDialog(QWidget *parent);

    // Writes the dialog's changes and takes the steps of its close; false when the changes could
    // not be written (its box said why): the dialog then stays open.
    virtual bool saveSettings() = 0;

    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Whether the dialog may close now: the windows over it closed and its changes written.
    bool savedForClosing();

    bool m_saved = false; // written for this closing; the dialog closes without writing again
};
