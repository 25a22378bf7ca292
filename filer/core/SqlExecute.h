// SqlExecute: the filer's statement runners are the shared ones.
#pragma once

#include "common/SqlExecute.h"
