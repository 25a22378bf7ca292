// EndOnSystemRequest: the signal handlers that only write to a pipe, and the window thread's way from a signal to the quit.
#include "filer/screen/EndOnSystemRequest.h"

#include "filer/core/FilerStartUp.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace zym {

namespace {

// The signals that ask the program to end, and what they are called in the log.
constexpr std::array<std::pair<int, const char *>, 2> kSignals{{{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}}};

// The pipe the handler writes to: the handler may call write() and nothing of Qt.
int g_pipe[2] = {-1, -1};
struct sigaction g_before[kSignals.size()];

void onSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a request; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

constexpr int kLookAgainMs = 100;

} // namespace

EndOnSystemRequest::EndOnSystemRequest()
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndOnSystemRequest::readSignals);
    for (size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(kSignals[i].first, &action, &g_before[i]);
    }
}

EndOnSystemRequest::~EndOnSystemRequest()
{
    if (!m_notifier)
        return;
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i].first, &g_before[i], nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void EndOnSystemRequest::readSignals()
{
    unsigned char numbers[16];
    const ssize_t count = ::read(g_pipe[0], numbers, sizeof numbers);
    for (ssize_t i = 0; i < count; ++i) {
        for (const auto &[number, name] : kSignals) {
            if (number == numbers[i])
                request(QString::fromLatin1(name));
        }
    }
}

void EndOnSystemRequest::request(const QString &why)
{
    // Asked once: a second signal while the end is under way changes nothing.
    if (!m_why.isEmpty())
        return;
    m_why = why;
    zEndAtSystemRequest(why);
    tryToEnd();
}

void EndOnSystemRequest::tryToEnd()
{
    // A box or a window that waits for the user runs an event loop of its own, and its caller goes
    // on once it is answered: the quit comes only after that, never from inside it.
    if (QWidget *waiting = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                             : QApplication::activeModalWidget()) {
        auto *dialog = qobject_cast<QDialog *>(waiting);
        // A window that saves on closing closes its own way (saving what it can); a box is
        // answered as Escape answers it (No, Cancel).
        if (dialog && dialog->metaObject()->indexOfMethod("quitAdvice()") < 0)
            dialog->reject();
        else
            waiting->close();
        QTimer::singleShot(kLookAgainMs, this, &EndOnSystemRequest::tryToEnd);
        return;
    }
    if (!zQUIT_AtSystemRequest())
        QTimer::singleShot(kLookAgainMs, this, &EndOnSystemRequest::tryToEnd);
}

} // namespace zym
