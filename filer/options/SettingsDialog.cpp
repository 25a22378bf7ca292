// SettingsDialog: the saving close of the settings windows, kept open when their changes could not be written.
#include "filer/options/SettingsDialog.h"

#include "filer/options/OwnedWindows.h"

#include "filer/core/FilerStartUp.h"

#include <QCloseEvent>
#include <QShowEvent>

SettingsDialog::SettingsDialog(QWidget *parent) : QDialog(parent)
{
    // A quit of the filer closes the dialog first, so that it saves as its own close does; a
    // dialog that stays open keeps the filer running.
    closeBeforeQuit(this);
}

bool SettingsDialog::savedForClosing()
{
    if (m_saved)
        return true;
    if (!closeOwnedWindows(this))
        return false;
    m_saved = saveSettings();
    return m_saved;
}

void SettingsDialog::done(int result)
{
    if (!savedForClosing())
        return;
    QDialog::done(result);
}

void SettingsDialog::closeEvent(QCloseEvent *event)
{
    // A dialog on screen closes through done(), which saves; one never shown is only closed here.
    if (!isVisible() && !savedForClosing()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void SettingsDialog::showEvent(QShowEvent *event)
{
    // Shown again after a close, it saves again at its next one.
    m_saved = false;
    QDialog::showEvent(event);
}
