// SafePath: moved to common/SafePath.h, which the filer and the agent share.
#pragma once

#include "common/SafePath.h"
