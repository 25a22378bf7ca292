// FilerMailStoreChecks: the mail-store checks in use, and the ones in use before the program sets its own.
#include "filer/core/FilerMailStoreChecks.h"

#include "filer/core/CurrentOf.h"

namespace zym {

namespace {

// Before the program's mail-store access is in place every check fails.
class Nothing : public FilerMailStoreChecks {
public:
    Status emTest_SessionObject() override { return Err(QStringLiteral("The filer's mail-store access is not in place")); }
    bool emTest_MailboxLink(qint32) override { return false; }
    bool emTest_RDOSession(qint32) override { return false; }
    bool emGetf_OutlookSettings(OutlookSettings &) override { return false; }
    bool emMessages_ImportFolders_Create(qint32) override { return false; }
};

} // namespace

FilerMailStoreChecks &FilerMailStoreChecks::current() { return CurrentOf<FilerMailStoreChecks, Nothing>::get(); }

FilerMailStoreChecks *FilerMailStoreChecks::setCurrent(FilerMailStoreChecks *checks)
{
    return CurrentOf<FilerMailStoreChecks, Nothing>::set(checks);
}

} // namespace zym
