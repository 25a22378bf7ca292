// RunStop: the request that ends a run at the next point where it can stop without leaving work half done.
#pragma once

#include <QString>

// A service that finds the run cannot or must not go on (the error limit is passed, a data file
// cannot be opened) asks for the stop here instead of ending the program on the spot; the run and
// the filing engine ask Run_StopRequested between e-mails, so an e-mail is always filed whole or
// not at all. The first request's reason is kept and written to the log (always under AUTO).
void Run_RequestStop(const QString &reason);
bool Run_StopRequested();
QString Run_StopReason();

namespace zym {

// Back to a run that has not been asked to stop (tests start each case from it).
void clearRunStop();

} // namespace zym
