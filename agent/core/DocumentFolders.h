// DocumentFolders: moved to common/DocumentFolders.h, which the filer and the agent share.
#pragma once

#include "common/DocumentFolders.h"
