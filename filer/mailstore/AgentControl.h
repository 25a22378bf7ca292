// AgentControl: starting the agent for a mailbox and its repeating scheduled task.
#pragma once

#include <QtGlobal>

// Starts an import of the mailbox through the agent and returns without waiting. This version
// starts nothing yet.
void ZymAgent_Import(qint32 mailboxId, bool fAuto);

// Registers (on) or deletes the agent's repeating task for the logged-on mailbox. This version
// changes no task yet.
void ZymAgent_TaskSetOrDelete(bool on);
