// SettingsRightsBar: the line over settings that only an administrator or whoever gave the settings password may change.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <utility>

class QLabel;
class QPushButton;

// Group, mailbox, user-level and office settings change only with administrator rights or the
// settings password, however their dialog was reached. Made over such a dialog's controls, the bar
// stays hidden and changes nothing for a user with the rights (Getf_SettingsRightsYN). For anyone
// else each control is disabled, so that nothing of it is written, and the bar says why, with
// "Unlock..." which asks the settings password (Getf_SettingsPasswordOK): once it is given every
// control gets back the state it had and the bar goes.
class SettingsRightsBar : public QWidget {
    Q_OBJECT
public:
    SettingsRightsBar(QWidget *dialog, const QList<QWidget *> &controls);

    bool locked() const { return m_locked; }
    void unlock();

private:
    QList<std::pair<QPointer<QWidget>, bool>> m_controls;
    bool m_locked = false;
};
