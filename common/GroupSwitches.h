// GroupSwitches: how a group's companies are filed, the company's primary group with its repair, the company name and a contact's company.
#pragma once

#include <QString>
#include <QtGlobal>

// Every getter reads the main data file afresh (a switch changed in the group dialog counts at the
// next filing). A Null field takes the getter's default; a group id that names no row reads as
// False or empty, and GroupID 0 as a company without a group. Failures are reported through ShowErr
// and give False, 0 or an empty text.
//
//   group state         FileToOutlook  GroupLevel  NotFileToCRM  NotFileToExplore  PathForCompanyDocs
//   GroupID 0           False          False       False         False             empty
//   row, Null fields    True           False       False         False             empty
//   row with values     the value      the value   not the value not the value     the value
//   id without a row    False          False       True          True              empty
bool Getf_Group_FileToOutlookYN(qint32 groupId);
bool Getf_Group_FileToGroupLevelYN(qint32 groupId);
bool Getf_Group_FileToCRMYN(qint32 groupId);        // logs "Group File to CRM.."
bool Getf_Group_NotFileToCRMYN(qint32 groupId);
bool Getf_Group_FileToExploreYN(qint32 groupId);    // logs "Group File to Explore.."
bool Getf_Group_NotFileToExploreYN(qint32 groupId);
QString Getf_Group_PathForCompanyDocs(qint32 groupId);
// PathForCompanyDocs of the company's primary group; empty when it has none.
QString Getf_Company_GroupPathForCompanyDocs(qint32 companyId);
// Company.GroupID_Primary; when it is 0 or Null the primary group is worked out first
// (Update_PrimaryGroupID) and read again. 0 for company 0 or a company without a ranked group.
qint32 Getf_PrimaryGroupID_FromID(qint32 companyId);
// Company.CompanyName; empty for company 0, a missing row or Null.
QString Getf_CompanyName(qint32 companyId);
// CompanyContact.CompanyID of the contact: the company of an e-mail that names a contact only. 0
// for contact 0, a missing contact, Null, or a reported failure.
qint32 Getf_CompanyID_FromCoCoID(qint32 companyContactId);

// Sets Company.GroupID_Primary to the member group (CompanyGroup) with the lowest
// RankingNoForPrimaryGroup, the lower GroupID among equals; groups without a ranking do not count.
// For company 0 every company is worked out, after groups without a ranking got 50. With a group id,
// only the companies' rows of that group count towards the lowest ranking. A company without a
// ranked group keeps its value. The lowest ranking of each company is worked out inside the one
// statement that sets them all, so that recomputations in several programs at once never meet.
// Statements run through DB_Execute, which reports them, and a failing one does not stop the next.
void Update_PrimaryGroupID(qint32 companyId, qint32 groupId = 0);
