// QtFilerMailStoreChecks: the filer's mail-store checks and set-up, as the program's start-up and log-on ask for them.
#pragma once

#include "filer/core/FilerMailStoreChecks.h"

namespace zym {

// Each check handed to the filer's mail-store access (filer/mailstore/MailStoreChecks.h).
class QtFilerMailStoreChecks : public FilerMailStoreChecks {
public:
    Status emTest_SessionObject() override;
    bool emTest_MailboxLink(qint32 mailboxId) override;
    bool emTest_RDOSession(qint32 mailboxId) override;
    bool emGetf_OutlookSettings(OutlookSettings &settings) override;
    bool emMessages_ImportFolders_Create(qint32 mailboxId) override;
};

} // namespace zym
