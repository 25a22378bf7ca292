// QtFilerAgentControl: each call handed to the filer's agent control.
#include "filer/screen/QtFilerAgentControl.h"

#include "filer/mailstore/AgentControl.h"

namespace zym {

bool QtFilerAgentControl::ZymAgent_Import(qint32 mailboxId, bool fAuto) { return ::ZymAgent_Import(mailboxId, fAuto); }

void QtFilerAgentControl::ZymAgent_FileAll(qint32 mailboxId) { ::ZymAgent_FileAll(mailboxId); }

void QtFilerAgentControl::ZymAgent_TaskSetOrDelete(bool on) { ::ZymAgent_TaskSetOrDelete(on); }

} // namespace zym
