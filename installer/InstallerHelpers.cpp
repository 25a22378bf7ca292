// InstallerHelpers: the installer's boxes, null replacement, name and path parts, and file and folder helpers.
#include "installer/InstallerHelpers.h"

#include "platform/files/FileOps.h"
#include "platform/ui/UiServices.h"

#include <QCoreApplication>

namespace zym::installer {

void ShowMsg(const QString &text)
{
    UiServices::current().message(text);
}

bool ShowConfirm(const QString &text)
{
    return UiServices::current().confirm(text);
}

QVariant Nz(const QVariant &value, const QVariant &defaultValue)
{
    if (!value.isValid() || value.isNull())
        return defaultValue;
    const bool defaultIsZero = defaultValue.isValid() && !defaultValue.isNull()
                               && defaultValue.typeId() != QMetaType::QString && defaultValue.toDouble() == 0.0;
    if (defaultIsZero && value.typeId() == QMetaType::QString && value.toString().isEmpty())
        return 0;
    return value;
}

QString Get_AppPathSlash()
{
    QString folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString strGet_AfterDot(const QString &text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : text.mid(dot + 1);
}

QString fleGet_Path_Last(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString fleGet_FileName(const QString &path)
{
    return fleGet_Path_Last(path);
}

QString fleGet_Path(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString fleGet_ParentFolder(const QString &folder)
{
    QString rest = folder.trimmed();
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    QString parent = fleGet_Path(rest);
    if (!parent.endsWith(QLatin1Char('/')))
        parent += QLatin1Char('/');
    return parent;
}

bool File_Move(const QString &source, const QString &destination)
{
    const Status moved = files::moveFile(source, destination);
    if (!moved)
        ShowMsg(moved.errorText());
    return moved.ok();
}

bool File_Delete(const QString &path)
{
    return files::deleteFile(path).ok();
}

bool File_Exists(const QString &path)
{
    return !path.isEmpty() && files::fileExists(path);
}

bool Folder_Exists(const QString &folder)
{
    return !folder.isEmpty() && files::folderExists(folder);
}

bool Folder_Create(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    if (Folder_Exists(folder)) {
        ShowMsg(QStringLiteral("Folder already exists!!"));
        return false;
    }
    const Status created = files::createFolder(folder);
    if (!created)
        ShowMsg(created.errorText());
    return created.ok();
}

bool Folder_CreatePath(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    if (!Folder_Exists(folder)) {
        const QString parent = fleGet_ParentFolder(folder);
        if (parent.trimmed().size() > 1 && !Folder_Exists(parent) && Folder_Exists(fleGet_ParentFolder(parent)))
            Folder_Create(parent);
        if (Folder_Exists(parent))
            Folder_Create(folder);
    }
    return true;
}

bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace zym::installer
