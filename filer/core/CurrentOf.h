// CurrentOf: which implementation of one of the core's seams is in use, with one that does nothing until the program sets its own.
#pragma once

namespace zym {

// Interface is the seam; Fallback a class of the interface's own file that does nothing (or fails
// every check), used while none is set. The caller of set keeps ownership and keeps the
// implementation alive while it is current.
template <typename Interface, typename Fallback>
class CurrentOf {
public:
    static Interface &get()
    {
        static Fallback fallback;
        Interface *set = slot();
        return set ? *set : fallback;
    }
    // Makes one current (nullptr: back to the fallback) and returns the previous one.
    static Interface *set(Interface *one)
    {
        Interface *previous = slot();
        slot() = one;
        return previous;
    }

private:
    static Interface *&slot()
    {
        static Interface *current = nullptr;
        return current;
    }
};

} // namespace zym
