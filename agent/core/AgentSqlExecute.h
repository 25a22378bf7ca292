// AgentSqlExecute: the agent's statement runners are the shared ones.
#pragma once

#include "common/SqlExecute.h"
