// DataFiles: emptying the filer's work tables and compacting its work database.
#include "filer/core/DataFiles.h"

#include "filer/core/SqlExecute.h"

#include "common/FileHelpers.h"
#include "common/Messages.h"
#include "common/SqlNames.h"
#include "common/SystemHelpers.h"

void zClear_yyTables()
{
    zym::Database *work = TempDB();
    if (!work)
        return;
    zym::Result<QList<QVariantMap>> tables =
        work->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    if (!tables) {
        ShowErr(tables.errorText());
        return;
    }
    for (const QVariantMap &row : tables.value()) {
        const QString name = row.value(QStringLiteral("name")).toString();
        // The favourites cache survives the quit, and so do the notes of records added for a dialog
        // that the quit could not save (NewRecordMarks.h); the lookup tables (yx...) come with the
        // template.
        if (!name.startsWith(QLatin1String("yy")) || name == QLatin1String("yyEmailFolder") ||
            name == QLatin1String("yyNewRecordOpen"))
            continue;
        const zym::Result<QString> table = zym::quotedTableName(name);
        if (!table) {
            ShowErr(table.errorText());
            return;
        }
        DB_Temp_Execute(QStringLiteral("DELETE FROM ") + table.value());
    }
}

void zCompact_TempDB(bool askFirst)
{
    ShowMessage(true, QStringLiteral("Compacting local tables..."));
    const QString workPath = Get_AppPath() + prmGetf_TempFileName();
    if (askFirst && !ShowConfirm(QStringLiteral("Compact Temp File (") + workPath + QStringLiteral("). "))) {
        ShowMessage(false, QString());
        return;
    }
    TempDB(false, true);
    if (zym::Status compacted = zym::dataFiles().compact(zym::DatabaseKind::Work); !compacted)
        ShowErr(compacted.errorText());
    ShowMessage(false, QString());
}
