// RecordFolders: the document folders the company and job dialogs show and open: the ones the agent files into.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The folder that the job's folder lies in, as the agent files (Getf_JobBasePath): the client's
// company document folder when jobs are filed inside their client's folder (FileToJobYN and
// FileToClientJobYN) and the job has a client, else DocPathJob. Empty when that folder is not set up.
QString Getf_JobDocBasePath(qint32 jobId, qint32 companyId);

// The company dialog's Browse, on what the dialog shows now. The base is the path box; when that is
// empty, the selected group's PathForCompanyDocs, else DocPathCompany ("No selection!" without a
// group), and that base is created (with up to two levels above it). The company's folder below it
// (the folder-name box, or the company's name when that is blank, made one safe folder name as the
// agent makes it) is opened in the file manager; it is not created here. A base that is not set up,
// or not a full path, is refused with a message: nothing is ever opened or made at the root of the
// disk.
void Company_BrowseFolder(const QString &pathBox, const QString &folderName, const QString &companyName,
                          std::optional<qint32> groupId);

// The job dialog's Browse: the job's folder where the agent files it (Getf_JobFolder_Of over the
// folder-name box, or the job number when that is blank), created with up to three levels above it
// and opened in the file manager. A base that is not set up, or not a full path, is refused with a
// message.
void Job_BrowseFolder(qint32 jobId, qint32 companyId, const QString &folderName, const QString &jobNo);
