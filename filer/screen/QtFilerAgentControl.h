// QtFilerAgentControl: the filer's agent runs and scheduled task, as the program's set-up starts them.
#pragma once

#include "filer/core/FilerAgentControl.h"

namespace zym {

// Each call handed to the filer's agent control (filer/mailstore/AgentControl.h).
class QtFilerAgentControl : public FilerAgentControl {
public:
    bool ZymAgent_Import(qint32 mailboxId, bool fAuto) override;
    void ZymAgent_FileAll(qint32 mailboxId) override;
    void ZymAgent_TaskSetOrDelete(bool on) override;
};

} // namespace zym
