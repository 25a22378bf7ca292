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
    // The journal the building file kept (emptied when its transaction ended) would stay beside
    // the finished file under the building name.
    const QString buildingJournal = building + QStringLiteral("-journal");
    QFile::remove(building);
    QFile::remove(buildingJournal);
    if (Status built = buildSchema(kind, building); !built) {
        QFile::remove(building);
        QFile::remove(buildingJournal);
        return makeError(QStringLiteral("Cannot create %1: %2").arg(path, built.errorText()));
    }
    QFile::remove(buildingJournal);
    if (!QFile::rename(building, path)) {
        QFile::remove(building);
        return makeError(QStringLiteral("Cannot create %1").arg(path));
    }
    return {};
}

} // namespace zym
