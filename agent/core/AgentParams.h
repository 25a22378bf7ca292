// AgentParams: the agent's reading, adding and writing of the Param table is the shared one.
#pragma once

#include "common/ParamTable.h"
