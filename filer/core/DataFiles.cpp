// DataFiles: where the filer's four data files lie, their cached handles, and the upkeep of the work database.
#include "filer/core/DataFiles.h"

#include "filer/core/Globals.h"
#include "filer/core/SqlExecute.h"

#include "common/FileHelpers.h"
#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/SqlNames.h"
#include "common/SystemHelpers.h"
#include "common/ZymAgentIni.h"

#include "platform/ui/UiServices.h"

namespace {

using zym::DatabaseKind;

QString dataLink(QLatin1String key) { return Get_ParamINI(QString(), QString(), zym::ini::kDataLink, key); }

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

double &templateCopyPause()
{
    static double seconds = 7.0;
    return seconds;
}

// The work database of this workstation; empty while no file name is set.
QString workFilePath()
{
    const QString name = prmGetf_TempFileName();
    return name.isEmpty() ? QString() : Get_AppPath() + name;
}

// A workstation without its work database gets a fresh one from the template beside it.
void prepareWorkFile(const QString &path)
{
    if (File_Exists(path))
        return;
    File_Copy(Get_AppPath() + prmGetf_TempTemplateFileName(), path);
    zWait(templateCopyPause());
    if (!File_Exists(path))
        ShowErr(path + QStringLiteral(" does not exist!!"));
}

zym::DataFileRules makeFilerRules()
{
    zym::DataFileRules rules;
    rules.path = [](DatabaseKind kind) {
        switch (kind) {
        case DatabaseKind::Main:
            return prmGetf_DataFileRef();
        case DatabaseKind::Email:
            return prmGetf_EmailDataFileRef();
        case DatabaseKind::Action:
            return prmGetf_ActionDataFileRef();
        case DatabaseKind::Work:
            break;
        }
        return workFilePath();
    };
    rules.beforeOpen = [](DatabaseKind kind, const QString &path) {
        if (kind == DatabaseKind::Work)
            prepareWorkFile(path);
    };
    return rules;
}

// The main file's lock stays silent (another program holds it for a moment; the caller's own
// report follows); the other three report in a plain box naming the handle.
void reportOpenFailure(DatabaseKind kind, const zym::Error &error)
{
    switch (kind) {
    case DatabaseKind::Main:
        if (zym::dbErrorKind(error) != zym::DbErrorKind::FileLocked)
            ShowErr(error.text);
        return;
    case DatabaseKind::Email:
        zym::UiServices::current().message(error.text + QStringLiteral(" EmailDB()"));
        return;
    case DatabaseKind::Action:
        zym::UiServices::current().message(error.text + QStringLiteral(" ActionDB()"));
        return;
    case DatabaseKind::Work:
        zym::UiServices::current().message(error.text + QStringLiteral(" TempDB()"));
        return;
    }
}

zym::Database *cachedHandle(DatabaseKind kind, bool reset)
{
    zym::DataFileRegistry &files = zym::filerDataFiles();
    if (reset) {
        files.release(kind);
        return nullptr;
    }
    zym::Result<zym::Database *> handle = files.handle(kind);
    if (!handle) {
        reportOpenFailure(kind, handle.error());
        return nullptr;
    }
    return handle.value();
}

} // namespace

QString prmGetf_DataFilePath() { return withSlash(dataLink(zym::ini::kDataFilePath)); }

QString prmGetf_DataFilePath_2()
{
    const QString folder = dataLink(zym::ini::kDataFilePath);
    return folder.isEmpty() ? folder : withSlash(folder);
}

QString prmGetf_DataFileName() { return dataLink(zym::ini::kDataFileName); }

// The combined paths read the file on every call, so the reset that callers pass after
// rewriting the keys needs nothing further.
QString prmGetf_DataFileRef(bool /*reset*/) { return prmGetf_DataFilePath() + prmGetf_DataFileName(); }

QString prmGetf_DataFileName_Action()
{
    const QString name = dataLink(zym::ini::kDataFileName_Action);
    return name.isEmpty() ? QString(zym::ini::kDefaultFilerActionFileName) : name;
}

QString prmGetf_ActionDataFileRef(bool /*reset*/) { return prmGetf_DataFilePath() + prmGetf_DataFileName_Action(); }

QString prmGetf_ZymDataPath()
{
    const QString folder = dataLink(zym::ini::kZymDataPath);
    return folder.isEmpty() ? folder : withSlash(folder);
}

QString prmGetf_ZymDataFileName() { return dataLink(zym::ini::kZymDataFileName); }

QString prmGetf_EmailDataFileRef(bool /*reset*/) { return prmGetf_ZymDataPath() + prmGetf_ZymDataFileName(); }

QString prmGetf_TempFileName() { return dataLink(zym::ini::kTempFileName); }

QString prmGetf_TempTemplateFileName() { return QStringLiteral("TEMP") + prmGetf_TempFileName(); }

QString Getf_TempDBFileRef() { return gsTempDBFile; }

zym::Database *CurrentDB(bool /*newHandle*/, bool reset) { return cachedHandle(DatabaseKind::Main, reset); }

zym::Database *TempDB(bool /*newHandle*/, bool reset) { return cachedHandle(DatabaseKind::Work, reset); }

zym::Database *EmailDB(bool reset) { return cachedHandle(DatabaseKind::Email, reset); }

zym::Database *ActionDB(bool reset) { return cachedHandle(DatabaseKind::Action, reset); }

zym::Database *MailboxDB() { return EmailDB(); }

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
        // The favourites cache survives the quit; the lookup tables (yx...) come with the template.
        if (!name.startsWith(QLatin1String("yy")) || name == QLatin1String("yyEmailFolder"))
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
    if (zym::Status compacted = zym::filerDataFiles().compact(DatabaseKind::Work); !compacted)
        ShowErr(compacted.errorText());
    ShowMessage(false, QString());
}

namespace zym {

DataFileRegistry &filerDataFiles()
{
    // Never destroyed: the program closes its handles at quit (closeFilerDataFiles), and a
    // registry torn down after the application object would outlive Qt's connection list.
    static DataFileRegistry *registry = new DataFileRegistry(makeFilerRules());
    return *registry;
}

DataFileRules filerDataFileRules() { return makeFilerRules(); }

void closeFilerDataFiles() { filerDataFiles().releaseAll(); }

void setWorkTemplateCopyPause(double seconds) { templateCopyPause() = seconds; }

} // namespace zym
