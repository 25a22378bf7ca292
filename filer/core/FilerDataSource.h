// FilerDataSource: the filer's name for the source the settings getters read the databases through.
#pragma once

#include "common/SettingsSource.h"

namespace zym {

using FilerDataSource = SettingsSource;

} // namespace zym
