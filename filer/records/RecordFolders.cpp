// RecordFolders: the company and job dialogs' document folders, by the rules the agent files with, and their Browse.
#include "filer/records/RecordFolders.h"

#include "filer/core/FilerDocuments.h"

#include "common/DocumentFolders.h"
#include "common/FileHelpers.h"
#include "common/Messages.h"
#include "common/ParamSwitches.h"
#include "common/StringHelpers.h"

namespace {

// The levels above the folder first, then the folder: at most levels folders are made.
void createWithParents(const QString &folder, int levels)
{
    QStringList chain{folder};
    while (chain.size() < levels)
        chain.prepend(fleGet_ParentFolder(chain.first()));
    for (const QString &level : chain) {
        if (zym::trimBlanks(level).size() > 1)
            Folder_CreatePath(level);
    }
}

} // namespace

QString Getf_JobDocBasePath(qint32 jobId, qint32 companyId)
{
    return Getf_JobBasePath(jobId, companyId, prmGetf_FileToJobAndClientJobYN());
}

void Company_BrowseFolder(const QString &pathBox, const QString &folderName, const QString &companyName,
                          std::optional<qint32> groupId)
{
    QString refusal;
    QString base = pathBox;
    if (zym::trimBlanks(base).isEmpty()) {
        if (!groupId) {
            ShowErr(QStringLiteral("No selection!"));
            return;
        }
        // An unset DocPathCompany has been reported by the getter already.
        base = Path_DocFolder(Getf_CompanyDocRoot_Of(QString(), *groupId), QString(), QString(), refusal);
        if (base.isEmpty() && refusal.isEmpty())
            return;
        if (!base.isEmpty())
            createWithParents(base, 3);
    }
    const QString name = zym::trimBlanks(folderName).isEmpty() ? companyName : folderName;
    const QString folder = refusal.isEmpty() ? Path_DocFolder(base, name, QString(), refusal) : QString();
    if (!refusal.isEmpty()) {
        ShowErr(QStringLiteral("The company's folder cannot be opened: ") + refusal);
        return;
    }
    Folder_Explore(folder);
}

void Job_BrowseFolder(qint32 jobId, qint32 companyId, const QString &folderName, const QString &jobNo)
{
    const QString folder = Getf_JobFolder_Of(jobId, companyId, prmGetf_FileToJobAndClientJobYN(), folderName, jobNo);
    if (folder.isEmpty())
        return;
    createWithParents(folder, 4);
    Folder_Explore(folder);
}
