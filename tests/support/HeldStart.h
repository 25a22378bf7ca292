// HeldStart: a program started and held as soon as the system has loaded it, before its first instruction runs.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace zym::test {

// Starts the program in process (its environment, folder and channels as the caller set them) and
// holds it right after the system has loaded the program's file, before any of the program's own
// code has run: the start stops there as a traced program stops after exec, and goes on when let
// go. What the test changes meanwhile (the program's file replaced, say) is what the program finds
// from its first line on. The hold ends with the object at the latest.
class HeldStart {
public:
    explicit HeldStart(QProcess &process);
    ~HeldStart();
    HeldStart(const HeldStart &) = delete;
    HeldStart &operator=(const HeldStart &) = delete;

    // True once the program has been loaded and is held; the reason otherwise. argv0, when given,
    // is the name the program is given for itself in place of its path: a program started by its
    // bare name through PATH, as a shell or cron starts it, sees that name.
    bool start(const QString &program, const QStringList &arguments, QString *error, const QString &argv0 = QString());
    // Lets the held program go on; true when it did.
    bool release(QString *error = nullptr);

private:
    QProcess &m_process;
    qint64 m_held = 0;
};

} // namespace zym::test
