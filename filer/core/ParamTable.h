// ParamTable: the filer's reading and writing of the Param table is the shared one.
#pragma once

#include "common/ParamTable.h"
