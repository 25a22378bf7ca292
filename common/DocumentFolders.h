// DocumentFolders: the holding area and the document folders of companies, jobs and e-mails, their folder names, the small path joiners and the filed status.
#pragma once

#include "common/SettingsGetters.h"

#include "platform/base/Result.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <utility>

// The templates are a stored format: the import, the filing engine and the filer find files again
// under them. Folders end in "/" unless empty. Each part that comes from the database (a company
// folder name, a job folder or number, a staff-group code, a mail folder name) goes in as one folder
// name made safe by zym::safePathComponent, so no value can lead the path elsewhere. Failures are
// reported through ShowErr and give an empty text.

// Names of the folders inside a holding area or document folder, Param values as stored (an empty
// text stays empty); Null or no value at all takes the default. Not cached.
QString prmGetf_ExploreFolderName_Mail();            // ExploreFolderName_Mail, "Mail"
QString prmGetf_ExploreFolderName_Mail_Inbox();      // ExploreFolderName_Mail_Inbox, "Inbox"
QString prmGetf_ExploreFolderName_Mail_SentItems();  // ExploreFolderName_Mail_SentItems, "Sent Items"
QString prmGetf_ExploreFolderName_Mail_Internal();   // ExploreFolderName_Mail_Internal, ""
// The attachment sub-folders of the two directions: an empty name files attachments beside the message.
QString prmGetf_ExploreFolderName_Mail_Inbox_Attach();      // ExploreFolderName_Mail_Inbox_Attach, ""
QString prmGetf_ExploreFolderName_Mail_SentItems_Attach();  // ExploreFolderName_Mail_SentItems_Attach, ""

// The holding-area root H: Param DocPathHoldingArea with "/" added; when it is empty, the server
// system folder + "Doc_HoldingArea/", created on each call (in the agent with every missing level,
// in the filer with its parent at most) and not stored.
QString emGetf_DocPathHoldingArea();
// Where the agent keeps the plan of each filing it has begun and not yet saved: H + "Filing/".
QString filingPlanFolder();
// The name of an e-mail's plan in that folder: "<EmailID>.plan".
QString filingPlanFileName(qint64 emailId);
// The name of the plan an unfile in the filer keeps there while it takes an e-mail's filed files
// back: "<EmailID>.unfile", the moves from its copies in the holding area to the filed files, as a
// filing plan names them. A filer that ends before the filed files are gone leaves it, and the
// agent finishes the unfile from it; it holds up nothing else of the e-mail.
QString unfilePlanFileName(qint64 emailId);
// The e-mails that have such a plan: the agent is filing them now, or a run that stopped part way
// left their filing to the next run.
QList<qint64> emailsWithFilingPlans();
// The name of the file whose lock a run of the agent holds while it works on the mailbox:
// "ZymAgent_MB", the mailbox id ("0" before ids below 10) and ".lock"; it lies in H.
QString agentRunLockName(qint32 mailboxId);
// Whether a run of the agent holds the mailbox now: the kernel's lock on that file is taken. The
// file a run that was killed left behind holds no lock. Told by trying a shared lock, let go at
// once, so that the look never keeps a run out for longer than the look itself; a file that is a
// link is no run's lock.
bool agentRunHoldsMailbox(qint32 mailboxId);
// The holding folder of a mailbox and direction: H, the mail folder name, "/", the Inbox or Sent
// Items folder name, "/", "MB" and the mailbox id (a "0" before ids below 10), "/". Not created.
// The agent imports into it and the filer clears old files out of it, so both build it the same
// way: a folder-name setting such as "Mail/Inbox" becomes the one folder "Mail_Inbox".
QString emGetf_HoldingFolder(bool inbound, qint32 mailboxId);
// The folder of e-mails filed to neither company nor job: Param DocPathDump with "/" added; when it
// is empty, the server system folder + "Doc_Dump/", created on each call.
QString Getf_DocPathDump();
// Param DocPathCompany with "/" added; "No Company Doc Path set up!" is reported when it is empty.
QString Getf_DocPathCompany();

QString Getf_CompanyFolderName(qint32 companyId);       // Company.CompanyFolderName, trimmed
// The company's folder name; an empty one is filled from the company name, which is stored in
// CompanyFolderName as it is (a later rename of the company keeps the folder).
QString Getf_CompanyFolderName_Fill(qint32 companyId);
QString Getf_CompanyDocBasePath(qint32 companyId);      // Company.DocBasePath; empty for company 0
// third when not empty, else second when not empty, else first.
QString Getx_PreferredPath(const QString &first, const QString &second, const QString &third);
// The company's document root: its own DocBasePath, else its primary group's PathForCompanyDocs,
// else DocPathCompany (whose emptiness is reported only when it is needed). Empty for company 0.
QString Getf_CompanyDocRoot(qint32 companyId);
// The same rule over a path and a group given, as a company dialog shows them before they are
// saved: ownPath when not empty, else the PathForCompanyDocs of the group (none for 0), else
// DocPathCompany.
QString Getf_CompanyDocRoot_Of(const QString &ownPath, qint32 groupId);
// A folder below a document base: the base with "/", then the name made one safe folder name and
// "/" (an empty name adds nothing). A base that is empty (refusal: unsetReason) or not a full path
// is refused: the refusal says why and the result is empty.
QString Path_DocFolder(const QString &base, const QString &name, const QString &unsetReason, QString &refusal);
// The company document folder: the root and the company's folder name, "/" after each; the root
// alone when the name is empty; empty when there is no root.
QString Getf_CompanyDocPath(qint32 companyId);
inline QString Getf_CompanyDocFolder(qint32 companyId) { return Getf_CompanyDocPath(companyId); }

// Getf_DocPathJob, Param DocPathJob with "/" added, is in common/SettingsGetters.h.
// Job.JobDocFolder; empty for job 0, a missing job or Null.
QString Getf_JobDocFolder(qint32 jobId);
// The folder that job folders lie in: the company's document folder when jobInCompany is set and a
// company is given, else DocPathJob; an empty text when that is not set up (nothing is made up).
QString Getf_JobBasePath(qint32 jobId, qint32 companyId, bool jobInCompany);
// base, "/" when it lacks one, the name made one safe folder name, and "/" (an empty base stays
// empty, so the result is relative: callers refuse it).
QString Path_JoinJobFolder(const QString &base, const QString &name);
// The job's document folder: the base, the job's JobDocFolder (its JobNo when that is blank) and
// "/". The base is the company's document folder when jobInCompany is set and a company is given,
// else DocPathJob. A base that is not set, or not a full path, is refused (reported, empty text).
QString Getf_JobFolder(qint32 jobId, qint32 companyId, bool jobInCompany);
// The same folder by the folder name and job number given (the number when the name is blank), as a
// job dialog shows them before they are saved.
QString Getf_JobFolder_Of(qint32 jobId, qint32 companyId, bool jobInCompany, const QString &folderName,
                          const QString &jobNo);

// path, the mail folder name, "/", subFolder and "/", each name made one safe folder name (an empty
// one adds nothing); the path unchanged when it is empty or "/".
QString Getf_ExploreMailPath(const QString &path, const QString &subFolder);
// The mail sub-folder of a document folder or of the holding area: the internal folder name when
// internal is set and the name is not empty, else the Inbox or Sent Items folder name; ends in "/"
// (empty stays empty).
QString Getf_ExploreMailSubFolder(const QString &path, bool inbound, bool internal = false);
// The document folder of one e-mail: the job folder, else the company document folder, else the
// fallback (the dump folder), then the mail sub-folder, then the staff-group code as a further
// folder when given. internal becomes true only for an internal e-mail filed to a job while
// Explore_File_InternalYN is on. A base that is not set up or not a full path, or a result that
// would lie outside its base, is refused: "The e-mail cannot be filed to a document folder: ..." is
// reported and the result is empty, so nothing is ever written to the root of the disk.
QString Getf_ExploreFolder_Email(qint32 companyId, qint32 jobId, const QString &fallbackPath, bool inbound,
                                 bool &internal, const QString &staffGroupCode);
// The same, with the refusal as its error instead of a report.
zym::Result<QString> Getf_ExploreFolder_Email_Checked(qint32 companyId, qint32 jobId, const QString &fallbackPath,
                                                      bool inbound, bool &internal, const QString &staffGroupCode);

// The folders filed documents lie in: DocPathCompany, DocPathJob, the dump folder, and every
// company's DocBasePath and group's PathForCompanyDocs; full paths only, "/" at their ends.
QStringList Getf_DocumentRoots();
// The office's folders as the settings name them now, each with what names it: "HoldingArea" (the
// holding area H), "DocPathCompany", "DocPathJob", "DocPathDump", "Company <id>" (a company's own
// DocBasePath) and "Group <id>" (a group's PathForCompanyDocs); full paths only, "/" at their ends.
QList<std::pair<QString, QString>> Getf_OfficeFolders();
// Whether path lies inside one of them.
bool pathInsideDocumentRoots(const QString &path);

// folder, "/" when the folder is not empty and lacks one (the caller's folder gets it too), name.
QString Path_Join(QString &folder, const QString &fileName);
// first + second, "/" added when it does not end in one.
QString Path_JoinFolder(const QString &first, const QString &second);
// 3 (not allocated) for a discarded e-mail, else 2 (filed) when filed, else 1 (ready to file).
qint32 Getf_FiledStatusID(bool discard, bool filed);
