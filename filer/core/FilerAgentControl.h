// FilerAgentControl: the agent runs and the scheduled task that the core's set-up starts, as one small interface.
#pragma once

#include <QtGlobal>

namespace zym {

// The filer's agent control is built on the core, so the core reaches it only through this
// interface; the program makes its implementation current before Main runs, and a test replaces
// it with a recording one. Until then every call does nothing.
class FilerAgentControl {
public:
    virtual ~FilerAgentControl() = default;

    // Runs an import of the mailbox through the agent; true when the run ended well (a failure has
    // been reported).
    virtual bool ZymAgent_Import(qint32 mailboxId, bool fAuto) = 0;
    // Starts the agent's filing of every ready e-mail of the mailbox without waiting for it.
    virtual void ZymAgent_FileAll(qint32 mailboxId) = 0;
    // Registers (on) or deletes the agent's repeating task for the logged-on mailbox.
    virtual void ZymAgent_TaskSetOrDelete(bool on) = 0;

    // The agent control in use.
    static FilerAgentControl &current();
    // Makes an agent control current (nullptr: back to the one that does nothing) and returns the
    // previous one. The caller keeps ownership and keeps it alive while current.
    static FilerAgentControl *setCurrent(FilerAgentControl *control);
};

} // namespace zym
