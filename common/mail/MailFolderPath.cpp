// MailFolderPath: walking a three-level folder path and adding its missing last level.
#include "common/mail/MailFolderPath.h"

#include <QStringList>

namespace zym {

namespace {

// Resolves a folder path of up to three names by stepping down from the store's top folder, one
// lookup per name, and adds the last name when asked. The same walk serves lookup and creation; it
// stops at the first name that fails and passes on that error, and an empty list of names yields
// the top folder itself. Creation begins with the existence test, so asking again for a folder
// that is there adds nothing.
Result<mail::Folder> childPath(const mail::Store &store, const QStringList &names)
{
    if (store.isNull())
        return makeError(QStringLiteral("No mail store is open"));
    mail::Folder folder = store.ipmRootFolder();
    for (const QString &name : names) {
        Result<mail::Folder> child = folder.folder(name);
        if (!child)
            return child.error();
        folder = child.value();
    }
    return folder;
}

} // namespace

Result<mail::Folder> namedMailFolder(const mail::Store &store, const QString &level1, const QString &level2,
                                     const QString &level3)
{
    if (level1.isEmpty())
        return childPath(store, {level2});
    // Level 3 is tested before level 2, so ("A", "", "C") is walked with its empty middle name and
    // not shortened to "A".
    if (!level3.isEmpty())
        return childPath(store, {level1, level2, level3});
    if (!level2.isEmpty())
        return childPath(store, {level1, level2});
    return childPath(store, {level1});
}

bool mailFolderExists(const mail::Store &store, const QString &level1, const QString &level2, const QString &level3)
{
    const Result<mail::Folder> folder = namedMailFolder(store, level1, level2, level3);
    return folder.ok() && folder.value().exists();
}

Status addMailFolder(const mail::Store &store, const QString &level1, const QString &level2, const QString &level3)
{
    if (mailFolderExists(store, level1, level2, level3))
        return {};
    if (!level1.isEmpty() && level2.isEmpty())
        return makeError(QStringLiteral("A top-level folder is made only through the form (empty, name)"));
    // Past the check above, a non-empty level 1 comes with a non-empty level 2. So ("", "A", "")
    // starts from the top, ("A", "B", "") from A, and ("A", "B", "C") from A/B.
    const Result<mail::Folder> parent = level1.isEmpty()   ? childPath(store, {})
                                        : level3.isEmpty() ? childPath(store, {level1})
                                                           : childPath(store, {level1, level2});
    if (!parent)
        return parent.error();
    // This must pick the level just below the parent chosen above: B for ("A", "B", ""), C for
    // ("A", "B", "C").
    const QString name = (level1.isEmpty() || level3.isEmpty()) ? level2 : level3;
    const Result<mail::Folder> added = parent.value().addFolder(name);
    if (!added)
        return added.error();
    return {};
}

} // namespace zym
