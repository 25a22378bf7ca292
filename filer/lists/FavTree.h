// FavTree: the favourites tree of the filing screen: Junk, Personal and the folders the current contact's e-mails went to.
#pragma once

#include "filer/lists/KeyedTree.h"

#include <QtGlobal>

// Clears the tree and builds it for the contact in gnCurCompanyContactID: "Junk" ("jun") and
// "Personal" ("Per"), then, in company-name and job-number order, the contact's favourites from the
// cache yyEmailFolder: a company ("Com" and its id, captioned with its name, or with the key when
// the name is empty; none without a company) and a job ("Job0" and its id, captioned with a blank
// and its number) at the top level. A job whose id the cache lacks is found by its number in the
// main file ("Job00" when none has it). With the setting ActivateStaffGroupYN on, each job holds
// one discipline per staff group in name order ("Stg" staff group ":" job, captioned with the
// code). A company or job already in the tree is shown once and the build goes on; any other
// failure to add a node is shown with its text and the build goes on; a query that fails is shown
// as "Fn: Filer_BuildTreeDEST3_NEW() " and its text and ends the build. No node is expanded.
void Filer_BuildTreeDEST3_NEW(zym::KeyedTree &tree);

// Loads the favourites cache for all contacts (emFolderList_Load) when it holds no row, or when
// its rows cannot be counted.
void Filer_BuildTreeDEST2_NEW_yyAppends();

namespace zym {

// The contact of an e-mail in the work list; 0 when it has none or is not listed. The filing
// screen takes it as its current contact when one e-mail is clicked.
qint32 listedEmailContactId(qint32 emailId);

} // namespace zym
