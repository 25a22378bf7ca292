// FolderMethods: the folder listing in yyFile, the lookups of a job's folder in it, and the folder picker.
#include "filer/records/FolderMethods.h"

#include "filer/core/DataFiles.h"
#include "filer/core/FilerSettings.h"
#include "filer/core/MailboxUserGets.h"
#include "filer/core/SqlExecute.h"

#include "common/Messages.h"
#include "common/StringHelpers.h"
#include "common/ValueHelpers.h"
#include "common/WriteScope.h"

#include "platform/ui/UiServices.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The field of the last listing's entry whose first part is the job number, compared as typed.
QString listedField(const QString &field, const QString &jobNo)
{
    const QString number = zym::trimBlanks(jobNo);
    zym::Database *work = TempDB();
    if (number.isEmpty() || !work)
        return QString();
    // A column name cannot be bound, so the field goes into the SQL text and must be a fixed name,
    // as both callers pass; the number is bound. The rowid order follows the order of insertion,
    // so of several entries with the same number the first listed wins.
    const zym::Result<QVariant> value = work->queryValue(
        QStringLiteral("SELECT %1 FROM yyFile WHERE FolderName_Part1 = ? COLLATE BINARY ORDER BY rowid LIMIT 1").arg(field),
        {number});
    if (!value) {
        ShowErr(value.errorText());
        return QString();
    }
    return zym::trimBlanks(zym::valueText(Nz(value.value(), QString())));
}

} // namespace

void Folder_List_ToYYFile(const QString &folderPath, const QString &soughtName)
{
    // Emptied before the path is looked at, so that an early return leaves no rows of an earlier
    // listing for the lookups to find.
    if (DB_Temp_Execute(QStringLiteral("DELETE FROM yyFile")) < 0)
        return;
    const QString folder = zym::withSlash(folderPath.isEmpty() ? Getf_DocPathJob() : folderPath);
    // QDir takes an empty path as the current directory, which would be listed if this did not
    // stop it.
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    if (!dir.exists() || !QFileInfo(folder).isReadable()) {
        ShowErr(QStringLiteral("Path not found: ") + folder);
        return;
    }
    zym::Database *work = TempDB();
    if (!work)
        return;
    const QString sought = zym::trimBlanks(soughtName);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot,
                                              QDir::Name | QDir::IgnoreCase);
    zym::WriteScope scope(*work);
    for (const QString &name : entries) {
        // Both parts stay Null for a name without a blank, so a folder called just "1234" is
        // listed but never matches a job number. "1234 - Harbour Wall" has its blank at 4 and
        // gives "1234" and "- Harbour Wall".
        QVariant part1;
        QVariant part2;
        const qsizetype blank = name.indexOf(QLatin1Char(' '));
        if (blank >= 0) {
            part1 = zym::trimBlanks(name.left(blank));
            part2 = zym::trimBlanks(name.mid(blank + 1));
        }
        if (DB_Temp_Execute(QStringLiteral("INSERT INTO yyFile (FolderName, FolderName_Part1, FolderName_Part2, UserIDNo) "
                                           "VALUES (?, ?, ?, ?)"),
                            {name, part1, part2, Get_UserIDNo()}) < 0)
            return;
        // Tested after the insert, so the entry found is itself in the table, and left by break so
        // that the commit below still runs.
        if (!sought.isEmpty() && part1.toString() == sought)
            break;
    }
    if (const zym::Status committed = scope.commit(); !committed)
        ShowErr(QStringLiteral("DB_Temp_Execute:- ") + committed.errorText());
}

QString Getf_JobFolder_Existing(const QString &jobNo)
{
    if (jobNo.isEmpty())
        return QString();
    const QString number = zym::trimBlanks(jobNo);
    // This refills yyFile, so Getf_JobFolder_ListedName called next with the same number reads the
    // same entry.
    Folder_List_ToYYFile(Getf_DocPathJob(), number);
    return listedField(QStringLiteral("FolderName_Part2"), number);
}

// Lists nothing itself: the answer depends on which folder was listed last and how far.
QString Getf_JobFolder_ListedName(const QString &jobNo) { return listedField(QStringLiteral("FolderName"), jobNo); }

QString Folder_Select()
{
    return zym::UiServices::current().selectFolder(QStringLiteral("Select Folder")).value_or(QString());
}
