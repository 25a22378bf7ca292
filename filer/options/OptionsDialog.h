// OptionsDialog: what the options dialogs share: the caption, the menu bar, the heading, and the write-back once per closing.
#pragma once

#include "filer/options/SettingsDialog.h"

#include <QString>

#include <functional>

class QBoxLayout;
class QDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;

// A dialog that loads its settings when it opens and writes them back when it closes, however it
// closes (SettingsDialog): it writes only when it loaded (setLoaded).
class OptionsDialog : public SettingsDialog {
    Q_OBJECT
public:
    bool loaded() const { return m_loaded; }
    QMenuBar *menuBar() const { return m_menuBar; }

    // Writes what the user changed, all of it or none; false when it could not (its box said why).
    virtual bool zSave_Unbound_All() = 0;

protected:
    // Named formName, captioned "Velto-Zym - My Options", with a menu bar over the layout.
    OptionsDialog(const QString &formName, QBoxLayout *layout, QWidget *parent);

    void setLoaded() { m_loaded = true; }
    // A menu item named as given, running the action when chosen.
    QAction *addMenuItem(QMenu *menu, const QString &name, const QString &caption, std::function<void()> action);
    QLabel *addHeading(QBoxLayout *layout, const QString &text);
    // The bottom row: "Test Outlook Link" (the mail-store link test) and "&Close", which is returned.
    QPushButton *addButtonRow(QBoxLayout *layout);

    bool saveSettings() override;

private:
    QMenuBar *m_menuBar = nullptr;
    bool m_loaded = false;
};

// Puts the dialog's controls (not its menu bar) into a scroll area, and opens the dialog at the
// size they ask for but no larger than its screen: on a small screen every control can still be
// scrolled to. Called once the dialog is complete, its texts set.
void scrollWithinScreen(QDialog *dialog);
