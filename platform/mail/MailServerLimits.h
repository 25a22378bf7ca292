// MailServerLimits: how long the program waits for a mail server: each answer, and the run as a whole.
#pragma once

#include <QDeadlineTimer>

namespace zym::mail {

// One setting for the whole program: a server connection made from now on waits at most
// answerMsecs for each line of an answer (and for each piece of a message's text), and nothing
// waits past runEnd: once it has passed, every call to a server fails at once. The agent sets them
// for its run from its settings; other programs keep the defaults (60 s, no end).
struct MailServerLimits {
    int answerMsecs = 60000;
    QDeadlineTimer runEnd{QDeadlineTimer::Forever};

    static MailServerLimits current();
    static void setCurrent(const MailServerLimits &limits);
};

} // namespace zym::mail
