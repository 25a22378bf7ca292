// AgentRecords: the agent's record, lookup and batch routines are the shared ones.
#pragma once

#include "common/RecordHelpers.h"
