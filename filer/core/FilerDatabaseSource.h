// FilerDatabaseSource: the filer's names for the settings source over the data files.
#pragma once

#include "common/DatabaseSettingsSource.h"
#include "filer/core/FilerDataSource.h"

namespace zym {

using FilerDatabaseSource = DatabaseSettingsSource;

// Makes the data files the source of the settings getters and the log's user number. The
// start-up calls it once, after installFilerServices(); calling it again is harmless.
inline void installFilerDataSource() { installDatabaseSettingsSource(); }

} // namespace zym
