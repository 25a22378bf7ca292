// EngineEntryPoints: the import entry point; the filing and integrity-check entry points live beside their work.
#include "agent/engine/EngineEntryPoints.h"

#include "agent/engine/ImportRun.h"

#include "common/Log.h"

#include <cstdio>

bool emEmails_Import_One(qint32 mailboxId, const zym::SessionRef &session)
{
    const ImportRunCounts counts = emEmails_Import_Run(mailboxId, session);
    // The one line a person running the agent by hand sees of the import. An import that brought
    // nothing has nothing to tell: a scheduled run that prints nothing sends its owner no mail.
    if (counts.added == 0 && counts.contactsMatched == 0 && counts.readyToFile == 0 && counts.attachments == 0)
        return !counts.foundNothing;
    std::fprintf(stdout, "Mailbox %d: %lld messages imported, %lld contacts matched, %lld ready to file, %lld attachments saved\n",
                 static_cast<int>(mailboxId), static_cast<long long>(counts.added),
                 static_cast<long long>(counts.contactsMatched), static_cast<long long>(counts.readyToFile),
                 static_cast<long long>(counts.attachments));
    std::fflush(stdout);
    return !counts.foundNothing;
}

// emFileIt_All is defined in FileAll.cpp, emFileIt_One_A in FilingRequest.cpp and emCheck_Integrity
// in IntegrityCheck.cpp.
