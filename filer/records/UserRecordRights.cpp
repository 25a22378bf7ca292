// UserRecordRights: the fields of zmtUser a user may change in his own record without the settings rights.
#include "filer/records/UserRecordRights.h"

#include <QStringList>

namespace zym {

bool userFieldChangeable(const QString &field, bool settingsRights, bool ownRecord)
{
    if (settingsRights)
        return true;
    if (!ownRecord)
        return false;
    static const QStringList ownFields{QStringLiteral("FirstName"), QStringLiteral("LastName"),
                                       QStringLiteral("UserPassword")};
    return ownFields.contains(field, Qt::CaseInsensitive);
}

QString userFieldRefusal()
{
    return QStringLiteral("changing it needs administrator rights or the settings password");
}

} // namespace zym
