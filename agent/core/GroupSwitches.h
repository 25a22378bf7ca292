// GroupSwitches: moved to common/GroupSwitches.h, which the filer and the agent share.
#pragma once

#include "common/GroupSwitches.h"
