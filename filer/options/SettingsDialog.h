// SettingsDialog: how every settings window closes: what the user changed is written as one, and a window whose changes could not be written stays open with them, unless the user chooses to leave it without them.
#pragma once

#include <QDialog>
#include <QStringList>

class QCloseEvent;
class QShowEvent;

// A dialog of settings that writes what the user changed as it closes, however it closes (its
// buttons, Escape, the window's close box, also of a window never shown, a quit of the filer, code).
// The windows it opened over itself close first, each by its own rules; then saveSettings writes its
// own changes, all of them or none; a window left untouched writes nothing. When they could not be
// written (another program held the file past the wait, a value was refused, another user changed a
// setting meanwhile), one box says why and asks whether to close the window without saving (No the
// default): No keeps it open with the user's values, so that the next close writes them, and a quit
// of the filer waits for it ("The filer did not quit: ..."); Yes closes it, the changes dropped.
// A window whose record is gone says so and closes. A window opened over it that stays open with
// changes of its own keeps it open too. When the filer ends at the system's request nothing is
// asked: the window closes, and what it could not save goes to the log field by field.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    void done(int result) override;

    // The window's name and what the user can do in it, for the box of a quit that it holds back.
    Q_INVOKABLE virtual QString quitAdvice() const;
    // What a refused close asks, after the reason.
    static QString closeWithoutSavingQuestion();

protected:
    explicit SettingsDialog(QWidget *parent);

    // Writes the dialog's changes and takes the steps of its close; false when the changes could
    // not be written (its box said why).
    virtual bool saveSettings() = 0;
    // What the user changed that is not stored, field by field (frmStore_Unsaved): what a close
    // that could not save leaves unsaved.
    virtual QStringList unsavedFields() const = 0;
    // Whether a save found the window's record gone: the window then closes.
    virtual bool recordGone() const { return false; }
    // How the user knows the window (several share a caption).
    virtual QString shownName() const { return windowTitle(); }

    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Whether the dialog may close now: the windows over it closed and its changes written, or
    // left by the user's choice.
    bool savedForClosing();

    bool m_saved = false; // written (or left) for this closing; the dialog closes without writing again
};
