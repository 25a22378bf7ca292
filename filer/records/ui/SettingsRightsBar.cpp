// SettingsRightsBar: locking a dialog's controls without the rights, and unlocking them with the settings password.
#include "filer/records/ui/SettingsRightsBar.h"

#include "filer/core/SettingsLock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

// Locks a dialog's controls when the settings rights are missing and shows a bar that can unlock
// them. The constructor decides once whether to lock, remembering each control's own enabled state
// before disabling it, and a click on the button leads to unlock() only after the password check
// succeeds. A control must be listed once: a second entry would be remembered as already disabled
// and stay so after unlocking.
SettingsRightsBar::SettingsRightsBar(QWidget *dialog, const QList<QWidget *> &controls) : QWidget(dialog)
{
    setObjectName(QStringLiteral("barSettingsRights"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *why = new QLabel(QStringLiteral("Read only: changing these settings needs administrator rights or the "
                                          "settings password."),
                           this);
    why->setObjectName(QStringLiteral("lblSettingsRights"));
    why->setWordWrap(true);
    layout->addWidget(why, 1);
    auto *unlockButton = new QPushButton(QStringLiteral("Unlock..."), this);
    unlockButton->setObjectName(QStringLiteral("cmdSettingsUnlock"));
    // Otherwise Enter in a field of the dialog could press this button.
    unlockButton->setAutoDefault(false);
    layout->addWidget(unlockButton);
    connect(unlockButton, &QPushButton::clicked, this, [this] {
        if (Getf_SettingsPasswordOK())
            unlock();
    });

    m_locked = !Getf_SettingsRightsYN();
    setVisible(m_locked);
    if (!m_locked)
        return;
    for (QWidget *control : controls) {
        if (!control)
            continue;
        // The control's own state, whatever its parents' is.
        m_controls.append({control, !control->testAttribute(Qt::WA_ForceDisabled)});
        control->setEnabled(false);
    }
}

void SettingsRightsBar::unlock()
{
    if (!m_locked)
        return;
    m_locked = false;
    // A control destroyed since the lock leaves a null QPointer and is passed over.
    for (const auto &[control, enabled] : m_controls) {
        if (control)
            control->setEnabled(enabled);
    }
    m_controls.clear();
    hide();
}
