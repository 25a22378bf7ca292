// ScreenWork: the count of the filing screen's operations under way.
#include "filer/core/ScreenWork.h"

namespace zym {

namespace {

// Everything runs on the window thread, so a plain count serves.
int &depth()
{
    static int count = 0;
    return count;
}

} // namespace

ScreenWork::ScreenWork() { ++depth(); }

ScreenWork::~ScreenWork() { --depth(); }

bool ScreenWork::running() { return depth() > 0; }

} // namespace zym
