// FilerAgentControl: the agent control in use, and the ones in use before the program sets its own.
#include "filer/core/FilerAgentControl.h"

#include "filer/core/CurrentOf.h"

namespace zym {

namespace {

// Before the program's agent control is in place nothing is started.
class Nothing : public FilerAgentControl {
public:
    bool ZymAgent_Import(qint32, bool) override { return false; }
    void ZymAgent_FileAll(qint32) override {}
    void ZymAgent_TaskSetOrDelete(bool) override {}
};

} // namespace

FilerAgentControl &FilerAgentControl::current() { return CurrentOf<FilerAgentControl, Nothing>::get(); }

FilerAgentControl *FilerAgentControl::setCurrent(FilerAgentControl *control)
{
    return CurrentOf<FilerAgentControl, Nothing>::set(control);
}

} // namespace zym
