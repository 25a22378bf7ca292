// RunStop: the request that ends a run at the next point where it can stop without leaving work half done.
#pragma once

#include <QString>

#include <chrono>
#include <functional>

// A service that finds the run cannot or must not go on (the error limit is passed, a data file
// cannot be opened) asks for the stop here instead of ending the program on the spot; the run and
// the filing engine ask Run_StopRequested between e-mails, so an e-mail is always filed whole or
// not at all. The first request's reason is kept and written to the log (always under AUTO).
// A run that has gone on longer than its time limit is asked to stop the same way.
void Run_RequestStop(const QString &reason);
bool Run_StopRequested();
QString Run_StopReason();

// Whether the run still holds what keeps other runs off its work (RunHold): asked right before the
// run stores, files or cleans up anything more. A hold found lost asks the run to stop, with why;
// once lost, false for the rest of the run. Run_StopRequested asks the same, a few times a second
// at most.
bool Run_StillHolds();
// Whether a hold of the run was found lost: the run then leaves what it wrote as it is, for the
// next run, which holds it, to complete.
bool Run_HoldLost();

namespace zym {

// Something the run holds while it lives (a lock): check gives an empty text while it holds, else
// why it does not any more. Registered for as long as the object lives.
class RunHold {
public:
    explicit RunHold(std::function<QString()> check);
    ~RunHold();
    RunHold(const RunHold &) = delete;
    RunHold &operator=(const RunHold &) = delete;

private:
    int m_id;
};

// Starts the run's clock: once limit has passed, Run_StopRequested asks the run to stop, and no
// mail server is waited for any more (each call to one fails at once, MailServerLimits::runEnd);
// answerTimeout is how long the run waits for each answer of its mail server.
void startRunClock(std::chrono::seconds limit, std::chrono::seconds answerTimeout);

// Back to a run that has not been asked to stop and has no time limit (tests start each case from it).
void clearRunStop();

} // namespace zym
