// CodeFileBackup: the backup name of a code file.
#include "common/CodeFileBackup.h"

#include "common/FileHelpers.h"
#include "common/StringHelpers.h"

namespace zym {

QString codeFileBackupName(const QString &codeFilePath)
{
    const QString folder = fleGet_Path(codeFilePath);
    const QString name = fleGet_FileName(codeFilePath);
    if (!name.contains(QLatin1Char('.')))
        return folder + name + QStringLiteral("_BAK");
    return folder + strGet_BeforeDot(name) + QStringLiteral("_BAK.") + strGet_AfterDot(name);
}

} // namespace zym
