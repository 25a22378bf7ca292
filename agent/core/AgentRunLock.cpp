// AgentRunLock: where the mailbox's and the work database's lock files lie.
#include "agent/core/AgentRunLock.h"

#include "common/DocumentFolders.h"

namespace zym {

QString AgentRunLock::pathFor(const QString &folder, qint32 mailboxId) { return folder + agentRunLockName(mailboxId); }

QString AgentRunLock::workFilePathFor(const QString &workDatabase) { return workDatabase + QStringLiteral(".lock"); }

} // namespace zym
