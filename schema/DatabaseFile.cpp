// New database files from the shipped schema, built beside the target and renamed into place.
#include "schema/DatabaseFile.h"

#include "platform/db/Database.h"
#include "platform/db/Transaction.h"

#include <QFile>
#include <QFileInfo>

namespace zym {

namespace {

Status buildSchema(DatabaseKind kind, const QString &building)
{
    Result<Database> db = Database::open(building, {OpenMode::CreateIfMissing});
    if (!db)
        return db.error();
    Transaction txn(db.value());
    if (Status made = db.value().executeScript(schemaSql(kind)); !made)
        return made;
    return txn.commit();
}

} // namespace

Status createDatabaseFile(DatabaseKind kind, const QString &path)
{
    if (QFileInfo::exists(path))
        return makeError(QStringLiteral("%1 already exists; it is left as it is").arg(path));

    const QString building = path + QStringLiteral(".new");
    QFile::remove(building);
    if (Status built = buildSchema(kind, building); !built) {
        QFile::remove(building);
        return makeError(QStringLiteral("Cannot create %1: %2").arg(path, built.errorText()));
    }
    if (!QFile::rename(building, path)) {
        QFile::remove(building);
        return makeError(QStringLiteral("Cannot create %1").arg(path));
    }
    return {};
}

} // namespace zym
