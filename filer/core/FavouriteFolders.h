// FavouriteFolders: the workstation's cache of the favourite folders (yyEmailFolder): adding, reloading, closed jobs and the rebuild.
#pragma once

#include <QtGlobal>

// Adds the favourite of a just-allocated e-mail (its row of yyEmail_List gives contact, job and
// company) unless the cache has an entry of that job, or without a job of that contact; then
// refreshes company names (of that company, or of all when 0) and job names.
void emFolder_Add(qint32 emailId, qint32 contactId, qint32 jobId, qint32 companyId);

// Reloads the cache from EmailFolder, building EmailFolder first when it is empty, and clears the
// job of entries whose job is closed. Entries added here and not yet saved stay in the cache.
void emFolderList_Load();

// Clears the job of cached entries whose job is closed (status 3 or 4); no entry is deleted.
void emFolderList_DropCompletedJobs();

// Rebuilds EmailFolder and reloads the cache. With ask, the days are asked (whole days; Cancel
// stops) and the rebuild confirmed first; without, the last 200 days are scanned. With clear the
// existing favourites go first. Reports "*** Refresh Completed *** " with the entries created.
void emFolderList_Refresh(bool clear, bool ask);

namespace zym {

// The reload run at the end of a build: it never starts another build, so an EmailFolder that
// stays empty leaves the cache empty.
void emFolderList_LoadAfterBuild();

} // namespace zym
