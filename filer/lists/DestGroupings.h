// DestGroupings: the grouping branches of the destination tree, one builder per grouping.
#pragma once

#include "filer/lists/KeyedTree.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// Each builder adds its grouping's nodes under its root (TreeKeys.h gives keys and captions), all
// with the image gsImgNode, in the order of its query; the search text is matched without case
// anywhere in the fields named, always as a bound value. Nodes stand for records: a company, job
// or contact is one node however many rows its query gives it.
//
// A node whose key the tree already holds is not added and the build goes on; a company of
// groupings 5 and 7 that cannot be added is passed over with its contacts. Any other failure (a
// query that cannot run, a root the tree lacks) is shown through ShowErr with its own text and
// ends the grouping, keeping the nodes added so far.

// Clients and their open jobs, from the rows of the company/job query (CompanyName1, CompanyID1,
// JobNo1, JobID1): the root's children are replaced by "<New Client>", then each active company
// with an open job, its "<New Job>" node and its jobs that have a number.
void Filer_BuildTreeDEST2_NEW_ClientJob(zym::KeyedTree &tree, const QList<QVariantMap> &companyJobRows);
// Open jobs with a number, after the root's children are replaced by "<New Job>".
void Filer_BuildTreeDEST2_NEW_Job(zym::KeyedTree &tree, const QString &searchText);
// Active companies of the supplier group (gnGroupID_Supplier), added to what the root holds.
void Filer_BuildTreeDEST2_NEW_Supplier(zym::KeyedTree &tree, const QString &searchText);
// Active companies whose primary group is the prospect group (gnGroupID_Prospect), with their
// active contacts that have an address, added to what the root holds.
void Filer_BuildTreeDEST2_NEW_Prospect(zym::KeyedTree &tree, const QString &searchText);
// Open jobs, each with one discipline per staff group that has a code (consecutive staff groups of
// one code give one node); the root's children are replaced by "<New Job1>" once the query ran.
void Filer_BuildTreeDEST2_NEW_JobDiscipline(zym::KeyedTree &tree, const QString &searchText);
// Active companies with their active contacts that have an address, added to what the root holds;
// the text is searched in company names and contact addresses.
void Filer_BuildTreeDEST2_NEW_CompanyContact(zym::KeyedTree &tree, const QString &searchText);

// The node-adding halves of the four groupings that run their own query: each takes the rows its
// query gave (the columns that query selects) and adds their nodes as described above.
void Filer_BuildTreeDEST2_NEW_Supplier_Nodes(zym::KeyedTree &tree, const QList<QVariantMap> &supplierRows);
void Filer_BuildTreeDEST2_NEW_Prospect_Nodes(zym::KeyedTree &tree, const QList<QVariantMap> &rows);
void Filer_BuildTreeDEST2_NEW_JobDiscipline_Nodes(zym::KeyedTree &tree, const QList<QVariantMap> &jobStaffGroupRows);
void Filer_BuildTreeDEST2_NEW_CompanyContact_Nodes(zym::KeyedTree &tree, const QList<QVariantMap> &rows);
