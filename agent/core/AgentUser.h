// AgentUser: the agent's current user is the shared one.
#pragma once

#include "common/CurrentUser.h"
