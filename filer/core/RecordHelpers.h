// RecordHelpers: the filer's record and lookup routines are the shared ones.
#pragma once

#include "common/RecordHelpers.h"
