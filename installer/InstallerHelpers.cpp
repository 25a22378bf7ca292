// InstallerHelpers: the installer's plain box, null replacement, file move and folder creation.
#include "installer/InstallerHelpers.h"

#include "common/FileHelpers.h"
#include "platform/files/FileOps.h"
#include "platform/ui/UiServices.h"

namespace zym::installer {

// Wraps shared file routines in the installer's manner: the move and folder functions answer with
// a bool, and what fails on disk is told through ShowMsg, which hands the text to the current
// UiServices. Folder_CreatePath makes its folders through Folder_Create, so a failed step shows
// its box there.
void ShowMsg(const QString &text)
{
    UiServices::current().message(text);
}

QVariant Nz(const QVariant &value, const QVariant &defaultValue)
{
    if (!value.isValid() || value.isNull())
        return defaultValue;
    // A text default does not count as zero, even "0": Nz("", 0) gives 0, but Nz("", "0") gives
    // the empty text back.
    const bool defaultIsZero = defaultValue.isValid() && !defaultValue.isNull()
                               && defaultValue.typeId() != QMetaType::QString && defaultValue.toDouble() == 0.0;
    if (defaultIsZero && value.typeId() == QMetaType::QString && value.toString().isEmpty())
        return 0;
    return value;
}

bool File_Move(const QString &source, const QString &destination)
{
    FileHelperRules rules;
    rules.report = ShowMsg;
    return File_Rename(source, destination, rules);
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

// Common's Folder_Create is found beside this one through QString's namespace, so the calls here
// name the installer's.
bool Folder_CreatePath(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    if (!Folder_Exists(folder)) {
        const QString parent = fleGet_ParentFolder(folder);
        // The parent is made only when the folder above it exists. With only /a present, /a/b/c
        // gets both levels, while /a/b/c/d gets none and no box appears.
        if (parent.trimmed().size() > 1 && !Folder_Exists(parent) && Folder_Exists(fleGet_ParentFolder(parent)))
            installer::Folder_Create(parent);
        if (Folder_Exists(parent))
            installer::Folder_Create(folder);
    }
    return true;
}

} // namespace zym::installer
