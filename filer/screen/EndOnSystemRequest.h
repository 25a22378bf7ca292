// EndOnSystemRequest: the filer asked to end by the system (SIGTERM, SIGHUP, the desktop session's end) takes the quit's way, asking nobody, instead of dying where it stands.
#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace zym {

// While one lives, SIGTERM and SIGHUP no longer end the program at once: the signal's handler only
// writes the signal's number into a pipe of its own, and the window thread, reading it through a
// notifier, asks for the end (request). The program makes one once its start-up is over and the
// screen is up; before that the signals end it as ever. Destroyed, it gives the signals back their
// handlers of before.
class EndOnSystemRequest : public QObject {
    Q_OBJECT
public:
    EndOnSystemRequest();
    ~EndOnSystemRequest() override;
    EndOnSystemRequest(const EndOnSystemRequest &) = delete;
    EndOnSystemRequest &operator=(const EndOnSystemRequest &) = delete;

    // The system asks the filer to end (why names it in the log): the end begins
    // (zEndAtSystemRequest); what waits for the user is closed (a box as Escape answers it, a
    // window that saves through its close, which saves what it can); once no window waits and no
    // operation of the screen is under way, the filer quits (zQUIT_AtSystemRequest), looking again
    // every tenth of a second until then.
    void request(const QString &why);

private:
    void readSignals();
    void tryToEnd();

    QSocketNotifier *m_notifier = nullptr;
    QString m_why;
};

} // namespace zym
