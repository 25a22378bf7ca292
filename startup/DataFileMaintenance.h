// DataFileMaintenance: compacting the application's data file and checking it for damage.
#pragma once

#include <QString>

namespace zym {

class LauncherContext;

// The data file is the one the application's system INI names in the server folder. Both
// operations run on the file itself and are waited for; they need every other user to have let go
// of it, and fail without a change when someone still holds it.
class DataFileMaintenance {
public:
    explicit DataFileMaintenance(LauncherContext &context);

    // Compacts the data file. With prompt on it asks first, and shows the failure box when it fails.
    // True when the file was compacted.
    bool DataFile_Compact(bool prompt);
    // Checks the data file's integrity; a file with damage counts as failed and its problems are
    // shown. With prompt on it asks first and shows the failure box when it fails.
    bool DataFile_Repair(bool prompt);

private:
    LauncherContext &m_context;
};

} // namespace zym
