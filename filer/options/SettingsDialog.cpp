// SettingsDialog: the saving close of the settings windows, kept open when their changes could not be written unless the user leaves them.
#include "filer/options/SettingsDialog.h"

#include "filer/options/OwnedWindows.h"

#include "filer/core/FilerStartUp.h"

#include "common/MessageService.h"

#include <QCloseEvent>
#include <QShowEvent>

SettingsDialog::SettingsDialog(QWidget *parent) : QDialog(parent)
{
    // A quit of the filer closes the dialog first, so that it saves as its own close does; a
    // dialog that stays open keeps the filer running.
    closeBeforeQuit(this);
}

QString SettingsDialog::quitAdvice() const
{
    return QStringLiteral("%1: close it again to save your changes; if they still cannot be saved, answer Yes when it "
                          "asks, to close it without them.")
        .arg(shownName());
}

QString SettingsDialog::closeWithoutSavingQuestion()
{
    return QStringLiteral("Close the window without saving? Yes closes it and your changes are lost; No keeps it open "
                          "with them, to save at its next close.");
}

bool SettingsDialog::savedForClosing()
{
    if (m_saved)
        return true;
    if (!closeOwnedWindows(this))
        return false;
    if (filerEndingAtSystemRequest()) {
        // Nobody answers now: the window goes, and the log keeps, after why, what it could not save.
        saveSettings();
        zLogUnsavedAtEnd(shownName(), unsavedFields());
        m_saved = true;
        return true;
    }
    // The save's boxes and the question whether to leave without it are one box.
    zym::BoxHold oneBox(zym::BoxHold::Release::OneBox);
    m_saved = saveSettings();
    // A record that is gone cannot take them at any later close: its box said so.
    if (!m_saved)
        m_saved = recordGone() || oneBox.askInstead(closeWithoutSavingQuestion());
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
