// DocumentFolders: building the holding-area and document-folder paths from settings and rows, and refusing unsafe ones.
#include "common/DocumentFolders.h"

#include "common/DataFiles.h"
#include "common/FileHelpers.h"
#include "common/GroupSwitches.h"
#include "common/Messages.h"
#include "common/ParamSwitches.h"
#include "common/ProgramRules.h"
#include "common/RecordHelpers.h"
#include "common/SafePath.h"
#include "common/SettingsGetters.h"
#include "common/SettingsSource.h"
#include "common/StringHelpers.h"

#include <QDir>
#include <QFile>
#include "common/ValueHelpers.h"

#include "platform/db/Database.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// "MB" and the mailbox id, a "0" before ids below 10: the mailbox's holding folder and run lock.
QString mailboxName(qint32 mailboxId)
{
    // Id 7 gives "MB07" and 12 gives "MB12"; a negative id is not padded.
    return QStringLiteral("MB") + (mailboxId < 10 && mailboxId >= 0 ? QStringLiteral("0") : QString()) +
           QString::number(mailboxId);
}

// "/" added whatever the value.
QString slashEnded(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QVariant param(const QString &name) { return zym::SettingsSource::current().param(name); }

QString paramText(const QString &name) { return zym::valueText(Nz(param(name), QString())); }

QString folderName(const QString &name, const QString &defaultValue)
{
    const QVariant value = param(name);
    // Both tests lead to the default, so a getter whose default is an empty string can answer with
    // no name at all, and appendFolder then adds no level for it.
    if (zym::isNullValue(value) || zym::isEmptyValue(value))
        return defaultValue;
    return zym::valueText(value);
}

QString fieldText(const QVariant &value)
{
    return zym::isEmptyValue(value) ? QString() : zym::valueText(Nz(value, QString()));
}

// A folder below the server system folder, or the one a Param names.
QString serverFolder(const QString &name, const QString &defaultName, bool everyLevel)
{
    // A folder named by the setting is returned without being created; only the default one below
    // the server system folder is made on disk.
    const QString folder = paramText(name);
    if (!folder.isEmpty())
        return slashEnded(folder);
    const QString made = prmGetf_ServerSystemPath() + defaultName;
    if (everyLevel)
        Folder_CreatePathAll(made);
    else
        Folder_CreatePath(made);
    return made;
}

// Appends one folder name (made safe) and "/"; an empty name adds nothing.
QString appendFolder(const QString &path, const QString &name)
{
    // The path must already end in "/", as nothing is put between it and the name. A name that
    // safePathComponent reduces to nothing leaves the path at the parent folder.
    const QString safe = zym::safePathComponent(name);
    return safe.isEmpty() ? path : path + safe + QLatin1Char('/');
}

// A document folder with the base it must stay in, or why there is none.
struct DocFolder {
    // To be used only while refusal is empty: jobFolder can leave the base here for a refused
    // folder.
    QString path;
    // The configured root, kept beside the path so that Getf_ExploreFolder_Email_Checked can test
    // the finished mail folder against it.
    QString base;
    // Empty when the folder can be used; otherwise a reason worded to follow the opening words of
    // the caller's report.
    QString refusal;
};

// Writes the refusal only on failure, so the caller must pass in an empty one. The base is
// returned even when it is refused, which means callers have to decide by the refusal and not by
// the returned text.
QString checkedBase(const QString &base, const QString &unsetReason, QString *refusal)
{
    // Trimming comes first, so a setting made of blanks counts as unset and not as a relative
    // path.
    const QString trimmed = zym::trimBlanks(base);
    if (trimmed.isEmpty())
        *refusal = unsetReason;
    else if (!zym::isFullPath(trimmed))
        *refusal = QStringLiteral("the document folder \"%1\" is not a full path").arg(trimmed);
    return zym::withSlash(trimmed);
}

DocFolder companyFolder(qint32 companyId)
{
    DocFolder folder;
    folder.base = checkedBase(Getf_CompanyDocRoot(companyId),
                              QStringLiteral("company %1 has no document folder: neither the company, its group nor "
                                             "DocPathCompany names one")
                                  .arg(companyId),
                              &folder.refusal);
    // The name is asked for only once the base is accepted, because Getf_CompanyFolderName_Fill
    // may write to the Company row. A company without any name gets the base folder itself.
    if (folder.refusal.isEmpty())
        folder.path = appendFolder(folder.base, Getf_CompanyFolderName_Fill(companyId));
    return folder;
}

// A job's folder name: the folder name, the job number when that is blank.
QString jobFolderName(const QString &folderName, const QString &jobNo)
{
    return zym::trimBlanks(folderName).isEmpty() ? jobNo : folderName;
}

// The name of the job's folder from its row.
QString jobFolderName(qint32 jobId)
{
    const QString name = Getf_JobDocFolder(jobId);
    if (!zym::trimBlanks(name).isEmpty())
        return name;
    // The job number costs a second lookup, made only when the row names no folder.
    return fieldText(Getf_Find(QStringLiteral("Job"), QStringLiteral("JobNo"), jobId, QStringLiteral("JobID")));
}

DocFolder jobFolder(const QString &name, qint32 companyId, bool jobInCompany)
{
    DocFolder folder;
    if (companyId != 0 && jobInCompany) {
        // Replaces the base along with the path, so a job kept inside its company is later checked
        // against the company's root and not against DocPathJob.
        folder = companyFolder(companyId);
    } else {
        folder.base = checkedBase(Getf_DocPathJob(), QStringLiteral("no job document folder (DocPathJob) is set up"),
                                  &folder.refusal);
        folder.path = folder.base;
    }
    // The job's name is added only to an accepted folder: "/docs/jobs/" and "1042" give
    // "/docs/jobs/1042/".
    if (folder.refusal.isEmpty())
        folder.path = Path_JoinJobFolder(folder.path, name);
    return folder;
}

QString reportedJobFolder(const DocFolder &folder, qint32 jobId)
{
    // The reason is shown here and the empty result tells the caller that there is no folder.
    if (!folder.refusal.isEmpty()) {
        ShowErr(QStringLiteral("No document folder for job %1: ").arg(jobId) + folder.refusal);
        return QString();
    }
    return folder.path;
}

} // namespace

QString prmGetf_ExploreFolderName_Mail()
{
    return folderName(QStringLiteral("ExploreFolderName_Mail"), QStringLiteral("Mail"));
}

QString prmGetf_ExploreFolderName_Mail_Inbox()
{
    return folderName(QStringLiteral("ExploreFolderName_Mail_Inbox"), QStringLiteral("Inbox"));
}

QString prmGetf_ExploreFolderName_Mail_SentItems()
{
    return folderName(QStringLiteral("ExploreFolderName_Mail_SentItems"), QStringLiteral("Sent Items"));
}

QString prmGetf_ExploreFolderName_Mail_Internal()
{
    // No name by default; Getf_ExploreMailSubFolder then uses the inbox or sent items folder for
    // internal mail too.
    return folderName(QStringLiteral("ExploreFolderName_Mail_Internal"), QString());
}

QString prmGetf_ExploreFolderName_Mail_Inbox_Attach()
{
    return folderName(QStringLiteral("ExploreFolderName_Mail_Inbox_Attach"), QString());
}

QString prmGetf_ExploreFolderName_Mail_SentItems_Attach()
{
    return folderName(QStringLiteral("ExploreFolderName_Mail_SentItems_Attach"), QString());
}

QString emGetf_DocPathHoldingArea()
{
    return serverFolder(QStringLiteral("DocPathHoldingArea"), QStringLiteral("Doc_HoldingArea/"),
                        zym::programRules().holdingRootCreatesEveryLevel);
}

QString filingPlanFolder() { return zym::withSlash(emGetf_DocPathHoldingArea()) + QStringLiteral("Filing/"); }

// emailsWithFilingPlans reads the id back from this form, so the two must change together.
QString filingPlanFileName(qint64 emailId) { return QString::number(emailId) + QStringLiteral(".plan"); }

QString unfilePlanFileName(qint64 emailId) { return QString::number(emailId) + QStringLiteral(".unfile"); }

QList<qint64> emailsWithFilingPlans()
{
    QList<qint64> ids;
    for (const QString &name : QDir(filingPlanFolder()).entryList({QStringLiteral("*.plan")}, QDir::Files)) {
        bool number = false;
        // Cuts the five characters of ".plan": "1234.plan" gives 1234, while "copy.plan" fails to
        // convert and is passed over.
        const qint64 id = name.chopped(5).toLongLong(&number);
        if (number)
            ids << id;
    }
    return ids;
}

QString agentRunLockName(qint32 mailboxId) { return QStringLiteral("ZymAgent_") + mailboxName(mailboxId) + QStringLiteral(".lock"); }

bool agentRunHoldsMailbox(qint32 mailboxId)
{
    const QByteArray path = QFile::encodeName(zym::withSlash(emGetf_DocPathHoldingArea()) + agentRunLockName(mailboxId));
    // Without O_CREAT the question never makes a lock file. O_NOFOLLOW refuses a link under that
    // name, and O_NONBLOCK keeps the open from waiting if the name is a pipe.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // A lock file that is missing or cannot be opened is answered as not held.
    if (fd < 0)
        return false;
    // A shared lock is refused only while another opening of the file holds an exclusive one, so
    // several askers do not hinder each other. LOCK_NB answers at once, and a flock error other
    // than EWOULDBLOCK counts as not held.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    // Closing has already dropped a shared lock that was granted, so the answer describes the
    // moment of the test and reserves nothing.
    return held;
}

QString emGetf_HoldingFolder(bool inbound, qint32 mailboxId)
{
    QString folder = emGetf_DocPathHoldingArea();
    folder = appendFolder(folder, prmGetf_ExploreFolderName_Mail());
    folder = appendFolder(folder, inbound ? prmGetf_ExploreFolderName_Mail_Inbox() : prmGetf_ExploreFolderName_Mail_SentItems());
    // With the default names, inbound mail of mailbox 7 goes to "Mail/Inbox/MB07/" below the
    // holding area. The levels below the holding area are only named here, not created.
    return folder + mailboxName(mailboxId) + QLatin1Char('/');
}

QString Getf_DocPathDump() { return serverFolder(QStringLiteral("DocPathDump"), QStringLiteral("Doc_Dump/"), true); }

QString Getf_DocPathCompany()
{
    const QString folder = paramText(QStringLiteral("DocPathCompany"));
    if (folder.isEmpty())
        ShowErr(QStringLiteral("No Company Doc Path set up!"));
    return zym::withSlash(folder);
}

QString Getf_CompanyFolderName(qint32 companyId)
{
    return zym::trimBlanks(fieldText(Getf_Find(QStringLiteral("Company"), QStringLiteral("CompanyFolderName"), companyId,
                                               QStringLiteral("CompanyID"))));
}

QString Getf_CompanyFolderName_Fill(qint32 companyId)
{
    QString name = Getf_CompanyFolderName(companyId);
    if (!name.isEmpty() || companyId == 0)
        return name;
    name = Getf_CompanyName(companyId);
    // Once stored, this name is found first on later calls, so renaming the company does not move
    // its document folder. An empty company name is not stored.
    if (!name.isEmpty())
        rstRecord_Update(QStringLiteral("Company"), QStringLiteral("CompanyID"), companyId,
                         QStringLiteral("CompanyFolderName"), name);
    return name;
}

QString Getf_CompanyDocBasePath(qint32 companyId)
{
    if (companyId == 0)
        return QString();
    return fieldText(Getf_Find(QStringLiteral("Company"), QStringLiteral("DocBasePath"), companyId, QStringLiteral("CompanyID")));
}

QString Getx_PreferredPath(const QString &first, const QString &second, const QString &third)
{
    // The last argument that is not empty wins: "/a/", "" and "/c/" give "/c/". The first is
    // returned even when it is empty.
    if (!third.isEmpty())
        return third;
    if (!second.isEmpty())
        return second;
    return first;
}

QString Getf_CompanyDocRoot(qint32 companyId)
{
    if (companyId == 0)
        return QString();
    const QString own = Getf_CompanyDocBasePath(companyId);
    // The primary group is looked up (and repaired) only when the company names no root itself.
    return own.isEmpty() ? Getf_CompanyDocRoot_Of(own, Getf_PrimaryGroupID_FromID(companyId)) : own;
}

QString Getf_CompanyDocRoot_Of(const QString &ownPath, qint32 groupId)
{
    if (!ownPath.isEmpty())
        return ownPath;
    const QString group = groupId == 0 ? QString() : Getf_Group_PathForCompanyDocs(groupId);
    // The office-wide root is asked for only when neither the company nor its group names one, so
    // a missing setting nobody needs is not reported once per e-mail.
    const QString office = group.isEmpty() ? Getf_DocPathCompany() : QString();
    return Getx_PreferredPath(office, group, ownPath);
}

QString Path_DocFolder(const QString &base, const QString &name, const QString &unsetReason, QString &refusal)
{
    // checkedBase leaves the refusal alone on success, so a reason from an earlier call would
    // otherwise survive and block a good base.
    refusal.clear();
    const QString checked = checkedBase(base, unsetReason, &refusal);
    // An empty unsetReason leaves the refusal empty for a blank base as well; the second test then
    // keeps a path from being built on no base.
    return refusal.isEmpty() && !checked.isEmpty() ? appendFolder(checked, name) : QString();
}

QString Getf_CompanyDocPath(qint32 companyId)
{
    QString root = zym::trimBlanks(Getf_CompanyDocRoot(companyId));
    // Must come before slashEnded, which would turn an empty root into "/".
    if (root.isEmpty())
        return QString();
    root = slashEnded(root);
    return companyId == 0 ? root : appendFolder(root, Getf_CompanyFolderName_Fill(companyId));
}


QString Getf_JobDocFolder(qint32 jobId)
{
    if (jobId == 0)
        return QString();
    return fieldText(Getf_Find(QStringLiteral("Job"), QStringLiteral("JobDocFolder"), jobId, QStringLiteral("JobID")));
}

QString Getf_JobBasePath(qint32 /*jobId*/, qint32 companyId, bool jobInCompany)
{
    // Company 0 cannot hold a job's folder, so the job root is used even when jobInCompany is set.
    if (companyId != 0 && jobInCompany)
        return Getf_CompanyDocFolder(companyId);
    return Getf_DocPathJob();
}

QString Path_JoinJobFolder(const QString &base, const QString &name)
{
    return zym::withSlash(appendFolder(zym::withSlash(base), name));
}

QString Getf_JobFolder(qint32 jobId, qint32 companyId, bool jobInCompany)
{
    return reportedJobFolder(jobFolder(jobFolderName(jobId), companyId, jobInCompany), jobId);
}

QString Getf_JobFolder_Of(qint32 jobId, qint32 companyId, bool jobInCompany, const QString &folderName,
                          const QString &jobNo)
{
    // The folder name and job number come from the caller, which spares the Job lookups; jobId
    // serves only the report.
    return reportedJobFolder(jobFolder(jobFolderName(folderName, jobNo), companyId, jobInCompany), jobId);
}

QString Getf_ExploreMailPath(const QString &path, const QString &subFolder)
{
    // An empty path or the bare root comes back unchanged, so no mail folders are hung directly
    // under "/".
    if (path.isEmpty() || path == QLatin1String("/"))
        return path;
    // "/docs/Acme/" with the subfolder "Inbox" becomes "/docs/Acme/Mail/Inbox/" under the default
    // mail folder name.
    return appendFolder(appendFolder(slashEnded(path), prmGetf_ExploreFolderName_Mail()), subFolder);
}

QString Getf_ExploreMailSubFolder(const QString &path, bool inbound, bool internal)
{
    QString folder = internal ? prmGetf_ExploreFolderName_Mail_Internal() : QString();
    if (folder.isEmpty())
        folder = inbound ? prmGetf_ExploreFolderName_Mail_Inbox() : prmGetf_ExploreFolderName_Mail_SentItems();
    return zym::withSlash(Getf_ExploreMailPath(path, folder));
}

QString Getf_ExploreFolder_Email(qint32 companyId, qint32 jobId, const QString &fallbackPath, bool inbound,
                                 bool &internal, const QString &staffGroupCode)
{
    const zym::Result<QString> folder =
        Getf_ExploreFolder_Email_Checked(companyId, jobId, fallbackPath, inbound, internal, staffGroupCode);
    if (!folder) {
        ShowErr(folder.errorText());
        return QString();
    }
    return folder.value();
}

zym::Result<QString> Getf_ExploreFolder_Email_Checked(qint32 companyId, qint32 jobId, const QString &fallbackPath,
                                                      bool inbound, bool &internal, const QString &staffGroupCode)
{
    const bool jobInCompany = prmGetf_FileToJobAndClientJobYN();
    DocFolder folder;
    // A job outranks a company when both are given; the company then matters only if jobs are kept
    // inside company folders. The fallback path serves e-mails that have neither.
    if (jobId != 0) {
        folder = jobFolder(jobFolderName(jobId), companyId, jobInCompany);
    } else if (companyId != 0) {
        folder = companyFolder(companyId);
    } else {
        folder.base = checkedBase(fallbackPath, QStringLiteral("no folder was given for e-mails without company or job"),
                                  &folder.refusal);
        folder.path = folder.base;
    }
    const QString refused = QStringLiteral("The e-mail cannot be filed to a document folder: ");
    if (!folder.refusal.isEmpty())
        return zym::makeError(refused + folder.refusal);

    // The caller's flag is narrowed, never raised: it stays true only for an e-mail with a job
    // while the setting is on. A refusal above returns before this and leaves the flag as it was.
    internal = internal && jobId != 0 && prmGetf_Explore_File_InternalYN();
    QString path = slashEnded(Getf_ExploreMailSubFolder(slashEnded(folder.path), inbound, internal));
    path = zym::trimBlanks(appendFolder(path, staffGroupCode));
    // Tested last, on the finished path, because its parts come from settings, table rows and the
    // caller. The base is the root the folder was built from, not the company or job folder below
    // it.
    if (!zym::pathInsideFolder(path, folder.base))
        return zym::makeError(refused + QStringLiteral("\"%1\" lies outside its base folder \"%2\"").arg(path, folder.base));
    return path;
}

namespace {

// The document folders' roots as the settings name them, each with what names it (Getf_OfficeFolders).
QList<std::pair<QString, QString>> documentFolders()
{
    // Listing the roots can touch the disk: Getf_DocPathDump creates its default folder when the
    // setting names none.
    QList<std::pair<QString, QString>> named{{QStringLiteral("DocPathCompany"), paramText(QStringLiteral("DocPathCompany"))},
                                             {QStringLiteral("DocPathJob"), Getf_DocPathJob()},
                                             {QStringLiteral("DocPathDump"), Getf_DocPathDump()}};
    // Without the main data file the list holds only the folders from the three settings.
    if (zym::Database *main = CurrentDB()) {
        for (const auto &[kind, sql] :
             {std::pair{QStringLiteral("Company "), QStringLiteral("SELECT CompanyID AS Id, DocBasePath AS Folder FROM Company "
                                                                  "WHERE DocBasePath IS NOT NULL ORDER BY CompanyID")},
              std::pair{QStringLiteral("Group "), QStringLiteral("SELECT GroupID AS Id, PathForCompanyDocs AS Folder FROM zmtGroup "
                                                                "WHERE PathForCompanyDocs IS NOT NULL ORDER BY GroupID")}}) {
            const zym::Result<QList<QVariantMap>> rows = main->query(sql);
            // A failed query counts as no rows, so its folders are left out without a report.
            for (const QVariantMap &row : rows.valueOr({}))
                named.append({kind + zym::valueText(row.value(QStringLiteral("Id"))), zym::valueText(row.value(QStringLiteral("Folder")))});
        }
    }
    QList<std::pair<QString, QString>> full;
    for (const auto &[kind, folder] : std::as_const(named)) {
        const QString trimmed = zym::trimBlanks(folder);
        // Entries that are not full paths drop out here, after trimming.
        if (zym::isFullPath(trimmed))
            full.append({kind, zym::withSlash(trimmed)});
    }
    return full;
}

} // namespace

QList<std::pair<QString, QString>> Getf_OfficeFolders()
{
    QList<std::pair<QString, QString>> folders = documentFolders();
    const QString holding = zym::trimBlanks(emGetf_DocPathHoldingArea());
    // The holding area is added only to this list; Getf_DocumentRoots reads documentFolders
    // directly, so the holding area is not a document root by itself.
    if (zym::isFullPath(holding))
        folders.prepend({QStringLiteral("HoldingArea"), zym::withSlash(holding)});
    return folders;
}

QStringList Getf_DocumentRoots()
{
    QStringList full;
    for (const auto &[kind, folder] : documentFolders()) {
        // The closing "/" is already in place, so "/docs" and "/docs/" from two sources are listed
        // once, at the first one's position.
        if (!full.contains(folder))
            full << folder;
    }
    return full;
}

bool pathInsideDocumentRoots(const QString &path)
{
    // The roots are gathered again from settings and tables on each call, so changes count at once
    // but testing many paths repeats the queries. With no roots the answer is false.
    const QStringList roots = Getf_DocumentRoots();
    return std::any_of(roots.begin(), roots.end(), [&](const QString &root) { return zym::pathInsideFolder(path, root); });
}

QString Path_Join(QString &folder, const QString &fileName)
{
    // The caller's own string is changed too: "/a" with "b.txt" returns "/a/b.txt" and leaves
    // folder as "/a/". An empty folder stays empty and gives the file name alone.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + fileName;
}

// Nothing is put between the parts, so first has to bring its own "/": "/a/" and "b" give "/a/b/".
QString Path_JoinFolder(const QString &first, const QString &second) { return slashEnded(first + second); }

qint32 Getf_FiledStatusID(bool discard, bool filed)
{
    // Discarding outranks filing, so an e-mail with both flags gets 3; one with neither gets 1.
    if (discard)
        return 3;
    return filed ? 2 : 1;
}
