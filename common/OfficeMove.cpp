// OfficeMove: records the office's folders as the settings name them, and re-bases the rows' paths on the folders named now once the office has moved.
#include "common/OfficeMove.h"

#include "common/CurrentUser.h"
#include "common/DataFiles.h"
#include "common/DocumentFolders.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/StringHelpers.h"
#include "common/WriteScope.h"

#include "platform/db/Database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <sys/stat.h>

namespace zym {

namespace {

// The folders named before that are kept per kind: plans a run left before the office moved more
// than that many times are no longer read under the folders named now.
constexpr int kFormerFoldersKept = 8;

// The folder's path as it is compared: clean, with "/" at its end.
QString cleanFolder(const QString &path) { return withSlash(QDir::cleanPath(path)); }

// Whether anything stands at the path (a link too), as this mount sees it.
bool standsAt(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The folder of each kind, by its kind.
using FoldersByKind = QHash<QString, QString>;

QString now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

} // namespace

QString officeFolderTableSql()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS OfficeFolder (OfficeFolderID INTEGER PRIMARY KEY, Kind TEXT, Path TEXT, "
                          "InUse INTEGER NOT NULL DEFAULT 1, CreatedTS TEXT, CreatedByUserID INTEGER, LastUpdatedTS TEXT, "
                          "LastUpdatedBYUserID INTEGER)");
}

OfficeFolderMoves OfficeFolderMoves::read(Database &email)
{
    OfficeFolderMoves moves;
    if (!email.hasColumn(QStringLiteral("main"), QStringLiteral("OfficeFolder"), QStringLiteral("Kind")))
        return moves;
    const Result<QList<QVariantMap>> rows =
        email.query(QStringLiteral("SELECT Kind, Path, InUse FROM OfficeFolder ORDER BY OfficeFolderID"));
    for (const QVariantMap &row : rows.valueOr({}))
        moves.m_folders.append({row.value(QStringLiteral("Kind")).toString(), cleanFolder(row.value(QStringLiteral("Path")).toString()),
                                row.value(QStringLiteral("InUse")).toInt() != 0});
    return moves;
}

QString OfficeFolderMoves::placeNow(const QString &path) const
{
    if (path.isEmpty() || m_folders.isEmpty())
        return path;
    const QString clean = QDir::cleanPath(path);
    const QString compared = withSlash(clean);
    const Folder *deepest = nullptr;
    for (const Folder &folder : m_folders) {
        if (compared.startsWith(folder.path) && (!deepest || folder.path.size() > deepest->path.size()))
            deepest = &folder;
    }
    if (!deepest || deepest->inUse)
        return path;
    for (const Folder &folder : m_folders) {
        if (folder.inUse && folder.kind == deepest->kind) {
            // The part below the folder as the path spells it (a folder keeps its "/").
            QString below = clean.mid(deepest->path.size() - 1);
            if (below.startsWith(QLatin1Char('/')))
                below.remove(0, 1);
            const bool folderPath = path.endsWith(QLatin1Char('/'));
            return folder.path + below + (folderPath && !below.isEmpty() ? QStringLiteral("/") : QString());
        }
    }
    return path;
}

Status followMovedOfficeFolders(Database &email, FirstRecord first)
{
    const QList<std::pair<QString, QString>> named = Getf_OfficeFolders();
    FoldersByKind namedNow;
    for (const auto &[kind, path] : named)
        namedNow.insert(kind, cleanFolder(path));
    const bool table = email.hasColumn(QStringLiteral("main"), QStringLiteral("OfficeFolder"), QStringLiteral("Kind"));
    // The folders in use as recorded, by kind; whether they differ from those named now.
    const auto recorded = [&email]() -> Result<FoldersByKind> {
        ZYM_TRY_ASSIGN(const QList<QVariantMap> rows,
                       email.query(QStringLiteral("SELECT Kind, Path FROM OfficeFolder WHERE InUse = 1")));
        FoldersByKind inUse;
        for (const QVariantMap &row : rows)
            inUse.insert(row.value(QStringLiteral("Kind")).toString(), cleanFolder(row.value(QStringLiteral("Path")).toString()));
        return inUse;
    };
    if (!table && first == FirstRecord::Wait)
        return Ok();
    if (table) {
        ZYM_TRY_ASSIGN(const FoldersByKind inUse, recorded());
        if (inUse == namedNow || (inUse.isEmpty() && first == FirstRecord::Wait))
            return Ok();
    }

    WriteScope scope(email, QStringLiteral("Email"));
    ZYM_TRY(scope.started());
    if (!email.hasColumn(QStringLiteral("main"), QStringLiteral("OfficeFolder"), QStringLiteral("Kind"))) {
        ZYM_TRY(email.execute(officeFolderTableSql()));
    }
    // Read again inside the write: another program may have recorded the change meanwhile.
    ZYM_TRY_ASSIGN(const FoldersByKind inUse, recorded());
    if (inUse == namedNow)
        return scope.commit();
    const QString stamp = now();
    const qint32 user = Get_UserIDNo();
    // The kinds whose folder moved: what the rows name under the old one is read under the new.
    QStringList moved;
    for (auto it = inUse.cbegin(); it != inUse.cend(); ++it) {
        const auto current = namedNow.constFind(it.key());
        if (current != namedNow.cend() && current.value() == it.value())
            continue;
        ZYM_TRY(email.execute(QStringLiteral("UPDATE OfficeFolder SET InUse = 0, LastUpdatedTS = ?, LastUpdatedBYUserID = ? "
                                             "WHERE Kind = ? AND InUse = 1"),
                              {stamp, user, it.key()}));
        if (current != namedNow.cend())
            moved << it.key();
    }
    for (auto it = namedNow.cbegin(); it != namedNow.cend(); ++it) {
        if (inUse.value(it.key()) == it.value())
            continue;
        ZYM_TRY(email.execute(QStringLiteral("INSERT INTO OfficeFolder (Kind, Path, InUse, CreatedTS, CreatedByUserID, "
                                             "LastUpdatedTS, LastUpdatedBYUserID) VALUES (?, ?, 1, ?, ?, ?, ?)"),
                              {it.key(), it.value(), stamp, user, stamp, user}));
        // A kind's oldest folders go past the bound.
        ZYM_TRY(email.execute(QStringLiteral("DELETE FROM OfficeFolder WHERE Kind = ? AND InUse = 0 AND OfficeFolderID NOT IN "
                                             "(SELECT OfficeFolderID FROM OfficeFolder WHERE Kind = ? AND InUse = 0 "
                                             "ORDER BY OfficeFolderID DESC LIMIT ?)"),
                              {it.key(), it.key(), kFormerFoldersKept}));
    }
    const OfficeFolderMoves moves = OfficeFolderMoves::read(email);
    qint64 followed = 0;
    for (const QString &kind : std::as_const(moved)) {
        const QString before = inUse.value(kind);
        ZYM_TRY_ASSIGN(const QList<QVariantMap> rows,
                       email.query(QStringLiteral("SELECT EmailID, EmailDocPath, EmailDocFileName FROM Email "
                                                  "WHERE substr(EmailDocPath, 1, ?) = ?"),
                                   {before.size(), before}));
        for (const QVariantMap &row : rows) {
            const QString folder = row.value(QStringLiteral("EmailDocPath")).toString();
            const QString name = row.value(QStringLiteral("EmailDocFileName")).toString();
            const QString placed = moves.placeNow(folder);
            if (placed == folder)
                continue;
            // A folder that was not moved: its files stay named where they are.
            if (!name.isEmpty() && standsAt(withSlash(folder) + name) && !standsAt(withSlash(placed) + name))
                continue;
            ZYM_TRY_ASSIGN(const qint64 changed,
                           email.execute(QStringLiteral("UPDATE Email SET EmailDocPath = ?, LastUpdatedTS = ?, LastUpdatedBYUserID = ? "
                                                        "WHERE EmailID = ? AND EmailDocPath = ?"),
                                         {placed, stamp, user, row.value(QStringLiteral("EmailID")), folder}));
            followed += changed;
        }
        LogIt(QStringLiteral("The office's folder %1 (%2) is %3 now: e-mails' files named under it are read under %3.")
                  .arg(before, kind, namedNow.value(kind)));
    }
    ZYM_TRY(scope.commit());
    if (followed > 0)
        LogIt(QStringLiteral("%1 e-mails' rows name their files under the office's folders as the settings name them now.")
                  .arg(followed));
    return Ok();
}

void followMovedOffice(FirstRecord first)
{
    Database *email = EmailDB();
    if (!email)
        return;
    if (const Status followed = followMovedOfficeFolders(*email, first); !followed)
        ShowErr(QStringLiteral("The paths of e-mails' files could not be read under the office's folders as the settings name "
                               "them now: %1")
                    .arg(followed.errorText()));
}

} // namespace zym
