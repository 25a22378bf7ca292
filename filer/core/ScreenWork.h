// ScreenWork: marks the stretches in which an operation of the filing screen waits with the window system running.
#pragma once

namespace zym {

// While one lives, an operation is under way that lets the window system run meanwhile (the wait
// for the launcher or the agent's reading of a request, the wait for the mail program, a list
// rebuild); a refresh that falls due meanwhile waits until the last one has gone. They nest.
class ScreenWork {
public:
    ScreenWork();
    ~ScreenWork();
    ScreenWork(const ScreenWork &) = delete;
    ScreenWork &operator=(const ScreenWork &) = delete;

    static bool running();
};

} // namespace zym
