// RunStop: the request that ends a run at the next point where it can stop without leaving work half done.
#pragma once

#include <QString>

#include <chrono>

// A service that finds the run cannot or must not go on (the error limit is passed, a data file
// cannot be opened) asks for the stop here instead of ending the program on the spot; the run and
// the filing engine ask Run_StopRequested between e-mails, so an e-mail is always filed whole or
// not at all. The first request's reason is kept and written to the log (always under AUTO).
// A run that has gone on longer than its time limit is asked to stop the same way.
void Run_RequestStop(const QString &reason);
bool Run_StopRequested();
QString Run_StopReason();

namespace zym {

// Starts the run's clock: once limit has passed, Run_StopRequested asks the run to stop, and no
// mail server is waited for any more (each call to one fails at once, MailServerLimits::runEnd);
// answerTimeout is how long the run waits for each answer of its mail server.
void startRunClock(std::chrono::seconds limit, std::chrono::seconds answerTimeout);

// Back to a run that has not been asked to stop and has no time limit (tests start each case from it).
void clearRunStop();

} // namespace zym
