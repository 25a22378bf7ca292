// AgentControl: the agent's start and scheduled task, still without effect.
#include "filer/mailstore/AgentControl.h"

void ZymAgent_Import(qint32 /*mailboxId*/, bool /*fAuto*/) {}

void ZymAgent_TaskSetOrDelete(bool /*on*/) {}
