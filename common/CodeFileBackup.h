// CodeFileBackup: the name under which the launcher keeps an application's code file while the installer brings the new one.
#pragma once

#include <QString>

namespace zym {

// "_BAK" before the first dot of the file name: "/apps/Sales.db" gives "/apps/Sales_BAK.db", a
// name without a dot gets "_BAK" at its end ("/apps/ZymAgent_BAK"). The launcher moves the code
// file there before an on-line download; the installer gives the new file that file's mode.
QString codeFileBackupName(const QString &codeFilePath);

} // namespace zym
